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
    tail.remaining = 0;
    writeIndex = 0;
    readIndex = 0;
    active = recording = false;
}

void Repeater::clear()
{
    active = recording = false;
    tail.remaining = 0;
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
    shaped = cut = replayingHeld = false;
}

bool Repeater::replayHeld (std::int32_t newRepeats, const ReplayShape& newShape, std::int32_t longest)
{
    if (heldLength == 0 || newRepeats <= 0 || longest <= 0)
        return false;

    if (active && ! recording)
        beginTail();

    length = std::min (heldLength, longest);
    cut = length < heldLength;
    replayingHeld = true;
    repeats = newRepeats;
    repeatCount = 0;
    readIndex = 0;
    recording = false;
    active = true;
    shape = newShape;
    beginPlay();
    return true;
}

void Repeater::beginTail()
{
    tail.frame = readIndex;
    tail.length = length;
    tail.remaining = tail.fadeLength = std::max (std::min (fadeOutLength, length - readIndex), std::int32_t { 1 });
    tail.speed = shaped ? playSpeed : 1.0;
    tail.reversed = shaped && playReversed;
    tail.gain = shaped ? playGain : 1.0f;
    tail.firstFaded = shaped && (playSpeed < 1.0 || cut) ? length - fadeOutLength + 1 : length;
}

void Repeater::fadeOutHeld()
{
    if (! active || recording || ! replayingHeld)
        return;
    beginTail();
    active = false;
}

void Repeater::beginPlay()
{
    const auto k = (float) repeatCount;
    playGain = std::pow (1.0f - shape.decay, k);
    playSpeed = std::exp2 ((double) k * (double) shape.pitch / 12.0);
    playReversed = shape.reverse && repeatCount > 0;
    shaped = playGain != 1.0f || playSpeed != 1.0 || playReversed || cut;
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

void Repeater::stop()
{
    active = recording = false;
    tail.remaining = 0;
}

float Repeater::playedSample (const Tail& play, std::int32_t frame) const
{
    const auto last = play.length - 1;
    const auto x = (double) frame * play.speed;
    if (frame >= play.length || x > (double) last)
        return 0.0f;
    const auto i = (std::int32_t) x;
    const auto at = [&] (std::int32_t k) { return buffer.data()[play.reversed ? last - k : k]; };
    const auto a = at (i);
    auto sample = a + (at (std::min (i + 1, last)) - a) * (float) (x - (double) i);
    if (frame >= play.firstFaded)
        sample *= fadeOutStep * (float) (play.length - frame);
    return sample * play.gain;
}

void Repeater::addTail (float* output, int numFrames)
{
    const auto n = std::min (numFrames, tail.remaining);
    for (int j = 0; j < n; ++j)
    {
        const auto fade = (float) (tail.remaining - j) / (float) (tail.fadeLength + 1);
        output[j] += playedSample (tail, tail.frame + j) * fade;
    }
    tail.frame += n;
    tail.remaining -= n;
}

} // namespace vandrell
