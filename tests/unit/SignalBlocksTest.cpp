/*
 * Tests the engine's small signal blocks in two ways: against times and values worked out by hand,
 * and against plain sample-by-sample references. Where a block takes shortcuts, such as stopping
 * once settled, merging stores or handling a whole signal in one call, the result must equal the
 * reference exactly, so the references repeat the arithmetic in the same order and precision.
 * Tolerances appear where a time or a limit is measured instead. The blocks keep state between
 * calls, so the order of calls within a test matters.
 */
#include "engine/BarPhase.h"
#include "engine/LevelDisplay.h"
#include "engine/LevelFollower.h"
#include "engine/ScatterPan.h"
#include "engine/Smoothers.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

using namespace vandrell;

namespace
{
constexpr float rate = 48000.0f;

// Samples from a step of 0 to 1 until the response first reaches the level.
template <typename Response>
int samplesUntil (float level, Response&& nextSample)
{
    // The result counts from 0 and the sample that reaches the level has been consumed, so a
    // following search starts one sample later. The bound, about 21 seconds at 48 kHz, ends a
    // search that never gets there.
    for (int i = 0; i < 1000000; ++i)
        if (nextSample() >= level)
            return i;
    return -1;
}

double milliseconds (int samples) { return 1000.0 * samples / rate; }

// The display histories and head, next to what storing every sample's index and levels in turn
// would leave in them.
struct DisplayWriteCheck
{
    DisplayWriteCheck()
    {
        for (size_t k = 0; k < (size_t) kDisplayLength; ++k)
        {
            // Levels in the random test lie from 0 to 1, so -1 there marks an entry that was never
            // stored, and a stray store shows up.
            inputs[k] = wets[k] = -1.0f;
            expectedInputs[k] = expectedWets[k] = -1.0f;
        }
    }

    void write (const float* phases, const float* in, const float* wet, size_t n)
    {
        writeLevelDisplay (phases, in, wet, (int) n, head, inputs.data(), wets.data());
        for (size_t i = 0; i < n; ++i)
        {
            // Samples are stored in turn, so the last one to fall on an index wins and the head
            // ends at the index of the last sample. The expected arrays carry over between calls
            // just as the real histories do.
            expectedHead = displayIndex (phases[i]);
            expectedInputs[(size_t) expectedHead] = in[i];
            expectedWets[(size_t) expectedHead] = wet[i];
        }
    }

    void expectPerSampleResult() const
    {
        EXPECT_EQ (head.load(), expectedHead);
        for (size_t k = 0; k < (size_t) kDisplayLength; ++k)
        {
            ASSERT_EQ (inputs[k].load(), expectedInputs[k]) << k;
            ASSERT_EQ (wets[k].load(), expectedWets[k]) << k;
        }
    }

    std::array<std::atomic<float>, kDisplayLength> inputs, wets;
    std::array<float, kDisplayLength> expectedInputs {}, expectedWets {};
    std::atomic<int> head { -1 };
    int expectedHead = -1;
};
} // namespace

TEST (OnePoleSmoother, GlidesFromItsStateAndJumpsWhenTold)
{
    OnePoleSmoother smoother;
    smoother.prepare (rate);
    // This is a one-pole low-pass at 4 Hz, whose period is 0.25 s or 12000 samples: 1 - exp(-2π /
    // 12000) is about 0.00052. It is computed in double and rounded once, because the next checks
    // compare exactly.
    const auto coefficient = (float) (1.0 - std::exp (-2.0 * 3.14159265358979323846 / (0.25 * 48000.0)));

    std::vector<float> block (64);
    smoother.fill (block.data(), 64, 1.0f); // a new smoother glides from 0
    EXPECT_EQ (block[0], coefficient);
    // Written as (target - state) * coefficient + state with the first output as the state;
    // another arrangement could round differently and fail the exact comparison.
    EXPECT_EQ (block[1], (1.0f - coefficient) * coefficient + coefficient);
    EXPECT_LT (block[63], 0.05f);

    // Time constant about 40 ms: 1 - 1/e of the way after 1 / (2π·4) seconds.
    std::vector<float> second ((size_t) (rate * 0.0398f) - 64);
    // The 64 samples already filled count towards the time constant: 1910 in all, so 1846 remain.
    smoother.fill (second.data(), (int) second.size(), 1.0f);
    EXPECT_NEAR (second.back(), 1.0f - std::exp (-1.0f), 0.01f);

    // The jump makes the very first sample equal the new target, with no trace of the glide that
    // was under way.
    smoother.jumpToNextInput();
    smoother.fill (block.data(), 64, 0.3f);
    for (const auto v : block)
        ASSERT_EQ (v, 0.3f);

    // With no new jump the state already equals the target, and it must stay there without
    // rounding drift.
    smoother.fill (block.data(), 64, 0.3f);
    for (const auto v : block)
        ASSERT_EQ (v, 0.3f);
}

TEST (TwoPoleSmoother, TakesTheFirstSampleWhenToldToJumpAndRisesInAboutOnePointThreeMilliseconds)
{
    TwoPoleSmoother smoother;
    smoother.prepare (rate);

    std::vector<float> constant (256, 0.7f);
    // A new two-pole smoother takes its first sample as its state without being told to, unlike
    // the one-pole smoother, which starts from 0.
    smoother.process (constant.data(), 256);
    for (const auto v : constant)
        ASSERT_EQ (v, 0.7f);

    smoother.jumpToNextInput();
    std::vector<float> step (4096, 1.0f);
    // The jump takes this 0 as the state, so the ones after it form a clean step from rest.
    step[0] = 0.0f;
    smoother.process (step.data(), 4096);
    EXPECT_EQ (step[0], 0.0f);

    int index = 1;
    // Both searches start at index 1, so their results can be subtracted directly.
    const auto tenPercent = samplesUntil (0.1f, [&] { return step[(size_t) index++]; });
    index = 1;
    const auto ninetyPercent = samplesUntil (0.9f, [&] { return step[(size_t) index++]; });
    // Two equal one-pole stages rise from 10 to 90 percent in about 3.36 time constants. With a
    // period of 2.5 ms the time constant is 2.5 / 2π = 0.398 ms, which gives 1.34 ms.
    EXPECT_NEAR (milliseconds (ninetyPercent - tenPercent), 1.34, 0.1);
}

// The smoothers stop computing once a step no longer changes their state; the result must be
// what the recurrence gives sample by sample.
TEST (OnePoleSmoother, SettledGlideEqualsTheRecurrence)
{
    OnePoleSmoother smoother;
    smoother.prepare (rate);
    const auto coefficient = (float) (1.0 - std::exp (-2.0 * 3.14159265358979323846 / (0.25 * 48000.0)));

    float reference = 0.0f;
    std::vector<float> block (512);
    // Covers a rise, a fall to 0, a repeated target that starts out settled, and a small move
    // upwards.
    for (const auto target : { 1.0f, 0.0f, 0.37f, 0.37f, 0.9f })
    {
        // 800 blocks of 512 are 409600 samples, over 200 time constants of about 1910 samples.
        for (int b = 0; b < 800; ++b) // long enough to settle, then to stay settled
        {
            smoother.fill (block.data(), 512, target);
            for (int i = 0; i < 512; ++i)
            {
                // In single precision the glide can stall just short of its target: near 1 a step
                // vanishes in rounding once the distance is about 0.00006. Settled therefore means
                // that a step changes nothing, not that the target is reached, and jumping to the
                // target would fail here.
                if (target != reference)
                    reference = (target - reference) * coefficient + reference;
                ASSERT_EQ (block[(size_t) i], reference) << "target " << target << ", block " << b << ", sample " << i;
            }
        }
    }
}

TEST (TwoPoleSmoother, SettledStretchesEqualTheRecurrence)
{
    TwoPoleSmoother smoother;
    smoother.prepare (rate);
    // The exponent is worked out in double but rounded to float before exp, unlike the one-pole
    // coefficient; the comparison below is exact, so this order has to be kept.
    const auto coefficient = 1.0f - std::exp ((float) (-2.0 * 3.14159265358979323846 / (double) (0.0025f * rate)));

    // Gate-like steps of different lengths, some too short to settle, some long.
    std::vector<float> signal;
    const int lengths[] = { 3, 4000, 50, 7000, 1, 2500, 300, 9000 };
    for (size_t k = 0; k < std::size (lengths); ++k)
        signal.insert (signal.end(), (size_t) lengths[k], k % 3 == 0 ? 1.0f : (k % 3 == 1 ? 0.0f : -0.6f));

    auto processed = signal;
    // Blocks of 512 do not line up with the steps, so a step can fall inside a block and a settled
    // stretch can span several calls. The last block holds the remaining 326 of 22854 samples.
    for (size_t start = 0; start < processed.size(); start += 512)
        smoother.process (processed.data() + start, (int) std::min<size_t> (512, processed.size() - start));

    // Both stages start at the first sample, as a new smoother does.
    float stage1 = signal[0], stage2 = signal[0];
    for (size_t i = 0; i < signal.size(); ++i)
    {
        stage1 = (signal[i] - stage1) * coefficient + stage1;
        // The second stage reads the first stage's value from this same sample; swapping the two
        // lines would delay the output by one sample.
        stage2 = (stage1 - stage2) * coefficient + stage2;
        ASSERT_EQ (processed[i], stage2) << i;
    }
}

TEST (LevelFollower, AttackAndReleaseTimesAndFullScaleLimit)
{
    LevelFollower follower, other;
    follower.prepare (rate);
    other.prepare (rate);

    // One sample at a time; the second follower runs alongside on a signal of its own.
    float x = 0.0f, unused = 0.0f;
    auto follow = [&] (float input)
    {
        x = input;
        // The follower overwrites its input with the level, so x has to be set again before each
        // call.
        LevelFollower::process (follower, &x, other, &unused, 1);
        return x;
    };

    auto rise = [&] { return follow (1.0f); };
    const auto attackTen = samplesUntil (0.1f, rise);
    // The first search consumed sample attackTen, so the second counts from the one after it: if
    // it returns 0, the level was reached at attackTen + 1.
    const auto attackNinety = attackTen + 1 + samplesUntil (0.9f, rise);
    EXPECT_NEAR (milliseconds (attackNinety - attackTen), 5.0, 0.1);

    // Brings the follower to exactly full scale, so that the release is measured from 1.
    samplesUntil (1.0f, rise);
    // The output is turned upside down because samplesUntil waits for a rise: 0.1 here means the
    // level has fallen to 0.9.
    auto fall = [&] { return 1.0f - follow (0.0f); };
    const auto releaseNinety = samplesUntil (0.1f, fall);
    const auto releaseTen = releaseNinety + 1 + samplesUntil (0.9f, fall);
    EXPECT_NEAR (milliseconds (releaseTen - releaseNinety), 50.0, 0.5);

    std::vector<float> loud (4800, -4.0f), quiet (4800, 0.25f);
    // 4800 samples are 100 ms, many times the attack. An input of -4 must end at exactly 1, which
    // shows that the sign is dropped and the level limited.
    LevelFollower::process (follower, loud.data(), other, quiet.data(), 4800);
    EXPECT_EQ (loud.back(), 1.0f);
    EXPECT_EQ (follower.getState(), 1.0f);
    EXPECT_NEAR (quiet.back(), 0.25f, 1.0e-5f);

    follower.clear();
    EXPECT_EQ (follower.getState(), 0.0f);
}

TEST (LevelFollower, SideBySideEqualsOneAtATime)
{
    LevelFollower a, b, c, d;
    for (auto* follower : { &a, &b, &c, &d })
        follower->prepare (rate);

    std::mt19937 random (3);
    std::uniform_real_distribution<float> sample (-1.5f, 1.5f);
    std::vector<float> first (5000), second (5000);
    for (size_t i = 0; i < first.size(); ++i)
    {
        // The amplitude ramps up over 700 samples and then drops back to 0, so attack, release and
        // inputs beyond full scale all occur.
        first[i] = sample (random) * (float) (i % 700) / 700.0f;
        second[i] = sample (random) * 0.3f;
    }

    auto together1 = first, together2 = second;
    LevelFollower::process (a, together1.data(), b, together2.data(), 5000);

    // c follows `first` alone, sample by sample, while d follows silence.
    auto alone = first;
    float silence = 0.0f;
    for (size_t i = 0; i < alone.size(); ++i)
        LevelFollower::process (c, &alone[i], d, &silence, 1);

    // Exact equality shows that neither the block length nor the signal in the other follower
    // affects this one.
    EXPECT_EQ (together1, alone);
}

TEST (ScatterPan, MovesOneChannelsShareIntoTheOther)
{
    struct Case
    {
        float p, l, r, left, right;
    };
    // A positive position moves that share of the left channel to the right, a negative one the
    // reverse. With 0.25, 0.8 and 0.4, a quarter of 0.8 moves over: 0.8 - 0.2 = 0.6 and 0.4 + 0.2
    // = 0.6.
    const Case cases[] = {
        { 0.0f, 0.5f, -0.25f, 0.5f, -0.25f }, { 0.25f, 0.8f, 0.4f, 0.6f, 0.6f }, { -0.5f, 0.8f, 0.4f, 1.0f, 0.2f },
        { 1.0f, 0.5f, 0.5f, 0.0f, 1.0f }, // a centred signal doubles on the receiving side
        { -1.0f, 0.5f, 0.5f, 1.0f, 0.0f },    { 1.5f, 0.5f, 0.3f, 0.0f, 0.8f }, // beyond the ends: clamped
        { -7.0f, 0.5f, 0.3f, 0.8f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.p);
        auto left = c.l, right = c.r;
        scatterPan (c.p, left, right);
        EXPECT_FLOAT_EQ (left, c.left);
        EXPECT_FLOAT_EQ (right, c.right);
    }
}

TEST (BarPhase, RunsThroughFourBeatsAndRestartsFromAPendingPosition)
{
    BarPhase phase;
    phase.prepare (rate);

    // 120 BPM: one cycle of four beats every 2 s.
    std::vector<float> phases (96001);
    phase.fill (phases.data(), (int) phases.size(), 120.0f);
    EXPECT_EQ (phases[0], 0.0f);
    // The phase accumulates in single precision, so it drifts by a few parts in 10^4 per cycle.
    EXPECT_NEAR (phases[48000], 0.5f, 1.0e-3f);
    int wraps = 0;
    for (size_t i = 1; i < phases.size(); ++i)
    {
        ASSERT_GE (phases[i], 0.0f);
        ASSERT_LT (phases[i], 1.0f);
        if (phases[i] < phases[i - 1])
            ++wraps;
    }
    // Sample 96000 is the first of the second cycle, so exactly one wrap is expected, and the
    // phase checked next has only just restarted.
    EXPECT_EQ (wraps, 1);
    EXPECT_LT (phases.back(), 2.0e-3f);

    struct Case
    {
        double position;
        float tempo, expected;
    };
    // Positions count samples from the song's start. At 120 BPM a cycle is 96000 samples, so 72000
    // gives 0.75 and seven whole cycles drop out; at 60 BPM it is 192000, so 48000 gives 0.25.
    const Case cases[] = {
        { 72000.0, 120.0f, 0.75f },  { 96000.0 * 7 + 24000.0, 120.0f, 0.25f },
        { 0.0, 90.0f, 0.0f },        { 48000.0, 60.0f, 0.25f },
        { -24000.0, 120.0f, 0.75f }, // a quarter before the song's start
    };
    for (const auto& c : cases)
    {
        phase.setPendingPosition (c.position);
        // The first sample must already show the pending position, and filling uses it up, so the
        // next fill carries on from there.
        phase.fill (phases.data(), 2, c.tempo);
        EXPECT_NEAR (phases[0], c.expected, 1.0e-5f) << c.position;
        EXPECT_FALSE (phase.isPending());
    }
}

TEST (LevelDisplay, IndexCoversTheBarAndStaysInRange)
{
    EXPECT_EQ (displayIndex (0.0f), 0);
    EXPECT_EQ (displayIndex (0.5f), 560);
    // The largest float below 1 still belongs to the last of the 1120 entries. A phase of exactly
    // 1 would give 1120, one past the end, and is held at 1119.
    EXPECT_EQ (displayIndex (0.99999994f), 1119);
    EXPECT_EQ (displayIndex (1.0f), 1119);
    EXPECT_EQ (displayIndex (-0.25f), 0);
    // NaN fails every ordered comparison, so it needs a defined result of its own before it can
    // serve as an array index.
    EXPECT_EQ (displayIndex (std::nanf ("")), 0);
}

TEST (LevelDisplay, CoalescedStoresLeaveWhatPerSampleStoresWould)
{
    std::mt19937 random (7);
    std::uniform_real_distribution<float> level (0.0f, 1.0f);

    // One display serves all the increments, so entries a pass does not touch must keep the values
    // of earlier passes.
    DisplayWriteCheck display;

    // Phases that advance slowly, jump (a resync), and wrap past the end of the bar.
    for (const auto increment : { 0.00001f, 0.0003f, 0.002f, 0.9f })
    {
        // At 1120 entries per bar the smallest increment stays on an index for about 89 samples
        // and 0.0003 for about three, while 0.002 skips entries and 0.9 lands far away each time.
        std::vector<float> phases (3000), in (3000), wet (3000);
        float p = level (random);
        for (size_t i = 0; i < phases.size(); ++i)
        {
            if (i == 1500)
                p = level (random);
            phases[i] = p;
            p += increment;
            p -= std::floor (p);
            in[i] = level (random);
            wet[i] = level (random);
        }

        display.write (phases.data(), in.data(), wet.data(), phases.size());
        display.expectPerSampleResult();
    }
}

TEST (LevelDisplay, RunsEndExactlyAtEachIndexBoundary)
{
    // Phases walking float by float across the boundaries into a few indices, and the phases
    // beyond the bar: NaN, infinities, zeros of both signs, negatives and 1 and above.
    std::vector<float> phases;
    for (const auto index : { 1, 2, 35, 560, 1118, 1119 })
    {
        auto p = (float) index / (float) kDisplayLength;
        // Nine floats down and then 19 values upwards cover nine floats on either side of the
        // quotient, so the switch to the next index is met even if rounding moves it by a few
        // floats.
        for (int k = 0; k < 9; ++k)
            p = std::nextafter (p, 0.0f);
        for (int k = 0; k < 19; ++k, p = std::nextafter (p, 2.0f))
            phases.push_back (p);
    }
    for (const auto p : { std::nanf (""), 0.0f, -0.0f, -1.0e-30f, std::numeric_limits<float>::infinity(), 1.0f, 1.0f,
                          -std::numeric_limits<float>::infinity(), 0.5f, 7.0f, std::nanf (""), 0.0f })
        phases.push_back (p);

    // Every run and every partial group of four: each start from 0 to 7.
    for (size_t start = 0; start < 8; ++start)
    {
        SCOPED_TRACE (start);
        DisplayWriteCheck display;
        const auto n = phases.size() - start;
        std::vector<float> in (n), wet (n);
        for (size_t i = 0; i < n; ++i)
        {
            // Each sample has its own number, so a store taken from the wrong sample is caught,
            // and the opposite signs reveal inputs and wets being swapped.
            in[i] = (float) i;
            wet[i] = -(float) i;
        }
        display.write (phases.data() + start, in.data(), wet.data(), n);
        display.expectPerSampleResult();
    }
}

TEST (ScatterPan, WholeSignalsGiveTheBitsOfSampleBySample)
{
    // Positions are products of draws and Scatter, never NaN; a NaN's sign may come out otherwise.
    const float positions[] = { 0.0f, -0.0f, 0.25f, -0.5f, 1.0f, -1.0f, 1.5f, -7.0f, 1.0e-40f, -1.0e-40f, 0.999f };
    const float levels[] = { 0.5f, -0.25f, 0.0f, -0.0f, 3.0f, 1.0e-40f, -1.0f };

    // Lengths that leave tails of every size after the groups of four.
    for (const int n : { 1, 3, 4, 7, 13, 64 })
    {
        std::vector<float> pan ((size_t) n), left ((size_t) n), right ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            // The lists have 11 and 7 entries, so within 64 samples no pairing of position and
            // left level repeats.
            pan[(size_t) i] = positions[(size_t) i % std::size (positions)];
            left[(size_t) i] = levels[(size_t) i % std::size (levels)];
            right[(size_t) i] = levels[(size_t) (i * 3 + 1) % std::size (levels)];
        }
        auto expectedLeft = left, expectedRight = right;
        // The overload for a single sample is the reference; the one for whole signals then works
        // in place on the untouched originals.
        for (int i = 0; i < n; ++i)
            scatterPan (pan[(size_t) i], expectedLeft[(size_t) i], expectedRight[(size_t) i]);

        scatterPan (pan.data(), left.data(), right.data(), n);
        for (int i = 0; i < n; ++i)
        {
            // The comparison is of bytes because == would accept 0 for -0.
            ASSERT_EQ (std::memcmp (&left[(size_t) i], &expectedLeft[(size_t) i], sizeof (float)), 0) << n << ", " << i;
            ASSERT_EQ (std::memcmp (&right[(size_t) i], &expectedRight[(size_t) i], sizeof (float)), 0)
                << n << ", " << i;
        }
    }
}
