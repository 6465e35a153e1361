// Runs on Windows after the installer (tests/installer/test-windows-installer): a VST3 host that
// scans the folders hosts search finds the plug-in there and opens it.
#include <juce_audio_processors/juce_audio_processors.h>

#if JUCE_WINDOWS
#include <gtest/gtest.h>

TEST (InstalledPlugin, HostsFindItInTheCommonVst3FolderAndOpenIt)
{
    juce::VST3PluginFormat format;
    const auto found = format.searchPathsForPlugins (format.getDefaultLocationsToSearch(), true, false);
    const auto installed = juce::File::getSpecialLocation (juce::File::globalApplicationsDirectory)
                               .getChildFile ("Common Files/VST3/VandrellQuobble2.vst3");
    EXPECT_TRUE (found.contains (installed.getFullPathName())) << found.joinIntoString ("\n");

    // JUCE 7.0.5 opens a Windows bundle only by the binary inside it.
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types,
                                installed.getChildFile ("Contents/x86_64-win/VandrellQuobble2.vst3").getFullPathName());
    ASSERT_EQ (types.size(), 1);
    EXPECT_EQ (types[0]->name, "Quobble v2");
    EXPECT_EQ (types[0]->version, "2.0.0");

    juce::String error;
    auto instance = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;
    EXPECT_EQ (instance->getName(), "Quobble v2");
    EXPECT_EQ (instance->getParameters().size(), 11); // the ten and the wrapper's bypass
}
#endif
