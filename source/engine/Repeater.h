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
} // namespace vandrell
