// A/B compare: two settings of the fifteen parameters per instance, the seed staying the instance's;
// both travel with the host state, and every state saved without them loads as A with B equal to A.
#include "parameters/ParameterIds.h"
#include "plugin/PluginProcessor.h"
#include "support/ParameterValues.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

using namespace vandrell;

namespace
{
// The setting aside as real values by ID: the playing values when nothing is aside.
ParameterValues settingAside (VandrellTemplateAudioProcessor& processor)
{
    auto values = readParameterValues (processor.parameters);
    if (const auto compare = processor.getEdits().getCompareSetting())
        for (const auto& [id, value] : compare->values)
            values[id.toStdString()] = (float) value;
    return values;
}

ParameterValues withValue (ParameterValues values, const std::string& id, float value)
{
    values[id] = value;
    return values;
}

juce::String stateText (VandrellTemplateAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
}

juce::MemoryBlock blobOf (const juce::String& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.write ("VC2!", 4);
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    out.flush();
    return block;
}

void restore (VandrellTemplateAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

// The elements of a parameter tree holding these values.
juce::String elementsOf (const ParameterValues& values)
{
    juce::String text;
    for (const auto& [id, value] : values)
        text << "<PARAM id=\"" << id << "\" value=\"" << value << "\"/>";
    return text;
}

// A processor playing setting B, which differs from A in every parameter.
struct ComparingProcessor
{
    ComparingProcessor (bool showB)
    {
        setParameterValues (processor.parameters, otherParameterValues());
        processor.getEdits().switchSetting();
        setParameterValues (processor.parameters, defaultParameterValues());
        if (! showB)
            processor.getEdits().switchSetting();
        processor.setSeed (99);
    }

    const TemporaryHome home;
    VandrellTemplateAudioProcessor processor;
};
} // namespace

// Until A/B compare is first used, B is whatever A is, and the state is written as before; the first
// switch finds B as A was, and from then on each keeps its own values. The seed stays.
TEST (ABCompare, BFollowsAUntilTheFirstSwitchThenEachKeepsItsOwn)
{
    const TemporaryHome home;
    VandrellTemplateAudioProcessor processor;
    auto& edits = processor.getEdits();
    processor.setSeed (1234);
    setParameterValues (processor.parameters, otherParameterValues());
    EXPECT_FALSE (edits.isBShown());
    EXPECT_FALSE (edits.getCompareSetting().has_value());
    EXPECT_FALSE (stateText (processor).contains ("Compare"));

    edits.switchSetting();
    EXPECT_TRUE (edits.isBShown());
    EXPECT_EQ (readParameterValues (processor.parameters), otherParameterValues());
    EXPECT_EQ (settingAside (processor), otherParameterValues());
    EXPECT_TRUE (stateText (processor).contains ("<Compare shown=\"B\">"));

    setParameterValues (processor.parameters, withValue (defaultParameterValues(), "Swing", 70.0f));
    edits.switchSetting(); // back to A
    EXPECT_FALSE (edits.isBShown());
    EXPECT_EQ (readParameterValues (processor.parameters), otherParameterValues());
    EXPECT_EQ (settingAside (processor), withValue (defaultParameterValues(), "Swing", 70.0f));
    edits.switchSetting();
    EXPECT_EQ (readParameterValues (processor.parameters), withValue (defaultParameterValues(), "Swing", 70.0f));
    EXPECT_EQ (processor.getSeed(), 1234u);
}

TEST (ABCompare, CopiesEitherWay)
{
    const auto a = otherParameterValues(), b = defaultParameterValues();
    struct Case
    {
        const char* name;
        bool bShown;
        bool aToB;
        ParameterValues playing, aside;
    };
    const Case cases[] = {
        { "A to B while A plays", false, true, a, a },
        { "B to A while A plays", false, false, b, b },
        { "A to B while B plays", true, true, a, a },
        { "B to A while B plays", true, false, b, b },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ComparingProcessor comparing (c.bShown);
        auto& processor = comparing.processor;
        ASSERT_EQ (readParameterValues (processor.parameters), c.bShown ? b : a);
        ASSERT_EQ (settingAside (processor), c.bShown ? a : b);

        c.aToB ? processor.getEdits().copyAToB() : processor.getEdits().copyBToA();
        EXPECT_EQ (processor.getEdits().isBShown(), c.bShown);
        EXPECT_EQ (readParameterValues (processor.parameters), c.playing);
        EXPECT_EQ (settingAside (processor), c.playing);
        EXPECT_EQ (processor.getSeed(), 99u);
    }
}

// Both settings and which one plays come back in a new instance; the parameter tree holds the
// setting that plays, so that a reader that knows nothing of B loads what was heard.
TEST (ABCompare, BothSettingsTravelWithTheHostState)
{
    for (const auto showB : { false, true })
    {
        SCOPED_TRACE (showB ? "B plays" : "A plays");
        ComparingProcessor comparing (showB);
        juce::MemoryBlock block;
        comparing.processor.getStateInformation (block);

        VandrellTemplateAudioProcessor restored;
        restore (restored, block);
        EXPECT_EQ (restored.getEdits().isBShown(), showB);
        EXPECT_EQ (readParameterValues (restored.parameters), readParameterValues (comparing.processor.parameters));
        EXPECT_EQ (settingAside (restored), settingAside (comparing.processor));
        EXPECT_EQ (restored.getSeed(), 99u);

        restored.getEdits().switchSetting();
        EXPECT_EQ (readParameterValues (restored.parameters),
                   showB ? otherParameterValues() : defaultParameterValues());

        const auto document = juce::parseXML (stateText (comparing.processor));
        ASSERT_NE (document, nullptr);
        EXPECT_EQ (document->getChildElement (0)->getTagName(), "Parameters");
        ASSERT_EQ (document->getNumChildElements(), 2);
        const auto* compare = document->getChildElement (1);
        EXPECT_EQ (compare->getTagName(), "Compare");
        EXPECT_EQ (compare->getStringAttribute ("shown"), showB ? "B" : "A");
        EXPECT_EQ (compare->getNumChildElements(), 15);
    }
}

// The element, exactly: after the parameter tree, its PARAM elements in the tree's order.
TEST (ABCompare, TheSettingAsideIsWrittenAfterTheParameterTree)
{
    const TemporaryHome home;
    VandrellTemplateAudioProcessor processor;
    processor.getEdits().switchSetting();
    processor.parameters.getParameter (kParameter_Swing)->setValueNotifyingHost (1.0f);

    const auto text = stateText (processor);
    EXPECT_TRUE (
        text.endsWith ("</Parameters><Compare shown=\"B\">"
                       "<PARAM id=\"Decay\" value=\"0.0\"/><PARAM id=\"Divisions\" value=\"8.0\"/>"
                       "<PARAM id=\"DryWetMix\" value=\"100.0\"/><PARAM id=\"Hold\" value=\"0.0\"/>"
                       "<PARAM id=\"Pitch\" value=\"0.0\"/><PARAM id=\"Probability\" value=\"100.0\"/>"
                       "<PARAM id=\"RateDenominator\" value=\"16.0\"/><PARAM id=\"RateNumerator\" value=\"1.0\"/>"
                       "<PARAM id=\"Reverse\" value=\"0.0\"/><PARAM id=\"Scatter\" value=\"0.0\"/>"
                       "<PARAM id=\"Stereo\" value=\"0.0\"/><PARAM id=\"Swing\" value=\"50.0\"/>"
                       "<PARAM id=\"Sync\" value=\"0.0\"/><PARAM id=\"Through\" value=\"0.0\"/>"
                       "<PARAM id=\"Tone\" value=\"0.0\"/></Compare></Vandrell>"))
        << text;
    EXPECT_TRUE (text.contains ("<PARAM id=\"Swing\" value=\"75.0\"/>"));
}

// Every state saved before A/B compare (2.0's ten parameters, 2.1's fifteen, with and without a
// seed) loads as A, with B equal to A, whatever the instance compared before.
TEST (ABCompare, StatesSavedWithoutBLoadIntoAWithBEqualToA)
{
    const auto of20 = [] (const ParameterValues& all)
    {
        ParameterValues values;
        for (const auto& [id, value] : all)
            if (isParameterOf20 (id))
                values[id] = value;
        return values;
    };
    const juce::String path = " presetPath=\"/presets/User/Mine.qp\"";
    struct Case
    {
        const char* name;
        juce::String text;
        ParameterValues expected;
    };
    const Case cases[] = {
        { "2.0",
          "<Vandrell" + path + "><Parameters>" + elementsOf (of20 (otherParameterValues()))
              + "</Parameters></Vandrell>",
          withValue (withValue (withValue (withValue (withValue (otherParameterValues(), "Decay", 0.0f), "Hold", 0.0f),
                                           "Pitch", 0.0f),
                                "Reverse", 0.0f),
                     "Tone", 0.0f) },
        { "2.1 with a seed",
          "<Vandrell" + path + " seed=\"17\"><Parameters>" + elementsOf (otherParameterValues())
              + "</Parameters></Vandrell>",
          otherParameterValues() },
        { "2.1 with a seed and another root attribute",
          "<Vandrell version=\"2.1.0\"" + path + " seed=\"17\"><Parameters>" + elementsOf (otherParameterValues())
              + "</Parameters></Vandrell>",
          otherParameterValues() },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ComparingProcessor comparing (true);
        auto& processor = comparing.processor;
        restore (processor, blobOf ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> " + c.text));

        EXPECT_FALSE (processor.getEdits().isBShown());
        EXPECT_EQ (readParameterValues (processor.parameters), c.expected);
        EXPECT_EQ (settingAside (processor), c.expected);
        EXPECT_FALSE (processor.getEdits().getCompareSetting().has_value());
        // Saved again, it is as it was: no element for a B that is A.
        EXPECT_FALSE (stateText (processor).contains ("Compare"));
    }
}

// The setting aside is read as the parameter tree is: a value missing or not a finite number is
// the parameter's default, one out of range is limited to it, unknown IDs are ignored.
TEST (ABCompare, TheSettingAsideIsReadAsTheParameterTreeIs)
{
    const auto document = [] (const juce::String& compare)
    {
        return blobOf ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Vandrell seed=\"5\"><Parameters>"
                       + elementsOf (otherParameterValues()) + "</Parameters>" + compare + "</Vandrell>");
    };
    struct Case
    {
        const char* name;
        juce::String compare;
        bool bShown;
        ParameterValues aside;
    };
    const Case cases[] = {
        { "one value, A playing", "<Compare shown=\"A\"><PARAM id=\"Swing\" value=\"30\"/></Compare>", false,
          withValue (defaultParameterValues(), "Swing", 30.0f) },
        { "one value, B playing", "<Compare shown=\"B\"><PARAM id=\"Swing\" value=\"30\"/></Compare>", true,
          withValue (defaultParameterValues(), "Swing", 30.0f) },
        { "an unknown shown", "<Compare shown=\"C\"><PARAM id=\"Swing\" value=\"30\"/></Compare>", false,
          withValue (defaultParameterValues(), "Swing", 30.0f) },
        { "out of range and not a number",
          "<Compare><PARAM id=\"Swing\" value=\"90\"/><PARAM id=\"Divisions\" value=\"nan\"/>"
          "<PARAM id=\"Pitch\" value=\"-1e9\"/><PARAM id=\"Nothing\" value=\"3\"/></Compare>",
          false, withValue (withValue (defaultParameterValues(), "Swing", 75.0f), "Pitch", -12.0f) },
        { "empty", "<Compare shown=\"B\"/>", true, defaultParameterValues() },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const TemporaryHome home;
        VandrellTemplateAudioProcessor processor;
        restore (processor, document (c.compare));
        EXPECT_EQ (readParameterValues (processor.parameters), otherParameterValues());
        EXPECT_EQ (processor.getEdits().isBShown(), c.bShown);
        EXPECT_EQ (settingAside (processor), c.aside);
    }
}

// Undo takes back a switch and a copy like any other step.
TEST (ABCompare, SwitchesAndCopiesAreStepsOfTheHistory)
{
    ComparingProcessor comparing (false);
    auto& processor = comparing.processor;
    auto& edits = processor.getEdits();
    const auto steps = edits.getHistory().undoSteps();

    edits.copyAToB();
    edits.switchSetting();
    EXPECT_EQ (edits.getHistory().undoSteps(), steps + 2);
    EXPECT_TRUE (edits.isBShown());
    EXPECT_EQ (readParameterValues (processor.parameters), otherParameterValues());

    edits.undo();
    EXPECT_FALSE (edits.isBShown());
    edits.undo();
    EXPECT_EQ (settingAside (processor), defaultParameterValues());
    EXPECT_EQ (readParameterValues (processor.parameters), otherParameterValues());
}
