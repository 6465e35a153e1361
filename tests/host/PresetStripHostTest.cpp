// The preset strip of an installed plug-in, clicked as a person clicks it: with an empty home, the
// arrows step from "Default" through the factory presets installed with the plug-in, which the
// plug-in copies into the user's Factory folder on the way. Run by the package test
// (tests/package/debian-package-test.sh) against the plug-in the Debian package installs, unpacked
// into a scratch root; the build's own bundle is installed nowhere, so the test is skipped for it.
#include <juce_audio_processors/juce_audio_processors.h>

#if JUCE_LINUX
#include "host/BundlePaths.h"
#include "host/ScreenPointer.h"
#include "support/Display.h"
#include "support/MessagePump.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// The preset path the plug-in keeps in its state: an attribute of its state document, which follows
// an 8-byte header in the component state that JUCE's VST3 host wraps in XML of its own.
juce::String presetPathOf (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock hostState, component;
    instance.getStateInformation (hostState);
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (auto* child = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (child->getAllSubText());
    if (component.getSize() <= 8)
        return {};

    const auto length = (int) juce::ByteOrder::littleEndianInt (component.begin() + 4);
    if (length <= 0 || 8 + (size_t) length > component.getSize())
        return {};
    const auto document = juce::parseXML (juce::String::fromUTF8 (component.begin() + 8, length));
    return document != nullptr ? document->getStringAttribute ("presetPath") : juce::String();
}

// What a folder holds, by name in character-code order (as GoogleTest prints it).
std::vector<std::string> namesIn (const juce::File& folder)
{
    std::vector<std::string> names;
    for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        names.push_back (file.getFileName().toStdString());
    std::sort (names.begin(), names.end());
    return names;
}
} // namespace

TEST (PackagedPresetStrip, ArrowsStepFromDefaultThroughTheInstalledFactoryPresets)
{
    if (juce::SystemStats::getEnvironmentVariable ("QUOBBLE_VST3_BUNDLE", {}).isEmpty())
        GTEST_SKIP() << "runs against an installed plug-in (QUOBBLE_VST3_BUNDLE), as tests/package does";
    if (! hasDisplay() || ! quobble::test::canDriveThePointer())
        GTEST_SKIP() << "needs a display with the XTEST extension (scripts/test provides one with Xvfb)";

    // Where the package put the factory presets: PREFIX/share beside PREFIX/lib/vst3.
    const auto installed = quobble::test::vst3Bundle().getParentDirectory().getParentDirectory().getSiblingFile (
        "share/quobble/presets/Factory");
    ASSERT_TRUE (installed.getChildFile ("Default.qp").existsAsFile()) << installed.getFullPathName();

    const TemporaryHome home;
    const auto factory = home.getFolder().getChildFile (".local/share/Vandrell/Quobble v2/Presets/Factory");

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, quobble::test::vst3HostPath());
    ASSERT_EQ (types.size(), 1);
    juce::String error;
    auto instance = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;

    // The plug-in's window, unzoomed (no settings in the empty home), at the screen's top left in a
    // window of the host's own without decoration.
    std::unique_ptr<juce::AudioProcessorEditor> window (instance->createEditor());
    ASSERT_NE (window, nullptr);
    ASSERT_EQ (window->getWidth(), 616);
    window->setTopLeftPosition (0, 0);
    window->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window->setVisible (true);

    // The strip's arrows, 20 pixels square at 16 pixels from the top, 111 and 86 from the right.
    const juce::Point<int> previous { 616 - 111 + 10, 26 }, next { 616 - 86 + 10, 26 };
    // The plug-in's own window is embedded in the host's: three windows deep once it is there.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return quobble::test::windowDepthAt (next.x, next.y) >= 3; }, 10000))
        << "the plug-in's window never showed";

    EXPECT_EQ (presetPathOf (*instance), "~/.local/share/Vandrell/Quobble v2/Presets/Factory/Default.qp");
    EXPECT_FALSE (factory.exists());

    const auto click = [&] (juce::Point<int> arrow, const juce::String& expectedName)
    {
        const auto expected = factory.getChildFile (expectedName + ".qp").getFullPathName();
        ASSERT_TRUE (quobble::test::clickAt (arrow.x, arrow.y));
        EXPECT_TRUE (pumpMessagesUntil ([&] { return presetPathOf (*instance) == expected; }, 10000))
            << "expected " << expected << ", the plug-in is at " << presetPathOf (*instance);
    };

    // Linux sorts by character code.
    const juce::StringArray order { "Dense Roll 32", "Dotted Drift",    "Falling Tape",    "Micro Blend",
                                    "Murky Hold",    "Ping-Pong Rolls", "Random Gate",     "Rare Breaks",
                                    "Reverse Rolls", "Rising Sparks",   "Scattered Field", "Subtle Stutter",
                                    "Swung Glitch",  "Through Chop",    "Triplet Echoes",  "Default" };
    for (const auto& name : order)
    {
        SCOPED_TRACE (name.toStdString());
        click (next, name);
        if (testing::Test::HasFailure())
            break;
    }
    click (previous, "Triplet Echoes");

    // The presets the first step needed are exact copies of the installed ones; nothing else was made.
    EXPECT_EQ (namesIn (factory), namesIn (installed));
    for (const auto& name : namesIn (installed))
        EXPECT_TRUE (factory.getChildFile (juce::String (name))
                         .hasIdenticalContentTo (installed.getChildFile (juce::String (name))))
            << name;
    EXPECT_EQ (namesIn (factory.getParentDirectory()), std::vector<std::string> { "Factory" });

    window.reset();
    pumpMessagesFor (50);
}
#endif
