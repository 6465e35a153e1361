#pragma once

#include <cstdint>
#include <limits>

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

    // Places the clock where the song is at the sample position, with this block's timing, as if
    // it had run from the song's start: the pairs are counted from there, and the phase keeps its
    // fraction of a sample. A sub-step starts at the first sample only if it begins there.
    void resynchronise (double samplePosition);

    // Places the clock as resynchronise() does while the song plays on (the tempo moved), so that
    // every sub-step still starts exactly once: one the clock had not reached yet starts at the
    // first sample, and a sub-step already started is not started again: where the new place lies
    // a little before the start of the sub-step already playing, the clock waits at that start.
    void follow (double samplePosition);

    void restart();

    // Places the clock as resynchronise() does, and starts the sub-step it finds there at the first
    // sample even where it began before.
    void startSubStepAt (double samplePosition);

    // The host's musical position in samples at the given tempo, negative before the song's start.
    // A tempo of zero or below counts as 1 beat per minute; a position that cannot be represented
    // counts as 0.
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
    // The state at the nearest whole sample to `samplePosition`, with the sub-step of the sample
    // before it as the current one.
    void placeAt (double samplePosition);
    std::int32_t nextSubStep() const { return counter >= firstLength ? 1 : 0; }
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
    // The place in the song (two per pair) of the last sample's sub-step; none after a restart.
    static constexpr std::int64_t kNoSubStep = std::numeric_limits<std::int64_t>::min();
    std::int64_t lastSubStepIndex = kNoSubStep;
};
} // namespace vandrell
