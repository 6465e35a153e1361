#include "parameters/StateFormat.h"

#include "identity/ProductIdentity.h"
#include "parameters/ParameterFactory.h"
#include "parameters/ParameterIds.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace vandrell
{
namespace
{
const juce::Identifier idAttribute { "id" };
const juce::Identifier valueAttribute { "value" };

// The magic number of the binary envelope of AudioProcessor::copyXmlToBinary ("VC2!").
constexpr juce::uint32 envelopeMagic = 0x21324356;

// A state document is three levels deep: the root, the parameter tree and one element per parameter.
// Width is bounded too, far above what the plug-in writes, so that hostile text cannot make the
// value tree's property lists grow without end.
constexpr PlainXmlLimits stateDocumentLimits { 3, 4096, 64 };

// Any decimal number as text, with optional whitespace around it and an optional sign; nothing else.
std::optional<double> readDecimalNumber (const juce::String& text)
{
    const auto trimmed = text.trim().toStdString();
    const auto* first = trimmed.data();
    const auto* last = first + trimmed.size();
    if (last - first > 1 && *first == '+' && first[1] != '-')
        ++first;

    double value = 0.0;
    const auto [end, error] = std::from_chars (first, last, value);
    if (error != std::errc() || end != last)
        return {};
    return value;
}

// A parameter's value as the restore applies it: a decimal number that stays finite as a float.
std::optional<double> readParameterValue (const juce::String& text)
{
    const auto number = readDecimalNumber (text);
    if (number.has_value() && std::isfinite ((float) *number))
        return number;
    return {};
}

// 64-bit FNV-1a over bytes fed in a fixed order: the same on every platform and compiler.
class Fnv1a64
{
public:
    void addByte (std::uint8_t byte) { hash = (hash ^ std::uint64_t { byte }) * 0x100000001b3ull; }

    // Little-endian, whatever the machine's byte order.
    void addNumber (std::uint64_t number)
    {
        for (int shift = 0; shift < 64; shift += 8)
            addByte ((std::uint8_t) (number >> shift));
    }

    // Length first, so that no two sequences of texts run together alike.
    void addText (const std::string& utf8)
    {
        addNumber (utf8.size());
        for (const auto character : utf8)
            addByte ((std::uint8_t) character);
    }

    std::uint64_t get() const { return hash; }

private:
    std::uint64_t hash = 0xcbf29ce484222325ull;
};

std::uint64_t bitsOf (double value)
{
    // Zero and negative zero restore the same value.
    if (std::fpclassify (value) == FP_ZERO)
        value = 0.0;
    std::uint64_t bits = 0;
    static_assert (sizeof (bits) == sizeof (value));
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}

juce::ValueTree toValueTree (const PlainXmlElement& element)
{
    juce::ValueTree tree { juce::Identifier (element.tag) };
    for (const auto& [name, value] : element.attributes)
        tree.setProperty (juce::Identifier (name), value, nullptr);
    // The reader bounds the depth of this recursion.
    for (const auto& child : element.children)
        tree.appendChild (toValueTree (child), nullptr);
    return tree;
}
// A compare element's setting; its values are those the restore would apply, the others count as absent.
CompareSetting readCompareElement (const PlainXmlElement& element)
{
    CompareSetting compare;
    compare.bShown = element.getAttribute (kCompareShownAttribute.toString()) == "B";
    for (const auto& child : element.children)
    {
        const auto id = child.getAttribute (idAttribute.toString());
        if (const auto value = readParameterValue (child.getAttribute (valueAttribute.toString()));
            child.tag == "PARAM" && id.isNotEmpty() && value.has_value())
            compare.values.emplace_back (id, *value);
    }
    return compare;
}

// The first compare element's setting.
std::optional<CompareSetting> findCompareSetting (const PlainXmlElement& document)
{
    for (const auto& child : document.children)
        if (child.tag == kCompareTag.toString())
            return readCompareElement (child);
    return {};
}

std::unique_ptr<juce::XmlElement> createCompareElement (const CompareSetting& compare)
{
    auto element = std::make_unique<juce::XmlElement> (kCompareTag);
    element->setAttribute (kCompareShownAttribute, compare.bShown ? "B" : "A");
    for (const auto& [id, value] : compare.values)
    {
        auto* parameter = element->createNewChildElement ("PARAM");
        parameter->setAttribute (idAttribute, id);
        parameter->setAttribute (valueAttribute, value);
    }
    return element;
}
} // namespace

std::optional<std::uint64_t> readSeed (const juce::String& text)
{
    const auto digits = text.toStdString();
    std::uint64_t seed = 0;
    const auto [end, error] = std::from_chars (digits.data(), digits.data() + digits.size(), seed);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        return {};
    return seed;
}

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

std::optional<PlainXmlElement> parseStateDocument (const char* utf8, int sizeInBytes)
{
    if (utf8 == nullptr || sizeInBytes <= 0)
        return {};
    // As in JUCE's own reading of the envelope, where a string ends at its first zero byte.
    const auto size = (size_t) (std::find (utf8, utf8 + sizeInBytes, '\0') - utf8);
    return readPlainXml (utf8, size, stateDocumentLimits);
}

bool isStateDocument (const PlainXmlElement& element) { return element.tag == kManufacturer; }

juce::ValueTree findParameterTree (const PlainXmlElement& document)
{
    for (const auto& child : document.children)
        if (child.tag == kParameterTreeType.toString())
            return toValueTree (child);
    return {};
}

void replaceParameterState (juce::AudioProcessorValueTreeState& parameters, juce::ValueTree parameterTree)
{
    // The value tree state reads each value as a float through juce::var, whose text conversion is not
    // safe on hostile text; it gets numbers instead.
    for (auto child : parameterTree)
    {
        if (parameters.getParameter (child.getProperty (idAttribute).toString()) == nullptr
            || ! child.hasProperty (valueAttribute))
            continue;

        const auto number = readParameterValue (child.getProperty (valueAttribute).toString());
        if (number.has_value())
            child.setProperty (valueAttribute, *number, nullptr);
        else
            child.removeProperty (valueAttribute, nullptr);
    }
    parameters.replaceState (parameterTree);
}

PlainValues plainValuesRestoredFrom (const juce::ValueTree& parameterTree)
{
    PlainValues values {};
    const auto& specs = pluginParameterSpecs();
    for (size_t i = 0; i < specs.size(); ++i)
    {
        // The steps of the value tree state's restore into a fresh instance, one parameter at a time.
        const auto parameter = createParameter (specs[i]);
        const auto& range = parameter->getNormalisableRange();
        const auto defaultValue = range.convertFrom0to1 (parameter->getDefaultValue());
        auto held = defaultValue;
        for (const auto& child : parameterTree)
        {
            if (child.getProperty (idAttribute).toString() != specs[i].id)
                continue;
            const auto number = readParameterValue (child.getProperty (valueAttribute).toString());
            const auto wanted = number.has_value() ? (float) *number : defaultValue;
            if (wanted == held)
                continue;
            parameter->setValue (range.convertTo0to1 (wanted));
            held = range.convertFrom0to1 (parameter->getValue());
        }
        values[i] = held;
    }
    return values;
}

std::uint64_t deriveSeed (const PlainXmlElement& document)
{
    std::vector<std::pair<std::string, std::uint64_t>> values;
    for (const auto& tree : document.children)
    {
        if (tree.tag != kParameterTreeType.toString())
            continue;
        for (const auto& element : tree.children)
        {
            const auto id = element.getAttribute (idAttribute.toString());
            if (const auto value = readParameterValue (element.getAttribute (valueAttribute.toString()));
                id.isNotEmpty() && value.has_value())
                values.emplace_back (id.toStdString(), bitsOf (*value));
        }
        break;
    }
    // Ordered by the bytes of the ID, so that the order a writer chose does not count.
    std::sort (values.begin(), values.end());

    Fnv1a64 hash;
    hash.addNumber (values.size());
    for (const auto& [id, bits] : values)
    {
        hash.addText (id);
        hash.addNumber (bits);
    }
    hash.addText (document.getAttribute (kPresetPathAttribute.toString()).toStdString());
    return hash.get();
}

GestureSettings readGestureSettings (const juce::String& baseNote, const juce::String& quantised)
{
    GestureSettings settings;
    if (const auto note = readDecimalNumber (baseNote); note.has_value() && std::isfinite (*note))
        settings.baseNote = (int) std::round (std::clamp (*note, 0.0, (double) GestureSettings::kHighestBaseNote));
    if (const auto on = readDecimalNumber (quantised); on.has_value() && ! std::isnan (*on))
        settings.quantised = *on != 0.0;
    return settings;
}

void writeHostState (juce::AudioProcessorValueTreeState& parameters, const juce::String& presetPath, std::uint64_t seed,
                     const GestureSettings& gestures, juce::MemoryBlock& destination, const CompareSetting* compare)
{
    const auto document = createStateDocument (parameters);
    document->setAttribute (kPresetPathAttribute, presetPath);
    document->setAttribute (kSeedAttribute, juce::String (std::to_string (seed)));
    document->setAttribute (kBaseNoteAttribute, gestures.baseNote);
    document->setAttribute (kQuantisedAttribute, gestures.quantised ? 1 : 0);
    if (compare != nullptr)
        document->addChildElement (createCompareElement (*compare).release());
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
    if (! document.has_value() || ! isStateDocument (*document))
        return std::nullopt;

    const auto storedSeed = readSeed (document->getAttribute (kSeedAttribute.toString()));
    return HostState { findParameterTree (*document), document->getAttribute (kPresetPathAttribute),
                       storedSeed.has_value() ? *storedSeed : deriveSeed (*document), findCompareSetting (*document),
                       readGestureSettings (document->getAttribute (kBaseNoteAttribute.toString()),
                                            document->getAttribute (kQuantisedAttribute.toString())) };
}
juce::String writeCompareDocument (const CompareSetting& compare)
{
    return createCompareElement (compare)->toString (juce::XmlElement::TextFormat().withoutHeader().singleLine());
}

std::optional<CompareSetting> readCompareDocument (const juce::String& text)
{
    // The compare element and its values, no deeper and no wider than inside a state document.
    constexpr PlainXmlLimits limits { 2, stateDocumentLimits.maxElements, stateDocumentLimits.maxAttributesPerElement };
    const auto document = readPlainXml (text.toRawUTF8(), text.getNumBytesAsUTF8(), limits);
    if (! document.has_value() || document->tag != kCompareTag.toString())
        return {};
    return readCompareElement (*document);
}
} // namespace vandrell
