#include "parameters/ParameterIds.h"
#include "support/AddressSpaceLimit.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace vandrell;
using Set = juce::AudioChannelSet;

namespace
{
constexpr double rate = 48000.0;

float music (int channel, long long i) { return 0.5f * std::sin (0.03f * (float) i + (float) channel); }

// Every part of the signal path busy: all sub-steps fire, stereo apart, scattered, through on.
void setEverythingBusy (ProcessorHarness& harness)
{
    harness.set (kParameter_RateD, 32.0f);
    harness.set (kParameter_Divisions, 32.0f);
    harness.set (kParameter_Stereo, 1.0f);
    harness.set (kParameter_Scatter, 100.0f);
    harness.set (kParameter_Through, 1.0f);
    harness.set (kParameter_DryWetMix, 70.0f);
}

// Output of both channels over `blocks` blocks of `blockSize`, from a repeatable random sequence;
// `input` gives each sample.
std::vector<float> render (int preparedSize, int blockSize, int blocks,
                           const std::function<float (int, long long)>& input)
{
    ProcessorHarness harness (Set::stereo(), Set::stereo(), rate, preparedSize);
    harness.processor.setSeed (7);
    setEverythingBusy (harness);
    harness.play (0.0, 120.0);

    std::vector<float> output;
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int block = 0; block < blocks; ++block)
    {
        harness.process (buffer, input);
        for (int ch = 0; ch < 2; ++ch)
            output.insert (output.end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + blockSize);
    }

    for (const auto* history : { &harness.processor.getEngine().getDisplayState().inputLevels,
                                 &harness.processor.getEngine().getDisplayState().wetLevels })
        for (const auto& level : *history)
            EXPECT_TRUE (std::isfinite (level.load()));
    return output;
}
} // namespace

TEST (EngineHostMisbehaviour, NonFiniteInputCountsAsSilence)
{
    constexpr int blockSize = 512;
    constexpr long long poisonStart = 20 * blockSize, poisonEnd = 21 * blockSize;
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    struct Case
    {
        const char* name;
        std::function<float (long long)> poison; // the sample inside the poisoned block
    };
    const Case cases[] = {
        { "a block of NaN", [nan] (long long) { return nan; } },
        { "a block of +inf", [inf] (long long) { return inf; } },
        { "a block of -inf", [inf] (long long) { return -inf; } },
        { "NaN and infinities among music",
          [nan, inf] (long long i) { return i % 3 == 0 ? nan : (i % 3 == 1 ? -inf : 0.0f); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto poisoned = [&] (long long i) { return i >= poisonStart && i < poisonEnd; };
        const auto withPoison = render (blockSize, blockSize, 60,
                                        [&] (int ch, long long i)
                                        { return poisoned (i) ? c.poison (i) : music (ch, i); });
        // The same block with every non-finite sample replaced by silence.
        const auto withSilence = render (blockSize, blockSize, 60,
                                         [&] (int ch, long long i)
                                         {
                                             const auto x = poisoned (i) ? c.poison (i) : music (ch, i);
                                             return std::isfinite (x) ? x : 0.0f;
                                         });

        ASSERT_EQ (withPoison.size(), withSilence.size());
        for (size_t i = 0; i < withPoison.size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (withPoison[i])) << i;
            ASSERT_EQ (withPoison[i], withSilence[i]) << i;
        }
    }
}

// Samples at the very top of the float range add up in the voices, the through signal and the
// channel sums; none of that may overflow into an infinity, or a NaN after it.
TEST (EngineHostMisbehaviour, FiniteInputGivesFiniteOutputAndDisplayInEveryLayout)
{
    const auto largest = std::numeric_limits<float>::max();
    struct Input
    {
        const char* name;
        std::function<float (int, long long)> sample;
    };
    const Input inputs[] = {
        { "+3.4e38 throughout", [=] (int, long long) { return largest; } },
        { "-3.4e38 throughout", [=] (int, long long) { return -largest; } },
        { "+-1e38 alternating", [] (int ch, long long i) { return (i + ch) % 2 == 0 ? 1.0e38f : -1.0e38f; } },
        { "3e38 and -3e38 among music",
          [] (int ch, long long i) { return i % 7 == 0 ? 3.0e38f : (i % 7 == 3 ? -3.0e38f : music (ch, i)); } },
        { "denormals and signed zeros",
          [] (int ch, long long i) { return i % 3 == 0 ? -0.0f : (i % 3 == 1 ? 1.0e-40f : -3.0e-42f * (float) ch); } },
    };
    const struct
    {
        Set in, out;
        const char* name;
    } layouts[] = {
        { Set::stereo(), Set::stereo(), "stereo to stereo" },
        { Set::mono(), Set::stereo(), "mono to stereo" },
        { Set::mono(), Set::mono(), "mono to mono" },
    };

    for (const auto& layout : layouts)
    {
        for (const auto& input : inputs)
        {
            for (const auto mix : { 100.0f, 70.0f })
            {
                SCOPED_TRACE (std::string (layout.name) + ", " + input.name + ", mix " + std::to_string (mix));
                ProcessorHarness harness (layout.in, layout.out, rate, 512);
                setEverythingBusy (harness);
                harness.set (kParameter_DryWetMix, mix);
                harness.play (0.0, 120.0);

                juce::AudioBuffer<float> buffer (layout.out.size(), 512);
                for (int block = 0; block < 40; ++block)
                {
                    harness.process (buffer, input.sample);
                    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                        for (int i = 0; i < 512; ++i)
                            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << "block " << block << ", " << i;
                }
                for (const auto* history : { &harness.processor.getEngine().getDisplayState().inputLevels,
                                             &harness.processor.getEngine().getDisplayState().wetLevels })
                    for (const auto& level : *history)
                        ASSERT_TRUE (std::isfinite (level.load()));
            }
        }
    }
}

// Voices that got no memory must not hold the through gate shut: with Through on and Mix at
// 100 % the input still comes through. Decided in a child process with too little address space
// left for the 49 MB voice buffers.
TEST (EngineHostMisbehaviour, VoicesWithoutMemoryLetTheThroughSignalPass)
{
    if (! addressSpaceIsOurs())
        GTEST_SKIP() << "AddressSanitizer owns the address space in this build";
    constexpr double highRate = 192000.0;
    // Prepared first at 8 kHz: the 2 MB voice buffers it gives back on the new preparation leave
    // far less room than one voice at 192 kHz needs.
    ProcessorHarness harness (Set::stereo(), Set::stereo(), 8000.0, 512);
    harness.set (kParameter_Probability, 100.0f);
    harness.set (kParameter_Through, 1.0f);
    harness.set (kParameter_DryWetMix, 100.0f);

    const auto status = exitStatusWithLittleAddressSpace (
        [&]
        {
            harness.processor.setRateAndBufferSizeDetails (highRate, 512);
            harness.processor.prepareToPlay (highRate, 512);
            harness.play (0.0, 120.0);
            juce::AudioBuffer<float> buffer (2, 512);
            // Two seconds: many sub-steps fire; the gate's glide has long settled by the last block.
            for (int block = 0; block < 750; ++block)
                harness.process (buffer, music);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    if (std::abs (buffer.getSample (ch, i) - music (ch, harness.elapsed - 512 + i)) > 1.0e-4f)
                        return 11;
            return 0;
        });
    EXPECT_EQ (status, 0) << "10: no limit, 11: the output is not the input";
}

TEST (EngineHostMisbehaviour, ProbabilityZeroNeverFiresAndFullProbabilityAlwaysDoes)
{
    const struct
    {
        float probability;
        bool fires;
    } cases[] = { { 0.0f, false }, { 100.0f, true } };

    for (const auto& c : cases)
    {
        for (const std::uint64_t seed : { 0ull, 1ull, 0xffffffffffffffffull, 0x9e3779b97f4a7c15ull })
        {
            SCOPED_TRACE (std::to_string (c.probability) + ", seed " + std::to_string (seed));
            ProcessorHarness harness (Set::stereo(), Set::stereo(), rate, 512);
            harness.processor.setSeed (seed);
            harness.set (kParameter_Probability, c.probability);
            harness.set (kParameter_Stereo, 1.0f);
            harness.set (kParameter_RateD, 32.0f);

            // Two seconds, half with the host playing and half stopped: 32 sub-steps.
            juce::AudioBuffer<float> buffer (2, 512);
            for (int block = 0; block < 188; ++block)
            {
                if (block < 94)
                    harness.play (block * 512 / 24000.0, 120.0);
                else
                    harness.stop (120.0);
                harness.process (buffer, music);
            }

            const auto& decisions = harness.processor.getEngine().getRecentDecisions();
            ASSERT_GE (harness.processor.getEngine().getDecisionCount(), 30u);
            for (std::uint64_t n = 0; n < harness.processor.getEngine().getDecisionCount() && n < decisions.size(); ++n)
            {
                EXPECT_EQ (decisions[n].firesLeft, c.fires);
                EXPECT_EQ (decisions[n].firesRight, c.fires);
            }
        }
    }
}

TEST (EngineHostMisbehaviour, AMaximumBlockSizeOfZeroStillProcesses)
{
    // Blocks of 100 and 4096: shorter and longer than the size taken instead.
    for (const auto blockSize : { 100, 4096 })
    {
        SCOPED_TRACE (blockSize);
        const auto expected = render (WorkBuffers::kFallbackSize, blockSize, 10, music);
        for (const auto preparedSize : { 0, -1 })
            EXPECT_EQ (render (preparedSize, blockSize, 10, music), expected) << "prepared with " << preparedSize;
    }
}
