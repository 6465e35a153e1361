#include "engine/Repeater.h"

#include <algorithm>
#include <cstring>

namespace vandrell
{
void Repeater::prepare (float newSampleRate)
{
    sampleRate = newSampleRate;
    capacity = std::max ((std::int32_t) (64.0 * (double) newSampleRate), 0);
    // Without the memory the voice stays silent, as a voice of no capacity does.
    if (! buffer.allocate ((size_t) capacity))
        capacity = 0;
    writtenLength = 0;
    holdsOutsizedSample = false;

    fadeInLength = fadeOutLength = (std::int32_t) ((double) newSampleRate * 0.005);
    fadeInStep = fadeOutStep = 1.0f / (float) fadeInLength;

    length = repeats = repeatCount = 0;
    writeIndex = 0;
    readIndex = 0;
    active = recording = false;
}

void Repeater::clear()
{
    // Beyond writtenLength the buffer is still zero, so only the captured part costs time.
    if (writtenLength > 0)
        std::memset (buffer.data(), 0, sizeof (float) * (size_t) writtenLength);
    writtenLength = 0;
    holdsOutsizedSample = false;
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
    active = recording = true;
}

void Repeater::stop() { active = recording = false; }

} // namespace vandrell
