/*
 * Turns key events into presses and releases of gestures on a GestureKeyboard. The held array is
 * the one record of what is sounding: a press is sent only when a flag goes up and a release only
 * when it comes down, so the two stay paired. Releases are found by asking isDown about each held
 * letter, as the key state event does not name the key.
 */
#include "app/ComputerKeys.h"

namespace vandrell
{
namespace
{
// The key code JUCE asks about for a letter: its lower case character.
int keyCodeOf (int gesture)
{
    return (int) juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) ComputerKeys::kLetters[gesture]);
}
} // namespace

ComputerKeys::ComputerKeys (GestureKeyboard& keyboardToPlay, KeyIsDown isKeyDown)
    : keyboard (keyboardToPlay),
      isDown (std::move (isKeyDown))
{}

ComputerKeys::~ComputerKeys() { releaseAll(); }

int ComputerKeys::gestureOf (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();
    if (modifiers.isCommandDown() || modifiers.isCtrlDown() || modifiers.isAltDown())
        return -1;
    const auto code = key.getKeyCode();
    // JUCE gives special keys codes outside ASCII, so they are turned away before the letter
    // search.
    if (code <= 0 || code > 0x7f)
        return -1;
    const auto letter = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) code);
    // The place in kLetters is the gesture itself: 's' becomes 'S' and gives 2, and a character
    // not in it gives -1.
    const auto index = juce::String (kLetters).indexOfChar (letter);
    return index;
}

bool ComputerKeys::keyPressed (const juce::KeyPress& key)
{
    const auto gesture = gestureOf (key);
    if (gesture < 0)
        return false;
    if (! held[(size_t) gesture])
    {
        held[(size_t) gesture] = true;
        keyboard.pressKey (gesture);
    }
    // Repeats are claimed too, so a held letter does not travel on to other key handlers.
    return true;
}

void ComputerKeys::keyStateChanged()
{
    for (int gesture = 0; gesture < kGestureCount; ++gesture)
    {
        // Modifiers are not looked at here, so a letter still lets go if Ctrl went down while it
        // was held.
        if (held[(size_t) gesture] && ! isDown (keyCodeOf (gesture)))
        {
            held[(size_t) gesture] = false;
            keyboard.releaseKey (gesture);
        }
    }
}

void ComputerKeys::releaseAll()
{
    for (int gesture = 0; gesture < kGestureCount; ++gesture)
    {
        if (held[(size_t) gesture])
        {
            held[(size_t) gesture] = false;
            keyboard.releaseKey (gesture);
        }
    }
}

std::uint32_t ComputerKeys::heldMask() const
{
    std::uint32_t mask = 0;
    // With A and S held, gestures 0 and 2, the mask is 1 + 4 = 5.
    for (int gesture = 0; gesture < kGestureCount; ++gesture)
        if (held[(size_t) gesture])
            mask |= 1u << gesture;
    return mask;
}
} // namespace vandrell
