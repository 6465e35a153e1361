// Runs on Windows after the installer (tests/installer/test-windows-installer, under wine, which also
// compares the installed files with the shipped ones): the plug-in's own preset manager, driven as
// the preset strip drives it, against the folders the installer made.
#include "parameters/ParameterIds.h"
#include "plugin/PluginProcessor.h"
#include "presets/PresetFormat.h"

#include <gtest/gtest.h>

namespace
{
// Where the plug-in looks: in the system's Common Files folder, wherever the system keeps it.
juce::File presetRoot() { return juce::File (vandrell::productPresetPath()); }

float valueOf (VandrellTemplateAudioProcessor& processor, const juce::String& id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}
} // namespace

TEST (InstalledPresets, ArrowsStepFromTheDefaultThroughTheFactoryFolder)
{
    VandrellTemplateAudioProcessor processor;
    auto& presets = processor.presetManager;

    // A new instance starts at the default preset, the first of the folder in Windows' order.
    presets.loadNextPreset();
    EXPECT_EQ (presets.getPresetName(), "Dense Roll 32");
    EXPECT_EQ (valueOf (processor, vandrell::kParameter_Divisions), 32.0f);
    EXPECT_EQ (valueOf (processor, vandrell::kParameter_Probability), 75.0f);
    EXPECT_EQ (valueOf (processor, vandrell::kParameter_RateD), 4.0f);
    EXPECT_EQ (valueOf (processor, vandrell::kParameter_Sync), 1.0f);

    presets.loadPreviousPreset();
    presets.loadPreviousPreset();
    EXPECT_EQ (presets.getPresetName(), "Triplet Echoes");
    EXPECT_EQ (presets.getPresetPath(), presetRoot().getChildFile ("Factory/Triplet Echoes.qp").getFullPathName());
}

// The preset stays in place: the installer test checks that uninstalling keeps it.
TEST (InstalledPresets, SavesIntoTheUserFolderAndLoadsItBack)
{
    const auto saved = presetRoot().getChildFile ("User/Saved By The Installer Test.qp");

    VandrellTemplateAudioProcessor processor;
    processor.parameters.getParameter (vandrell::kParameter_Swing)->setValueNotifyingHost (0.8f); // 65 %
    processor.presetManager.savePreset (saved);
    ASSERT_TRUE (saved.existsAsFile());
    EXPECT_EQ (processor.presetManager.getPresetName(), "Saved By The Installer Test");

    VandrellTemplateAudioProcessor other;
    other.presetManager.loadPreset (saved);
    EXPECT_EQ (other.presetManager.getPresetPath(), saved.getFullPathName());
    EXPECT_NEAR (valueOf (other, vandrell::kParameter_Swing), 65.0f, 1.0e-4f);
}
