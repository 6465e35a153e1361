/*
 * Turns each block's MIDI into note entries, then lets the base class record the block itself.
 * Both lists share one numbering, so a note's block is an index into the base's blocks.
 */
#pragma once

#include "support/PositionRecorder.h"

#include <vector>

// A PositionRecorder that also keeps the notes of every block, at their samples in the block.
class NoteRecorder : public PositionRecorder
{
public:
    struct Note
    {
        std::size_t block = 0;
        int sample = 0;
        int number = 0;
        int velocity = 0; // 0: a note off

        bool operator== (const Note& other) const
        {
            return block == other.block && sample == other.sample && number == other.number
                   && velocity == other.velocity;
        }
    };

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        for (const auto metadata : midi)
        {
            const auto message = metadata.getMessage();
            // The base has not yet added this block, so the size is its index: 0 in the first
            // block. Moving the base call before the loop would shift every note by one. A note-on
            // with velocity 0 is a note off to JUCE and is stored as 0.
            notes.push_back ({ blocks.size(), metadata.samplePosition, message.getNoteNumber(),
                               message.isNoteOn() ? (int) message.getVelocity() : 0 });
        }
        PositionRecorder::processBlock (buffer, midi);
    }

    std::vector<Note> notes;
};

inline std::ostream& operator<< (std::ostream& out, const NoteRecorder::Note& note)
{
    return out << "block " << note.block << " sample " << note.sample << " note " << note.number << " velocity "
               << note.velocity;
}
