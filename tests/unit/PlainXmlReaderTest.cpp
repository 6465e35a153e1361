/*
 * Checks which documents readPlainXml turns into a tree, which it refuses whole, and which
 * attributes it drops while keeping the rest. The tests build documents as strings and pass them
 * through read(), where an optional without a value means refusal. The helpers make documents of
 * an exact depth or count, so a test can stand right at a limit and one step beyond it.
 */
#include "parameters/PlainXmlReader.h"
#include "support/BadAttributeValues.h"

#include <gtest/gtest.h>

#include <string>

using vandrell::PlainXmlElement;
using vandrell::PlainXmlLimits;

namespace
{
// In the order depth, elements, attributes per element. Root, Child and Leaf in the first test use
// the depth of 3 in full, so a smaller one would make that test fail.
constexpr PlainXmlLimits roomyLimits { 3, 100, 10 };

std::optional<PlainXmlElement> read (const std::string& text, const PlainXmlLimits& limits = roomyLimits)
{
    return vandrell::readPlainXml (text.data(), text.size(), limits);
}

std::string repeated (const std::string& text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

// Elements nested to the given depth, the root included.
std::string nested (int depth) { return repeated ("<e>", depth) + repeated ("</e>", depth); }

// The names differ by number because a name given twice would be refused for that and not for the
// count. A count of 2 gives a0='0' and a1='1'.
std::string elementWithAttributes (int count)
{
    std::string text = "<e";
    for (int i = 0; i < count; ++i)
        text += " a" + std::to_string (i) + "='" + std::to_string (i) + "'";
    return text + "/>";
}

// The root counts as an element too, so a count of 20 makes 19 children.
std::string siblings (int count) { return "<e>" + repeated ("<c/>", count - 1) + "</e>"; }
} // namespace

TEST (PlainXmlReader, ReadsElementsAttributesReferencesAndComments)
{
    // Mixes CRLF and LF, both kinds of quotes, spaces around an equals sign and before the end of
    // a closing tag, and comments before, inside and after the root, all of which have to be
    // accepted.
    const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- a comment -->\n"
                             "<Root first=\"1\"\r\n      second = 'two \"quoted\"'>"
                             "<!-- inside --><Child text=\"&lt;&gt;&amp;&quot;&apos;&#233;&#x1F600;\xc3\xa9 &#10;\"/>"
                             "<Child><Leaf/></Child >\n</Root>\n<!-- after -->\n";

    const auto root = read (text);
    ASSERT_TRUE (root.has_value());
    EXPECT_EQ (root->tag, "Root");
    ASSERT_EQ (root->attributes.size(), 2u);
    EXPECT_EQ (root->attributes[0].first, "first");
    EXPECT_EQ (root->getAttribute ("first"), "1");
    EXPECT_EQ (root->getAttribute ("second"), "two \"quoted\"");
    // An absent attribute reads as empty text, so only the count of 2 above tells it from one
    // given as empty.
    EXPECT_EQ (root->getAttribute ("third"), "");

    ASSERT_EQ (root->children.size(), 2u);
    // The reference to 233 and the raw bytes c3 a9 have to come out as the same character, hex
    // 1F600 as the four bytes f0 9f 98 80, and the reference to 10 as a line break.
    EXPECT_EQ (root->children[0].getAttribute ("text"),
               juce::String::fromUTF8 ("<>&\"'\xc3\xa9\xf0\x9f\x98\x80\xc3\xa9 \n"));
    EXPECT_TRUE (root->children[0].children.empty());
    ASSERT_EQ (root->children[1].children.size(), 1u);
    EXPECT_EQ (root->children[1].children[0].tag, "Leaf");
}

TEST (PlainXmlReader, RefusesWhatIsNotPlainWellFormedXml)
{
    // Accepted first, so that the refusals below cannot come from a reader that refuses
    // everything.
    ASSERT_TRUE (read ("<?xml version=\"1.0\"?><a b=\"c\"><d/></a>").has_value());

    const struct
    {
        const char* name;
        std::string text;
    } cases[] = {
        { "empty", "" },
        { "only whitespace", " \r\n" },
        { "only a declaration", "<?xml version=\"1.0\"?>" },
        { "unfinished declaration", "<?xml version=\"1.0\"<a/>" },
        { "declaration after whitespace", " <?xml version=\"1.0\"?><a/>" },
        { "other processing instruction first", "<?xml-stylesheet href=\"s\"?><a/>" },
        { "processing instruction inside", "<a><?pi?></a>" },
        { "processing instruction after", "<a/><?pi?>" },
        { "document type", "<!DOCTYPE a [<!ENTITY e \"x\">]><a/>" },
        { "CDATA", "<a><![CDATA[x]]></a>" },
        { "text", "<a>text</a>" },
        { "reference as text", "<a>&amp;</a>" },
        { "unfinished comment", "<a/><!-- " },
        { "two roots", "<a/><b/>" },
        { "trailing text", "<a/>x" },
        { "unclosed root", "<a>" },
        { "unclosed child", "<a><b></a>" },
        { "other end tag", "<a></b>" },
        { "end tag in other case", "<a></A>" },
        { "end tag without name", "<a></>" },
        { "end tag with attribute", "<a></a b=\"c\">" },
        { "no tag name", "< a/>" },
        { "invalid tag name", "<1a/>" },
        { "invalid attribute name", "<a -b=\"c\"/>" },
        { "attribute without value", "<a b/>" },
        { "attribute without quotes", "<a b=c/>" },
        { "mismatched quotes", "<a b=\"c'/>" },
        { "unfinished value", "<a b=\"c" },
        { "attributes not apart", "<a b=\"c\"d=\"e\"/>" },
        { "attribute given twice", "<a b=\"c\" b=\"d\"/>" },
        { "reference cut off at the end", "<a b=\"&#x" },
        { "unreadable value without its closing quote", "<a b=\"&#xD800;/>" },
        { "invalid UTF-8", "<a b=\"\xff\"/>" },
        { "truncated UTF-8", "<a b=\"\xc3\"/>" },
        { "overlong UTF-8", "<a b=\"\xc0\xaf\"/>" },
        { "UTF-8 surrogate", "<a b=\"\xed\xa0\x80\"/>" },
        { "UTF-8 beyond Unicode", "<a b=\"\xf4\x90\x80\x80\"/>" },
        { "zero byte", std::string ("<a b=\"\0\"/>", 9) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_FALSE (read (c.text).has_value());
    }
}

TEST (PlainXmlReader, RefusesDocumentsBeyondItsLimits)
{
    // Each case crosses one limit and stays within the other two: nested (5) has only 5 of the 20
    // elements allowed, and siblings (21) is only 2 deep.
    constexpr PlainXmlLimits limits { 4, 20, 5 };

    const struct
    {
        const char* name;
        std::string withinLimit, beyondLimit;
    } cases[] = {
        { "depth", nested (4), nested (5) },
        { "elements", siblings (20), siblings (21) },
        { "attributes", elementWithAttributes (5), elementWithAttributes (6) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_TRUE (read (c.withinLimit, limits).has_value());
        EXPECT_FALSE (read (c.beyondLimit, limits).has_value());
    }
}

// Decision: the text between an attribute's quotes that the reader cannot take (see
// support/BadAttributeValues.h) leaves that attribute out, as if the document did not give it; the
// rest of the element and of the document is read as usual.
TEST (PlainXmlReader, LeavesOutAnAttributeWhoseValueItCannotTake)
{
    for (const auto& [kind, text] : badAttributeValues)
    {
        SCOPED_TRACE (kind);
        const std::string value = text;

        for (const auto quote : { '"', '\'' })
        {
            SCOPED_TRACE (std::string (1, quote));
            const auto quoted = [quote] (const std::string& inside) { return quote + inside + quote; };
            // The bad text stands in the root between two good attributes, with x and y around it,
            // and alone in b. The good value after it and the element c after b show that reading
            // goes on at the right place.
            const auto root = read ("<a first=" + quoted ("1") + " bad=" + quoted ("x" + value + "y")
                                    + " last=" + quoted ("&#233;") + "><b bad=" + quoted (value) + "/><c/></a>");
            ASSERT_TRUE (root.has_value());
            ASSERT_EQ (root->attributes.size(), 2u);
            EXPECT_EQ (root->attributes[0].first, "first");
            EXPECT_EQ (root->attributes[0].second, "1");
            EXPECT_EQ (root->attributes[1].first, "last");
            EXPECT_EQ (root->attributes[1].second, juce::String::fromUTF8 ("\xc3\xa9"));
            EXPECT_EQ (root->getAttribute ("bad"), "");
            ASSERT_EQ (root->children.size(), 2u);
            EXPECT_EQ (root->children[0].tag, "b");
            EXPECT_TRUE (root->children[0].attributes.empty());
            EXPECT_EQ (root->children[1].tag, "c");
        }

        // Its name still counts: given twice, or beyond the limit, the document is refused as before.
        const auto bad = "b=\"" + value + "\"";
        // The name has to be remembered even though the attribute is dropped, whichever of the two
        // comes first.
        EXPECT_FALSE (read ("<a " + bad + " " + bad + "/>").has_value());
        EXPECT_FALSE (read ("<a " + bad + " b=\"1\"/>").has_value());
        EXPECT_FALSE (read ("<a b=\"1\" " + bad + "/>").has_value());
        // Index 2 is just behind the opening bracket and the e, so the bad attribute comes first.
        // Its name b cannot clash with a0, a1 and so on.
        const auto withAttributes = [&bad] (int goodOnes)
        { return elementWithAttributes (goodOnes).insert (2, " " + bad); };
        // With a limit of 10, 9 good attributes and the bad one make 10 names and are accepted,
        // but only 9 are kept; 10 good ones and the bad one make 11 and are refused.
        const auto atTheLimit = read (withAttributes (roomyLimits.maxAttributesPerElement - 1));
        ASSERT_TRUE (atTheLimit.has_value());
        EXPECT_EQ ((int) atTheLimit->attributes.size(), roomyLimits.maxAttributesPerElement - 1);
        EXPECT_FALSE (read (withAttributes (roomyLimits.maxAttributesPerElement)).has_value());

        // And the markup around it is held to the same rules as around any other value.
        EXPECT_FALSE (read ("<a " + bad + ">").has_value());
        // No space before the next attribute, a second root, an unclosed child and trailing text:
        // dropping the value must not hide any of these.
        EXPECT_FALSE (read ("<a " + bad + "c=\"1\"/>").has_value());
        EXPECT_FALSE (read ("<a " + bad + "/><b/>").has_value());
        EXPECT_FALSE (read ("<a><b " + bad + "></a>").has_value());
        EXPECT_FALSE (read ("<a><b " + bad + "/></a>text").has_value());
    }
}
