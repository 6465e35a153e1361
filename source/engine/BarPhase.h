#pragma once

namespace vandrell
{
// The position inside the current cycle of four beats, from 0 up to 1, per sample. It runs
// freely and is re-derived from the host's position whenever one is pending.
class BarPhase
{
public:
    void prepare (float sampleRate);

    // A host position in samples (negative before the song's start) to restart from at the next
    // fill().
    void setPendingPosition (double samplePosition)
    {
        pendingBarPosition = samplePosition;
        pending = true;
    }

    void fill (float* phases, int numSamples, float tempo);

    bool isPending() const { return pending; }

private:
    float inverseSampleRate = 0.0f;
    float barPhase = 0.0f;
    double pendingBarPosition = 0.0;
    bool pending = false;
};
} // namespace vandrell
