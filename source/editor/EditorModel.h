#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vandrell
{
struct DisplayState;
class PreferenceManager;
class PresetManager;

// What the window works on: the parameters, the presets and the preferences it changes, and the
// engine's display state, which it only reads.
struct EditorModel
{
    juce::AudioProcessorValueTreeState& parameters;
    PresetManager& presets;
    PreferenceManager& preferences;
    const DisplayState& display;
};
} // namespace vandrell
