#include "presets/PresetFormat.h"

#include "parameters/StateFormat.h"

namespace vandrell
{
namespace
{
const juce::Identifier productAttribute { "product" };
const juce::Identifier versionAttribute { "version" };
} // namespace

PresetReading readPresetFile (const juce::File& file)
{
    const auto document = juce::XmlDocument::parse (file);
    if (document == nullptr)
        return {};

    // The version is not consulted: presets of every release load alike.
    if (! isStateDocument (*document) || document->getStringAttribute (productAttribute) != kProductName)
        return { true, {} };

    return { false, findParameterTree (*document) };
}

bool writePresetFile (juce::AudioProcessorValueTreeState& parameters, const juce::File& file)
{
    auto document = createStateDocument (parameters);
    document->setAttribute (productAttribute, kProductName);
    document->setAttribute (versionAttribute, kProductVersion);
    return document->writeTo (file);
}
} // namespace vandrell
