#pragma once

#include "identity/ProductIdentity.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vandrell
{
// A wildcard pattern, used as is for listing and for the file dialogs.
const juce::String kPresetExtension { "*.qp" };

// Where the plug-in looks for its presets: the folder that holds "Factory" and "User". Kept with "/"
// separators on every platform; juce::File makes native paths (and expands "~") from them.
// On Windows it is the product's folder in the system's Common Files folder, wherever that is (the
// installer puts the presets there); elsewhere the user's own folder.
juce::String productPresetPath();
// The factory preset a new instance starts at.
juce::String defaultPresetPath();

// The preset root for a Common Files folder as Windows names it (native separators, any drive or
// share): the product's folder in it, with "/" separators. Without a folder (the system could not
// name it), the one on C:. Pure, so every platform tests it.
juce::String presetRootInCommonFiles (const juce::String& commonFilesFolder);

// What a preset file offers to a load. Only a file of another product earns the user a warning;
// anything else that cannot be loaded is passed over in silence.
struct PresetReading
{
    bool belongsToAnotherProduct = false;
    juce::ValueTree parameterTree; // invalid unless the file can be loaded
};

PresetReading readPresetFile (const juce::File& file);

// Writes the current parameters as a preset through a temporary file, so a failed write leaves the
// target as it was. Returns whether the write succeeded.
bool writePresetFile (juce::AudioProcessorValueTreeState& parameters, const juce::File& file);
} // namespace vandrell
