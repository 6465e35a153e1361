#pragma once

#include "engine/DemandZeroBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vandrell
{
// One capture-and-replay voice: records the next `length` input samples while playing them,
// then replays the slice until it has sounded `repeats` times.
class Repeater
{
public:
    // Takes 64 seconds of zeroed buffer and 5 ms capture fades; leaves the voice idle. The
    // buffer's pages take memory only once a capture writes to them.
    void prepare (float newSampleRate);

    // Zeroes what was captured since the last clear and returns the voice to idle at position 0.
    void clear();

    void start (std::int32_t requestedLength, std::int32_t newRepeats);
    void stop();

    // One input sample in, one output sample out.
    float processFrame (float x);

    // Runs `numFrames` frames: writes the output into `output`, or adds it to what is there.
    // Returns how many leading frames left the voice active; once idle it stays idle.
    int process (const float* input, float* output, int numFrames, bool addToOutput);

    float getSampleRate() const { return sampleRate; }
    std::int32_t getCapacity() const { return capacity; }
    std::int32_t getLength() const { return length; }
    std::int32_t getRepeatCount() const { return repeatCount; }
    bool isActive() const { return active; }
    bool isRecording() const { return recording; }
    std::int32_t getFadeInLength() const { return fadeInLength; }
    std::int32_t getFadeOutLength() const { return fadeOutLength; }

private:
    // Capture and first play, then the plays that follow, each up to the end of the slice.
    template <bool addToOutput>
    void record (const float* input, float* output, std::int32_t numFrames);
    template <bool addToOutput>
    void replay (float* output, std::int32_t numFrames) const;
    // Whether reading the stored y₀ directly could differ from the interpolation in any bit.
    bool needsWholeInterpolation (float y0) const;
    static float readInterpolated (const float* slice, std::int32_t sliceLength, std::int32_t position);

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
    std::int32_t fadeInLength = 240;
    std::int32_t fadeOutLength = 240;
    float fadeInStep = 1.0f / 240.0f;
    float fadeOutStep = 1.0f / 240.0f;
    // How far captures reached since the last clear: all of the buffer beyond it is zero.
    std::int32_t writtenLength = 0;
    // A sample captured since the last clear is NaN or so large that the interpolation's
    // zero-weighted terms could overflow; then every read runs the whole interpolation.
    bool holdsOutsizedSample = false;
};

// Inline: the voices run at every sample, and a call per sample would cost more than the work.
inline float Repeater::processFrame (float x)
{
    auto output = 0.0f;
    process (&x, &output, 1, false);
    return output;
}

inline int Repeater::process (const float* input, float* output, int numFrames, bool addToOutput)
{
    if (! active || capacity == 0 || length == 0)
    {
        if (! addToOutput)
            std::fill_n (output, numFrames, 0.0f);
        return active ? numFrames : 0;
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
    // Beyond this, (y₂ − y₋₁) × 0.5 + (y₀ − y₁) × 1.5 and its like could overflow.
    constexpr auto largestOrdinary = 1.0e37f;

    // Frame by frame: a read that needs the neighbours must still see the older samples ahead.
    const auto captureAndRead = [&] (std::int32_t i, float x)
    {
        slice[i] = x;
        holdsOutsizedSample = holdsOutsizedSample || ! (std::abs (x) <= largestOrdinary);
        const auto y = needsWholeInterpolation (x) ? readInterpolated (slice, length, i) : x;
        auto& out = output[i - begin];
        out = addToOutput ? out + y : y;
    };

    // Index i is faded in while i < fadeInLength, else faded out while i > length - fadeOutLength.
    const auto fadeOutBegin = std::max (fadeInLength, length - fadeOutLength + 1);
    auto i = begin;
    for (; i < std::min (end, fadeInLength); ++i)
        captureAndRead (i, input[i - begin] * fadeInStep * (float) i);
    for (; i < std::min (end, fadeOutBegin); ++i)
        captureAndRead (i, input[i - begin]);
    for (; i < end; ++i)
        captureAndRead (i, input[i - begin] * fadeOutStep * (float) (length - i));

    writeIndex = end;
    writtenLength = std::max (writtenLength, end);
    if (end >= length)
        recording = false;
}

inline bool Repeater::needsWholeInterpolation (float y0) const
{
    // With the fraction 0, the interpolation adds terms multiplied by 0 to y₀. While all are
    // finite, those can only decide the sign of a zero, or turn a denormal into a zero.
    std::uint32_t bits;
    std::memcpy (&bits, &y0, sizeof bits);
    const auto zeroOrDenormal = (bits & 0x7F800000u) == 0;
    return holdsOutsizedSample || (zeroOrDenormal && bits != 0);
}

template <bool addToOutput>
inline void Repeater::replay (float* output, std::int32_t numFrames) const
{
    const auto* slice = buffer.data();
    const auto begin = readIndex;

    for (std::int32_t j = 0; j < numFrames; ++j)
    {
        auto y = slice[begin + j];
        if (needsWholeInterpolation (y))
            y = readInterpolated (slice, length, begin + j);
        output[j] = addToOutput ? output[j] + y : y;
    }
}

inline float Repeater::readInterpolated (const float* slice, std::int32_t sliceLength, std::int32_t position)
{
    const auto k = position;
    const auto f = 0.0f;
    const auto L = sliceLength;

    const auto before = k - 1 < 0 ? k - 1 + L : k - 1;
    const auto at = k >= L ? k - L : k;
    const auto after = k + 1 >= L ? k + 1 - L : k + 1;
    const auto afterNext = k + 2 >= L ? k + 2 - L : k + 2;

    const auto ym1 = slice[before];
    const auto y0 = slice[at];
    const auto y1 = slice[after];
    const auto y2 = slice[afterNext];

    // 4-point, third-order Hermite (Catmull-Rom).
    const auto t3 = (y2 - ym1) * 0.5f + (y0 - y1) * 1.5f;
    const auto t2 = (y1 + y1 - y2 * 0.5f) + (ym1 - 2.5f * y0);
    const auto t1 = (y1 - ym1) * 0.5f;
    return ((t3 * f + t2) * f + t1) * f + y0;
}
} // namespace vandrell
