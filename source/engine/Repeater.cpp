#include "engine/Repeater.h"

#include <algorithm>
#include <cstring>

namespace vandrell
{
void Repeater::prepare (float newSampleRate)
{
    buffer.reset();
    sampleRate = newSampleRate;
    capacity = (std::int32_t) (64.0 * (double) newSampleRate);
    buffer.reset (new float[(size_t) std::max (capacity, 0)]);
    clear();

    fadeInLength = fadeOutLength = (std::int32_t) ((double) newSampleRate * 0.005);
    fadeInStep = fadeOutStep = 1.0f / (float) fadeInLength;

    length = repeats = repeatCount = 0;
    writeIndex = 0;
    readPosition = 0.0;
    active = recording = false;
}

void Repeater::clear()
{
    // All-zero bytes are 0.0f; memset stays fast for 64 seconds of audio in unoptimised builds too.
    // A host may reset before the first preparation, when there is no buffer yet.
    if (buffer != nullptr)
        std::memset (buffer.get(), 0, sizeof (float) * (size_t) std::max (capacity, 0));
    active = recording = false;
    writeIndex = 0;
    readPosition = 0.0;
}

void Repeater::start (std::int32_t requestedLength, std::int32_t newRepeats)
{
    length = std::min (requestedLength, capacity);
    repeats = newRepeats;
    repeatCount = 0;
    writeIndex = 0;
    readPosition = 0.0;
    active = recording = true;
}

void Repeater::stop() { active = recording = false; }

} // namespace vandrell
