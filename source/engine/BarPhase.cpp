#include "engine/BarPhase.h"

#include <cmath>

namespace vandrell
{
void BarPhase::prepare (float newSampleRate)
{
    sampleRate = newSampleRate;
    inverseSampleRate = 1.0f / newSampleRate;
}

void BarPhase::fill (float* phases, int numSamples, float tempo)
{
    const auto wholeNotesPerSecond = tempo * 0.004166667f;

    if (pendingBarPosition >= 0.0)
    {
        const auto seconds = std::fmod (pendingBarPosition * (double) inverseSampleRate,
                                        1.0 / (double) wholeNotesPerSecond);
        barPhase = (float) (seconds * (double) wholeNotesPerSecond);
        pendingBarPosition = -1.0;
    }

    const auto increment = inverseSampleRate * wholeNotesPerSecond;
    for (int i = 0; i < numSamples; ++i)
    {
        phases[i] = barPhase;
        barPhase += increment;
        if (barPhase > 0.0f)
            barPhase -= std::floor (barPhase);
    }
}
} // namespace vandrell
