// Undo and redo in the plug-in's window: every change the user makes there is one step, taken back
// and done again in order, each parameter change reaching the host inside a gesture.
#include "editor/DotSwitch.h"
#include "editor/HoldButton.h"
#include "editor/Knob.h"
#include "editor/RatioKnob.h"
#include "editor/ShapeButton.h"
#include "editor/TextButton.h"
#include "editor/Theme.h"
#include "parameters/ParameterIds.h"
#include "plugin/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "support/Display.h"
#include "support/EditorWindow.h"
#include "support/MessagePump.h"
#include "support/MouseEvents.h"
#include "support/ParameterValues.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

using namespace vandrell;

namespace
{
const juce::KeyPress ctrlZ ('z', juce::ModifierKeys::commandModifier, 0);
const juce::KeyPress ctrlShiftZ ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0);
const juce::KeyPress ctrlY ('y', juce::ModifierKeys::commandModifier, 0);

// Everything undo takes back, as text: the values, the setting A/B compare keeps aside, which
// plays, the seed and the preset.
juce::String describe (VandrellTemplateAudioProcessor& processor)
{
    juce::String text;
    for (const auto& [id, value] : readParameterValues (processor.parameters))
        text << id << "=" << juce::String (value, 5) << " "; // past a float's rounding
    auto& edits = processor.getEdits();
    text << "| " << (edits.isBShown() ? "B" : "A") << " plays; aside:";
    if (const auto compare = edits.getCompareSetting())
        for (const auto& [id, value] : compare->values)
            text << " " << id << "=" << juce::String (value, 5);
    else
        text << " the same";
    text << " | seed " << juce::String ((juce::int64) processor.getSeed()) << " | "
         << processor.presetManager.getPresetPath();
    return text;
}

// Presets of their own, in a folder of their own, so that stepping from one reaches the other.
struct PresetFiles
{
    PresetFiles (const juce::File& folder)
    {
        folder.createDirectory();
        VandrellTemplateAudioProcessor writer;
        first = folder.getChildFile ("A.qp");
        writer.presetManager.savePreset (first);
        setParameterValues (writer.parameters, otherParameterValues());
        second = folder.getChildFile ("B.qp");
        writer.presetManager.savePreset (second);
        writer.parameters.getParameter (kParameter_Swing)->setValueNotifyingHost (0.1f);
        third = folder.getChildFile ("C.qp");
        writer.presetManager.savePreset (third);
    }

    juce::File first, second, third;
};

// What a host hears: each gesture and value change, by parameter index.
struct HostRecorder : juce::AudioProcessorListener
{
    explicit HostRecorder (juce::AudioProcessor& watched)
        : processor (watched)
    {
        processor.addListener (this);
    }
    ~HostRecorder() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        events.add ("set " + juce::String (index) + " " + juce::String (value));
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.add ("begin " + juce::String (index));
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.add ("end " + juce::String (index));
    }

    juce::AudioProcessor& processor;
    juce::StringArray events;
};

class UndoRedoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Typed values come through assistive technology, which needs a window on a display.
        if (! hasDisplay())
            GTEST_SKIP() << "needs a display (scripts/test provides one with Xvfb)";
        processor.presetManager.setPresetPath (presets.first.getFullPathName());
        openWindow();
    }

    void TearDown() override
    {
        if (window != nullptr)
            window->removeFromDesktop();
    }

    void openWindow()
    {
        window = std::make_unique<VandrellTemplateAudioProcessorEditor> (processor);
        window->addToDesktop (0);
        window->setVisible (true);
    }

    template <typename Type>
    Type& at (juce::Rectangle<int> bounds, juce::Component* parent = nullptr)
    {
        return findDescendant<Type> (parent != nullptr ? *parent : *window,
                                     [&] (Type& c) { return c.getBounds() == bounds; });
    }

    Vandrell_Knob& knobAt (int x) { return at<Vandrell_Knob> ({ x, 216, 66, 66 }); }

    juce::Button& button (const juce::String& title)
    {
        return findDescendant<juce::Button> (*window, [&] (juce::Button& b) { return b.getTitle() == title; });
    }

    static void click (juce::Component& component)
    {
        SyntheticMouse (component).press (9.0f, 9.0f);
        SyntheticMouse (component).release();
    }

    // Whether the window shows that the header button has something to do.
    bool looksUsable (const juce::String& title) { return button (title).findColour (buttonColourId) != Colours::dark; }

    // Clicks a header button once the window shows it has something to do.
    void clickWhenUsable (const juce::String& title)
    {
        ASSERT_TRUE (pumpMessagesUntil ([&] { return looksUsable (title); })) << title;
        click (button (title));
    }

    ProcessorEdits& edits() { return processor.getEdits(); }

    const TemporaryHome home;
    const PresetFiles presets { home.getFolder().getChildFile ("Presets") };
    VandrellTemplateAudioProcessor processor;
    std::unique_ptr<VandrellTemplateAudioProcessorEditor> window;
};
} // namespace

// Every kind of change the window makes is one step; undo takes them back one by one in reverse
// order (by key and by the header button), redo does them again in order, and the preset strip
// follows.
TEST_F (UndoRedoTest, EveryKindOfStepUndoesAndRedoesInOrder)
{
    click (button ("Repeat shaping")); // opening the row is no step
    ASSERT_TRUE (innerEditorOf (*window).isRowOpen());
    EXPECT_FALSE (edits().canUndo());

    auto& seedField = findDescendant<juce::TextEditor> (*window);
    struct Step
    {
        const char* name;
        std::function<void()> make;
    };
    const Step steps[] = {
        { "a drag on Swing", [&] { SyntheticMouse (knobAt (100)).dragFrom (33.0f, 33.0f, 80.0f); } },
        { "a key on Probability", [&] { knobAt (172).keyPressed (juce::KeyPress (juce::KeyPress::pageDownKey)); } },
        { "a value typed for Divisions",
          [&] { knobAt (244).getAccessibilityHandler()->getValueInterface()->setValueAsString ("12"); } },
        { "a click on Sync",
          [&]
          {
              SyntheticMouse mouse (at<Vandrell_DotSwitch> ({ 316, 216, 38, 66 }));
              mouse.press (19.0f, 20.0f);
              mouse.release();
          } },
        { "a key on Rate D",
          [&]
          {
              findDescendant<Vandrell_RatioKnob> (*window).getDenominatorHalf().keyPressed (
                  juce::KeyPress (juce::KeyPress::upKey));
          } },
        { "a double-click on Rate",
          [&]
          {
              SyntheticMouse mouse (findDescendant<Vandrell_RatioKnob> (*window));
              mouse.press (33.0f, 10.0f, {}, 2);
              mouse.release();
          } },
        { "the next preset", [&] { click (button ("Next preset")); } },
        { "a drag on Decay after the preset",
          [&]
          {
              SyntheticMouse (
                  findDescendant<Vandrell_Knob> (*window, [] (auto& k) { return k.getX() == 28 && k.getY() < 100; }))
                  .dragFrom (33.0f, 33.0f, 40.0f);
          } },
        { "a switch to setting B", [&] { click (button ("Setting B")); } },
        { "a click on Hold in B", [&] { click (findDescendant<Vandrell_HoldButton> (*window)); } },
        { "a copy of B to A", [&] { click (button ("Copy B to A")); } },
        { "a switch back to A", [&] { click (button ("Setting A")); } },
        { "a drag on Mix in A", [&] { SyntheticMouse (knobAt (520)).dragFrom (33.0f, 33.0f, -60.0f); } },
        { "a seed typed",
          [&]
          {
              seedField.setText ("4711");
              seedField.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
              EXPECT_TRUE (pumpMessagesUntil ([&] { return processor.getSeed() == 4711u; }));
          } },
        { "a seed rolled", [&] { click (button ("Roll a new seed")); } },
    };

    std::vector<juce::String> states { describe (processor) };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        step.make();
        states.push_back (describe (processor));
        EXPECT_NE (states.back(), states[states.size() - 2]) << "the step changed nothing";
        EXPECT_EQ (edits().getHistory().undoSteps(), states.size() - 1);
    }

    const auto presetName = [&]
    {
        return findDescendant<Vandrell_TextButton> (*window, [] (auto& b) { return b.getTitle() == "Preset"; })
            .getCaption();
    };
    for (auto i = (int) std::size (steps) - 1; i >= 0; --i)
    {
        SCOPED_TRACE (juce::String ("undo ") + steps[i].name);
        if (i % 2 == 0)
            EXPECT_TRUE (window->keyPressed (ctrlZ));
        else
            clickWhenUsable ("Undo");
        EXPECT_EQ (describe (processor), states[(size_t) i]);
        const auto expectedName = juce::File (processor.presetManager.getPresetPath()).getFileNameWithoutExtension();
        EXPECT_TRUE (pumpMessagesUntil ([&] { return presetName() == expectedName; })) << presetName();
    }
    EXPECT_FALSE (edits().canUndo());
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! looksUsable ("Undo"); }));
    EXPECT_TRUE (looksUsable ("Redo"));
    EXPECT_TRUE (window->keyPressed (ctrlZ)); // the key is still the window's, with nothing to undo
    EXPECT_EQ (describe (processor), states.front());

    for (size_t i = 0; i < std::size (steps); ++i)
    {
        SCOPED_TRACE (juce::String ("redo ") + steps[i].name);
        if (i % 3 == 0)
            EXPECT_TRUE (window->keyPressed (ctrlShiftZ));
        else if (i % 3 == 1)
            EXPECT_TRUE (window->keyPressed (ctrlY));
        else
            clickWhenUsable ("Redo");
        EXPECT_EQ (describe (processor), states[i + 1]);
    }
    EXPECT_FALSE (edits().canRedo());
}

// A new step after undoing some drops them: redo has nothing left.
TEST_F (UndoRedoTest, AStepAfterUndoingDropsWhatWasUndone)
{
    SyntheticMouse (knobAt (100)).dragFrom (33.0f, 33.0f, 80.0f);
    const auto afterDrag = processor.parameters.getParameter (kParameter_Swing)->getValue();
    click (button ("Next preset"));
    EXPECT_TRUE (window->keyPressed (ctrlZ));
    EXPECT_EQ (processor.presetManager.getPresetPath(), presets.first.getFullPathName());
    EXPECT_TRUE (edits().canRedo());

    SyntheticMouse (knobAt (172)).dragFrom (33.0f, 33.0f, -40.0f);
    EXPECT_FALSE (edits().canRedo());
    EXPECT_TRUE (window->keyPressed (ctrlY)); // nothing to redo
    EXPECT_EQ (processor.presetManager.getPresetPath(), presets.first.getFullPathName());
    EXPECT_EQ (processor.parameters.getParameter (kParameter_Swing)->getValue(), afterDrag);
}

// Each undo and redo reaches the host as one gesture for each parameter the step changed, in host
// order, so that automation being written records it; parameters the step did not change hear nothing.
TEST_F (UndoRedoTest, EachUndoAndRedoReachesTheHostAsOneGesturePerParameterItChanged)
{
    auto& rate = findDescendant<Vandrell_RatioKnob> (*window);
    struct Step
    {
        const char* name;
        std::function<void()> make;
    };
    const Step steps[] = {
        { "a drag on Swing", [&] { SyntheticMouse (knobAt (100)).dragFrom (33.0f, 33.0f, 80.0f); } },
        { "a key on Rate N", [&] { rate.getNumeratorHalf().keyPressed (juce::KeyPress (juce::KeyPress::endKey)); } },
        { "a key on Rate D", [&] { rate.getDenominatorHalf().keyPressed (juce::KeyPress (juce::KeyPress::homeKey)); } },
        { "a reset of both halves of Rate",
          [&]
          {
              SyntheticMouse mouse (rate);
              mouse.press (33.0f, 50.0f, juce::ModifierKeys::altModifier);
              mouse.release();
          } },
        { "a switch to B, which is A as it was then", [&] { click (button ("Setting B")); } },
        { "a drag on Scatter in B", [&] { SyntheticMouse (knobAt (404)).dragFrom (33.0f, 33.0f, 100.0f); } },
        { "a switch back to A, which changes Scatter", [&] { click (button ("Setting A")); } },
        { "a preset of other values", [&] { click (button ("Next preset")); } },
    };

    std::vector<std::vector<float>> states;
    const auto values = [&]
    {
        std::vector<float> v;
        for (auto* p : processor.getParameters())
            v.push_back (p->getValue());
        return v;
    };
    states.push_back (values());
    for (const auto& step : steps)
    {
        step.make();
        states.push_back (values());
    }

    // For a step from one state to another: begin, set and end for each parameter that differs.
    const auto gesturesFor = [&] (const std::vector<float>& from, const std::vector<float>& to)
    {
        juce::StringArray expected;
        for (size_t i = 0; i < to.size(); ++i)
            if (from[i] != to[i])
                expected.addArray ({ "begin " + juce::String (i),
                                     "set " + juce::String (i) + " " + juce::String (to[i]),
                                     "end " + juce::String (i) });
        return expected;
    };

    for (auto i = (int) std::size (steps) - 1; i >= 0; --i)
    {
        SCOPED_TRACE (juce::String ("undo ") + steps[i].name);
        HostRecorder host (processor);
        edits().undo();
        // The first switch to B changes no parameter: the host hears nothing.
        const auto expected = gesturesFor (states[(size_t) i + 1], states[(size_t) i]);
        EXPECT_EQ (expected.isEmpty(), i == 4);
        EXPECT_EQ (host.events.joinIntoString (", "), expected.joinIntoString (", "));
    }
    for (size_t i = 0; i < std::size (steps); ++i)
    {
        SCOPED_TRACE (juce::String ("redo ") + steps[i].name);
        HostRecorder host (processor);
        edits().redo();
        EXPECT_EQ (host.events.joinIntoString (", "), gesturesFor (states[i], states[i + 1]).joinIntoString (", "));
    }
}

// Closing the window keeps the history with the instance; reopened, the window undoes what the old one did.
TEST_F (UndoRedoTest, TheHistoryOutlivesTheWindow)
{
    SyntheticMouse (knobAt (100)).dragFrom (33.0f, 33.0f, 80.0f);
    const auto swing = processor.parameters.getParameter (kParameter_Swing);
    EXPECT_NE (swing->getValue(), swing->getDefaultValue());

    window->removeFromDesktop();
    window.reset();
    openWindow();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return looksUsable ("Undo"); }));
    EXPECT_TRUE (window->keyPressed (ctrlZ));
    EXPECT_EQ (swing->getValue(), swing->getDefaultValue());
}

// A window closed in the middle of a drag leaves the drag as a step, and the history working.
TEST_F (UndoRedoTest, AWindowClosedDuringADragLeavesTheDragAsOneStep)
{
    const auto swing = processor.parameters.getParameter (kParameter_Swing);
    SyntheticMouse mouse (knobAt (100));
    mouse.press (33.0f, 33.0f);
    mouse.dragBy (80.0f);
    const auto dragged = swing->getValue();
    EXPECT_NE (dragged, swing->getDefaultValue());
    window->removeFromDesktop();
    window.reset();

    EXPECT_TRUE (edits().canUndo());
    openWindow();
    SyntheticMouse (knobAt (172)).dragFrom (33.0f, 33.0f, -40.0f);
    EXPECT_EQ (edits().getHistory().undoSteps(), 2u);
    EXPECT_TRUE (window->keyPressed (ctrlZ));
    EXPECT_TRUE (window->keyPressed (ctrlZ));
    EXPECT_EQ (swing->getValue(), swing->getDefaultValue());
    EXPECT_TRUE (window->keyPressed (ctrlY));
    EXPECT_EQ (swing->getValue(), dragged);
}

namespace
{
// A step of the instance, as the window would make it, chosen at random.
struct RandomStep
{
    juce::String name;
    std::function<void (VandrellTemplateAudioProcessor&)> make;
};

RandomStep randomStep (std::mt19937& random, const PresetFiles& presets)
{
    const auto kind = std::uniform_int_distribution<int> (0, 7) (random);
    const auto index = std::uniform_int_distribution<int> (0, 14) (random);
    const auto value = std::uniform_real_distribution<float> (0.0f, 1.0f) (random);
    const auto number = (std::uint64_t) random();
    switch (kind)
    {
        case 0:
        case 1:
            return { "a gesture on parameter " + juce::String (index) + " to " + juce::String (value),
                     [=] (VandrellTemplateAudioProcessor& p)
                     {
                         auto* parameter = p.getParameters()[index];
                         parameter->beginChangeGesture();
                         parameter->setValueNotifyingHost (value);
                         parameter->endChangeGesture();
                     } };
        case 2:
        {
            const auto file = index % 3 == 0 ? presets.first : index % 3 == 1 ? presets.second : presets.third;
            return { "loading " + file.getFileName(), [=] (VandrellTemplateAudioProcessor& p)
                     { p.getEdits().asOneStep ([&] { p.presetManager.loadPreset (file); }); } };
        }
        case 3: return { "switching A/B", [] (VandrellTemplateAudioProcessor& p) { p.getEdits().switchSetting(); } };
        case 4: return { "copying A to B", [] (VandrellTemplateAudioProcessor& p) { p.getEdits().copyAToB(); } };
        case 5: return { "copying B to A", [] (VandrellTemplateAudioProcessor& p) { p.getEdits().copyBToA(); } };
        case 6:
            return { "the seed " + juce::String ((juce::int64) (number >> 1)), [=] (VandrellTemplateAudioProcessor& p)
                     { p.getEdits().asOneStep ([&] { p.setSeed (number >> 1); }); } };
        default:
            // Two parameters in one gesture each, overlapping, as a reset of Rate or a drag held over a key.
            return { "gestures on parameters " + juce::String (index) + " and " + juce::String ((index + 1) % 15),
                     [=] (VandrellTemplateAudioProcessor& p)
                     {
                         auto* a = p.getParameters()[index];
                         auto* b = p.getParameters()[(index + 1) % 15];
                         a->beginChangeGesture();
                         b->beginChangeGesture();
                         a->setValueNotifyingHost (value);
                         a->endChangeGesture();
                         b->setValueNotifyingHost (1.0f - value);
                         b->endChangeGesture();
                     } };
    }
}
} // namespace

// For every sequence of steps, undo passes back through every state the steps passed, and redo
// forward again to the last.
TEST (UndoRedo, AnySequenceOfStepsUndoesAndRedoesThroughEveryStateItPassed)
{
    const TemporaryHome home;
    const PresetFiles presets (home.getFolder().getChildFile ("Presets"));

    for (std::uint32_t seed = 1; seed <= 150; ++seed)
    {
        std::mt19937 random (seed);
        VandrellTemplateAudioProcessor processor;
        processor.presetManager.setPresetPath (presets.first.getFullPathName());
        const auto length = std::uniform_int_distribution<int> (1, 25) (random);

        juce::StringArray made;
        std::vector<juce::String> states { describe (processor) };
        for (int i = 0; i < length; ++i)
        {
            const auto step = randomStep (random, presets);
            step.make (processor);
            const auto state = describe (processor);
            if (state == states.back())
                continue; // it changed nothing: no step
            made.add (step.name);
            states.push_back (state);
        }
        const auto failing = "case " + std::to_string (seed) + ": " + made.joinIntoString (", ").toStdString();
        ASSERT_EQ (processor.getEdits().getHistory().undoSteps(), states.size() - 1) << failing;

        for (auto i = (int) states.size() - 2; i >= 0; --i)
        {
            processor.getEdits().undo();
            ASSERT_EQ (describe (processor), states[(size_t) i]) << failing << "; undoing step " << i;
        }
        EXPECT_FALSE (processor.getEdits().canUndo()) << failing;
        for (size_t i = 1; i < states.size(); ++i)
        {
            processor.getEdits().redo();
            ASSERT_EQ (describe (processor), states[i]) << failing << "; redoing step " << i;
        }
        processor.presetManager.dispatchPendingMessages();
    }
}

// What the host does is not the window's to undo: automation and restored states make no step,
// and undoing a step leaves what the host changed since on the parameters the step did not touch.
TEST (UndoRedo, TheHostsChangesAreNoStepsAndUndoLeavesThem)
{
    const TemporaryHome home;
    VandrellTemplateAudioProcessor processor;
    auto& edits = processor.getEdits();
    auto& swing = *processor.parameters.getParameter (kParameter_Swing);
    auto& mix = *processor.parameters.getParameter (kParameter_DryWetMix);

    mix.setValueNotifyingHost (0.3f); // automation: no gesture
    EXPECT_FALSE (edits.canUndo());

    swing.beginChangeGesture();
    swing.setValueNotifyingHost (0.9f);
    swing.endChangeGesture();
    mix.setValueNotifyingHost (0.2f);

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    processor.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (edits.getHistory().undoSteps(), 1u) << "a restore neither clears the history nor adds to it";

    edits.undo();
    EXPECT_EQ (swing.getValue(), swing.getDefaultValue());
    EXPECT_EQ (mix.getValue(), 0.2f);

    // The history is the instance's, not the project's.
    VandrellTemplateAudioProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_FALSE (restored.getEdits().canUndo());
    EXPECT_FALSE (restored.getEdits().canRedo());
}
