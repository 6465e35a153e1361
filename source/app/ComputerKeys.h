#pragma once

#include "editor/GestureKeyboard.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>

namespace vandrell
{
// The gesture keys on a computer keyboard: the letters A W S E D F T G Y H U J, an octave of a
// piano's keys from C (the home row the white keys, the row above the black ones), play the
// twelve gestures in order. A letter goes down once however long it is held (the system's repeats
// press nothing) and up when it is let go; with Ctrl, Alt or Cmd it is no note.
class ComputerKeys
{
public:
    static constexpr const char* kLetters = "AWSEDFTGYHUJ";

    // Whether a key (by its key code) is down now; JUCE's own by default.
    using KeyIsDown = std::function<bool (int keyCode)>;

    explicit ComputerKeys (GestureKeyboard& keyboard, KeyIsDown isDown = &juce::KeyPress::isKeyCurrentlyDown);
    ~ComputerKeys();

    // The gesture a key plays, or -1.
    static int gestureOf (const juce::KeyPress& key);

    // A key went down or repeats: whether it was one of the letters.
    bool keyPressed (const juce::KeyPress& key);
    // Some key went up or down: lets go of the letters no longer down.
    void keyStateChanged();
    // Lets go of every letter (the window lost the keyboard).
    void releaseAll();

    // Bit g while gesture g's letter holds it.
    std::uint32_t heldMask() const;

private:
    GestureKeyboard& keyboard;
    KeyIsDown isDown;
    std::array<bool, kGestureCount> held {};

    JUCE_DECLARE_NON_COPYABLE (ComputerKeys)
};
} // namespace vandrell
