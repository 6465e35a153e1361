#include "engine/Repeater.h"
#include "support/AddressSpaceLimit.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

using vandrell::Repeater;

namespace
{
// At 1 kHz the capture fades are 5 samples long, short enough to see whole slices.
constexpr float smallRate = 1000.0f;
constexpr int fade = 5;

float inputAt (int frame) { return 1.0f + 0.125f * (float) (frame % 37); }

// The live capture of frame i of a slice of length L, faded as the voice fades it.
float fadedCapture (float x, int i, int L, int fadeLength = fade)
{
    // A slice shorter than its two fades fades in over its first half and out over its second.
    const auto in = L >= 2 * fadeLength ? fadeLength : std::max ((L + 1) / 2, 1);
    const auto step = 1.0f / (float) in;
    if (i < in)
        return x * step * (float) i;
    if (i > L - in)
        return x * step * (float) (L - i);
    return x;
}

// One frame through the block interface.
float frameOf (Repeater& voice, float x)
{
    auto output = 0.0f;
    voice.process (&x, &output, 1, false);
    return output;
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
        SCOPED_TRACE (c.rate);
        Repeater voice;
        voice.prepare (c.rate);
        EXPECT_EQ (voice.getCapacity(), c.capacity);
        EXPECT_FALSE (voice.isActive());

        // A constant input shows both fades of the capture, each `fadeLength` samples long.
        const auto length = 3 * c.fadeLength;
        voice.start (length, 1);
        std::vector<float> input ((size_t) length, 1.0f), output ((size_t) length);
        voice.process (input.data(), output.data(), length, false);
        for (int i = 0; i < length; ++i)
            ASSERT_EQ (output[(size_t) i], fadedCapture (1.0f, i, length, c.fadeLength)) << i;
    }

    const Repeater unprepared;
    EXPECT_EQ (unprepared.getCapacity(), 0);
}

TEST (Repeater, CapturesWithFadesReplaysAndFallsSilentAfterRepeatsTimesLength)
{
    struct Case
    {
        int length, repeats;
    };
    // 20: both fades with an unfaded middle; 7: shorter than the two fades together, so faded
    // over halves of itself; 3: shorter than one fade; 1: a single sample.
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
            const auto output = frameOf (voice, x);

            if (frame < c.length)
            {
                ASSERT_EQ (output, fadedCapture (x, frame, c.length)) << "capture frame " << frame;
                slice.push_back (output);
            }
            else
            {
                ASSERT_EQ (output, slice[(size_t) (frame % c.length)]) << "replay frame " << frame;
            }
        }

        EXPECT_FALSE (voice.isActive());
        EXPECT_EQ (voice.getRepeatCount(), c.repeats);
        for (int frame = 0; frame < 10; ++frame)
            EXPECT_EQ (frameOf (voice, 3.0f), 0.0f);
    }
}

TEST (Repeater, FirstCapturedSampleHasGainZeroAndTheFadeOutEndsAboveZero)
{
    Repeater voice;
    voice.prepare (smallRate);
    voice.start (12, 1);

    std::vector<float> out;
    for (int frame = 0; frame < 12; ++frame)
        out.push_back (frameOf (voice, 1.0f));

    EXPECT_EQ (out[0], 0.0f);
    EXPECT_EQ (out[1], 0.2f);
    EXPECT_EQ (out[5], 1.0f);
    EXPECT_EQ (out[7], 1.0f);
    EXPECT_FLOAT_EQ (out[8], 0.8f);
    EXPECT_FLOAT_EQ (out[11], 0.2f);
}

// A voice that cannot play must not hold the through gate shut: it stays idle.
TEST (Repeater, AVoiceThatCannotPlayStaysIdle)
{
    Repeater emptySlice;
    emptySlice.prepare (smallRate);
    emptySlice.start (0, 3);

    Repeater unprepared;
    unprepared.start (100, 2);

    for (auto* voice : { &emptySlice, &unprepared })
    {
        EXPECT_FALSE (voice->isActive());
        std::vector<float> input (1000, 0.5f), output (1000, 0.25f);
        EXPECT_EQ (voice->process (input.data(), output.data(), 1000, false), 0);
        EXPECT_EQ (output, std::vector<float> (1000, 0.0f));
        EXPECT_EQ (voice->process (input.data(), output.data(), 1000, true), 0);
        EXPECT_EQ (output, std::vector<float> (1000, 0.0f));
    }
}

// Whether the voice's memory could be mapped at all, decided in a child process with little
// address space left.
TEST (Repeater, AVoiceWithoutMemoryStaysIdle)
{
    if (! addressSpaceIsOurs())
        GTEST_SKIP() << "AddressSanitizer owns the address space in this build";
    const auto status = exitStatusWithLittleAddressSpace (
        []
        {
            Repeater voice;
            voice.prepare (192000.0f); // 49 MB: more than the limit leaves
            if (voice.getCapacity() != 0)
                return 11;
            voice.start (4800, 2);
            float input[64] = {}, output[64];
            std::fill (std::begin (input), std::end (input), 0.5f);
            const auto active = voice.process (input, output, 64, false);
            return voice.isActive() || active != 0 || output[10] != 0.0f ? 12 : 0;
        });
    EXPECT_EQ (status, 0) << "10: no limit, 11: the memory was mapped, 12: the voice played";
}

TEST (Repeater, RequestLongerThanCapacityIsCutToSixtyFourSeconds)
{
    Repeater voice;
    voice.prepare (smallRate);
    voice.start (10'000'000, 2);

    // Two plays of 64000 samples: the voice falls idle with the last frame of the second.
    std::vector<float> input (2 * 64000 + 100), output (input.size());
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = inputAt ((int) i);
    EXPECT_EQ (voice.process (input.data(), output.data(), (int) input.size(), false), 2 * 64000 - 1);
    EXPECT_FALSE (voice.isActive());
    for (size_t i = 0; i < 64000; ++i)
        ASSERT_EQ (output[64000 + i], output[i]) << i;
    for (size_t i = 2 * 64000; i < output.size(); ++i)
        ASSERT_EQ (output[i], 0.0f) << i;
}

TEST (Repeater, RestartWhileActiveCapturesAgainFromIndexZero)
{
    Repeater voice;
    voice.prepare (smallRate);
    voice.start (20, 4);
    std::vector<float> first;
    for (int frame = 0; frame < 30; ++frame)
        first.push_back (frameOf (voice, inputAt (frame)));
    // Replaying the first slice, not capturing.
    ASSERT_TRUE (voice.isActive());
    for (int frame = 20; frame < 30; ++frame)
        ASSERT_EQ (first[(size_t) frame], first[(size_t) frame - 20]) << frame;

    voice.start (10, 2);
    std::vector<float> slice;
    for (int frame = 0; frame < 10; ++frame)
    {
        const auto x = 7.0f + (float) frame;
        const auto output = frameOf (voice, x);
        ASSERT_EQ (output, fadedCapture (x, frame, 10)) << frame;
        slice.push_back (output);
    }
    for (int frame = 0; frame < 10; ++frame)
        ASSERT_EQ (frameOf (voice, 0.0f), slice[(size_t) frame]);
    EXPECT_FALSE (voice.isActive());
}

TEST (Repeater, StopAndClearSilenceAtOnce)
{
    Repeater voice;
    voice.prepare (smallRate);

    voice.start (50, 3);
    for (int frame = 0; frame < 60; ++frame)
        frameOf (voice, 1.0f);
    voice.stop();
    EXPECT_FALSE (voice.isActive());
    EXPECT_EQ (frameOf (voice, 1.0f), 0.0f);

    voice.start (50, 3);
    for (int frame = 0; frame < 20; ++frame)
        frameOf (voice, 1.0f);
    voice.clear();
    EXPECT_FALSE (voice.isActive());
    EXPECT_EQ (frameOf (voice, 1.0f), 0.0f);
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
            const auto y = frameOf (single, input[position + (size_t) i]);
            expected[(size_t) i] = run.add ? 0.25f + y : y;
            stillActive = stillActive && single.isActive();
            expectedActive += stillActive ? 1 : 0;
        }

        const auto active = runs.process (input.data() + position, actual.data(), run.frames, run.add);
        EXPECT_EQ (actual, expected);
        EXPECT_EQ (active, expectedActive);
        EXPECT_EQ (runs.isActive(), single.isActive());
        EXPECT_EQ (runs.getRepeatCount(), single.getRepeatCount());
        position += (size_t) run.frames;
    }
}

namespace
{
// The voice as written out frame by frame: the capture fades and a read of the stored sample at
// the playback position.
struct ReferenceVoice
{
    std::vector<float> buffer = std::vector<float> (64000, 0.0f);
    int length = 0, repeats = 0, plays = 0, write = 0, read = 0;
    bool active = false, recording = false;

    void start (int newLength, int newRepeats)
    {
        length = newLength;
        repeats = newRepeats;
        plays = write = read = 0;
        active = recording = length > 0;
    }

    float frame (float x)
    {
        if (! active)
            return 0.0f;
        if (recording)
        {
            buffer[(size_t) write] = fadedCapture (x, write, length);
            recording = ++write < length;
        }

        const auto output = buffer[(size_t) read];
        if (++read >= length)
        {
            read = 0;
            if (++plays >= repeats)
                active = recording = false;
        }
        return output;
    }
};

bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; }
} // namespace

// Each play gives the very bits captured: signed zeros, denormals and the largest floats
// included, with and without denormals flushed, in runs of any size.
TEST (Repeater, OutputHasTheBitsOfTheCapture)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    const auto largest = std::numeric_limits<float>::max();
    struct Case
    {
        const char* name;
        std::vector<float> specials; // spread through the input
    };
    const Case cases[] = {
        { "music only", {} },
        { "signed zeros", { -0.0f, 0.0f } },
        { "denormals", { 1.0e-40f, -3.0e-42f } },
        { "huge values", { 3.0e38f, -2.5e38f, 1.0e37f, largest, -largest } },
        { "infinities", { inf, -inf } },
        { "NaN", { nan } },
    };

    for (const auto flushDenormals : { false, true })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (c.name) + (flushDenormals ? ", denormals flushed" : ""));
            std::optional<juce::ScopedNoDenormals> noDenormals;
            if (flushDenormals)
                noDenormals.emplace();

            Repeater voice;
            voice.prepare (smallRate);
            ReferenceVoice reference;

            // Slices of several lengths, restarted before and after they end, over negative input,
            // run in pieces of several sizes, written or added to what is in the output.
            const int plan[][2] = { { 20, 3 }, { 7, 2 }, { 33, 5 }, { 3, 4 }, { 20, 2 }, { 1, 3 }, { 64, 2 } };
            const int pieces[] = { 1, 5, 17, 3, 64, 2 };
            int frame = 0, piece = 0;
            for (const auto& [length, repeats] : plan)
            {
                voice.start (length, repeats);
                reference.start (length, repeats);
                const auto frames = length * repeats + (frame % 2 == 0 ? 5 : -3);
                for (int done = 0; done < frames; ++piece)
                {
                    const auto n = std::min (pieces[piece % 6], frames - done);
                    const auto add = piece % 2 == 1;
                    std::vector<float> x ((size_t) n), expected ((size_t) n), actual ((size_t) n, 0.25f);
                    for (int i = 0; i < n; ++i, ++frame)
                    {
                        x[(size_t) i] = -inputAt (frame) * (frame % 3 == 0 ? 1.0f : -1.0f);
                        if (! c.specials.empty() && frame % 5 == 2)
                            x[(size_t) i] = c.specials[(size_t) (frame / 5) % c.specials.size()];
                        const auto y = reference.frame (x[(size_t) i]);
                        expected[(size_t) i] = add ? 0.25f + y : y;
                    }
                    voice.process (x.data(), actual.data(), n, add);
                    for (int i = 0; i < n; ++i)
                        ASSERT_TRUE (sameBits (actual[(size_t) i], expected[(size_t) i]))
                            << "frame " << frame - n + i << ": " << actual[(size_t) i] << " for "
                            << expected[(size_t) i];
                    done += n;
                }
            }
        }
    }
}

// clear() leaves the old slice in memory; a new slice must never let any of it sound.
TEST (Repeater, NothingCapturedBeforeAClearSoundsAgain)
{
    Repeater voice;
    voice.prepare (smallRate);
    voice.start (500, 1);
    for (int frame = 0; frame < 300; ++frame)
        frameOf (voice, 9.0f);

    voice.clear();
    EXPECT_FALSE (voice.isActive());
    // Shorter and longer than what was captured before; stopped halfway through the capture.
    for (const auto length : { 100, 800 })
    {
        voice.start (length, 3);
        for (int frame = 0; frame < length / 2; ++frame)
            ASSERT_EQ (frameOf (voice, 0.0f), 0.0f);
        voice.stop();
        voice.start (length, 3);
        for (int frame = 0; frame < 3 * length; ++frame)
            ASSERT_EQ (frameOf (voice, frame < length ? 0.0f : 5.0f), 0.0f) << length << ", frame " << frame;
    }
}

namespace
{
// Resident memory of this process, from /proc/self/statm.
double residentBytes()
{
    std::ifstream statm ("/proc/self/statm");
    double size = 0.0, resident = 0.0;
    statm >> size >> resident;
    return resident * (double) sysconf (_SC_PAGESIZE);
}
} // namespace

// A fresh instance's first block must not pay for page faults: on a virtual machine the first
// touch of memory the system never used can cost tens of microseconds.
TEST (Repeater, TheFirstCaptureAfterPreparationTouchesNoNewPage)
{
    if (! addressSpaceIsOurs())
        GTEST_SKIP() << "AddressSanitizer owns the address space in this build";
    const auto minorFaults = []
    {
        rusage usage {};
        getrusage (RUSAGE_THREAD, &usage);
        return usage.ru_minflt;
    };

    std::vector<float> input ((size_t) Repeater::kPrefaultedSamples, 0.5f),
        output ((size_t) Repeater::kPrefaultedSamples);
    // The same code run once on another voice first, so that only this voice's memory can fault:
    // the pages of the code and of the stack it reaches are in place.
    Repeater warmUp;
    warmUp.prepare (48000.0f);
    warmUp.start (48000, 2);
    warmUp.process (input.data(), output.data(), Repeater::kPrefaultedSamples, false);

    Repeater voice;
    voice.prepare (48000.0f);
    voice.start (48000, 2);

    const auto before = minorFaults();
    voice.process (input.data(), output.data(), Repeater::kPrefaultedSamples, false);
    EXPECT_EQ (minorFaults() - before, 0);
}

TEST (Repeater, MemoryIsTakenOnlyWhereACaptureWrites)
{
    // The reads' kernel table is the process's, made by the first voice prepared: not counted.
    vandrell::SincReader::shared();
    const auto before = residentBytes();
    std::array<Repeater, 4> voices;
    for (auto& voice : voices)
        voice.prepare (192000.0f); // 49 MB each
    EXPECT_LT (residentBytes() - before, 2.0e6);

    // Ten seconds captured by one voice: 7.7 MB.
    std::vector<float> block (4096, 0.25f);
    auto& voice = voices.front();
    voice.start (1920000, 1);
    for (int done = 0; done < 1920000; done += 4096)
        voice.process (block.data(), block.data(), std::min (4096, 1920000 - done), false);
    const auto afterCapture = residentBytes() - before;
    EXPECT_GT (afterCapture, 7.0e6);
    EXPECT_LT (afterCapture, 10.0e6);

    // Where its repeats are pitched, a capture keeps the slice unfaded as well: twice as much.
    auto& pitched = voices.back();
    pitched.start (1920000, 1, { 0.0f, -3.0f, false });
    for (int done = 0; done < 1920000; done += 4096)
        pitched.process (block.data(), block.data(), std::min (4096, 1920000 - done), false);
    const auto afterPitched = residentBytes() - before - afterCapture;
    EXPECT_GT (afterPitched, 14.0e6);
    EXPECT_LT (afterPitched, 20.0e6);
}
