#include "offline/PowerSpectrum.h"
#include "support/EngineHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace vandrell;

namespace
{
constexpr double pi = 3.14159265358979323846;

struct Take
{
    double rate = 48000.0;
    float pitch = 0.0f;
    float reverse = 0.0f;
    float decay = 0.0f;
    int rateDenominator = 16;
    int divisions = 8;
    double frequency = 15000.0;
    float level = 0.5f;
    double seconds = 4.0;
};

// The left output of a take from bar 1 at 120 BPM, every sub-step firing, seed 3.
std::vector<float> render (const Take& take)
{
    constexpr int blockSize = 512;
    EngineHarness harness (2, 2, take.rate, blockSize, 3);
    harness.values.probability = 1.0f;
    harness.values.pitch = take.pitch;
    harness.values.reverse = take.reverse;
    harness.values.decay = take.decay;
    harness.values.rateDenominator = take.rateDenominator;
    harness.values.divisions = take.divisions;
    const auto sine = [&] (int, long long i)
    { return take.level * (float) std::sin (2.0 * pi * take.frequency * (double) i / take.rate); };

    std::vector<float> left;
    juce::AudioBuffer<float> buffer (2, blockSize);
    const auto total = (long long) (take.seconds * take.rate);
    for (long long done = 0; done < total; done += blockSize)
    {
        harness.play ((double) done / take.rate * 2.0, 120.0);
        harness.process (buffer, sine);
        left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
    }
    left.resize ((size_t) total);
    return left;
}

// The spectra after the first half second, as the measurement of the sound is made: of the whole
// output, and of the pitched repeats alone. Those are the output less the same take with Decay at
// 100 %, where the captures sound as before and every repeat is silent; so the captures' own fades,
// which sound at every Pitch as at 0, are not taken for artefacts of the repeats.
struct Measured
{
    PowerSpectrum output;
    PowerSpectrum repeats;
};

Measured measure (Take take)
{
    const auto output = render (take);
    take.decay = 1.0f;
    auto repeats = render (take);
    for (size_t i = 0; i < repeats.size(); ++i)
        repeats[i] = output[i] - repeats[i];
    const auto skip = (size_t) (0.5 * take.rate);
    return { PowerSpectrum (output.data() + skip, output.size() - skip, take.rate),
             PowerSpectrum (repeats.data() + skip, repeats.size() - skip, take.rate) };
}

double decibels (double ratio) { return 10.0 * std::log10 (std::max (ratio, 1.0e-30)); }

std::string describe (const Take& take)
{
    return testing::PrintToString (take.rate) + " Hz, Pitch " + testing::PrintToString (take.pitch) + " st";
}
} // namespace

// Where only aliasing or images can put energy: a 15 kHz sine, Pitch +7 / +12 / -12 at 48 kHz.
TEST (EnginePitch, AliasingAndImagesOfA15kHzSineAre70DecibelsBelowTheOutput)
{
    struct Case
    {
        float pitch;
        double low, high; // Hz
    };
    for (const auto& c :
         { Case { 7.0f, 0.0, 10000.0 }, Case { 12.0f, 10000.0, 14000.0 }, Case { -12.0f, 15500.0, 24000.0 } })
    {
        Take take;
        take.pitch = c.pitch;
        SCOPED_TRACE (describe (take));
        const auto m = measure (take);
        EXPECT_LT (decibels (m.repeats.energy (c.low, c.high) / m.output.total()), -70.0);
    }
}

// At every rate and at Pitch settings whose plays run from four octaves down to four up: the
// output holds only the tones the plays move the sine to (each where the reads keep it: below
// 0.4 of the rate at its speed) and the fades around them; nothing folded back or mirrored.
TEST (EnginePitch, AtEveryRateThePlaysHoldOnlyTheirOwnTones)
{
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto pitch : { -12.0f, -7.0f, -2.5f, 3.0f, 7.0f, 12.0f })
        {
            Take take;
            take.rate = rate;
            take.pitch = pitch;
            SCOPED_TRACE (describe (take));
            const auto m = measure (take);

            // Each repeat k (of up to 8 plays) sounds the sine at 15 kHz * speed; a tone between 0.4
            // and 0.6 of the rate at its speed may pass in part, folded where it lies above Nyquist.
            std::vector<double> tones;
            for (int k = 1; k < 8; ++k)
            {
                const auto speed = std::exp2 ((double) k * (double) pitch / 12.0);
                const auto sounded = take.frequency * speed;
                if (std::abs (12.0 * std::log2 (speed)) > 48.0 || take.frequency >= 0.6 * rate / std::max (speed, 1.0))
                    continue;
                tones.push_back (sounded < rate / 2.0 ? sounded : rate - sounded);
            }
            // The fades of the passes skirt each tone; 4 kHz away they lie below -74 dB.
            constexpr double skirt = 4000.0;
            const auto expected = m.repeats.energyWhere (
                [&] (double f) {
                    return std::any_of (tones.begin(), tones.end(),
                                        [&] (double t) { return std::abs (f - t) <= skirt; });
                });
            EXPECT_LT (decibels ((m.repeats.total() - expected) / m.output.total()), -70.0);
        }
}

// Slices of 94 samples (1/32 at 120 BPM, Divisions 32): each play fades in and out within
// itself, forwards and backwards, so the output moves no faster than the input and the fades do.
TEST (EnginePitch, ShortSlicesAndReversedPlaysDoNotClick)
{
    for (const auto reverse : { 0.0f, 1.0f })
        for (const auto pitch : { 0.0f, -7.0f })
        {
            Take take;
            take.rateDenominator = 32;
            take.divisions = 32;
            take.frequency = 440.0;
            take.reverse = reverse;
            take.pitch = pitch;
            SCOPED_TRACE (describe (take) + ", Reverse " + testing::PrintToString (reverse));
            const auto output = render (take);

            const auto inputStep = take.level * 2.0 * pi * take.frequency / take.rate;
            double largest = 0.0;
            int steep = 0;
            for (size_t i = 1; i < output.size(); ++i)
            {
                const auto step = std::abs ((double) output[i] - (double) output[i - 1]);
                largest = std::max (largest, step);
                steep += step > 3.0 * inputStep ? 1 : 0;
            }
            EXPECT_EQ (steep, 0) << "largest step " << largest << ", the input's " << inputStep;
        }
}
