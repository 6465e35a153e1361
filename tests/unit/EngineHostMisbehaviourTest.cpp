#include "engine/RandomSource.h"
#include "parameters/ParameterIds.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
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
    seedRandomDraws (7);
    ProcessorHarness harness (Set::stereo(), Set::stereo(), rate, preparedSize);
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

    for (const auto* history : { &harness.processor.inputLevelHistory, &harness.processor.wetLevelHistory })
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

TEST (EngineHostMisbehaviour, ProbabilityZeroNeverFiresEvenOnADrawOfZero)
{
    // splitmix64 maps the counter value 0 to 0: from this seed the draws are 0.38, 0.20 and then
    // exactly 0. The first sub-step (sample 0) takes 0.38; the second (sample 12000, 1/16 at
    // 120 BPM) passes over 0.20, too close to 0.38, and takes the 0.
    constexpr std::uint64_t seed = 0 - 3 * 0x9e3779b97f4a7c15;
    constexpr int thirdSubStep = 18000;

    const struct
    {
        float probability;
        bool fires;
    } cases[] = { { 0.0f, false }, { 1.0f, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.probability);
        seedRandomDraws (seed);
        ProcessorHarness harness (Set::mono(), Set::mono(), rate, thirdSubStep);
        harness.set (kParameter_Probability, c.probability);
        harness.stop (120.0);

        juce::AudioBuffer<float> buffer (1, thirdSubStep);
        harness.process (buffer, [] (int, long long) { return 0.5f; });

        // The dry signal fades out as the mix smoother settles; the wet level shows the voices alone.
        float loudestWet = 0.0f;
        for (const auto& level : harness.processor.wetLevelHistory)
            loudestWet = std::max (loudestWet, level.load());
        EXPECT_EQ (loudestWet > 0.0f, c.fires);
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
