// The render tool's reading of a Standard MIDI File into notes at their samples.
#include "MidiNotes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Message = juce::MidiMessage;

struct TimedMessage
{
    double tick;
    Message message;
};

// A file of these tracks (format 1), timed as `timeFormat` says.
juce::MemoryBlock midiFileOf (short timeFormat, const std::vector<std::vector<TimedMessage>>& tracks)
{
    juce::MidiFile file;
    file.setTicksPerQuarterNote (timeFormat > 0 ? timeFormat : 480);
    for (const auto& track : tracks)
    {
        juce::MidiMessageSequence sequence;
        for (const auto& [tick, message] : track)
            sequence.addEvent (message, tick);
        file.addTrack (sequence);
    }
    juce::MemoryBlock bytes;
    juce::MemoryOutputStream out (bytes, false);
    file.writeTo (out, 1);
    out.flush();
    // An SMPTE division goes into the header's last two bytes as the file holds it (JUCE's own
    // setter shifts a negative number).
    if (timeFormat <= 0)
    {
        static_cast<juce::uint8*> (bytes.getData())[12] = (juce::uint8) (((unsigned short) timeFormat) >> 8);
        static_cast<juce::uint8*> (bytes.getData())[13] = (juce::uint8) (((unsigned short) timeFormat) & 0xff);
    }
    return bytes;
}

// The events as "sample: bytes" lines, in the order they are played.
std::vector<std::string> describe (const juce::MidiBuffer& events)
{
    std::vector<std::string> lines;
    for (const auto metadata : events)
        lines.push_back (std::to_string (metadata.samplePosition) + ": "
                         + juce::String::toHexString (metadata.data, metadata.numBytes).toStdString());
    return lines;
}

class MidiNotesFile : public testing::Test
{
protected:
    MidiNotes read (const juce::MemoryBlock& bytes, double sampleRate, double tempo, int length)
    {
        // JUCE deletes a file it is to replace with no data.
        EXPECT_TRUE (bytes.isEmpty() ? file.getFile().deleteFile() && file.getFile().create().wasOk()
                                     : file.getFile().replaceWithData (bytes.getData(), bytes.getSize()));
        EXPECT_TRUE (file.getFile().existsAsFile());
        return readMidiNotes (file.getFile(), sampleRate, tempo, length);
    }

    juce::TemporaryFile file { ".mid" };
};

const auto on = [] (int note, int velocity = 100) { return Message::noteOn (1, note, (juce::uint8) velocity); };
const auto off = [] (int note) { return Message::noteOff (1, note); };
} // namespace

TEST_F (MidiNotesFile, PlacesEveryEventButTheMetaEventsAtItsSample)
{
    const struct
    {
        const char* name;
        short timeFormat;
        std::vector<std::vector<TimedMessage>> tracks;
        double sampleRate, tempo;
        int length;
        std::vector<std::string> expected;
    } cases[] = {
        { "beats at 120 BPM: a quarter note is 24000 samples",
          480,
          { { { 0, on (40) }, { 240, off (40) }, { 480, on (41, 1) }, { 960, off (41) } } },
          48000.0,
          120.0,
          96000,
          { "0: 90 28 64", "12000: 80 28 00", "24000: 90 29 01", "48000: 80 29 00" } },
        { "the file's own tempo is not followed",
          480,
          { { { 0, Message::tempoMetaEvent (1000000) },
              { 0, on (40) },
              { 240, Message::tempoMetaEvent (250000) },
              { 480, off (40) } } },
          48000.0,
          120.0,
          96000,
          { "0: 90 28 64", "24000: 80 28 00" } },
        { "beats at the render's tempo",
          96,
          { { { 96, on (40) }, { 192, off (40) } } },
          48000.0,
          90.0,
          96000,
          { "32000: 90 28 64", "64000: 80 28 00" } },
        { "each on the sample nearest its time",
          96,
          { { { 1, on (40) }, { 3, off (40) } } },
          44100.0,
          120.0,
          96000,
          { "230: 90 28 64", "689: 80 28 00" } }, // 229.6875 and 689.0625
        { "SMPTE time at 25 frames of 40 ticks: by seconds, at any tempo",
          (short) (-25 * 256 + 40),
          { { { 500, on (40) }, { 1500, off (40) } } },
          48000.0,
          77.0,
          96000,
          { "24000: 90 28 64", "72000: 80 28 00" } },
        { "SMPTE time at 29.97 frames of 1 tick",
          (short) (-29 * 256 + 1),
          { { { 30, on (40) } } },
          48000.0,
          120.0,
          96000,
          { "48048: 90 28 64" } }, // 30 frames of 1001/30000 s
        { "events at or after the end are left out",
          480,
          { { { 0, on (40) }, { 479, off (40) }, { 480, on (41) }, { 10000000, off (41) } } },
          48000.0,
          120.0,
          24000,
          { "0: 90 28 64", "23950: 80 28 00" } },
        { "every track and channel, all-notes-off, all-sound-off and other events too",
          480,
          { { { 0, on (40) }, { 0, Message::textMetaEvent (1, "name") }, { 480, Message::allNotesOff (1) } },
            { { 0, Message::noteOn (10, 50, (juce::uint8) 127) },
              { 240, Message::pitchWheel (10, 9000) },
              { 480, Message::allSoundOff (16) } } },
          48000.0,
          120.0,
          96000,
          { "0: 90 28 64", "0: 99 32 7f", "12000: e9 28 46", "24000: b0 7b 00", "24000: bf 78 00" } },
        { "a note-on at velocity 0 stays one, as hosts pass it on",
          480,
          { { { 0, on (40) }, { 480, Message (0x90, 40, 0) } } },
          48000.0,
          120.0,
          96000,
          { "0: 90 28 64", "24000: 90 28 00" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto notes = read (midiFileOf (c.timeFormat, c.tracks), c.sampleRate, c.tempo, c.length);
        EXPECT_EQ (notes.error, "");
        EXPECT_EQ (describe (notes.events), c.expected);
    }
}

TEST_F (MidiNotesFile, RefusesWhatIsNoMidiFileWithAReason)
{
    const auto good = midiFileOf (480, { { { 0, on (40) }, { 480, off (40) } } });
    const auto withTimeFormat = [&] (short timeFormat)
    {
        auto bytes = good;
        bytes[12] = (char) (timeFormat >> 8);
        bytes[13] = (char) (timeFormat & 0xff);
        return bytes;
    };
    const struct
    {
        const char* name;
        juce::MemoryBlock bytes;
        const char* error;
    } cases[] = {
        { "empty", {}, "not a Standard MIDI File" },
        { "text", juce::MemoryBlock ("not a MIDI file at all", 22), "not a Standard MIDI File" },
        { "the header only", juce::MemoryBlock (good.getData(), 14), "not a Standard MIDI File" },
        { "a track cut short", juce::MemoryBlock (good.getData(), good.getSize() - 3), "not a Standard MIDI File" },
        { "no time division", withTimeFormat (0), "the MIDI file's time division counts no time" },
        { "SMPTE frames of no ticks", withTimeFormat ((short) (-25 * 256)),
          "the MIDI file's time division counts no time" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto notes = read (c.bytes, 48000.0, 120.0, 96000);
        EXPECT_TRUE (notes.error.startsWith (c.error)) << notes.error;
        EXPECT_TRUE (notes.error.endsWith (file.getFile().getFullPathName())) << notes.error;
        EXPECT_TRUE (notes.events.isEmpty());
    }

    const auto missing = file.getFile().getSiblingFile ("no such file.mid");
    EXPECT_EQ (readMidiNotes (missing, 48000.0, 120.0, 96000).error,
               "MIDI file not found: " + missing.getFullPathName());
}
