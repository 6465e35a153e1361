#pragma once

#include "engine/DemandZeroBuffer.h"

#include <algorithm>
#include <cstdint>
#include <limits>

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
class Repeater
{
public:
    // Takes 64 seconds of buffer and 5 ms capture fades; leaves the voice idle. The buffer's pages
    // take memory only once a capture writes to them.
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

    // Runs `numFrames` frames: writes the output into `output`, or adds it to what is there.
    // Returns how many leading frames left the voice active; once idle it stays idle.
    int process (const float* input, float* output, int numFrames, bool addToOutput);

    float getSampleRate() const { return sampleRate; }
    std::int32_t getCapacity() const { return capacity; }
    std::int32_t getRepeatCount() const { return repeatCount; }
    bool isActive() const { return active; }

    // How much of the buffer's start preparation makes resident: 16 KB.
    static constexpr std::int32_t kPrefaultedSamples = 4096;

private:
    // A play broken off by a held replay that starts anew: it sounds on for a moment, fading out.
    struct Tail
    {
        std::int32_t frame = 0; // of the play broken off
        std::int32_t remaining = 0;
        std::int32_t fadeLength = 1;
        std::int32_t length = 0;
        std::int32_t firstFaded = 0;
        double speed = 1.0;
        bool reversed = false;
        float gain = 1.0f;
    };

    int processPlay (const float* input, float* output, int numFrames, bool addToOutput);
    // Lets the play now sounding go on as the tail, from where it is.
    void beginTail();
    void addTail (float* output, int numFrames);
    // The sample a play of that shape sounds at `frame`.
    float playedSample (const Tail& play, std::int32_t frame) const;

    // Capture and first play, then the plays that follow, each up to the end of the slice.
    template <bool addToOutput>
    void record (const float* input, float* output, std::int32_t numFrames);
    template <bool addToOutput>
    void replay (float* output, std::int32_t numFrames) const;
    // A play that is quieter, pitched or backwards.
    template <bool addToOutput>
    void replayShaped (float* output, std::int32_t numFrames) const;
    template <bool addToOutput, bool reversed>
    void replayShaped (float* output, std::int32_t numFrames) const;
    // The frames of the current play that read the slice before `limit`: frame * playSpeed < limit.
    std::int32_t framesBefore (std::int32_t limit) const;
    void beginPlay();

    float sampleRate = 0.0f;
    DemandZeroBuffer buffer;
    std::int32_t capacity = 0;
    std::int32_t length = 0;
    std::int32_t repeats = 0;
    std::int32_t repeatCount = 0;
    bool active = false;
    bool recording = false;
    std::int32_t writeIndex = 0;
    // The playback position moves by one whole sample per frame, so it is kept as an index.
    std::int32_t readIndex = 0;
    // The slice a whole capture left, which replayHeld() plays; 0 while there is none.
    std::int32_t heldLength = 0;
    ReplayShape shape;
    // The play replays the held slice; it may be cut shorter than it was captured, with a fade of
    // its own before the cut.
    bool replayingHeld = false;
    bool cut = false;
    // The current play's gain, speed and direction, and whether any of them or a cut differs from
    // the capture's.
    bool shaped = false;
    float playGain = 1.0f;
    double playSpeed = 1.0;
    bool playReversed = false;
    std::int32_t fadeInLength = 240;
    std::int32_t fadeOutLength = 240;
    float fadeInStep = 1.0f / 240.0f;
    float fadeOutStep = 1.0f / 240.0f;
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
        // Runs up to the end of the slice. While recording, the read index is the write index:
        // the voice sounds each sample in the frame that captures it.
        const auto run = std::min (numFrames - frame, length - readIndex);
        if (recording && addToOutput)
            record<true> (input + frame, output + frame, run);
        else if (recording)
            record<false> (input + frame, output + frame, run);
        else if (shaped && addToOutput)
            replayShaped<true> (output + frame, run);
        else if (shaped)
            replayShaped<false> (output + frame, run);
        else if (addToOutput)
            replay<true> (output + frame, run);
        else
            replay<false> (output + frame, run);

        frame += run;
        readIndex += run;
        if (readIndex >= length)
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
    const auto begin = writeIndex;
    const auto end = begin + numFrames;

    const auto capture = [&] (std::int32_t i, float x)
    {
        slice[i] = x;
        auto& out = output[i - begin];
        out = addToOutput ? out + x : x;
    };

    // Index i is faded in while i < fadeInLength, else faded out while i > length - fadeOutLength.
    const auto fadeOutBegin = std::max (fadeInLength, length - fadeOutLength + 1);
    auto i = begin;
    for (; i < std::min (end, fadeInLength); ++i)
        capture (i, input[i - begin] * fadeInStep * (float) i);
    for (; i < std::min (end, fadeOutBegin); ++i)
        capture (i, input[i - begin]);
    for (; i < end; ++i)
        capture (i, input[i - begin] * fadeOutStep * (float) (length - i));

    writeIndex = end;
    if (end >= length)
    {
        recording = false;
        heldLength = length;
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
    if (playReversed)
        replayShaped<addToOutput, true> (output, numFrames);
    else
        replayShaped<addToOutput, false> (output, numFrames);
}

template <bool addToOutput, bool reversed>
inline void Repeater::replayShaped (float* output, std::int32_t numFrames) const
{
    const auto* slice = buffer.data();
    const auto last = length - 1;
    const auto at = [&] (std::int32_t i) { return slice[reversed ? last - i : i]; };
    const auto gain = playGain;
    const auto write = [&] (std::int32_t j, float sample)
    {
        sample *= gain;
        output[j] = addToOutput ? output[j] + sample : sample;
    };

    // A slower play is cut by the next one, and a cut held slice by its end: they fade out as a
    // capture does.
    const auto firstFaded = playSpeed < 1.0 || cut ? length - fadeOutLength + 1 : length;
    const auto fadeOut = [&] (std::int32_t frame) { return fadeOutStep * (float) (length - frame); };
    if (playSpeed == 1.0)
    {
        const auto unfaded = std::clamp (firstFaded - readIndex, 0, numFrames);
        std::int32_t j = 0;
        for (; j < unfaded; ++j)
            write (j, at (readIndex + j));
        for (; j < numFrames; ++j)
            write (j, at (readIndex + j) * fadeOut (readIndex + j));
        return;
    }

    // While a faster play is still short of the slice's last sample, each frame reads two
    // neighbours inside the slice.
    const auto inside = std::min (numFrames, framesBefore (last) - readIndex);
    const auto unfaded = std::min (inside, firstFaded - readIndex);
    auto position = (double) readIndex; // a whole number, so counting on by 1 is exact
    const auto interpolated = [&]
    {
        const auto x = position * playSpeed;
        const auto i = (std::int32_t) x;
        const auto a = at (i);
        // Input is held far below the float range, so the difference cannot overflow.
        return a + (at (i + 1) - a) * (float) (x - (double) i);
    };
    std::int32_t j = 0;
    for (; j < unfaded; ++j, position += 1.0)
        write (j, interpolated());
    for (; j < inside; ++j, position += 1.0)
        write (j, interpolated() * fadeOut (readIndex + j));

    // The frames left read the slice's last sample or lie beyond it: a faster play reaches the
    // slice's faded end early and is silent after it.
    for (; j < numFrames; ++j)
    {
        const auto frame = readIndex + j;
        float sample = 0.0f;
        const auto x = (double) frame * playSpeed;
        if (x <= (double) last)
        {
            const auto i = (std::int32_t) x;
            const auto a = at (i);
            const auto b = at (std::min (i + 1, last));
            sample = a + (b - a) * (float) (x - (double) i);
        }
        if (frame >= firstFaded)
            sample *= fadeOut (frame);
        write (j, sample);
    }
}
} // namespace vandrell
