#include "engine/LevelDisplay.h"

#include "engine/RunScan.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace vandrell
{
namespace
{
// The neighbouring float above (step 1) or below (step -1) a positive finite one.
float neighbour (float value, std::int32_t step)
{
    std::int32_t bits = 0;
    std::memcpy (&bits, &value, sizeof bits);
    bits += step;
    std::memcpy (&value, &bits, sizeof value);
    return value;
}

// The lowest phase whose display index is at least `index`, for 1 ≤ index < kDisplayLength.
float lowestPhaseOf (int index)
{
    const auto reaches = [index] (float phase) { return (double) phase * (double) kDisplayLength >= (double) index; };

    // The float nearest to index / kDisplayLength is the threshold or one of its neighbours.
    const auto nearest = (float) ((double) index / (double) kDisplayLength);
    if (! reaches (nearest))
        return neighbour (nearest, 1);
    const auto below = neighbour (nearest, -1);
    return reaches (below) ? below : nearest;
}

// The phases that give one display index: [from, to), with every phase below `to` (NaN
// included) for index 0 and every phase from `from` up for the last index (`to` is NaN there).
struct IndexBand
{
    explicit IndexBand (int index)
        : from (index > 0 ? lowestPhaseOf (index) : -std::numeric_limits<float>::infinity()),
          to (index < kDisplayLength - 1 ? lowestPhaseOf (index + 1) : std::numeric_limits<float>::quiet_NaN()),
          openBelow (index == 0)
    {}

    bool holds (float phase) const { return (openBelow || phase >= from) && ! (phase >= to); }
#if defined(__SSE2__)
    bool holdsForFour (const float* phases) const
    {
        const auto p = _mm_loadu_ps (phases);
        const auto low = _mm_or_ps (_mm_cmpge_ps (p, _mm_set1_ps (from)),
                                    _mm_castsi128_ps (_mm_set1_epi32 (openBelow ? -1 : 0)));
        const auto high = _mm_cmpnge_ps (p, _mm_set1_ps (to));
        return _mm_movemask_ps (_mm_and_ps (low, high)) == 0xF;
    }
#endif

    float from, to;
    bool openBelow;
};
} // namespace

int displayIndex (float barPhase)
{
    const auto scaled = (double) barPhase * (double) kDisplayLength;
    if (! (scaled > 0.0))
        return 0;
    return scaled >= (double) (kDisplayLength - 1) ? kDisplayLength - 1 : (int) scaled;
}

void writeLevelDisplay (const float* barPhases, const float* inputLevels, const float* wetLevels, int numSamples,
                        std::atomic<int>& displayHead, std::atomic<float>* inputHistory, std::atomic<float>* wetHistory)
{
    int runStart = 0;
    while (runStart < numSamples)
    {
        const auto index = displayIndex (barPhases[runStart]);
        const auto runEnd = endOfRun (barPhases, runStart + 1, numSamples, IndexBand (index));

        // The last sample of a run is the one a per-sample store would have left behind.
        displayHead.store (index);
        inputHistory[index].store (inputLevels[runEnd - 1]);
        wetHistory[index].store (wetLevels[runEnd - 1]);
        runStart = runEnd;
    }
}
} // namespace vandrell
