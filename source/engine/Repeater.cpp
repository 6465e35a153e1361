#include "engine/Repeater.h"

#include <algorithm>
#include <cmath>

namespace vandrell
{
void Repeater::SliceFades::fit (std::int32_t sliceLength, std::int32_t wanted)
{
    length = sliceLength;
    in = sliceLength >= 2 * wanted ? wanted : std::max ((sliceLength + 1) / 2, std::int32_t { 1 });
    step = 1.0f / (float) in;
    outBegin = std::max (in, sliceLength - in + 1);
}

void Repeater::prepare (float newSampleRate)
{
    sampleRate = newSampleRate;
    reader = &SincReader::shared();
    capacity = std::max ((std::int32_t) (64.0 * (double) newSampleRate), 0);
    // Without the memory the voice stays silent, as a voice of no capacity does.
    if (! buffer.allocate ((size_t) capacity) || ! raw.allocate ((size_t) capacity))
        capacity = 0;
    // Every slice begins at the buffers' start: their first pages are touched here rather than by
    // the first block that captures, where each first touch is a page fault on the audio thread.
    std::fill_n (buffer.data(), std::min (capacity, kPrefaultedSamples), 0.0f);
    std::fill_n (raw.data(), std::min (capacity, kPrefaultedSamples), 0.0f);

    fadeLength = std::max ((std::int32_t) ((double) newSampleRate * 0.005), std::int32_t { 1 });
    fadeStep = 1.0f / (float) fadeLength;
    tail.samples.assign ((size_t) fadeLength, 0.0f);

    play = {};
    repeats = repeatCount = heldLength = 0;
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
    const auto length = std::min (requestedLength, capacity);
    repeats = newRepeats;
    repeatCount = 0;
    writeIndex = 0;
    readIndex = 0;
    active = recording = length > 0 && newRepeats > 0;
    // The capture overwrites the slice held until now.
    heldLength = 0;
    shape = newShape;
    play = {};
    play.length = length;
    replayingHeld = false;
    rawKept = newShape.pitch != 0.0f;
    fades.fit (length, fadeLength);
}

bool Repeater::replayHeld (std::int32_t newRepeats, const ReplayShape& newShape, std::int32_t longest)
{
    if (heldLength == 0 || newRepeats <= 0 || longest <= 0)
        return false;

    if (active && ! recording)
        beginTail();

    play.length = std::min (heldLength, longest);
    play.cut = play.length < heldLength;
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
    tail.frame = 0;
    tail.remaining = tail.fadeLength = std::max (std::min (fadeLength, play.length - readIndex), std::int32_t { 1 });
    if (tail.samples.size() < (size_t) tail.remaining)
    {
        tail.remaining = 0; // an unprepared voice has nothing to sound
        return;
    }
    for (std::int32_t j = 0; j < tail.remaining; ++j)
        tail.samples[(size_t) j] = sampleOf (play, readIndex + j);
}

void Repeater::fadeOutHeld()
{
    if (replayingHeld)
        fadeOut();
}

void Repeater::fadeOut()
{
    if (! active || recording)
        return;
    beginTail();
    active = false;
}

void Repeater::beginPlay()
{
    const auto k = (float) repeatCount;
    play.gain = std::pow (1.0f - shape.decay, k);
    const auto semitones = (double) k * (double) shape.pitch;
    play.speed = std::exp2 (semitones / 12.0);
    play.reversed = shape.reverse && repeatCount > 0;
    play.silent = std::abs (semitones) > kWidestShift;
}

void Repeater::stop()
{
    active = recording = false;
    tail.remaining = 0;
}

float Repeater::sampleOf (const Play& p, std::int32_t frame) const
{
    if (p.silent || frame >= p.length)
        return 0.0f;
    if (p.speed != 1.0)
        return pitchedSample (p, frame) * p.gain;
    return unpitchedSample (p, frame);
}

float Repeater::unpitchedSample (const Play& p, std::int32_t frame) const
{
    auto sample = buffer.data()[p.reversed ? p.length - 1 - frame : frame];
    // A cut held slice fades out before its cut as a capture's end does.
    if (p.cut && frame >= p.length - fadeLength + 1)
        sample *= fadeStep * (float) (p.length - frame);
    return sample * p.gain;
}

float Repeater::pitchedSample (const Play& p, std::int32_t frame) const
{
    const auto length = (double) p.length;
    const auto* slice = pitchedSource();
    if (p.speed < 1.0)
    {
        const auto sample = reader->read (slice, p.length, slowerPosition (p, frame));
        return sample
               * envelope ((double) frame, length - (double) frame, std::min ((double) fadeLength, 0.5 * length));
    }

    // Each pass reads the slice but the kernel's reach at either end, which keeps the cut at the
    // capture's edges from splashing into the band.
    const auto reach = std::min ((double) SincReader::kHalfTaps * p.speed, 0.25 * length);
    const auto span = length - 2.0 * reach;
    const auto x = (double) frame * p.speed;
    const auto pass = std::floor (x / span);
    auto position = reach + x - pass * span;
    if (p.reversed)
        position = length - 1.0 - position;
    const auto passFrames = span / p.speed;
    const auto begin = pass * passFrames;
    const auto end = std::min (begin + passFrames, length);
    // The last pass, cut by the play's end, fades as a whole one would: it is a short, quiet
    // remnant rather than a blip.
    return reader->readFaster (slice, p.length, position, p.speed)
           * envelope (std::max ((double) frame - begin, 0.0), end - (double) frame,
                       std::min ((double) fadeLength, 0.5 * passFrames));
}

void Repeater::addTail (float* output, int numFrames)
{
    const auto n = std::min (numFrames, tail.remaining);
    for (int j = 0; j < n; ++j)
    {
        const auto fade = (float) (tail.remaining - j) / (float) (tail.fadeLength + 1);
        output[j] += tail.samples[(size_t) tail.frame + (size_t) j] * fade;
    }
    tail.frame += n;
    tail.remaining -= n;
}

} // namespace vandrell
