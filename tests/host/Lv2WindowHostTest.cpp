// The LV2 plug-in's own window (its X11 UI) in JUCE's LV2 host on a real display, worked by a
// person's pointer and keyboard (XTEST): it appears at its size and the host's window follows its
// zoom; the host's values move its controls and its controls move the host's values inside gestures;
// the preset strip, the seed and A/B compare work on the instance that plays.
//
// JUCE's LV2 host hands what the window writes to the plug-in with its next audio block, and only
// then tells its own listeners: the tests run blocks while they wait.
#include <juce_audio_processors/juce_audio_processors.h>

#if JUCE_LINUX && JUCE_PLUGINHOST_LV2
#include "host/BundlePaths.h"
#include "host/ScreenPointer.h"
#include "support/Display.h"
#include "support/MessagePump.h"
#include "support/ParameterRecorder.h"
#include "support/TemporaryHome.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
// The ports the tests look at, by symbol, with their ranges (the parameters').
struct PortRange
{
    float minimum, maximum;
};
const std::map<juce::String, PortRange> portRanges {
    { "RateNumerator", { 1, 8 } }, { "RateDenominator", { 1, 32 } }, { "Swing", { 25, 75 } },
    { "Probability", { 0, 100 } }, { "Through", { 0, 1 } },          { "Divisions", { 2, 32 } },
    { "Sync", { 0, 1 } },          { "Stereo", { 0, 1 } },           { "Scatter", { 0, 100 } },
    { "DryWetMix", { 0, 100 } },   { "Decay", { 0, 100 } },          { "Pitch", { -12, 12 } },
    { "Reverse", { 0, 100 } },     { "Tone", { -100, 100 } },        { "Hold", { 0, 1 } },
};

// Plain values that differ from every parameter's default.
const std::map<juce::String, float> otherValues {
    { "RateNumerator", 3.0f }, { "RateDenominator", 8.0f }, { "Swing", 62.5f }, { "Probability", 50.0f },
    { "Through", 1.0f },       { "Divisions", 12.0f },      { "Sync", 1.0f },   { "Stereo", 1.0f },
    { "Scatter", 75.0f },      { "DryWetMix", 25.0f },      { "Decay", 40.0f }, { "Pitch", -3.0f },
    { "Reverse", 25.0f },      { "Tone", -50.0f },          { "Hold", 1.0f },
};

// A parameter tree's elements holding these values.
juce::String parameterElements (const std::map<juce::String, float>& values)
{
    juce::String elements;
    for (const auto& [id, value] : values)
        elements << "<PARAM id=\"" << id << "\" value=\"" << value << "\"/>";
    return elements;
}

// Where the controls are in the unzoomed window (the editor's layout): knobs 66 pixels square in a
// row whose top is 120 pixels above the bottom of the 336-pixel face; the header's buttons; the seed
// field in the row below the face.
const juce::Point<int> scatterKnob { 437, 249 };
const juce::Rectangle<int> swingKnobArea { 100, 216, 66, 66 };
const juce::Point<int> zoomIn { 606, 326 }, settingA { 431, 25 }, settingB { 449, 25 }, nextPreset { 540, 26 },
    seedField { 486, 377 };

class Lv2WindowInHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! hasDisplay() || ! quobble::test::canDriveThePointer())
            GTEST_SKIP() << "needs a display with the XTEST extension (scripts/test provides one with Xvfb)";

        const auto bundle = quobble::test::lv2Bundle();
        ASSERT_TRUE (bundle.getChildFile ("manifest.ttl").existsAsFile())
            << bundle.getFullPathName() << " has no description";
        ASSERT_TRUE (settings.getParentDirectory().createDirectory());

        format.searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false,
                                      false);
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, QUOBBLE_LV2_URI);
        ASSERT_EQ (types.size(), 1);

        juce::String error;
        instance = format.createInstanceFromDescription (*types[0], 48000.0, blockSize, error);
        ASSERT_NE (instance, nullptr) << error;
        instance->prepareToPlay (48000.0, blockSize);
        ASSERT_TRUE (instance->hasEditor());
    }

    void TearDown() override
    {
        close();
        instance.reset();
    }

    void storePreferences (const char* scale, bool rowOpen = false)
    {
        ASSERT_TRUE (settings.replaceWithText (
            juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n")
            + "  <VALUE name=\"EditorScale\" val=\"" + scale + "\"/>\n  <VALUE name=\"EditorRowOpen\" val=\""
            + (rowOpen ? "1.0" : "0.0") + "\"/>\n</PROPERTIES>\n"));
    }

    // The window at the screen's top left, in a window of the host's own, once the plug-in's shows.
    void open()
    {
        window.reset (instance->createEditor());
        ASSERT_NE (window, nullptr);
        window->setTopLeftPosition (0, 0);
        window->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        window->setVisible (true);
        // JUCE's LV2 host embeds the plug-in's window five windows deep (its own, the view, an inner
        // window, that one's host, the plug-in's); the inner host takes its size a moment after the
        // plug-in's window is there, and only then does the plug-in's window take the clicks.
        ASSERT_TRUE (runHostUntil ([] { return quobble::test::windowDepthAt (300, 100) >= 5; }, 10000))
            << "the plug-in's window never showed";
    }

    void close()
    {
        if (window == nullptr)
            return;
        runHostFor (200);
        window.reset();
        runHostFor (50);
    }

    // The host's messages (its timers call the window's idle and send it the ports' values) and an
    // audio block every few milliseconds, until the condition holds or the time runs out.
    bool runHostUntil (const std::function<bool()>& condition, int milliseconds = 3000)
    {
        auto nextBlock = juce::Time::getMillisecondCounter();
        return pumpMessagesUntil (
            [&]
            {
                if (juce::Time::getMillisecondCounter() >= nextBlock)
                {
                    processBlock();
                    nextBlock = juce::Time::getMillisecondCounter() + 5;
                }
                return condition();
            },
            milliseconds);
    }

    void runHostFor (int milliseconds)
    {
        runHostUntil ([] { return false; }, milliseconds);
    }

    void processBlock()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        buffer.clear();
        juce::MidiBuffer midi;
        instance->processBlock (buffer, midi);
    }

    juce::AudioProcessorParameter& port (const juce::String& symbol)
    {
        for (auto* parameter : instance->getParameters())
            if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
                if (hosted->getParameterID() == "sym:" + symbol)
                    return *parameter;
        throw std::runtime_error ("no port " + symbol.toStdString());
    }

    float plainValueOf (const juce::String& symbol)
    {
        const auto range = portRanges.at (symbol);
        return range.minimum + port (symbol).getValue() * (range.maximum - range.minimum);
    }

    void setPlainValue (const juce::String& symbol, float value)
    {
        const auto range = portRanges.at (symbol);
        port (symbol).setValueNotifyingHost ((value - range.minimum) / (range.maximum - range.minimum));
    }

    bool portReaches (const juce::String& symbol, float value, int milliseconds = 3000)
    {
        return runHostUntil ([&] { return std::abs (plainValueOf (symbol) - value) < 1.0e-3f; }, milliseconds);
    }

    static std::vector<unsigned long> pixelsOf (juce::Rectangle<int> area)
    {
        return quobble::test::capture ({ area.getX(), area.getY(), area.getWidth(), area.getHeight() });
    }

    // Waits until the area looks different from before.
    bool areaChanges (juce::Rectangle<int> area, const std::vector<unsigned long>& before)
    {
        return runHostUntil ([&] { return pixelsOf (area) != before; });
    }

    // A key for the window focused last (see focusWindow).
    void type (unsigned long keysym, bool withShift = false, bool withControl = false)
    {
        ASSERT_TRUE (focusedAt.has_value());
        ASSERT_TRUE (quobble::test::focusInnermostWindowAt (focusedAt->x, focusedAt->y));
        ASSERT_TRUE (quobble::test::typeKey (keysym, withShift, withControl));
        runHostFor (50);
    }

    // A click asks for the keyboard focus, which JUCE 7.0.5's LV2 host takes away again, at a moment
    // of its own: it embeds the plug-in's window in an inner window of its own, which takes the
    // focus when the outer one passes it on (its own LV2 plug-ins see the same). So before each key
    // the window is given the focus as hosts that embed it directly give it.
    void focusWindow (juce::Point<int> at)
    {
        ASSERT_TRUE (quobble::test::clickAt (at.x, at.y));
        runHostFor (300);
        focusedAt = at;
    }

    // A click on the seed field of the open row gives it the keyboard focus, from where Shift+Tab
    // walks back through Hold, Tone, Reverse, Pitch and Decay to the face's last control, Mix, then
    // Thru, Scatter, Stereo, Sync, Divisions, Probability and Swing.
    void focusControlBeforeTheSeed (int steps)
    {
        ASSERT_EQ (window->getHeight(), 456) << "the row is closed";
        focusWindow (seedField);
        for (int i = 0; i < steps; ++i)
            type (XK_Tab, true);
    }

    // The text of one atom:String the instance keeps in the host's state (a Turtle document).
    juce::String keptInState (const char* key)
    {
        juce::MemoryBlock state;
        instance->getStateInformation (state);
        const auto afterKey = state.toString().fromFirstOccurrenceOf (juce::String (QUOBBLE_LV2_URI) + "#" + key + ">",
                                                                      false, false);
        return afterKey.fromFirstOccurrenceOf ("\"", false, false).upToFirstOccurrenceOf ("\"", false, false);
    }

    static constexpr int blockSize = 512;
    const TemporaryHome home;
    const juce::File settings = home.getFolder().getChildFile ("Vandrell/Quobble v2/Quobble v2.settings");
    juce::LV2PluginFormat format;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<juce::AudioProcessorEditor> window;
    std::optional<juce::Point<int>> focusedAt;
};
} // namespace

// The window opens at its stored zoom; its zoom buttons resize it and the host's window with it; a
// size the host gives is taken.
TEST_F (Lv2WindowInHost, AppearsAtItsSizeAndTheHostFollowsItsZoom)
{
    storePreferences ("1.0");
    open();
    EXPECT_TRUE (runHostUntil ([&] { return window->getWidth() == 616 && window->getHeight() == 336; }))
        << window->getWidth() << " x " << window->getHeight();
    const auto shown = quobble::test::innermostWindowAt (300, 100);
    EXPECT_EQ (shown.x, 0);
    EXPECT_EQ (shown.y, 0);
    EXPECT_EQ (shown.width, 616);
    EXPECT_EQ (shown.height, 336);

    struct Step
    {
        juce::Point<int> button;
        int width, height;
    };
    // In, then out twice; the zoom-out button is the window's top-left corner.
    const Step steps[] = { { zoomIn, 739, 403 }, { { 5, 5 }, 616, 336 }, { { 5, 5 }, 492, 268 } };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.width);
        ASSERT_TRUE (quobble::test::clickAt (step.button.x, step.button.y));
        EXPECT_TRUE (
            runHostUntil ([&] { return window->getWidth() == step.width && window->getHeight() == step.height; }))
            << "the host's window is " << window->getWidth() << " x " << window->getHeight();
        const auto area = quobble::test::innermostWindowAt (step.width / 2, step.height / 2);
        EXPECT_EQ (area.width, step.width);
        EXPECT_EQ (area.height, step.height);
    }

    window->setSize (700, 380);
    EXPECT_TRUE (runHostUntil (
        [&]
        {
            const auto area = quobble::test::innermostWindowAt (350, 190);
            return area.width == 700 && area.height == 380;
        }))
        << "the plug-in's window is " << quobble::test::innermostWindowAt (350, 190).width << " wide";
}

// A value the host gives a port shows on its control, and the control goes on from there.
TEST_F (Lv2WindowInHost, TheHostsValueMovesTheControl)
{
    storePreferences ("1.0", true);
    open();
    runHostFor (300);
    const auto before = pixelsOf (swingKnobArea);

    setPlainValue ("Swing", 30.0f);
    EXPECT_TRUE (areaChanges (swingKnobArea, before)) << "the Swing knob never moved";

    // Page Up is a tenth of its range up from where the host put it.
    focusControlBeforeTheSeed (13);
    type (XK_Page_Up);
    EXPECT_TRUE (portReaches ("Swing", 35.0f)) << "Swing is at " << plainValueOf ("Swing");
}

// A key and a drag on a control reach the host's port, each inside a gesture of its own. The key
// comes first: the window's first click is the one that surely focuses the field it falls on.
TEST_F (Lv2WindowInHost, KeysAndDragsChangeTheHostsValueInGestures)
{
    storePreferences ("1.0", true);
    open();
    runHostFor (300);
    ParameterRecorder scatter (&port ("Scatter"));

    focusControlBeforeTheSeed (8);
    type (XK_Page_Up);
    EXPECT_TRUE (portReaches ("Scatter", 10.0f)) << "Scatter is at " << plainValueOf ("Scatter");
    EXPECT_EQ (scatter.gestureBegins, 1);
    EXPECT_EQ (scatter.gestureEnds, 1);

    // 80 pixels up is a fifth of the range.
    ASSERT_TRUE (quobble::test::dragFrom (scatterKnob.x, scatterKnob.y, 0, -80, 8));
    EXPECT_TRUE (portReaches ("Scatter", 30.0f)) << "Scatter is at " << plainValueOf ("Scatter");
    EXPECT_EQ (scatter.gestureBegins, 2);
    EXPECT_EQ (scatter.gestureEnds, 2);
    ASSERT_FALSE (scatter.values.empty());
    EXPECT_TRUE (std::is_sorted (scatter.values.begin(), scatter.values.end()));
}

// The preset strip's arrow loads the next preset of the folder into every port.
TEST_F (Lv2WindowInHost, APresetFromTheStripSetsThePorts)
{
    const auto folder = home.getFolder().getChildFile (".local/share/Vandrell/Quobble v2/Presets/Factory");
    ASSERT_TRUE (folder.createDirectory());
    for (const auto& [name, body] :
         { std::pair ("Default", juce::String()), std::pair ("Test Preset", parameterElements (otherValues)) })
        ASSERT_TRUE (folder.getChildFile (juce::String (name) + ".qp")
                         .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                           "<Vandrell product=\"Quobble v2\" version=\"2.2.0\"><Parameters>"
                                           + body + "</Parameters></Vandrell>\n"));

    storePreferences ("1.0");
    open();
    runHostFor (300);
    ASSERT_TRUE (quobble::test::clickAt (nextPreset.x, nextPreset.y));
    EXPECT_TRUE (runHostUntil ([&] { return plainValueOf ("Hold") == 1.0f; })) << "the preset never reached the ports";
    runHostFor (100);
    for (const auto& [symbol, value] : otherValues)
        EXPECT_NEAR (plainValueOf (symbol), value, 1.0e-3f) << symbol;

    // The instance keeps the preset's path, which the host's state holds.
    EXPECT_EQ (keptInState ("presetPath"), folder.getChildFile ("Test Preset.qp").getFullPathName());
}

// A state of the 2.1 interface holds its values in a string of its own, not in ports, and the ports
// the host restores keep their defaults; the window writes the values the instance plays to them.
TEST_F (Lv2WindowInHost, TheValuesOfA21StateReachThePortsThroughTheWindow)
{
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML ("<Vandrell seed=\"77\"><Parameters>"
                                                            + parameterElements (otherValues)
                                                            + "</Parameters></Vandrell>"),
                                           blob);
    // The host's own state of the instance, its seed replaced by the 2.1 interface's string.
    juce::MemoryBlock saved;
    instance->getStateInformation (saved);
    const auto seedProperty = juce::String ("<" QUOBBLE_LV2_URI "#seed> \"") + keptInState ("seed") + "\"";
    ASSERT_TRUE (saved.toString().contains (seedProperty)) << saved.toString();
    const auto state = saved.toString().replace (seedProperty, "<" QUOBBLE_LV2_URI ":StateString> \""
                                                                   + blob.toBase64Encoding() + "\"");
    instance->setStateInformation (state.toRawUTF8(), (int) state.getNumBytesAsUTF8());
    runHostFor (100);
    EXPECT_NEAR (plainValueOf ("Swing"), 50.0f, 1.0e-3f) << "the ports show the 2.1 state's values by themselves";

    storePreferences ("1.0");
    open();
    EXPECT_TRUE (runHostUntil ([&] { return plainValueOf ("Hold") == 1.0f; })) << "the values never reached the ports";
    runHostFor (100);
    for (const auto& [symbol, value] : otherValues)
        EXPECT_NEAR (plainValueOf (symbol), value, 1.0e-3f) << symbol;
    EXPECT_EQ (keptInState ("seed"), "77");
}

// The row's seed is the instance's: copied from the field, it is the one the host's state holds, and
// one typed into the field is the instance's next.
TEST_F (Lv2WindowInHost, TheSeedShownIsTheInstances)
{
    const auto instanceSeed = keptInState ("seed");
    ASSERT_TRUE (instanceSeed.containsOnly ("0123456789") && instanceSeed.isNotEmpty()) << instanceSeed;

    storePreferences ("1.0", true);
    open();
    ASSERT_TRUE (runHostUntil ([&] { return window->getHeight() == 456; })) << window->getHeight();
    focusWindow (seedField);
    type (XK_a, false, true);
    type (XK_c, false, true);

    quobble::test::ClipboardRequest clipboard;
    std::optional<std::string> copied;
    EXPECT_TRUE (runHostUntil ([&] { return (copied = clipboard.poll()).has_value(); }))
        << "the clipboard's owner never answered";
    EXPECT_EQ (copied.value_or ("(none)"), instanceSeed.toStdString());

    type (XK_a, false, true);
    for (const auto digit : { XK_4, XK_2, XK_4, XK_2 })
        type (digit);
    type (XK_Return);
    EXPECT_TRUE (runHostUntil ([&] { return keptInState ("seed") == "4242"; })) << keptInState ("seed");
}

// A/B compare switches the ports between two settings; the one aside stays with the instance when
// the window closes, and the next window switches to it.
TEST_F (Lv2WindowInHost, ABSwitchesThePortsAndTheSettingAsideOutlivesTheWindow)
{
    storePreferences ("1.0");
    open();
    runHostFor (300);

    auto before = pixelsOf (swingKnobArea);
    setPlainValue ("Swing", 30.0f);
    ASSERT_TRUE (areaChanges (swingKnobArea, before));

    // The first switch finds B as A is; the host then sets B's Swing.
    ASSERT_TRUE (quobble::test::clickAt (settingB.x, settingB.y));
    runHostFor (300);
    EXPECT_NEAR (plainValueOf ("Swing"), 30.0f, 1.0e-3f);
    before = pixelsOf (swingKnobArea);
    setPlainValue ("Swing", 70.0f);
    ASSERT_TRUE (areaChanges (swingKnobArea, before));

    ParameterRecorder swing (&port ("Swing"));
    ASSERT_TRUE (quobble::test::clickAt (settingA.x, settingA.y));
    EXPECT_TRUE (portReaches ("Swing", 30.0f)) << "Swing is at " << plainValueOf ("Swing");
    EXPECT_EQ (swing.gestureBegins, 1);
    EXPECT_EQ (swing.gestureEnds, 1);

    close();
    runHostFor (100);
    open();
    runHostFor (300);
    ASSERT_TRUE (quobble::test::clickAt (settingB.x, settingB.y));
    EXPECT_TRUE (portReaches ("Swing", 70.0f)) << "Swing is at " << plainValueOf ("Swing");
}
#endif
