#pragma once

#include "engine/DemandZeroBuffer.h"
#include "engine/SincReader.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace vandrell
{
// How the plays after the first differ from it. The defaults replay the slice as it was captured.
struct ReplayShape
{
    float decay = 0.0f; // each play's gain is (1 - decay) times the one before
    float pitch = 0.0f; // semitones each play moves from the one before
    bool reverse = false; // the plays after the first run backwards

    bool isNeutral() const { return decay == 0.0f && pitch == 0.0f && ! reverse; }
};

// One capture-and-replay voice: records the next `length` input samples while playing them,
// then replays the slice until it has sounded `repeats` times.
//
// Every play lasts as long as the slice and keeps its place in the rhythm. A pitched play reads
// the slice from its start at its speed, band-limited (SincReader): a slower one reads the part of
// the slice its speed reaches, a faster one reads the whole slice and starts it again until its
// time is up. Each such pass fades in and out over 5 ms of its own, not the capture's fades, so a
// slowed-down attack stays an attack. A slice shorter than its two fades gets fades of half its
// length each.
class Repeater
{
public:
    // Takes two buffers of 64 seconds and 5 ms capture fades; leaves the voice idle. The buffers'
    // pages take memory only once a capture writes to them.
    void prepare (float newSampleRate);

    // Returns the voice to idle at position 0. A slice is always captured before it is read, so
    // nothing old can sound again and the buffer is left as it is: this costs the same whatever
    // was captured.
    void clear();

    // Captures and plays a slice of `requestedLength` samples (at most the capacity) `newRepeats`
    // times. A slice that is empty, or a voice without a buffer, stays idle.
    void start (std::int32_t requestedLength, std::int32_t newRepeats, const ReplayShape& shape = {});
    void stop();

    // Plays the slice captured last `newRepeats` times again, capturing nothing; a slice longer
    // than `longest` samples plays only that far, and fades out before it as a capture's end does.
    // A play still sounding fades out over the first frames of the new one.
    // False, and no change, while the voice holds no whole slice: before its first capture ends,
    // after one was cut short, and after clear().
    bool replayHeld (std::int32_t newRepeats, const ReplayShape& shape = {},
                     std::int32_t longest = std::numeric_limits<std::int32_t>::max());
    std::int32_t getHeldLength() const { return heldLength; }

    // Ends a replay of the held slice that outlasts its sub-step, fading it out over a moment.
    void fadeOutHeld();
    // Ends any replay, fading it out over a moment, for a sub-step that starts before its time.
    void fadeOut();

    // Runs `numFrames` frames: writes the output into `output`, or adds it to what is there.
    // Returns how many leading frames left the voice active; once idle it stays idle.
    int process (const float* input, float* output, int numFrames, bool addToOutput);

    float getSampleRate() const { return sampleRate; }
    std::int32_t getCapacity() const { return capacity; }
    std::int32_t getRepeatCount() const { return repeatCount; }
    bool isActive() const { return active; }

    // How much of the buffer's start preparation makes resident: 16 KB.
    static constexpr std::int32_t kPrefaultedSamples = 4096;
    // A play pitched further than four octaves from its slice is silent: its sound has left the
    // range of hearing (a kick an octave below the lowest audible notes, or above the highest).
    static constexpr double kWidestShift = 48.0;

private:
    // The fades a capture gives its slice.
    struct SliceFades
    {
        std::int32_t length = 0;
        std::int32_t in = 1; // frames fading in, and as many fading out
        std::int32_t outBegin = 0; // the first frame fading out
        float step = 1.0f;

        // `wanted` at each end, or half the slice each where both would not fit (the same, for
        // a slice one short of two fades).
        void fit (std::int32_t sliceLength, std::int32_t wanted);
    };

    // One play of the slice.
    struct Play
    {
        std::int32_t length = 0; // frames it lasts: the slice's, or where a held replay is cut
        double speed = 1.0;
        float gain = 1.0f;
        bool reversed = false;
        bool cut = false; // a held slice played only to `length`, fading out before it
        bool silent = false;

        bool isPlain() const { return speed == 1.0 && gain == 1.0f && ! reversed && ! cut; }
    };

    // A play broken off by a held replay or a capture that starts anew: it sounds on for a moment,
    // fading out. Its samples are read when it begins, as a capture then overwrites the slice.
    struct Tail
    {
        std::vector<float> samples; // fadeLength of them, allocated by prepare()
        std::int32_t frame = 0; // of those samples
        std::int32_t remaining = 0;
        std::int32_t fadeLength = 1;
    };

    int processPlay (const float* input, float* output, int numFrames, bool addToOutput);
    // Lets the play now sounding go on as the tail, from where it is.
    void beginTail();
    void addTail (float* output, int numFrames);
    void beginPlay();

    // The sample a play sounds at `frame`, any play.
    float sampleOf (const Play& play, std::int32_t frame) const;
    // A play at the slice's own speed: the captured sample, faded as captured, cut, turned round.
    float unpitchedSample (const Play& play, std::int32_t frame) const;
    // A play at another speed, before its gain.
    float pitchedSample (const Play& play, std::int32_t frame) const;
    // Where a slower play reads at `frame`, and its envelope there.
    double slowerPosition (const Play& play, std::int32_t frame) const;
    static float envelope (double fromStart, double toEnd, double fade);

    // Capture and first play, then the plays that follow, each up to the end of the slice.
    template <bool addToOutput>
    void record (const float* input, float* output, std::int32_t numFrames);
    template <bool addToOutput>
    void replay (float* output, std::int32_t numFrames) const;
    template <bool addToOutput>
    void replayShaped (float* output, std::int32_t numFrames) const;
    template <bool addToOutput>
    void replaySlower (float* output, std::int32_t numFrames) const;

    float sampleRate = 0.0f;
    const SincReader* reader = nullptr;
    // The slice as the capture sounded it, with its fades, which plays at its own speed read; and,
    // where its repeats are pitched, as it came in, which they read with fades of their own. A
    // held slice captured without it is read with its capture's fades when pitched later.
    DemandZeroBuffer buffer;
    DemandZeroBuffer raw;
    bool rawKept = false;
    const float* pitchedSource() const { return rawKept ? raw.data() : buffer.data(); }
    std::int32_t capacity = 0;
    std::int32_t repeats = 0;
    std::int32_t repeatCount = 0;
    bool active = false;
    bool recording = false;
    std::int32_t writeIndex = 0;
    // The playback position moves by one whole frame per frame, so it is kept as an index.
    std::int32_t readIndex = 0;
    // The slice a whole capture left, which replayHeld() plays; 0 while there is none.
    std::int32_t heldLength = 0;
    ReplayShape shape;
    SliceFades fades;
    Play play;
    // The play replays the held slice.
    bool replayingHeld = false;
    // 5 ms: a capture's fades, and those of a cut, a pitched pass and a tail.
    std::int32_t fadeLength = 240;
    float fadeStep = 1.0f / 240.0f;
    Tail tail;
};

// Inline: the processor calls it for every stretch between sub-step starts.
inline int Repeater::process (const float* input, float* output, int numFrames, bool addToOutput)
{
    const auto activeFrames = processPlay (input, output, numFrames, addToOutput);
    if (tail.remaining > 0)
        addTail (output, numFrames);
    return activeFrames;
}

inline int Repeater::processPlay (const float* input, float* output, int numFrames, bool addToOutput)
{
    if (! active)
    {
        if (! addToOutput)
            std::fill_n (output, numFrames, 0.0f);
        return 0;
    }

    int frame = 0;
    auto finished = false;
    while (frame < numFrames && ! finished)
    {
        // Runs up to the end of the play. While recording, the read index is the write index:
        // the voice sounds each sample in the frame that captures it.
        const auto run = std::min (numFrames - frame, play.length - readIndex);
        if (recording && addToOutput)
            record<true> (input + frame, output + frame, run);
        else if (recording)
            record<false> (input + frame, output + frame, run);
        else if (play.isPlain() && addToOutput)
            replay<true> (output + frame, run);
        else if (play.isPlain())
            replay<false> (output + frame, run);
        else if (play.speed < 1.0 && ! play.silent && addToOutput)
            replaySlower<true> (output + frame, run);
        else if (play.speed < 1.0 && ! play.silent)
            replaySlower<false> (output + frame, run);
        else if (addToOutput)
            replayShaped<true> (output + frame, run);
        else
            replayShaped<false> (output + frame, run);

        frame += run;
        readIndex += run;
        if (readIndex >= play.length)
        {
            readIndex = 0;
            ++repeatCount;
            finished = repeatCount >= repeats;
            if (! finished && ! shape.isNeutral())
                beginPlay();
        }
    }

    if (! finished)
        return numFrames;

    active = recording = false;
    if (! addToOutput)
        std::fill_n (output + frame, numFrames - frame, 0.0f);
    return frame - 1;
}

template <bool addToOutput>
inline void Repeater::record (const float* input, float* output, std::int32_t numFrames)
{
    auto* slice = buffer.data();
    auto* unfaded = raw.data();
    const auto begin = writeIndex;
    const auto end = begin + numFrames;

    const auto capture = [&] (std::int32_t i, float x)
    {
        slice[i] = x;
        auto& out = output[i - begin];
        out = addToOutput ? out + x : x;
    };

    if (rawKept)
        std::copy_n (input, numFrames, unfaded + begin);
    auto i = begin;
    for (; i < std::min (end, fades.in); ++i)
        capture (i, input[i - begin] * fades.step * (float) i);
    for (; i < std::min (end, fades.outBegin); ++i)
        capture (i, input[i - begin]);
    for (; i < end; ++i)
        capture (i, input[i - begin] * fades.step * (float) (fades.length - i));

    writeIndex = end;
    if (end >= fades.length)
    {
        recording = false;
        heldLength = fades.length;
    }
}

template <bool addToOutput>
inline void Repeater::replay (float* output, std::int32_t numFrames) const
{
    const auto* __restrict slice = buffer.data() + readIndex;
    for (std::int32_t j = 0; j < numFrames; ++j)
        output[j] = addToOutput ? output[j] + slice[j] : slice[j];
}

template <bool addToOutput>
inline void Repeater::replayShaped (float* output, std::int32_t numFrames) const
{
    for (std::int32_t j = 0; j < numFrames; ++j)
    {
        const auto sample = sampleOf (play, readIndex + j);
        output[j] = addToOutput ? output[j] + sample : sample;
    }
}

template <bool addToOutput>
inline void Repeater::replaySlower (float* output, std::int32_t numFrames) const
{
    // pitchedSample's arithmetic, with the envelope left out where it stands at 1.
    const auto length = (double) play.length;
    const auto fade = std::min ((double) fadeLength, 0.5 * length);
    const auto* slice = pitchedSource();
    for (std::int32_t j = 0; j < numFrames; ++j)
    {
        const auto frame = readIndex + j;
        auto sample = reader->read (slice, play.length, slowerPosition (play, frame));
        const auto fromStart = (double) frame, toEnd = length - (double) frame;
        if (fromStart < fade || toEnd < fade)
            sample *= envelope (fromStart, toEnd, fade);
        sample *= play.gain;
        output[j] = addToOutput ? output[j] + sample : sample;
    }
}

inline double Repeater::slowerPosition (const Play& p, std::int32_t frame) const
{
    const auto position = std::min ((double) SincReader::kHalfTaps, 0.25 * (double) p.length)
                          + (double) frame * p.speed;
    return p.reversed ? (double) p.length - 1.0 - position : position;
}

inline float Repeater::envelope (double fromStart, double toEnd, double fade)
{
    // Smoothstep rather than a straight line: no corner where a fade begins or ends, so its
    // sidebands fall away fast from the tones they accompany.
    const auto ramp = (float) std::min (1.0, std::min (fromStart, toEnd) / fade);
    return ramp * ramp * (3.0f - 2.0f * ramp);
}
} // namespace vandrell
