#pragma once

#include "offline/AudioFiles.h"
#include "offline/OfflineRender.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// The rate of the built-in signal when none is given.
constexpr double kDefaultSampleRate = 48000.0;

// What one run of the render tool is asked to do, parsed from its command line.
struct RenderOptions
{
    juce::File output;
    juce::File plot; // empty: no plot
    juce::File spectrum; // empty: no picture of the spectrum
    juce::File editor; // empty: no picture of the plug-in window
    bool editorRowOpen = false; // the picture shows the row of 2.1
    bool editorKeysOpen = false; // the picture shows the gesture keys
    std::vector<int> heldKeys; // gesture keys held through the whole render, as in the window
    juce::File input; // empty: the built-in test signal
    double seconds = 8.0;
    double tempo = 120.0;
    std::optional<double> sampleRate; // the rate to render at; an input is converted to it
    int blockSize = 512;
    vandrell::HostTransport transport = vandrell::HostTransport::playingFromBarOne;
    int bitsPerSample = 24; // 24-bit integer or 32-bit float samples
    std::optional<std::uint64_t> seed; // the instance's seed, for a repeatable render
    int variations = 0; // more than 0: that many renders with consecutive seeds
    std::vector<std::pair<juce::String, float>> parameterValues;
};

using vandrell::kHighestSampleRate;
using vandrell::kLowestSampleRate;
using vandrell::numberText;
using vandrell::sampleRateProblem;

// More renders than anyone would listen to; far beyond it a typing mistake fills the disk.
constexpr int kMostVariations = 1000;

// The file of variation `number` (from 1) of `output`: name-1.wav for name.wav.
juce::File variationFile (const juce::File& output, int number);

// Parses the arguments (without the program name). Returns the options, or an error text.
std::pair<std::optional<RenderOptions>, juce::String> parseRenderOptions (const juce::StringArray& arguments);

extern const char* const renderUsage;
