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

    const std::int32_t subStep = nextSubStep();
    currentSubStep = subStep;
    lastSubStepIndex = 2 * pairNumber + subStep;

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
            const std::int32_t subStep = clock.nextSubStep();
            clock.currentSubStep = subStep;
            clock.lastSubStepIndex = 2 * clock.pairNumber + subStep;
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
    lastSubStepIndex = kNoSubStep;
}

void StepClock::placeAt (double samplePosition)
{
    // The nearest whole sample: a position the host summed in floating point may fall a hair
    // short of the sample it means, which must not move the grid by one sample.
    const auto position = std::round (samplePosition);
    const auto pair = (double) pairLength;
    // Every value here is a whole number less a multiple of the float pair length, which a double
    // holds exactly: the same values the clock reaches when it runs there sample by sample.
    // Before the song's start (pre-roll) the grid runs on backwards from it.
    auto rest = std::fmod (position, (double) cyclePeriod);
    if (rest < 0.0)
        rest += (double) cyclePeriod;
    // The whole cycles before the position, exactly those that fmod took away; beyond 2^52 of
    // them a song has no places left to tell apart.
    const auto cycles = std::round ((position - rest) / (double) cyclePeriod);
    pairNumber = 2 * (std::int64_t) std::fmod (cycles, 0x1p52);
    counter = rest;
    if (counter >= pair)
    {
        counter -= pair;
        ++pairNumber;
    }
    // At a pair's first sample the latch is still to come, as it is for a clock that ran there.
    firstLength = (double) (swing * pairLength);
    latchPending = counter < 1.0;

    // The sample before: in this pair, or the second sub-step of the pair before.
    const auto previousCounter = counter - 1.0;
    currentSubStep = previousCounter < 0.0 ? 1 : (previousCounter >= firstLength ? 1 : 0);
    lastSubStepIndex = 2 * (pairNumber - (previousCounter < 0.0 ? 1 : 0)) + currentSubStep;
}

void StepClock::resynchronise (double samplePosition)
{
    restart();
    if (cyclePeriod > 0.0f)
        placeAt (samplePosition);
}

void StepClock::startSubStepAt (double samplePosition)
{
    resynchronise (samplePosition);
    if (cyclePeriod <= 0.0f)
        return;
    const auto here = 2 * pairNumber + nextSubStep();
    currentSubStep = -1;
    lastSubStepIndex = here - 1;
}

void StepClock::follow (double samplePosition)
{
    const auto started = lastSubStepIndex;
    auto placed = *this;
    placed.resynchronise (samplePosition);
    if (started == kNoSubStep || placed.lastSubStepIndex == kNoSubStep)
    {
        *this = placed;
        return;
    }

    auto here = 2 * placed.pairNumber + placed.nextSubStep();
    if (here < started)
    {
        // The host lags a little behind the start of the sub-step already playing: the clock
        // waits at that start instead of beginning the sub-step again.
        const auto pairsBefore = started / 2;
        const auto startOfStarted = (double) pairsBefore * (double) placed.pairLength
                                    + (started % 2 == 1 ? placed.firstLength : 0.0);
        placed.resynchronise (std::ceil (startOfStarted));
        here = 2 * placed.pairNumber + placed.nextSubStep();
        if (here != started)
            return;
    }

    *this = placed;
    // The sub-step at the first sample starts there unless it is the one already playing.
    currentSubStep = here == started ? nextSubStep() : -1;
    lastSubStepIndex = here == started ? started : here - 1;
}

double StepClock::hostSamplePosition (double quarterNotes, double hostTempo, float sampleRate)
{
    const auto tempo = hostTempo > 0.0 ? hostTempo : 1.0;
    const auto wholeNote = (double) sampleRate * (double) kWholeNoteSecondsAtOneBpm / tempo;
    const auto position = quarterNotes * 0.25 * wholeNote;
    return std::isfinite (position) ? position : 0.0;
}
} // namespace vandrell
