#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

// A picture of a render's spectrum: the power of the left channel's output (after its first half
// second, where it is longer than a second) over frequency, 0 Hz to half the sample rate, in dB
// below its strongest component down to -120 dB, with the input's spectrum fainter behind it.
namespace SpectrumPlot
{
constexpr int width = 800;
constexpr int height = 200;
constexpr double floorDecibels = -120.0;

juce::Rectangle<int> plotArea();

juce::Image draw (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, double sampleRate);
} // namespace SpectrumPlot
