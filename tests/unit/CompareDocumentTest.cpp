// The setting that A/B compare keeps aside, as text of its own (the LV2 plug-in keeps it so in its
// state): what is written reads back the same, and text from anywhere else gives either nothing or
// only the values the host state's reader would take.
#include "parameters/StateFormat.h"
#include "plugin/PluginProcessor.h"
#include "support/BadAttributeValues.h"
#include "support/ParameterValues.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vandrell;

namespace
{
using Values = std::vector<std::pair<juce::String, double>>;

// The values of a compare setting as GoogleTest prints them.
std::vector<std::pair<std::string, double>> printable (const Values& values)
{
    std::vector<std::pair<std::string, double>> result;
    for (const auto& [id, value] : values)
        result.emplace_back (id.toStdString(), value);
    return result;
}
} // namespace

TEST (CompareDocument, WhatIsWrittenReadsBackTheSame)
{
    struct Case
    {
        const char* name;
        CompareSetting setting;
    };
    const Case cases[] = {
        { "nothing, A plays", { false, {} } },
        { "nothing, B plays", { true, {} } },
        { "one value", { true, { { "Swing", 62.5 } } } },
        { "values that need every digit",
          { false,
            { { "Tone", -1.0 / 3.0 },
              { "Scatter", 0.1 },
              { "Pitch", -12.0 },
              { "Decay", std::numeric_limits<double>::denorm_min() },
              { "Reverse", 99.99999999999999 } } } },
        { "names to escape",
          { true, { { "a\"b<c>&d'e", 1.0 }, { juce::String::fromUTF8 ("Gr\xc3\xbc\xc3\x9f"), 2.0 } } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto text = writeCompareDocument (c.setting);
        const auto read = readCompareDocument (text);
        ASSERT_TRUE (read.has_value()) << text;
        EXPECT_EQ (read->bShown, c.setting.bShown) << text;
        EXPECT_EQ (printable (read->values), printable (c.setting.values)) << text;
    }
}

// What one instance keeps aside comes back in another, which then switches to it.
TEST (CompareDocument, AnInstancesSettingAsideTravelsAsText)
{
    const TemporaryHome home;
    for (const auto showB : { false, true })
    {
        SCOPED_TRACE (showB ? "B plays" : "A plays");
        // A holds the other values, B the defaults.
        VandrellTemplateAudioProcessor comparing;
        setParameterValues (comparing.parameters, otherParameterValues());
        comparing.getEdits().switchSetting();
        setParameterValues (comparing.parameters, defaultParameterValues());
        if (! showB)
            comparing.getEdits().switchSetting();
        const auto kept = comparing.getEdits().getCompareSetting();
        ASSERT_TRUE (kept.has_value());
        const auto aside = showB ? otherParameterValues() : defaultParameterValues();

        // Playing what the first one plays, it switches to what the first one keeps aside.
        VandrellTemplateAudioProcessor other;
        setParameterValues (other.parameters, readParameterValues (comparing.parameters));
        other.getEdits().restoreCompareSetting (readCompareDocument (writeCompareDocument (*kept)));
        EXPECT_EQ (other.getEdits().isBShown(), showB);
        other.getEdits().switchSetting();
        EXPECT_EQ (readParameterValues (other.parameters), aside);
        EXPECT_EQ (other.getEdits().isBShown(), ! showB);
    }
}

TEST (CompareDocument, TextThatIsNoCompareElementGivesNothing)
{
    juce::String wide = "<Compare>";
    for (int i = 0; i < 5000; ++i)
        wide << "<PARAM id=\"Swing\" value=\"1\"/>";
    wide << "</Compare>";

    const juce::String cases[] = {
        "",
        "   ",
        "Compare",
        "<Compare",
        "<Compare>",
        "<Compare shown=\"B\"></Compar>",
        "<compare shown=\"B\"/>",
        "<Vandrell/>",
        // A whole state document is not the element inside it.
        "<Vandrell><Parameters/><Compare shown=\"B\"/></Vandrell>",
        "<Compare/><Compare/>",
        "<Compare/>trailing",
        "<Compare><PARAM id=\"Swing\" value=\"1\"><PARAM/></PARAM></Compare>",
        "<!DOCTYPE Compare [<!ENTITY x \"y\">]><Compare/>",
        "<Compare><![CDATA[x]]></Compare>",
        "<Compare>text</Compare>",
        wide,
    };
    for (const auto& text : cases)
        EXPECT_FALSE (readCompareDocument (text).has_value()) << text.substring (0, 200);
}

// As in the host state: a value that is not a finite decimal number, a PARAM without an ID and any
// other element count as absent; the rest is read.
TEST (CompareDocument, ValuesTheStateReaderRefusesAreLeftOut)
{
    struct Case
    {
        const char* name;
        juce::String body;
        Values expected;
    };
    const Case cases[] = {
        { "not a number", "<PARAM id=\"Swing\" value=\"nan\"/>", {} },
        { "infinite", "<PARAM id=\"Swing\" value=\"inf\"/>", {} },
        { "too large for a float", "<PARAM id=\"Swing\" value=\"1e39\"/>", {} },
        { "words", "<PARAM id=\"Swing\" value=\"fifty\"/>", {} },
        { "no value", "<PARAM id=\"Swing\"/>", {} },
        { "no ID", "<PARAM value=\"3\"/>", {} },
        { "another element", "<VALUE id=\"Swing\" value=\"3\"/>", {} },
        { "spaces and a sign", "<PARAM id=\"Swing\" value=\" +12.5 \"/>", { { "Swing", 12.5 } } },
        { "beside refused ones",
          "<PARAM id=\"Swing\" value=\"nan\"/><PARAM id=\"Pitch\" value=\"-3\"/><X/>",
          { { "Pitch", -3.0 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto read = readCompareDocument ("<Compare shown=\"B\">" + c.body + "</Compare>");
        ASSERT_TRUE (read.has_value());
        EXPECT_TRUE (read->bShown);
        EXPECT_EQ (printable (read->values), printable (c.expected));
    }

    for (const auto& bad : badAttributeValues)
    {
        SCOPED_TRACE (bad.kind);
        const auto read = readCompareDocument (juce::String ("<Compare shown=\"") + bad.text
                                               + "\"><PARAM id=\"Tone\" value=\"" + bad.text
                                               + "\"/><PARAM id=\"Hold\" value=\"1\"/></Compare>");
        ASSERT_TRUE (read.has_value());
        EXPECT_FALSE (read->bShown);
        EXPECT_EQ (printable (read->values), printable (Values { { "Hold", 1.0 } }));
    }
}
