// Every saved state and preset of the fuzzing corpus, damaged ones included, must come back
// unchanged after the plug-in saves it again: the fuzzers only find such inputs, these tests replay them.
#include "plugin/PluginProcessor.h"
#include "support/ParameterValues.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

namespace
{
// A/B compare's setting aside, and which setting plays, as text; empty when B is A.
juce::String compareOf (VandrellTemplateAudioProcessor& processor)
{
    // Values are written in the order they are stored, so two settings give equal text only if
    // their order agrees too.
    juce::String text;
    if (const auto compare = processor.getEdits().getCompareSetting())
    {
        text << (compare->bShown ? "B plays;" : "A plays;");
        for (const auto& [id, value] : compare->values)
            text << " " << id << "=" << value;
    }
    return text;
}

// How notes play, as text.
juce::String gesturesOf (VandrellTemplateAudioProcessor& processor)
{
    const auto settings = processor.getGestureKeyboard().getSettings();
    return "base note " + juce::String (settings.baseNote) + (settings.quantised ? ", quantised" : ", at the note");
}

juce::Array<juce::File> corpus (const juce::String& name)
{
    // The search stays in the named folder itself, and the sort gives the same order on every file
    // system.
    auto files = juce::File (QUOBBLE_FUZZ_CORPUS).getChildFile (name).findChildFiles (juce::File::findFiles, false);
    files.sort();
    return files;
}
} // namespace

TEST (SavedStateCorpus, EveryHostStateComesBackAfterSavingItAgain)
{
    const TemporaryHome home;
    const auto files = corpus ("state");
    // A missing or nearly empty corpus folder would otherwise let the loop pass without checking
    // much.
    ASSERT_GE (files.size(), 10);

    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFileName());
        juce::MemoryBlock input;
        ASSERT_TRUE (file.loadFileAsData (input));

        VandrellTemplateAudioProcessor processor;
        // The input may be damaged, so the reference is what this processor holds after loading
        // it, not the bytes of the file.
        processor.setStateInformation (input.getData(), (int) input.getSize());
        juce::MemoryBlock saved;
        processor.getStateInformation (saved);

        // A fresh processor can get these settings only from the saved block, so anything left out
        // of it shows up as a difference from the first processor.
        VandrellTemplateAudioProcessor copy;
        copy.setStateInformation (saved.getData(), (int) saved.getSize());
        EXPECT_EQ (readParameterValues (copy.parameters), readParameterValues (processor.parameters));
        EXPECT_EQ (copy.presetManager.getPresetPath(), processor.presetManager.getPresetPath());
        EXPECT_EQ (compareOf (copy), compareOf (processor));
        EXPECT_EQ (gesturesOf (copy), gesturesOf (processor));
    }
}

TEST (SavedStateCorpus, EveryLoadablePresetComesBackAfterSavingItAgain)
{
    const TemporaryHome home;
    const auto files = corpus ("preset");
    ASSERT_GE (files.size(), 5);
    // createTempFile only picks an unused name; the folder exists once createDirectory has
    // succeeded.
    const auto folder = juce::File::createTempFile ("quobble-presets");
    ASSERT_TRUE (folder.createDirectory());

    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFileName());
        VandrellTemplateAudioProcessor processor;
        const auto input = folder.getChildFile ("Input.qp");
        // Each round reuses the same two file names, and the copy replaces the preset of the round
        // before.
        ASSERT_TRUE (file.copyFileTo (input));
        processor.presetManager.loadPreset (input);
        // The preset path becomes the input's path only when the preset was accepted, which is how
        // a refusal is recognised here.
        if (processor.presetManager.getPresetPath() != input.getFullPathName())
            continue; // refused: nothing to save

        const auto saved = folder.getChildFile ("Saved.qp");
        processor.presetManager.savePreset (saved);
        VandrellTemplateAudioProcessor copy;
        // The second processor reads only the saved file, so equal values show that saving lost
        // none of them.
        copy.presetManager.loadPreset (saved);
        EXPECT_EQ (readParameterValues (copy.parameters), readParameterValues (processor.parameters));
    }
    folder.deleteRecursively();
}
