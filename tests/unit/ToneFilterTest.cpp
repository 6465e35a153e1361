#include "engine/ToneFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using namespace vandrell;

namespace
{
constexpr double pi = 3.14159265358979323846;

// The steady gain of the filter at `tone` for a sine of `frequency`, in dB.
double gainAt (float tone, double frequency, float sampleRate)
{
    ToneFilter filter;
    filter.prepare (sampleRate);
    const auto period = (double) sampleRate / frequency;
    // Long enough for the slowest filter (20 Hz high-pass) to settle, then whole periods measured.
    const auto settle = (int) (0.5 * sampleRate);
    const auto measured = (int) (std::ceil (0.2 * sampleRate / period) * period);
    std::vector<float> signal ((size_t) (settle + measured));
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = (float) std::sin (2.0 * pi * frequency * (double) i / sampleRate);
    for (size_t start = 0; start < signal.size(); start += 512)
        filter.process (signal.data() + start, nullptr, (int) std::min<size_t> (512, signal.size() - start), tone);

    double in = 0.0, out = 0.0;
    for (auto i = (size_t) settle; i < signal.size(); ++i)
    {
        const auto x = std::sin (2.0 * pi * frequency * (double) i / sampleRate);
        in += x * x;
        out += (double) signal[i] * (double) signal[i];
    }
    return 10.0 * std::log10 (out / in);
}

// The frequency where the gain crosses -3 dB, found by bisection on a log scale.
double minus3dBPoint (float tone, float sampleRate)
{
    auto low = 10.0, high = 0.49 * sampleRate;
    const auto lowPass = tone < 0.0f;
    for (int step = 0; step < 24; ++step)
    {
        const auto middle = std::sqrt (low * high);
        const auto above = gainAt (tone, middle, sampleRate) > -3.0103;
        // A low-pass is above -3 dB below its cut-off, a high-pass above it.
        if (above == lowPass)
            low = middle;
        else
            high = middle;
    }
    return std::sqrt (low * high);
}
} // namespace

TEST (ToneFilter, CutOffIsTheMinus3dBPointAtEverySampleRate)
{
    const float tones[] = { -0.75f, -0.25f, 0.25f, 0.75f };
    const float rates[] = { 8000.0f, 44100.0f, 96000.0f, 384000.0f };
    for (const auto rate : rates)
    {
        for (const auto tone : tones)
        {
            const auto expected = std::min (ToneFilter::cutoffFor (tone), 0.49 * rate);
            SCOPED_TRACE (testing::Message() << "tone " << tone << " at " << rate << " Hz, expected " << expected);
            EXPECT_NEAR (minus3dBPoint (tone, rate), expected, 0.05 * expected);
        }
    }
}

TEST (ToneFilter, CutOffsSpanTheirRanges)
{
    EXPECT_NEAR (ToneFilter::cutoffFor (-0.0001f), 20000.0, 20.0);
    EXPECT_NEAR (ToneFilter::cutoffFor (-1.0f), 200.0, 1.0e-6);
    EXPECT_NEAR (ToneFilter::cutoffFor (0.0001f), 20.0, 0.1);
    EXPECT_NEAR (ToneFilter::cutoffFor (1.0f), 5000.0, 1.0e-6);
}

TEST (ToneFilter, AtZeroTheSignalPassesBitForBitAndTheFilterRests)
{
    ToneFilter filter;
    filter.prepare (48000.0f);
    std::mt19937 generator (3);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<float> left (4096), right (4096);
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = noise (generator);
        right[i] = noise (generator);
    }
    auto filteredLeft = left, filteredRight = right;

    filter.process (filteredLeft.data(), filteredRight.data(), 4096, 0.0f);
    EXPECT_FALSE (filter.isRunning());
    EXPECT_EQ (filteredLeft, left);
    EXPECT_EQ (filteredRight, right);

    // After a setting glides back to 0, it rests again and passes the input exactly.
    filter.process (filteredLeft.data(), filteredRight.data(), 4096, -0.5f);
    EXPECT_TRUE (filter.isRunning());
    for (int block = 0; block < 200; ++block)
    {
        auto copy = left;
        filter.process (copy.data(), nullptr, 512, 0.0f);
    }
    EXPECT_FALSE (filter.isRunning());
    auto copy = left;
    filter.process (copy.data(), nullptr, 4096, 0.0f);
    EXPECT_EQ (copy, left);
}

TEST (ToneFilter, SilenceInGivesSilenceOutAtEverySetting)
{
    for (const auto tone : { -1.0f, -0.5f, -0.01f, 0.01f, 0.5f, 1.0f })
    {
        ToneFilter filter;
        filter.prepare (44100.0f);
        std::vector<float> signal (2048, 0.0f);
        filter.process (signal.data(), nullptr, 2048, tone);
        EXPECT_TRUE (std::all_of (signal.begin(), signal.end(), [] (float x) { return x == 0.0f; })) << tone;
    }
}

TEST (ToneFilter, AStepOfTheSettingMakesNoJumpBeyondTheSignalsOwn)
{
    struct Case
    {
        float from, to, rate;
    };
    const Case cases[] = {
        { 0.0f, -1.0f, 48000.0f }, { 0.0f, 1.0f, 48000.0f },   { -1.0f, 1.0f, 48000.0f },
        { 1.0f, -1.0f, 8000.0f },  { -0.3f, 0.6f, 384000.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.from << " to " << c.to << " at " << c.rate);
        ToneFilter filter;
        filter.prepare (c.rate);
        // A 220 Hz sine: its largest step from one sample to the next bounds what the filter may do.
        const auto frequency = 220.0;
        const auto largestStep = 2.0 * pi * frequency / (double) c.rate;
        std::vector<float> signal ((size_t) c.rate); // one second
        for (size_t i = 0; i < signal.size(); ++i)
            signal[i] = (float) std::sin (2.0 * pi * frequency * (double) i / (double) c.rate);

        const auto half = (int) signal.size() / 2;
        for (int start = 0; start < (int) signal.size(); start += 64)
            filter.process (signal.data() + start, nullptr, std::min (64, (int) signal.size() - start),
                            start < half ? c.from : c.to);

        double largest = 0.0;
        for (auto i = (size_t) half - 100; i < signal.size(); ++i)
            largest = std::max (largest, (double) std::abs (signal[i] - signal[i - 1]));
        // While the filter glides the output catches up with the input's phase, a little faster than
        // the sine itself for a moment; a click, or a zipper of coefficient steps, is several times it.
        EXPECT_LE (largest, 1.15 * largestStep);
    }
}

TEST (ToneFilter, StaysBoundedForFullScaleNoiseAtTheExtremes)
{
    for (const auto rate : { 8000.0f, 384000.0f })
    {
        for (const auto tone : { -1.0f, -0.02f, 0.02f, 1.0f })
        {
            ToneFilter filter;
            filter.prepare (rate);
            std::mt19937 generator (7);
            std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
            std::vector<float> signal (65536);
            for (auto& x : signal)
                x = noise (generator);
            filter.process (signal.data(), nullptr, (int) signal.size(), tone);
            for (const auto y : signal)
                ASSERT_TRUE (std::isfinite (y) && std::abs (y) < 4.0f) << tone << " at " << rate;
        }
    }
}

// The glide moves on a grid of samples that runs on from block to block: a setting that changes
// at the same sample renders alike at every block size, from off, across the change of type and
// back to off.
TEST (ToneFilter, TheGlideRendersAlikeAtEveryBlockSize)
{
    constexpr int segment = 42000; // a whole number of blocks of every size below
    const float settings[] = { 0.0f, -0.7f, 0.5f, 0.0f };
    const auto render = [&] (int blockSize)
    {
        ToneFilter filter;
        filter.prepare (48000.0f);
        std::vector<float> left (4 * segment), right (4 * segment);
        for (size_t i = 0; i < left.size(); ++i)
        {
            left[i] = (float) std::sin (0.05 * (double) i) + 0.3f * (float) std::sin (1.3 * (double) i);
            right[i] = (float) std::cos (0.021 * (double) i);
        }
        for (int start = 0; start < (int) left.size(); start += blockSize)
            filter.process (left.data() + start, right.data() + start, blockSize, settings[start / segment]);
        left.insert (left.end(), right.begin(), right.end());
        return left;
    };

    const auto reference = render (segment);
    for (const auto blockSize : { 1, 3, 7, 16, 48, 100, 1000 })
        EXPECT_EQ (render (blockSize), reference) << "blocks of " << blockSize;
}
