#include "engine/StepClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using vandrell::StepClock;

namespace
{
struct Trigger
{
    long long sample;
    int subStep;
    bool operator== (const Trigger& other) const { return sample == other.sample && subStep == other.subStep; }
};

std::ostream& operator<< (std::ostream& os, const Trigger& t)
{
    return os << "{" << t.sample << ", " << t.subStep << "}";
}

// Runs the clock block by block and lists the samples where a sub-step begins.
struct ClockRunner
{
    StepClock clock;
    long long elapsed = 0;
    std::vector<Trigger> triggers;

    explicit ClockRunner (float sampleRate) { clock.prepare (sampleRate); }

    void run (long long numSamples, float tempo, float ratio, float swing, int blockSize = 4096)
    {
        std::vector<std::int32_t> subSteps ((size_t) blockSize), starts ((size_t) blockSize);
        while (numSamples > 0)
        {
            const auto n = (int) std::min<long long> (blockSize, numSamples);
            clock.setBlockTiming (tempo, ratio, swing);
            clock.run (subSteps.data(), starts.data(), n);
            for (int i = 0; i < n; ++i)
                if (starts[(size_t) i] != 0)
                    triggers.push_back ({ elapsed + i, subSteps[(size_t) i] });
            elapsed += n;
            numSamples -= n;
        }
    }
};

void expectSameState (const StepClock& a, const StepClock& b)
{
    EXPECT_EQ (a.getCounter(), b.getCounter());
    EXPECT_EQ (a.getFirstLength(), b.getFirstLength());
    EXPECT_EQ (a.isLatchPending(), b.isLatchPending());
    EXPECT_EQ (a.getCurrentSubStep(), b.getCurrentSubStep());
}
} // namespace

TEST (StepClock, PairAndSubStepLengthsFromTempoRateAndSwing)
{
    struct Case
    {
        float swing;
        std::vector<Trigger> expected;
    };
    // Rate 1/16 at 120 BPM and 48 kHz: 12000-sample pairs. The very first pair has no latched
    // first length yet, so all of it is sub-step 1.
    const Case cases[] = {
        { 0.5f, { { 0, 1 }, { 12000, 0 }, { 18000, 1 }, { 24000, 0 }, { 30000, 1 } } },
        { 0.25f, { { 0, 1 }, { 12000, 0 }, { 15000, 1 }, { 24000, 0 }, { 27000, 1 } } },
        { 0.75f, { { 0, 1 }, { 12000, 0 }, { 21000, 1 }, { 24000, 0 }, { 33000, 1 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.swing);
        ClockRunner runner (48000.0f);
        runner.run (36000, 120.0f, 1.0f / 16.0f, c.swing, 512);
        EXPECT_EQ (runner.clock.getPairLength(), 12000.0f);
        EXPECT_EQ (runner.clock.getCyclePeriod(), 24000.0f);
        EXPECT_EQ (runner.triggers, c.expected);
    }
}

TEST (StepClock, SwingChangesAtTheNextPairStart)
{
    ClockRunner runner (48000.0f);
    runner.run (12100, 120.0f, 1.0f / 16.0f, 0.5f);
    runner.run (24000, 120.0f, 1.0f / 16.0f, 0.75f);

    const std::vector<Trigger> expected {
        { 0, 1 }, { 12000, 0 }, { 18000, 1 }, { 24000, 0 }, { 33000, 1 }, { 36000, 0 }
    };
    EXPECT_EQ (runner.triggers, expected);
}

TEST (StepClock, TempoChangeMovesThePairEndAtOnceAndKeepsTheLatchedFirstLength)
{
    ClockRunner runner (48000.0f);
    runner.run (12100, 120.0f, 1.0f / 16.0f, 0.5f);
    runner.run (40000, 60.0f, 1.0f / 16.0f, 0.5f);

    // The pair begun at 12000 keeps its first length of 6000 but now lasts 24000 samples.
    const std::vector<Trigger> expected { { 0, 1 }, { 12000, 0 }, { 18000, 1 }, { 36000, 0 }, { 48000, 1 } };
    EXPECT_EQ (runner.triggers, expected);
}

// A float counter stops at 2^24 samples; rate 1/1 at 5 BPM and 192 kHz is an 18 432 000-sample pair.
TEST (StepClock, PairsLongerThanTwoToTheTwentyFourSamplesEnd)
{
    ClockRunner runner (192000.0f);
    runner.run (18432000LL + 9216000LL + 1, 5.0f, 1.0f, 0.5f, 65536);

    ASSERT_EQ (runner.clock.getPairLength(), 18432000.0f);
    const std::vector<Trigger> expected { { 0, 1 }, { 18432000, 0 }, { 27648000, 1 } };
    EXPECT_EQ (runner.triggers, expected);
}

// Placed at a sample, the clock is where running from the song's start would have brought it,
// exactly: the same count with its fraction of a sample, the same pair, the same sub-step for the
// sample before, and so the same starts from there on.
TEST (StepClock, PlacingAtASampleEqualsRunningThereFromTheSongsStart)
{
    struct Case
    {
        const char* name;
        float sampleRate, tempo, ratio, swing;
        long long samples;
    };

    const Case cases[] = {
        { "inside the first sub-step", 48000.0f, 120.0f, 1.0f / 16.0f, 0.5f, 100 },
        { "one before the sub-step boundary", 48000.0f, 120.0f, 1.0f / 16.0f, 0.5f, 5999 },
        { "on the sub-step boundary", 48000.0f, 120.0f, 1.0f / 16.0f, 0.5f, 6000 },
        { "one after the sub-step boundary", 48000.0f, 120.0f, 1.0f / 16.0f, 0.5f, 6001 },
        { "on the pair boundary", 48000.0f, 120.0f, 1.0f / 16.0f, 0.5f, 12000 },
        { "last sample of the cycle", 48000.0f, 120.0f, 1.0f / 16.0f, 0.5f, 23999 },
        { "fractional pair length", 44100.0f, 97.3f, 3.0f / 7.0f, 0.61f, 70000 },
        { "fractional, many pairs on", 44100.0f, 133.0f, 1.0f / 3.0f, 0.5f, 3183401 },
        { "fractional, the first sample of a sub-step", 48000.0f, 126.0f, 1.0f / 16.0f, 0.5f, 22858 },
        { "fractional, swung", 96000.0f, 141.1f, 5.0f / 32.0f, 0.66f, 1234567 },
        { "short pairs", 8000.0f, 999.0f, 1.0f / 32.0f, 0.75f, 7777 },
        { "pair longer than 2^24 samples", 192000.0f, 4.7f, 1.0f, 0.55f, 25000000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ClockRunner placed (c.sampleRate), ran (c.sampleRate);
        for (auto* runner : { &placed, &ran })
            runner->clock.setBlockTiming (c.tempo, c.ratio, c.swing);
        ran.clock.resynchronise (0.0);
        ran.run (c.samples, c.tempo, c.ratio, c.swing, 65536);
        placed.clock.resynchronise ((double) c.samples);

        expectSameState (placed.clock, ran.clock);
        EXPECT_EQ (placed.clock.getPairNumber(), ran.clock.getPairNumber());

        // Both go on identically.
        ran.triggers.clear();
        placed.elapsed = ran.elapsed = 0;
        placed.run (40000, c.tempo, c.ratio, c.swing, 999);
        ran.run (40000, c.tempo, c.ratio, c.swing, 4096);
        EXPECT_EQ (placed.triggers, ran.triggers);
    }
}

TEST (StepClock, RunEqualsSteppingSampleBySample)
{
    // Timings one after another, a block of each: long stretches, a tempo jump that leaves the
    // count beyond the new pair's end, pairs of a few samples and below one, pairs beyond 2^24,
    // fractional lengths and swings.
    struct Timing
    {
        float tempo, ratio, swing;
        int samples;
    };
    const Timing timings[] = {
        { 120.0f, 1.0f / 16.0f, 0.5f, 30000 },  { 97.3f, 3.0f / 7.0f, 0.61f, 70001 },
        { 400.0f, 1.0f / 32.0f, 0.13f, 5000 },  { 999.0f, 1.0f / 32.0f, 0.9f, 333 },
        { 3.0e6f, 1.0f / 32.0f, 0.5f, 200 },    { 1.0e30f, 1.0f / 32.0f, 0.5f, 77 },
        { 133.0f, 1.0f / 3.0f, 0.5f, 100000 },  { 1.0f, 8.0f, 0.75f, 4096 },
        { 141.1f, 5.0f / 32.0f, 0.66f, 40000 }, { 120.0f, 1.0f / 16.0f, 0.01f, 30000 },
    };

    for (const auto sampleRate : { 48000.0f, 44100.0f, 192000.0f })
    {
        SCOPED_TRACE (sampleRate);
        StepClock run, stepped;
        run.prepare (sampleRate);
        stepped.prepare (sampleRate);

        for (const auto& t : timings)
        {
            SCOPED_TRACE (t.tempo);
            run.setBlockTiming (t.tempo, t.ratio, t.swing);
            stepped.setBlockTiming (t.tempo, t.ratio, t.swing);

            std::vector<std::int32_t> subSteps ((size_t) t.samples), starts ((size_t) t.samples);
            run.run (subSteps.data(), starts.data(), t.samples);

            // A start also tells how many pairs began since the run's first sample.
            const auto firstPair = stepped.getPairNumber();
            for (size_t i = 0; i < (size_t) t.samples; ++i)
            {
                const auto previous = stepped.getCurrentSubStep();
                const auto pairsBegun = stepped.getPairNumber() - firstPair;
                const auto subStep = stepped.step();
                ASSERT_EQ (subSteps[i], subStep) << i;
                ASSERT_EQ (starts[i], subStep != previous ? pairsBegun + 1 : 0) << i;
                if (starts[i] != 0)
                {
                    ASSERT_EQ (run.songIndexOf (starts[i], subSteps[i]), 2 * (firstPair + pairsBegun) + subStep) << i;
                }
            }
            expectSameState (run, stepped);
            EXPECT_EQ (run.getPairNumber(), stepped.getPairNumber());
        }
    }
}

TEST (StepClock, ResynchronisationContinuesTheSubStepOrTriggersOnItsBoundary)
{
    struct Case
    {
        double position;
        Trigger firstTrigger;
    };
    // 12000-sample pairs of two 6000-sample sub-steps; the cycle is two pairs.
    const Case cases[] = {
        { 0.0, { 0, 0 } }, // start of a cycle
        { 3000.0, { 3000, 1 } }, // inside sub-step 0: no trigger until its end
        { 6000.0, { 0, 1 } }, // on the boundary to sub-step 1
        { 9000.4, { 3000, 0 } }, // inside sub-step 1, at the nearest whole sample
        { 8999.9999999, { 3000, 0 } }, // a hair short of a sample counts as that sample
        { 5999.9999999, { 0, 1 } }, // and so a hair short of a boundary triggers on it
        { 12000.0, { 0, 0 } }, // start of the cycle's second pair
        { 23999.0, { 1, 0 } }, // last sample of the cycle
        { 24000.0, { 0, 0 } }, // a whole cycle later
        { 24000.0 * 1000.0 + 7000.0, { 5000, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.position);
        ClockRunner runner (48000.0f);
        runner.run (777, 120.0f, 1.0f / 16.0f, 0.5f);
        runner.triggers.clear();
        runner.elapsed = 0;

        runner.clock.resynchronise (c.position);
        runner.run (12000, 120.0f, 1.0f / 16.0f, 0.5f);
        ASSERT_FALSE (runner.triggers.empty());
        EXPECT_EQ (runner.triggers.front(), c.firstTrigger);
    }
}

TEST (StepClock, ResynchronisationBeforeAnyBlockRestartsAtAPairStart)
{
    StepClock clock;
    clock.prepare (48000.0f);
    clock.resynchronise (5000.0);
    EXPECT_EQ (clock.getCurrentSubStep(), -1);
    EXPECT_EQ (clock.getCounter(), 0.0);
    EXPECT_TRUE (clock.isLatchPending());
}

TEST (StepClock, HostSamplePositionCountsFromTheSongsStartAndRefusesWhatCannotBeUsed)
{
    const auto inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        double quarterNotes, tempo;
        double expected;
    };
    // At 48 kHz and 120 BPM a whole note is 96000 samples.
    const Case cases[] = {
        { 0.0, 120.0, 0.0 },        { 1.0, 120.0, 24000.0 },
        { 10.5, 120.0, 252000.0 },  { -1.0, 120.0, -24000.0 }, // pre-roll
        { -9.0, 120.0, -216000.0 }, { 1.0, 0.0, 2880000.0 }, // no tempo: 1 BPM
        { 1.0, -30.0, 2880000.0 },  { 1.0e306, 120.0, 0.0 }, // beyond a double once in samples
        { 1.0, 1.0e-310, 0.0 }, // a whole note longer than a double holds
        { -inf, 120.0, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.quarterNotes) + " quarter notes at " + std::to_string (c.tempo));
        EXPECT_EQ (StepClock::hostSamplePosition (c.quarterNotes, c.tempo, 48000.0f), c.expected);
    }
}

// Placed anywhere in the pre-roll, the clock runs into the song on the grid that starts there: the
// sub-steps start where they do when it is placed at those samples directly, and the song's
// first sub-step is sub-step 0 of pair 0.
TEST (StepClock, PreRollRunsIntoTheSongOnItsGrid)
{
    for (const auto ratio : { 1.0f / 16.0f, 3.0f / 32.0f, 5.0f / 7.0f })
    {
        for (const auto preRoll : { 1.0, 777.0, 12000.0, 31234.0, 250000.0 })
        {
            SCOPED_TRACE (std::to_string (ratio) + ", " + std::to_string (preRoll));
            ClockRunner fromPreRoll (44100.0f);
            fromPreRoll.clock.setBlockTiming (97.3f, ratio, 0.6f);
            fromPreRoll.clock.resynchronise (-preRoll);
            std::vector<std::int32_t> subSteps ((size_t) preRoll), starts ((size_t) preRoll);
            fromPreRoll.clock.run (subSteps.data(), starts.data(), (int) preRoll);
            EXPECT_EQ (fromPreRoll.clock.getPairNumber(), 0) << "the song starts with pair 0";
            ClockRunner fromStart (44100.0f);
            fromStart.clock.setBlockTiming (97.3f, ratio, 0.6f);
            fromStart.clock.resynchronise (0.0);

            fromPreRoll.run (200000, 97.3f, ratio, 0.6f, 999);
            fromStart.run (200000, 97.3f, ratio, 0.6f, 4096);
            EXPECT_EQ (fromPreRoll.triggers, fromStart.triggers);
            EXPECT_EQ (fromPreRoll.clock.getPairNumber(), fromStart.clock.getPairNumber());
        }
    }
}
