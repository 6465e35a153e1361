/*
 * Names the product for preset paths, preset files and the AAX description.
 */
#pragma once

#include <juce_core/juce_core.h>

namespace vandrell
{
const juce::String kManufacturer { "Vandrell" };
const juce::String kProductName { "Quobble v2" };
const juce::String kProductVersion { "2.0.0" };
} // namespace vandrell
