#include "parameters/ParameterIds.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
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

ProcessorHarness& configureQuarterSteps (ProcessorHarness& harness)
{
    harness.set (kParameter_RateN, 1.0f);
    harness.set (kParameter_RateD, 4.0f);
    harness.processor.reset();
    return harness;
}

float constantOne (int, long long) { return 1.0f; }

// With a constant input and everything firing, a trigger at sample t captures with gain 0 at t
// and is heard from t + 1; before it, stopped voices are silent.
long long firstSoundingSample (ProcessorHarness& harness, double startQuarterNotes, int blocks)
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
        { -0.75, 3000 }, // pre-roll: three quarters before the start is 1000 into sub-step 1 of the cycle's second pair
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.quarterNotes);
        ProcessorHarness harness (Set::stereo(), Set::stereo(), rate, blockSize);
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
    ProcessorHarness harness (Set::stereo(), Set::stereo(), rate, blockSize);
    configureQuarterSteps (harness);
    ASSERT_EQ (firstSoundingSample (harness, 0.0, 2), 1);

    harness.stop();
    juce::AudioBuffer<float> buffer (2, blockSize);
    harness.process (buffer, constantOne);
    EXPECT_GT (buffer.getMagnitude (0, 0, blockSize), 0.5f);
}

TEST (EngineTransport, PlayingWithoutAPositionRestartsThePairAtEveryBlock)
{
    ProcessorHarness harness (Set::stereo(), Set::stereo(), rate, blockSize);
    configureQuarterSteps (harness);
    harness.set (kParameter_Divisions, 2.0f);
    harness.set (kParameter_Sync, 1.0f); // always two repeats

    juce::AudioPlayHead::PositionInfo info;
    info.setIsPlaying (true);
    info.setBpm (120.0);
    harness.playHead.position = info;

    juce::AudioBuffer<float> buffer (2, blockSize), first;
    for (int block = 0; block < 6; ++block)
    {
        harness.process (buffer, constantOne);
        EXPECT_EQ (buffer.getSample (0, 0), 0.0f) << "block " << block << " begins with a fresh capture";
        if (block == 0)
            first.makeCopyOf (buffer);
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (buffer.getSample (0, i), first.getSample (0, i)) << "block " << block;
    }
    EXPECT_GT (first.getSample (0, blockSize - 1), 0.5f);
}

TEST (EngineTransport, OddHostPositionsAndTemposNeitherStallNorBreakTheOutput)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        double quarterNotes, bpm;
    };
    const Case cases[] = {
        { -1.0e12, 120.0 }, { -1.0e300, 120.0 }, { 1.0e300, 120.0 }, { nan, 120.0 }, { -inf, 120.0 },
        { 3.0, 0.0 },       { 3.0, -45.0 },      { 3.0, 1.0e-300 },  { 3.0, nan },   { 3.0, 0.5 },
        { 5.0e9, 1.0 },     { 3.0, 1.0e300 },    { 3.0, 1.0e30 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.quarterNotes) + " at " + std::to_string (c.bpm));
        ProcessorHarness harness (Set::stereo(), Set::stereo(), rate, blockSize);
        harness.set (kParameter_RateN, 8.0f);
        harness.set (kParameter_RateD, 1.0f);
        harness.set (kParameter_Through, 1.0f);

        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int block = 0; block < 4; ++block)
        {
            harness.play (c.quarterNotes, c.bpm);
            harness.process (buffer, [] (int ch, long long i) { return std::sin (0.01f * (float) (i + ch)); });
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
        }
        const auto tempo = harness.processor.getEngine().getDisplayState().tempo.load();
        EXPECT_GE (tempo, 1.0f);
        EXPECT_TRUE (std::isfinite (tempo));
        const auto head = harness.processor.getEngine().getDisplayState().head.load();
        EXPECT_GE (head, 0);
        EXPECT_LT (head, kDisplayLength);

        // Back to an ordinary host: the display moves on from where the bar is.
        harness.play (2.0, 120.0);
        harness.process (buffer, [] (int, long long) { return 0.0f; });
        EXPECT_NEAR (harness.processor.getEngine().getDisplayState().head.load(),
                     1120 / 2 + (blockSize - 1) * 1120 / 16000, 1);
    }
}

// The host's position belongs to a block's first sample; a block longer than the prepared size
// runs in pieces that continue the clock, exactly as one piece would.
TEST (EngineTransport, LongBlocksInPiecesSoundLikeWholeBlocks)
{
    struct Case
    {
        const char* name;
        Set in, out;
        float rateD, tempo;
    };
    // Pan draws come after a piece's trigger draws; with stereo output the sub-steps are
    // long enough that every draw falls in the first piece, so both runs use the same draws.
    const Case cases[] = {
        { "mono, many sub-steps per piece", Set::mono(), Set::mono(), 32.0f, 300.0f },
        { "stereo, long sub-steps", Set::stereo(), Set::stereo(), 1.0f, 120.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<std::vector<float>> outputs;
        std::vector<int> heads;
        std::vector<std::vector<float>> histories;

        for (const auto preparedSize : { 4096, 256 })
        {
            ProcessorHarness harness (c.in, c.out, rate, preparedSize);
            harness.set (kParameter_RateD, c.rateD);
            harness.set (kParameter_Probability, 70.0f);
            harness.set (kParameter_Scatter, 100.0f);
            harness.set (kParameter_Through, 1.0f);
            harness.set (kParameter_DryWetMix, 80.0f);
            harness.processor.setSeed (5);

            const auto channels = c.out.size();
            juce::AudioBuffer<float> buffer (channels, 1000);
            std::vector<float> output;
            for (int block = 0; block < 60; ++block)
            {
                if (block >= 20)
                    harness.play (block * 1000 / (rate * 60.0 / c.tempo), c.tempo);
                else
                    harness.stop (c.tempo);
                harness.process (buffer,
                                 [] (int ch, long long i) { return std::sin (0.02f * (float) i + (float) ch); });
                for (int ch = 0; ch < channels; ++ch)
                    output.insert (output.end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + 1000);
            }
            outputs.push_back (output);
            heads.push_back (harness.processor.getEngine().getDisplayState().head.load());
            std::vector<float> history;
            for (const auto& level : harness.processor.getEngine().getDisplayState().wetLevels)
                history.push_back (level.load());
            histories.push_back (history);
        }

        EXPECT_EQ (outputs[0], outputs[1]);
        EXPECT_EQ (heads[0], heads[1]);
        EXPECT_EQ (histories[0], histories[1]);
    }
}
