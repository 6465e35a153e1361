#pragma once

namespace vandrell
{
// The position inside the current cycle of four beats, from 0 up to 1, per sample. It runs
// freely and is re-derived from the host's position whenever one is pending.
class BarPhase
{
public:
    void prepare (float sampleRate);

    // A host position in samples to restart from at the next fill().
    void setPendingPosition (double samplePosition) { pendingBarPosition = samplePosition; }

    void fill (float* phases, int numSamples, float tempo);

    double getPendingPosition() const { return pendingBarPosition; }

private:
    float inverseSampleRate = 0.0f;
    float barPhase = 0.0f;
    double pendingBarPosition = -1.0; // below 0: none pending
};
} // namespace vandrell
