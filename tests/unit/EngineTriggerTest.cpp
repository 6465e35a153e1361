#include "engine/RandomSource.h"
#include "engine/Smoothers.h"
#include "support/EngineHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace vandrell;

namespace
{
// Rate 1/4 at 120 BPM and 8 kHz: 8000-sample pairs, 4000 samples per quarter note. Every sub-step
// boundary below falls on the start of a 500-sample block.
constexpr double sampleRate = 8000.0;
constexpr int blockSize = 500;
constexpr double samplesPerQuarter = 4000.0;
constexpr int pairLength = 8000;

struct SubStep
{
    long long start;
    int length;
    int slice; // samples; Sync with Divisions 2 always repeats it twice, which fills the sub-step
    bool fires;
};

// A fired sub-step's voice is heard through both repeats except on each repeat's first sample,
// which the capture fade-in takes with gain 0.
bool voiceSounds (const SubStep& subStep, long long i)
{
    const auto k = i - subStep.start;
    return subStep.fires && k < 2 * subStep.slice && k % subStep.slice != 0;
}

// Through lets the input in except while the sub-step's own voice is still active after a frame,
// which is every frame of its two repeats but the very last.
float throughGate (const SubStep& subStep, long long i)
{
    return subStep.fires && i - subStep.start < 2 * subStep.slice - 1 ? 0.0f : 1.0f;
}

struct Output
{
    std::vector<float> channels[2];
};

// Plays a constant input of 1 from the start of bar 1 through a stereo engine with repeat
// counts of 2 and no scatter, fully wet, with the given seed.
Output play (float swing, bool through, bool stereo, unsigned int seed, long long samples,
             const std::function<float (long long)>& probabilityAt)
{
    EngineHarness harness (2, 2, sampleRate, blockSize, seed);
    harness.values.rateNumerator = 1;
    harness.values.rateDenominator = 4;
    harness.values.sync = true;
    harness.values.divisions = 2;
    harness.values.swing = swing;
    harness.values.through = through;
    harness.values.stereo = stereo;
    harness.values.scatter = 0.0f;
    harness.values.mix = 1.0f;
    harness.engine.reset(); // the smoothers start at their targets

    Output output;
    juce::AudioBuffer<float> buffer (2, blockSize);
    while (harness.elapsed < samples)
    {
        harness.values.probability = probabilityAt (harness.elapsed);
        harness.play ((double) harness.elapsed / samplesPerQuarter, 120.0);
        harness.process (buffer, [] (int, long long) { return 1.0f; });
        for (int ch = 0; ch < 2; ++ch)
            output.channels[ch].insert (output.channels[ch].end(), buffer.getReadPointer (ch),
                                        buffer.getReadPointer (ch) + blockSize);
    }
    return output;
}

void expectVoices (const std::vector<float>& wet, const std::vector<SubStep>& subSteps)
{
    for (const auto& subStep : subSteps)
        for (auto i = subStep.start; i < subStep.start + subStep.length; ++i)
            ASSERT_EQ (wet[(size_t) i] > 0.0f, voiceSounds (subStep, i))
                << "sub-step from " << subStep.start << ", sample " << i << ": " << wet[(size_t) i];
}
} // namespace

TEST (EngineTriggers, SwingSizesEachSubStepsSliceAndThroughGivesWayExactlyToItsVoice)
{
    struct Case
    {
        float swing;
        int firstLength, firstSlice, secondSlice;
    };
    // Pairs of 8000 samples: the first sub-step takes the Swing share, the second the rest.
    const Case cases[] = {
        { 0.25f, 2000, 1000, 3000 },
        { 0.75f, 6000, 3000, 1000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.swing);

        // Everything fires in even pairs, nothing in odd ones, so that the gate also opens.
        constexpr int pairs = 4;
        const auto probabilityAt = [] (long long i) { return (i / pairLength) % 2 == 0 ? 1.0f : 0.0f; };
        std::vector<SubStep> subSteps;
        for (int pair = 0; pair < pairs; ++pair)
        {
            const auto start = (long long) pair * pairLength;
            const auto fires = pair % 2 == 0;
            subSteps.push_back ({ start, c.firstLength, c.firstSlice, fires });
            subSteps.push_back ({ start + c.firstLength, pairLength - c.firstLength, c.secondSlice, fires });
        }

        const auto samples = (long long) pairs * pairLength;
        const auto wet = play (c.swing, false, false, 1, samples, probabilityAt);
        const auto withThrough = play (c.swing, true, false, 1, samples, probabilityAt);

        // The through signal is the input (1) times the gate after the engine's 400 Hz smoothing.
        std::vector<float> gate;
        for (const auto& subStep : subSteps)
            for (auto i = subStep.start; i < subStep.start + subStep.length; ++i)
                gate.push_back (throughGate (subStep, i));
        TwoPoleSmoother smoother;
        smoother.prepare ((float) sampleRate);
        smoother.process (gate.data(), (int) gate.size());

        for (int ch = 0; ch < 2; ++ch)
        {
            SCOPED_TRACE (ch == 0 ? "left" : "right");
            expectVoices (wet.channels[ch], subSteps);
            for (size_t i = 0; i < (size_t) samples; ++i)
                ASSERT_NEAR (withThrough.channels[ch][i] - wet.channels[ch][i], gate[i], 1.0e-6f) << "sample " << i;
        }
    }
}

TEST (EngineTriggers, SubStepsFireAsTheDrawsOfTheirPlaceInTheSongDecide)
{
    // Swing 50 %: sub-steps of 4000 samples, slices of 2000, from the song's start.
    constexpr int subStepCount = 24;
    constexpr int length = pairLength / 2;
    constexpr float probability = 0.5f;
    constexpr unsigned int seed = 7;

    for (const auto stereo : { false, true })
    {
        SCOPED_TRACE (stereo ? "stereo" : "linked");

        // Sub-step n of the song decides with the draws of song index n: the left (in linked mode
        // the only) fire decision, and in Stereo mode the right one.
        RandomSource random (seed);
        std::vector<SubStep> left, right;
        for (int n = 0; n < subStepCount; ++n)
        {
            const auto& draws = random.atSongIndex (n);
            const auto leftFires = draws.fireLeft <= probability;
            const auto rightFires = stereo ? draws.fireRight <= probability : leftFires;
            left.push_back ({ (long long) n * length, length, length / 2, leftFires });
            right.push_back ({ (long long) n * length, length, length / 2, rightFires });
        }

        // The seed must give a pattern that tells the orders apart.
        int leftFired = 0, differing = 0;
        for (int n = 0; n < subStepCount; ++n)
        {
            leftFired += left[(size_t) n].fires ? 1 : 0;
            differing += left[(size_t) n].fires != right[(size_t) n].fires ? 1 : 0;
        }
        ASSERT_GT (leftFired, 0);
        ASSERT_LT (leftFired, subStepCount);
        if (stereo)
        {
            ASSERT_GT (differing, 0);
        }

        const auto wet = play (0.5f, false, stereo, seed, (long long) subStepCount * length,
                               [] (long long) { return probability; });
        {
            SCOPED_TRACE ("left");
            expectVoices (wet.channels[0], left);
        }
        {
            SCOPED_TRACE ("right");
            expectVoices (wet.channels[1], right);
        }
    }
}
