#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// What one run of the render tool is asked to do, parsed from its command line.
struct RenderOptions
{
    juce::File output;
    juce::File plot; // empty: no plot
    juce::File editor; // empty: no picture of the plug-in window
    bool editorRowOpen = false; // the picture shows the row of 2.1
    juce::File input; // empty: the built-in test signal
    double seconds = 8.0;
    double tempo = 120.0;
    double sampleRate = 48000.0;
    int blockSize = 512;
    std::optional<std::uint64_t> seed; // the instance's seed, for a repeatable render
    int variations = 0; // more than 0: that many renders with consecutive seeds
    std::vector<std::pair<juce::String, float>> parameterValues;
};

// Sample rates the tool renders at, given or read from the input; far beyond them the voice
// buffers alone would take gigabytes.
constexpr double kLowestSampleRate = 8000.0;
constexpr double kHighestSampleRate = 384000.0;

// More renders than anyone would listen to; far beyond it a typing mistake fills the disk.
constexpr int kMostVariations = 1000;

// The file of variation `number` (from 1) of `output`: name-1.wav for name.wav.
juce::File variationFile (const juce::File& output, int number);

// Empty when the rate is one the tool renders at, otherwise why not, naming the rate as `what`.
juce::String sampleRateProblem (const juce::String& what, double sampleRate);

// A number as a user would write it: no exponent, no trailing zeros.
juce::String numberText (double value);

// Parses the arguments (without the program name). Returns the options, or an error text.
std::pair<std::optional<RenderOptions>, juce::String> parseRenderOptions (const juce::StringArray& arguments);

extern const char* const renderUsage;
