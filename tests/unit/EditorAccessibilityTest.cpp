/*
 * Walks the accessibility handlers of a real editor window and checks what a screen reader would
 * find there: roles, titles, value texts, actions and tooltips. The fixture opens the window on a
 * desktop with the shaping row already open, and controls() gathers the reachable handlers into a
 * map by title. Tests then read or change controls through those handlers and compare the outcome
 * with the processor's parameters. Work that finishes later on the message loop is awaited with
 * pumpMessagesUntil. Without a display the tests are skipped.
 */
#include "editor/Knob.h"
#include "parameters/ParameterIds.h"
#include "plugin/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "support/Display.h"
#include "support/EditorWindow.h"
#include "support/MessagePump.h"
#include "support/ParameterRecorder.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>

using namespace vandrell;

namespace
{
// The window as assistive technology sees it, with the row of 2.1 open.
class EditorAccessibilityTest : public ::testing::Test
{
protected:
    // The settings file has to be in place before the processor and editor are built, because the
    // tests expect the row to be open without pressing its toggle.
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "needs a display (scripts/test provides one with Xvfb)";

        const auto settings = home.getFolder().getChildFile ("Vandrell/Quobble v2/Quobble v2.settings");
        ASSERT_TRUE (settings.getParentDirectory().createDirectory());
        ASSERT_TRUE (settings.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE "
                                               "name=\"EditorRowOpen\" val=\"1.0\"/>\n</PROPERTIES>\n"));
        processor = std::make_unique<VandrellTemplateAudioProcessor>();
        window = std::make_unique<VandrellTemplateAudioProcessorEditor> (*processor);
        window->addToDesktop (0);
        window->setVisible (true);
    }

    // GoogleTest runs this even after SetUp skipped or failed, when there may be no window. The
    // tooltip test also destroys the window itself.
    void TearDown() override
    {
        if (window != nullptr)
            window->removeFromDesktop();
    }

    // Every control assistive technology can reach, by title.
    std::map<juce::String, juce::AccessibilityHandler*> controls()
    {
        // The map holds plain pointers to handlers owned by their components. Gather them again
        // after anything that removes controls.
        std::map<juce::String, juce::AccessibilityHandler*> found;
        // A std::function, since the lambda has to call itself. Handlers with other roles are not
        // recorded, but their children are still visited, so controls nested in groups are found.
        const std::function<void (juce::AccessibilityHandler&)> walk = [&] (juce::AccessibilityHandler& handler)
        {
            using Role = juce::AccessibilityRole;
            const auto role = handler.getRole();
            if (role == Role::slider || role == Role::toggleButton || role == Role::button || role == Role::radioButton
                || role == Role::editableText)
            {
                // A second control with the same title would silently replace the first in the
                // map, so a duplicate is reported as a failure here.
                EXPECT_EQ (found.count (handler.getTitle()), 0u) << handler.getTitle();
                found[handler.getTitle()] = &handler;
            }
            for (auto* child : handler.getChildren())
                walk (*child);
        };
        walk (*window->getAccessibilityHandler());
        return found;
    }

    juce::RangedAudioParameter& parameter (const juce::String& id) { return *processor->parameters.getParameter (id); }

    // Members are destroyed in reverse order: the window goes before the processor it refers to,
    // and the temporary home outlives both.
    TemporaryHome home;
    std::unique_ptr<VandrellTemplateAudioProcessor> processor;
    std::unique_ptr<VandrellTemplateAudioProcessorEditor> window;
};

// Goes through CharPointer_UTF8 because juce::String expects plain ASCII from an ordinary char
// literal. The bytes together form one character.
const juce::String minus (juce::CharPointer_UTF8 ("\xe2\x88\x92"));
} // namespace

TEST_F (EditorAccessibilityTest, EveryControlHasItsRoleTitleAndTheHostsValueText)
{
    using Role = juce::AccessibilityRole;
    // What a control must report on a fresh processor. A null value skips the value check, so such
    // a control may or may not have a value interface.
    struct Expected
    {
        Role role;
        const char* value; // none for plain buttons
    };
    const std::map<juce::String, Expected> expected {
        { "Zoom out", { Role::button, nullptr } },
        { "Zoom in", { Role::button, nullptr } },
        { "Repeat shaping", { Role::button, "On" } },
        { "Gesture keys", { Role::button, "Off" } },
        { "Preset", { Role::button, nullptr } },
        { "Previous preset", { Role::button, nullptr } },
        { "Next preset", { Role::button, nullptr } },
        { "Load a preset", { Role::button, nullptr } },
        { "Save the preset", { Role::button, nullptr } },
        { "Undo", { Role::button, nullptr } },
        { "Redo", { Role::button, nullptr } },
        { "Setting A", { Role::radioButton, "On" } },
        { "Setting B", { Role::radioButton, "Off" } },
        { "Copy A to B", { Role::button, nullptr } },
        { "Rate N", { Role::slider, "1" } },
        { "Rate D", { Role::slider, "16" } },
        { "Swing", { Role::slider, "50.0 %" } },
        { "Probability", { Role::slider, "100.0 %" } },
        { "Divisions", { Role::slider, "8" } },
        { "Sync", { Role::toggleButton, "Off" } },
        { "Stereo", { Role::toggleButton, "Off" } },
        { "Scatter", { Role::slider, "0.0 %" } },
        { "Through", { Role::toggleButton, "Off" } },
        { "Dry/Wet Mix", { Role::slider, "100.0 %" } },
        { "Decay", { Role::slider, "0.0 %" } },
        { "Pitch", { Role::slider, "0.0 st" } },
        { "Reverse", { Role::slider, "0.0 %" } },
        { "Tone", { Role::slider, "Off" } },
        { "Hold", { Role::toggleButton, "Off" } },
        { "Seed", { Role::editableText, nullptr } },
        { "Roll a new seed", { Role::button, nullptr } },
    };

    const auto found = controls();
    // Equal sizes, together with the check below that each found title is expected, mean that no
    // control is missing and none is extra.
    ASSERT_EQ (found.size(), expected.size());
    for (const auto& [title, handler] : found)
    {
        SCOPED_TRACE (title);
        ASSERT_EQ (expected.count (title), 1u);
        // A listener hears what a control holds, never a release number.
        EXPECT_FALSE (std::regex_search (title.toStdString(), std::regex ("[0-9][.][0-9]")));
        const auto& e = expected.at (title);
        EXPECT_EQ (handler->getRole(), e.role);
        EXPECT_TRUE (handler->getCurrentState().isFocusable());
        // The text field is left out of the help check here; the tooltip test below covers it
        // along with the other focusable components.
        if (e.role != Role::editableText)
        {
            EXPECT_TRUE (handler->getHelp().isNotEmpty()); // the tooltip
        }
        if (e.value != nullptr)
        {
            // Fatal on purpose, because the next line dereferences the interface.
            ASSERT_NE (handler->getValueInterface(), nullptr);
            EXPECT_EQ (handler->getValueInterface()->getCurrentValueAsString(), e.value);
        }
        if (e.role == Role::slider)
        {
            const auto range = handler->getValueInterface()->getRange();
            EXPECT_TRUE (range.isValid());
            EXPECT_FALSE (handler->getValueInterface()->isReadOnly());
        }
        if (e.role == Role::toggleButton)
        {
            // The toggles in the table start as Off, so each must be checkable and yet unchecked.
            EXPECT_TRUE (handler->getCurrentState().isCheckable());
            EXPECT_FALSE (handler->getCurrentState().isChecked());
            EXPECT_NE (handler->getActions().contains (juce::AccessibilityActionType::toggle), false);
        }
    }
    // The range is in the parameter's own unit, semitones, and not in the host's 0..1.
    EXPECT_EQ (found.at ("Pitch")->getValueInterface()->getRange().getMinimumValue(), -12.0);

    // Rate as a whole reads as its fraction.
    auto& rate = findDescendant<juce::Component> (*window, [] (juce::Component& c) { return c.getTitle() == "Rate"; });
    // The whole Rate control is not in the map of found controls, whose entries are its two
    // halves. It is looked up as a component instead, and its 1 and 16 must read together as 1/16.
    auto* rateHandler = rate.getAccessibilityHandler();
    ASSERT_NE (rateHandler, nullptr);
    EXPECT_EQ (rateHandler->getTitle(), "Rate");
    EXPECT_EQ (rateHandler->getValueInterface()->getCurrentValueAsString(), "1/16");
    EXPECT_EQ (found.at ("Divisions")->getValueInterface()->getRange().getInterval(), 1.0);
}

// Each case sets one value as assistive technology would, then expects the parameter and the
// control to give the same text and the host to see exactly one gesture.
TEST_F (EditorAccessibilityTest, ValuesSetThroughTheInterfaceReachTheParametersAsHostGestures)
{
    auto found = controls();
    struct Case
    {
        const char* title;
        juce::String id;
        std::function<void (juce::AccessibilityValueInterface&)> set;
        juce::String text; // what the control and the host read afterwards
    };
    // The values are in real units, so 62.0 on Swing reads as 62.0 %. Pitch is given as text
    // without its unit and comes back complete, with a decimal and st. Divisions is set to 99,
    // beyond its top, and must stop at 32.
    const Case cases[] = {
        { "Swing", kParameter_Swing, [] (auto& value) { value.setValue (62.0); }, "62.0 %" },
        { "Pitch", kParameter_Pitch, [] (auto& value) { value.setValueAsString (minus + "3"); }, minus + "3.0 st" },
        { "Tone", kParameter_Tone, [] (auto& value) { value.setValueAsString ("LP 40 %"); }, "LP 40 %" },
        { "Rate D", kParameter_RateD, [] (auto& value) { value.setValue (8.0); }, "8" },
        { "Divisions", kParameter_Divisions, [] (auto& value) { value.setValue (99.0); }, "32" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        // A new recorder for each case starts its counts at zero, so the 1 expected below belongs
        // to this change alone.
        ParameterRecorder recorder (&parameter (c.id));
        auto& value = *found.at (c.title)->getValueInterface();
        c.set (value);
        EXPECT_EQ (parameter (c.id).getCurrentValueAsText(), c.text);
        EXPECT_EQ (value.getCurrentValueAsString(), c.text);
        EXPECT_EQ (recorder.gestureBegins, 1);
        EXPECT_EQ (recorder.gestureEnds, 1);
    }

    // Switches and Hold toggle through their actions and read as checked.
    for (const auto& [title, id] : { std::pair ("Sync", kParameter_Sync), std::pair ("Through", kParameter_Through),
                                     std::pair ("Hold", kParameter_Hold) })
    {
        SCOPED_TRACE (title);
        auto* handler = found.at (title);
        // Both actions flip the switch: toggle takes it from 0 to 1, then press takes it back to
        // 0. Each parameter therefore ends as it began.
        EXPECT_TRUE (handler->getActions().invoke (juce::AccessibilityActionType::toggle));
        EXPECT_EQ (parameter (id).getValue(), 1.0f);
        EXPECT_TRUE (handler->getCurrentState().isChecked());
        EXPECT_EQ (handler->getValueInterface()->getCurrentValueAsString(), "On");
        EXPECT_TRUE (handler->getActions().invoke (juce::AccessibilityActionType::press));
        EXPECT_EQ (parameter (id).getValue(), 0.0f);
    }

    // Buttons press: the section toggle closes the row, and its controls leave with it.
    EXPECT_TRUE (found.at ("Repeat shaping")->getActions().invoke (juce::AccessibilityActionType::press));
    // The row need not be closed when the action returns, so messages are pumped until it is,
    // before the height and the controls are checked.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! innerEditorOf (*window).isRowOpen(); }));
    EXPECT_EQ (window->getHeight(), 336);
    // The earlier map still lists the row's controls, so the handlers are gathered again before
    // looking for Decay.
    found = controls();
    EXPECT_EQ (found.count ("Decay"), 0u);
    EXPECT_EQ (found.at ("Repeat shaping")->getValueInterface()->getCurrentValueAsString(), "Off");
}

TEST_F (EditorAccessibilityTest, EveryControlThatTakesTheFocusHasATooltip)
{
    // Counted so that the loop cannot pass by finding nothing. The 31 matches the number of titles
    // in the table of the first test.
    int focusable = 0;
    for (auto* component : allDescendants (*window))
    {
        if (! component->getWantsKeyboardFocus())
            continue;
        ++focusable;
        auto* client = dynamic_cast<juce::TooltipClient*> (component);
        // Fatal, as the client is dereferenced next; the title in the message tells which control
        // lacks a tooltip.
        ASSERT_NE (client, nullptr) << component->getTitle();
        EXPECT_TRUE (client->getTooltip().isNotEmpty()) << component->getTitle();
    }
    EXPECT_EQ (focusable, 31);

    // The mouse finds the Rate control itself, which carries a tooltip of its own.
    auto& rate = findDescendant<juce::Component> (*window, [] (juce::Component& c) { return c.getTitle() == "Rate"; });
    // The cast to a reference throws if Rate is not a tooltip client, which also fails the test.
    EXPECT_TRUE (dynamic_cast<juce::TooltipClient&> (rate).getTooltip().startsWith ("Rate"));
}

TEST_F (EditorAccessibilityTest, TheWindowShowsAControlsTooltipWhileTheMouseRestsOnIt)
{
    // Searches the top-level windows of the whole desktop and captures nothing, so it can still be
    // called after the editor is gone.
    const auto tooltipShown = []
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* tooltip = dynamic_cast<juce::TooltipWindow*> (desktop.getComponent (i)))
                if (tooltip->isVisible())
                    return true;
        return false;
    };
    EXPECT_FALSE (tooltipShown());
    // Tooltips show only while the process is in front.
    window->toFront (true);
    // Asking for the front does not bring it at once, so the test waits; a tooltip expected before
    // then might not appear.
    ASSERT_TRUE (pumpMessagesUntil ([] { return juce::Process::isForegroundProcess(); }));

    auto& swing = findDescendant<Vandrell_Knob> (*window, [] (Vandrell_Knob& knob)
                                                 { return knob.getTooltip().startsWith ("Swing:"); });
    // The peer takes positions relative to its window, so the point inside the knob is converted
    // first.
    const auto centre = window->getLocalPoint (&swing, juce::Point<float> (33.0f, 33.0f));
    // Sent through the peer, the way the system delivers a move, so that JUCE itself knows where
    // the mouse rests. Empty modifiers mean that no button is held.
    window->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, centre, {},
                                         juce::MouseInputSource::defaultPressure, 0.0f,
                                         juce::Time::currentTimeMillis());
    // A tooltip appears only after the mouse has rested for a while, so this wait is given a limit
    // of its own.
    EXPECT_TRUE (pumpMessagesUntil (tooltipShown, 5000));

    // The tooltip window belongs to the editor and goes with it.
    window->removeFromDesktop();
    // Destroyed here and not in TearDown, so that the check after it can see whether the tooltip
    // went too.
    window.reset();
    EXPECT_FALSE (tooltipShown());
}
