/*
 * Turns gesture indexes and MIDI note numbers into the words the editor shows, and reads typed
 * note names back into numbers. The gesture functions share one constant table, read through
 * gestureText, and noteOfKey adds the gesture index to baseNote to say which key plays it.
 * noteName does the spelling for the other note texts.
 */
#include "editor/GestureTexts.h"

#include <array>

namespace vandrell
{
namespace
{
// A row's position is its gesture index, and laneOf casts the same index to Gesture, so the rows
// must stay in the order of that enum.
const std::array<GestureText, kGestureCount> texts { {
    { "Hold", "Hold", "every sub-step replays the slice it holds", "the mix" },
    { "1/4", "Roll 1/4", "every quarter fires", "the mix" },
    { "1/8", "Roll 1/8", "every eighth fires", "the mix" },
    { "1/8T", "Roll 1/8 triplet", "every eighth triplet fires", "the mix" },
    { "1/16", "Roll 1/16", "every sixteenth fires", "the mix" },
    { "1/16T", "Roll 1/16 triplet", "every sixteenth triplet fires", "the mix" },
    { "1/32", "Roll 1/32", "every thirty-second fires", "the mix" },
    { "1/64", "Roll 1/64", "every sixty-fourth fires", "the mix" },
    { "Rev", "Reverse", "fired sub-steps play backwards", "the chance" },
    { "Pitch", "Pitch down", "the repeats bend down to an octave below over a whole note", "how far" },
    { "Pitch", "Pitch up", "the repeats bend up to an octave above over a whole note", "how far" },
    { "Tone", "Tone sweep", "a low-pass closes on the repeats over a whole note", "how deep" },
} };
} // namespace

juce::String noteName (int note)
{
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    // The clamp keeps the remainder and the octave from going negative. Note 61 gives 61 % 12 = 1
    // and 61 / 12 - 2 = 3, so "C#3".
    const auto midi = juce::jlimit (0, 127, note);
    return juce::String (names[midi % 12]) + juce::String (midi / 12 - 2);
}

juce::String noteText (int note)
{
    return noteName (note) + juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 ")) + juce::String (note);
}

std::optional<int> noteFromText (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return {};
    // Plain digits are a note number. The limit of three digits rules out integer overflow but
    // lets 999 through, so keeping to a range is left to the caller.
    if (trimmed.containsOnly ("0123456789"))
        return trimmed.length() <= 3 ? std::optional<int> (trimmed.getIntValue()) : std::nullopt;

    static const juce::String letters ("CDEFGAB");
    // Semitones above C, in the same order as the characters of `letters`.
    static const int steps[] = { 0, 2, 4, 5, 7, 9, 11 };
    const auto letter = letters.indexOfChar (juce::CharacterFunctions::toUpperCase (trimmed[0]));
    if (letter < 0)
        return {};
    auto pitch = steps[letter];
    auto rest = trimmed.substring (1);
    if (rest.startsWithChar ('#'))
        ++pitch;
    else if (rest.startsWithChar ('b'))
        --pitch;
    // Drops a single accidental; a second one stays in `rest` and fails the digit test. "bb1" is B
    // lowered to 10, which gives (1 + 2) * 12 + 10 = 46.
    if (rest.startsWithChar ('#') || rest.startsWithChar ('b'))
        rest = rest.substring (1);
    // The minus sign is removed only for the digit test. `rest` keeps it, so "C-2" gives (-2 + 2)
    // * 12 + 0 = 0.
    const auto digits = rest.startsWithChar ('-') ? rest.substring (1) : rest;
    if (digits.isEmpty() || digits.length() > 2 || ! digits.containsOnly ("0123456789"))
        return {};
    return (rest.getIntValue() + 2) * 12 + pitch;
}

const GestureText& gestureText (int gesture)
{
    // An index outside the table gets the nearest end row.
    return texts[(std::size_t) juce::jlimit (0, kGestureCount - 1, gesture)];
}

int laneOf (int gesture)
{
    // The rolls are listed by name and there is no default, so compiler switch warnings can point
    // out a new gesture that lacks a case.
    switch ((Gesture) gesture)
    {
        case Gesture::hold: return GestureLanes::hold;
        case Gesture::reverse: return GestureLanes::reverse;
        case Gesture::pitchDown:
        case Gesture::pitchUp: return GestureLanes::pitch;
        case Gesture::toneSweep: return GestureLanes::tone;
        case Gesture::roll4:
        case Gesture::roll8:
        case Gesture::roll8Triplet:
        case Gesture::roll16:
        case Gesture::roll16Triplet:
        case Gesture::roll32:
        case Gesture::roll64: break;
    }
    return GestureLanes::roll;
}

namespace
{
juce::String noteOfKey (int gesture, int baseNote)
{
    const auto note = baseNote + gesture;
    return "note " + juce::String (note) + " (" + noteName (note) + ")";
}
} // namespace

juce::String gestureHelp (int gesture, int baseNote)
{
    const auto& text = gestureText (gesture);
    return juce::String (text.name) + ", " + noteOfKey (gesture, baseNote) + ": " + text.action
           + " while held; velocity sets " + text.velocity;
}

juce::String gestureKeyTitle (int gesture, int baseNote)
{
    return juce::String (gestureText (gesture).name) + " key, " + noteOfKey (gesture, baseNote);
}
} // namespace vandrell
