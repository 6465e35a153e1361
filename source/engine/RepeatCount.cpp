/*
 * Maps a draw to a repeat count with factors worked out once per divisions setting.
 */
#include "engine/RepeatCount.h"

#include <algorithm>

namespace vandrell
{
namespace
{
constexpr int syncTable[] = { 2, 3, 4, 6, 8, 12, 16, 24, 32 };
constexpr int syncTableSize = (int) (sizeof (syncTable) / sizeof (syncTable[0]));
} // namespace

RepeatCount::RepeatCount (int divisions)
    : scale ((float) (divisions - 1) * 0.75f),
      offset ((float) divisions * 0.25f + 1.0f),
      tableScale ((float) (divisions - 2) * 0.29966667f)
{}

int RepeatCount::fromDraw (float draw, bool sync) const
{
    // At 16 divisions tableScale is about 4.2, so draws reach indices 0 to 4, counts 2 to 8.
    if (sync)
        return syncTable[std::clamp ((int) (draw * tableScale), 0, syncTableSize - 1)];

    // At 16 divisions a draw of 0.5 gives 5.625 + 5, truncated to 10.
    return (int) (draw * scale + offset);
}
} // namespace vandrell
