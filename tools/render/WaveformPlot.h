#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include "MidiNotes.h"

#include <vector>

// A picture of a render over time: one lane per channel, the output drawn over the input, which
// shows fainter behind it, on a grid of beats and bars with a time axis in seconds; under it, the
// gesture keys held, a row per gesture, when any are.
namespace WaveformPlot
{
constexpr int width = 800;
constexpr int height = 200; // without keys
constexpr int keyRowHeight = 16;

// The height of a picture that shows keys of `gestureRows` gestures.
int heightWith (int gestureRows);

// Where channel 0 (left) or 1 (right) is drawn.
juce::Rectangle<int> lane (int channel);

// Colours of the input's and the output's waveforms, those of the plug-in's own display; the
// input's is drawn at this opacity.
juce::Colour inputColour();
juce::Colour outputColour();
constexpr float inputOpacity = 0.4f;

// Where the row of the n-th gesture played (in the order of the gestures) is drawn.
juce::Rectangle<int> keyRow (int row);

// Draws both buffers, which have the same length, and the keys held; a mono input is drawn in both
// lanes.
juce::Image draw (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, double sampleRate,
                  double tempo, const std::vector<HeldKey>& keys = {});
} // namespace WaveformPlot
