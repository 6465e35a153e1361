#pragma once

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

    float processFrame (float x);

    float getSampleRate() const { return sampleRate; }
    std::int32_t getCapacity() const { return capacity; }
    std::int32_t getLength() const { return length; }
    std::int32_t getRepeats() const { return repeats; }
    std::int32_t getRepeatCount() const { return repeatCount; }
    bool isActive() const { return active; }
    bool isRecording() const { return recording; }
    std::int32_t getFadeInLength() const { return fadeInLength; }
    std::int32_t getFadeOutLength() const { return fadeOutLength; }

private:
    float readInterpolated (double position) const;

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
// Inline: four voices run at every sample, and the calls would cost more than the work.
inline float Repeater::processFrame (float x)
{
    if (! active || capacity == 0 || length == 0)
        return 0.0f;

    if (recording)
    {
        const auto i = writeIndex;
        if (i < fadeInLength)
            x = x * fadeInStep * (float) i;
        else if (i > length - fadeOutLength)
            x = x * fadeOutStep * (float) (length - i);

        buffer[(size_t) i] = x;
        writeIndex = i + 1;
        if (writeIndex >= length)
            recording = false;
    }

    const auto output = readInterpolated (readPosition);

    const auto next = readPosition + 1.0;
    if (next >= (double) length)
    {
        ++repeatCount;
        readPosition = next - length;
        if (repeatCount >= repeats)
            active = recording = false;
    }
    else
    {
        readPosition = next;
    }

    return output;
}

inline float Repeater::readInterpolated (double position) const
{
    const auto k = (std::int32_t) position;
    const auto f = (float) (position - (double) k);
    const auto L = length;

    const auto before = k - 1 < 0 ? k - 1 + L : k - 1;
    const auto at = k >= L ? k - L : k;
    const auto after = k + 1 >= L ? k + 1 - L : k + 1;
    const auto afterNext = k + 2 >= L ? k + 2 - L : k + 2;

    const auto ym1 = buffer[(size_t) before];
    const auto y0 = buffer[(size_t) at];
    const auto y1 = buffer[(size_t) after];
    const auto y2 = buffer[(size_t) afterNext];

    // 4-point, third-order Hermite (Catmull-Rom).
    const auto t3 = (y2 - ym1) * 0.5f + (y0 - y1) * 1.5f;
    const auto t2 = (y1 + y1 - y2 * 0.5f) + (ym1 - 2.5f * y0);
    const auto t1 = (y1 - ym1) * 0.5f;
    return ((t3 * f + t2) * f + t1) * f + y0;
}
} // namespace vandrell
