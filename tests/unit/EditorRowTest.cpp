/*
 * Tests the editor's second row of controls through synthetic clicks, text field callbacks and the
 * sizes the window takes. Settings pass through an XML file in a temporary home: a test writes the
 * file, builds an editor and checks the state it opened in, so the writing has to come first.
 * After a click on the toggle the same file is read back from disk. The Hold test sends hand-made
 * mouse events to a button of its own, and the seed test counts the notices that reach a listener
 * on the processor.
 */
#include "editor/Editor.h"
#include "editor/HoldButton.h"
#include "editor/Knob.h"
#include "editor/SecondRow.h"
#include "parameters/ParameterIds.h"
#include "plugin/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "support/EditorWindow.h"
#include "support/MouseEvents.h"
#include "support/ParameterRecorder.h"
#include "support/Pixels.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

using namespace vandrell;

namespace
{
juce::File settingsFile (const TemporaryHome& home)
{
    return home.getFolder().getChildFile ("Vandrell/Quobble v2/Quobble v2.settings");
}

// Replaces the whole file, so settings left by an earlier call or click are gone. ASSERT_ macros
// return from the enclosing function, which is why this helper is void; a failure marks the test
// as failed, but its body goes on.
void storeSettings (const TemporaryHome& home, const juce::String& values)
{
    const auto file = settingsFile (home);
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n" + values
                                       + "</PROPERTIES>\n"));
}

juce::String storedValue (const TemporaryHome& home, const juce::String& key)
{
    if (const auto xml = juce::parseXML (settingsFile (home)))
        for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
            if (value->getStringAttribute ("name") == key)
                return value->getStringAttribute ("val");
    return "(absent)";
}

void click (juce::Button& button)
{
    SyntheticMouse (button).press (10.0f, 10.0f);
    SyntheticMouse (button).release();
}

class EditorRowTest : public ::testing::Test
{
protected:
    // Declared before the processor: members are built in order and destroyed in reverse, so the
    // temporary home is there for the processor's whole life.
    TemporaryHome home;
    VandrellTemplateAudioProcessor processor;

    static juce::Button& toggleOf (juce::Component& window)
    {
        return buttonTitled<Vandrell_ShapeButton> (window, "Repeat shaping");
    }

    juce::RangedAudioParameter& parameter (const juce::String& id) { return *processor.parameters.getParameter (id); }
};

// What a host hears from the processor apart from parameter changes.
struct ChangeListener : juce::AudioProcessorListener
{
    // Stays registered for exactly its own lifetime, so the watched processor has to outlive it.
    explicit ChangeListener (juce::AudioProcessor& watched)
        : processor (watched)
    {
        processor.addListener (this);
    }
    ~ChangeListener() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged)
            ++stateChanges;
    }

    juce::AudioProcessor& processor;
    int stateChanges = 0;
};
} // namespace

TEST_F (EditorRowTest, TheToggleOpensTheRowBelowAndClosingGivesBackThe20WindowPixelForPixel)
{
    auto window = std::make_unique<VandrellTemplateAudioProcessorEditor> (processor);
    auto& editor = innerEditorOf (*window);
    const auto closedFace = snapshotOf (*window);
    const auto closedChildren = editor.getNumChildComponents();
    EXPECT_FALSE (editor.isRowOpen());
    // Away from the origin, so the bounds checked below also show that resizing leaves the
    // top-left corner in place.
    window->setTopLeftPosition (40, 30);

    click (toggleOf (*window));
    EXPECT_TRUE (editor.isRowOpen());
    EXPECT_TRUE (toggleOf (*window).getToggleState());
    EXPECT_EQ (window->getBounds(), juce::Rectangle<int> (40, 30, 616, 456));
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 616, 456));
    EXPECT_EQ (editor.getNumChildComponents(), closedChildren + 1);
    EXPECT_EQ (storedValue (home, "EditorRowOpen"), "1.0");
    EXPECT_EQ (buttonTitled<Vandrell_ShapeButton> (editor, "Zoom in").getBounds(),
               juce::Rectangle<int> (596, 436, 20, 20));
    // Clicks in the corner reach the zoom-in button, not the row around it.
    EXPECT_EQ (editor.getComponentAt (606, 446), &buttonTitled<Vandrell_ShapeButton> (editor, "Zoom in"));

    // The row holds the four knobs, Hold and the seed, below the 2.0 face.
    auto& row = findDescendant<Vandrell_SecondRow> (editor);
    EXPECT_EQ (row.getBounds(), juce::Rectangle<int> (0, 336, 616, 120));
    int knobs = 0;
    for (auto* child : row.getChildren())
        if (dynamic_cast<Vandrell_Knob*> (child) != nullptr)
            ++knobs;
    EXPECT_EQ (knobs, 4);
    EXPECT_NO_THROW (findDescendant<Vandrell_HoldButton> (row));
    EXPECT_NO_THROW (findDescendant<juce::TextEditor> (row));

    click (toggleOf (*window));
    EXPECT_FALSE (editor.isRowOpen());
    EXPECT_EQ (window->getBounds(), juce::Rectangle<int> (40, 30, 616, 336));
    EXPECT_EQ (editor.getNumChildComponents(), closedChildren);
    EXPECT_EQ (window->getNumChildComponents(), 1);
    EXPECT_EQ (storedValue (home, "EditorRowOpen"), "0.0");
    EXPECT_TRUE (sameImages (snapshotOf (*window), closedFace));
}

TEST_F (EditorRowTest, OpenOrClosedIsRememberedAndSizedAtEveryZoom)
{
    struct Case
    {
        const char* scale;
        int width, closedHeight, openHeight;
    };
    // Sizes are 616 by 336 closed and 616 by 456 open, times the scale, with the fraction cut off
    // and not rounded: 1.6 gives 985.6, 537.6 and 729.6, hence 985, 537 and 729.
    const Case cases[] = { { "0.8", 492, 268, 364 },
                           { "1.0", 616, 336, 456 },
                           { "1.6", 985, 537, 729 },
                           { "2.0", 1232, 672, 912 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        for (const bool open : { false, true })
        {
            // Written anew in each round, because the click that ends a round stores the opposite
            // row state. The processor is built afterwards so that it starts from this file.
            storeSettings (home, juce::String ("  <VALUE name=\"EditorScale\" val=\"") + c.scale + "\"/>\n"
                                     + "  <VALUE name=\"EditorRowOpen\" val=\"" + (open ? "1.0" : "0.0") + "\"/>\n");
            VandrellTemplateAudioProcessor fresh;
            VandrellTemplateAudioProcessorEditor window (fresh);
            EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (0, 0, c.width, open ? c.openHeight : c.closedHeight));
            EXPECT_EQ (innerEditorOf (window).isRowOpen(), open);

            // The toggle turns it the other way at this zoom.
            click (toggleOf (window));
            EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (0, 0, c.width, open ? c.closedHeight : c.openHeight));
        }
    }

    // Zooming with the row open keeps it open.
    storeSettings (home, "  <VALUE name=\"EditorRowOpen\" val=\"1.0\"/>\n");
    // No EditorScale is stored here, so the window starts at 1.0 and one click brings it to 1.2:
    // 739.2 by 547.2, cut to 739 by 547.
    VandrellTemplateAudioProcessor fresh;
    VandrellTemplateAudioProcessorEditor window (fresh);
    click (buttonTitled<Vandrell_ShapeButton> (window, "Zoom in"));
    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (0, 0, 739, 547));
    EXPECT_NEAR (innerEditorOf (window).getTransform().mat00, 1.2f, 1.0e-6f);
}

TEST_F (EditorRowTest, HoldLatchesOnAQuickClickAndHoldsOnlyWhilePressedForLonger)
{
    Vandrell_HoldButton hold (processor.parameters, kParameter_Hold);
    hold.setBounds (0, 0, 88, 66);
    ParameterRecorder recorder (&parameter (kParameter_Hold));

    // Simulates a press of the given length without waiting. The length exists only in the time
    // stamps: both events carry the same mouse-down time, and the release is stamped that many
    // milliseconds later.
    const auto press = [&] (int milliseconds)
    {
        const auto down = juce::Time (1000000);
        const auto up = down + juce::RelativeTime::milliseconds (milliseconds);
        const auto event = [&] (juce::Time time, juce::ModifierKeys modifiers)
        {
            return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 40.0f, 30.0f }, modifiers,
                                     juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &hold, &hold,
                                     time, { 40.0f, 30.0f }, down, 1, false);
        };
        hold.mouseDown (event (down, juce::ModifierKeys::leftButtonModifier));
        hold.mouseUp (event (up, {}));
    };

    struct Step
    {
        int milliseconds;
        bool onAfterwards;
    };
    // A quick click latches and unlatches; a long press of a latched button also only unlatches it.
    const Step steps[] = { { 80, true }, { 80, false }, { 800, false }, { 299, true }, { 800, false } };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.milliseconds);
        const auto begins = recorder.gestureBegins;
        press (step.milliseconds);
        EXPECT_EQ (parameter (kParameter_Hold).getValue(), step.onAfterwards ? 1.0f : 0.0f);
        // One begin and end pair for each press, even for the long one from off, which sets the
        // value twice.
        EXPECT_EQ (recorder.gestureBegins, begins + 1);
        EXPECT_EQ (recorder.gestureEnds, recorder.gestureBegins);
    }
    // The long press from off was on while held: on at the press, off at the release.
    EXPECT_EQ (recorder.values, (std::vector<float> { 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f }));
}

TEST_F (EditorRowTest, TheSeedIsShownTypedAndRolledAndTheHostHearsOfEachChange)
{
    storeSettings (home, "  <VALUE name=\"EditorRowOpen\" val=\"1.0\"/>\n");
    processor.setSeed (42);
    VandrellTemplateAudioProcessorEditor window (processor);
    auto& field = findDescendant<juce::TextEditor> (window);
    EXPECT_EQ (field.getTitle(), "Seed");
    EXPECT_EQ (field.getText(), "42");
    ChangeListener host (processor);

    field.setText ("18446744073709551615"); // the largest seed
    field.onReturnKey();
    // This is 2^64 - 1, so parsing by way of a signed 64-bit integer or a double would lose it.
    EXPECT_EQ (processor.getSeed(), 18446744073709551615ull);
    EXPECT_EQ (host.stateChanges, 1);

    // Text that is no seed leaves it and shows it again.
    for (const auto* typed : { "", "18446744073709551616" })
    {
        SCOPED_TRACE (typed);
        field.setText (typed);
        field.onFocusLost();
        // The second text is one past the largest seed and would wrap to 0 if the overflow went
        // unnoticed. Losing focus commits the text as Return does, so the refusal is tested on
        // that path.
        EXPECT_EQ (processor.getSeed(), 18446744073709551615ull);
        EXPECT_EQ (field.getText(), "18446744073709551615");
    }
    // Typing the seed it already has is no change; Escape puts back what was typed over.
    field.setText ("18446744073709551615");
    field.onReturnKey();
    field.setText ("7");
    field.onEscapeKey();
    EXPECT_EQ (field.getText(), "18446744073709551615");
    // Still the one change from the first entry: refused text, the same seed again and Escape told
    // the host nothing.
    EXPECT_EQ (host.stateChanges, 1);

    // The dice rolls a new one.
    click (buttonTitled<Vandrell_ShapeButton> (window, "Roll a new seed"));
    EXPECT_NE (processor.getSeed(), 18446744073709551615ull);
    EXPECT_EQ (field.getText(), juce::String (std::to_string (processor.getSeed())));
    EXPECT_EQ (host.stateChanges, 2);

    // A host restoring its project changes the seed: the next tick shows it.
    processor.setSeed (9);
    // The tick is called by hand instead of waiting for the timer. setSeed sends no change notice
    // of its own, so the count stays at 2.
    innerEditorOf (window).timerCallback();
    EXPECT_EQ (field.getText(), "9");
    EXPECT_EQ (host.stateChanges, 2);
}
