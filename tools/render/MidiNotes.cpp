/*
 * Turns a Standard MIDI File into sample-placed events, then into the spans over which gesture
 * keys are held. readMidiNotes gets the length of one tick from secondsPerTick, multiplies each
 * event's tick count by it and merges the tracks into one buffer. heldKeys walks such a buffer
 * once in time order, pairing presses with releases. Failures come back as text in the error
 * field, with no events.
 */
#include "MidiNotes.h"

#include "engine/Gestures.h"

#include <array>
#include <cmath>
#include <optional>

namespace
{
// Seconds per tick of the file's time division, or nothing for a division that counts no time.
std::optional<double> secondsPerTick (short timeFormat, double tempo)
{
    // At 120 BPM and 480 ticks per quarter note, a tick lasts 60 / (120 * 480) = 1/960 s, which is
    // 50 samples at 48 kHz.
    if (timeFormat > 0)
        return 60.0 / (tempo * (double) timeFormat);

    // SMPTE: frames per second as a negative high byte (-29 stands for 29.97), ticks per frame.
    const auto framesPerSecond = -(int) (signed char) (timeFormat >> 8);
    const auto ticksPerFrame = timeFormat & 0xff;
    if (framesPerSecond <= 0 || ticksPerFrame == 0)
        return {};
    const auto frameRate = framesPerSecond == 29 ? 30000.0 / 1001.0 : (double) framesPerSecond;
    return 1.0 / (frameRate * (double) ticksPerFrame);
}
} // namespace

MidiNotes readMidiNotes (const juce::File& file, double sampleRate, double tempo, int length)
{
    const auto& path = file.getFullPathName();
    if (! file.existsAsFile())
        return { {}, "MIDI file not found: " + path };

    juce::FileInputStream stream (file);
    if (! stream.openedOk())
        return { {}, "cannot read the MIDI file " + path + ": " + stream.getStatus().getErrorMessage() };

    juce::MidiFile midi;
    // With false, no note-offs are made up for notes the file leaves sounding.
    if (! midi.readFrom (stream, false))
        return { {}, "not a Standard MIDI File: " + path };

    const auto tick = secondsPerTick (midi.getTimeFormat(), tempo);
    if (! tick.has_value())
        return { {}, "the MIDI file's time division counts no time: " + path };

    MidiNotes notes;
    for (int track = 0; track < midi.getNumTracks(); ++track)
    {
        for (const auto* event : *midi.getTrack (track))
        {
            const auto& message = event->message;
            if (message.isMetaEvent())
                continue;
            const auto sample = std::round (message.getTimeStamp() * *tick * sampleRate);
            // Compared as a double, since a far-off time might not fit the int it is cast to.
            if (sample >= 0.0 && sample < (double) length)
                notes.events.addEvent (message, (int) sample);
        }
    }
    return notes;
}

std::vector<HeldKey> heldKeys (const juce::MidiBuffer& notes, int baseNote, int length)
{
    std::vector<HeldKey> keys;
    std::array<int, vandrell::kGestureCount> heldAt; // index into keys, -1: up
    heldAt.fill (-1);
    const auto release = [&] (int gesture, int sample)
    {
        if (heldAt[(size_t) gesture] < 0)
            return;
        keys[(size_t) heldAt[(size_t) gesture]].to = sample;
        heldAt[(size_t) gesture] = -1;
    };

    for (const auto metadata : notes)
    {
        const auto note = vandrell::noteOfMidi (metadata.data, metadata.numBytes);
        if (! note.has_value())
            continue;
        const auto sample = juce::jlimit (0, length, metadata.samplePosition);
        if (note->note == vandrell::NoteEvent::kAllNotesOff)
        {
            for (int gesture = 0; gesture < vandrell::kGestureCount; ++gesture)
                release (gesture, sample);
            continue;
        }
        const auto gesture = vandrell::gestureOf (note->note, baseNote);
        if (gesture < 0)
            continue;
        if (note->velocity == 0)
            release (gesture, sample);
        else if (heldAt[(size_t) gesture] < 0)
        {
            // An index stays valid when push_back moves the keys, and it must be taken before the
            // push.
            heldAt[(size_t) gesture] = (int) keys.size();
            // The end starts as the render's length and stands unless a release shortens it.
            keys.push_back ({ gesture, sample, length });
        }
    }
    return keys;
}
