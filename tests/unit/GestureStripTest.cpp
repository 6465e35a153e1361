/*
 * The gesture keys are tested in three settings: the strip alone, the strip in an editor whose
 * display state the test writes, and the plug-in window on a real processor. In the first two a
 * fake keyboard logs presses, releases and changed settings as strings. take() hands over that log
 * and empties it, so a check sees just the calls since the last one. What the engine shows travels
 * the other way, through the display state, and reaches the strip when timerCallback runs, which
 * the tests call by hand.
 */
#include "editor/GestureStrip.h"
#include "editor/Editor.h"
#include "editor/GestureTexts.h"
#include "editor/Theme.h"
#include "engine/DisplayState.h"
#include "plugin/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "support/Display.h"
#include "support/EditorWindow.h"
#include "support/FakeGestureKeyboard.h"
#include "support/MouseEvents.h"
#include "support/Pixels.h"
#include "support/RepaintRecorder.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <optional>

using namespace vandrell;

namespace
{
using Calls = std::vector<std::string>;

// The letter stands for the keys that neither a gesture key nor the base note control may take, so
// that they stay with the window.
const juce::KeyPress space (juce::KeyPress::spaceKey), returnKey (juce::KeyPress::returnKey),
    up (juce::KeyPress::upKey), down (juce::KeyPress::downKey), left (juce::KeyPress::leftKey),
    right (juce::KeyPress::rightKey), pageUp (juce::KeyPress::pageUpKey), pageDown (juce::KeyPress::pageDownKey),
    homeKey (juce::KeyPress::homeKey), endKey (juce::KeyPress::endKey), deleteKey (juce::KeyPress::deleteKey),
    letter ('a', {}, 'a');

// The text of a note as the strip writes it, such as "C1 · 36" for 36. The dot is outside ASCII,
// so its two UTF-8 bytes must be passed through CharPointer_UTF8.
juce::String middleDot (int note)
{
    return noteName (note) + juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 ")) + juce::String (note);
}

// The centre of key g in the strip's pixels.
juce::Point<float> keyCentre (int gesture)
{
    // Keys are 44 wide and 47 apart, starting at 28, so key 2 begins at 28 + 94 = 122 and its
    // centre lies at 144. Down the strip the centre is 8 + 26 = 34.
    return { (float) (Vandrell_GestureStrip::kLeft + gesture * Vandrell_GestureStrip::kKeyStep
                      + Vandrell_GestureStrip::kKeyWidth / 2),
             (float) (Vandrell_GestureStrip::kKeyTop + Vandrell_GestureStrip::kKeyHeight / 2) };
}

// Presses and releases at one point, given in the target's own pixels. The default point also lies
// inside a button of 20 by 20, such as the zoom button.
void click (juce::Component& target, float x = 10.0f, float y = 10.0f)
{
    SyntheticMouse mouse (target);
    mouse.press (x, y);
    mouse.release();
}
} // namespace

TEST (GestureTexts, NotesAreNamedWithMiddleCAsC3AndReadBackFromNameOrNumber)
{
    struct Case
    {
        int note;
        const char* name;
    };
    // The octave is the note divided by 12, less 2: 60 / 12 - 2 gives C3, and 127 is 7 semitones
    // above 120, hence G8.
    const Case names[] = { { 0, "C-2" }, { 11, "B-2" }, { 12, "C-1" }, { 24, "C0" },  { 36, "C1" },   { 37, "C#1" },
                           { 47, "B1" }, { 59, "B2" },  { 60, "C3" },  { 61, "C#3" }, { 116, "G#7" }, { 127, "G8" } };
    for (const auto& c : names)
    {
        SCOPED_TRACE (c.note);
        EXPECT_EQ (noteName (c.note), c.name);
        EXPECT_EQ (noteText (c.note), juce::String (c.name) + juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 "))
                                          + juce::String (c.note));
        EXPECT_EQ (noteFromText (c.name), std::optional<int> (c.note));
        EXPECT_EQ (noteFromText (juce::String (c.note)), std::optional<int> (c.note));
    }

    struct Reading
    {
        const char* text;
        std::optional<int> note;
    };
    // Spaces around the text, either case and flats are accepted. E10 gives (10 + 2) * 12 + 4 =
    // 148, so reading does not check the range of MIDI notes; that is left to whoever uses the
    // result. A letter without an octave, a fourth digit or trailing characters give no note.
    const Reading readings[] = { { " d1 ", 38 }, { "Db1", 37 }, { "c#-2", 1 },  { "E10", 12 * 12 + 4 },
                                 { "", {} },     { "H1", {} },  { "C", {} },    { "C#", {} },
                                 { "1234", {} }, { "C#x", {} }, { "C1.5", {} }, { "-3", {} } };
    for (const auto& r : readings)
    {
        SCOPED_TRACE (r.text);
        EXPECT_EQ (noteFromText (r.text), r.note);
    }
}

TEST (GestureStrip, EveryKeyShowsItsGestureAndNoteAndTellsScreenReadersWhatItDoes)
{
    FakeGestureKeyboard keyboard;
    // Key g plays the base note plus g, so the twelve keys run from 36 to 47.
    keyboard.settings.baseNote = 36;
    Vandrell_GestureStrip strip (keyboard, 616);

    struct Expected
    {
        const char* title;
        const char* help;
    };
    // Sized by kGestureCount, so a gesture added without a row here compares against null texts.
    const Expected expected[kGestureCount] = {
        { "Hold key, note 36 (C1)",
          "Hold, note 36 (C1): every sub-step replays the slice it holds while held; velocity sets the mix" },
        { "Roll 1/4 key, note 37 (C#1)",
          "Roll 1/4, note 37 (C#1): every quarter fires while held; velocity sets the mix" },
        { "Roll 1/8 key, note 38 (D1)",
          "Roll 1/8, note 38 (D1): every eighth fires while held; velocity sets the mix" },
        { "Roll 1/8 triplet key, note 39 (D#1)",
          "Roll 1/8 triplet, note 39 (D#1): every eighth triplet fires while held; velocity sets the mix" },
        { "Roll 1/16 key, note 40 (E1)",
          "Roll 1/16, note 40 (E1): every sixteenth fires while held; velocity sets the mix" },
        { "Roll 1/16 triplet key, note 41 (F1)",
          "Roll 1/16 triplet, note 41 (F1): every sixteenth triplet fires while held; velocity sets the mix" },
        { "Roll 1/32 key, note 42 (F#1)",
          "Roll 1/32, note 42 (F#1): every thirty-second fires while held; velocity sets the mix" },
        { "Roll 1/64 key, note 43 (G1)",
          "Roll 1/64, note 43 (G1): every sixty-fourth fires while held; velocity sets the mix" },
        { "Reverse key, note 44 (G#1)",
          "Reverse, note 44 (G#1): fired sub-steps play backwards while held; velocity sets the chance" },
        { "Pitch down key, note 45 (A1)",
          "Pitch down, note 45 (A1): the repeats bend down to an octave below over a whole note while held; velocity "
          "sets how far" },
        { "Pitch up key, note 46 (A#1)",
          "Pitch up, note 46 (A#1): the repeats bend up to an octave above over a whole note while held; velocity "
          "sets how far" },
        { "Tone sweep key, note 47 (B1)",
          "Tone sweep, note 47 (B1): a low-pass closes on the repeats over a whole note while held; velocity sets "
          "how deep" },
    };
    const char* const labels[kGestureCount] = { "Hold", "1/4",  "1/8", "1/8T",  "1/16",  "1/16T",
                                                "1/32", "1/64", "Rev", "Pitch", "Pitch", "Tone" };

    for (int g = 0; g < kGestureCount; ++g)
    {
        SCOPED_TRACE (g);
        auto& key = strip.getKey (g);
        EXPECT_EQ (key.getGesture(), g);
        EXPECT_EQ (juce::String (gestureText (g).label), labels[g]);
        EXPECT_EQ (key.getTitle(), expected[g].title);
        EXPECT_EQ (key.getTooltip(), expected[g].help);
        EXPECT_TRUE (key.getWantsKeyboardFocus());
        EXPECT_EQ (key.getBounds(), juce::Rectangle<int> (28 + 47 * g, 8, 44, 52));

        // The handler is made directly from the key, so the test needs no window on the desktop.
        const auto handler = key.createAccessibilityHandler();
        EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::button);
        EXPECT_EQ (handler->getTitle(), expected[g].title);
        EXPECT_EQ (handler->getHelp(), expected[g].help);
        EXPECT_TRUE (handler->getActions().contains (juce::AccessibilityActionType::press));
    }
    // The keys stay inside the activity display's width.
    EXPECT_LE (strip.getKey (kGestureCount - 1).getRight(), 589);
}

TEST (GestureStrip, APressOfTheMouseHoldsAKeyAndADragMovesItAcrossTheKeys)
{
    FakeGestureKeyboard keyboard;
    Vandrell_GestureStrip strip (keyboard, 616);
    // This key receives the press, and the drag goes on being reported to it even while the
    // pointer is over other keys. The strip's other keys get no mouse events of their own here.
    auto& first = strip.getKey (2);
    SyntheticMouse mouse (first);
    mouse.press (10.0f, 10.0f);
    EXPECT_EQ (keyboard.take(), Calls { "press 2" });
    EXPECT_TRUE (first.isHeld());

    struct Slide
    {
        float x, y; // in the strip's pixels
        Calls calls;
    };
    const auto centre = [] (int g) { return keyCentre (g).x; };
    // The slides follow one another with the button down, so an entry's calls depend on the key
    // held before it. Key 4 covers 216 to 260 and key 5 starts at 263, so 261.5 lies in the gap.
    // At 605 the pointer is past the last key's edge at 589, and at 3 it is left of the first one
    // at 28: in both places key 11, held since the slide before, stays down. On a change the old
    // key is released before the new one is pressed.
    const Slide slides[] = {
        { centre (2) + 5.0f, 20.0f, {} },
        { centre (4), 20.0f, { "release 2", "press 4" } },
        // The gap after a key is still that key.
        { 28.0f + 4 * 47 + 45.5f, 20.0f, {} },
        { centre (5), 20.0f, { "release 4", "press 5" } },
        // Above or below the keys the column decides; beyond either end the last key stays.
        { centre (11), -30.0f, { "release 5", "press 11" } },
        { 605.0f, 20.0f, {} },
        { 3.0f, 20.0f, {} },
        { centre (0), 20.0f, { "release 11", "press 0" } },
    };
    for (const auto& slide : slides)
    {
        SCOPED_TRACE (juce::String (slide.x) + ", " + juce::String (slide.y));
        // Positions are written in the strip's pixels but have to be sent in those of the pressed
        // key, which stays the target throughout the drag.
        const auto local = first.getLocalPoint (&strip, juce::Point<float> (slide.x, slide.y));
        mouse.slideTo (local.x, local.y);
        EXPECT_EQ (keyboard.take(), slide.calls);
    }
    mouse.release();
    EXPECT_EQ (keyboard.take(), Calls { "release 0" });
    for (int g = 0; g < kGestureCount; ++g)
        EXPECT_FALSE (strip.getKey (g).isHeld()) << g;
}

TEST (GestureStrip, SpaceOrReturnHoldTheFocusedKeyOnceUntilTheKeyGoesUp)
{
    // Whether a key is up is read from the display's keyboard state.
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (scripts/test provides one with Xvfb)";

    FakeGestureKeyboard keyboard;
    Vandrell_GestureStrip strip (keyboard, 616);
    auto& key = strip.getKey (5);

    for (const auto& press : { space, returnKey })
    {
        SCOPED_TRACE (press.getTextDescription());
        EXPECT_TRUE (key.keyPressed (press));
        EXPECT_EQ (keyboard.take(), Calls { "press 5" });
        // The system repeats a key held down: it is down already.
        EXPECT_TRUE (key.keyPressed (press));
        EXPECT_TRUE (key.keyPressed (press));
        EXPECT_TRUE (keyboard.take().empty());
        // No key is really down on the test's display, so this notice of a change is taken as the
        // key going up. The answer is false, which leaves the event free for others.
        EXPECT_FALSE (key.keyStateChanged (false));
        EXPECT_EQ (keyboard.take(), Calls { "release 5" });
        // The key was let go already, so a further notice must not send a second release.
        EXPECT_FALSE (key.keyStateChanged (false));
        EXPECT_TRUE (keyboard.take().empty());
    }

    // Other keys are the window's.
    EXPECT_FALSE (key.keyPressed (letter));
    EXPECT_FALSE (key.keyPressed (up));
    EXPECT_TRUE (keyboard.take().empty());

    // The mouse and the keyboard together: the key goes up when both let go.
    SyntheticMouse mouse (key);
    mouse.press (10.0f, 10.0f);
    // Holds are kept by source, so the keyboard joins the mouse on a key that is already down and
    // no second press is sent.
    key.keyPressed (space);
    EXPECT_EQ (keyboard.take(), Calls { "press 5" });
    // The keyboard lets go while the mouse still holds, so the release has to wait for the mouse.
    key.keyStateChanged (false);
    EXPECT_TRUE (keyboard.take().empty());
    mouse.release();
    EXPECT_EQ (keyboard.take(), Calls { "release 5" });

    // A key held from the keyboard goes up when the focus leaves it.
    key.keyPressed (space);
    // Called directly, since a strip without a window has no focus to lose. Without a release here
    // the key would hang, because its key-up event would go to another component.
    key.focusLost (juce::Component::focusChangedDirectly);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ (keyboard.take(), (Calls { "press 5", "release 5" }));
}

TEST (GestureStrip, APressOfAssistiveTechnologyHoldsAKeyUntilTheNextPress)
{
    FakeGestureKeyboard keyboard;
    Vandrell_GestureStrip strip (keyboard, 616);
    auto& key = strip.getKey (8);
    const auto handler = key.createAccessibilityHandler();

    EXPECT_FALSE (handler->getCurrentState().isChecked());
    // An accessibility action has a press but no matching release, so it works as a switch: the
    // first press holds the key and the next lets it go.
    EXPECT_TRUE (handler->getActions().invoke (juce::AccessibilityActionType::press));
    EXPECT_EQ (keyboard.take(), Calls { "press 8" });
    // The checked state is how a screen reader can tell that the key is held.
    EXPECT_TRUE (handler->getCurrentState().isCheckable());
    EXPECT_TRUE (handler->getCurrentState().isChecked());
    EXPECT_TRUE (handler->getActions().invoke (juce::AccessibilityActionType::press));
    EXPECT_EQ (keyboard.take(), Calls { "release 8" });
    EXPECT_FALSE (handler->getCurrentState().isChecked());
}

TEST (GestureStrip, KeysHeldWhenTheStripClosesGoUp)
{
    FakeGestureKeyboard keyboard;
    {
        Vandrell_GestureStrip strip (keyboard, 616);
        // The press is not followed by a release, so the strip closes with this key still held by
        // the mouse.
        SyntheticMouse (strip.getKey (3)).press (5.0f, 5.0f);
        // A second key held by a different source, to show that closing lets go whatever holds a
        // key.
        strip.getKey (9).hold (Vandrell_GestureKey::assistant);
        // Discards the two presses. What is logged afterwards comes from the strip's destruction
        // at the end of this block, while the keyboard, declared outside it, is still there to
        // receive it.
        keyboard.take();
    }
    EXPECT_EQ (keyboard.take(), (Calls { "release 3", "release 9" }));
}

TEST (GestureStrip, TheBaseNoteControlStepsTheSettingAndEveryKeysNoteFollows)
{
    FakeGestureKeyboard keyboard;
    Vandrell_GestureStrip strip (keyboard, 616);
    auto& baseNote = strip.getBaseNoteControl();
    EXPECT_EQ (baseNote.getTitle(), "Base note");
    EXPECT_EQ (baseNote.getNote(), 36);

    struct Step
    {
        std::function<void()> act;
        int note;
        bool changes;
        const char* what;
    };
    // The key press is copied into the closure, which runs later, while the control is captured by
    // reference so that the steps act on the same one.
    const auto key = [&] (const juce::KeyPress& k)
    { return [&baseNote, k] { EXPECT_TRUE (baseNote.keyPressed (k)); }; };
    const auto width = (float) baseNote.getWidth();
    // The steps build on each other, so their order matters. Arrows move by one note and page keys
    // by an octave: 36 becomes 48 and then 36 again. The top is 116 because the twelfth key then
    // plays 116 + 11 = 127, the highest MIDI note. Delete and an Alt-click go back to the default
    // of 36.
    const Step steps[] = {
        { key (up), 37, true, "up" },
        { key (right), 38, true, "right" },
        { key (down), 37, true, "down" },
        { key (left), 36, true, "left" },
        { key (pageUp), 48, true, "page up" },
        { key (pageDown), 36, true, "page down" },
        { key (endKey), 116, true, "end" },
        { key (up), 116, false, "up at the top" },
        { key (homeKey), 0, true, "home" },
        { key (pageDown), 0, false, "page down at the bottom" },
        { key (deleteKey), 36, true, "delete" },
        { [&] { click (baseNote, width - 6.0f, 11.0f); }, 37, true, "the right arrow" },
        { [&] { click (baseNote, 6.0f, 11.0f); }, 36, true, "the left arrow" },
        { [&]
          {
              SyntheticMouse mouse (baseNote);
              // The middle of the control, away from the arrows at its two ends that the clicks
              // above use.
              mouse.press (width / 2.0f, 11.0f);
              mouse.dragBy (13.0f); // two notes of 6 pixels, rounded
              mouse.release();
          },
          38, true, "a drag up" },
        { [&]
          {
              SyntheticMouse mouse (baseNote);
              mouse.press (width / 2.0f, 11.0f, juce::ModifierKeys::altModifier);
              mouse.release();
          },
          36, true, "an Alt-click" },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        step.act();
        EXPECT_EQ (baseNote.getNote(), step.note);
        EXPECT_EQ (keyboard.settings.baseNote, step.note);
        // A step that stays at a limit sends nothing, so the settings are written just when the
        // note has changed.
        EXPECT_EQ (keyboard.take(),
                   step.changes ? Calls { "settings " + std::to_string (step.note) + " quantised" } : Calls {});
        // The titles must follow at once, without a tick of the editor's timer, as there is no
        // editor here.
        for (int g = 0; g < kGestureCount; ++g)
            ASSERT_EQ (strip.getKey (g).getTitle(), gestureKeyTitle (g, step.note)) << g;
        // The legend names the range of notes, for base note 36 "Notes 36–47 (C1". The three bytes
        // are the UTF-8 form of the dash.
        EXPECT_TRUE (strip.getLegend().getText().startsWith (
            "Notes " + juce::String (step.note) + juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x93"))
            + juce::String (step.note + 11) + " (" + noteName (step.note)));
    }
    EXPECT_FALSE (baseNote.keyPressed (letter));

    // Assistive technology reads and sets it as a slider of notes, by number or by name.
    const auto handler = baseNote.createAccessibilityHandler();
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::slider);
    // The handler owns its value interface, so it has to live as long as this reference is used.
    auto& value = *handler->getValueInterface();
    EXPECT_EQ (value.getCurrentValueAsString(), middleDot (36));
    EXPECT_EQ (value.getRange().getMinimumValue(), 0.0);
    EXPECT_EQ (value.getRange().getMaximumValue(), 116.0);
    EXPECT_EQ (value.getRange().getInterval(), 1.0);
    // D3 is (3 + 2) * 12 + 2 = 62.
    value.setValueAsString ("D3");
    EXPECT_EQ (keyboard.settings.baseNote, 62);
    // Beyond the range the value is clamped to 116 and not refused.
    value.setValue (200.0);
    EXPECT_EQ (keyboard.settings.baseNote, 116);
    // Text that names no note leaves the setting as it was.
    value.setValueAsString ("high");
    EXPECT_EQ (keyboard.settings.baseNote, 116);
    EXPECT_EQ (strip.getKey (11).getTitle(), "Tone sweep key, note 127 (G8)");
}

TEST (GestureStrip, QuantisedOrAtTheNoteIsOneChoiceOfTwo)
{
    FakeGestureKeyboard keyboard;
    Vandrell_GestureStrip strip (keyboard, 616);
    auto& quantised = strip.getQuantisedButton();
    auto& atTheNote = strip.getAtTheNoteButton();
    EXPECT_TRUE (quantised.getToggleState());
    EXPECT_FALSE (atTheNote.getToggleState());

    struct Step
    {
        juce::Button* clicked;
        bool quantisedAfter;
        Calls calls;
    };
    // The steps run in order. Clicking the choice that is already made sends nothing and does not
    // switch it off, so one of the two buttons stays on.
    const Step steps[] = {
        { &atTheNote, false, { "settings 36 at the note" } },
        { &atTheNote, false, {} },
        { &quantised, true, { "settings 36 quantised" } },
        { &quantised, true, {} },
    };
    for (const auto& step : steps)
    {
        click (*step.clicked);
        EXPECT_EQ (keyboard.take(), step.calls);
        EXPECT_EQ (keyboard.settings.quantised, step.quantisedAfter);
        EXPECT_EQ (quantised.getToggleState(), step.quantisedAfter);
        EXPECT_EQ (atTheNote.getToggleState(), ! step.quantisedAfter);
        // The choice that plays is white, the other grey, as A and B are.
        EXPECT_EQ (quantised.findColour (buttonColourId), step.quantisedAfter ? Colours::white : Colours::grey);
        EXPECT_EQ (atTheNote.findColour (buttonColourId), step.quantisedAfter ? Colours::grey : Colours::white);
    }
    EXPECT_EQ (quantised.getTitle(), "Quantised");
    EXPECT_EQ (atTheNote.getTitle(), "At the note");
    EXPECT_TRUE (atTheNote.getTooltip().isNotEmpty());
}

namespace
{
// The editor on a display state the test writes as the engine would, with the gesture keys the
// test gives it.
class EditorKeys : public ::testing::Test
{
protected:
    // Declared before the processor, so the temporary home is in place when the processor is built
    // and is removed after it has gone.
    TemporaryHome home;
    VandrellTemplateAudioProcessor processor;
    FakeGestureKeyboard keyboard;
    DisplayState display;
    Vandrell_EditorInfo info;
    // Declared last and therefore destroyed first, since the editor refers to the processor, the
    // keyboard, the display state and the info above.
    std::unique_ptr<Vandrell_Editor> editor;

    // Builds the editor on the members above. A null gestures pointer stands for a host of the
    // editor that has no gesture keys. Settings stored in the home have to be written before this
    // call, as the editor takes them up when it is built.
    Vandrell_Editor& open (GestureKeyboard* gestures)
    {
        editor = std::make_unique<Vandrell_Editor> (EditorModel { processor.parameters, processor.presetManager,
                                                                  processor.preferenceManager, display, nullptr,
                                                                  nullptr, gestures },
                                                    info);
        info.editor = editor.get();
        editor->setBounds (0, 0, info.width, info.fullHeight());
        editor->setVisible (true);
        return *editor;
    }

    // Writes the settings file in the form the editor uses, with 1.0 for an open strip. A failed
    // ASSERT in here leaves just this helper, and the test goes on with the strip closed.
    void storeKeysOpen()
    {
        const auto settings = home.getFolder().getChildFile ("Vandrell/Quobble v2/Quobble v2.settings");
        ASSERT_TRUE (settings.getParentDirectory().createDirectory());
        ASSERT_TRUE (settings.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE "
                                               "name=\"EditorKeysOpen\" val=\"1.0\"/>\n</PROPERTIES>\n"));
    }
};

// Counts matches instead of returning a button, so a test can also assert that there is none.
int shapeButtonsTitled (juce::Component& root, const juce::String& title)
{
    int count = 0;
    for (auto* component : allDescendants (root))
        if (auto* button = dynamic_cast<Vandrell_ShapeButton*> (component);
            button != nullptr && button->getTitle() == title)
            ++count;
    return count;
}
} // namespace

TEST_F (EditorKeys, WithoutGestureKeysTheWindowHasNoStripNorItsToggle)
{
    // The stored choice says open, so it is the missing keyboard that keeps the strip away and not
    // the default.
    storeKeysOpen();
    auto& shown = open (nullptr);
    EXPECT_EQ (shapeButtonsTitled (shown, "Gesture keys"), 0);
    EXPECT_FALSE (shown.areKeysOpen());
    // Asking for the strip in code is refused as well. The window keeps the 336 pixels of the bare
    // face.
    shown.setKeysOpen (true);
    EXPECT_FALSE (shown.areKeysOpen());
    EXPECT_EQ (shown.getKeyStrip(), nullptr);
    EXPECT_EQ (shown.getBounds(), juce::Rectangle<int> (0, 0, 616, 336));
}

TEST_F (EditorKeys, TheStripShowsWhichKeysTheEngineHasDownAndWhichLanesPlay)
{
    storeKeysOpen();
    auto& shown = open (&keyboard);
    ASSERT_TRUE (shown.areKeysOpen());
    auto& strip = *shown.getKeyStrip();

    struct State
    {
        std::uint32_t keysDown, lanes;
    };
    // Bit g of keysDown is gesture g, and the lanes have bits of their own. The two masks are
    // independent: a lane can play on with no key down, and two roll keys share one lane. 0xfff
    // sets the twelve keys and 0x1f the five lanes.
    const State states[] = {
        { 0, 0 },
        { 1u << 0, 1u << GestureLanes::hold },
        // Rolls 1/8 and 1/16 held: one roll plays.
        { (1u << 2) | (1u << 4), 1u << GestureLanes::roll },
        // Let go, a quantised release still plays to the next sub-step.
        { 0, 1u << GestureLanes::roll },
        { (1u << 8) | (1u << 9) | (1u << 11),
          (1u << GestureLanes::reverse) | (1u << GestureLanes::pitch) | (1u << GestureLanes::tone) },
        { 0xfff, 0x1f },
        { 0, 0 },
    };
    for (const auto& state : states)
    {
        SCOPED_TRACE (juce::String::toHexString ((int) state.keysDown));
        display.keysDown = state.keysDown;
        display.lanesPlaying = state.lanes;
        // The strip does not watch the display state; this tick carries the new masks over to it.
        shown.timerCallback();
        for (int g = 0; g < kGestureCount; ++g)
        {
            const auto isDown = ((state.keysDown >> g) & 1u) != 0;
            ASSERT_EQ (strip.getKey (g).isLit(), isDown) << g;
            // A lit key is filled with its lane's colour; one that is up only tinted with it.
            const auto face = snapshotOf (strip.getKey (g)).getPixelAt (4, 45);
            const auto colour = laneColour (laneOf (g));
            EXPECT_EQ (face == colour, isDown) << g << " " << face.toDisplayString (true);
        }
        EXPECT_EQ (strip.getLanesShown(), state.lanes);
        // Lit by the display, not held here: nothing was played.
        EXPECT_TRUE (keyboard.take().empty());
    }

    // Ticks with nothing new repaint nothing; a key going down repaints that key only.
    const RepaintRecorder recorder (shown);
    // The last state of the table had nothing down and has been shown, so these ticks find no
    // change. The recorder was made after that, so earlier repaints are not counted.
    for (int tick = 0; tick < 10; ++tick)
        shown.timerCallback();
    EXPECT_EQ (recorder.requests, 0);
    display.keysDown = 1u << 6;
    shown.timerCallback();
    // The key's bounds are relative to the strip and the recorded areas to the editor, so the
    // strip's position is added before they are compared.
    const auto keyArea = strip.getKey (6).getBoundsInParent() + strip.getPosition();
    EXPECT_TRUE (keyArea.contains (recorder.areas.getBounds())) << recorder.areas.getBounds().toString();
}

TEST_F (EditorKeys, SettingsChangedElsewhereShowOnTheNextTick)
{
    storeKeysOpen();
    auto& shown = open (&keyboard);
    auto& strip = *shown.getKeyStrip();
    keyboard.settings = { 50, false };
    // Until the tick the strip still shows the old setting: the keyboard does not notify it.
    EXPECT_EQ (strip.getBaseNoteControl().getNote(), 36);
    shown.timerCallback();
    EXPECT_EQ (strip.getBaseNoteControl().getNote(), 50);
    // Key 2 plays 50 + 2 = 52, which is E2.
    EXPECT_EQ (strip.getKey (2).getTitle(), "Roll 1/8 key, note 52 (E2)");
    EXPECT_TRUE (strip.getAtTheNoteButton().getToggleState());
    // Showing them is no change of them.
    EXPECT_TRUE (keyboard.take().empty());
}

TEST_F (EditorKeys, TabReachesEveryKeyAndTheSettingsAndSpaceHoldsTheFocusedKey)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (scripts/test provides one with Xvfb)";
    storeKeysOpen();
    auto& shown = open (&keyboard);
    // Focus and key events need a native window, so the editor itself is put on the desktop.
    shown.addToDesktop (0);
    auto* peer = shown.getPeer();
    ASSERT_NE (peer, nullptr);

    const auto focusedTitle = []
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        return focused != nullptr ? focused->getTitle() : juce::String ("(none)");
    };
    const auto controls = shown.createKeyboardFocusTraverser()->getAllComponents (&shown);
    juce::StringArray walked;
    for (auto* control : controls)
        walked.add (control->getTitle());
    // After the row's controls and before the corner's zoom button.
    juce::StringArray expected;
    for (int g = 0; g < kGestureCount; ++g)
        expected.add (gestureKeyTitle (g, 36));
    expected.addArray ({ "Base note", "Quantised", "At the note", "Zoom in" });
    // Just the end of the tab order is compared: twelve keys and four more controls. Checking the
    // length first keeps the count to remove from turning negative.
    ASSERT_GE (walked.size(), expected.size());
    walked.removeRange (0, walked.size() - expected.size());
    EXPECT_EQ (walked.joinIntoString (", "), expected.joinIntoString (", "));
    EXPECT_NE (shapeButtonsTitled (shown, "Gesture keys"), 0);

    auto& key = shown.getKeyStrip()->getKey (2);
    key.grabKeyboardFocus();
    ASSERT_EQ (focusedTitle(), "Roll 1/8 key, note 38 (D1)");
    EXPECT_TRUE (key.isShowingFocusRing());
    EXPECT_TRUE (peer->handleKeyPress (space));
    // The second event stands for the system's key repeat and must add no second press.
    EXPECT_TRUE (peer->handleKeyPress (space));
    EXPECT_EQ (keyboard.take(), Calls { "press 2" });
    // No key is down on the display, so the focused key takes this as its release.
    peer->handleKeyUpOrDown (false);
    EXPECT_EQ (keyboard.take(), Calls { "release 2" });

    // Tab moves on to the next key; the keys of the base note reach it.
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::tabKey));
    EXPECT_EQ (focusedTitle(), "Roll 1/8 triplet key, note 39 (D#1)");
    // The base note control is focused directly; what matters here is that key events sent to the
    // window arrive at it.
    shown.getKeyStrip()->getBaseNoteControl().grabKeyboardFocus();
    EXPECT_TRUE (peer->handleKeyPress (pageUp));
    EXPECT_EQ (keyboard.take(), Calls { "settings 48 quantised" });
    shown.removeFromDesktop();
}

namespace
{
// Tests on the real plug-in window, where the gesture keyboard is the processor's own and not the
// fake. The home comes first here too, so that it outlasts the processor.
class PluginWindowKeys : public ::testing::Test
{
protected:
    TemporaryHome home;
    VandrellTemplateAudioProcessor processor;
};
} // namespace

TEST_F (PluginWindowKeys, TheToggleOpensTheStripAtTheBottomAndTheChoiceIsRemembered)
{
    auto window = std::make_unique<VandrellTemplateAudioProcessorEditor> (processor);
    auto& editor = innerEditorOf (*window);
    // Taken before anything is opened, to compare with the window once the strip has been closed
    // again at the end.
    const auto closedFace = snapshotOf (*window);
    auto& toggle = buttonTitled<Vandrell_ShapeButton> (*window, "Gesture keys");
    auto& zoomIn = buttonTitled<Vandrell_ShapeButton> (*window, "Zoom in");
    EXPECT_FALSE (editor.areKeysOpen());
    EXPECT_EQ (toggle.getShape(), Vandrell_ShapeButton::Shape::keys);
    // In the title, after the row's toggle and before the undo button.
    const auto toggleInEditor = editor.getLocalArea (&toggle, toggle.getLocalBounds());
    const auto rowToggle = editor.getLocalArea (&buttonTitled<Vandrell_ShapeButton> (*window, "Repeat shaping"),
                                                juce::Rectangle<int> (0, 0, 20, 20));
    EXPECT_EQ (toggleInEditor.getX(), rowToggle.getRight());
    EXPECT_LE (toggleInEditor.getRight(), buttonTitled<Vandrell_ShapeButton> (*window, "Undo").getX());

    struct Step
    {
        juce::Button* clicked;
        bool keysOpen, rowOpen;
        int height; // unzoomed
        int stripTop;
        const char* stored;
    };
    auto& rowButton = buttonTitled<Vandrell_ShapeButton> (*window, "Repeat shaping");
    // The steps build on each other. The face is 336 high, and the row and the strip add 120 each:
    // 456 with one of them open, 576 with both. An open strip starts 120 above the bottom, at 336
    // or 456. The -1 marks a closed strip, whose position is not checked.
    const Step steps[] = {
        { &toggle, true, false, 456, 336, "1.0" },
        // The row of 2.1 opens between the face and the keys.
        { &rowButton, true, true, 576, 456, "1.0" },
        { &toggle, false, true, 456, -1, "0.0" },
        { &toggle, true, true, 576, 456, "1.0" },
        { &rowButton, true, false, 456, 336, "1.0" },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (juce::String (step.height));
        click (*step.clicked);
        EXPECT_EQ (editor.areKeysOpen(), step.keysOpen);
        EXPECT_EQ (editor.isRowOpen(), step.rowOpen);
        EXPECT_EQ (toggle.getToggleState(), step.keysOpen);
        EXPECT_EQ (window->getBounds().getHeight(), step.height);
        EXPECT_EQ (editor.getHeight(), step.height);
        if (step.keysOpen)
        {
            EXPECT_EQ (editor.getKeyStrip()->getBounds(), juce::Rectangle<int> (0, step.stripTop, 616, 120));
        }
        EXPECT_EQ (zoomIn.getBounds(), juce::Rectangle<int> (596, step.height - 20, 20, 20));
        // The corner's button takes its clicks over the strip.
        EXPECT_EQ (editor.getComponentAt (606, step.height - 10), &zoomIn);
        // The file is read again after each click, so the choice must be stored at once and not
        // when the window closes. Clicks on the row leave it unchanged.
        const auto stored = juce::parseXML (home.getFolder().getChildFile ("Vandrell/Quobble v2/Quobble v2.settings"));
        ASSERT_NE (stored, nullptr);
        EXPECT_EQ (stored->getChildByAttribute ("name", "EditorKeysOpen")->getStringAttribute ("val"), step.stored);
    }

    // Zoomed, the strip scales with the window.
    click (zoomIn);
    // One zoom step is a factor of 1.2: 616 becomes 739.2 and the 456 of the open strip 547.2,
    // both rounded down.
    EXPECT_EQ (window->getBounds().getWidth(), 739);
    EXPECT_EQ (window->getBounds().getHeight(), 547);
    // Back to the unzoomed size, which the reopened window is expected to have.
    click (buttonTitled<Vandrell_ShapeButton> (*window, "Zoom out"));

    // Another window opens as the last one was left; closing gives back the face as it was.
    window.reset();
    // The references to the editor, the toggle and the zoom button died with the first window, so
    // they are looked up afresh from here on.
    window = std::make_unique<VandrellTemplateAudioProcessorEditor> (processor);
    auto& reopened = innerEditorOf (*window);
    EXPECT_TRUE (reopened.areKeysOpen());
    EXPECT_EQ (window->getBounds(), juce::Rectangle<int> (0, 0, 616, 456));
    click (buttonTitled<Vandrell_ShapeButton> (*window, "Gesture keys"));
    EXPECT_EQ (window->getBounds(), juce::Rectangle<int> (0, 0, 616, 336));
    EXPECT_TRUE (sameImages (snapshotOf (*window), closedFace));
}

// The plug-in window's keys are the processor's: a key pressed with the mouse is down in the
// engine from the next block, and up from the block after its release.
TEST_F (PluginWindowKeys, AKeyPressedInThePluginWindowIsDownInTheEngineFromTheNextBlock)
{
    processor.setRateAndBufferSizeDetails (48000.0, 256);
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    // Runs one block and then reads the mask that the engine published. A call is therefore
    // exactly one block, which is what "from the next block" is measured in.
    const auto keysDown = [&]
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
        return processor.getEngine().getDisplayState().keysDown.load();
    };

    VandrellTemplateAudioProcessorEditor window (processor);
    auto& editor = innerEditorOf (window);
    editor.setKeysOpen (true);
    auto& strip = *editor.getKeyStrip();
    // The first key, one in the middle and the last, from three different lanes: hold, roll and
    // tone.
    for (const int g : { 0, 4, 11 })
    {
        SCOPED_TRACE (g);
        SyntheticMouse mouse (strip.getKey (g));
        mouse.press (10.0f, 10.0f);
        EXPECT_EQ (keysDown(), 1u << g);
        // The engine has the key down already, but the strip lights it only when the editor's tick
        // reads the display state.
        editor.timerCallback();
        EXPECT_TRUE (strip.getKey (g).isLit());
        mouse.release();
        EXPECT_EQ (keysDown(), 0u);
        editor.timerCallback();
        EXPECT_FALSE (strip.getKey (g).isLit());
    }

    // The settings are the engine's.
    strip.getBaseNoteControl().keyPressed (juce::KeyPress (juce::KeyPress::upKey));
    click (strip.getAtTheNoteButton());
    // Read back from the processor and not from the strip: one step up from 36 gives 37, and the
    // click has turned quantising off.
    EXPECT_EQ (processor.getGestureKeyboard().getSettings().baseNote, 37);
    EXPECT_FALSE (processor.getGestureKeyboard().getSettings().quantised);
}
