/*
 * Presses keys on the editor's controls and checks the parameter values, the host gestures and the
 * path of the focus. The first tests call keyPressed on single controls, with no window on screen,
 * to pin down what each key does. The last one opens the whole editor and sends keys and mouse
 * events through its peer, so focus and routing take part as well. Expected values build on the
 * parameters' defaults, which each test gets from a processor of its own.
 */
#include "editor/DotSwitch.h"
#include "editor/HoldButton.h"
#include "editor/Knob.h"
#include "editor/RatioKnob.h"
#include "editor/ShapeButton.h"
#include "editor/Theme.h"
#include "parameters/ParameterIds.h"
#include "plugin/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "support/Display.h"
#include "support/EditorWindow.h"
#include "support/MessagePump.h"
#include "support/MouseEvents.h"
#include "support/ParameterRecorder.h"
#include "support/Pixels.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

using namespace vandrell;

namespace
{
// The temporary home is declared first, so it exists before the processor is built and is removed
// after the processor is destroyed.
class EditorKeyboardTest : public ::testing::Test
{
protected:
    TemporaryHome home;
    VandrellTemplateAudioProcessor processor;

    juce::RangedAudioParameter& parameter (const juce::String& id) { return *processor.parameters.getParameter (id); }
    // Parameters store 0..1. This gives the value in the parameter's own range, for instance 50
    // for Swing at its default.
    float realValue (const juce::String& id) { return parameter (id).convertFrom0to1 (parameter (id).getValue()); }
};

// The keys shared by the tests. The last, a plain letter, stands for a key that the controls must
// refuse.
const juce::KeyPress up (juce::KeyPress::upKey), down (juce::KeyPress::downKey), left (juce::KeyPress::leftKey),
    right (juce::KeyPress::rightKey), pageUp (juce::KeyPress::pageUpKey), pageDown (juce::KeyPress::pageDownKey),
    homeKey (juce::KeyPress::homeKey), endKey (juce::KeyPress::endKey), deleteKey (juce::KeyPress::deleteKey),
    backspace (juce::KeyPress::backspaceKey), space (juce::KeyPress::spaceKey), returnKey (juce::KeyPress::returnKey),
    shiftUp (juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier, 0),
    shiftDown (juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier, 0), letter ('a');
} // namespace

TEST_F (EditorKeyboardTest, KnobKeysStepJumpAndResetEachAsOneGesture)
{
    struct Step
    {
        juce::KeyPress key;
        float expected; // real value afterwards
    };
    struct Case
    {
        juce::String id;
        // Run in order on one knob, each step starting from the value the last one left. Swing's
        // range is 50 wide, so up adds 0.5, Shift+up 0.05 and Page up 5: 50 goes to 50.5, 51.0,
        // then 51.05. Pitch spans 24, so one step is 0.24. On Divisions even a fine step moves a
        // whole one, from 9 to 10.
        std::vector<Step> steps;
    };
    // Swing runs 25..75 (default 50): a step is 1 % of the range, a fine one 0.1 %, a large one 10 %.
    // Divisions runs 2..32 (default 8) in whole steps: arrows move one, Page keys three.
    const Case cases[] = {
        { kParameter_Swing,
          { { up, 50.5f },
            { right, 51.0f },
            { shiftUp, 51.05f },
            { shiftDown, 51.0f },
            { down, 50.5f },
            { left, 50.0f },
            { pageUp, 55.0f },
            { pageDown, 50.0f },
            { pageDown, 45.0f },
            { homeKey, 25.0f },
            { down, 25.0f },
            { endKey, 75.0f },
            { up, 75.0f },
            { deleteKey, 50.0f },
            { endKey, 75.0f },
            { backspace, 50.0f } } },
        { kParameter_Divisions,
          { { up, 9.0f },
            { shiftUp, 10.0f },
            { pageUp, 13.0f },
            { down, 12.0f },
            { pageDown, 9.0f },
            { homeKey, 2.0f },
            { endKey, 32.0f },
            { deleteKey, 8.0f } } },
        { kParameter_Pitch, { { up, 0.24f }, { homeKey, -12.0f }, { endKey, 12.0f }, { backspace, 0.0f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        Vandrell_Knob knob (processor.parameters, c.id);
        ParameterRecorder recorder (&parameter (c.id));
        for (const auto& step : c.steps)
        {
            SCOPED_TRACE (step.key.getTextDescription());
            // Read before each key, so the check covers that key alone. A key at the end of the
            // range, such as down at 25, leaves the value as it is but must still be used and make
            // one complete gesture.
            const auto begins = recorder.gestureBegins;
            EXPECT_TRUE (knob.keyPressed (step.key));
            // The values pass through a 0..1 float and back, so they are compared with a
            // tolerance, one well below the smallest step of 0.05.
            EXPECT_NEAR (realValue (c.id), step.expected, 1.0e-4f);
            EXPECT_EQ (recorder.gestureBegins, begins + 1);
            EXPECT_EQ (recorder.gestureEnds, recorder.gestureBegins);
        }
        // Other keys are left to the window (Tab moves the focus on).
        EXPECT_FALSE (knob.keyPressed (letter));
        EXPECT_FALSE (knob.keyPressed (juce::KeyPress (juce::KeyPress::tabKey)));
    }
}

TEST_F (EditorKeyboardTest, EachHalfOfTheRateTakesItsOwnKeys)
{
    Vandrell_RatioKnob rate (processor.parameters, kParameter_RateN, kParameter_RateD);
    // The halves share this square from top to bottom, the numerator above and the denominator
    // below, each 66 by 33.
    rate.setBounds (0, 0, 66, 66);
    // getComponentAt finds visible components only, so the check for clicks needs this.
    rate.setVisible (true);
    EXPECT_EQ (rate.getNumeratorHalf().getBounds(), juce::Rectangle<int> (0, 0, 66, 33));
    EXPECT_EQ (rate.getDenominatorHalf().getBounds(), juce::Rectangle<int> (0, 33, 66, 33));
    EXPECT_TRUE (rate.getNumeratorHalf().getWantsKeyboardFocus());
    // Clicks still reach the control itself.
    EXPECT_EQ (rate.getComponentAt (33, 10), &rate);

    // Rate starts at 1/16, so up on the numerator gives 2 and down on the denominator gives 15.
    EXPECT_TRUE (rate.getNumeratorHalf().keyPressed (up));
    EXPECT_TRUE (rate.getDenominatorHalf().keyPressed (down));
    EXPECT_EQ (realValue (kParameter_RateN), 2.0f);
    EXPECT_EQ (realValue (kParameter_RateD), 15.0f);
    EXPECT_TRUE (rate.getDenominatorHalf().keyPressed (endKey));
    EXPECT_EQ (realValue (kParameter_RateD), 32.0f);
    // End moved the denominator to 32; the numerator must stay at 2, as each half changes only its
    // own parameter.
    EXPECT_EQ (realValue (kParameter_RateN), 2.0f);
}

TEST_F (EditorKeyboardTest, SpaceAndReturnToggleSwitchesAndHoldAsOneGestureEach)
{
    Vandrell_DotSwitch sync (processor.parameters, kParameter_Sync);
    Vandrell_HoldButton hold (processor.parameters, kParameter_Hold);
    // Held as plain components, so that the same keys and checks run on both types.
    const std::pair<juce::Component*, juce::String> controls[] = { { &sync, kParameter_Sync },
                                                                   { &hold, kParameter_Hold } };

    for (const auto& [control, id] : controls)
    {
        SCOPED_TRACE (id);
        ParameterRecorder recorder (&parameter (id));
        EXPECT_TRUE (control->keyPressed (space));
        EXPECT_EQ (parameter (id).getValue(), 1.0f);
        EXPECT_TRUE (control->keyPressed (returnKey));
        EXPECT_EQ (parameter (id).getValue(), 0.0f);
        // On a control with two states, End goes to the top, which is on, and Delete returns to
        // the default, which is off.
        EXPECT_TRUE (control->keyPressed (endKey));
        EXPECT_EQ (parameter (id).getValue(), 1.0f);
        EXPECT_TRUE (control->keyPressed (deleteKey));
        EXPECT_EQ (parameter (id).getValue(), 0.0f);
        // Four keys were used, Space, Return, End and Delete, and each must have made one gesture.
        EXPECT_EQ (recorder.gestureBegins, 4);
        EXPECT_EQ (recorder.gestureEnds, 4);
        EXPECT_FALSE (control->keyPressed (letter));
    }
}

TEST_F (EditorKeyboardTest, SpaceAndReturnPressTheWindowsButtons)
{
    // This window is never put on the desktop: keyPressed is called on the buttons directly, so
    // the test needs no display.
    VandrellTemplateAudioProcessorEditor window (processor);
    auto& zoomIn = buttonTitled<Vandrell_ShapeButton> (window, "Zoom in");
    auto& toggle = buttonTitled<Vandrell_ShapeButton> (window, "Repeat shaping");

    EXPECT_TRUE (zoomIn.keyPressed (space));
    // Zooming in takes the width from 616 to 739, about 1.2 times. The new size may arrive later,
    // so messages are pumped until it does.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return window.getWidth() == 739; }));
    EXPECT_TRUE (toggle.keyPressed (returnKey));
    // The window is still zoomed here, so the height awaited is that of the open row at the larger
    // size.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return window.getHeight() == 547; }));
    EXPECT_FALSE (zoomIn.keyPressed (letter));
}

TEST_F (EditorKeyboardTest, TabWalksEveryControlInReadingOrderAndKeysReachTheFocusedOne)
{
    // Keyboard focus needs a window on a real desktop, unlike the tests above that call keyPressed
    // themselves.
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (scripts/test provides one with Xvfb)";

    VandrellTemplateAudioProcessorEditor window (processor);
    window.addToDesktop (0);
    window.setVisible (true);
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    auto& toggle = buttonTitled<Vandrell_ShapeButton> (window, "Repeat shaping");
    toggle.grabKeyboardFocus();
    // The row has to be open before the walk, or the controls in it, such as Decay, would be
    // missing from the Tab order.
    toggle.keyPressed (space);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return innerEditorOf (window).isRowOpen(); }));

    // What assistive technology calls each focused control, in the order Tab reaches them.
    juce::StringArray expected { "Zoom out",        "Repeat shaping", "Undo",          "Redo",
                                 "Preset",          "Setting A",      "Setting B",     "Copy A to B",
                                 "Previous preset", "Next preset",    "Load a preset", "Save the preset",
                                 "Rate N",          "Rate D",         "Swing",         "Probability",
                                 "Divisions",       "Sync",           "Stereo",        "Scatter",
                                 "Through",         "Dry/Wet Mix",    "Decay",         "Pitch",
                                 "Reverse",         "Tone",           "Hold",          "Seed",
                                 "Roll a new seed", "Zoom in" };
    // The toggle of the gesture keys follows the row's.
    expected.insert (2, "Gesture keys");
    const auto tab = juce::KeyPress (juce::KeyPress::tabKey);
    const auto shiftTab = juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0);
    // Returns a placeholder when there is no focus or no handler, so that a broken walk shows up
    // as text in the comparison and does not end the test early.
    const auto focusedTitle = []
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        if (focused == nullptr)
            return juce::String ("(none)");
        if (auto* handler = focused->getAccessibilityHandler())
            return handler->getTitle();
        return juce::String ("(no handler)");
    };

    // The focus a host gives the window stays with the window: keys the controls do not use, such
    // as Space for the host's transport, are not used. Tab from there enters the controls.
    window.grabKeyboardFocus();
    // Passing false leaves child components out, so this holds only if the window itself has the
    // focus.
    EXPECT_TRUE (window.hasKeyboardFocus (false));
    // A false result means that nothing used the key. The row and the width are checked next, to
    // show that no button was pressed by it either.
    EXPECT_FALSE (peer->handleKeyPress (space));
    EXPECT_FALSE (peer->handleKeyPress (returnKey));
    EXPECT_TRUE (innerEditorOf (window).isRowOpen());
    EXPECT_EQ (window.getWidth(), 616);
    peer->handleKeyPress (tab);
    // The Tab just sent has reached the first control, so the list starts with it and the loop
    // goes on from 1.
    juce::StringArray walked { focusedTitle() };
    for (int i = 1; i < expected.size(); ++i)
    {
        peer->handleKeyPress (tab);
        walked.add (focusedTitle());
    }
    // Compared as one string, so that a failure prints both orders in full.
    EXPECT_EQ (walked.joinIntoString (", "), expected.joinIntoString (", "));

    // The walk ended on Zoom in, so one step back must land on the control before it.
    peer->handleKeyPress (shiftTab);
    EXPECT_EQ (focusedTitle(), "Roll a new seed");

    // Keys reach the focused control and end as host gestures; the ring shows a Tab's focus only.
    while (focusedTitle() != "Swing")
        peer->handleKeyPress (shiftTab);
    // The focus got here by Shift+Tab, which is what makes the ring show. The cast also confirms
    // that the focused component is the knob itself.
    auto* swing = dynamic_cast<Vandrell_Knob*> (juce::Component::getCurrentlyFocusedComponent());
    ASSERT_NE (swing, nullptr);
    EXPECT_TRUE (swing->isShowingFocusRing());
    // This point lies at the knob's top edge, where the ring is drawn in white.
    EXPECT_EQ (snapshotOf (*swing).getPixelAt (20, 1), Colours::white);
    ParameterRecorder recorder (&parameter (kParameter_Swing));
    // Sent to the peer and not to the knob, so it arrives only if the window passes keys on to the
    // focused control: 50 plus a tenth of the range is 55.
    peer->handleKeyPress (pageUp);
    EXPECT_EQ (realValue (kParameter_Swing), 55.0f);
    EXPECT_EQ (recorder.gestureBegins, 1);
    EXPECT_EQ (recorder.gestureEnds, 1);

    auto& mix = findDescendant<Vandrell_Knob> (window, [] (Vandrell_Knob& knob)
                                               { return knob.getTooltip().startsWith ("Mix"); });
    const auto centre = window.getLocalPoint (&mix, juce::Point<float> (33.0f, 33.0f));
    // Sends one mouse event at the centre of the mix knob. The modifiers carry the state of the
    // buttons, so none, left, none in turn make a move, a press and a release.
    const auto send = [&] (juce::ModifierKeys modifiers)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, centre, modifiers,
                                juce::MouseInputSource::defaultPressure, 0.0f, juce::Time::currentTimeMillis());
    };
    // A click does not take the focus, so the window looks as it always did with the mouse.
    send ({});
    send (juce::ModifierKeys::leftButtonModifier);
    send ({});
    EXPECT_FALSE (mix.hasKeyboardFocus (false));
    EXPECT_FALSE (mix.isShowingFocusRing());
    // The ring must stay on Swing, since the click on another knob leaves the focus where it was.
    EXPECT_TRUE (swing->isShowingFocusRing());

    // Shift+Tab from the window enters at the last control.
    window.grabKeyboardFocus();
    // With the focus on the window itself, going backwards starts from the end of the order, the
    // reverse of the first Tab above.
    peer->handleKeyPress (shiftTab);
    EXPECT_EQ (focusedTitle(), "Zoom in");
    window.removeFromDesktop();
}
