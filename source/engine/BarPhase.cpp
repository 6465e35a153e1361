/*
 * Writes a per-sample ramp over a whole note and carries its phase from one block to the next.
 * prepare() must come first: until then the increment is 0.
 */
#include "engine/BarPhase.h"

#include "engine/MusicalTime.h"

#include <cmath>

namespace vandrell
{
void BarPhase::prepare (float sampleRate) { inverseSampleRate = 1.0f / sampleRate; }

void BarPhase::fill (float* phases, int numSamples, float tempo)
{
    const auto wholeNotesPerSecond = tempo * (1.0f / kWholeNoteSecondsAtOneBpm);

    if (pending)
    {
        const auto wholeNote = 1.0 / (double) wholeNotesPerSecond;
        // Wrapped in double before narrowing to float, so a position late in the song keeps its
        // precision. fmod keeps the sign: with a whole note of 2 s, -0.5 s stays -0.5, becomes 1.5
        // below and gives phase 0.75.
        auto seconds = std::fmod (pendingBarPosition * (double) inverseSampleRate, wholeNote);
        if (seconds < 0.0)
            seconds += wholeNote;
        barPhase = (float) (seconds * (double) wholeNotesPerSecond);
        pending = false;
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
