#include "support/TakeRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

using namespace vandrell;
using take::BlockSizes;

// Under tempo automation the grid follows the positions the host reports: every sub-step starts
// once, within a sample of where the host's own positions put it, at every block size, from any
// bar; hosts that round their positions to ticks still render alike at every block size.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr double ticksPerQuarter = 1920.0;

// A tempo map in musical time, as a DAW keeps it: 100 BPM for the first bar, then a ramp to
// 170 BPM over the next sixteen bars.
double tempoAt (double quarterNotes)
{
    const auto ramp = std::clamp ((quarterNotes - 4.0) / 64.0, 0.0, 1.0);
    return 100.0 + 70.0 * ramp;
}

// A host that reports the tempo at each block's start and moves its position on by the block
// at that tempo, from `startQuarterNotes`; one that counts in ticks rounds the position it
// reports to the nearest tick, and keeps counting from the exact one.
struct RampHost
{
    double startQuarterNotes = 0.0;
    bool roundsToTicks = false;
    std::vector<double>* exactPositions = nullptr; // each block's exact position, in order

    HostPosition operator() (long long, int previousBlock) const
    {
        auto exact = exactPositions->empty() ? startQuarterNotes : exactPositions->back();
        if (! exactPositions->empty())
            exact += (double) previousBlock * tempoAt (exact) / (60.0 * sampleRate);
        exactPositions->push_back (exact);

        HostPosition position;
        position.tempo = tempoAt (exact);
        position.quarterNotes = roundsToTicks ? std::round (exact * ticksPerQuarter) / ticksPerQuarter : exact;
        position.hasMusicalPosition = true;
        position.playing = true;
        return position;
    }
};

// Rate 1/16, swing 60 %: pairs of half a quarter note, sub-step 0 taking 60 % of one.
EngineParameters gridValues()
{
    EngineParameters values;
    values.swing = 0.6f;
    values.probability = 0.5f;
    values.stereo = true;
    values.scatter = 0.7f;
    return values;
}

double subStepStartInQuarters (std::int64_t index, const EngineParameters& values)
{
    const auto pairQuarters = 8.0 * (double) values.rateNumerator / (double) values.rateDenominator;
    const auto pair = (double) (index >= 0 ? index / 2 : (index - 1) / 2);
    return pair * pairQuarters + ((index & 1) != 0 ? (double) values.swing * pairQuarters : 0.0);
}

struct RampTake
{
    take::Take recorded;
    std::vector<double> exactPositions;
};

RampTake playRamp (double startQuarterNotes, bool roundsToTicks, const BlockSizes& sizes, long long length)
{
    RampTake result;
    take::Setup setup;
    setup.values = gridValues();
    setup.length = length;
    setup.sampleRate = sampleRate;
    setup.host = RampHost { startQuarterNotes, roundsToTicks, &result.exactPositions };
    result.recorded = take::record (setup, sizes);
    return result;
}

// Where the host's own positions put each sub-step's start: the first sample whose position,
// moving on from the block's reported one at the block's tempo, reaches it.
void expectEveryStartWithinOfTheHost (const RampTake& ramp, double toleranceSamples, const char* what)
{
    const auto& recorded = ramp.recorded;
    const auto values = gridValues();
    ASSERT_FALSE (recorded.starts.empty());
    for (size_t k = 1; k < recorded.starts.size(); ++k)
        ASSERT_EQ (recorded.starts[k].songIndex, recorded.starts[k - 1].songIndex + 1)
            << what << ": sub-steps lost or doubled after " << recorded.starts[k - 1];

    for (const auto& start : recorded.starts)
    {
        const auto target = subStepStartInQuarters (start.songIndex, values);
        // The block the host's positions put the start in.
        size_t b = 0;
        while (b + 1 < recorded.blocks.size() && ramp.exactPositions[b + 1] <= target)
            ++b;
        const auto& [blockStart, reported] = recorded.blocks[b];
        const auto perSample = reported->tempo / (60.0 * sampleRate);
        const auto hostSample = (double) blockStart + std::ceil ((target - ramp.exactPositions[b]) / perSample);
        EXPECT_NEAR ((double) start.sample, hostSample, toleranceSamples) << what << ": " << start;
    }
}

bool sameDecision (const SubStepDecision& a, const SubStepDecision& b)
{
    return a.songIndex == b.songIndex && a.firesLeft == b.firesLeft && a.firesRight == b.firesRight
           && a.countLeft == b.countLeft && a.countRight == b.countRight && a.pan == b.pan;
}
} // namespace

TEST (EngineTempo, UnderARampEverySubStepStartsOnceWithinASampleOfTheHostsPositions)
{
    const BlockSizes hosts[] = { { 1, 0 }, { 7, 0 }, { 64, 0 }, { 509, 0 }, { 4096, 0 }, { 0, 11 } };
    for (const auto& sizes : hosts)
    {
        for (const auto startQuarterNotes : { 0.0, 32.0 }) // bar 1 and bar 9
        {
            const auto length = sizes.fixed == 1 ? (long long) (2.5 * sampleRate) : (long long) (12 * sampleRate);
            const auto ramp = playRamp (startQuarterNotes, false, sizes, length);
            expectEveryStartWithinOfTheHost (ramp, 1.0,
                                             (sizes.name() + " from " + std::to_string (startQuarterNotes)).c_str());
        }
    }
}

// A host that reports ticks: the grid follows it within the rounding (a tick is 1/1920 of a
// quarter note) and still starts every sub-step once.
TEST (EngineTempo, UnderARampWithRoundedPositionsEverySubStepStartsOnce)
{
    for (const auto& sizes : { BlockSizes { 64, 0 }, BlockSizes { 1000, 0 }, BlockSizes { 0, 5 } })
    {
        const auto ramp = playRamp (0.0, true, sizes, (long long) (12 * sampleRate));
        const auto tickSamples = 60.0 * sampleRate / (100.0 * ticksPerQuarter);
        expectEveryStartWithinOfTheHost (ramp, tickSamples + 1.0, sizes.name().c_str());
    }
}

// Started at bar 9, the ramp decides from there as it did when it played from bar 1.
TEST (EngineTempo, ARampStartedAtBarNineDecidesAsFromBarOne)
{
    for (const auto roundsToTicks : { false, true })
    {
        const auto whole = playRamp (0.0, roundsToTicks, { 512, 0 }, (long long) (24 * sampleRate));
        const auto later = playRamp (32.0, roundsToTicks, { 512, 0 }, (long long) (6 * sampleRate));
        const auto& a = whole.recorded.decisions;
        const auto& b = later.recorded.decisions;
        ASSERT_GT (b.size(), 20u);
        size_t first = 0;
        while (first < a.size() && a[first].songIndex < b.front().songIndex)
            ++first;
        ASSERT_GE (a.size() - first, b.size());
        for (size_t d = 0; d < b.size(); ++d)
            ASSERT_TRUE (sameDecision (a[first + d], b[d])) << "rounded " << roundsToTicks << ", decision " << d;
    }
}

// At a steady tempo a host that rounds to ticks renders alike at every block size and from any bar.
TEST (EngineTempo, RoundedPositionsAtASteadyTempoRenderAlikeAtEveryBlockSizeAndFromAnyBar)
{
    const auto bpm = 123.45;
    const auto roundedHost = [bpm] (long long startSample)
    {
        return [bpm, startSample] (long long done, int)
        {
            const auto exact = (double) (startSample + done) * bpm / (60.0 * sampleRate);
            return HostPosition { bpm, std::round (exact * ticksPerQuarter) / ticksPerQuarter, true, true };
        };
    };

    take::Setup setup;
    setup.values = gridValues();
    setup.length = 20 * (long long) sampleRate;
    setup.host = roundedHost (0);
    const auto reference = take::record (setup, { 4096, 0 });
    for (const auto& sizes : { BlockSizes { 64, 0 }, BlockSizes { 1000, 0 }, BlockSizes { 0, 3 } })
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_EQ (take::record (setup, sizes).output[ch], reference.output[ch]) << sizes.name();

    // From bar 9: the same sub-steps start at the same samples, and after one pair, when the
    // smoothers that started afresh have settled, the same sound.
    const auto barNine = (long long) std::llround (32.0 * 60.0 * sampleRate / bpm);
    auto later = setup;
    later.length = setup.length - barNine;
    later.inputOffset = barNine;
    later.host = roundedHost (barNine);
    const auto fromBarNine = take::record (later, { 1000, 0 });
    ASSERT_FALSE (fromBarNine.starts.empty());
    size_t first = 0;
    while (reference.starts[first].songIndex < fromBarNine.starts.front().songIndex)
        ++first;
    for (size_t k = 0; k < fromBarNine.starts.size(); ++k)
    {
        ASSERT_EQ (fromBarNine.starts[k].songIndex, reference.starts[first + k].songIndex);
        ASSERT_EQ (fromBarNine.starts[k].sample + barNine, reference.starts[first + k].sample);
    }
    const auto settled = (size_t) (60.0 * sampleRate / bpm);
    for (int ch = 0; ch < 2; ++ch)
        for (auto i = settled; i < fromBarNine.output[ch].size(); ++i)
            ASSERT_NEAR (fromBarNine.output[ch][i], reference.output[ch][(size_t) barNine + i], 1.0e-6f)
                << ch << ", " << i;
}

// Blocks the host says nothing about, as LV2 hosts do between changes of the transport, count on:
// a host that reports only now and then renders what one that reports every block does.
TEST (EngineTempo, BlocksWithoutAReportCountOn)
{
    constexpr double bpm = 97.3;
    take::Setup setup;
    setup.values = gridValues();
    setup.length = 8 * (long long) sampleRate;
    setup.inputOffset = 54321;
    setup.host = take::steadyHost (bpm, sampleRate, setup.inputOffset);
    const auto everyBlock = take::record (setup, { 500, 0 });

    const auto steady = setup.host;
    setup.host = [steady] (long long done, int previousBlock) -> std::optional<HostPosition>
    {
        if (done % 5000 == 0)
            return steady (done, previousBlock);
        return std::nullopt;
    };
    const auto nowAndThen = take::record (setup, { 500, 0 });
    EXPECT_EQ (nowAndThen.starts, everyBlock.starts);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (nowAndThen.output[ch], everyBlock.output[ch]);
}
