#include "parameters/StateFormat.h"

#include "parameters/ParameterIds.h"
#include "plugin/ProductIdentity.h"

#include <cmath>
#include <set>

namespace vandrell
{
namespace
{
const juce::Identifier idAttribute { "id" };
const juce::Identifier valueAttribute { "value" };

// The magic number of the binary envelope of AudioProcessor::copyXmlToBinary ("VC2!").
constexpr juce::uint32 envelopeMagic = 0x21324356;

// JUCE's XML parser loops forever on a processing instruction inside an element, and it resolves the
// entities of a document type, external files included. A state document has neither: its one
// processing instruction is the XML declaration at the very start. Text with more is refused.
bool usesOnlyPlainXml (const juce::String& text)
{
    auto rest = text;
    if (text.startsWith ("<?xml"))
    {
        const auto declarationEnd = text.indexOf ("?>");
        if (declarationEnd < 0)
            return false;
        rest = text.substring (declarationEnd + 2);
    }
    return ! rest.contains ("<?") && ! rest.contains ("<!DOCTYPE");
}

// JUCE's parser accepts an attribute given twice; a restore would then take one value and the next save
// keep the other. Such text is not well-formed XML and is refused.
bool hasUniqueAttributes (const juce::XmlElement& element)
{
    std::set<juce::String> names;
    for (int i = 0; i < element.getNumAttributes(); ++i)
        if (! names.insert (element.getAttributeName (i)).second)
            return false;

    for (auto* child : element.getChildIterator())
        if (! hasUniqueAttributes (*child))
            return false;

    return true;
}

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
    auto tree = parameters.copyState();

    // After a restore, a parameter that the document left at its default has no value in the tree yet;
    // the saved document states every value all the same.
    for (auto child : tree)
        if (const auto* value = parameters.getRawParameterValue (child.getProperty (idAttribute).toString()))
            if (! child.hasProperty (valueAttribute))
                child.setProperty (valueAttribute, value->load(), nullptr);

    auto document = std::make_unique<juce::XmlElement> (kManufacturer);
    document->addChildElement (tree.createXml().release());
    return document;
}

std::unique_ptr<juce::XmlElement> parseStateDocument (const char* utf8, int sizeInBytes)
{
    // JUCE's XML parser steps over the bytes a UTF-8 lead byte announces without looking at them, so
    // text that is not valid UTF-8 makes it read past its end. Such text never reaches it.
    if (! juce::CharPointer_UTF8::isValidString (utf8, sizeInBytes))
        return nullptr;

    const auto text = juce::String::fromUTF8 (utf8, sizeInBytes);
    if (! usesOnlyPlainXml (text))
        return nullptr;

    auto document = juce::parseXML (text);
    if (document == nullptr || ! hasUniqueAttributes (*document))
        return nullptr;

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
    // The checks of AudioProcessor::getXmlFromBinary, whose parsing of the text is not safe.
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != envelopeMagic)
        return std::nullopt;

    const auto declaredLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (declaredLength <= 0)
        return std::nullopt;

    const auto document = parseStateDocument (static_cast<const char*> (data) + 8,
                                              juce::jmin (sizeInBytes - 8, declaredLength));
    if (document == nullptr || ! isStateDocument (*document))
        return std::nullopt;

    return HostState { findParameterTree (*document), document->getStringAttribute (kPresetPathAttribute) };
}
} // namespace vandrell
