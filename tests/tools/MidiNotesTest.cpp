// The render tool's reading of a Standard MIDI File into notes at their samples.
#include "MidiNotes.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
using Message = juce::MidiMessage;

// A message at an absolute tick counted from the start of its track, in units of the file's time
// division.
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
        // addEvent adds the tick to the message's own time stamp. The messages in these tests are
        // built with a stamp of 0, so the tick becomes the event's time as it is.
        for (const auto& [tick, message] : track)
            sequence.addEvent (message, tick);
        file.addTrack (sequence);
    }
    juce::MemoryBlock bytes;
    juce::MemoryOutputStream out (bytes, false);
    file.writeTo (out, 1);
    // The stream may grow the block beyond what it has written; flushing trims it to the real
    // size. Callers depend on that size, for instance to cut three bytes off the end of a track.
    out.flush();
    // An SMPTE division goes into the header's last two bytes as the file holds it (JUCE's own
    // setter shifts a negative number).
    if (timeFormat <= 0)
    {
        // Bytes 12 and 13 of the header hold the division, high byte first. For 25 frames of 40
        // ticks the value is -25 * 256 + 40 = -6360, or 0xE728 unsigned: 0xE7 is -25 as a signed
        // byte and 0x28 is 40.
        static_cast<juce::uint8*> (bytes.getData())[12] = (juce::uint8) (((unsigned short) timeFormat) >> 8);
        static_cast<juce::uint8*> (bytes.getData())[13] = (juce::uint8) (((unsigned short) timeFormat) & 0xff);
    }
    return bytes;
}

// The events as "sample: bytes" lines, in the order they are played.
std::vector<std::string> describe (const juce::MidiBuffer& events)
{
    std::vector<std::string> lines;
    // Nothing is sorted here: a MidiBuffer iterates by sample position, and events on the same
    // sample come in the order they were added, so the expected lists also pin down that order.
    for (const auto metadata : events)
        lines.push_back (std::to_string (metadata.samplePosition) + ": "
                         + juce::String::toHexString (metadata.data, metadata.numBytes).toStdString());
    return lines;
}

// GoogleTest builds a new fixture, and so a new temporary file, for each test; the cases within
// one test share the file, and read() replaces its content each time.
class MidiNotesFile : public testing::Test
{
protected:
    // Takes the bytes through a real file on disk. The expectations don't stop the test, so a
    // failed write is reported and the reading still goes ahead.
    MidiNotes read (const juce::MemoryBlock& bytes, double sampleRate, double tempo, int length)
    {
        // JUCE deletes a file it is to replace with no data.
        EXPECT_TRUE (bytes.isEmpty() ? file.getFile().deleteFile() && file.getFile().create().wasOk()
                                     : file.getFile().replaceWithData (bytes.getData(), bytes.getSize()));
        // An empty file must still exist, or the case would be refused as a missing file and not
        // for its content.
        EXPECT_TRUE (file.getFile().existsAsFile());
        return readMidiNotes (file.getFile(), sampleRate, tempo, length);
    }

    juce::TemporaryFile file { ".mid" };
};

// Note 40 at the default velocity of 100 on channel 1 gives the bytes 90 28 64 seen in the
// expected lines; its release below gives 80 28 00.
const auto on = [] (int note, int velocity = 100) { return Message::noteOn (1, note, (juce::uint8) velocity); };
const auto off = [] (int note) { return Message::noteOff (1, note); };
} // namespace

TEST_F (MidiNotesFile, PlacesEveryEventButTheMetaEventsAtItsSample)
{
    // With a positive time format the sample is tick / timeFormat * 60 / tempo * sampleRate. In
    // the third case, 96 / 96 * 60 / 90 * 48000 = 32000.
    const struct
    {
        const char* name;
        // Positive: ticks per quarter note. Negative: frames per second, negated, in the high byte
        // and ticks per frame in the low one. At 25 frames of 40 ticks, 1000 ticks make a second,
        // so tick 500 falls on sample 24000 and the tempo plays no part.
        short timeFormat;
        std::vector<std::vector<TimedMessage>> tracks;
        double sampleRate, tempo;
        // In samples, and exclusive: with a length of 24000, tick 479 lands on 23950 and stays,
        // while tick 480 lands on 24000 and is dropped.
        int length;
        // The whole list is compared, so a meta event that slipped through would fail the case as
        // an extra line.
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
        // All cases share the same expectations, so the name is what tells which one failed,
        // including failures inside read().
        SCOPED_TRACE (c.name);
        const auto notes = read (midiFileOf (c.timeFormat, c.tracks), c.sampleRate, c.tempo, c.length);
        EXPECT_EQ (notes.error, "");
        EXPECT_EQ (describe (notes.events), c.expected);
    }
}

TEST_F (MidiNotesFile, RefusesWhatIsNoMidiFileWithAReason)
{
    const auto good = midiFileOf (480, { { { 0, on (40) }, { 480, off (40) } } });
    // Patches the division into a copy of the good file, leaving the rest valid, so that the
    // division alone can be the cause of the refusal.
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
        // The first 14 bytes are the complete header chunk, which still announces a track that
        // doesn't follow. Cutting three bytes from the end leaves a track chunk shorter than its
        // declared length.
        juce::MemoryBlock bytes;
        // The start of the message; the path of the file is expected at its end.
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
        // A refused file yields no events at all, not those read before the fault was found.
        EXPECT_TRUE (notes.events.isEmpty());
    }

    const auto missing = file.getFile().getSiblingFile ("no such file.mid");
    // Calls the reader directly, because read() would create the file first.
    EXPECT_EQ (readMidiNotes (missing, 48000.0, 120.0, 96000).error,
               "MIDI file not found: " + missing.getFullPathName());
}

namespace
{
struct HeldKeysCase
{
    const char* what;
    // Channels are part of the messages but don't separate keys: a press on channel 2 of a key
    // already held from channel 1 starts no second bar, and all-notes-off on channel 3 releases
    // keys pressed on channel 1.
    std::vector<std::pair<int, Message>> notes; // sample, message
    // The gesture is the note's distance from the base note: 47 - 36 = 11. Notes 35 and 48 lie
    // just outside the octave on either side.
    std::vector<std::string> expected; // "gesture: from-to"
};

std::vector<std::string> describe (const std::vector<HeldKey>& keys)
{
    std::vector<std::string> lines;
    for (const auto& key : keys)
        lines.push_back (std::to_string (key.gesture) + ": " + std::to_string (key.from) + "-"
                         + std::to_string (key.to));
    return lines;
}
} // namespace

// What the plot shows of the notes: the keys they hold under the base note (36 here), from press to
// release, in the order they go down.
TEST (HeldKeys, FollowTheNotesOfTheGestureOctave)
{
    // A key still down at the end is closed here, as in "11: 300-1000".
    constexpr int length = 1000;
    const HeldKeysCase cases[] {
        { "a press and its release",
          { { 10, Message::noteOn (1, 36, (juce::uint8) 100) }, { 90, Message::noteOff (1, 36) } },
          { "0: 10-90" } },
        { "velocity 0 releases",
          { { 10, Message::noteOn (1, 40, (juce::uint8) 100) }, { 50, Message::noteOn (1, 40, (juce::uint8) 0) } },
          { "4: 10-50" } },
        { "held to the end", { { 300, Message::noteOn (1, 47, (juce::uint8) 1) } }, { "11: 300-1000" } },
        { "in the order pressed",
          { { 10, Message::noteOn (1, 38, (juce::uint8) 90) },
            { 20, Message::noteOn (1, 36, (juce::uint8) 90) },
            { 30, Message::noteOff (1, 38) },
            { 40, Message::noteOff (1, 36) } },
          { "2: 10-30", "0: 20-40" } },
        { "pressed again while held stays one key",
          { { 10, Message::noteOn (1, 36, (juce::uint8) 90) },
            { 20, Message::noteOn (2, 36, (juce::uint8) 60) },
            { 30, Message::noteOff (1, 36) },
            { 40, Message::noteOn (1, 36, (juce::uint8) 60) },
            { 60, Message::noteOff (1, 36) } },
          { "0: 10-30", "0: 40-60" } },
        { "a release of a key that is up holds nothing", { { 10, Message::noteOff (1, 37) } }, {} },
        { "notes off the octave hold nothing",
          { { 10, Message::noteOn (1, 35, (juce::uint8) 90) }, { 20, Message::noteOn (1, 48, (juce::uint8) 90) } },
          {} },
        { "all notes off and all sound off release every key",
          { { 10, Message::noteOn (1, 36, (juce::uint8) 90) },
            { 10, Message::noteOn (1, 44, (juce::uint8) 90) },
            { 50, Message::allNotesOff (3) },
            { 60, Message::noteOn (1, 45, (juce::uint8) 90) },
            { 70, Message::allSoundOff (1) } },
          { "0: 10-50", "8: 10-50", "9: 60-70" } },
        { "other messages hold nothing",
          { { 10, Message::controllerEvent (1, 1, 64) }, { 20, Message::pitchWheel (1, 100) } },
          {} },
    };
    for (const auto& [what, notes, expected] : cases)
    {
        juce::MidiBuffer buffer;
        for (const auto& [sample, message] : notes)
            buffer.addEvent (message, sample);
        EXPECT_EQ (describe (heldKeys (buffer, 36, length)), expected) << what;
    }
}

TEST (HeldKeys, FollowTheBaseNote)
{
    juce::MidiBuffer buffer;
    buffer.addEvent (Message::noteOn (1, 60, (juce::uint8) 90), 5);
    buffer.addEvent (Message::noteOn (1, 71, (juce::uint8) 90), 6);
    // Notes 60 and 71 are the first and last of the octave from 60, and both last to the length of
    // 100, having no release.
    EXPECT_EQ (describe (heldKeys (buffer, 60, 100)), (std::vector<std::string> { "0: 5-100", "11: 6-100" }));
    // From base 36 the same notes are 24 and 35 steps up, beyond the twelve keys; they are left
    // out, not folded back into the octave.
    EXPECT_EQ (describe (heldKeys (buffer, 36, 100)), std::vector<std::string> {});
}
