#include "parameters/StateFormat.h"

#include "parameters/ParameterIds.h"
#include "plugin/ProductIdentity.h"

#include <cmath>

namespace vandrell
{
namespace
{
const juce::Identifier valueAttribute { "value" };

void removeNonFiniteValues (juce::ValueTree& parameterTree)
{
    for (auto child : parameterTree)
    {
        // The same conversion the value tree state applies when it takes the value.
        if (child.hasProperty (valueAttribute) && ! std::isfinite ((float) child.getProperty (valueAttribute)))
            child.removeProperty (valueAttribute, nullptr);
    }
}
} // namespace

std::unique_ptr<juce::XmlElement> createStateDocument (juce::AudioProcessorValueTreeState& parameters)
{
    auto document = std::make_unique<juce::XmlElement> (kManufacturer);
    document->addChildElement (parameters.copyState().createXml().release());
    return document;
}

bool isStateDocument (const juce::XmlElement& element)
{
    // XmlElement::hasTagName ignores case; the maker's name must match exactly.
    return element.getTagName() == kManufacturer;
}

juce::ValueTree findParameterTree (const juce::XmlElement& document)
{
    for (auto* child : document.getChildIterator())
    {
        if (child->getTagName() == kParameterTreeType.toString())
        {
            auto tree = juce::ValueTree::fromXml (*child);
            removeNonFiniteValues (tree);
            return tree;
        }
    }
    return {};
}

void writeHostState (juce::AudioProcessorValueTreeState& parameters, const juce::String& presetPath,
                     juce::MemoryBlock& destination)
{
    const auto document = createStateDocument (parameters);
    document->setAttribute (kPresetPathAttribute, presetPath);
    juce::AudioProcessor::copyXmlToBinary (*document, destination);
}

std::optional<HostState> readHostState (const void* data, int sizeInBytes)
{
    if (data == nullptr)
        return std::nullopt;

    const auto document = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
    if (document == nullptr || ! isStateDocument (*document))
        return std::nullopt;

    return HostState { findParameterTree (*document), document->getStringAttribute (kPresetPathAttribute) };
}
} // namespace vandrell
