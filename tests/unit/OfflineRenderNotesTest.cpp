// The offline render hands the processor its notes as a host does: each in the block it falls in,
// at its sample there, once, at every block size.
#include "offline/OfflineRender.h"
#include "support/PositionRecorder.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Keeps every MIDI event it is given with its sample from the render's start.
class NoteRecorder : public PositionRecorder
{
public:
    // Each event is written with its absolute sample: the samples of all earlier blocks plus its
    // offset in this one. In blocks of 512, an event at offset 10 of the third block is recorded
    // as 1024 + 10 = 1034.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        for (const auto metadata : midi)
        {
            std::ostringstream line;
            line << blockStart + metadata.samplePosition << ": " << metadata.getMessage().getDescription();
            // The offset must lie in 0..size-1. The suffix makes a stray event differ from the
            // expected text even when its absolute sample is right, so a note handed over in the
            // wrong block still fails.
            if (metadata.samplePosition < 0 || metadata.samplePosition >= buffer.getNumSamples())
                line << " (outside its block of " << buffer.getNumSamples() << ")";
            heard.push_back (line.str());
        }
        // Advances only after the loop, which needs the start of the current block.
        blockStart += buffer.getNumSamples();
        PositionRecorder::processBlock (buffer, midi);
    }

    bool acceptsMidi() const override { return true; }

    juce::int64 blockStart = 0;
    std::vector<std::string> heard;
};
} // namespace

TEST (OfflineRenderNotes, EveryNoteInsideTheRenderArrivesOnceAtItsSampleAtEveryBlockSize)
{
    for (unsigned seed = 1; seed <= 200; ++seed)
    {
        std::mt19937 random (seed);
        const auto length = std::uniform_int_distribution (1, 20000) (random);
        // About a quarter of the seeds use tiny blocks of 1 to 8 samples, where notes often fall
        // on block edges.
        const auto blockSize = std::uniform_int_distribution (0, 3) (random) == 0
                                   ? std::uniform_int_distribution (1, 8) (random)
                                   : std::uniform_int_distribution (1, 4096) (random);
        const auto count = std::uniform_int_distribution (0, 100) (random);

        juce::MidiBuffer notes;
        // Reaches past the end of the render, so some notes must not arrive at all.
        std::uniform_int_distribution sampleOf (0, length + 600);
        std::uniform_int_distribution noteOf (0, 127);
        for (int i = 0; i < count; ++i)
        {
            const auto sample = i % 7 == 0 ? length - 1 : sampleOf (random); // the last sample now and then
            const auto note = noteOf (random);
            // The velocity stays in 1..127 (note 127 gives 1), since a note-on with velocity 0
            // counts as a note-off.
            notes.addEvent (i % 2 == 0 ? juce::MidiMessage::noteOn (1, note, (juce::uint8) (1 + note % 127))
                                       : juce::MidiMessage::noteOff (1, note),
                            sample);
        }

        std::vector<std::string> expected;
        // Read back from the buffer, not from the loop above, because the buffer sorts events by
        // sample.
        for (const auto metadata : notes)
            if (metadata.samplePosition < length)
                expected.push_back (std::to_string (metadata.samplePosition) + ": "
                                    + metadata.getMessage().getDescription().toStdString());

        NoteRecorder recorder;
        juce::AudioBuffer<float> input (2, length);
        input.clear();
        vandrell::renderOffline (recorder, input, 48000.0, 120.0, blockSize, {},
                                 vandrell::HostTransport::playingFromBarOne, notes);
        ASSERT_EQ (recorder.heard, expected)
            << "seed " << seed << ": " << count << " notes over " << length << " samples in blocks of " << blockSize;
    }
}
