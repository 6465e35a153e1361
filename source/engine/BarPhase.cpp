#include "engine/BarPhase.h"

#include "engine/MusicalTime.h"

#include <cmath>

namespace vandrell
{
void BarPhase::prepare (float sampleRate) { inverseSampleRate = 1.0f / sampleRate; }

void BarPhase::fill (float* phases, int numSamples, float tempo)
{
    const auto wholeNotesPerSecond = tempo * (1.0f / kWholeNoteSecondsAtOneBpm);

    if (pendingBarPosition >= 0.0)
    {
        const auto seconds = std::fmod (pendingBarPosition * (double) inverseSampleRate,
                                        1.0 / (double) wholeNotesPerSecond);
        barPhase = (float) (seconds * (double) wholeNotesPerSecond);
        pendingBarPosition = -1.0;
    }

    const auto increment = inverseSampleRate * wholeNotesPerSecond;
    auto phase = barPhase;
    for (int i = 0; i < numSamples; ++i)
    {
        phases[i] = phase;
        phase += increment;
        // Subtracts the integer part, which is non-zero only from 1 up.
        if (phase >= 1.0f)
            phase -= std::floor (phase);
    }
    barPhase = phase;
}
} // namespace vandrell
