/*
 * Sweeps draws from 0 to 1 through RepeatCount and compares the set of counts that come out, free
 * and synced, with a table per divisions setting.
 */
#include "engine/RepeatCount.h"

#include <gtest/gtest.h>

#include <set>

using vandrell::RepeatCount;

namespace
{
// Both ends are included; from above to gives an empty set.
std::set<int> range (int from, int to)
{
    std::set<int> counts;
    for (int c = from; c <= to; ++c)
        counts.insert (c);
    return counts;
}

std::set<int> reachable (int divisions, bool sync)
{
    const RepeatCount repeatCount (divisions);
    std::set<int> counts;
    // Multiples of 1/65536 are exact in a float, so the draws are evenly spaced.
    constexpr int steps = 1 << 16;
    for (int i = 0; i <= steps; ++i)
        counts.insert (repeatCount.fromDraw ((float) i / (float) steps, sync));
    // The largest random draws round to exactly 1.0.
    counts.insert (repeatCount.fromDraw (1.0f, sync));
    return counts;
}
} // namespace

TEST (RepeatCount, ReachableCountsForEachDivisionsSetting)
{
    struct Case
    {
        int divisions;
        std::set<int> free, synced;
    };
    // Free counts run from divisions / 4 + 1, in integer division, up to divisions: 6 gives 2 to
    // 6.
    const Case cases[] = {
        { 2, range (1, 2), { 2 } },
        { 4, range (2, 4), { 2 } },
        { 6, range (2, 6), { 2, 3 } },
        { 8, range (3, 8), { 2, 3 } },
        { 12, range (4, 12), { 2, 3, 4 } },
        { 16, range (5, 16), { 2, 3, 4, 6, 8 } },
        { 24, range (7, 24), { 2, 3, 4, 6, 8, 12, 16 } },
        { 32, range (9, 32), { 2, 3, 4, 6, 8, 12, 16, 24, 32 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.divisions);
        EXPECT_EQ (reachable (c.divisions, false), c.free);
        EXPECT_EQ (reachable (c.divisions, true), c.synced);
    }
}

// The sets above ignore order, so a reversed mapping would pass there but fails here.
TEST (RepeatCount, EndsOfTheDrawRange)
{
    const RepeatCount eight (8);
    EXPECT_EQ (eight.fromDraw (0.0f, false), 3);
    EXPECT_EQ (eight.fromDraw (1.0f, false), 8);
    EXPECT_EQ (eight.fromDraw (0.0f, true), 2);
    EXPECT_EQ (eight.fromDraw (1.0f, true), 3);
}
