#pragma once

// Every kind of text between an attribute's quotes that the state reader cannot take as a value, as
// it would stand in the document, quotes being '"'. Such an attribute counts as absent; the document
// around it is well-formed and is read.
struct BadAttributeValue
{
    const char* kind;
    const char* text;
};

inline constexpr BadAttributeValue badAttributeValues[] = {
    // JUCE's writer writes a lone surrogate, which its String holds from a Windows file name, so.
    { "lone high surrogate, decimal reference", "&#55296;" },
    { "lone high surrogate, hexadecimal reference", "&#xD800;" },
    { "lone low surrogate, hexadecimal reference", "&#xdfff;" },
    { "reference to zero", "&#0;" },
    { "hexadecimal reference to zero", "&#x0;" },
    { "reference beyond Unicode", "&#1114112;" },
    { "hexadecimal reference beyond Unicode", "&#x110000;" },
    { "long reference", "&#99999999999999999999;" },
    { "letters in a decimal reference", "&#1a;" },
    { "empty reference", "&#;" },
    { "empty hexadecimal reference", "&#x;" },
    { "upper-case hexadecimal mark", "&#X41;" },
    { "reference without semicolon", "&#65" },
    { "unknown entity", "&nbsp;" },
    { "entity in other case", "&AMP;" },
    { "entity without semicolon", "&amp" },
    { "bare ampersand", "a & b" },
    { "ampersand at the end", "a&" },
    { "less-than", "a<b" },
};
