#include "engine/Repeater.h"

#include <algorithm>
#include <cmath>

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

    length = repeats = repeatCount = heldLength = 0;
    writeIndex = 0;
    readIndex = 0;
    active = recording = false;
}

void Repeater::clear()
{
    active = recording = false;
    heldLength = 0;
    writeIndex = 0;
    readIndex = 0;
}

void Repeater::start (std::int32_t requestedLength, std::int32_t newRepeats, const ReplayShape& newShape)
{
    length = std::min (requestedLength, capacity);
    repeats = newRepeats;
    repeatCount = 0;
    writeIndex = 0;
    readIndex = 0;
    active = recording = length > 0 && newRepeats > 0;
    // The capture overwrites the slice held until now.
    heldLength = 0;
    shape = newShape;
    shaped = false;
}

bool Repeater::replayHeld (std::int32_t newRepeats, const ReplayShape& newShape)
{
    if (heldLength == 0 || newRepeats <= 0)
        return false;

    length = heldLength;
    repeats = newRepeats;
    repeatCount = 0;
    readIndex = 0;
    recording = false;
    active = true;
    shape = newShape;
    beginPlay();
    return true;
}

void Repeater::beginPlay()
{
    const auto k = (float) repeatCount;
    playGain = std::pow (1.0f - shape.decay, k);
    playSpeed = std::exp2 ((double) k * (double) shape.pitch / 12.0);
    playReversed = shape.reverse && repeatCount > 0;
    shaped = playGain != 1.0f || playSpeed != 1.0 || playReversed;
}

std::int32_t Repeater::framesBefore (std::int32_t limit) const
{
    // An estimate, moved to where the very products the play computes cross the limit.
    auto frames = (std::int32_t) std::min ((double) length, std::ceil ((double) limit / playSpeed));
    while (frames > 0 && (double) (frames - 1) * playSpeed >= (double) limit)
        --frames;
    while (frames < length && (double) frames * playSpeed < (double) limit)
        ++frames;
    return frames;
}

void Repeater::stop() { active = recording = false; }

} // namespace vandrell
