#pragma once

#include "plugin/ProductIdentity.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vandrell
{
// A wildcard pattern, used as is for listing and for the file dialogs.
const juce::String kPresetExtension { "*.qp" };

// Kept with "/" separators on every platform; juce::File makes native paths (and expands "~") from them.
#if JUCE_WINDOWS
const juce::String kProductPresetPath { "C:/Program Files/Common Files/" + kManufacturer + "/" + kProductName
                                        + "/Presets" };
#else
const juce::String kProductPresetPath { "~/.local/share/" + kManufacturer + "/" + kProductName + "/Presets" };
#endif
const juce::String kDefaultPresetPath { kProductPresetPath + "/Factory/Default.qp" };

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
