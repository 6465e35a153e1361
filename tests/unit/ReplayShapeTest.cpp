#include "engine/Repeater.h"

#include <gtest/gtest.h>

#include <algorithm>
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
            // A faster repeat's first pass, which reads the slice but 12 samples times its speed
            // at either end.
            const auto sounding = std::min (length, (int) (((double) length - 24.0 * speed) / speed));
            const auto period = periodOf (output.data() + k * length, sounding);
            EXPECT_NEAR (period, 120.0 / speed, 0.005 * 120.0 / speed) << "repeat " << k;
        }
    }
}

// A pitched play keeps its place in the rhythm and sounds all of it: a slower one reads the start
// of the slice for the whole of its time, a faster one reads the whole slice and starts it again.
// Each pass fades in and out over 5 ms of its own, wherever it reads, so on a steady input the
// play stands at full level between them; and nothing moves faster than those fades.
TEST (ReplayShape, APitchedPlayFillsItsTimeAndFadesOnlyAtTheEndsOfItsPasses)
{
    constexpr float rate = 48000.0f;
    constexpr int length = 750, fade = 240; // 1/16 at 120 BPM over 8 repeats; 5 ms
    const std::vector<float> input (2 * length, 1.0f);
    for (const auto pitch : { -21.0f, -12.0f, -0.5f, 7.0f, 12.0f, 19.0f })
    {
        SCOPED_TRACE (pitch);
        Repeater voice;
        voice.prepare (rate);
        voice.start (length, 2, { 0.0f, pitch, false });
        const auto output = run (voice, input, 2 * length);
        const auto* second = output.data() + length;

        // A faster play's passes read the slice but the kernel's reach at either end (12 samples
        // times the speed), a pass every (length - 2 reach) / speed frames.
        const auto speed = std::exp2 ((double) pitch / 12.0);
        std::vector<int> passStarts { 0 };
        const auto passFrames = ((double) length - 24.0 * speed) / speed;
        for (auto start = passFrames; speed > 1.0 && start < (double) length; start += passFrames)
            passStarts.push_back ((int) std::ceil (start));

        EXPECT_EQ (second[0], 0.0f);
        auto passEnds = passStarts;
        passEnds.erase (passEnds.begin());
        passEnds.push_back (length);
        for (size_t p = 0; p < passStarts.size(); ++p)
        {
            const auto begin = passStarts[p], end = passEnds[p];
            // Each pass fades over 5 ms, or over half of a whole pass where that is shorter.
            const auto ownFade = std::min (fade, (int) ((speed > 1.0 ? passFrames : (double) length) / 2.0) + 1);
            for (int j = begin + ownFade + 1; j < end - ownFade - 1; ++j)
                ASSERT_NEAR (second[j], 1.0f, 1.0e-3f) << "frame " << j << " of pass " << p;
            EXPECT_LT (std::abs (second[end - 1]), 0.02f) << "pass " << p;
        }
        for (int i = 1; i < 2 * length; ++i)
            ASSERT_LE (std::abs (output[(size_t) i] - output[(size_t) i - 1]), 0.02f) << "a step at " << i;
    }
}

// Slices shorter than their two fades (5 ms at 1 kHz: 5 frames each) fade in over the first half
// and out over the second (the middle one, of an odd length, on both), forwards and backwards; from two fades long on they keep the fades of
// 5 frames, as every slice did before.
TEST (ReplayShape, ASliceShorterThanItsFadesFadesWithinItself)
{
    for (const auto length : { 2, 3, 4, 7, 9, 10, 11, 40 })
        for (const auto reverse : { false, true })
        {
            SCOPED_TRACE (testing::Message() << length << (reverse ? " reversed" : ""));
            Repeater voice;
            voice.prepare (1000.0f);
            const std::vector<float> input ((size_t) (2 * length), 1.0f);
            voice.start (length, 2, { 0.0f, 0.0f, reverse });
            const auto output = run (voice, input, 2 * length);

            const auto in = length >= 10 ? 5 : std::max ((length + 1) / 2, 1);
            for (int i = 0; i < length; ++i)
            {
                const auto expected = i < in                                ? (float) i / (float) in
                                      : i >= std::max (in, length - in + 1) ? (float) (length - i) / (float) in
                                                                            : 1.0f;
                ASSERT_NEAR (output[(size_t) i], expected, 1.0e-6f) << i;
                ASSERT_EQ (output[(size_t) (length + i)], output[(size_t) (reverse ? length - 1 - i : i)]) << i;
            }
            if (length >= 3)
            {
                EXPECT_LE (output[(size_t) length - 1], 1.0f / (float) in + 1.0e-6f);
            }
        }
}

// Past four octaves from its slice a play is silent; up to them it sounds.
TEST (ReplayShape, APlayPitchedBeyondFourOctavesIsSilent)
{
    constexpr int length = 4800;
    std::vector<float> input ((size_t) (8 * length));
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = (float) std::sin (2.0 * pi * (double) i / 600.0);
    for (const auto pitch : { 12.0f, -12.0f, 9.5f })
    {
        SCOPED_TRACE (pitch);
        Repeater voice;
        voice.prepare (48000.0f);
        voice.start (length, 8, { 0.0f, pitch, false });
        const auto output = run (voice, input, 8 * length);
        for (int k = 1; k < 8; ++k)
        {
            const auto* play = output.data() + k * length;
            const auto loudest = std::abs (
                *std::max_element (play, play + length, [] (float a, float b) { return std::abs (a) < std::abs (b); }));
            if (std::abs ((float) k * pitch) > 48.0f)
                EXPECT_EQ (loudest, 0.0f) << "repeat " << k;
            else
                EXPECT_GT (loudest, 0.1f) << "repeat " << k;
        }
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

// A pitched play backwards sounds as the same play forwards of the input turned round.
TEST (ReplayShape, APitchedReverseReadsTheSliceBackwardsAtItsSpeed)
{
    constexpr int length = 900;
    std::vector<float> input ((size_t) (2 * length)), turned ((size_t) (2 * length));
    for (int i = 0; i < length; ++i)
        input[(size_t) i] = (float) (std::sin (0.05 * i) + 0.3 * std::sin (0.31 * i + 1.0));
    for (int i = 0; i < length; ++i)
        turned[(size_t) i] = input[(size_t) (length - 1 - i)];
    for (const auto pitch : { -12.0f, -3.5f, 5.0f, 12.0f })
    {
        SCOPED_TRACE (pitch);
        Repeater backwards, forwards;
        backwards.prepare (48000.0f);
        forwards.prepare (48000.0f);
        backwards.start (length, 2, { 0.0f, pitch, true });
        forwards.start (length, 2, { 0.0f, pitch, false });
        const auto a = run (backwards, input, 2 * length), b = run (forwards, turned, 2 * length);
        for (int j = length; j < 2 * length; ++j)
            ASSERT_NEAR (a[(size_t) j], b[(size_t) j], 1.0e-5f) << j;
        EXPECT_GT (std::abs (a[(size_t) length + 300]), 1.0e-3f);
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
