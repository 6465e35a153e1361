#pragma once

#include "engine/Gestures.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace vandrell
{
// Note names as most hosts show them, with middle C (note 60) as C3: note 36 is C1, note 0 C-2.
juce::String noteName (int note);
// A note's name and number, as the window shows them: "C1 · 36".
juce::String noteText (int note);
// The note a text names: its number ("38") or its name ("D1", "C#1", "Db1"); nothing for other text.
std::optional<int> noteFromText (const juce::String& text);
// What the legend says of the naming.
inline const juce::String kMiddleCText { "middle C = 60 = C3" };

// What the window and its help call a gesture and what it does.
struct GestureText
{
    const char* label; // on the key: "1/8T"
    const char* name; // "Roll 1/8 triplet"
    const char* action; // while the key is held: "every eighth triplet fires"
    const char* velocity; // what a note's velocity sets: "the mix"
};
const GestureText& gestureText (int gesture);

// The lanes the gestures play in (GestureLanes::Lane): of two keys of one lane the one pressed
// last plays, and the lanes combine.
int laneOf (int gesture);

// A key's help: "Roll 1/8, note 38 (D1): every eighth fires while held; velocity sets the mix".
juce::String gestureHelp (int gesture, int baseNote);
// A key's name for assistive technology: "Roll 1/8 key, note 38 (D1)".
juce::String gestureKeyTitle (int gesture, int baseNote);
} // namespace vandrell
