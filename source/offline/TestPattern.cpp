/*
 * Adds decaying sine notes to a silent stereo buffer, one per sixteenth. A note lasts two
 * sixteenths and so rings over the next, which is why samples are summed rather than set.
 */
#include "offline/TestPattern.h"

#include <cmath>

namespace vandrell
{
juce::AudioBuffer<float> makeTestPattern (double seconds, double sampleRate, double tempo, const KeepGoing& keepGoing)
{
    const auto length = (int) std::ceil (seconds * sampleRate);
    juce::AudioBuffer<float> signal (2, length);
    signal.clear();

    const double sixteenth = 15.0 / tempo;
    const double notes[] = { 220.0, 329.63, 261.63, 392.0, 293.66, 440.0, 349.23, 523.25 };
    // One extra for a partial sixteenth at the end: 1 s at 120 gives 9, and the ninth starts at
    // the buffer's end and writes nothing.
    const auto count = (int) (seconds / sixteenth) + 1;

    for (int n = 0; n < count; ++n)
    {
        if (keepGoing && ! keepGoing ((double) n / (double) count))
            return {};
        // Worked out from the beginning each time, so that rounding errors do not add up.
        const auto start = (int) std::round (n * sixteenth * sampleRate);
        // Steps of 3 through 8 notes reach them all before repeating: 0, 3, 6, 1, 4, 7, 2, 5.
        const auto frequency = notes[(n * 3) % 8];
        const auto pan = 0.5f + 0.3f * (float) std::sin (n * 0.7);
        const auto isBeat = n % 4 == 0;

        for (int i = 0; i < (int) (sixteenth * sampleRate * 2.0) && start + i < length; ++i)
        {
            const auto t = (double) i / sampleRate;
            auto pluck = 0.35 * std::exp (-t * 18.0)
                         * (std::sin (2.0 * juce::MathConstants<double>::pi * frequency * t)
                            + 0.3 * std::sin (4.0 * juce::MathConstants<double>::pi * frequency * t));
            if (isBeat)
                pluck += 0.5 * std::exp (-t * 25.0)
                         * std::sin (2.0 * juce::MathConstants<double>::pi * (50.0 + 90.0 * std::exp (-t * 40.0)) * t);

            signal.addSample (0, start + i, (float) pluck * (1.0f - pan) * 1.4f);
            signal.addSample (1, start + i, (float) pluck * pan * 1.4f);
        }
    }
    return signal;
}
} // namespace vandrell
