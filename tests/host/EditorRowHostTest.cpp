// The plug-in's window in a VST3 host on a real display, worked by a person's pointer and keyboard
// (XTEST): the row of 2.1 opens and closes at each zoom with the host's window following, and keys
// walk the controls and change the parameters the host sees.
#include <juce_audio_processors/juce_audio_processors.h>

#if JUCE_LINUX
#include "host/BundlePaths.h"
#include "host/ScreenPointer.h"
#include "support/Display.h"
#include "support/MessagePump.h"
#include "support/TemporaryHome.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

namespace
{
// The row toggle follows the title's text (at x 97 to 117 for "Quobble 2.1.0", and about as far for later versions): its centre in the
// unzoomed window.
constexpr float toggleX = 107.0f;
constexpr float toggleY = 25.0f;

class EditorRowInHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! hasDisplay() || ! quobble::test::canDriveThePointer())
            GTEST_SKIP() << "needs a display with the XTEST extension (scripts/test provides one with Xvfb)";
        ASSERT_TRUE (settings.getParentDirectory().createDirectory());
        format.findAllTypesForFile (types, quobble::test::vst3HostPath());
        ASSERT_EQ (types.size(), 1);
    }

    void storeScale (const char* scale)
    {
        ASSERT_TRUE (
            settings.replaceWithText (juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n")
                                      + "  <VALUE name=\"EditorScale\" val=\"" + scale + "\"/>\n</PROPERTIES>\n"));
    }

    juce::String storedRow() const
    {
        if (const auto xml = juce::parseXML (settings))
            for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
                if (value->getStringAttribute ("name") == "EditorRowOpen")
                    return value->getStringAttribute ("val");
        return "(absent)";
    }

    // An instance with its window shown at the screen's top left, in a window of the host's own.
    void open()
    {
        juce::String error;
        instance = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
        ASSERT_NE (instance, nullptr) << error;
        window.reset (instance->createEditor());
        ASSERT_NE (window, nullptr);
        window->setTopLeftPosition (0, 0);
        window->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        window->setVisible (true);
    }

    void close()
    {
        // JUCE's host answers a resize of the embedded window asynchronously, through the window:
        // let it do so before the window goes.
        pumpMessagesFor (200);
        window.reset();
        instance.reset();
        pumpMessagesFor (50);
    }

    float valueOf (const juce::String& name)
    {
        for (auto* parameter : instance->getParameters())
            if (parameter->getName (100) == name)
                return parameter->getValue();
        ADD_FAILURE() << "no parameter " << name;
        return -1.0f;
    }

    const TemporaryHome home;
    const juce::File settings = home.getFolder().getChildFile ("Vandrell/Quobble v2/Quobble v2.settings");
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<juce::AudioProcessorEditor> window;
};
} // namespace

TEST_F (EditorRowInHost, TheHostWindowFollowsTheRowAtEachZoom)
{
    struct Case
    {
        const char* scale;
        float factor;
        int width, closedHeight, openHeight;
    };
    const Case cases[] = { { "0.8", 0.8f, 492, 268, 364 },
                           { "1.0", 1.0f, 616, 336, 456 },
                           { "1.6", 1.6f, 985, 537, 729 },
                           { "2.0", 2.0f, 1232, 672, 912 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        storeScale (c.scale);
        open();
        const auto x = (int) (toggleX * c.factor), y = (int) (toggleY * c.factor);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return quobble::test::windowDepthAt (x, y) >= 3; }, 10000))
            << "the plug-in's window never showed";
        EXPECT_EQ (window->getWidth(), c.width);
        EXPECT_EQ (window->getHeight(), c.closedHeight);

        ASSERT_TRUE (quobble::test::clickAt (x, y));
        EXPECT_TRUE (pumpMessagesUntil ([&] { return window->getHeight() == c.openHeight; }, 5000))
            << "the host's window is " << window->getHeight() << " high";
        EXPECT_EQ (window->getWidth(), c.width);
        EXPECT_EQ (storedRow(), "1.0");

        ASSERT_TRUE (quobble::test::clickAt (x, y));
        EXPECT_TRUE (pumpMessagesUntil ([&] { return window->getHeight() == c.closedHeight; }, 5000))
            << "the host's window is " << window->getHeight() << " high";
        EXPECT_EQ (storedRow(), "0.0");
        close();
        if (HasFailure())
            break;
    }
}

TEST_F (EditorRowInHost, TabAndKeysWalkTheControlsAndChangeWhatTheHostSees)
{
    storeScale ("1.0");
    open();
    ASSERT_TRUE (
        pumpMessagesUntil ([&] { return quobble::test::windowDepthAt ((int) toggleX, (int) toggleY) >= 3; }, 10000));

    // The click opens the row.
    ASSERT_TRUE (quobble::test::clickAt ((int) toggleX, (int) toggleY));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return window->getHeight() == 456; }, 5000));
    const auto type = [&] (unsigned long keysym, bool withShift = false)
    {
        ASSERT_TRUE (quobble::test::typeKey (keysym, withShift));
        pumpMessagesFor (50);
    };

    // The click gave the plug-in's window the keyboard focus; Tab enters its controls at Zoom out,
    // then the toggle, the gesture keys' button, undo and redo, the preset name, A/B compare's
    // three buttons, the preset strip's other four buttons, Rate N, Rate D and Swing.
    pumpMessagesFor (300);
    for (int i = 0; i < 16; ++i)
        type (XK_Tab);
    type (XK_Page_Up);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return std::abs (valueOf ("Swing") - 0.6f) < 1.0e-4f; }, 3000))
        << "Swing is at " << valueOf ("Swing");

    type (XK_Tab, true); // back to Rate D
    type (XK_Down);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return std::abs (valueOf ("Rate D") - 14.0f / 31.0f) < 1.0e-4f; }, 3000))
        << "Rate D is at " << valueOf ("Rate D");

    // On past Swing, Probability and Divisions to Sync, which Space switches on.
    for (int i = 0; i < 4; ++i)
        type (XK_Tab);
    type (XK_space);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return valueOf ("Sync") == 1.0f; }, 3000));

    // Through the rest of the 2.0 face into the row: Decay, then Hold.
    for (int i = 0; i < 5; ++i)
        type (XK_Tab);
    type (XK_End);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return valueOf ("Decay") == 1.0f; }, 3000));
    for (int i = 0; i < 4; ++i)
        type (XK_Tab);
    type (XK_Return);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return valueOf ("Hold") == 1.0f; }, 3000));
    close();
}
#endif
