#include "parameters/PlainXmlReader.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace vandrell
{
namespace
{
bool isXmlWhitespace (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool isSurrogate (juce::uint32 codePoint) { return codePoint >= 0xd800 && codePoint <= 0xdfff; }

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF and no zero byte.
bool isValidUtf8 (const char* text, size_t size)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);
    size_t i = 0;
    while (i < size)
    {
        const auto lead = bytes[i];
        if (lead == 0)
            return false;
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        size_t length;
        juce::uint32 codePoint, smallest;
        if ((lead & 0xe0) == 0xc0)
            length = 2, codePoint = lead & 0x1fu, smallest = 0x80;
        else if ((lead & 0xf0) == 0xe0)
            length = 3, codePoint = lead & 0x0fu, smallest = 0x800;
        else if ((lead & 0xf8) == 0xf0)
            length = 4, codePoint = lead & 0x07u, smallest = 0x10000;
        else
            return false;

        if (size - i < length)
            return false;
        for (size_t k = 1; k < length; ++k)
        {
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (bytes[i + k] & 0x3fu);
        }
        if (codePoint < smallest || codePoint > 0x10ffff || isSurrogate (codePoint))
            return false;
        i += length;
    }
    return true;
}

void appendUtf8 (std::string& text, juce::uint32 codePoint)
{
    char bytes[4];
    const auto length = juce::CharPointer_UTF8::getBytesRequiredFor ((juce::juce_wchar) codePoint);
    juce::CharPointer_UTF8 (bytes).write ((juce::juce_wchar) codePoint);
    text.append (bytes, length);
}

int digitValue (char c, bool hexadecimal)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (hexadecimal && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (hexadecimal && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool textStartsWith (const char* position, const char* end, const char* literal)
{
    const auto length = std::strlen (literal);
    return (size_t) (end - position) >= length && std::memcmp (position, literal, length) == 0;
}

// At '&': one of the five predefined entities or a character reference to any character but zero
// and the surrogates, appended as UTF-8; false on anything else.
bool readReference (const char*& position, const char* end, std::string& value)
{
    ++position;
    static const std::pair<const char*, char> predefined[] = { { "lt;", '<' },
                                                               { "gt;", '>' },
                                                               { "amp;", '&' },
                                                               { "quot;", '"' },
                                                               { "apos;", '\'' } };
    for (const auto& [name, character] : predefined)
    {
        if (textStartsWith (position, end, name))
        {
            position += std::strlen (name);
            value += character;
            return true;
        }
    }

    if (position == end || *position != '#')
        return false;
    ++position;
    const auto hexadecimal = position != end && *position == 'x';
    if (hexadecimal)
        ++position;

    juce::uint32 codePoint = 0;
    int digits = 0;
    for (; position != end && *position != ';'; ++position, ++digits)
    {
        const auto digit = digitValue (*position, hexadecimal);
        if (digit < 0)
            return false;
        codePoint = codePoint * (hexadecimal ? 16u : 10u) + (juce::uint32) digit;
        if (codePoint > 0x10ffff)
            return false;
    }
    if (position == end || digits == 0 || codePoint == 0 || isSurrogate (codePoint))
        return false;
    ++position;

    appendUtf8 (value, codePoint);
    return true;
}

// The text between an attribute's quotes with its references replaced, or nothing when it holds a
// '<' or a reference that readReference does not take. JUCE's writer escapes every character of a
// string that is not plain ASCII as a reference, a lone surrogate of a Windows file name included.
std::optional<juce::String> decodeValue (const char* position, const char* end)
{
    std::string value;
    while (position != end)
    {
        if (*position == '<')
            return {};
        if (*position == '&')
        {
            if (! readReference (position, end, value))
                return {};
            continue;
        }
        value += *position++;
    }
    return juce::String::fromUTF8 (value.data(), (int) value.size());
}

class Reader
{
public:
    Reader (const char* text, size_t size, const PlainXmlLimits& limitsToUse)
        : position (text),
          end (text + size),
          limits (limitsToUse)
    {}

    std::optional<PlainXmlElement> readDocument()
    {
        if (! skipDeclaration() || ! skipMiscellany() || ! startsWith ("<"))
            return {};

        PlainXmlElement root;
        int elements = 1;
        // The elements whose end tag is still to come; each is the last child of the one before it,
        // so appending to the innermost one never moves them.
        std::vector<PlainXmlElement*> open;

        switch (readStartTag (root))
        {
            case Tag::invalid: return {};
            case Tag::open: open.push_back (&root); break;
            case Tag::empty: break;
        }

        while (! open.empty())
        {
            if (! skipMiscellany())
                return {};

            if (startsWith ("</"))
            {
                position += 2;
                const auto name = readName();
                skipWhitespace();
                if (! name.has_value() || *name != open.back()->tag || ! consume ('>'))
                    return {};
                open.pop_back();
                continue;
            }

            // Text, CDATA, processing instructions, document types and the end of the text all land here.
            if (! startsWith ("<") || (int) open.size() >= limits.maxDepth || ++elements > limits.maxElements)
                return {};

            auto& child = open.back()->children.emplace_back();
            switch (readStartTag (child))
            {
                case Tag::invalid: return {};
                case Tag::open: open.push_back (&child); break;
                case Tag::empty: break;
            }
        }

        if (! skipMiscellany() || position != end)
            return {};
        return std::optional<PlainXmlElement> { std::move (root) };
    }

private:
    enum class Tag
    {
        invalid,
        open,
        empty
    };

    bool startsWith (const char* literal) const { return textStartsWith (position, end, literal); }

    bool consume (char c)
    {
        if (position == end || *position != c)
            return false;
        ++position;
        return true;
    }

    bool skipWhitespace()
    {
        const auto* start = position;
        while (position != end && isXmlWhitespace (*position))
            ++position;
        return position != start;
    }

    // Moves past the next occurrence of the literal; false if there is none.
    bool skipPast (const char* literal)
    {
        const auto* found = std::search (position, end, literal, literal + std::strlen (literal));
        if (found == end)
            return false;
        position = found + std::strlen (literal);
        return true;
    }

    // The declaration's content is not consulted: the text is read as UTF-8 whatever it declares.
    bool skipDeclaration()
    {
        if (! startsWith ("<?xml") || (end - position > 5 && ! isXmlWhitespace (position[5]) && position[5] != '?'))
            return true;
        position += 5;
        return skipPast ("?>");
    }

    // Whitespace and comments; false on a comment without its end.
    bool skipMiscellany()
    {
        for (;;)
        {
            skipWhitespace();
            if (! startsWith ("<!--"))
                return true;
            position += 4;
            if (! skipPast ("-->"))
                return false;
        }
    }

    std::optional<juce::String> readName()
    {
        const auto* start = position;
        while (position != end && ! isXmlWhitespace (*position) && *position != '=' && *position != '/'
               && *position != '>')
            ++position;

        auto name = juce::String::fromUTF8 (start, (int) (position - start));
        if (! juce::XmlElement::isValidXmlName (name))
            return {};
        return name;
    }

    // At '<': the tag and its attributes, up to and including '>' or '/>'. An attribute whose value
    // cannot be read is left out, as if the document did not give it; its name still counts for the
    // limit and against giving a name twice.
    Tag readStartTag (PlainXmlElement& element)
    {
        ++position;
        auto tag = readName();
        if (! tag.has_value())
            return Tag::invalid;
        element.tag = std::move (*tag);

        std::vector<juce::String> names;
        for (;;)
        {
            const auto separated = skipWhitespace();
            if (startsWith ("/>"))
            {
                position += 2;
                return Tag::empty;
            }
            if (consume ('>'))
                return Tag::open;
            if (! separated || (int) names.size() >= limits.maxAttributesPerElement)
                return Tag::invalid;

            auto name = readName();
            skipWhitespace();
            if (! name.has_value() || ! consume ('='))
                return Tag::invalid;
            skipWhitespace();
            std::optional<juce::String> value;
            if (! readQuotedValue (value))
                return Tag::invalid;

            if (std::find (names.begin(), names.end(), *name) != names.end())
                return Tag::invalid;
            names.push_back (*name);
            if (value.has_value())
                element.attributes.emplace_back (std::move (*name), std::move (*value));
        }
    }

    // At an attribute's opening quote, up to and including the closing one; false when there is no
    // such pair of quotes. The value is left empty when the text between them cannot be read.
    bool readQuotedValue (std::optional<juce::String>& value)
    {
        if (position == end || (*position != '"' && *position != '\''))
            return false;
        const auto quote = *position++;
        const auto* closingQuote = std::find (position, end, quote);
        if (closingQuote == end)
            return false;

        value = decodeValue (position, closingQuote);
        position = closingQuote + 1;
        return true;
    }

    const char* position;
    const char* const end;
    const PlainXmlLimits limits;
};
} // namespace

juce::String PlainXmlElement::getAttribute (juce::StringRef name) const
{
    for (const auto& attribute : attributes)
        if (attribute.first == name)
            return attribute.second;
    return {};
}

std::optional<PlainXmlElement> readPlainXml (const char* utf8, size_t sizeInBytes, const PlainXmlLimits& limits)
{
    if (utf8 == nullptr || ! isValidUtf8 (utf8, sizeInBytes))
        return {};
    return Reader (utf8, sizeInBytes, limits).readDocument();
}
} // namespace vandrell
