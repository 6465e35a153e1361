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

void Repeater::stop()
{
    active = recording = false;
}

float Repeater::processFrame (float x)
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

float Repeater::readInterpolated (double position) const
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
