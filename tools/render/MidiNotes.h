#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// The events of a Standard MIDI File as a host plays them to the plug-in: all of them (notes,
// all-notes-off and the rest) but the file's meta events (tempo, names, ...), of every track, each
// at its sample from the start of the render.
struct MidiNotes
{
    juce::MidiBuffer events;
    juce::String error; // empty when read
};

// A file timed in beats (ticks per quarter note) is placed by its beats at `tempo`, the tempo the
// render plays at: the file's own tempo changes are not followed, so a note on the file's third beat
// sounds on the render's third beat. A file timed in SMPTE frames is placed by its seconds. Each
// event lands on the sample nearest its time; those at or after `length` samples are left out.
MidiNotes readMidiNotes (const juce::File& file, double sampleRate, double tempo, int length);

// A gesture key held in a render: the gesture and the samples from its press up to its release
// (the render's length when it is not let go).
struct HeldKey
{
    int gesture;
    int from;
    int to;
};

// The gesture keys the notes hold under `baseNote`, in the order they go down. A note-on of a key
// held already keeps it down; a note-off, a note-on of velocity 0 releases it; all notes off and
// all sound off release every key; notes off the octave hold none.
std::vector<HeldKey> heldKeys (const juce::MidiBuffer& notes, int baseNote, int length);
