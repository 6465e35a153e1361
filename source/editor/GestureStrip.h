#pragma once

#include "editor/FocusRing.h"
#include "editor/GestureKeyboard.h"
#include "editor/NoteStepper.h"
#include "editor/TextButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <memory>

namespace vandrell
{
class Vandrell_GestureStrip;

// One gesture's key: its short name, its note's name and number and, where a computer keyboard
// plays it, its letter. It is down while the mouse, Space or Return (held while it has the focus)
// or assistive technology holds it; a press of assistive technology holds it until the next one.
// It lights while the engine has it down, and outlines itself thicker while held here.
class Vandrell_GestureKey : public WithFocusRing<juce::Component>,
                            public juce::SettableTooltipClient
{
public:
    // Who holds a key down; the key goes up when none does.
    enum Holder : unsigned
    {
        pointer = 1,
        keyboard = 2,
        assistant = 4
    };

    Vandrell_GestureKey (Vandrell_GestureStrip& strip, int gesture);

    int getGesture() const { return gesture; }
    bool isLit() const { return lit; }
    bool isHeld() const { return holders != 0; }
    bool isHeldBy (Holder holder) const { return (holders & holder) != 0; }
    const juce::String& getLetter() const { return letter; }

    void hold (Holder holder);
    void letGo (Holder holder);

    // The engine has the key down (or not).
    void setLit (bool shouldBeLit);
    // The key's note under a new base note: its texts follow.
    void setBaseNote (int baseNote);
    void setLetter (const juce::String& newLetter);

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    bool keyPressed (const juce::KeyPress& key) override;
    bool keyStateChanged (bool isKeyDown) override;
    void focusLost (juce::Component::FocusChangeType cause) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    // The help, the title and the face follow the note and the letter.
    void refreshTexts();

    Vandrell_GestureStrip& strip;
    const int gesture;
    int note = 0;
    bool lit = false;
    unsigned holders = 0;
    juce::String letter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vandrell_GestureKey)
};

// The gesture keys under the window: twelve keys, one per gesture, with a bar under each lane's
// keys that lights while the lane plays; the base note and whether gestures are quantised or
// start at the note, which are the instance's settings, not parameters; and a legend of what
// a note's velocity sets. A press of the mouse on one key and a drag across the others plays
// them in turn, as on a keyboard.
class Vandrell_GestureStrip : public juce::Component,
                              private juce::Button::Listener
{
public:
    static constexpr int kHeight = 120;
    static constexpr int kKeyTop = 8;
    static constexpr int kKeyHeight = 52;
    static constexpr int kKeyStep = 47;
    static constexpr int kKeyWidth = 44;
    static constexpr int kLeft = 28;

    Vandrell_GestureStrip (GestureKeyboard& keyboard, int width);
    ~Vandrell_GestureStrip() override;

    // From the engine's display state: bit g of `keysDown` while gesture g's key is down, bit l
    // of `lanesPlaying` while lane l plays. Repaints only what changed.
    void show (std::uint32_t keysDown, std::uint32_t lanesPlaying);
    // Shows the settings again when they changed elsewhere (a host restoring its project).
    void refreshSettings();
    // The letters of a computer keyboard that play the keys, one character per key in key order;
    // empty: none.
    void setKeyLetters (const juce::String& letters);

    Vandrell_GestureKey& getKey (int gesture) { return *keys[(std::size_t) gesture]; }
    Vandrell_NoteStepper& getBaseNoteControl() { return baseNote; }
    Vandrell_TextButton& getQuantisedButton() { return quantisedButton; }
    Vandrell_TextButton& getAtTheNoteButton() { return atTheNoteButton; }
    const juce::Label& getLegend() const { return legend; }
    std::uint32_t getLanesShown() const { return lanesShown; }

    void paint (juce::Graphics& g) override;

private:
    friend class Vandrell_GestureKey;

    void keyGoesDown (int gesture) { keyboard.pressKey (gesture); }
    void keyGoesUp (int gesture) { keyboard.releaseKey (gesture); }
    // The mouse's press on a key, its drag (in this strip's pixels) and its release.
    void pointerDown (Vandrell_GestureKey& key);
    void pointerMoved (juce::Point<int> position);
    void pointerUp();

    void buttonClicked (juce::Button* button) override;
    void showSettings (const GestureSettings& settings);
    void changeSettings (const GestureSettings& settings);
    juce::Rectangle<int> laneBar (int lane) const;

    GestureKeyboard& keyboard;
    GestureSettings shown;
    std::uint32_t lanesShown = 0;
    Vandrell_GestureKey* pointerKey = nullptr;

    std::array<std::unique_ptr<Vandrell_GestureKey>, kGestureCount> keys;
    Vandrell_NoteStepper baseNote;
    juce::Label baseNoteLabel;
    Vandrell_TextButton quantisedButton;
    Vandrell_TextButton atTheNoteButton;
    juce::Label timingLabel;
    juce::Label legend;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vandrell_GestureStrip)
};

// The colour of a lane's keys: Hold in Hold's yellow, the rolls in the grid's blue, Reverse, Pitch
// and Tone in the orange of their knobs.
juce::Colour laneColour (int lane);
} // namespace vandrell
