#include "engine/Repeater.h"

#include <algorithm>

namespace vandrell
{
void Repeater::prepare (float newSampleRate)
{
    sampleRate = newSampleRate;
    capacity = std::max ((std::int32_t) (64.0 * (double) newSampleRate), 0);
    // Without the memory the voice stays silent, as a voice of no capacity does.
    if (! buffer.allocate ((size_t) capacity))
        capacity = 0;
    // Every slice begins at the buffer's start: its first pages are touched here rather than by
    // the first block that captures, where each first touch is a page fault on the audio thread.
    std::fill_n (buffer.data(), std::min (capacity, kPrefaultedSamples), 0.0f);

    fadeInLength = fadeOutLength = (std::int32_t) ((double) newSampleRate * 0.005);
    fadeInStep = fadeOutStep = 1.0f / (float) fadeInLength;

    length = repeats = repeatCount = 0;
    writeIndex = 0;
    readIndex = 0;
    active = recording = false;
}

void Repeater::clear()
{
    active = recording = false;
    writeIndex = 0;
    readIndex = 0;
}

void Repeater::start (std::int32_t requestedLength, std::int32_t newRepeats)
{
    length = std::min (requestedLength, capacity);
    repeats = newRepeats;
    repeatCount = 0;
    writeIndex = 0;
    readIndex = 0;
    active = recording = length > 0 && newRepeats > 0;
}

void Repeater::stop() { active = recording = false; }

} // namespace vandrell
