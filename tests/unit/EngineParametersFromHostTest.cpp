// The processor hands the host's parameter values to the engine: each in its own field and scale.
#include "parameters/ParameterIds.h"
#include "support/EngineHarness.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

using namespace vandrell;
using Set = juce::AudioChannelSet;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int blocks = 140; // a second and a half: two bars at 120 BPM
constexpr std::uint64_t seed = 31;

// Notes that change pitch and level every eighth, so that every treatment of a repeat shows.
float input (int channel, long long i)
{
    const auto note = (int) (i / 12000);
    const auto since = (float) (i % 12000) / 48000.0f;
    const auto pitch = 0.02f + 0.011f * (float) ((note * 3 + channel) % 5);
    return 0.6f * std::exp (-6.0f * since) * std::sin (pitch * (float) (i % 12000));
}

bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}

// One setting as the host sets it (ID and real value) and as the engine takes it.
struct Setting
{
    const juce::String* id;
    float real;
    std::function<void (EngineParameters&)> inEngine;
};

// Both channels of the harness played from the song's start, block after block.
template <typename Harness>
std::vector<float> playFromStart (Harness& harness)
{
    std::vector<float> output;
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int block = 0; block < blocks; ++block)
    {
        harness.play (block * blockSize / 24000.0, 120.0);
        harness.process (buffer, input);
        for (int ch = 0; ch < 2; ++ch)
            output.insert (output.end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + blockSize);
    }
    return output;
}

// The processor's output with the settings, played from the song's start.
std::vector<float> renderProcessor (const std::vector<Setting>& settings)
{
    ProcessorHarness harness (Set::stereo(), Set::stereo(), rate, blockSize);
    harness.processor.setSeed (seed);
    for (const auto& setting : settings)
        harness.set (*setting.id, setting.real);

    return playFromStart (harness);
}

// The engine's output with the settings given to it directly.
std::vector<float> renderEngine (const std::vector<Setting>& settings)
{
    EngineHarness harness (2, 2, rate, blockSize, seed);
    for (const auto& setting : settings)
        setting.inEngine (harness.values);

    return playFromStart (harness);
}
} // namespace

TEST (EngineParametersFromHost, TheParametersOf21ReachTheEngineInTheirScale)
{
    // Real values that the parameters hold exactly, so that the engine's values are exact too.
    const Setting decay { &kParameter_Decay, 25.0f, [] (EngineParameters& v) { v.decay = 0.25f; } };
    const Setting pitch { &kParameter_Pitch, -3.0f, [] (EngineParameters& v) { v.pitch = -3.0f; } };
    const Setting reverse { &kParameter_Reverse, 50.0f, [] (EngineParameters& v) { v.reverse = 0.5f; } };
    const Setting lowPass { &kParameter_Tone, -50.0f, [] (EngineParameters& v) { v.tone = -0.5f; } };
    const Setting highPass { &kParameter_Tone, 25.0f, [] (EngineParameters& v) { v.tone = 0.25f; } };
    const Setting hold { &kParameter_Hold, 1.0f, [] (EngineParameters& v) { v.hold = true; } };
    // Repeats that fire only now and then, so that Hold changes which sub-steps play.
    const Setting probability { &kParameter_Probability, 50.0f, [] (EngineParameters& v) { v.probability = 0.5f; } };

    const struct
    {
        const char* name;
        std::vector<Setting> settings;
    } cases[] = {
        { "Decay", { decay } },
        { "Pitch", { pitch } },
        { "Reverse", { reverse } },
        { "Tone, low-pass", { lowPass } },
        { "Tone, high-pass", { highPass } },
        { "Hold", { probability, hold } },
        { "all five", { decay, pitch, reverse, lowPass, hold } },
    };

    const auto atDefaults = renderProcessor ({});
    ASSERT_TRUE (sameBits (atDefaults, renderEngine ({})));
    const auto atHalfProbability = renderProcessor ({ probability });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto fromProcessor = renderProcessor (c.settings);
        // The setting changes the sound (else this case could not tell a wrong field or scale)...
        EXPECT_NE (fromProcessor, c.settings.front().id == &kParameter_Probability ? atHalfProbability : atDefaults);
        // ...and the processor plays exactly what the engine plays with the values it should take.
        EXPECT_TRUE (sameBits (fromProcessor, renderEngine (c.settings)));
    }
}
