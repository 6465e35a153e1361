/*
 * Checks the shared random draws and the generator that takes its candidates from them. Seeding
 * restarts one sequence for the whole process, so a test records the draws of a seed, seeds again
 * with the same number and compares what the generator used. The helper asValue turns a recorded
 * draw into the value expected of the generator. A test that relies on certain draws has to seed
 * first, because a draw made in between shifts those after it.
 */
#include "engine/StatefulPRNG.h"
#include "engine/RandomSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

using vandrell::StatefulPRNG;

namespace
{
// Leaves the shared sequence count draws further on, so a caller that wants these draws replayed
// has to seed again.
std::vector<std::uint32_t> rawDraws (std::uint64_t seed, int count)
{
    vandrell::seedRandomDraws (seed);
    std::vector<std::uint32_t> draws;
    for (int i = 0; i < count; ++i)
        draws.push_back (vandrell::nextRandomDraw());
    return draws;
}

float asValue (std::uint32_t draw) { return (float) draw / (float) vandrell::kMaximumRandomDraw; }
} // namespace

TEST (RandomSource, IsSplitMix64TakenToThirtyOneBits)
{
    // The first outputs of the reference splitmix64 from state 0, in their top 31 bits.
    const auto top31 = [] (std::uint64_t output) { return (std::uint32_t) (output >> 33); };
    EXPECT_EQ (rawDraws (0, 3), (std::vector<std::uint32_t> { top31 (0xe220a8397b1dcdaf), top31 (0x6e789e6aa1b965f4),
                                                              top31 (0x06c45d188009454f) }));
}

TEST (RandomSource, DrawsMapToZeroToOneAsGlibcRandDid)
{
    EXPECT_EQ (asValue (0), 0.0f);
    EXPECT_EQ (asValue (vandrell::kMaximumRandomDraw), 1.0f);
    // A float has 24 significant bits, so the largest draw rounds up to 2^31 on conversion, and
    // 2^30 / 2^31 is exactly one half.
    EXPECT_EQ (asValue (1u << 30), 0.5f);

    for (const auto draw : rawDraws (99, 10000))
        ASSERT_LE (draw, vandrell::kMaximumRandomDraw);
}

TEST (RandomSource, ThreadsDrawingAtOnceShareOneSequenceWithoutLosingOrRepeatingADraw)
{
    constexpr int threads = 4, perThread = 20000;
    // Recorded on one thread before the workers start, 80000 draws in all.
    auto expected = rawDraws (1234, threads * perThread);

    vandrell::seedRandomDraws (1234);
    // Sized before the threads start, so the references they hold stay valid, and each thread
    // appends to a vector of its own.
    std::vector<std::vector<std::uint32_t>> drawn ((size_t) threads);
    std::vector<std::thread> workers;
    for (auto& draws : drawn)
        workers.emplace_back (
            [&draws]
            {
                for (int i = 0; i < perThread; ++i)
                    draws.push_back (vandrell::nextRandomDraw());
            });
    for (auto& worker : workers)
        worker.join();

    std::vector<std::uint32_t> all;
    for (const auto& draws : drawn)
        all.insert (all.end(), draws.begin(), draws.end());
    // The scheduler decides which thread gets which draw. Sorting both lists removes that order,
    // while a lost or repeated draw still makes them differ.
    std::sort (all.begin(), all.end());
    std::sort (expected.begin(), expected.end());
    EXPECT_EQ (all, expected);
}

TEST (StatefulPRNG, StartsAtZeroWithDistanceOneTenth)
{
    const StatefulPRNG random;
    EXPECT_EQ (random.getLastValue(), 0.0f);
    EXPECT_EQ (random.getMinimumDistance(), 0.1f);
}

TEST (StatefulPRNG, AcceptedValuesKeepTheMinimumDistance)
{
    vandrell::seedRandomDraws (2024);
    StatefulPRNG random;
    random.setMinimumDistance (0.25f);

    // With a previous value of 0.5 half the range is too near, so ten tries all fail about once in
    // 1024, or some 20 times in 20000.
    int accepted = 0;
    for (int i = 0; i < 20000; ++i)
    {
        const auto previous = random.getLastValue();
        const auto value = random.generateValue();
        ASSERT_GE (value, 0.0f);
        ASSERT_LE (value, 1.0f);
        // An accepted value is at least 0.25 away, so an unchanged last value means that no
        // candidate fitted.
        if (random.getLastValue() != previous)
        {
            ++accepted;
            ASSERT_EQ (random.getLastValue(), value);
            ASSERT_GE (std::abs (value - previous), 0.25f);
        }
    }
    // Ten tries almost never all fail at this distance.
    EXPECT_GT (accepted, 19900);
}

TEST (StatefulPRNG, FirstFittingCandidateIsTakenFromTheProcessWideDraws)
{
    const auto draws = rawDraws (77, 10);

    // Distance 0: the first draw always fits, and only one draw is used.
    vandrell::seedRandomDraws (77);
    StatefulPRNG random;
    random.setMinimumDistance (0.0f);
    EXPECT_EQ (random.generateValue(), asValue (draws[0]));
    EXPECT_EQ (random.getLastValue(), asValue (draws[0]));
    EXPECT_EQ (vandrell::nextRandomDraw(), draws[1]);
}

TEST (StatefulPRNG, AfterTenFailuresTheTenthCandidateIsReturnedAndLastValueKept)
{
    // Ten candidates, and an eleventh draw to show where the sequence stands afterwards.
    const auto draws = rawDraws (31337, 11);

    vandrell::seedRandomDraws (31337);
    StatefulPRNG random;
    random.setMinimumDistance (2.0f); // no value in 0..1 can be that far away
    EXPECT_EQ (random.generateValue(), asValue (draws[9]));
    EXPECT_EQ (random.getLastValue(), 0.0f);
    EXPECT_EQ (vandrell::nextRandomDraw(), draws[10]) << "exactly ten draws are used";
}
