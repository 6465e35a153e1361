#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace vandrell
{
// An element as the reader found it: names and values decoded, attributes in document order.
struct PlainXmlElement
{
    juce::String tag;
    std::vector<std::pair<juce::String, juce::String>> attributes;
    std::vector<PlainXmlElement> children;

    // Empty when the attribute is absent, which includes an attribute whose value could not be read.
    juce::String getAttribute (juce::StringRef name) const;
};

// How much of a document the reader takes before it refuses the whole text.
struct PlainXmlLimits
{
    int maxDepth; // the root element is at depth 1
    int maxElements; // in the whole document
    int maxAttributesPerElement;
};

// Reads XML text that may come from anywhere: valid UTF-8, an optional XML declaration at the very
// start, then one root element made only of elements, attributes, whitespace and comments. Anything
// else, anything malformed and anything beyond the limits makes it return nothing. The one exception
// is the text between an attribute's quotes: when it holds a '<' or a reference other than the five
// predefined entities and character references to characters other than zero and the surrogates, the
// attribute is left out of its element, as if absent, and the rest of the document is read as usual.
// Works without recursion, so hostile nesting cannot exhaust the caller's stack.
std::optional<PlainXmlElement> readPlainXml (const char* utf8, size_t sizeInBytes, const PlainXmlLimits& limits);
} // namespace vandrell
