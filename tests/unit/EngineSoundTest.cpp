#include "support/EngineHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

using namespace vandrell;

namespace
{
constexpr double rate = 8000.0;
constexpr int blockSize = 256;

float music (int channel, long long i)
{
    return 0.5f * std::sin (0.05f * (float) i + (float) channel) + 0.25f * std::sin (0.0031f * (float) i);
}

// Runs `blocks` blocks of the generator through the engine and returns the decisions they made.
std::vector<SubStepDecision> runBlocks (EngineHarness& harness, int blocks,
                                        const std::function<float (int, long long)>& input,
                                        std::vector<float>* output = nullptr)
{
    std::vector<SubStepDecision> decisions;
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int block = 0; block < blocks; ++block)
    {
        const auto before = harness.engine.getDecisionCount();
        harness.process (buffer, input);
        for (auto d = before; d < harness.engine.getDecisionCount(); ++d)
            decisions.push_back (harness.engine.getRecentDecisions()[d % Engine::kDecisionHistory]);
        if (output != nullptr)
            output->insert (output->end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
    }
    return decisions;
}

// Fast sub-steps: 1/32 at 960 BPM are 15.6 ms, 125 samples at 8 kHz.
void setFastGrid (EngineHarness& harness)
{
    harness.values.rateDenominator = 32;
    harness.stop (960.0);
}
} // namespace

TEST (EngineSound, ReverseTurnsItsShareOfFiredSubStepsAndNoOtherDecision)
{
    for (const auto share : { 0.1f, 0.5f, 0.9f })
    {
        SCOPED_TRACE (share);
        EngineHarness plain (2, 2, rate, blockSize, 42), reversing (2, 2, rate, blockSize, 42);
        for (auto* harness : { &plain, &reversing })
        {
            setFastGrid (*harness);
            harness->values.stereo = true;
            harness->values.probability = 0.7f;
        }
        reversing.values.reverse = share;

        // 10,000 sub-steps or more at 125 samples each.
        constexpr int blocks = 10000 * 125 / blockSize + 10;
        const auto expected = runBlocks (plain, blocks, music);
        const auto decisions = runBlocks (reversing, blocks, music);
        ASSERT_EQ (decisions.size(), expected.size());
        ASSERT_GE (decisions.size(), 10000u);

        int fired = 0, reversed = 0;
        for (size_t d = 0; d < decisions.size(); ++d)
        {
            const auto& a = decisions[d];
            const auto& b = expected[d];
            ASSERT_TRUE (a.firesLeft == b.firesLeft && a.firesRight == b.firesRight && a.countLeft == b.countLeft
                         && a.countRight == b.countRight && a.pan == b.pan)
                << "decision " << d;
            ASSERT_FALSE (b.reversedLeft || b.reversedRight);
            // Only a fired channel can play backwards.
            ASSERT_TRUE (a.firesLeft || ! a.reversedLeft);
            ASSERT_TRUE (a.firesRight || ! a.reversedRight);
            fired += (a.firesLeft ? 1 : 0) + (a.firesRight ? 1 : 0);
            reversed += (a.reversedLeft ? 1 : 0) + (a.reversedRight ? 1 : 0);
        }
        EXPECT_NEAR ((double) reversed / (double) fired, (double) share, 0.02);
    }
}

TEST (EngineSound, HoldFiresEverySubStepAndReplaysWhatItHoldsWhateverComesIn)
{
    // Probability 0: only Hold makes anything fire.
    const auto holding = [] (std::uint64_t seed)
    {
        auto harness = std::make_unique<EngineHarness> (2, 2, rate, blockSize, seed);
        setFastGrid (*harness);
        harness->values.probability = 0.0f;
        harness->values.hold = true;
        harness->engine.reset(); // Mix starts at its target, so no dry input leaks in
        return harness;
    };
    auto first = holding (1), second = holding (1);

    // The first sub-step of each voice captures, since neither holds anything yet.
    const auto start = runBlocks (*first, 8, music);
    runBlocks (*second, 8, music);
    ASSERT_GE (start.size(), 4u);
    EXPECT_TRUE (start[0].firesLeft && ! start[0].heldLeft);
    EXPECT_TRUE (start[1].firesLeft && ! start[1].heldLeft);
    for (size_t d = 2; d < start.size(); ++d)
        EXPECT_TRUE (start[d].firesLeft && start[d].heldLeft) << d;

    // From here the input is two different noises: a held replay lets neither through.
    std::mt19937 generatorA (1), generatorB (2);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<float> outputA, outputB;
    const auto held = runBlocks (
        *first, 40, [&] (int, long long) { return noise (generatorA); }, &outputA);
    runBlocks (
        *second, 40, [&] (int, long long) { return noise (generatorB); }, &outputB);
    for (const auto& decision : held)
        ASSERT_TRUE (decision.heldLeft && decision.heldRight && decision.countLeft >= 1);
    // The sub-step that was playing when the noise came in is over within two blocks.
    for (size_t i = 2 * blockSize; i < outputA.size(); ++i)
        ASSERT_EQ (outputA[i], outputB[i]) << i;
    EXPECT_GT (*std::max_element (outputA.begin(), outputA.end()), 0.1f);

    // Hold off: back to the probability at the next sub-step, which here fires nothing.
    first->values.hold = false;
    const auto after = runBlocks (*first, 4, music);
    for (const auto& decision : after)
        EXPECT_FALSE (decision.firesLeft || decision.heldLeft);
}

TEST (EngineSound, ToneFiltersOnlyTheWetSignal)
{
    // Mix 0: the dry signal alone, exactly, whatever the filter does to the wet one.
    EngineHarness harness (2, 2, rate, blockSize);
    harness.values.mix = 0.0f;
    harness.values.tone = -1.0f;
    harness.engine.reset();
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int block = 0; block < 20; ++block)
    {
        harness.process (buffer, music);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_EQ (buffer.getSample (ch, i), music (ch, harness.elapsed - blockSize + i)) << block;
    }
}
