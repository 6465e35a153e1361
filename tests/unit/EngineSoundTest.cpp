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

TEST (EngineSound, HoldKeepsTheOutputRepeatingTheHeldSlicesWhenTheInputTurnsToNoise)
{
    // From the song's start a pair of sub-steps is one second (1/4 at 120 BPM), the first
    // sub-step starting at sample 0; Sync repeats each slice 2 to 32 times.
    constexpr int pair = (int) rate, subStep = pair / 2;
    EngineHarness harness (2, 2, rate, blockSize, 5);
    harness.values.rateDenominator = 4;
    harness.values.sync = true;
    harness.values.hold = true;
    harness.engine.reset(); // Mix starts at its target: the output is the wet signal alone

    std::vector<float> output;
    std::vector<SubStepDecision> decisions;
    const auto playBlocks = [&] (int blocks, const SignalGenerator& input)
    {
        for (int block = 0; block < blocks; ++block)
        {
            harness.play ((double) harness.elapsed * 2.0 / rate, 120.0);
            const auto more = runBlocks (harness, 1, input, &output);
            decisions.insert (decisions.end(), more.begin(), more.end());
        }
    };

    // Music for three pairs and a little more: the first pair captures, the next ones replay.
    playBlocks (3 * pair / blockSize + 1, music);
    ASSERT_GE (decisions.size(), 6u);
    ASSERT_FALSE (decisions[0].heldLeft || decisions[1].heldLeft);
    ASSERT_TRUE (decisions[2].heldLeft && decisions[3].heldLeft);
    // The noise comes in part way through a held sub-step.
    const auto noiseStart = (int) output.size();
    ASSERT_NE (noiseStart % subStep, 0);
    std::mt19937 generator (9);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    playBlocks (5 * pair / blockSize, [&] (int, long long) { return noise (generator); });

    // The first sub-step's slice, as long as the voice captured it, plays whole again and again.
    const auto slice = (int) (0.5f / (float) decisions[0].countLeft * (float) rate);
    const auto plays = decisions[2].countLeft;
    ASSERT_GE (plays, 2);
    ASSERT_LE (plays * slice, subStep);
    for (int k = 0; k < plays; ++k)
        for (int i = 0; i < slice; ++i)
            ASSERT_EQ (output[(size_t) (pair + k * slice + i)], output[(size_t) i]) << "play " << k << ", " << i;

    // From the first held pair on, through the change to noise, every pair is the one before.
    for (auto i = (size_t) (2 * pair); i < output.size(); ++i)
        ASSERT_EQ (output[i], output[i - pair]) << i;
    EXPECT_GT (*std::max_element (output.begin() + noiseStart, output.end()), 0.1f);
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

// A held slice longer than the sub-steps it now fills (the rate made shorter while holding) is
// cut with a fade at each sub-step's end, never broken off mid-waveform when its voice starts
// again: the output moves no faster than the sine it holds.
TEST (EngineSound, AHeldSliceLongerThanItsSubStepIsCutWithAFade)
{
    constexpr double sampleRate = 48000.0;
    constexpr double pi = 3.14159265358979323846;
    constexpr double frequency = 220.0;
    const auto sine = [] (int, long long i)
    { return 0.5f * (float) std::sin (2.0 * pi * frequency * (double) i / sampleRate); };
    const auto largestStep = 0.5 * 2.0 * pi * frequency / sampleRate;

    struct Change
    {
        const char* name;
        int rateNumerator, rateDenominator;
        float swing;
        double tempo;
    };
    // Held at 3/16, 120 BPM: slices of 9000 samples, two to a sub-step.
    const Change changes[] = {
        { "rate", 1, 32, 0.5f, 120.0 },
        { "tempo", 3, 16, 0.5f, 400.0 },
        { "swing", 1, 16, 0.25f, 120.0 },
    };
    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.name);
        EngineHarness harness (2, 2, sampleRate, 512);
        harness.values.rateNumerator = 3;
        harness.values.divisions = 2;
        harness.values.sync = true;
        harness.values.hold = true;
        harness.engine.reset();
        juce::AudioBuffer<float> buffer (2, 512);
        long long done = 0;
        double quarterNotes = 0.0;
        const auto playFor = [&] (double seconds, double tempo, std::vector<float>* output)
        {
            for (const auto end = done + (long long) (seconds * sampleRate); done < end; done += 512)
            {
                harness.play (quarterNotes, tempo);
                quarterNotes += 512.0 * tempo / (60.0 * sampleRate);
                harness.process (buffer, sine);
                if (output != nullptr)
                    output->insert (output->end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
            }
        };
        playFor (1.0, 120.0, nullptr);

        harness.values.rateNumerator = change.rateNumerator;
        harness.values.rateDenominator = change.rateDenominator;
        harness.values.swing = change.swing;
        std::vector<float> output;
        playFor (2.0, change.tempo, &output);

        double largest = 0.0;
        for (size_t i = 1; i < output.size(); ++i)
            largest = std::max (largest, (double) std::abs (output[i] - output[i - 1]));
        // A fade in and a fade out at once add at most 0.5 / 240 a sample each to the sine's own
        // steps; a play broken off mid-waveform steps by up to the sine's amplitude.
        EXPECT_LE (largest, largestStep + 2.0 * 0.5 / 240.0);
        EXPECT_GT (*std::max_element (output.begin(), output.end()), 0.3f);
    }
}
