#pragma once

#include "plugin/PluginProcessor.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

// libFuzzer's entry points, which each fuzzer defines.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

// What the fuzzers insist on after every input. A broken rule aborts, which libFuzzer reports as a
// crash together with the input.
namespace fuzz
{
inline void fail (const char* what)
{
    std::fprintf (stderr, "broken rule: %s\n", what);
    std::abort();
}

// JUCE's message manager stays for the whole run; destroying it at exit would race the fuzzer's own
// shutdown, and it is reachable, so the leak checker does not count it.
inline void initialiseJuce()
{
    static auto* juceInitialiser = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juceInitialiser);
}

// The plain values the engine would read, each required to be a finite number inside its range.
inline std::vector<float> usableValues (VandrellTemplateAudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        const auto value = processor.parameters.getRawParameterValue (ranged->getParameterID())->load();
        const auto& range = ranged->getNormalisableRange();
        if (! std::isfinite (value) || value < range.start || value > range.end)
            fail ("a parameter value is not finite or outside its range");
        values.push_back (ranged->getValue());
    }
    return values;
}

// Normalised values agree up to the rounding of one more conversion to text and back.
inline void requireSameValues (const std::vector<float>& expected, const std::vector<float>& actual)
{
    for (size_t i = 0; i < expected.size(); ++i)
        if (std::abs (expected[i] - actual[i]) > 1.0e-6f)
            fail ("a saved value did not come back");
}
} // namespace fuzz
