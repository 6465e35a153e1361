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
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return {};

    // Text as JUCE reads it from files: UTF-16 after its byte-order mark becomes UTF-8, and a UTF-8
    // byte-order mark is passed over.
    const auto* utf8 = static_cast<const char*> (bytes.getData());
    auto size = (int) bytes.getSize();
    juce::String converted;
    if (size >= 2
        && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (utf8)
            || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (utf8)))
    {
        converted = juce::String::createStringFromData (utf8, size);
        utf8 = converted.toRawUTF8();
        size = (int) converted.getNumBytesAsUTF8();
    }
    else if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (utf8))
    {
        utf8 += 3;
        size -= 3;
    }

    const auto document = parseStateDocument (utf8, size);
    if (! document.has_value())
        return {};

    // The version is not consulted: presets of every release load alike.
    if (! isStateDocument (*document) || document->getAttribute (productAttribute) != kProductName)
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
