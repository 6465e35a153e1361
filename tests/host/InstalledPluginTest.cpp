// Runs on Windows after the installer (tests/installer/test-windows-installer): a VST3 host that
// scans the folders hosts search finds the plug-in there and opens it.
#include <juce_audio_processors/juce_audio_processors.h>

#if JUCE_WINDOWS
#include <gtest/gtest.h>

TEST (InstalledPlugin, HostsFindItInTheCommonVst3FolderAndOpenIt)
{
    juce::VST3PluginFormat format;
    const auto found = format.searchPathsForPlugins (format.getDefaultLocationsToSearch(), true, false);
    // JUCE 7.0.5 lists a Windows bundle by the binary inside it, and opens it only by that.
    const auto installed = juce::File::getSpecialLocation (juce::File::globalApplicationsDirectory)
                               .getChildFile ("Common Files/VST3/VandrellQuobble2.vst3/Contents/x86_64-win/"
                                              "VandrellQuobble2.vst3")
                               .getFullPathName();
    EXPECT_TRUE (found.contains (installed)) << found.joinIntoString ("\n");

    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, installed);
    ASSERT_EQ (types.size(), 1);
    EXPECT_EQ (types[0]->name, "Quobble v2");
    EXPECT_EQ (types[0]->version, QUOBBLE_VERSION);

    juce::String error;
    auto instance = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;
    EXPECT_EQ (instance->getName(), "Quobble v2");
    EXPECT_EQ (instance->getParameters().size(), 16); // the fifteen and the wrapper's bypass
}
#endif
