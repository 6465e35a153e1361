/*
 * Runs computed signals through the engine in blocks of 256 samples and compares the result with
 * the input, with silence or between channels. Each test builds its own EngineHarness, sets its
 * values and calls process, which fills the buffer from a generator, lets the engine work in place
 * and moves elapsed on. Since most generators are plain functions of channel and sample number,
 * the expected output can be computed again from the value elapsed had before the block. Tests
 * that need settled parameters from the first sample reset the engine after setting the values.
 * Two tests read the display state instead of the sound.
 */
#include "support/EngineHarness.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vandrell;

namespace
{
constexpr double lowRate = 8000.0; // small voice buffers; the engine's behaviour does not depend on it
constexpr int blockSize = 256;

// The value depends on channel and sample number alone, so a test can compute it again for any
// output sample. The channel shifts the first sine by one radian, which keeps left and right
// apart, and the peak stays within 0.75.
float music (int channel, long long i)
{
    return 0.5f * std::sin (0.05f * (float) i + (float) channel) + 0.25f * std::sin (0.0031f * (float) i);
}

struct Layout
{
    int inputs, outputs;
    const char* name;
};

// The order matters: the test of linked mode takes entries 0 and 1 by index because they have two
// outputs.
const Layout layouts[] = {
    { 2, 2, "stereo to stereo" },
    { 1, 2, "mono to stereo" },
    { 1, 1, "mono to mono" },
};

// The input as the engine sees it on an output channel: mono input feeds both.
float inputSeenBy (const Layout& layout, int channel, long long i)
{
    return music (layout.inputs == 1 ? 0 : channel, i);
}
} // namespace

// Checks 40 blocks, or 1.28 seconds, from the very first sample, so a parameter still gliding
// after the reset would fail it. With probability 0 nothing fires, and at full mix through alone
// decides between the input and silence.
TEST (EngineSignalPath, SteadyOutputAgainstTheInputInEveryLayout)
{
    enum class Expect
    {
        input,
        silence
    };
    struct Case
    {
        const char* name;
        float mix, probability, scatter;
        bool through, stereo;
        Expect expected;
        // 0 demands equal values; 1.0e-6 leaves room for rounding where the input also travels
        // through the wet path.
        float tolerance;
    };
    const Case cases[] = {
        { "mix 0 with everything firing", 0.0f, 1.0f, 1.0f, true, true, Expect::input, 0.0f },
        { "through on, probability 0, mix 100", 1.0f, 0.0f, 1.0f, true, false, Expect::input, 1.0e-6f },
        { "through on, probability 0, mix 30", 0.3f, 0.0f, 0.0f, true, true, Expect::input, 1.0e-6f },
        { "through on, probability 0, mix 75", 0.75f, 0.0f, 0.5f, true, false, Expect::input, 1.0e-6f },
        { "through off, probability 0, mix 100", 1.0f, 0.0f, 1.0f, false, true, Expect::silence, 0.0f },
    };

    for (const auto& layout : layouts)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (layout.name) + ": " + c.name);
            EngineHarness harness (layout.inputs, layout.outputs, lowRate, blockSize);
            harness.values.mix = c.mix;
            harness.values.probability = c.probability;
            harness.values.scatter = c.scatter;
            harness.values.through = c.through;
            harness.values.stereo = c.stereo;
            harness.values.rateDenominator = 32;
            harness.engine.reset(); // the smoothers start at their targets

            const auto channels = layout.outputs;
            juce::AudioBuffer<float> buffer (channels, blockSize);
            for (int block = 0; block < 40; ++block)
            {
                // Taken before process moves elapsed on; taken afterwards, the expected samples
                // would be one block too late.
                const auto start = harness.elapsed;
                harness.process (buffer, [] (int ch, long long i) { return music (ch, i); });
                for (int ch = 0; ch < channels; ++ch)
                    for (int i = 0; i < blockSize; ++i)
                    {
                        const auto expected = c.expected == Expect::input ? inputSeenBy (layout, ch, start + i) : 0.0f;
                        ASSERT_NEAR (buffer.getSample (ch, i), expected, c.tolerance)
                            << "block " << block << ", channel " << ch << ", sample " << i;
                    }
            }
        }
    }
}

TEST (EngineSignalPath, MixZeroGivesTheInputOnceTheGlideHasSettled)
{
    EngineHarness harness (2, 2, lowRate, blockSize);
    harness.values.rateDenominator = 32;
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (int block = 0; block < 30; ++block)
        harness.process (buffer, music);

    harness.values.mix = 0.0f;
    bool differedWhileGliding = false;
    // 40000 / 256 gives 156 whole blocks, just under five seconds for the glide to end.
    for (int block = 0; block < (int) (5.0 * lowRate) / blockSize; ++block)
    {
        const auto start = harness.elapsed;
        harness.process (buffer, music);
        // Sample 10 still has to differ from the input, which shows that mix moves gradually and
        // that the equality checked below is not there from the start.
        if (block == 0)
            differedWhileGliding = buffer.getSample (0, 10) != music (0, start + 10);
    }
    EXPECT_TRUE (differedWhileGliding);

    const auto start = harness.elapsed;
    harness.process (buffer, music);
    // Equality without tolerance: the glide has to arrive at 0 itself, since a small remainder of
    // the wet signal would show.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), music (ch, start + i));
}

TEST (EngineSignalPath, ScatterZeroNeverPansAndFullScatterDoes)
{
    for (const auto scatter : { 0.0f, 1.0f })
    {
        SCOPED_TRACE (scatter);
        EngineHarness harness (2, 2, lowRate, blockSize);
        harness.values.scatter = scatter;
        harness.values.rateDenominator = 32;
        harness.engine.reset();

        juce::AudioBuffer<float> buffer (2, blockSize);
        float loudestRight = 0.0f;
        for (int block = 0; block < 60; ++block)
        {
            // The right input is silent, so whatever sounds on the right output was panned there
            // from the left.
            harness.process (buffer, [] (int ch, long long i) { return ch == 0 ? music (0, i) : 0.0f; });
            loudestRight = std::max (loudestRight, buffer.getMagnitude (1, 0, blockSize));
        }

        if (scatter == 0.0f)
            EXPECT_EQ (loudestRight, 0.0f);
        else
            EXPECT_GT (loudestRight, 0.05f);
    }
}

// The engine is set up for one channel but gets a buffer of two. Channel 1 is filled with 7, far
// above the peak of the music, and has to come back untouched.
TEST (EngineSignalPath, MonoToMonoNeverReadsOrWritesChannelOne)
{
    EngineHarness harness (1, 1, lowRate, blockSize);
    harness.values.stereo = true;
    harness.values.scatter = 1.0f;
    harness.values.through = true;
    harness.values.probability = 0.6f;
    harness.values.rateDenominator = 32;

    juce::AudioBuffer<float> buffer (2, blockSize);
    bool changed = false;
    for (int block = 0; block < 60; ++block)
    {
        const auto start = harness.elapsed;
        harness.process (buffer, [] (int ch, long long i) { return ch == 0 ? music (0, i) : 7.0f; });
        for (int i = 0; i < blockSize; ++i)
        {
            ASSERT_EQ (buffer.getSample (1, i), 7.0f);
            changed = changed || buffer.getSample (0, i) != music (0, start + i);
        }
    }
    // Without this, an engine that did nothing at all would pass.
    EXPECT_TRUE (changed);
}

TEST (EngineSignalPath, LinkedModeFiresBothChannelsAlikeAndStereoModeApart)
{
    // In both layouts the two outputs are fed the same signal, so a difference between them can
    // only come from the decisions made for each channel.
    const Layout equalInputs[] = { layouts[0], layouts[1] };
    for (const auto& layout : equalInputs)
    {
        for (const auto stereo : { false, true })
        {
            SCOPED_TRACE (std::string (layout.name) + (stereo ? ", stereo on" : ", stereo off"));
            EngineHarness harness (layout.inputs, layout.outputs, lowRate, blockSize);
            harness.values.probability = 0.5f;
            harness.values.stereo = stereo;
            harness.values.rateDenominator = 32;
            harness.engine.setSeed (11);

            juce::AudioBuffer<float> buffer (2, blockSize);
            int differing = 0;
            for (int block = 0; block < 100; ++block)
            {
                // The same signal on both inputs; an output-only channel 1 holds leftovers.
                harness.process (buffer, [&] (int ch, long long i)
                                 { return ch == 1 && layout.inputs == 1 ? 9.0f : music (0, i); });
                for (int i = 0; i < blockSize; ++i)
                    differing += buffer.getSample (0, i) != buffer.getSample (1, i) ? 1 : 0;
            }

            // With stereo off one differing sample in the 25600 compared is a failure; with it on,
            // more than 1000 have to differ, so a few stray ones are not enough.
            if (stereo)
                EXPECT_GT (differing, 1000);
            else
                EXPECT_EQ (differing, 0);
        }
    }
}

// A constant input of -4 has to show as 1, so levels are magnitudes and are limited. Through with
// probability 0 carries the same input into the wet signal, which is why both levels are expected
// to agree.
TEST (EngineSignalPath, LevelsAboveFullScaleShowAsOne)
{
    for (const auto& layout : layouts)
    {
        SCOPED_TRACE (layout.name);
        EngineHarness harness (layout.inputs, layout.outputs, lowRate, blockSize);
        harness.values.through = true;
        harness.values.probability = 0.0f;

        juce::AudioBuffer<float> buffer (layout.outputs, blockSize);
        for (int block = 0; block < 8; ++block)
            harness.process (buffer, [] (int, long long) { return -4.0f; });

        const auto head = (size_t) harness.engine.getDisplayState().head.load();
        EXPECT_EQ (harness.engine.getDisplayState().inputLevels[head].load(), 1.0f);
        EXPECT_EQ (harness.engine.getDisplayState().wetLevels[head].load(), 1.0f);
    }
}

TEST (EngineSignalPath, DisplayHeadFollowsTheHostsPlaceInTheBar)
{
    struct Case
    {
        double quarterNotes;
        // At 0.07 positions a sample, 2.0 quarter notes are 8000 samples; with 255 more, 8255 *
        // 0.07 = 577.85, position 577. Both 7.0 and -1.0 fall on the last beat of a bar, 12255
        // samples in, which gives 857.
        int head;
    };
    // 120 BPM at 8 kHz: a bar of four beats is 16000 samples, 1120 display positions.
    const Case cases[] = { { 0.0, 17 }, { 2.0, 577 }, { 7.0, 857 }, { -1.0, 857 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.quarterNotes);
        EngineHarness harness (2, 2, lowRate, blockSize);
        harness.play (c.quarterNotes, 120.0);
        juce::AudioBuffer<float> buffer (2, blockSize);
        harness.process (buffer, music);
        // The last sample of the block sits 255 samples past the host's position.
        EXPECT_NEAR (harness.engine.getDisplayState().head.load(), c.head, 1);
    }
}

TEST (EngineSignalPath, ResetLeavesNoRemainderOfEarlierCaptures)
{
    // The run without reset is the control: it shows that a capture is still sounding at this
    // point, so the silence in the other run is the work of reset.
    for (const auto withReset : { false, true })
    {
        SCOPED_TRACE (withReset ? "reset" : "no reset");
        EngineHarness harness (2, 2, lowRate, blockSize);
        harness.values.rateNumerator = 1;
        harness.values.rateDenominator = 1;
        harness.engine.reset();
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int block = 0; block < 20; ++block)
            harness.process (buffer, music);

        // Stops new sub-steps from firing. As the next block's input is silent too, anything heard
        // in it stems from earlier captures.
        harness.values.probability = 0.0f;
        if (withReset)
            harness.engine.reset();
        harness.process (buffer, [] (int, long long) { return 0.0f; });

        if (withReset)
            EXPECT_EQ (buffer.getMagnitude (0, blockSize), 0.0f);
        else
            EXPECT_GT (buffer.getMagnitude (0, blockSize), 0.0f);
    }
}
