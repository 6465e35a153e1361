#include "parameters/ParameterIds.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vandrell;
using Set = juce::AudioChannelSet;

namespace
{
constexpr double lowRate = 8000.0; // small voice buffers; the engine's behaviour does not depend on it
constexpr int blockSize = 256;

float music (int channel, long long i)
{
    return 0.5f * std::sin (0.05f * (float) i + (float) channel) + 0.25f * std::sin (0.0031f * (float) i);
}

struct Layout
{
    Set in, out;
    const char* name;
};

const Layout layouts[] = {
    { Set::stereo(), Set::stereo(), "stereo to stereo" },
    { Set::mono(), Set::stereo(), "mono to stereo" },
    { Set::mono(), Set::mono(), "mono to mono" },
};

// The input as the engine sees it on an output channel: mono input feeds both.
float inputSeenBy (const Layout& layout, int channel, long long i)
{
    return music (layout.in == Set::mono() ? 0 : channel, i);
}
} // namespace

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
        float tolerance;
    };
    const Case cases[] = {
        { "mix 0 with everything firing", 0.0f, 100.0f, 100.0f, true, true, Expect::input, 0.0f },
        { "through on, probability 0, mix 100", 100.0f, 0.0f, 100.0f, true, false, Expect::input, 1.0e-6f },
        { "through on, probability 0, mix 30", 30.0f, 0.0f, 0.0f, true, true, Expect::input, 1.0e-6f },
        { "through on, probability 0, mix 75", 75.0f, 0.0f, 50.0f, true, false, Expect::input, 1.0e-6f },
        { "through off, probability 0, mix 100", 100.0f, 0.0f, 100.0f, false, true, Expect::silence, 0.0f },
    };

    for (const auto& layout : layouts)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (layout.name) + ": " + c.name);
            ProcessorHarness harness (layout.in, layout.out, lowRate, blockSize);
            harness.set (kParameter_DryWetMix, c.mix);
            harness.set (kParameter_Probability, c.probability);
            harness.set (kParameter_Scatter, c.scatter);
            harness.set (kParameter_Through, c.through ? 1.0f : 0.0f);
            harness.set (kParameter_Stereo, c.stereo ? 1.0f : 0.0f);
            harness.set (kParameter_RateD, 32.0f);
            harness.processor.reset(); // the smoothers start at their targets

            const auto channels = layout.out.size();
            juce::AudioBuffer<float> buffer (channels, blockSize);
            for (int block = 0; block < 40; ++block)
            {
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
    ProcessorHarness harness (Set::stereo(), Set::stereo(), lowRate, blockSize);
    harness.set (kParameter_RateD, 32.0f);
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (int block = 0; block < 30; ++block)
        harness.process (buffer, music);

    harness.set (kParameter_DryWetMix, 0.0f);
    bool differedWhileGliding = false;
    for (int block = 0; block < (int) (5.0 * lowRate) / blockSize; ++block)
    {
        const auto start = harness.elapsed;
        harness.process (buffer, music);
        if (block == 0)
            differedWhileGliding = buffer.getSample (0, 10) != music (0, start + 10);
    }
    EXPECT_TRUE (differedWhileGliding);

    const auto start = harness.elapsed;
    harness.process (buffer, music);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), music (ch, start + i));
}

TEST (EngineSignalPath, ScatterZeroNeverPansAndFullScatterDoes)
{
    for (const auto scatter : { 0.0f, 100.0f })
    {
        SCOPED_TRACE (scatter);
        ProcessorHarness harness (Set::stereo(), Set::stereo(), lowRate, blockSize);
        harness.set (kParameter_Scatter, scatter);
        harness.set (kParameter_RateD, 32.0f);
        harness.processor.reset();

        juce::AudioBuffer<float> buffer (2, blockSize);
        float loudestRight = 0.0f;
        for (int block = 0; block < 60; ++block)
        {
            harness.process (buffer, [] (int ch, long long i) { return ch == 0 ? music (0, i) : 0.0f; });
            loudestRight = std::max (loudestRight, buffer.getMagnitude (1, 0, blockSize));
        }

        if (scatter == 0.0f)
            EXPECT_EQ (loudestRight, 0.0f);
        else
            EXPECT_GT (loudestRight, 0.05f);
    }
}

TEST (EngineSignalPath, MonoToMonoNeverReadsOrWritesChannelOne)
{
    ProcessorHarness harness (Set::mono(), Set::mono(), lowRate, blockSize);
    harness.set (kParameter_Stereo, 1.0f);
    harness.set (kParameter_Scatter, 100.0f);
    harness.set (kParameter_Through, 1.0f);
    harness.set (kParameter_Probability, 60.0f);
    harness.set (kParameter_RateD, 32.0f);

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
    EXPECT_TRUE (changed);
}

TEST (EngineSignalPath, LinkedModeFiresBothChannelsAlikeAndStereoModeApart)
{
    const Layout equalInputs[] = { layouts[0], layouts[1] };
    for (const auto& layout : equalInputs)
    {
        for (const auto stereo : { false, true })
        {
            SCOPED_TRACE (std::string (layout.name) + (stereo ? ", stereo on" : ", stereo off"));
            ProcessorHarness harness (layout.in, layout.out, lowRate, blockSize);
            harness.set (kParameter_Probability, 50.0f);
            harness.set (kParameter_Stereo, stereo ? 1.0f : 0.0f);
            harness.set (kParameter_RateD, 32.0f);
            harness.processor.setSeed (11);

            juce::AudioBuffer<float> buffer (2, blockSize);
            int differing = 0;
            for (int block = 0; block < 100; ++block)
            {
                // The same signal on both inputs; an output-only channel 1 holds leftovers.
                harness.process (buffer, [&] (int ch, long long i)
                                 { return ch == 1 && layout.in == Set::mono() ? 9.0f : music (0, i); });
                for (int i = 0; i < blockSize; ++i)
                    differing += buffer.getSample (0, i) != buffer.getSample (1, i) ? 1 : 0;
            }

            if (stereo)
                EXPECT_GT (differing, 1000);
            else
                EXPECT_EQ (differing, 0);
        }
    }
}

TEST (EngineSignalPath, LevelsAboveFullScaleShowAsOne)
{
    for (const auto& layout : layouts)
    {
        SCOPED_TRACE (layout.name);
        ProcessorHarness harness (layout.in, layout.out, lowRate, blockSize);
        harness.set (kParameter_Through, 1.0f);
        harness.set (kParameter_Probability, 0.0f);

        juce::AudioBuffer<float> buffer (layout.out.size(), blockSize);
        for (int block = 0; block < 8; ++block)
            harness.process (buffer, [] (int, long long) { return -4.0f; });

        const auto head = (size_t) harness.processor.getEngine().getDisplayState().head.load();
        EXPECT_EQ (harness.processor.getEngine().getDisplayState().inputLevels[head].load(), 1.0f);
        EXPECT_EQ (harness.processor.getEngine().getDisplayState().wetLevels[head].load(), 1.0f);
    }
}

TEST (EngineSignalPath, DisplayHeadFollowsTheHostsPlaceInTheBar)
{
    struct Case
    {
        double quarterNotes;
        int head;
    };
    // 120 BPM at 8 kHz: a bar of four beats is 16000 samples, 1120 display positions.
    const Case cases[] = { { 0.0, 17 }, { 2.0, 577 }, { 7.0, 857 }, { -1.0, 857 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.quarterNotes);
        ProcessorHarness harness (Set::stereo(), Set::stereo(), lowRate, blockSize);
        harness.play (c.quarterNotes, 120.0);
        juce::AudioBuffer<float> buffer (2, blockSize);
        harness.process (buffer, music);
        // The last sample of the block sits 255 samples past the host's position.
        EXPECT_NEAR (harness.processor.getEngine().getDisplayState().head.load(), c.head, 1);
    }
}

TEST (EngineSignalPath, ResetLeavesNoRemainderOfEarlierCaptures)
{
    for (const auto withReset : { false, true })
    {
        SCOPED_TRACE (withReset ? "reset" : "no reset");
        ProcessorHarness harness (Set::stereo(), Set::stereo(), lowRate, blockSize);
        harness.set (kParameter_RateN, 1.0f);
        harness.set (kParameter_RateD, 1.0f);
        harness.processor.reset();
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int block = 0; block < 20; ++block)
            harness.process (buffer, music);

        harness.set (kParameter_Probability, 0.0f);
        if (withReset)
            harness.processor.reset();
        harness.process (buffer, [] (int, long long) { return 0.0f; });

        if (withReset)
            EXPECT_EQ (buffer.getMagnitude (0, blockSize), 0.0f);
        else
            EXPECT_GT (buffer.getMagnitude (0, blockSize), 0.0f);
    }
}
