#include "engine/RandomSource.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

using vandrell::RandomSource;
using vandrell::SubStepDraws;

namespace
{
std::array<float, 5> valuesOf (const SubStepDraws& d)
{
    return { d.fireLeft, d.fireRight, d.countLeft, d.countRight, d.pan };
}

// The draws of sub-steps first..last, asked for one after the other.
std::vector<std::array<float, 5>> inOrder (std::uint64_t seed, std::int64_t first, std::int64_t last)
{
    RandomSource random (seed);
    std::vector<std::array<float, 5>> draws;
    for (auto index = first; index <= last; ++index)
        draws.push_back (valuesOf (random.atSongIndex (index)));
    return draws;
}
} // namespace

// A sub-step's draws depend on its seed and place only: not on where playing began, nor on what
// was asked before, nor on another source.
TEST (RandomSource, DrawsArePureFunctionsOfSeedAndPlace)
{
    const auto reference = inOrder (42, 0, 199);

    struct Case
    {
        const char* name;
        std::vector<std::int64_t> order;
    };
    std::vector<std::int64_t> backwards, jumping;
    for (std::int64_t index = 199; index >= 0; --index)
        backwards.push_back (index);
    for (std::int64_t k = 0; k < 200; ++k)
        jumping.push_back ((k * 37 + 11) % 200);
    const Case cases[] = { { "backwards", backwards }, { "jumping about", jumping } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RandomSource random (42);
        RandomSource other (42);
        for (const auto index : c.order)
        {
            other.next(); // another source in use meanwhile changes nothing
            ASSERT_EQ (valuesOf (random.atSongIndex (index)), reference[(size_t) index]) << index;
            ASSERT_EQ (valuesOf (random.atSongIndex (index)), reference[(size_t) index]) << "again " << index;
        }
    }

    // Starting later in the song gives the same draws from there on.
    EXPECT_EQ (inOrder (42, 77, 199), std::vector (reference.begin() + 77, reference.end()));
    EXPECT_NE (inOrder (43, 0, 199), reference);
}

TEST (RandomSource, SeedsAndSequencesDiffer)
{
    RandomSource a (1), b (2);
    int sameSong = 0, sameFree = 0, songEqualsFree = 0;
    for (std::int64_t index = 0; index < 1000; ++index)
    {
        const auto songA = a.atSongIndex (index).fireLeft;
        sameSong += songA == b.atSongIndex (index).fireLeft ? 1 : 0;
        const auto freeA = a.next().fireLeft;
        sameFree += freeA == b.next().fireLeft ? 1 : 0;
        songEqualsFree += songA == freeA ? 1 : 0;
    }
    EXPECT_LE (sameSong, 1);
    EXPECT_LE (sameFree, 1);
    EXPECT_LE (songEqualsFree, 1);

    // A new seed starts the running sequence afresh.
    RandomSource c (9);
    const auto first = valuesOf (c.next());
    c.next();
    c.setSeed (9);
    EXPECT_EQ (valuesOf (c.next()), first);
}

// Inside each window consecutive values of a chain keep their distance, each value alone stays
// uniform, and the chains start afresh at every window.
TEST (RandomSource, ChainsKeepTheirDistanceAndStayUniform)
{
    constexpr std::int64_t count = 200000;
    RandomSource random (2026);
    std::array<float, 5> previous {};
    std::array<int, 10> fireLeftBins {}, panBins {};
    int fireBelowTenth = 0, fireBelowHalf = 0, fireBelowNineTenths = 0;

    for (std::int64_t index = 0; index < count; ++index)
    {
        const auto values = valuesOf (random.atSongIndex (index));
        for (const auto v : values)
            ASSERT_TRUE (v >= 0.0f && v <= 1.0f) << v;

        if (index % RandomSource::kWindow != 0)
        {
            ASSERT_GE (std::abs (values[0] - previous[0]), RandomSource::kFireDistance) << index;
            ASSERT_GE (std::abs (values[1] - previous[1]), RandomSource::kFireDistance) << index;
            ASSERT_GE (std::abs (values[2] - previous[3]), RandomSource::kCountDistance) << index;
            ASSERT_GE (std::abs (values[4] - previous[4]), RandomSource::kPanDistance) << index;
        }
        ASSERT_GE (std::abs (values[3] - values[2]), RandomSource::kCountDistance) << index;

        fireBelowTenth += values[0] <= 0.1f ? 1 : 0;
        fireBelowHalf += values[0] <= 0.5f ? 1 : 0;
        fireBelowNineTenths += values[0] <= 0.9f ? 1 : 0;
        ++fireLeftBins[(size_t) std::min (9, (int) (values[0] * 10.0f))];
        ++panBins[(size_t) std::min (9, (int) (values[4] * 10.0f))];
        previous = values;
    }

    EXPECT_NEAR (fireBelowTenth / (double) count, 0.1, 0.01);
    EXPECT_NEAR (fireBelowHalf / (double) count, 0.5, 0.01);
    EXPECT_NEAR (fireBelowNineTenths / (double) count, 0.9, 0.01);
    for (size_t bin = 0; bin < 10; ++bin)
    {
        EXPECT_NEAR (fireLeftBins[bin] / (double) count, 0.1, 0.01) << bin;
        EXPECT_NEAR (panBins[bin] / (double) count, 0.1, 0.01) << bin;
    }
}
