#include "engine/Repeater.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

using vandrell::Repeater;

namespace
{
// At 1 kHz the capture fades are 5 samples long, short enough to see whole slices.
constexpr float smallRate = 1000.0f;
constexpr int fade = 5;

float inputAt (int frame) { return 1.0f + 0.125f * (float) (frame % 37); }

// The live capture of frame i of a slice of length L, faded as the voice fades it.
float fadedCapture (float x, int i, int L)
{
    const auto step = 1.0f / (float) fade;
    if (i < fade)
        return x * step * (float) i;
    if (i > L - fade)
        return x * step * (float) (L - i);
    return x;
}
} // namespace

TEST (Repeater, PreparationSetsCapacityAndFades)
{
    struct Case
    {
        float rate;
        int capacity, fadeLength;
    };
    const Case cases[] = { { 48000.0f, 3072000, 240 }, { 44100.0f, 2822400, 220 }, { 1000.0f, 64000, 5 } };

    for (const auto& c : cases)
    {
        Repeater voice;
        voice.prepare (c.rate);
        EXPECT_EQ (voice.getCapacity(), c.capacity);
        EXPECT_EQ (voice.getFadeInLength(), c.fadeLength);
        EXPECT_EQ (voice.getFadeOutLength(), c.fadeLength);
        EXPECT_FALSE (voice.isActive());
    }

    const Repeater unprepared;
    EXPECT_EQ (unprepared.getCapacity(), 0);
    EXPECT_EQ (unprepared.getFadeInLength(), 240);
}

TEST (Repeater, CapturesWithFadesReplaysAndFallsSilentAfterRepeatsTimesLength)
{
    struct Case
    {
        int length, repeats;
    };
    // 20: both fades with an unfaded middle; 7: shorter than the two fades together;
    // 3: shorter than one fade; 1: a single sample.
    const Case cases[] = { { 20, 3 }, { 7, 1 }, { 3, 4 }, { 1, 5 }, { 64, 2 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("length " + std::to_string (c.length) + ", repeats " + std::to_string (c.repeats));
        Repeater voice;
        voice.prepare (smallRate);
        voice.start (c.length, c.repeats);

        std::vector<float> slice;
        const auto totalFrames = c.length * c.repeats;
        for (int frame = 0; frame < totalFrames; ++frame)
        {
            ASSERT_TRUE (voice.isActive());
            // Replays ignore the input, so feed something else after the capture.
            const auto x = frame < c.length ? inputAt (frame) : -50.0f;
            const auto output = voice.processFrame (x);

            if (frame < c.length)
            {
                ASSERT_EQ (output, fadedCapture (x, frame, c.length)) << "capture frame " << frame;
                slice.push_back (output);
                EXPECT_EQ (voice.isRecording(), frame + 1 < c.length);
            }
            else
            {
                ASSERT_EQ (output, slice[(size_t) (frame % c.length)]) << "replay frame " << frame;
            }
        }

        EXPECT_FALSE (voice.isActive());
        EXPECT_FALSE (voice.isRecording());
        EXPECT_EQ (voice.getRepeatCount(), c.repeats);
        for (int frame = 0; frame < 10; ++frame)
            EXPECT_EQ (voice.processFrame (3.0f), 0.0f);
    }
}

TEST (Repeater, FirstCapturedSampleHasGainZeroAndTheFadeOutEndsAboveZero)
{
    Repeater voice;
    voice.prepare (smallRate);
    voice.start (12, 1);

    std::vector<float> out;
    for (int frame = 0; frame < 12; ++frame)
        out.push_back (voice.processFrame (1.0f));

    EXPECT_EQ (out[0], 0.0f);
    EXPECT_EQ (out[1], 0.2f);
    EXPECT_EQ (out[5], 1.0f);
    EXPECT_EQ (out[7], 1.0f);
    EXPECT_FLOAT_EQ (out[8], 0.8f);
    EXPECT_FLOAT_EQ (out[11], 0.2f);
}

TEST (Repeater, LengthZeroIsSilentAndStaysActive)
{
    Repeater voice;
    voice.prepare (smallRate);
    voice.start (0, 3);

    for (int frame = 0; frame < 1000; ++frame)
        ASSERT_EQ (voice.processFrame (inputAt (frame)), 0.0f);
    EXPECT_TRUE (voice.isActive());

    voice.stop();
    EXPECT_FALSE (voice.isActive());
}

TEST (Repeater, RequestLongerThanCapacityIsCutToSixtyFourSeconds)
{
    Repeater voice;
    voice.prepare (smallRate);
    voice.start (10'000'000, 2);
    ASSERT_EQ (voice.getLength(), 64000);

    for (int frame = 0; frame < 2 * 64000; ++frame)
    {
        ASSERT_TRUE (voice.isActive()) << frame;
        voice.processFrame (inputAt (frame));
    }
    EXPECT_FALSE (voice.isActive());
}

TEST (Repeater, RestartWhileActiveCapturesAgainFromIndexZero)
{
    Repeater voice;
    voice.prepare (smallRate);
    voice.start (20, 4);
    for (int frame = 0; frame < 30; ++frame)
        voice.processFrame (inputAt (frame));
    ASSERT_TRUE (voice.isActive());
    ASSERT_FALSE (voice.isRecording());

    voice.start (10, 2);
    std::vector<float> slice;
    for (int frame = 0; frame < 10; ++frame)
    {
        const auto x = 7.0f + (float) frame;
        const auto output = voice.processFrame (x);
        ASSERT_EQ (output, fadedCapture (x, frame, 10)) << frame;
        slice.push_back (output);
    }
    for (int frame = 0; frame < 10; ++frame)
        ASSERT_EQ (voice.processFrame (0.0f), slice[(size_t) frame]);
    EXPECT_FALSE (voice.isActive());
}

TEST (Repeater, StopAndClearSilenceAtOnce)
{
    Repeater voice;
    voice.prepare (smallRate);

    voice.start (50, 3);
    for (int frame = 0; frame < 60; ++frame)
        voice.processFrame (1.0f);
    voice.stop();
    EXPECT_FALSE (voice.isActive());
    EXPECT_FALSE (voice.isRecording());
    EXPECT_EQ (voice.processFrame (1.0f), 0.0f);

    voice.start (50, 3);
    for (int frame = 0; frame < 20; ++frame)
        voice.processFrame (1.0f);
    voice.clear();
    EXPECT_FALSE (voice.isActive());
    EXPECT_EQ (voice.processFrame (1.0f), 0.0f);
}

// At sample rates above 262 kHz a 64-second slice is longer than 2^24 samples, where a float
// position stops advancing by one.
TEST (Repeater, SlicesLongerThanTwoToTheTwentyFourSamplesReplayAndEnd)
{
    Repeater voice;
    voice.prepare (262400.0f);
    const auto length = voice.getCapacity();
    ASSERT_GT (length, 1 << 24);

    voice.start (length, 2);
    const int probes[] = { (1 << 24) - 1, 1 << 24, (1 << 24) + 1, length - 1000 };
    std::vector<float> captured, replayed;

    constexpr int run = 1 << 16;
    std::vector<float> input ((size_t) run), output ((size_t) run);
    for (int play = 0; play < 2; ++play)
    {
        size_t nextProbe = 0;
        for (int first = 0; first < length; first += run)
        {
            const auto n = std::min (run, length - first);
            for (int i = 0; i < n; ++i)
                input[(size_t) i] = play == 0 ? (float) ((first + i) % 997) : 0.0f;
            // The voice falls silent with the very last frame of the second play.
            const auto lastRun = play == 1 && first + n == length;
            ASSERT_EQ (voice.process (input.data(), output.data(), n, false), lastRun ? n - 1 : n);

            while (nextProbe < std::size (probes) && probes[nextProbe] < first + n)
                (play == 0 ? captured : replayed).push_back (output[(size_t) (probes[nextProbe++] - first)]);
        }
        EXPECT_EQ (voice.getRepeatCount(), play + 1);
    }
    EXPECT_FALSE (voice.isActive());

    ASSERT_EQ (captured.size(), std::size (probes));
    EXPECT_EQ (replayed, captured);
    EXPECT_NE (captured[1], captured[2]);
}

TEST (Repeater, RunsOfFramesEqualFrameByFrame)
{
    Repeater single, runs;
    single.prepare (smallRate);
    runs.prepare (smallRate);

    std::vector<float> input (2000);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = inputAt ((int) i) * (i % 3 == 0 ? -1.0f : 1.0f);

    // Restarts at the start of some runs, as triggers do.
    struct Run
    {
        int frames, restartLength, restartRepeats;
        bool add;
    };
    const Run plan[] = { { 7, 30, 4, false },  { 100, 0, 0, true }, { 50, 13, 2, true },  { 1, 0, 0, false },
                         { 300, 0, 0, false }, { 40, 0, 3, false }, { 500, 64, 1, true }, { 2, 0, 0, true } };

    size_t position = 0;
    for (const auto& run : plan)
    {
        if (run.restartRepeats > 0)
        {
            single.start (run.restartLength, run.restartRepeats);
            runs.start (run.restartLength, run.restartRepeats);
        }

        std::vector<float> expected ((size_t) run.frames), actual ((size_t) run.frames, 0.25f);
        int expectedActive = 0;
        bool stillActive = true;
        for (int i = 0; i < run.frames; ++i)
        {
            const auto y = single.processFrame (input[position + (size_t) i]);
            expected[(size_t) i] = run.add ? 0.25f + y : y;
            stillActive = stillActive && single.isActive();
            expectedActive += stillActive ? 1 : 0;
        }

        const auto active = runs.process (input.data() + position, actual.data(), run.frames, run.add);
        EXPECT_EQ (actual, expected);
        EXPECT_EQ (active, expectedActive);
        EXPECT_EQ (runs.isActive(), single.isActive());
        EXPECT_EQ (runs.isRecording(), single.isRecording());
        EXPECT_EQ (runs.getRepeatCount(), single.getRepeatCount());
        position += (size_t) run.frames;
    }
}
