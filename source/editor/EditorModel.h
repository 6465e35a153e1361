#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vandrell
{
class GestureKeyboard;
class InstanceEdits;
class InstanceSeed;
struct DisplayState;
class PreferenceManager;
class PresetManager;

// What the window works on: the parameters, the presets and the preferences it changes, the
// engine's display state, which it only reads, and the instance's seed, which the row of 2.1
// shows (without one, that row cannot be opened), and its undo history and A/B compare (without
// them, the header has no buttons for them), and the gesture keys it plays (without them, no keys).
struct EditorModel
{
    juce::AudioProcessorValueTreeState& parameters;
    PresetManager& presets;
    PreferenceManager& preferences;
    const DisplayState& display;
    InstanceSeed* seed = nullptr;
    InstanceEdits* edits = nullptr;
    GestureKeyboard* gestures = nullptr;
};
} // namespace vandrell
