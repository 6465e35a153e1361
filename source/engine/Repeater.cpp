#include "engine/Repeater.h"

#include <algorithm>
#include <cmath>

namespace vandrell
{
void Repeater::SliceFades::fit (std::int32_t sliceLength, std::int32_t fadeLength)
{
    length = sliceLength;
    in = sliceLength >= 2 * fadeLength ? fadeLength : std::max ((sliceLength + 1) / 2, std::int32_t { 1 });
    step = 1.0f / (float) in;
    outBegin = std::max (in, sliceLength - in + 1);
}

void Repeater::prepare (float newSampleRate)
{
    sampleRate = newSampleRate;
    reader = &SincReader::shared();
    capacity = std::max ((std::int32_t) (64.0 * (double) newSampleRate), 0);
    // Without the memory the voice stays silent, as a voice of no capacity does.
    if (! buffer.allocate ((size_t) capacity))
        capacity = 0;
    // Every slice begins at the buffer's start: its first pages are touched here rather than by
    // the first block that captures, where each first touch is a page fault on the audio thread.
    std::fill_n (buffer.data(), std::min (capacity, kPrefaultedSamples), 0.0f);

    fadeLength = std::max ((std::int32_t) ((double) newSampleRate * 0.005), std::int32_t { 1 });
    fadeStep = 1.0f / (float) fadeLength;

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
    tail.play = play;
    tail.frame = readIndex;
    tail.remaining = tail.fadeLength = std::max (std::min (fadeLength, play.length - readIndex), std::int32_t { 1 });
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
    const auto i = p.reversed ? p.length - 1 - frame : frame;
    auto sample = fades.apply (buffer.data()[i], i);
    // A cut held slice fades out before its cut as a capture's end does.
    if (p.cut && frame >= p.length - fadeLength + 1)
        sample *= fadeStep * (float) (p.length - frame);
    return sample * p.gain;
}

float Repeater::pitchedSample (const Play& p, std::int32_t frame) const
{
    // The reads keep the kernel's reach inside the slice, so that the cut at either end of the
    // capture does not splash into the band: a play starts 12 samples (a quarter of a millisecond
    // at 48 kHz) into the slice, and more when faster and its kernel wider.
    const auto length = (double) p.length;
    const auto reach = std::min ((double) (SincReader::kTaps / 2) * std::max (p.speed, 1.0), 0.25 * length);
    const auto x = (double) frame * p.speed;
    // The pass sounding now: where it reads, frames from its start, frames to its end, its fades.
    double position, fromStart, toEnd, fade;
    if (p.speed < 1.0)
    {
        position = reach + x;
        fromStart = (double) frame;
        toEnd = length - (double) frame;
        fade = std::min ((double) fadeLength, 0.5 * length);
    }
    else
    {
        const auto span = length - 2.0 * reach;
        const auto pass = std::floor (x / span);
        position = reach + x - pass * span;
        const auto passFrames = span / p.speed;
        const auto begin = pass * passFrames;
        const auto end = std::min (begin + passFrames, length);
        fromStart = std::max ((double) frame - begin, 0.0);
        toEnd = end - (double) frame;
        // The last pass, cut by the play's end, fades as a whole one would: it is a short, quiet
        // remnant rather than a blip.
        fade = std::min ((double) fadeLength, 0.5 * passFrames);
    }
    // Smoothstep rather than a straight line: no corner where a fade begins or ends, so its
    // sidebands fall away fast from the tones they accompany.
    const auto ramp = (float) std::min (1.0, std::min (fromStart, toEnd) / fade);
    const auto envelope = ramp * ramp * (3.0f - 2.0f * ramp);
    if (p.reversed)
        position = length - 1.0 - position;

    const auto* slice = buffer.data();
    const auto sample = p.speed < 1.0 ? reader->read (slice, p.length, position)
                                      : reader->readFaster (slice, p.length, position, p.speed);
    return sample * envelope;
}

void Repeater::addTail (float* output, int numFrames)
{
    const auto n = std::min (numFrames, tail.remaining);
    for (int j = 0; j < n; ++j)
    {
        const auto fade = (float) (tail.remaining - j) / (float) (tail.fadeLength + 1);
        output[j] += sampleOf (tail.play, tail.frame + j) * fade;
    }
    tail.frame += n;
    tail.remaining -= n;
}

} // namespace vandrell
