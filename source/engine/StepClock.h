#pragma once

#include <cstdint>

namespace vandrell
{
// The swung grid of sub-steps: pairs of two nominal sub-steps, the first taking the fraction
// `swing` of the pair. Sample counts are kept in double precision, so that pairs longer than
// 2^24 samples (slow tempos, long rates, high sample rates) still end.
class StepClock
{
public:
    void prepare (float newSampleRate) { sampleRate = newSampleRate; }

    // The block's swing and pair length, ((480 × fs) × ratio) / tempo samples.
    void setBlockTiming (float tempo, float ratio, float newSwing);

    // Fills one sub-step (0 or 1) per sample, and in `triggers` 0 except where the sub-step
    // changes: there 1 + the number of pairs begun since the run's first sample.
    void run (std::int32_t* subSteps, std::int32_t* triggers, int numSamples);

    // The place in the song of the sub-step that starts with a trigger of the last run: two per
    // pair, counted from the song's start.
    std::int64_t songIndexOf (std::int32_t trigger, std::int32_t subStep) const
    {
        return 2 * (runStartPair + trigger - 1) + subStep;
    }

    // One sample of the clock; returns its sub-step.
    std::int32_t step();

    // Restarts at the beginning of a pair, then moves on to the sample position's place in the
    // cycle of two pairs, using the timing of the last block, and counts the pairs from the song's
    // start up to it.
    void resynchronise (double samplePosition);

    void restart();

    // Does what `samples` calls of step() would do, in time independent of `samples`.
    void advance (std::int64_t samples);

    // The host's musical position in samples at the given tempo, wrapped forward by whole notes
    // when negative. A tempo of zero or below counts as 1 beat per minute; a position that cannot
    // be represented counts as 0.
    static double hostSamplePosition (double quarterNotes, double hostTempo, float sampleRate);

    float getSampleRate() const { return sampleRate; }
    double getCounter() const { return counter; }
    float getPairLength() const { return pairLength; }
    double getFirstLength() const { return firstLength; }
    std::int32_t getCurrentSubStep() const { return currentSubStep; }
    // The pairs begun before the next sample, from the song's start or the last restart.
    std::int64_t getPairNumber() const { return pairNumber; }
    bool isLatchPending() const { return latchPending; }
    float getCyclePeriod() const { return cyclePeriod; }

private:
    void latchIfPending();
    std::int32_t triggerValue() const { return (std::int32_t) (pairNumber - runStartPair + 1); }

    // How many of the next samples, up to `limit`, only count on: no latch, no change of
    // sub-step, no end of the pair. 0 where that is not certain.
    int quietStretch (int limit) const;

    float sampleRate = 0.0f;
    float swing = 0.5f;
    double counter = 0.0;
    float pairLength = 0.0f;
    double firstLength = 0.0;
    std::int32_t currentSubStep = 0;
    bool latchPending = false;
    float cyclePeriod = 0.0f;
    std::int64_t pairNumber = 0;
    std::int64_t runStartPair = 0;
};
} // namespace vandrell
