#include "parameters/ParameterIds.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vandrell;
using Set = juce::AudioChannelSet;

namespace
{
struct Setting
{
    const juce::String* id;
    float values[3];
};

// Every parameter, cycled through values that fire every sub-step, switch the modes and move
// the grid (rate 1/32 at 300 BPM down to 8/1 at 1 BPM).
const Setting settings[] = {
    { &kParameter_RateN, { 1.0f, 8.0f, 3.0f } },      { &kParameter_RateD, { 32.0f, 1.0f, 7.0f } },
    { &kParameter_Swing, { 25.0f, 75.0f, 50.0f } },   { &kParameter_Probability, { 100.0f, 100.0f, 40.0f } },
    { &kParameter_Through, { 1.0f, 0.0f, 1.0f } },    { &kParameter_Divisions, { 32.0f, 2.0f, 13.0f } },
    { &kParameter_Sync, { 0.0f, 1.0f, 1.0f } },       { &kParameter_Stereo, { 1.0f, 0.0f, 1.0f } },
    { &kParameter_Scatter, { 100.0f, 0.0f, 63.0f } }, { &kParameter_DryWetMix, { 100.0f, 0.0f, 55.0f } },
};
} // namespace

TEST (EngineRealTimeSafety, ProcessBlockNeitherAllocatesNorLocksNorMaps)
{
    if (! AllocationCounter::isAvailable())
        GTEST_SKIP() << "the sanitizers own malloc and the lock functions in this build";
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
    // Shorter, equal to and longer than the prepared size.
    const int blockSizes[] = { 512, 1, 100, 1300, 512 };

    for (const auto& layout : layouts)
    {
        SCOPED_TRACE (layout.name);
        ProcessorHarness harness (layout.in, layout.out, 48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 1300);

        std::size_t allocations = 0, frees = 0, locks = 0, mappings = 0;
        int blocks = 0;
        for (int round = 0; round < 3; ++round)
        {
            for (const auto& setting : settings)
                harness.set (*setting.id, setting.values[round]);

            for (int step = 0; step < 30; ++step)
            {
                // The transport starts and stops every few blocks, at ordinary, pre-roll and odd
                // positions and tempos; in between the host reports nothing at all.
                switch (step % 6)
                {
                    case 0: harness.play (step * 0.37 - 2.0, 300.0); break;
                    case 1: harness.play (step * 0.37 - 1.9, round == 1 ? 1.0 : 300.0); break;
                    case 2: harness.stop (120.0); break;
                    case 3: harness.play (-1.0e12, 0.0); break;
                    case 4: harness.playHead.position = {}; break;
                    default: harness.stop (90.0); break;
                }

                // A parameter moves between blocks, as automation would.
                const auto& moving = settings[step % 10];
                harness.set (*moving.id, moving.values[(round + step) % 3]);

                const auto n = blockSizes[step % 5];
                buffer.setSize (2, n, false, false, true);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < n; ++i)
                        buffer.setSample (ch, i, 0.5f * std::sin (0.01f * (float) (i + 7 * step + ch)));

                const AllocationCounter counter;
                harness.process (buffer);
                allocations += counter.allocations();
                frees += counter.frees();
                locks += counter.locks();
                mappings += counter.mappings();
                ++blocks;
            }
        }

        EXPECT_EQ (blocks, 90);
        EXPECT_EQ (allocations, 0u);
        EXPECT_EQ (frees, 0u);
        EXPECT_EQ (locks, 0u);
        EXPECT_EQ (mappings, 0u);
    }
}

// Hosts may call reset() on the audio thread (JUCE's VST3 wrapper does from setProcessing).
TEST (EngineRealTimeSafety, ResetAfterLongSlicesNeitherAllocatesNorLocksNorMaps)
{
    if (! AllocationCounter::isAvailable())
        GTEST_SKIP() << "the sanitizers own malloc and the lock functions in this build";
    ProcessorHarness harness (Set::stereo(), Set::stereo(), 48000.0, 4096);
    // Rate 8/1 at 30 BPM with two divisions: slices of many seconds.
    harness.set (kParameter_RateN, 8.0f);
    harness.set (kParameter_RateD, 1.0f);
    harness.set (kParameter_Divisions, 2.0f);
    harness.set (kParameter_Probability, 100.0f);
    harness.set (kParameter_Stereo, 1.0f);
    juce::AudioBuffer<float> buffer (2, 4096);

    for (int block = 0; block < 200; ++block)
    {
        harness.play (block * 4096 / (48000.0 * 2.0), 30.0);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 4096; ++i)
                buffer.setSample (ch, i, 0.5f * std::sin (0.01f * (float) (i + block * 4096 + ch)));
        harness.process (buffer);
    }

    const AllocationCounter counter;
    harness.processor.reset();
    EXPECT_EQ (counter.allocations(), 0u);
    EXPECT_EQ (counter.frees(), 0u);
    EXPECT_EQ (counter.locks(), 0u);
    EXPECT_EQ (counter.mappings(), 0u);
}
