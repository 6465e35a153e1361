// Host states and preset files come from damaged projects and from other machines: what they hold
// must never take the host down, and what the plug-in wrote itself must come back exactly.
#include "plugin/PluginProcessor.h"
#include "presets/PresetFormat.h"
#include "support/BadAttributeValues.h"
#include "support/ParameterValues.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace
{
const juce::String startPath { "/presets/User/Start.qp" };
const juce::File corpus { QUOBBLE_FUZZ_CORPUS };

juce::MemoryBlock blob (const std::string& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.write ("VC2!", 4);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    out.flush();
    return block;
}

std::string declaration() { return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> "; }

// A state document whose "Parameters" element holds elements nested to the given depth.
std::string deeplyNestedDocument (const std::string& rootAttributes, int depth)
{
    std::string text = declaration() + "<Vandrell" + rootAttributes + "><Parameters>";
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text + "</Parameters></Vandrell>";
}

void restore (VandrellTemplateAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

// A processor whose every parameter and preset path differ from a new instance's.
struct ChangedProcessor
{
    ChangedProcessor()
    {
        setParameterValues (processor.parameters, otherParameterValues());
        processor.presetManager.setPresetPath (startPath);
        processor.setSeed (5); // the same in every instance, so that their saved states compare
    }

    bool isUnchanged()
    {
        return readParameterValues (processor.parameters) == otherParameterValues()
               && processor.presetManager.getPresetPath() == startPath;
    }

    VandrellTemplateAudioProcessor processor;
};

// Random values everywhere in each parameter's range, and a preset path with every character that
// needs escaping or lies beyond ASCII.
void randomise (VandrellTemplateAudioProcessor& processor, juce::Random& random)
{
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (random.nextFloat());

    juce::String path ("/presets/");
    for (int i = 0; i < 12; ++i)
    {
        const juce::juce_wchar oddCharacters[] = { '&',  '<', '>',  '"',  '\'',   '\t',   '\r',
                                                   '\n', 1,   0x7f, 0xe9, 0x4e2d, 0xfffd, 0x1f600 };
        path << juce::String::charToString (random.nextBool() ? (juce::juce_wchar) random.nextInt ({ 32, 127 })
                                                              : oddCharacters[random.nextInt (14)]);
    }
    processor.presetManager.setPresetPath (path + ".qp");
}

// What JUCE's own reader makes of a document: safe on text the plug-in wrote itself, and the
// behaviour the plug-in has always had on it.
void applyThroughJuce (VandrellTemplateAudioProcessor& processor, const juce::XmlElement& document)
{
    processor.parameters.replaceState (juce::ValueTree::fromXml (*document.getChildByName ("Parameters")));
    if (document.hasAttribute ("presetPath"))
        processor.presetManager.setPresetPath (document.getStringAttribute ("presetPath"));
    if (document.hasAttribute ("seed"))
        processor.setSeed (std::stoull (document.getStringAttribute ("seed").toStdString()));
}

std::string bytesOf (const juce::MemoryBlock& block)
{
    return { static_cast<const char*> (block.getData()), block.getSize() };
}

juce::MemoryBlock savedState (VandrellTemplateAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// Values that differ from the defaults everywhere and from otherParameterValues() wherever a
// parameter has room for a third value.
ParameterValues storedValues()
{
    return { { "RateNumerator", 5.0f }, { "RateDenominator", 4.0f }, { "Swing", 37.5f }, { "Probability", 25.0f },
             { "Through", 1.0f },       { "Divisions", 20.0f },      { "Sync", 1.0f },   { "Stereo", 1.0f },
             { "Scatter", 12.5f },      { "DryWetMix", 87.5f },      { "Decay", 12.5f }, { "Pitch", 7.5f },
             { "Reverse", 62.5f },      { "Tone", 30.0f },           { "Hold", 1.0f } };
}

const juce::String storedPath { "/presets/User/Stored.qp" };

// Where in a state document an attribute is: the root's presetPath (no parameter) or the id or the
// value of the PARAM of the given parameter.
struct AttributePlace
{
    const char* name;
    const char* attribute;
    std::string parameter;
};

// A state document with storedValues(), one PARAM for each in the order JUCE writes them, and, unless
// the root's attributes are given, storedPath. The attribute at the place is left out when its text is
// absent, and otherwise holds the text as it stands in the document.
std::string storedDocument (const AttributePlace& place, const std::optional<std::string>& text,
                            const std::optional<std::string>& rootAttributes = {})
{
    const auto attribute = [&] (const std::string& name, const std::string& parameter, const std::string& usual)
    {
        if (name != place.attribute || parameter != place.parameter)
            return " " + name + "=\"" + usual + "\"";
        return text.has_value() ? " " + name + "=\"" + *text + "\"" : std::string();
    };

    auto document = declaration() + "<Vandrell"
                    + rootAttributes.value_or (attribute ("presetPath", {}, storedPath.toStdString()))
                    + "><Parameters>";
    for (const auto& [id, value] : storedValues())
        document += "<PARAM" + attribute ("id", id, id) + attribute ("value", id, juce::String (value, 1).toStdString())
                    + "/>";
    return document + "</Parameters></Vandrell>";
}
} // namespace

TEST (UntrustedState, DeepNestingChangesNothingEvenOnAThreadWithASmallStack)
{
    TemporaryHome home;
    // About 0.4 MB of text: the nesting that took a host down on an 8 MB stack.
    const auto deep = blob (deeplyNestedDocument (" presetPath=\"/presets/Deep.qp\"", 60000));
    const auto fine = blob (declaration() + "<Vandrell presetPath=\"/presets/Fine.qp\"/>");

    // Hosts restore states on threads of their own.
    struct SmallStackThread : juce::Thread
    {
        SmallStackThread (VandrellTemplateAudioProcessor& processorToRestore, const juce::MemoryBlock& deepState,
                          const juce::MemoryBlock& fineState)
            : juce::Thread ("host", 256 * 1024),
              processor (processorToRestore),
              deep (deepState),
              fine (fineState)
        {}

        void run() override
        {
            restore (processor, deep);
            pathAfterDeep = processor.presetManager.getPresetPath();
            restore (processor, fine);
        }

        VandrellTemplateAudioProcessor& processor;
        const juce::MemoryBlock &deep, &fine;
        juce::String pathAfterDeep;
    };

    ChangedProcessor target;
    SmallStackThread thread (target.processor, deep, fine);
    ASSERT_TRUE (thread.startThread());
    ASSERT_TRUE (thread.waitForThreadToExit (60000));
    EXPECT_EQ (thread.pathAfterDeep, startPath);
    EXPECT_EQ (readParameterValues (target.processor.parameters), otherParameterValues());
    EXPECT_EQ (target.processor.presetManager.getPresetPath(), "/presets/Fine.qp"); // the thread did run

    const auto presetFile = home.getFolder().getChildFile ("Deep.qp");
    const auto alertsBefore = juce::ModalComponentManager::getInstance()->getNumModalComponents();
    ASSERT_TRUE (presetFile.replaceWithText (deeplyNestedDocument (" product=\"Quobble v2\"", 60000)));
    ChangedProcessor presetTarget;
    presetTarget.processor.presetManager.loadPreset (presetFile);
    EXPECT_TRUE (presetTarget.isUnchanged());
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), alertsBefore);
}

TEST (UntrustedState, TheDamagedInputsOfTheCorpusChangeNothing)
{
    TemporaryHome home;
    for (const auto* name : { "deep-nesting.bin", "unfinished-reference.bin" })
    {
        SCOPED_TRACE (name);
        juce::MemoryBlock block;
        ASSERT_TRUE (corpus.getChildFile ("state").getChildFile (name).loadFileAsData (block));
        ChangedProcessor target;
        restore (target.processor, block);
        EXPECT_TRUE (target.isUnchanged());
    }

    const auto deepPreset = corpus.getChildFile ("preset").getChildFile ("deep-nesting.qp");
    ASSERT_TRUE (deepPreset.existsAsFile());
    ChangedProcessor presetTarget;
    presetTarget.processor.presetManager.loadPreset (deepPreset);
    EXPECT_TRUE (presetTarget.isUnchanged());

    // The default preset, but for a Swing value beyond any number: Swing too is at its default.
    const auto hugeExponent = corpus.getChildFile ("preset").getChildFile ("huge-exponent.qp");
    ChangedProcessor exponentTarget;
    exponentTarget.processor.presetManager.loadPreset (hugeExponent);
    EXPECT_EQ (readParameterValues (exponentTarget.processor.parameters), defaultParameterValues());
    EXPECT_EQ (exponentTarget.processor.presetManager.getPresetPath(), hugeExponent.getFullPathName());
}

// Decision: a value is read only as a decimal number, with whitespace around it and a sign allowed;
// anything else, and a number beyond the range of a double, counts as absent, so the parameter returns
// to its default (Probability: 100).
TEST (UntrustedState, ValuesAreReadAsDecimalNumbersOnly)
{
    TemporaryHome home;
    const auto presetFile = home.getFolder().getChildFile ("Numbers.qp");

    const struct
    {
        const char* text;
        float expected;
    } cases[] = {
        { "37.5", 37.5f },
        { " 37.5\t", 37.5f },
        { "+37.5", 37.5f },
        { "-37.5", 0.0f },
        { "3.75e1", 37.5f },
        { "37.", 37.0f },
        { ".5", 0.5f },
        { "18881e9998888888888888888888", 100.0f },
        { "-18881e9998888888888888888888", 100.0f },
        { "1e-99999999999999999999", 100.0f },
        { "37.5abc", 100.0f },
        { "0x25", 100.0f },
        { "+-37", 100.0f },
        { "abc", 100.0f },
        { "", 100.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        auto expected = defaultParameterValues();
        expected["RateNumerator"] = 4.0f;
        expected["Probability"] = c.expected;
        const auto elements = std::string ("<Parameters><PARAM id=\"RateNumerator\" value=\"4\"/>")
                              + "<PARAM id=\"Probability\" value=\"" + c.text + "\"/></Parameters>";

        ChangedProcessor fromState;
        restore (fromState.processor, blob (declaration() + "<Vandrell>" + elements + "</Vandrell>"));
        EXPECT_EQ (readParameterValues (fromState.processor.parameters), expected);

        ASSERT_TRUE (presetFile.replaceWithText (declaration() + "<Vandrell product=\"Quobble v2\">" + elements
                                                 + "</Vandrell>"));
        ChangedProcessor fromPreset;
        fromPreset.processor.presetManager.loadPreset (presetFile);
        EXPECT_EQ (readParameterValues (fromPreset.processor.parameters), expected);
    }
}

TEST (UntrustedState, WhatThePluginWroteComesBackAsJuceReadItAndIsSavedAgainByteForByte)
{
    TemporaryHome home;
    const auto folder = home.getFolder();
    juce::Random random (20240611);

    for (int round = 0; round < 50; ++round)
    {
        SCOPED_TRACE (round);
        VandrellTemplateAudioProcessor author;
        randomise (author, random);
        juce::MemoryBlock written;
        author.getStateInformation (written);

        VandrellTemplateAudioProcessor restored, throughJuce;
        restore (restored, written);
        applyThroughJuce (throughJuce,
                          *juce::AudioProcessor::getXmlFromBinary (written.getData(), (int) written.getSize()));
        EXPECT_EQ (restored.presetManager.getPresetPath(), author.presetManager.getPresetPath());
        EXPECT_EQ (readParameterValues (restored.parameters), readParameterValues (throughJuce.parameters));

        juce::MemoryBlock savedAgain, savedThroughJuce;
        restored.getStateInformation (savedAgain);
        throughJuce.getStateInformation (savedThroughJuce);
        EXPECT_EQ (bytesOf (savedAgain), bytesOf (savedThroughJuce));
        EXPECT_EQ (bytesOf (savedAgain), bytesOf (written));

        const auto presetFile = folder.getChildFile ("Written.qp");
        author.presetManager.savePreset (presetFile);
        VandrellTemplateAudioProcessor loaded, loadedThroughJuce;
        loaded.presetManager.loadPreset (presetFile);
        applyThroughJuce (loadedThroughJuce, *juce::XmlDocument::parse (presetFile));
        EXPECT_EQ (readParameterValues (loaded.parameters), readParameterValues (loadedThroughJuce.parameters));

        const auto savedPreset = folder.getChildFile ("Saved.qp");
        loaded.presetManager.savePreset (savedPreset);
        EXPECT_EQ (savedPreset.loadFileAsString(), presetFile.loadFileAsString());
    }
}

// Decision: an attribute whose value the reader cannot take (every kind in support/BadAttributeValues.h)
// counts as absent, exactly as if the document did not give it: a bad preset path keeps the current
// one, a bad id or value returns that one parameter to its default, and everything else restores.
TEST (UntrustedState, AnAttributeWithAnUnreadableValueCountsAsAbsent)
{
    TemporaryHome home;
    const auto presetFile = home.getFolder().getChildFile ("Damaged.qp");
    const AttributePlace places[] = {
        { "the root's presetPath", "presetPath", {} },
        { "the id of the first PARAM", "id", "Decay" },
        { "the id of a middle PARAM", "id", "RateNumerator" },
        { "the id of the last PARAM", "id", "Tone" },
        { "the value of the first PARAM", "value", "Decay" },
        { "the value of a middle PARAM", "value", "Scatter" },
        { "the value of a middle PARAM of 2.1", "value", "Pitch" },
        { "the value of the last PARAM", "value", "Tone" },
    };

    ChangedProcessor intact;
    restore (intact.processor, blob (storedDocument (places[0], storedPath.toStdString())));
    ASSERT_EQ (readParameterValues (intact.processor.parameters), storedValues());
    ASSERT_EQ (intact.processor.presetManager.getPresetPath(), storedPath);

    for (const auto& place : places)
    {
        SCOPED_TRACE (place.name);
        const auto isPath = place.parameter.empty();
        auto expectedValues = storedValues();
        if (! isPath)
            expectedValues[place.parameter] = defaultParameterValues()[place.parameter];
        const auto expectedPath = isPath ? startPath : storedPath;
        // The attribute's usual text, into which the bad part goes.
        std::string usual = "/presets/User/Stored";
        if (place.attribute == std::string ("id"))
            usual = place.parameter;
        else if (place.attribute == std::string ("value"))
            usual = juce::String (storedValues()[place.parameter], 1).toStdString();

        ChangedProcessor withoutIt;
        restore (withoutIt.processor, blob (storedDocument (place, std::nullopt)));
        ASSERT_EQ (readParameterValues (withoutIt.processor.parameters), expectedValues);
        ASSERT_EQ (withoutIt.processor.presetManager.getPresetPath(), expectedPath);

        for (const auto& bad : badAttributeValues)
        {
            SCOPED_TRACE (bad.kind);
            // The bad part in the middle: none of the usual text around it is taken either.
            const auto text = usual + bad.text + (isPath ? ".qp" : "");

            ChangedProcessor fromState;
            restore (fromState.processor, blob (storedDocument (place, text)));
            EXPECT_EQ (readParameterValues (fromState.processor.parameters), expectedValues);
            EXPECT_EQ (fromState.processor.presetManager.getPresetPath(), expectedPath);
            EXPECT_EQ (bytesOf (savedState (fromState.processor)), bytesOf (savedState (withoutIt.processor)));

            if (isPath)
                continue; // presets keep no path
            ASSERT_TRUE (presetFile.replaceWithText (storedDocument (place, text, " product=\"Quobble v2\"")));
            ChangedProcessor fromPreset;
            fromPreset.processor.presetManager.loadPreset (presetFile);
            EXPECT_EQ (readParameterValues (fromPreset.processor.parameters), expectedValues);
            EXPECT_EQ (fromPreset.processor.presetManager.getPresetPath(), presetFile.getFullPathName());
        }
    }

    // A preset whose product cannot be read is one without a product: it belongs to another.
    ASSERT_TRUE (presetFile.replaceWithText (storedDocument (places[0], {}, std::string())));
    ASSERT_TRUE (vandrell::readPresetFile (presetFile).belongsToAnotherProduct);
    for (const auto& bad : badAttributeValues)
    {
        SCOPED_TRACE (bad.kind);
        ASSERT_TRUE (presetFile.replaceWithText (
            storedDocument (places[0], {}, std::string (" product=\"Quobble v2") + bad.text + "\"")));
        EXPECT_TRUE (vandrell::readPresetFile (presetFile).belongsToAnotherProduct);
    }
}

// JUCE's String holds a lone surrogate from a Windows file name, and JUCE's writer writes it as a
// character reference that no reader can take. The path is lost; the parameters are not.
TEST (UntrustedState, AStateWhosePresetPathHasALoneSurrogateStillRestoresEveryParameter)
{
    TemporaryHome home;
    using Utf16 = juce::CharPointer_UTF16::CharType;
    const Utf16 fileName[] = { 'M', 'i', 'n', 'e', (Utf16) 0xd800, '.', 'q', 'p', 0 };
    VandrellTemplateAudioProcessor author;
    setParameterValues (author.parameters, otherParameterValues());
    author.presetManager.setPresetPath ("/presets/User/" + juce::String (juce::CharPointer_UTF16 (fileName)));
    const auto written = savedState (author);
    ASSERT_NE (bytesOf (written).find ("presetPath=\"/presets/User/Mine&#55296;.qp\""), std::string::npos);

    VandrellTemplateAudioProcessor restored;
    const auto pathBefore = restored.presetManager.getPresetPath();
    restore (restored, written);
    EXPECT_EQ (readParameterValues (restored.parameters), otherParameterValues());
    EXPECT_EQ (restored.presetManager.getPresetPath(), pathBefore);

    ChangedProcessor changed;
    restore (changed.processor, written);
    EXPECT_EQ (readParameterValues (changed.processor.parameters), otherParameterValues());
    EXPECT_EQ (changed.processor.presetManager.getPresetPath(), startPath);
}
