#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>

namespace vandrell
{
// One capture-and-replay voice: records the next `length` input samples while playing them,
// then replays the slice until it has sounded `repeats` times.
class Repeater
{
public:
    // Takes a zero-filled buffer of 64 seconds and 5 ms capture fades; leaves the voice idle.
    void prepare (float newSampleRate);

    // Zeroes the buffer and returns the voice to idle at position 0.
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
    static float readInterpolated (const float* slice, std::int32_t sliceLength, double position);

    float sampleRate = 0.0f;
    std::unique_ptr<float[]> buffer;
    std::int32_t capacity = 0;
    std::int32_t length = 0;
    std::int32_t repeats = 0;
    std::int32_t repeatCount = 0;
    bool active = false;
    bool recording = false;
    std::int32_t writeIndex = 0;
    // Double, so that slices longer than 2^24 samples (64 s above 262 kHz) still advance.
    double readPosition = 0.0;
    std::int32_t fadeInLength = 240;
    std::int32_t fadeOutLength = 240;
    float fadeInStep = 1.0f / 240.0f;
    float fadeOutStep = 1.0f / 240.0f;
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

    // The state lives in locals for the run, where the compiler can keep it in registers.
    auto* slice = buffer.get();
    const auto L = length;
    auto isRecording = recording;
    auto write = writeIndex;
    auto position = readPosition;
    auto plays = repeatCount;

    int frame = 0;
    auto finished = false;
    while (frame < numFrames && ! finished)
    {
        auto x = input[frame];
        if (isRecording)
        {
            const auto i = write;
            if (i < fadeInLength)
                x = x * fadeInStep * (float) i;
            else if (i > L - fadeOutLength)
                x = x * fadeOutStep * (float) (L - i);

            slice[i] = x;
            write = i + 1;
            if (write >= L)
                isRecording = false;
        }

        // Read after the capture above: during the first play the voice sounds what it captures.
        const auto y = readInterpolated (slice, L, position);
        output[frame] = addToOutput ? output[frame] + y : y;
        ++frame;

        const auto next = position + 1.0;
        if (next >= (double) L)
        {
            ++plays;
            position = next - L;
            finished = plays >= repeats;
        }
        else
        {
            position = next;
        }
    }

    recording = isRecording && ! finished;
    active = ! finished;
    writeIndex = write;
    readPosition = position;
    repeatCount = plays;

    if (! finished)
        return numFrames;

    if (! addToOutput)
        std::fill_n (output + frame, numFrames - frame, 0.0f);
    return frame - 1;
}

inline float Repeater::readInterpolated (const float* slice, std::int32_t sliceLength, double position)
{
    const auto k = (std::int32_t) position;
    const auto f = (float) (position - (double) k);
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
