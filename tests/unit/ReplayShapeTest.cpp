#include "engine/Repeater.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using vandrell::Repeater;
using vandrell::ReplayShape;

namespace
{
constexpr double pi = 3.14159265358979323846;

// Runs a voice started on `input` for `frames` frames in blocks of 64 and returns its output.
std::vector<float> run (Repeater& voice, const std::vector<float>& input, int frames)
{
    std::vector<float> output ((size_t) frames);
    for (int start = 0; start < frames; start += 64)
    {
        const auto n = std::min (64, frames - start);
        voice.process (input.data() + start, output.data() + start, n, false);
    }
    return output;
}

std::vector<float> ramp (int frames)
{
    std::vector<float> input ((size_t) frames);
    for (int i = 0; i < frames; ++i)
        input[(size_t) i] = 1.0f + (float) i;
    return input;
}

// The frames between the first and last rising zero crossing, over the crossings between them,
// with each crossing placed between its two samples.
double periodOf (const float* signal, int n)
{
    std::vector<double> crossings;
    for (int i = 1; i < n; ++i)
        if (signal[i - 1] < 0.0f && signal[i] >= 0.0f)
            crossings.push_back ((double) (i - 1) + (double) signal[i - 1] / (double) (signal[i - 1] - signal[i]));
    if (crossings.size() < 2)
        return 0.0;
    return (crossings.back() - crossings.front()) / (double) (crossings.size() - 1);
}
} // namespace

TEST (ReplayShape, DecayScalesEachRepeatByOneMinusDecayToThePowerOfItsNumber)
{
    constexpr int length = 100, repeats = 5;
    for (const auto decay : { 0.0f, 0.25f, 0.5f, 0.9f, 1.0f })
    {
        SCOPED_TRACE (decay);
        Repeater voice;
        voice.prepare (1000.0f);
        const auto input = ramp (length * repeats);
        voice.start (length, repeats, { decay, 0.0f, false });
        const auto output = run (voice, input, length * repeats);

        for (int k = 1; k < repeats; ++k)
        {
            const auto gain = std::pow (1.0f - decay, (float) k);
            for (int i = 0; i < length; ++i)
                ASSERT_EQ (output[(size_t) (k * length + i)], output[(size_t) i] * gain) << k << ", " << i;
        }
    }
}

TEST (ReplayShape, PitchMovesEachRepeatBySemitonesFromTheOneBefore)
{
    // A slice of 40 periods of a sine: each repeat's period is the first one's over its speed.
    constexpr float rate = 48000.0f;
    constexpr int length = 4800, repeats = 4;
    for (const auto pitch : { -12.0f, -5.0f, -0.5f, 3.0f, 12.0f })
    {
        SCOPED_TRACE (pitch);
        std::vector<float> input ((size_t) (length * repeats));
        for (size_t i = 0; i < input.size(); ++i)
            input[i] = (float) std::sin (2.0 * pi * (double) i / 120.0);
        Repeater voice;
        voice.prepare (rate);
        voice.start (length, repeats, { 0.0f, pitch, false });
        const auto output = run (voice, input, length * repeats);

        const auto first = periodOf (output.data(), length);
        ASSERT_NEAR (first, 120.0, 0.01);
        for (int k = 1; k < repeats; ++k)
        {
            const auto speed = std::exp2 ((double) k * (double) pitch / 12.0);
            // Only the part of the repeat that still reads the slice.
            const auto sounding = std::min (length, (int) ((double) (length - 1) / speed));
            const auto period = periodOf (output.data() + k * length, sounding);
            EXPECT_NEAR (period, 120.0 / speed, 0.005 * 120.0 / speed) << "repeat " << k;
        }
    }
}

TEST (ReplayShape, AFasterRepeatFallsSilentAtTheSlicesEndAndASlowerOneFadesOut)
{
    constexpr int length = 200; // at 1 kHz the fades are 5 frames
    std::vector<float> input (400, 1.0f);
    for (const auto pitch : { 12.0f, -12.0f })
    {
        SCOPED_TRACE (pitch);
        Repeater voice;
        voice.prepare (1000.0f);
        voice.start (length, 2, { 0.0f, pitch, false });
        const auto output = run (voice, input, 2 * length);
        const auto* second = output.data() + length;
        if (pitch > 0.0f)
        {
            // Twice as fast: the slice is read in 100 frames, the rest is silence.
            EXPECT_GT (second[50], 0.9f);
            for (int i = 100; i < length; ++i)
                ASSERT_EQ (second[i], 0.0f) << i;
        }
        else
        {
            // Half as fast: cut half way through, faded like a capture's end.
            EXPECT_GT (second[150], 0.9f);
            EXPECT_LT (second[length - 1], 0.25f);
        }
        // No step beyond the fades' own: 1/5 a frame, read twice as fast by the faster repeat.
        const auto largestStep = 0.2f * std::max (1.0f, std::exp2 (pitch / 12.0f)) + 0.01f;
        for (int i = 1; i < 2 * length; ++i)
            ASSERT_LE (std::abs (output[(size_t) i] - output[(size_t) i - 1]), largestStep) << "a click at " << i;
    }
}

TEST (ReplayShape, ReverseReadsTheSliceBackwardsAfterTheFirstPlay)
{
    constexpr int length = 50, repeats = 3;
    const auto input = ramp (length * repeats);
    Repeater voice;
    voice.prepare (1000.0f);
    voice.start (length, repeats, { 0.0f, 0.0f, true });
    const auto output = run (voice, input, length * repeats);

    for (int k = 1; k < repeats; ++k)
        for (int i = 0; i < length; ++i)
            ASSERT_EQ (output[(size_t) (k * length + i)], output[(size_t) (length - 1 - i)]) << k << ", " << i;
    // The first play is the live capture, forwards.
    EXPECT_LT (output[10], output[40]);
}

TEST (ReplayShape, APitchedReverseReadsTheSliceBackwardsAtItsSpeed)
{
    // Read at half speed, every other frame falls half way between two samples.
    constexpr int length = 50, fade = 5; // at 1 kHz the fades are 5 frames
    const auto input = ramp (2 * length);
    for (const auto pitch : { -12.0f, 12.0f })
    {
        SCOPED_TRACE (pitch);
        Repeater voice;
        voice.prepare (1000.0f);
        voice.start (length, 2, { 0.0f, pitch, true });
        const auto output = run (voice, input, 2 * length);
        const auto backwards = [&] (int i) { return output[(size_t) (length - 1 - i)]; };
        const auto* second = output.data() + length;
        if (pitch < 0.0f)
        {
            // Before the slower play's fade-out.
            for (int j = 0; j < length - fade; ++j)
            {
                const auto a = backwards (j / 2), b = backwards (j / 2 + 1);
                ASSERT_EQ (second[j], j % 2 == 0 ? a : a + (b - a) * 0.5f) << j;
            }
        }
        else
        {
            // Twice as fast: the slice's first sample is reached at frame 24.5, silence after it.
            for (int j = 0; j < length; ++j)
                ASSERT_EQ (second[j], 2 * j < length ? backwards (2 * j) : 0.0f) << j;
        }
    }
}

TEST (ReplayShape, HeldSliceReplaysWithoutCapturingUntilClearedOrRecaptured)
{
    Repeater voice;
    voice.prepare (1000.0f);
    EXPECT_FALSE (voice.replayHeld (3));

    const auto first = ramp (100);
    voice.start (100, 1);
    // Cut short, a capture leaves nothing to hold.
    run (voice, first, 50);
    EXPECT_EQ (voice.getHeldLength(), 0);
    EXPECT_FALSE (voice.replayHeld (2));

    voice.start (100, 1);
    const auto captured = run (voice, first, 100);
    EXPECT_EQ (voice.getHeldLength(), 100);

    // Other input does not reach a held replay.
    const std::vector<float> noise (300, -7.0f);
    ASSERT_TRUE (voice.replayHeld (3));
    const auto replayed = run (voice, noise, 300);
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ (replayed[(size_t) (k * 100 + i)], captured[(size_t) i]) << k << ", " << i;
    EXPECT_FALSE (voice.isActive());

    voice.clear();
    EXPECT_FALSE (voice.replayHeld (1));
}
