// Host states and preset files come from damaged projects and from other machines: what they hold
// must never take the host down, and what the plug-in wrote itself must come back exactly.
#include "engine/PluginProcessor.h"
#include "support/ParameterValues.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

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
}

std::string bytesOf (const juce::MemoryBlock& block)
{
    return { static_cast<const char*> (block.getData()), block.getSize() };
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
