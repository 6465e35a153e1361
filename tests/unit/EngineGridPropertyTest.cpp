#include "support/TakeRecorder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace vandrell;
using take::BlockSizes;
using take::StartedSubStep;
using take::Take;

// While the host plays, every sub-step of the grid starts exactly once, at the sample the grid
// puts it, and the output is the same bit for bit at every block size: over seeded random cases
// of tempo, rate, swing, sample rate, starting place and every other setting, with block sizes
// from 1 to 4096, primes among them, and sizes that change every block.
namespace
{
constexpr int largestBlock = take::kLargestBlock;

struct GridCase
{
    std::uint64_t seed = 1;
    double sampleRate = 48000.0;
    double bpm = 120.0;
    long long startSample = 0; // where the take starts, from the song's start
    long long length = 48000;
    int inputs = 2, outputs = 2;
    EngineParameters values;
};

std::string describe (const GridCase& c)
{
    const auto& v = c.values;
    std::ostringstream s;
    s.precision (17);
    s << "{ seed " << c.seed << ", " << c.sampleRate << " Hz, " << c.bpm << " BPM, start " << c.startSample
      << ", length " << c.length << ", " << c.inputs << " in " << c.outputs << " out, rate " << v.rateNumerator << "/"
      << v.rateDenominator << ", swing " << v.swing << ", probability " << v.probability << ", through " << v.through
      << ", divisions " << v.divisions << ", sync " << v.sync << ", stereo " << v.stereo << ", scatter " << v.scatter
      << ", mix " << v.mix << ", decay " << v.decay << ", pitch " << v.pitch << ", reverse " << v.reverse << ", tone "
      << v.tone << ", hold " << v.hold << " }";
    return s.str();
}

Take render (const GridCase& c, const BlockSizes& sizes)
{
    take::Setup setup;
    setup.seed = c.seed;
    setup.sampleRate = c.sampleRate;
    setup.inputs = c.inputs;
    setup.outputs = c.outputs;
    setup.values = c.values;
    setup.length = c.length;
    setup.inputOffset = c.startSample;
    setup.host = take::steadyHost (c.bpm, c.sampleRate, c.startSample);
    return take::record (setup, sizes);
}

// The grid in exact arithmetic: pairs of ((480 × rate) × ratio) / tempo samples (in single
// precision, as the engine takes them) from the song's start, the first sub-step the swing's
// share of the pair.
struct ExactGrid
{
    long double pairLength, firstLength;

    explicit ExactGrid (const GridCase& c)
    {
        const auto ratio = (float) c.values.rateNumerator / (float) c.values.rateDenominator;
        const auto pair = ((2.0f * 240.0f * (float) c.sampleRate) * ratio) / std::max ((float) c.bpm, 1.0f);
        pairLength = (long double) pair;
        firstLength = (long double) (c.values.swing * pair);
    }

    std::int64_t indexAt (long long songSample) const
    {
        const auto pair = std::floor ((long double) songSample / pairLength);
        const auto into = (long double) songSample - pair * pairLength;
        return 2 * (std::int64_t) pair + (into >= firstLength ? 1 : 0);
    }

    // The song sample where the sub-step of that index starts.
    long long startOf (std::int64_t index) const
    {
        const auto pair = (long double) (index >= 0 ? index / 2 : (index - 1) / 2);
        const auto start = pair * pairLength + ((index & 1) != 0 ? firstLength : 0.0L);
        return (long long) std::ceil (start);
    }

    std::vector<StartedSubStep> startsIn (const GridCase& c) const
    {
        std::vector<StartedSubStep> starts;
        auto index = indexAt (c.startSample);
        if (startOf (index) != c.startSample)
            ++index; // the take begins inside this sub-step, which started before it
        for (; startOf (index) < c.startSample + c.length; ++index)
            starts.push_back ({ startOf (index) - c.startSample, index });
        return starts;
    }
};

void expectSameTake (const GridCase& c, const BlockSizes& sizes, const Take& reference)
{
    const auto take = render (c, sizes);
    const auto expectedStarts = ExactGrid (c).startsIn (c);
    ASSERT_EQ (take.starts, expectedStarts) << sizes.name() << ", case " << describe (c);
    for (int ch = 0; ch < c.outputs; ++ch)
    {
        const auto& out = take.output[ch];
        const auto& ref = reference.output[ch];
        ASSERT_EQ (out.size(), ref.size());
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ (out[i], ref[i]) << "channel " << ch << ", sample " << i << ", " << sizes.name() << ", case "
                                       << describe (c);
    }
}

template <typename T>
T pick (std::mt19937_64& draws, std::initializer_list<T> choices)
{
    return *(choices.begin() + (std::ptrdiff_t) (draws() % choices.size()));
}

double uniform (std::mt19937_64& draws, double low, double high)
{
    return low + (high - low) * (double) (draws() >> 11) * 0x1p-53;
}

GridCase randomCase (std::mt19937_64& draws)
{
    GridCase c;
    c.seed = draws();
    c.sampleRate = pick (draws, { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 });
    c.bpm = uniform (draws, 20.0, 300.0);
    if (draws() % 4 == 0)
        c.bpm = std::round (c.bpm * 4.0) / 4.0;
    auto& v = c.values;
    v.rateNumerator = 1 + (int) (draws() % 8);
    v.rateDenominator = 1 + (int) (draws() % 32);
    v.swing = (float) uniform (draws, 0.25, 0.75);
    v.probability = (float) uniform (draws, 0.0, 1.0);
    v.through = draws() % 2 == 0;
    v.divisions = 2 + (int) (draws() % 31);
    v.sync = draws() % 2 == 0;
    v.stereo = draws() % 2 == 0;
    v.scatter = (float) uniform (draws, 0.0, 1.0);
    v.mix = (float) uniform (draws, 0.0, 1.0);
    v.decay = draws() % 2 == 0 ? 0.0f : (float) uniform (draws, 0.0, 1.0);
    v.pitch = draws() % 2 == 0 ? 0.0f : (float) uniform (draws, -12.0, 12.0);
    v.reverse = draws() % 2 == 0 ? 0.0f : (float) uniform (draws, 0.0, 1.0);
    v.tone = draws() % 2 == 0 ? 0.0f : (float) uniform (draws, -1.0, 1.0);
    v.hold = draws() % 4 == 0;
    const auto layout = draws() % 4;
    c.inputs = layout == 0 ? 1 : 2;
    c.outputs = layout == 1 ? 1 : 2;
    if (c.outputs == 1)
        c.inputs = 1;

    // A window of a few sub-steps, or part of a long one, placed so that sub-steps start in it:
    // somewhere in the song's first two hundred pairs, pre-roll included, sometimes exactly on a
    // sub-step's start.
    const ExactGrid grid (c);
    const auto subStep = (double) grid.pairLength / 2.0;
    c.length = (long long) std::clamp (2.5 * subStep, 3000.0, 40000.0);
    const auto index = (std::int64_t) (draws() % 400) - 6;
    const auto offset = draws() % 3 == 0 ? 0 : (long long) (draws() % (unsigned long long) c.length);
    c.startSample = grid.startOf (index) - offset;
    return c;
}

BlockSizes randomBlockSizes (std::mt19937_64& draws)
{
    BlockSizes sizes;
    switch (draws() % 4)
    {
        case 0: sizes.fixed = pick (draws, { 1, 2, 3, 7, 13, 64, 127, 509, 1021, 4093 }); break;
        case 1: sizes.fixed = 1 + (int) (draws() % largestBlock); break;
        default: sizes.seed = draws(); break;
    }
    return sizes;
}
} // namespace

TEST (EngineGrid, EverySubStepStartsOnceAtItsSampleAndTheTakeIsTheSameAtEveryBlockSize)
{
    std::mt19937_64 draws (20261217);
    for (int k = 0; k < 300; ++k)
    {
        auto c = randomCase (draws);
        const auto sizes = randomBlockSizes (draws);
        // Single samples cost a call each: a shorter window there.
        if (sizes.fixed > 0 && sizes.fixed < 16)
            c.length = std::min<long long> (c.length, 12000);
        SCOPED_TRACE ("random case " + std::to_string (k));
        const auto reference = render (c, { largestBlock, 0 });
        expectSameTake (c, sizes, reference);
        if (testing::Test::HasFatalFailure())
            return;
    }
}

// Cases found by the search above, or from outside, kept once fixed.
TEST (EngineGrid, KnownCasesStartEverySubStepOnceAndRenderAlikeAtEveryBlockSize)
{
    std::vector<GridCase> cases;
    // Tempos where a pair is no whole number of samples, at 48 kHz with the defaults and
    // Probability 50 %: blocks that began on a sub-step's start used to lose its trigger.
    for (const auto bpm : { 108.0, 126.0, 127.0, 132.0, 153.0, 162.0, 165.0 })
    {
        GridCase c;
        c.seed = 7;
        c.bpm = bpm;
        c.length = 4 * 48000;
        c.values.probability = 0.5f;
        cases.push_back (c);
    }

    for (const auto& c : cases)
    {
        const auto reference = render (c, { largestBlock, 0 });
        for (const auto block : { 64, 256, 1000 })
            expectSameTake (c, { block, 0 }, reference);
    }
}
