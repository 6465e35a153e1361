#include "parameters/ParameterIds.h"
#include "support/EngineHarness.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace vandrell;
using Set = juce::AudioChannelSet;

namespace
{
// Rate 1/4 at 120 BPM and 8 kHz: 8000-sample pairs of two 4000-sample sub-steps,
// 4000 samples per quarter note.
constexpr double rate = 8000.0;
constexpr int blockSize = 256;
constexpr double samplesPerQuarter = 4000.0;

EngineHarness& configureQuarterSteps (EngineHarness& harness)
{
    harness.values.rateNumerator = 1;
    harness.values.rateDenominator = 4;
    harness.engine.reset();
    return harness;
}

float constantOne (int, long long) { return 1.0f; }

float music (int channel, long long i)
{
    return 0.5f * std::sin (0.05f * (float) i + (float) channel) + 0.25f * std::sin (0.0031f * (float) i);
}

// With a constant input and everything firing, a trigger at sample t captures with gain 0 at t
// and is heard from t + 1; before it, stopped voices are silent.
long long firstSoundingSample (EngineHarness& harness, double startQuarterNotes, int blocks)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int block = 0; block < blocks; ++block)
    {
        harness.play (startQuarterNotes + block * blockSize / samplesPerQuarter, 120.0);
        harness.process (buffer, constantOne);
        for (int i = 0; i < blockSize; ++i)
            if (buffer.getSample (0, i) != 0.0f)
                return (long long) block * blockSize + i;
    }
    return -1;
}
} // namespace

TEST (EngineTransport, StartStopsTheVoicesAndWaitsForTheNextSubStepBoundary)
{
    struct Case
    {
        double quarterNotes;
        long long trigger;
    };
    const Case cases[] = {
        { 0.0, 0 }, // start of a pair
        { 1.0, 0 }, // on the boundary to sub-step 1
        { 4.0, 0 }, // a bar later
        { 0.25, 3000 }, // 1000 samples into sub-step 0
        { 1.5, 2000 }, // 2000 samples into sub-step 1
        { 7.9, 400 }, // near the end of a cycle
        { -0.75, 3000 }, // pre-roll: three quarters before the start is 1000 into sub-step 1 of the pair before it
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.quarterNotes);
        EngineHarness harness (2, 2, rate, blockSize);
        configureQuarterSteps (harness);

        // Stopped: the clock runs freely and the voices play.
        juce::AudioBuffer<float> buffer (2, blockSize);
        float loudest = 0.0f;
        for (int block = 0; block < 40; ++block)
        {
            harness.process (buffer, constantOne);
            loudest = std::max (loudest, buffer.getMagnitude (0, blockSize));
        }
        ASSERT_GT (loudest, 0.5f);

        EXPECT_EQ (firstSoundingSample (harness, c.quarterNotes, 20), c.trigger + 1);
    }
}

TEST (EngineTransport, StoppingTheTransportLetsTheVoicesPlayOn)
{
    EngineHarness harness (2, 2, rate, blockSize);
    configureQuarterSteps (harness);
    ASSERT_EQ (firstSoundingSample (harness, 0.0, 2), 1);

    harness.stop();
    juce::AudioBuffer<float> buffer (2, blockSize);
    harness.process (buffer, constantOne);
    EXPECT_GT (buffer.getMagnitude (0, 0, blockSize), 0.5f);
}

// A host that says it plays but gives no musical position: the grid counts on from the
// transport's start, as it would from a host that counted the position from 0.
TEST (EngineTransport, PlayingWithoutAPositionCountsOnFromTheStart)
{
    std::vector<float> outputs[2];
    std::vector<SubStepDecision> decisions[2];
    for (const auto givesPosition : { false, true })
    {
        EngineHarness harness (2, 2, rate, blockSize);
        configureQuarterSteps (harness);
        harness.values.divisions = 2;
        harness.values.sync = true; // always two repeats
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int block = 0; block < 40; ++block)
        {
            harness.position = HostPosition { 120.0, block * blockSize / samplesPerQuarter, givesPosition, true };
            const auto before = harness.engine.getDecisionCount();
            harness.process (buffer, music);
            for (auto d = before; d < harness.engine.getDecisionCount(); ++d)
                decisions[givesPosition].push_back (harness.engine.getRecentDecisions()[d % Engine::kDecisionHistory]);
            outputs[givesPosition].insert (outputs[givesPosition].end(), buffer.getReadPointer (0),
                                           buffer.getReadPointer (0) + blockSize);
        }
    }

    // 40 blocks of 256 samples: the sub-steps starting at 0, 4000 and 8000 only.
    ASSERT_EQ (decisions[0].size(), 3u);
    for (size_t d = 0; d < 3; ++d)
    {
        EXPECT_EQ (decisions[0][d].songIndex, (std::int64_t) d);
        EXPECT_EQ (decisions[0][d].songIndex, decisions[1][d].songIndex);
    }
    EXPECT_EQ (outputs[0], outputs[1]);
}

// A take does not depend on what played before it: an instance that ran stopped with other
// settings and noise at its input renders, from the transport's start, what a fresh instance
// renders, with Hold on, Tone set and the smoothed settings moved.
TEST (EngineTransport, ATakeSoundsTheSameWhateverPlayedBeforeIt)
{
    // Set without a reset: nothing but the transport's start may clear what came before.
    const auto takeValues = [] (EngineHarness& harness)
    {
        harness.values.rateDenominator = 16;
        harness.values.hold = true;
        harness.values.tone = -0.6f;
        harness.values.scatter = 0.8f;
        harness.values.mix = 0.7f;
        harness.values.through = true;
        harness.values.stereo = true;
        harness.values.probability = 0.6f;
    };
    const auto playTake = [] (EngineHarness& harness)
    {
        std::vector<float> output;
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int block = 0; block < 60; ++block)
        {
            harness.play (8.0 + block * blockSize / samplesPerQuarter, 120.0);
            harness.process (buffer, music);
            for (int ch = 0; ch < 2; ++ch)
                output.insert (output.end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + blockSize);
        }
        return output;
    };

    EngineHarness fresh (2, 2, rate, blockSize, 3);
    takeValues (fresh);
    const auto expected = playTake (fresh);

    EngineHarness used (2, 2, rate, blockSize, 3);
    takeValues (used);
    // Stopped first: holding noise, through a high-pass, with other scatter and mix.
    used.values.tone = 0.9f;
    used.values.scatter = 0.1f;
    used.values.mix = 0.2f;
    std::mt19937 generator (9);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int block = 0; block < 30; ++block)
    {
        used.stop (120.0);
        used.process (buffer, [&] (int, long long) { return noise (generator); });
    }
    takeValues (used);
    used.elapsed = 0; // the same input from the take's start

    EXPECT_EQ (playTake (used), expected);
}

namespace
{
const Engine& engineOf (const EngineHarness& harness) { return harness.engine; }
const Engine& engineOf (const ProcessorHarness& harness) { return harness.processor.getEngine(); }

// Four blocks at an odd position and tempo, on a long grid with Through on: the output stays
// finite, the display sane, and once the host is ordinary again the display moves on from where
// the bar is.
template <typename Harness>
void expectOddHostHandled (Harness& harness, double quarterNotes, double bpm)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int block = 0; block < 4; ++block)
    {
        harness.play (quarterNotes, bpm);
        harness.process (buffer, [] (int ch, long long i) { return std::sin (0.01f * (float) (i + ch)); });
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
    }
    const auto& display = engineOf (harness).getDisplayState();
    const auto tempo = display.tempo.load();
    EXPECT_GE (tempo, 1.0f);
    EXPECT_TRUE (std::isfinite (tempo));
    const auto head = display.head.load();
    EXPECT_GE (head, 0);
    EXPECT_LT (head, kDisplayLength);

    harness.play (2.0, 120.0);
    harness.process (buffer, [] (int, long long) { return 0.0f; });
    EXPECT_NEAR (display.head.load(), 1120 / 2 + (blockSize - 1) * 1120 / 16000, 1);
}

struct OddHost
{
    double quarterNotes, bpm;
};

std::string describe (const OddHost& host)
{
    return std::to_string (host.quarterNotes) + " at " + std::to_string (host.bpm);
}
} // namespace

// Finite values, however far out, reach the engine as the host reported them.
TEST (EngineTransport, OddHostPositionsAndTemposNeitherStallNorBreakTheOutput)
{
    const OddHost cases[] = {
        { -1.0e12, 120.0 }, { -1.0e300, 120.0 }, { 1.0e300, 120.0 }, { 3.0, 0.0 },    { 3.0, -45.0 },
        { 3.0, 1.0e-300 },  { 3.0, 0.5 },        { 5.0e9, 1.0 },     { 3.0, 1.0e30 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (describe (c));
        EngineHarness harness (2, 2, rate, blockSize);
        harness.values.rateNumerator = 8;
        harness.values.rateDenominator = 1;
        harness.values.through = true;
        expectOddHostHandled (harness, c.quarterNotes, c.bpm);
    }
}

// Values the engine cannot take (non-finite, or a tempo beyond the float range) stop at the
// processor.
TEST (ProcessorPlayHead, NonFiniteHostValuesNeitherStallNorBreakTheOutput)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();
    const OddHost cases[] = {
        { nan, 120.0 }, { -inf, 120.0 }, { inf, 120.0 }, { 3.0, nan }, { 3.0, inf }, { 3.0, -inf }, { 3.0, 1.0e300 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (describe (c));
        ProcessorHarness harness (Set::stereo(), Set::stereo(), rate, blockSize);
        harness.set (kParameter_RateN, 8.0f);
        harness.set (kParameter_RateD, 1.0f);
        harness.set (kParameter_Through, 1.0f);
        expectOddHostHandled (harness, c.quarterNotes, c.bpm);
    }
}

// The processor hands the engine what the host reported, with each value it cannot use taken as
// not reported: the same blocks through an engine given that position sound and display alike.
TEST (ProcessorPlayHead, PassesOnWhatTheHostReportsAndDropsWhatItCannotUse)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();
    const auto reported = [] (juce::Optional<double> bpm, juce::Optional<double> quarterNotes, bool playing)
    {
        juce::AudioPlayHead::PositionInfo info;
        info.setBpm (bpm);
        info.setPpqPosition (quarterNotes);
        info.setIsPlaying (playing);
        return juce::Optional<juce::AudioPlayHead::PositionInfo> (info);
    };
    struct Case
    {
        const char* name;
        juce::Optional<juce::AudioPlayHead::PositionInfo> reported;
        std::optional<HostPosition> expected;
    };
    const Case cases[] = {
        { "playing", reported (133.0, 6.5, true), HostPosition { 133.0, 6.5, true, true } },
        { "stopped", reported (90.0, 6.5, false), HostPosition { 90.0, 6.5, true, false } },
        { "a negative tempo", reported (-45.0, 6.5, true), HostPosition { -45.0, 6.5, true, true } },
        { "no position", reported (133.0, {}, true), HostPosition { 133.0, 0.0, false, true } },
        { "a NaN position", reported (133.0, nan, true), HostPosition { 133.0, 0.0, false, true } },
        { "an infinite position", reported (133.0, inf, true), HostPosition { 133.0, 0.0, false, true } },
        { "a position of -inf", reported (133.0, -inf, true), HostPosition { 133.0, 0.0, false, true } },
        { "no tempo", reported ({}, 6.5, true), HostPosition { 120.0, 6.5, true, true } },
        { "a NaN tempo", reported (nan, 6.5, true), HostPosition { 120.0, 6.5, true, true } },
        { "an infinite tempo", reported (inf, 6.5, true), HostPosition { 120.0, 6.5, true, true } },
        { "a tempo beyond the float range", reported (1.0e300, 6.5, true), HostPosition { 120.0, 6.5, true, true } },
        { "nothing", {}, std::nullopt },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ProcessorHarness plugin (Set::stereo(), Set::stereo(), rate, blockSize);
        plugin.processor.setSeed (3);
        plugin.set (kParameter_Probability, 50.0f);
        plugin.playHead.position = c.reported;
        EngineHarness direct (2, 2, rate, blockSize, 3);
        direct.values.probability = 0.5f;
        direct.position = c.expected;

        juce::AudioBuffer<float> fromProcessor (2, blockSize), fromEngine (2, blockSize);
        for (int block = 0; block < 12; ++block)
        {
            plugin.process (fromProcessor, music);
            direct.process (fromEngine, music);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    ASSERT_EQ (fromProcessor.getSample (ch, i), fromEngine.getSample (ch, i))
                        << "block " << block << ", channel " << ch << ", sample " << i;
        }
        const auto& shown = plugin.processor.getEngine().getDisplayState();
        const auto& expected = direct.engine.getDisplayState();
        EXPECT_EQ (shown.tempo.load(), expected.tempo.load());
        EXPECT_EQ (shown.head.load(), expected.head.load());
    }
}

// The host's position belongs to a block's first sample; a block longer than the prepared size
// runs in pieces that continue the clock, exactly as one piece would.
TEST (EngineTransport, LongBlocksInPiecesSoundLikeWholeBlocks)
{
    struct Case
    {
        const char* name;
        int channels;
        int rateDenominator;
        double tempo;
    };
    // Pan draws come after a piece's trigger draws; with stereo output the sub-steps are
    // long enough that every draw falls in the first piece, so both runs use the same draws.
    const Case cases[] = {
        { "mono, many sub-steps per piece", 1, 32, 300.0 },
        { "stereo, long sub-steps", 2, 1, 120.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<std::vector<float>> outputs;
        std::vector<int> heads;
        std::vector<std::vector<float>> histories;

        for (const auto preparedSize : { 4096, 256 })
        {
            EngineHarness harness (c.channels, c.channels, rate, preparedSize, 5);
            harness.values.rateDenominator = c.rateDenominator;
            harness.values.probability = 0.7f;
            harness.values.scatter = 1.0f;
            harness.values.through = true;
            harness.values.mix = 0.8f;

            juce::AudioBuffer<float> buffer (c.channels, 1000);
            std::vector<float> output;
            for (int block = 0; block < 60; ++block)
            {
                if (block >= 20)
                    harness.play (block * 1000 / (rate * 60.0 / c.tempo), c.tempo);
                else
                    harness.stop (c.tempo);
                harness.process (buffer,
                                 [] (int ch, long long i) { return std::sin (0.02f * (float) i + (float) ch); });
                for (int ch = 0; ch < c.channels; ++ch)
                    output.insert (output.end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + 1000);
            }
            outputs.push_back (output);
            heads.push_back (harness.engine.getDisplayState().head.load());
            std::vector<float> history;
            for (const auto& level : harness.engine.getDisplayState().wetLevels)
                history.push_back (level.load());
            histories.push_back (history);
        }

        EXPECT_EQ (outputs[0], outputs[1]);
        EXPECT_EQ (heads[0], heads[1]);
        EXPECT_EQ (histories[0], histories[1]);
    }
}
