/*
 * Renders stretches of a song through fresh engines and compares the decisions and samples that
 * come out. A Song holds the seed, the host's block sizes, the stretches played and the tempo;
 * play turns it into a Render by reporting the host position, filling the buffer, processing it
 * and collecting the new decisions, block by block. Input and host position are computed from the
 * song sample alone, so two renders can differ only through what the test varied or what the
 * engine carries over. The last test drives the harness directly, as it needs only statistics of
 * the decisions.
 */
#include "support/EngineHarness.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <set>
#include <thread>
#include <vector>

using namespace vandrell;

// Each instance's random decisions follow its seed and the place in the song: the same song
// renders alike at any block size, from any starting place, in a loop, on any thread.
namespace
{
constexpr double rate = 24000.0;
constexpr double bpm = 120.0;
// 24000 * 60 / 120 = 12000, a whole number, so whole bars begin exactly on a sample.
constexpr double samplesPerQuarter = rate * 60.0 / bpm;
constexpr int largestBlock = 4096;

float music (int channel, long long i)
{
    return 0.5f * std::sin (0.021f * (float) i + (float) channel) * std::sin (0.0007f * (float) i)
           + 0.1f * std::sin (0.19f * (float) i);
}

struct Render
{
    // Output of all stretches end to end. An index here equals the song sample only if play began
    // at 0 and never jumped.
    std::vector<float> samples[2];
    std::vector<SubStepDecision> decisions;
    std::vector<long long> decisionBlockStarts; // the song sample of the block each decision came in
};

// Probability 50 % so that the draws matter, apart in stereo, scattered, with through.
void setBusy (EngineHarness& harness)
{
    harness.values.probability = 0.5f;
    harness.values.divisions = 16;
    harness.values.stereo = true;
    harness.values.scatter = 1.0f;
    harness.values.through = true;
}

struct Song
{
    std::uint64_t seed = 1;
    // Receives the number of the block, counted through all stretches, and must not return more
    // than largestBlock.
    std::function<int (int)> blockSize = [] (int) { return 512; };
    // The song samples the host plays, in order; the input follows the song position.
    std::vector<std::pair<long long, long long>> stretches;
    std::function<double (long long)> tempoAt = [] (long long) { return bpm; };
};

// Builds its own harness on each call, so no state passes from one render to the next. Between
// stretches there is no reset: the engine just sees the host's position jump.
Render play (const Song& song)
{
    EngineHarness harness (2, 2, rate, largestBlock, song.seed);
    setBusy (harness);
    harness.engine.reset(); // as hosts do before they play: the smoothers start at their targets

    Render render;
    juce::AudioBuffer<float> buffer (2, largestBlock);
    int block = 0;
    for (const auto& [from, to] : song.stretches)
    {
        // The host's quarter notes, summed block by block at the tempo of each block.
        for (auto position = from; position < to; ++block)
        {
            // The last block is cut short so that a stretch ends exactly at its end sample,
            // whatever the block size.
            const auto n = (int) std::min<long long> (song.blockSize (block), to - position);
            // Summed from song sample 0 in steps of 4096, not in the host's blocks, so every
            // render reports the same value at the same sample. Position 5000 at 120 BPM is (4096
            // + 904) / 12000, about 0.417 quarter notes.
            double quarters = 0.0;
            for (long long s = 0; s < position; s += 4096)
                quarters += (double) std::min<long long> (4096, position - s) * song.tempoAt (s) / (60.0 * rate);
            harness.play (quarters, song.tempoAt (position));

            // The last argument keeps the memory allocated for largestBlock while the size changes
            // from block to block.
            buffer.setSize (2, n, false, false, true);
            // Filled here by song position, so that a loop or a later start gets the input
            // belonging to that place in the song.
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (ch, i, music (ch, position + i));
            const auto before = harness.engine.getDecisionCount();
            harness.process (buffer);
            for (auto d = before; d < harness.engine.getDecisionCount(); ++d)
            {
                // The history is a ring of 256 entries, so decisions have to be fetched after each
                // block, before newer ones replace them.
                render.decisions.push_back (harness.engine.getRecentDecisions()[d % 256]);
                render.decisionBlockStarts.push_back (position);
            }
            for (int ch = 0; ch < 2; ++ch)
                render.samples[ch].insert (render.samples[ch].end(), buffer.getReadPointer (ch),
                                           buffer.getReadPointer (ch) + n);
            position += n;
        }
    }
    return render;
}

long long bars (double count) { return (long long) (count * 4.0 * samplesPerQuarter); }

bool sameDecisions (const SubStepDecision& a, const SubStepDecision& b)
{
    return a.songIndex == b.songIndex && a.firesLeft == b.firesLeft && a.firesRight == b.firesRight
           && a.countLeft == b.countLeft && a.countRight == b.countRight && a.pan == b.pan;
}
} // namespace

TEST (EngineSongRandomness, BlockSizesDoNotChangeAnything)
{
    Song song;
    song.stretches = { { 0, bars (32) } };
    const auto reference = play (song);
    ASSERT_GT (reference.decisions.size(), 200u);

    // The changing sizes add up to 5196 samples every six blocks, so block edges keep falling at
    // new places in the grid.
    const struct
    {
        const char* name;
        std::function<int (int)> blockSize;
    } hosts[] = {
        { "32", [] (int) { return 32; } },
        { "4096", [] (int) { return 4096; } },
        { "a new size every block",
          [] (int block) { return std::array { 1, 700, 64, 4096, 333, 2 }[(size_t) block % 6]; } },
    };
    for (const auto& host : hosts)
    {
        SCOPED_TRACE (host.name);
        song.blockSize = host.blockSize;
        const auto other = play (song);
        // The counts have to agree first, or the loop below could read past the end of the shorter
        // list.
        ASSERT_EQ (other.decisions.size(), reference.decisions.size());
        for (size_t d = 0; d < reference.decisions.size(); ++d)
            ASSERT_TRUE (sameDecisions (other.decisions[d], reference.decisions[d])) << "decision " << d;
        for (int ch = 0; ch < 2; ++ch)
            for (size_t i = 0; i < reference.samples[ch].size(); ++i)
                ASSERT_EQ (other.samples[ch][i], reference.samples[ch][i]) << ch << " " << i;
    }
}

TEST (EngineSongRandomness, StartingLaterDecidesAsTheWholeSongDid)
{
    Song whole;
    whole.stretches = { { 0, bars (16) } };
    Song fromBarNine = whole;
    fromBarNine.stretches = { { bars (8), bars (16) } };
    const auto reference = play (whole);
    const auto later = play (fromBarNine);

    // From the first sub-step of bar 9 on, the same decisions.
    ASSERT_FALSE (later.decisions.empty());
    // Finds where the later render joins the whole one. This relies on songIndex never falling
    // within a single stretch.
    size_t first = 0;
    while (first < reference.decisions.size()
           && reference.decisions[first].songIndex < later.decisions.front().songIndex)
        ++first;
    ASSERT_EQ (reference.decisions.size() - first, later.decisions.size());
    for (size_t d = 0; d < later.decisions.size(); ++d)
        ASSERT_TRUE (sameDecisions (later.decisions[d], reference.decisions[first + d])) << d;

    // After one more pair (1/16 at 120 BPM: 3000 samples), only the smoothers' glides from
    // another starting state may differ, and they have settled.
    const auto offset = (size_t) bars (8);
    // Sample i of the later render is song sample 384000 + i, so the comparison starts at 387000
    // in the reference.
    for (int ch = 0; ch < 2; ++ch)
        for (size_t i = 3000; i < later.samples[ch].size(); ++i)
            ASSERT_NEAR (later.samples[ch][i], reference.samples[ch][offset + i], 1.0e-6f) << ch << ", " << i;
}

TEST (EngineSongRandomness, ALoopDecidesAlikeInEveryPass)
{
    Song loop;
    const auto start = bars (4), end = bars (8), length = end - start;
    loop.stretches = { { start, end }, { start, end }, { start, end }, { start, end } };
    const auto render = play (loop);

    ASSERT_EQ (render.decisions.size() % 4, 0u);
    const auto perPass = render.decisions.size() / 4;
    ASSERT_GT (perPass, 20u);
    for (size_t pass = 1; pass < 4; ++pass)
        for (size_t d = 0; d < perPass; ++d)
            ASSERT_TRUE (sameDecisions (render.decisions[pass * perPass + d], render.decisions[d]))
                << pass << ", " << d;

    // Passes 2 and 3 are compared with pass 1, not with pass 0: the first pass starts from a reset
    // engine, while the others follow straight on from the end of the loop.
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto& s = render.samples[ch];
        const auto pass = [&] (long long k)
        { return std::vector<float> (s.begin() + k * length, s.begin() + (k + 1) * length); };
        EXPECT_EQ (pass (2), pass (1));
        EXPECT_EQ (pass (3), pass (1));
    }
}

TEST (EngineSongRandomness, TempoAutomationRendersAlikeTwice)
{
    Song song;
    song.stretches = { { 0, bars (8) } };
    // Swings between 30 and 150 BPM. bars still counts at 120 BPM, so the render is 384000 samples
    // long whatever this returns.
    song.tempoAt = [] (long long sample) { return 90.0 + 60.0 * std::sin ((double) sample / 40000.0); };
    const auto first = play (song);
    const auto second = play (song);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (first.samples[ch], second.samples[ch]);
    EXPECT_GT (first.decisions.size(), 20u);
}

TEST (EngineSongRandomness, InstancesOnTwoThreadsAreEachAsAlone)
{
    Song a, b;
    a.seed = 11;
    b.seed = 12;
    a.stretches = b.stretches = { { 0, bars (8) } };
    const auto aloneA = play (a);
    const auto aloneB = play (b);

    // Each thread writes only its own Render and builds its own harness; the joins have to come
    // before the results are read.
    Render togetherA, togetherB;
    std::thread first ([&] { togetherA = play (a); });
    std::thread second ([&] { togetherB = play (b); });
    first.join();
    second.join();

    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (togetherA.samples[ch], aloneA.samples[ch]);
        EXPECT_EQ (togetherB.samples[ch], aloneB.samples[ch]);
        // Different seeds have to sound different, otherwise the comparisons above could not tell
        // the two instances apart.
        EXPECT_NE (aloneA.samples[ch], aloneB.samples[ch]);
    }
    EXPECT_EQ (play (a).samples[0], aloneA.samples[0]);
}

// Over many sub-steps the share that fires is the Probability, and every repeat count the
// setting can reach turns up.
TEST (EngineSongRandomness, FiringShareAndRepeatCountsFollowTheSettings)
{
    for (const auto probability : { 0.1f, 0.5f, 0.9f })
    {
        SCOPED_TRACE (probability);
        // Rate 1/32 at 300 BPM and 8 kHz: 400-sample sub-steps; 100,000 of them.
        EngineHarness harness (2, 2, 8000.0, 4000, 2024);
        harness.values.rateDenominator = 32;
        harness.values.divisions = 5;
        harness.values.probability = probability;
        harness.values.stereo = true;

        juce::AudioBuffer<float> buffer (2, 4000);
        buffer.clear();
        std::uint64_t fired = 0, seen = 0;
        std::set<int> counts;
        // Every decision adds two to seen, one for each channel, so the loop ends after at least
        // 100,000 decisions. The input is silent from the start, since only the decisions are
        // examined.
        for (long long position = 0; seen < 200000; position += 4000)
        {
            // One block of 4000 samples is 2.5 quarter notes at 300 BPM.
            harness.play ((double) position * 300.0 / (60.0 * 8000.0), 300.0);
            const auto before = harness.engine.getDecisionCount();
            harness.process (buffer);
            for (auto d = before; d < harness.engine.getDecisionCount(); ++d)
            {
                const auto& decision = harness.engine.getRecentDecisions()[d % 256];
                fired += (decision.firesLeft ? 1u : 0u) + (decision.firesRight ? 1u : 0u);
                seen += 2;
                // A count is recorded only for a channel that fired; the count of a silent one
                // says nothing about the range.
                for (const auto& [fires, count] : { std::pair { decision.firesLeft, decision.countLeft },
                                                    std::pair { decision.firesRight, decision.countRight } })
                    if (fires)
                        counts.insert (count);
            }
        }
        // For 200,000 independent draws at 0.5 the standard deviation is about 0.0011, so 0.01 is
        // a wide margin, and the fixed seed repeats the same draws in each run.
        EXPECT_NEAR ((double) fired / (double) seen, probability, 0.01);
        // Divisions 5 without Sync: counts 2 to 5.
        EXPECT_EQ (counts, (std::set<int> { 2, 3, 4, 5 }));
    }
}
