#include "engine/StepClock.h"

#include "engine/MusicalTime.h"

#include <algorithm>
#include <cmath>

namespace vandrell
{
void StepClock::setBlockTiming (float tempo, float ratio, float newSwing)
{
    const auto clampedTempo = std::max (tempo, 1.0f);
    swing = newSwing;
    // Two sub-steps of `ratio` whole notes.
    pairLength = ((2.0f * kWholeNoteSecondsAtOneBpm * sampleRate) * ratio) / clampedTempo;
    cyclePeriod = pairLength + pairLength;
}

void StepClock::latchIfPending()
{
    if (latchPending)
    {
        latchPending = false;
        firstLength = (double) (swing * pairLength);
    }
}

std::int32_t StepClock::step()
{
    latchIfPending();

    const std::int32_t subStep = counter >= firstLength ? 1 : 0;
    currentSubStep = subStep;

    counter += 1.0;
    if (counter >= (double) pairLength)
    {
        counter -= (double) pairLength;
        latchPending = true;
        ++pairNumber;
    }
    return subStep;
}

int StepClock::quietStretch (int limit) const
{
    if (latchPending)
        return 0;

    // Whole samples that surely stay clear of the pair's end and of the second sub-step's
    // start, one more off each for the rounding of the differences.
    auto samples = std::min ((double) limit, std::floor ((double) pairLength - counter) - 2.0);
    if (counter < firstLength)
        samples = std::min (samples, std::floor (firstLength - counter) - 1.0);
    if (! (samples >= 1.0) || counter < 0.0)
        return 0;

    // Sample-by-sample additions of 1 are exact, and so the same as one addition, when the sum is.
    const auto end = counter + samples;
    return end - samples == counter ? (int) samples : 0;
}

void StepClock::run (std::int32_t* subSteps, std::int32_t* triggers, int numSamples)
{
    // A local copy: the buffers could alias the members, which would keep them in memory.
    auto clock = *this;
    clock.runStartPair = pairNumber;
    int i = 0;
    while (i < numSamples)
    {
        const auto previous = clock.currentSubStep;
        if (const auto stretch = clock.quietStretch (numSamples - i); stretch > 0)
        {
            // Nothing happens in the stretch but the count: the sub-step holds all through it.
            const std::int32_t subStep = clock.counter >= clock.firstLength ? 1 : 0;
            clock.currentSubStep = subStep;
            clock.counter += (double) stretch;
            std::fill_n (subSteps + i, stretch, subStep);
            triggers[i] = subStep != previous ? clock.triggerValue() : 0;
            std::fill_n (triggers + i + 1, stretch - 1, 0);
            i += stretch;
            continue;
        }

        const auto trigger = clock.triggerValue();
        const auto subStep = clock.step();
        subSteps[i] = subStep;
        triggers[i] = subStep != previous ? trigger : 0;
        ++i;
    }
    *this = clock;
}

void StepClock::restart()
{
    latchPending = true;
    counter = 0.0;
    currentSubStep = -1;
    pairNumber = 0;
}

void StepClock::advance (std::int64_t samples)
{
    // Whole pairs, or the rest of one, at a time. Every count here is an integer plus a multiple
    // of the float pair length's last place, well inside a double's precision, so the sums
    // match the sample-by-sample ones exactly.
    const auto pair = (double) pairLength;

    while (samples > 0)
    {
        latchIfPending();

        const auto untilPairEnd = std::ceil (pair - counter);
        const auto pairRemaining = untilPairEnd >= 1.0 ? (std::int64_t) untilPairEnd : std::int64_t { 1 };
        const auto taken = std::min (samples, pairRemaining);

        currentSubStep = counter + (double) (taken - 1) >= firstLength ? 1 : 0;
        counter += (double) taken;
        samples -= taken;

        if (taken == pairRemaining)
        {
            counter -= pair;
            latchPending = true;
            ++pairNumber;
        }
    }
}

void StepClock::resynchronise (double samplePosition)
{
    restart();

    if (cyclePeriod > 0.0f)
    {
        // The nearest whole sample: a position the host summed in floating point may fall a
        // hair short of the sample it means, which must not move the grid by one sample.
        const auto position = std::round (samplePosition);
        const auto rest = std::fmod (position, (double) cyclePeriod);
        // The whole cycles before the position, exactly those that fmod took away; beyond 2^52 of
        // them a song has no places left to tell apart.
        const auto cycles = std::round ((position - rest) / (double) cyclePeriod);
        pairNumber = 2 * (std::int64_t) std::fmod (cycles, 0x1p52);
        const auto intoCycle = (std::int64_t) rest;
        if (intoCycle > 0)
            advance (intoCycle);
    }
}

double StepClock::hostSamplePosition (double quarterNotes, double hostTempo, float sampleRate)
{
    const auto tempo = hostTempo > 0.0 ? hostTempo : 1.0;
    const auto wholeNote = (double) sampleRate * (double) kWholeNoteSecondsAtOneBpm / tempo;

    auto position = quarterNotes * 0.25 * wholeNote;
    if (position < 0.0)
    {
        // One step instead of a whole note at a time: far negative positions must not stall.
        position = std::fmod (position, wholeNote);
        if (position < 0.0)
            position += wholeNote;
    }

    return std::isfinite (position) ? position : 0.0;
}
} // namespace vandrell
