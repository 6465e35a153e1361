#pragma once

#include <juce_core/juce_core.h>

namespace vandrell
{
const juce::String kManufacturer { "Vandrell" };
const juce::String kProductName { "Quobble v2" };
// JUCE's definition of the version juce_add_plugin gives the plug-in: project()'s in CMakeLists.txt.
const juce::String kProductVersion { JucePlugin_VersionString };
} // namespace vandrell
