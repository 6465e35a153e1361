#include "engine/SincReader.h"
#include "offline/PowerSpectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using vandrell::PowerSpectrum;
using vandrell::SincReader;

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr int frames = 16384;

// A unit sine of `cycles` per sample read at `speed` samples a frame from `start`, through the reader.
std::vector<float> readSine (double cycles, double speed, double start)
{
    const auto length = (std::int32_t) (start + speed * frames) + 64;
    std::vector<float> slice ((size_t) length);
    for (size_t i = 0; i < slice.size(); ++i)
        slice[i] = (float) std::sin (2.0 * pi * cycles * (double) i);
    const auto& reader = SincReader::shared();
    std::vector<float> out (frames);
    for (int j = 0; j < frames; ++j)
    {
        const auto position = start + speed * (double) j;
        out[(size_t) j] = speed > 1.0 ? reader.readFaster (slice.data(), length, position, speed)
                                      : reader.read (slice.data(), length, position);
    }
    return out;
}

double decibels (double ratio) { return 10.0 * std::log10 (ratio); }

// The energy the spectrum shows for a unit sine of `cycles` per frame.
double unitSineEnergy (double cycles)
{
    std::vector<float> sine (frames);
    for (int j = 0; j < frames; ++j)
        sine[(size_t) j] = (float) std::sin (2.0 * pi * cycles * (double) j);
    return PowerSpectrum (sine.data(), frames, 1.0).total();
}

struct Read
{
    double speed;
    double cycles; // of the slice, per sample
};
} // namespace

// Speeds from two octaves down to two up; tones across the band each read keeps.
TEST (SincReader, KeepsATonesLevelWithinHalfADecibelAndAddsNothingAbove70DecibelsDown)
{
    std::vector<Read> reads;
    for (const auto speed :
         { 0.25, 0.3, std::exp2 (-7.0 / 12.0), 0.5, 0.9, std::exp2 (1.0 / 12.0), 1.5, 2.0, 3.0, 4.0 })
        for (const auto cycles : { 0.02, 0.1, 0.25, 0.3125, 0.39 })
            reads.push_back ({ speed, cycles / std::max (speed, 1.0) });
    for (const auto& read : reads)
    {
        SCOPED_TRACE (testing::Message() << "speed " << read.speed << ", " << read.cycles << " cycles per sample");
        const auto out = readSine (read.cycles, read.speed, 40.37);
        const PowerSpectrum spectrum (out.data(), frames, 1.0);
        const auto tone = read.cycles * read.speed;
        EXPECT_NEAR (decibels (spectrum.total() / unitSineEnergy (tone)), 0.0, 0.5);
        EXPECT_LT (spectrum.decibelsOutside (tone, 8.0 / frames), -70.0);
    }
}

// The same at any speed from two octaves down to two up, any tone the read keeps and any start
// between samples: seeded random cases; a failure prints its case, to be kept in the table above.
TEST (SincReader, AnySpeedAndToneItKeepsReadsCleanly)
{
    std::mt19937 draws (20261217);
    std::uniform_real_distribution<double> octaves (-2.0, 2.0), share (0.005, 0.39), start (30.0, 31.0);
    for (int c = 0; c < 40; ++c)
    {
        const auto speed = std::exp2 (octaves (draws));
        const auto cycles = share (draws) / std::max (speed, 1.0);
        const auto from = start (draws);
        SCOPED_TRACE (testing::Message() << "case " << c << ": speed " << speed << ", " << cycles
                                         << " cycles per sample, from " << from);
        const auto out = readSine (cycles, speed, from);
        const PowerSpectrum spectrum (out.data(), frames, 1.0);
        const auto tone = cycles * speed;
        EXPECT_NEAR (decibels (spectrum.total() / unitSineEnergy (tone)), 0.0, 0.5);
        EXPECT_LT (spectrum.decibelsOutside (tone, 8.0 / frames), -70.0);
    }
}

// A faster read removes what would fold back into the band it keeps: everything from 0.6 / speed
// cycles per sample on.
TEST (SincReader, AFasterReadRemovesWhatWouldFoldBack)
{
    for (const auto speed : { std::exp2 (1.0 / 12.0), 1.5, 2.0, 2.7, 4.0, 8.0 })
        for (const auto share : { 1.01, 1.2, 1.6, 2.5, 3.9 })
        {
            const auto cycles = share * 0.6 / speed;
            if (cycles >= 0.5)
                continue;
            SCOPED_TRACE (testing::Message() << "speed " << speed << ", " << cycles << " cycles per sample");
            const auto out = readSine (cycles, speed, 13.5);
            EXPECT_LT (decibels (PowerSpectrum (out.data(), frames, 1.0).total() / unitSineEnergy (0.25)), -70.0);
        }
}

TEST (SincReader, ASamplesOwnPositionReadsTheSampleAndOutsideTheSliceIsSilence)
{
    const std::vector<float> slice { 0.5f, -1.0f, 0.25f, 1.0f, -0.75f };
    const auto& reader = SincReader::shared();
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR (reader.read (slice.data(), 5, (double) i), slice[(size_t) i], 1.0e-6f) << i;
    // The kernel reaches 12 samples, and a read 1.5 times faster 18.
    for (const auto position : { -12.0, 16.0 })
        EXPECT_EQ (reader.read (slice.data(), 5, position), 0.0f) << position;
    for (const auto position : { -18.0, 22.0, -40.0, 1.0e6 })
        EXPECT_EQ (reader.readFaster (slice.data(), 5, position, 1.5), 0.0f) << position;
    // Near the slice both see it.
    EXPECT_NE (reader.read (slice.data(), 5, -0.5), 0.0f);
    EXPECT_NE (reader.readFaster (slice.data(), 5, 5.5, 1.5), 0.0f);
}

TEST (SincReader, ConstantInputReadsAsTheConstantAtAnyPhaseAndSpeed)
{
    const std::vector<float> slice (200, 0.8f);
    const auto& reader = SincReader::shared();
    for (const auto position : { 50.0, 50.0001, 50.25, 50.5, 50.99987 })
    {
        EXPECT_NEAR (reader.read (slice.data(), 200, position), 0.8f, 1.0e-6f) << position;
        for (const auto speed : { 1.01, 2.5, 4.0 })
            EXPECT_NEAR (reader.readFaster (slice.data(), 200, position + 20.0, speed), 0.8f, 1.0e-4f)
                << position << ", " << speed;
    }
}
