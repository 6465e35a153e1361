#pragma once

#include "engine/Gestures.h"
#include "engine/PlainValues.h"
#include "parameters/PlainXmlReader.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vandrell
{
// The state document is the XML behind both the host's state blob and the preset files: a root
// element named after the maker that holds the parameter tree as its child.
const juce::Identifier kPresetPathAttribute { "presetPath" };
// The instance's random seed, in decimal; host states only, never presets. A host state without
// one (2.0 saved none) has the seed deriveSeed gives it.
const juce::Identifier kSeedAttribute { "seed" };
// How notes play the gestures, in host states only (neither presets nor A/B compare hold them): the
// base note as a whole number and quantised as 1, or 0 for "at the note". A host state without them
// (2.2 saved none) gives the defaults.
const juce::Identifier kBaseNoteAttribute { "baseNote" };
const juce::Identifier kQuantisedAttribute { "quantised" };

// The setting that A/B compare keeps aside, in the host state only: an element after the parameter
// tree, holding PARAM elements as the tree does, and saying whether the parameters are setting A or
// B. Readers that do not know it ignore it, so the parameters they load are the setting that played.
const juce::Identifier kCompareTag { "Compare" };
const juce::Identifier kCompareShownAttribute { "shown" };

struct CompareSetting
{
    bool bShown = false; // the parameters are setting B, and the values setting A
    std::vector<std::pair<juce::String, double>> values; // real values by parameter ID
};

// A new state document without attributes, holding an up-to-date copy of the parameter tree in which
// every parameter has its value.
std::unique_ptr<juce::XmlElement> createStateDocument (juce::AudioProcessorValueTreeState& parameters);

// Nothing unless the bytes are valid UTF-8 text of a well-formed XML document no deeper than a state
// document, but for attribute values: one that cannot be read counts as absent (see readPlainXml), so
// a lone surrogate in the preset path loses the path, not the parameters. The text ends at the first
// zero byte, if any.
std::optional<PlainXmlElement> parseStateDocument (const char* utf8, int sizeInBytes);

// The root tag is compared case-sensitively.
bool isStateDocument (const PlainXmlElement& element);

// The document's first parameter tree, with every value still the text the document gave, or an
// invalid tree when there is none.
juce::ValueTree findParameterTree (const PlainXmlElement& document);

// Makes a tree from findParameterTree the parameters' new state. The values of the parameters are
// read from their text here, by the standard library; one that is not a finite decimal number counts
// as absent, so that parameter returns to its default instead of carrying NaN or infinity into the
// engine. Values of elements that name no parameter keep their text.
void replaceParameterState (juce::AudioProcessorValueTreeState& parameters, juce::ValueTree parameterTree);

// What a host state blob restores; an invalid tree leaves the parameters as they are and an empty
// path keeps the current preset. The seed is the one written or, when there is none (or not a
// decimal number that fits), the one deriveSeed gives the document.
struct HostState
{
    juce::ValueTree parameterTree;
    juce::String presetPath;
    std::uint64_t seed;
    std::optional<CompareSetting> compare; // none in every state saved without one
    GestureSettings gestures;
};

// The gesture settings of the two attributes' texts. A base note that is a finite decimal number is
// rounded and held in 0..GestureSettings::kHighestBaseNote; quantised is off for a number equal to 0
// and on for any other. Any other text, an empty or absent one included, gives that setting's default.
GestureSettings readGestureSettings (const juce::String& baseNote, const juce::String& quantised);

// The plain values that a fresh instance plays after restoring this parameter tree (from
// findParameterTree), exactly as its value tree state holds them.
PlainValues plainValuesRestoredFrom (const juce::ValueTree& parameterTree);

// The seed of a state document that holds none, so that a project saved before seeds were plays the
// same stutters on every load and every machine. It is the 64-bit FNV-1a hash (offset basis
// 14695981039346656037, prime 1099511628211) of the document's canonical form, all numbers as 8
// bytes little-endian and all texts as their UTF-8 byte count followed by their bytes:
// - the number of parameter values, then each as its ID and the IEEE 754 double of its value,
//   ordered by the bytes of the ID (then by the value). The values are those of the first parameter
//   tree's elements that have an ID and a value the restore applies, as numbers: "12" and "12.0"
//   are one value, and 0 stands for negative zero;
// - the preset path as stored, empty when absent.
// Attribute and element order, whitespace and the other attributes do not count. Changing any of
// this changes the stutters of every such project.
std::uint64_t deriveSeed (const PlainXmlElement& document);

// A seed as the state writes it: plain decimal digits of a number that fits 64 bits; nothing
// for any other text.
std::optional<std::uint64_t> readSeed (const juce::String& text);

// A compare setting, when given, is written after the parameter tree.
void writeHostState (juce::AudioProcessorValueTreeState& parameters, const juce::String& presetPath, std::uint64_t seed,
                     const GestureSettings& gestures, juce::MemoryBlock& destination,
                     const CompareSetting* compare = nullptr);

// Nothing unless the block holds a state document of this plug-in in the binary XML envelope.
std::optional<HostState> readHostState (const void* data, int sizeInBytes);

// A compare setting as text of its own, the compare element as the host state holds it, for hosts
// that keep it apart from the parameters (the LV2 plug-in's state).
juce::String writeCompareDocument (const CompareSetting& compare);
// Nothing unless the text is a compare element (read as readPlainXml reads, no deeper than in a
// state document); its values are read as readHostState reads them.
std::optional<CompareSetting> readCompareDocument (const juce::String& text);
} // namespace vandrell
