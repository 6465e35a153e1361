#include "offline/Resampler.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vandrell;

namespace
{
juce::AudioBuffer<float> sine (double frequency, double rate, int length, float level = 0.5f)
{
    juce::AudioBuffer<float> audio (1, length);
    for (int i = 0; i < length; ++i)
        audio.setSample (0, i, level * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / rate));
    return audio;
}
} // namespace

struct RateCase
{
    double from, to;
};

static void PrintTo (const RateCase& test, std::ostream* out) { *out << test.from << " to " << test.to << " Hz"; }

// A loop of whole cycles of a 1 kHz sine, converted: the ideal sine at the new rate, start and end
// included (the loop is read round its end), its first sample where the loop starts.
class ResampledSine : public testing::TestWithParam<RateCase>
{};

TEST_P (ResampledSine, IsCloseToTheIdealSine)
{
    const auto [from, to] = GetParam();
    const auto converted = resampleLoop (sine (1000.0, from, (int) from), from, to);
    ASSERT_EQ (converted.getNumSamples(), (int) to) << "one second stays one second";

    const auto ideal = sine (1000.0, to, (int) to);
    double worst = 0.0;
    int worstAt = 0;
    for (int i = 0; i < converted.getNumSamples(); ++i)
        if (const auto error = std::abs ((double) converted.getSample (0, i) - ideal.getSample (0, i)); error > worst)
        {
            worst = error;
            worstAt = i;
        }
    // -100 dB below the sine's level of 0.5.
    EXPECT_LT (worst, 5.0e-6) << "at sample " << worstAt;
}

INSTANTIATE_TEST_SUITE_P (Rates, ResampledSine,
                          testing::Values (RateCase { 44100.0, 48000.0 }, RateCase { 48000.0, 44100.0 },
                                           RateCase { 44100.0, 96000.0 }, RateCase { 96000.0, 48000.0 }));

TEST (Resampler, TheSameRateLeavesTheLoopAlone)
{
    const auto loop = sine (440.0, 48000.0, 1000);
    const auto same = resampleLoop (loop, 48000.0, 48000.0);
    ASSERT_EQ (same.getNumSamples(), 1000);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (same.getSample (0, i), loop.getSample (0, i));
}

TEST (Resampler, ALoopShorterThanTheFilterKeepsItsLengthAndLevel)
{
    // Forty samples of 1 kHz at 8 kHz: the loop is read round many times.
    const auto converted = resampleLoop (sine (1000.0, 8000.0, 40), 8000.0, 44100.0);
    ASSERT_EQ (converted.getNumSamples(), 221);
    EXPECT_NEAR (converted.getMagnitude (0, 221), 0.5f, 0.01f);
}

TEST (Resampler, ACancelGivesNothingAndStopsAtOnce)
{
    int asked = 0;
    const auto converted = resampleLoop (sine (1000.0, 44100.0, 441000), 44100.0, 48000.0,
                                         [&] (double) { return ++asked < 3; });
    EXPECT_EQ (converted.getNumSamples(), 0);
    EXPECT_EQ (asked, 3);
}
