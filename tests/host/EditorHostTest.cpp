// Opens the plug-in's window through a VST3 host at each stored zoom factor.
#include <juce_audio_processors/juce_audio_processors.h>

// The settings file is found through HOME on Linux only; on Windows the test would have to write
// into the real user's settings, so it is not built there.
#if ! JUCE_WINDOWS
#include "host/BundlePaths.h"
#include "support/Display.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

TEST (EditorInHost, Vst3WindowOpensAtTheStoredZoom)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (scripts/test provides one with Xvfb)";

    const TemporaryHome home;
    const auto settings = home.getFolder().getChildFile ("Vandrell/Quobble v2/Quobble v2.settings");
    ASSERT_TRUE (settings.getParentDirectory().createDirectory());

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, quobble::test::vst3HostPath());
    ASSERT_EQ (types.size(), 1);

    struct Case
    {
        const char* stored;
        int width, height;
    };
    const Case cases[] = { { nullptr, 616, 336 }, { "0.8", 492, 268 },  { "1.2", 739, 403 }, { "1.4", 862, 470 },
                           { "1.6", 985, 537 },   { "1.8", 1108, 604 }, { "2.0", 1232, 672 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored != nullptr ? c.stored : "none");
        if (c.stored != nullptr)
            ASSERT_TRUE (settings.replaceWithText (
                juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n")
                + "  <VALUE name=\"EditorScale\" val=\"" + c.stored + "\"/>\n</PROPERTIES>\n"));

        juce::String error;
        auto instance = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
        ASSERT_NE (instance, nullptr) << error;
        ASSERT_TRUE (instance->hasEditor());

        std::unique_ptr<juce::AudioProcessorEditor> window (instance->createEditor());
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->getWidth(), c.width);
        EXPECT_EQ (window->getHeight(), c.height);
        window.reset();
    }
}
#endif
