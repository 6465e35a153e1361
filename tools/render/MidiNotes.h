#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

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
