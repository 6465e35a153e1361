/*
 * Checks the LV2 plug-in against the engine it wraps: a `Take` describes input, ports, events and
 * notes, `renderWithEngine` plays it on the engine directly, a `Lv2TestHost` plays it through the
 * plug-in, and `expectSame` compares the two bit by bit. The engine's render is split at the
 * frames of the events and the plug-in's at the borders of its blocks, yet both must agree. Other
 * tests drive a host by hand to check saved state, the window's keys, bypass, unreadable input and
 * running without allocation. An instance has a seed of its own until a state gives it one, so
 * sound is compared after a restore or with a take that does not depend on the seed.
 */
#include "Lv2TestHost.h"

#include "fuzz/Lv2StateInput.h"

#include "engine/Engine.h"
#include "lv2/Lv2Instance.h"
#include "parameters/ParameterFactory.h"
#include "parameters/ParameterIds.h"
#include "parameters/StateFormat.h"
#include "plugin/PluginProcessor.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

using namespace vandrell;

namespace
{
// One change at a frame counted from the take's start. `position` decides its kind: when it holds
// a value the event is a position counted in `beatUnit`, otherwise `parameter` and `value` are
// read.
struct TimedEvent
{
    std::uint32_t frame = 0;
    std::optional<HostPosition> position; // a time:Position ...
    int beatUnit = 4; // ... in this unit
    // The renderers use it as an array index when `position` is empty, so an event without a
    // position needs a parameter from 0 up.
    int parameter = -1; // or a patch:Set of a 2.1 property
    float value = 0.0f;
};

// A MIDI message at its frame and what the engine takes from it: a note, or nothing.
struct Midi
{
    std::uint32_t frame = 0;
    std::vector<std::uint8_t> bytes;
    std::optional<NoteEvent> note; // its sample is the frame
};

// What a render depends on, gathered so that two renders of it can be compared. Events and MIDI
// must be sorted by frame, because both renderers walk them once from front to back and would
// misplace an entry that stands too late in the list.
struct Take
{
    double sampleRate = 48000.0;
    std::uint64_t seed = 1;
    // Plain values, not normalised ones, indexed like `kParametersInHostOrder`. They start at
    // zero, which need not be in a parameter's range, so a test fills them before it renders.
    PlainValues ports {};
    std::vector<TimedEvent> events; // by frame
    std::vector<Midi> midi; // by frame
    // One input can go with two outputs, but two inputs count only with two outputs: both
    // renderers test `stereoIn && stereoOut`.
    bool stereoIn = true, stereoOut = true;
    std::uint32_t length = 0;
    GestureSettings gestures;

    // Text for a failure message. Floating-point values are printed with the stream's default of
    // six digits, so a random take is made again exactly from its case number, not from this text.
    std::string describe() const
    {
        std::ostringstream text;
        text << "rate " << sampleRate << ", seed " << seed << ", " << length << " frames, "
             << (stereoIn ? "stereo" : "mono") << " in, " << (stereoOut ? "stereo" : "mono") << " out, base note "
             << gestures.baseNote << (gestures.quantised ? " quantised" : " at the note") << ", ports";
        for (auto value : ports)
            text << ' ' << value;
        text << "; events:";
        for (const auto& event : events)
        {
            text << " @" << event.frame;
            if (event.position)
                text << " pos(bpm " << event.position->tempo << ", beat " << event.position->quarterNotes << "/"
                     << event.beatUnit << (event.position->playing ? ", playing)" : ", stopped)");
            else
                text << " set(" << event.parameter << " = " << event.value << ")";
        }
        text << "; midi:";
        for (const auto& message : midi)
        {
            // The stream stays in hexadecimal until it is told otherwise, so the switch back after
            // the bytes keeps the next message's frame decimal.
            text << " @" << message.frame << " (" << std::hex;
            // Without the cast to int a byte would be printed as a character.
            for (size_t i = 0; i < message.bytes.size(); ++i)
                text << (i == 0 ? "" : " ") << (int) message.bytes[i];
            text << std::dec << ")";
        }
        return text.str();
    }
};

// A sample depends on channel and frame alone, so a test can compute the dry input again after a
// render has overwritten it. At frame 6002 note 2 starts with phase 0: the left sample is 0 and
// the right one 0.4 * sin (1), about 0.34. That shift of one radian keeps the channels apart, so
// swapped channels show.
float inputSample (int channel, std::uint32_t frame)
{
    // Plucked notes that change every 3001 frames, so that every repeat differs from its neighbours.
    const auto note = frame / 3001;
    const auto phase = (double) (frame % 3001);
    // The pitch has seven values and starts over after 7 * 3001 = 21007 frames.
    return (float) (0.4 * std::exp (-phase / 900.0)
                    * std::sin (phase * (0.03 + 0.011 * (double) (note % 7)) + channel));
}

// The renders write their output over this buffer, so each render needs a fresh one.
std::vector<float> inputChannel (int channel, std::uint32_t length)
{
    std::vector<float> samples (length);
    for (std::uint32_t i = 0; i < length; ++i)
        samples[i] = inputSample (channel, i);
    return samples;
}

// The number's four bytes in the machine's own order, which is how the body of an LV2 Int or Bool
// atom is held. It serves both to build a state and to check a saved one.
std::string bytesOf (std::int32_t number)
{
    return std::string (reinterpret_cast<const char*> (&number), sizeof number);
}

// A state with just the seed and the gesture settings, for a host to restore before it runs. The
// engine it is compared with must be made with the same seed, or their random draws differ.
Lv2TestHost::State seedState (Lv2TestHost& host, std::uint64_t seed, const GestureSettings& gestures = {})
{
    const auto text = std::to_string (seed);
    Lv2TestHost::State state;
    // The length of size + 1 takes the terminating zero into the value, as an LV2 string counts
    // it: seed 31 becomes three bytes.
    state[lv2::kSeedKey] = { host.map (LV2_ATOM__String), std::string (text.c_str(), text.size() + 1) };
    state[lv2::kGestureBaseNoteKey] = { host.map (LV2_ATOM__Int), bytesOf (gestures.baseNote) };
    // A Bool atom has a 32-bit body, so the flag is written as a whole number and not as one byte.
    state[lv2::kGesturesQuantisedKey] = { host.map (LV2_ATOM__Bool), bytesOf (gestures.quantised ? 1 : 0) };
    return state;
}

// The window's keys and settings, as the window reaches them through instance access.
GestureKeyboard& keyboardOf (Lv2TestHost& host)
{
    // The handle carries no type, so the cast holds only because the host's plug-in is an
    // `Lv2Instance`. The reference must not outlive the host.
    return static_cast<lv2::Lv2Instance*> (host.handle())->getGestureKeyboard();
}

// The take through the engine itself, split where the positions and properties are, each piece
// with the notes that fall in it.
std::pair<std::vector<float>, std::vector<float>> renderWithEngine (const Take& take)
{
    // A new engine for each call, so that nothing of an earlier render sounds on in this one.
    Engine engine (take.seed);
    engine.prepare ((float) take.sampleRate, 4096);
    engine.reset();
    engine.setGestureSettings (take.gestures);
    std::vector<NoteEvent> notes; // by frame, from the piece's start on
    auto left = inputChannel (0, take.length);
    // With one input the engine is told of a single input channel. The second buffer is then
    // silent or, where there are two outputs, starts as a copy of the first.
    auto right = take.stereoIn ? inputChannel (1, take.length) : std::vector<float> (take.length, 0.0f);
    if (! take.stereoIn && take.stereoOut)
        right = left;
    auto values = take.ports;
    // Where nothing is reported, a playing song counts on, and a stopped one keeps its tempo.
    std::optional<HostPosition> position, lastReported;
    std::uint32_t done = 0;
    // Plays the frames from `done` up to but not including `end` as one piece, with the values and
    // the position as they stand at the call. Calls must come with growing ends.
    const auto play = [&] (std::uint32_t end)
    {
        // Events that share a frame leave nothing to play between them. Returning here also keeps
        // a position that was just set: with a position and a property both at frame 0, the
        // position is still there for the first real piece.
        if (end <= done)
            return;
        float* channels[2] { left.data() + done, right.data() + done };
        std::vector<NoteEvent> piece;
        // The engine wants a note's sample counted from the start of the piece: in the piece from
        // 5000 to 9000, a note at frame 5400 is passed on as 400. A note at `end` itself waits for
        // the next piece.
        while (! notes.empty() && notes.front().sample < (int) end)
        {
            piece.push_back (notes.front());
            piece.back().sample -= (int) done;
            notes.erase (notes.begin());
        }
        engine.process (
            { channels, take.stereoIn && take.stereoOut ? 2 : 1, take.stereoOut ? 2 : 1, (int) (end - done) },
            engineParametersFrom (values), position, { piece.data(), (int) piece.size() });
        // A report holds for the first frame of one piece. Passing it again while the song plays
        // would throw the song back to where it was reported, so then nothing is passed; a stopped
        // song does not move, and its report can be repeated.
        position = lastReported.has_value() && ! lastReported->playing ? lastReported : std::nullopt;
        done = end;
    };
    // Messages that play nothing are left out here, while the plug-in gets them and has to pass
    // over them itself. The notes are made with sample 0 and get their frame in the take now.
    for (const auto& message : take.midi)
        if (message.note)
        {
            notes.push_back (*message.note);
            notes.back().sample = (int) message.frame;
        }
    for (const auto& event : take.events)
    {
        // What lies before the event is played first, with the old values, so the change counts
        // from exactly its frame.
        play (event.frame);
        if (event.position)
        {
            // Until here tempo and place are counted in the event's own beat unit. In eighths, a
            // tempo of 120 becomes 120 * 4 / 8 = 60 quarter notes a minute, and beat 6 becomes
            // quarter note 3.
            auto inQuarters = *event.position;
            // The host sends the tempo as a float, as Ardour does.
            inQuarters.tempo = (double) (float) inQuarters.tempo * 4.0 / event.beatUnit;
            inQuarters.quarterNotes *= 4.0 / event.beatUnit;
            position = lastReported = inQuarters;
        }
        else
            values[(size_t) event.parameter] = event.value;
    }
    // The rest after the last event, or the whole take when there are no events.
    play (take.length);
    return { left, right };
}

// The sizes of the blocks that `nextBlock` gives for the take.
template <typename NextBlock>
std::vector<std::uint32_t> blocksOf (const Take& take, NextBlock nextBlock)
{
    std::vector<std::uint32_t> blocks;
    // The loop steps by the size just added, so `nextBlock` must not give 0, or it would not end.
    for (std::uint32_t done = 0; done < take.length; done += blocks.back())
        blocks.push_back (std::min<std::uint32_t> (nextBlock(), take.length - done));
    // The last block is cut to what is left: 1000 frames in blocks of 512 give 512 and 488, and a
    // size larger than the take gives a single block.
    return blocks;
}

// A value the 2.1 LV2 was given through its property, as its processor played it: JUCE's wrapper
// set the parameter's normalised value, and the processor read the value back from it.
float valueAs21Played (int parameter, float value)
{
    // One processor serves all calls. What earlier calls left in it does not matter, as the
    // parameter asked for is set before it is read.
    static VandrellTemplateAudioProcessor processor;
    const auto& id = kParametersInHostOrder[(size_t) parameter];
    auto* held = processor.parameters.getParameter (id);
    // The way to the normalised value and back can change a float's last bits. As sounds are
    // compared bit by bit, the engine has to get the value after this trip and not the one that
    // was sent.
    held->setValueNotifyingHost (held->convertTo0to1 (value));
    return *processor.parameters.getRawParameterValue (id);
}

// What the plug-in plays of the take in these blocks: each property set from the start of the
// block it comes in, as the 2.1 interface played it, at the value 2.1 played.
Take asPlayedInBlocks (Take take, const std::vector<std::uint32_t>& blocks)
{
    // The take came in by value, so the caller's own keeps its frames for the plug-in, which is
    // sent the events where they really are.
    for (auto& event : take.events)
    {
        // Positions keep their exact frame; the plug-in has to follow them inside a block.
        if (event.position)
            continue;
        // Finds the start of the block that holds the event. In blocks of 127, an event at frame
        // 300 passes the starts 0 and 127 and stops at 254, because 300 is below 254 + 127 = 381.
        std::uint32_t start = 0;
        for (const auto size : blocks)
        {
            if (event.frame < start + size)
                break;
            start += size;
        }
        event.frame = start;
        event.value = valueAs21Played (event.parameter, event.value);
    }
    // Moving a property back can carry it past a position: one set at 300 moves to 254, before a
    // position at 260. The sort must be stable so that of two values for one property in a block
    // the later one still wins.
    std::stable_sort (take.events.begin(), take.events.end(),
                      [] (const auto& a, const auto& b) { return a.frame < b.frame; });
    return take;
}

// The take through the plug-in in these blocks.
std::pair<std::vector<float>, std::vector<float>> renderWithPlugin (const Take& take,
                                                                    const std::vector<std::uint32_t>& blocks,
                                                                    bool inPlace = false)
{
    Lv2TestHost::Options options;
    options.sampleRate = take.sampleRate;
    // The same condition as for the number of input channels in `renderWithEngine`; the two must
    // change together.
    options.stereoIn = take.stereoIn && take.stereoOut;
    options.stereoOut = take.stereoOut;
    options.inPlace = inPlace;
    // A take without notes plays on the released plug-in, one with them on the one that takes them.
    options.uri = take.midi.empty() ? lv2::kPluginUri : lv2::kNotesPluginUri;
    Lv2TestHost host (options);
    // Seed and gesture settings have no port, so they go in as a saved state, before the first
    // block runs.
    host.restore (seedState (host, take.seed, take.gestures));
    for (int i = 0; i < kParameterCount; ++i)
        host.setParameter (i, take.ports[(size_t) i]);

    auto left = inputChannel (0, take.length);
    // Filled for takes with one input too, although the expected sound then holds nothing of this
    // channel.
    auto right = inputChannel (1, take.length);
    // Both places only move forward over the whole take, which is why events and MIDI have to be
    // sorted.
    size_t next = 0, nextMidi = 0;
    std::uint32_t done = 0;
    for (const auto frames : blocks)
    {
        // The block's events in the order of their frames, MIDI first where they share one.
        const auto end = done + frames;
        // A block takes the frames from `done` up to but not including `end`, so an event right at
        // the border goes to the next block, at frame 0 there.
        while ((next < take.events.size() && take.events[next].frame < end)
               || (nextMidi < take.midi.size() && take.midi[nextMidi].frame < end))
        {
            if (nextMidi < take.midi.size() && take.midi[nextMidi].frame < end
                && (next == take.events.size() || take.midi[nextMidi].frame <= take.events[next].frame))
            {
                // The host wants frames counted from the start of the block, as for the events
                // below.
                host.addMidi (take.midi[nextMidi].frame - done, take.midi[nextMidi].bytes);
                ++nextMidi;
                continue;
            }
            const auto& event = take.events[next++];
            const auto at = event.frame - done;
            // Tempo and beat are sent in the event's own unit, unconverted, so the plug-in's
            // conversion to quarter notes is tested against the one in `renderWithEngine`.
            if (event.position)
                host.addPosition (at, event.position->tempo, event.position->quarterNotes, event.position->playing,
                                  event.beatUnit);
            else
                host.addPropertySet (at, pluginParameterSpecs()[(size_t) event.parameter].id.toStdString(),
                                     event.value);
        }
        // The output lands in the same buffers, where it replaces the input of this block and
        // leaves the input of later ones untouched.
        host.run (left.data() + done, right.data() + done, frames);
        done += frames;
    }
    return { left, right };
}

// Takes a function that gives block sizes. A call with a list of sizes still reaches the overload
// above, since C++ prefers a plain function to a template that fits equally well.
template <typename NextBlock>
std::pair<std::vector<float>, std::vector<float>> renderWithPlugin (const Take& take, NextBlock nextBlock)
{
    return renderWithPlugin (take, blocksOf (take, nextBlock));
}

// The specs are read in the same order as the ports are numbered, so the result can be used as
// `Take::ports` directly.
PlainValues defaultValues()
{
    PlainValues values {};
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = pluginParameterSpecs()[i].defaultValue;
    return values;
}

// Draws evenly over the parameter's range and rounds unless the parameter is continuous, so that a
// stepped one gets a value it can really have: 7.6 becomes 8.
float randomValue (std::mt19937_64& random, int parameter)
{
    const auto& spec = pluginParameterSpecs()[(size_t) parameter];
    std::uniform_real_distribution<float> within (spec.minimum, spec.maximum);
    const auto value = within (random);
    return spec.kind == ParameterKind::continuous ? value : std::round (value);
}

// Pairs the three bytes sent to the plug-in with the note the engine is expected to get for them.
// No note means that the message must play nothing.
Midi midiOf (std::uint32_t frame, int status, int data1, int data2, std::optional<NoteEvent> note)
{
    return { frame, { (std::uint8_t) status, (std::uint8_t) data1, (std::uint8_t) data2 }, note };
}

// A part of notes over the take, drawn apart from the rest of it: presses and releases of the keys
// of the octave and of keys beside it, spelled as hosts spell them on any channel, all notes off,
// and messages that play nothing.
void addNotes (Take& take, std::uint64_t caseSeed)
{
    // Starts from the case seed itself and not from where the draws of `randomTake` ended, so
    // another draw there does not shift the drawing here.
    std::mt19937_64 random (caseSeed ^ 0x6e6f746573ull);
    const auto uniform = [&] (double low, double high)
    { return std::uniform_real_distribution<double> (low, high) (random); };
    // A third of the takes keep the default octave; the others start it anywhere from 0 to the
    // highest base note.
    take.gestures.baseNote = random() % 3 == 0 ? GestureSettings::kDefaultBaseNote
                                               : (int) (random() % (GestureSettings::kHighestBaseNote + 1));
    take.gestures.quantised = random() % 3 != 0;
    // Adds a message on a random channel, which goes into the low four bits of the status: 0x90 on
    // channel 5 is sent as 0x95. What would fall after the end of the take is dropped, so a late
    // release simply leaves its key held.
    const auto add = [&] (double at, int kind, int data1, int data2, std::optional<NoteEvent> note)
    {
        if (at < (double) take.length)
            take.midi.push_back (midiOf ((std::uint32_t) at, kind | (int) (random() % 16), data1, data2, note));
    };
    // Presses follow each other by at most 0.3 seconds while a key can be held for 0.8, so notes
    // overlap, and a key can be pressed again before its release.
    for (auto at = uniform (0.0, 2000.0); at < (double) take.length; at += uniform (0.0, 0.3) * take.sampleRate)
    {
        // From two keys below the base note to thirteen above it: with base note 48, keys 46 to
        // 61. The clamp keeps the key a valid MIDI number when the octave starts near 0.
        const auto key = std::clamp (take.gestures.baseNote - 2 + (int) (random() % 16), 0, 127);
        // Starts at 1, because a note on with velocity 0 is a release in MIDI.
        const auto velocity = 1 + (int) (random() % 127);
        add (at, 0x90, key, velocity, NoteEvent { 0, key, velocity });
        const auto end = at + uniform (0.01, 0.8) * take.sampleRate;
        // One press in six is held on, one is released by a note on at velocity 0 and four by a
        // note off. The note off's own velocity is random, but the expected note has 0: how fast a
        // key is let go must change nothing.
        switch (random() % 6)
        {
            case 0: break; // held on
            case 1: add (end, 0x90, key, 0, NoteEvent { 0, key, 0 }); break;
            default: add (end, 0x80, key, (int) (random() % 128), NoteEvent { 0, key, 0 }); break;
        }
        // Falls between press and release, so that an all notes off meets a key that is down.
        const auto meanwhile = uniform (at, end);
        switch (random() % 12)
        {
            case 0: add (meanwhile, 0xb0, 123, 0, NoteEvent { 0, NoteEvent::kAllNotesOff, 0 }); break;
            case 1: add (meanwhile, 0xb0, 120, 0, NoteEvent { 0, NoteEvent::kAllNotesOff, 0 }); break;
            case 2: add (meanwhile, 0xb0, 1, 64, std::nullopt); break; // modulation
            case 3: add (meanwhile, 0xe0, 0, 80, std::nullopt); break; // pitch bend
            case 4: add (meanwhile, 0xa0, key, 90, std::nullopt); break; // key pressure
            default: break;
        }
    }
    // Releases were added right after their presses, ahead of later presses with smaller frames.
    // The stable sort keeps messages that share a frame in the order they were added, which
    // decides whether a key ends up or down.
    std::stable_sort (take.midi.begin(), take.midi.end(),
                      [] (const auto& a, const auto& b) { return a.frame < b.frame; });
}

// Makes the whole take from one number. The order and count of the draws are part of what a case
// number means: adding or moving one gives the known cases other takes. The standard leaves the
// sequence of its distributions open, so another standard library may also give other takes.
Take randomTake (std::uint64_t caseSeed, bool withNotes)
{
    std::mt19937_64 random (caseSeed);
    Take take;
    const double rates[] { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };
    take.sampleRate = rates[random() % 5];
    take.seed = random();
    // Half a second to two and a half, so the number of frames grows with the rate: 22050 at the
    // least and below 480000 at the most.
    take.length = (std::uint32_t) (take.sampleRate * std::uniform_real_distribution<double> (0.5, 2.5) (random));
    take.stereoOut = random() % 4 != 0;
    // With one output the second draw is not made, so the draws that follow depend on this choice
    // as well.
    take.stereoIn = take.stereoOut && random() % 3 != 0;
    take.ports = defaultValues();
    for (int i = 0; i < kParameterCount; ++i)
        if (random() % 2 == 0)
            take.ports[(size_t) i] = randomValue (random, i);
    // Fast grids show misplaced frames soonest.
    take.ports[1] = (float) (8 + random() % 25);

    const auto count = 1 + random() % 12;
    // Kept from position to position and drawn anew for about a third of them, so that many
    // positions move the song at an unchanged tempo.
    double tempo = std::uniform_real_distribution<double> (40.0, 240.0) (random);
    for (size_t i = 0; i < count; ++i)
    {
        TimedEvent event;
        // About half the takes begin with an event on their first frame; the others mostly start
        // without any position.
        event.frame = i == 0 && random() % 2 == 0 ? 0 : (std::uint32_t) (random() % take.length);
        if (random() % 3 != 0)
        {
            HostPosition position;
            if (random() % 3 == 0)
                tempo = std::uniform_real_distribution<double> (40.0, 240.0) (random);
            position.tempo = tempo;
            // Negative places are drawn too, as a host counting in before the song's start would
            // report.
            position.quarterNotes = std::uniform_real_distribution<double> (-4.0, 64.0) (random);
            position.hasMusicalPosition = true;
            position.playing = random() % 5 != 0;
            event.position = position;
            // A quarter of the positions count in eighths, so a missing conversion of tempo or
            // beat would be heard.
            event.beatUnit = random() % 4 == 0 ? 8 : 4;
        }
        else
        {
            event.parameter = (int) (random() % kParameterCount);
            event.value = randomValue (random, event.parameter);
        }
        take.events.push_back (event);
    }
    // Frames were drawn in no order. Events on the same frame keep the order of their drawing, and
    // both renderers then see that order.
    std::stable_sort (take.events.begin(), take.events.end(),
                      [] (const auto& a, const auto& b) { return a.frame < b.frame; });
    if (withNotes)
        addNotes (take, caseSeed);
    return take;
}

// Compares bits and not values, so 0 and -0 count as different and a NaN equals one with the same
// bits. It stops at the first difference, but a failed ASSERT in a helper leaves just the helper:
// the calling test goes on.
void expectSame (const std::pair<std::vector<float>, std::vector<float>>& expected,
                 const std::pair<std::vector<float>, std::vector<float>>& actual, bool stereoOut,
                 const std::string& what)
{
    ASSERT_EQ (expected.first.size(), actual.first.size());
    for (size_t i = 0; i < expected.first.size(); ++i)
    {
        // With one output the second buffer is no output, and what the two renders leave in it may
        // differ.
        const auto same = std::memcmp (&expected.first[i], &actual.first[i], sizeof (float)) == 0
                          && (! stereoOut || std::memcmp (&expected.second[i], &actual.second[i], sizeof (float)) == 0);
        ASSERT_TRUE (same) << what << ": first difference at frame " << i;
    }
}

// Takes found failing once, kept as they were found: without notes.
const std::uint64_t kKnownCases[] { 1, 2 };
} // namespace

// Each random take is played in several blockings. The expected sound is made anew for each,
// because a property counts from the start of its block and so depends on the blocks, while notes
// and positions do not.
TEST (Lv2Instance, EveryNoteAndPositionTakesEffectAtItsFrameAndEveryPropertyAtItsBlocksStartAtEveryBlockSize)
{
    std::vector<std::uint64_t> cases (std::begin (kKnownCases), std::end (kKnownCases));
    // Fixed numbers and not random ones, so every run tests the same takes and a failure comes
    // back.
    for (std::uint64_t i = 0; i < 30; ++i)
        cases.push_back (0x5eed0000 + i);

    for (const auto caseSeed : cases)
    {
        // Most takes with notes, some without.
        const auto known = std::find (std::begin (kKnownCases), std::end (kKnownCases), caseSeed)
                           != std::end (kKnownCases);
        // The known cases play without notes, as do the numbers that leave 4 when divided by 5:
        // six of the thirty, from i = 3 on in steps of five.
        const auto take = randomTake (caseSeed, ! known && caseSeed % 5 != 4);
        // A generator of its own for the block sizes, so they do not disturb the take. The last
        // blocking holds a reference to it and gives 1 to 5000 frames.
        std::mt19937 sizes ((unsigned) caseSeed);
        const std::pair<std::string, std::function<std::uint32_t()>> blockings[] {
            { "one block", [] { return 1u << 30; } },
            { "blocks of 1", [] { return 1u; } },
            { "blocks of 127", [] { return 127u; } },
            { "blocks of 4099", [] { return 4099u; } },
            { "a new size every block", [&sizes] { return 1u + sizes() % 5000; } },
        };
        for (const auto& [name, nextBlock] : blockings)
        {
            if (name == "blocks of 1" && take.length > 60000)
                continue; // slow, and covered by the shorter takes
            // Drawn once and given to both renders. Asking `nextBlock` again would give other
            // random sizes, and the properties would be expected at the wrong frames.
            const auto blocks = blocksOf (take, nextBlock);
            // The engine plays the whole take at once, notes too: the plug-in's blocks change nothing.
            expectSame (renderWithEngine (asPlayedInBlocks (take, blocks)), renderWithPlugin (take, blocks),
                        take.stereoOut,
                        "case " + std::to_string (caseSeed) + ", " + name + " (" + take.describe() + ")");
        }
        // Played once more with `inPlace` set, to show that reading the input and writing the
        // output in shared buffers gives the same sound.
        const auto blocks = blocksOf (take, [] { return 512u; });
        expectSame (renderWithEngine (asPlayedInBlocks (take, blocks)), renderWithPlugin (take, blocks, true),
                    take.stereoOut, "case " + std::to_string (caseSeed) + ", in place (" + take.describe() + ")");
    }
}

namespace
{
// For tests that need to hear a change. It is also used to show that two expected sounds really
// differ, without which a match with one of them would prove little.
bool anySampleDiffers (const std::pair<std::vector<float>, std::vector<float>>& a,
                       const std::pair<std::vector<float>, std::vector<float>>& b)
{
    return a.first != b.first || a.second != b.second;
}

// Takes whose draws are the same whatever the seed: every sub-step fires and repeats twice.
Take seedlessTake (std::uint32_t length)
{
    // The instances it is compared with are given no seed and so have one of their own, which
    // would make any draw that matters come out differently.
    Take take;
    take.length = length;
    take.ports = defaultValues();
    take.ports[3] = 100.0f;
    take.ports[5] = 2.0f;
    take.ports[6] = 1.0f;
    return take;
}
} // namespace

// lv2apply offers no urid:map, and a host may leave the notes' input unconnected: the notes a host
// sends then cannot reach the plug-in, which plays as if there were none. The released plug-in has
// no such input: a host that connects one anyway plays no notes on it. MIDI on the control port
// (JUCE's host sends its MIDI to every atom input, `notes` too) is not played a second time.
TEST (Lv2Instance, NotesPlayNothingWithoutAUriMapOrWithTheirInputUnconnected)
{
    // The seed in this take is not the instances', which restore no state here.
    const auto take = seedlessTake (40000);
    constexpr int base = GestureSettings::kDefaultBaseNote;
    // All frames are multiples of 500, the block size below. The key numbers follow the default
    // base note, since no other gesture settings reach the host.
    const std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> notes {
        { 1000, { 0x90, base + (int) Gesture::roll64, 127 } },
        { 9000, { 0x90, base + (int) Gesture::hold, 100 } },
        { 15000, { 0x91, base + (int) Gesture::pitchUp, 127 } },
        { 30000, { 0x80, base + (int) Gesture::roll64, 0 } },
    };
    // One way for the notes to reach the plug-in or fail to; `notesPlay` tells whether they should
    // be heard.
    struct Case
    {
        const char* name;
        bool mapUris, connectNotes, onControlPort, notesPlay;
        const char* uri = lv2::kNotesPluginUri;
    };
    const Case cases[] { { "with urid:map and the input connected", true, true, false, true },
                         { "without urid:map", false, true, false, false },
                         { "with the input unconnected", true, false, false, false },
                         { "on the control port", true, true, true, false },
                         { "on the released plug-in", true, true, false, false, lv2::kPluginUri } };
    // Made once, as it serves every case: either the sound must equal it or it must differ.
    const auto withoutNotes = renderWithEngine (take);
    for (const auto& c : cases)
    {
        Lv2TestHost::Options options;
        options.mapUris = c.mapUris;
        options.connectNotes = c.connectNotes;
        options.uri = c.uri;
        Lv2TestHost host (options);
        for (int i = 0; i < kParameterCount; ++i)
            host.setParameter (i, take.ports[(size_t) i]);
        auto left = inputChannel (0, take.length);
        auto right = inputChannel (1, take.length);
        size_t next = 0;
        // 40000 frames are exactly 80 blocks of 500, so no block needs to be cut at the end.
        for (std::uint32_t done = 0; done < take.length; done += 500)
        {
            // A note on a border belongs to the block that starts there: the one at 9000 is sent
            // at frame 0 of the block from 9000, not with the block before.
            for (; next < notes.size() && notes[next].first < done + 500; ++next)
                host.addMidi (notes[next].first - done, notes[next].second, c.onControlPort);
            host.run (left.data() + done, right.data() + done, 500);
        }
        // Here it is enough that the notes change the sound. That they play the right sound at the
        // right frame is checked against the engine in the test above.
        if (c.notesPlay)
            EXPECT_TRUE (anySampleDiffers (withoutNotes, { left, right })) << c.name;
        else
            expectSame (withoutNotes, { left, right }, true, c.name);
    }
}

// How notes play is the instance's, kept with its state beside the seed; a state without it (one
// saved before notes played anything) gives the defaults, and values from elsewhere are held in
// range or, of another type, taken as missing.
TEST (Lv2Instance, TheGestureSettingsAreKeptWithTheStateInRangeAndAtTheirDefaultsWithoutThem)
{
    // A saved value as raw bytes under any type, so that a case can hold what the instance itself
    // would not save. Without a `Field` the key is missing from the state.
    struct Field
    {
        const char* type;
        std::string bytes;
    };
    // What the state holds, and the settings that must come of it.
    struct Case
    {
        const char* what;
        std::optional<Field> baseNote, quantised;
        int expectedBaseNote;
        bool expectedQuantised;
    };
    const auto whole = [] (std::int32_t n) { return Field { LV2_ATOM__Int, bytesOf (n) }; };
    const auto truth = [] (std::int32_t n) { return Field { LV2_ATOM__Bool, bytesOf (n) }; };
    // The two settings are read apart from each other: a base note above the range is held to the
    // highest while the missing flag beside it gets its default. Byte strings with zeros in them
    // are given with their length, as they would otherwise end at the first zero.
    const Case cases[] {
        { "absent", std::nullopt, std::nullopt, GestureSettings::kDefaultBaseNote, true },
        { "saved", whole (60), truth (0), 60, false },
        { "the lowest", whole (0), truth (1), 0, true },
        { "the highest", whole (GestureSettings::kHighestBaseNote), truth (0), GestureSettings::kHighestBaseNote,
          false },
        { "one above the highest", whole (GestureSettings::kHighestBaseNote + 1), std::nullopt,
          GestureSettings::kHighestBaseNote, true },
        { "far above", whole (INT_MAX), truth (0), GestureSettings::kHighestBaseNote, false },
        { "below the lowest", whole (-1), truth (0), 0, false },
        { "far below", whole (INT_MIN), truth (0), 0, false },
        { "a truth other than 1", std::nullopt, truth (2), GestureSettings::kDefaultBaseNote, true },
        { "of other types", Field { LV2_ATOM__String, std::string ("60\0", 3) }, whole (0),
          GestureSettings::kDefaultBaseNote, true },
        { "of other sizes", Field { LV2_ATOM__Int, std::string ("\x3c\0\0\0\0\0\0\0", 8) },
          Field { LV2_ATOM__Bool, std::string ("\0", 1) }, GestureSettings::kDefaultBaseNote, true },
        { "empty", Field { LV2_ATOM__Int, "" }, Field { LV2_ATOM__Bool, "" }, GestureSettings::kDefaultBaseNote, true },
    };
    for (const auto& c : cases)
    {
        Lv2TestHost host;
        // Settings other than the defaults, which every restore replaces.
        keyboardOf (host).setSettings ({ 50, false });
        // Starts from the instance's own state, so that apart from the two keys under test it
        // restores what it already had.
        auto state = host.save();
        state.erase (lv2::kGestureBaseNoteKey);
        state.erase (lv2::kGesturesQuantisedKey);
        if (c.baseNote)
            state[lv2::kGestureBaseNoteKey] = { host.map (c.baseNote->type), c.baseNote->bytes };
        if (c.quantised)
            state[lv2::kGesturesQuantisedKey] = { host.map (c.quantised->type), c.quantised->bytes };
        host.restore (state);

        const auto settings = keyboardOf (host).getSettings();
        EXPECT_EQ (settings.baseNote, c.expectedBaseNote) << c.what;
        EXPECT_EQ (settings.quantised, c.expectedQuantised) << c.what;
        // The state must hold the settings as they were taken and not as they were given: INT_MAX
        // is saved as the highest base note, and a truth of 2 as 1.
        const auto saved = host.save();
        ASSERT_EQ (saved.count (lv2::kGestureBaseNoteKey), 1u) << c.what;
        ASSERT_EQ (saved.count (lv2::kGesturesQuantisedKey), 1u) << c.what;
        EXPECT_EQ (saved.at (lv2::kGestureBaseNoteKey),
                   std::make_pair (host.map (LV2_ATOM__Int), bytesOf (c.expectedBaseNote)))
            << c.what;
        EXPECT_EQ (saved.at (lv2::kGesturesQuantisedKey),
                   std::make_pair (host.map (LV2_ATOM__Bool), bytesOf (c.expectedQuantised ? 1 : 0)))
            << c.what;

        // What it saved restores into a new instance as it was.
        Lv2TestHost copy;
        // The types in a state are numbers from one host's map, restored here in another host, so
        // the test hosts must number a URI alike.
        copy.restore (saved);
        EXPECT_EQ (copy.save(), saved) << c.what;
    }
}

// The window presses and releases keys through instance access; the instance plays each change
// as a note at full velocity at the start of its next block, under the settings the window gave.
TEST (Lv2Instance, TheWindowsKeysPlayAsNotesAtTheStartOfTheNextBlock)
{
    // The expected take for the engine. The changes of the keys are added to it below as plain
    // notes.
    Take take;
    take.length = 60000;
    take.seed = 31;
    take.ports = defaultValues();
    take.ports[3] = 60.0f;
    take.gestures = { 48, false };
    take.events.push_back ({ 0, HostPosition { 120.0, 0.0, true, true }, 4, -1, 0.0f });

    struct KeyChange
    {
        std::uint32_t frame; // a block's start
        Gesture gesture;
        bool down;
    };
    // Each frame must be a multiple of 1000, the block size below: a change is made when `done`
    // equals its frame, and one between two blocks would never be made.
    const KeyChange changes[] { { 5000, Gesture::roll16, true },   { 9000, Gesture::hold, true },
                                { 21000, Gesture::roll16, false }, { 30000, Gesture::pitchDown, true },
                                { 41000, Gesture::hold, false },   { 52000, Gesture::pitchDown, false } };
    for (const auto& change : changes)
    {
        // The engine is given a key number, base note plus gesture, while the window's calls take
        // the gesture's index alone.
        const auto note = take.gestures.baseNote + (int) change.gesture;
        const auto velocity = change.down ? ScreenKeys::kVelocity : 0;
        take.midi.push_back (midiOf (change.frame, 0x90, note, velocity, NoteEvent { 0, note, velocity }));
    }

    Lv2TestHost host;
    // Restores the default gesture settings on purpose, so the take's settings can come only from
    // the keyboard call below.
    host.restore (seedState (host, take.seed));
    for (int i = 0; i < kParameterCount; ++i)
        host.setParameter (i, take.ports[(size_t) i]);
    auto& keyboard = keyboardOf (host);
    keyboard.setSettings (take.gestures);
    auto left = inputChannel (0, take.length);
    auto right = inputChannel (1, take.length);
    host.addPosition (0, 120.0, 0.0, true);
    for (std::uint32_t done = 0; done < take.length; done += 1000)
    {
        // The changes are made between two runs, just before the block at whose start they must be
        // heard.
        for (const auto& change : changes)
            if (change.frame == done)
            {
                if (change.down)
                    keyboard.pressKey ((int) change.gesture);
                else
                    keyboard.releaseKey ((int) change.gesture);
            }
        host.run (left.data() + done, right.data() + done, 1000);
    }

    expectSame (renderWithEngine (take), { left, right }, true, "the window's keys");
    // If the keys changed nothing, the comparison above would pass without them as well, so they
    // must be shown to make a difference.
    auto withoutKeys = take;
    withoutKeys.midi.clear();
    EXPECT_TRUE (anySampleDiffers (renderWithEngine (withoutKeys), { left, right }));
    // Settings made in the window, and not restored, have to reach the saved state too.
    const auto saved = host.save();
    EXPECT_EQ (saved.at (lv2::kGestureBaseNoteKey).second, bytesOf (48));
    EXPECT_EQ (saved.at (lv2::kGesturesQuantisedKey).second, bytesOf (0));
}

// Bypassed, the engine does not run and plays no notes; a key whose note ended meanwhile would
// stay down, so when it runs again every key is let go first.
TEST (Lv2Instance, ANoteEndedWhileBypassedLetsGoOfEveryKeyWhenItPlaysAgain)
{
    constexpr int base = GestureSettings::kDefaultBaseNote;
    constexpr int roll = base + (int) Gesture::roll64;
    // A message that arrives while bypassed, and whether it must let go of the keys afterwards.
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> whileBypassed;
        bool letsGo;
    };
    // The end of any key of the octave lets go of them all, not just of the key that ended. A
    // press or the end of a key outside the octave leaves the held key down.
    const Case cases[] {
        { "note off", { 0x80, roll, 64 }, true },
        { "note on at velocity 0", { 0x92, roll, 0 }, true },
        { "the end of another key of the octave", { 0x80, base + (int) Gesture::reverse, 0 }, true },
        { "all notes off", { 0xb0, 123, 0 }, true },
        { "all sound off", { 0xbf, 120, 0 }, true },
        { "a press", { 0x90, base + (int) Gesture::hold, 100 }, false },
        { "the end of a key outside the octave", { 0x80, base + 12, 0 }, false },
        { "modulation", { 0xb0, 1, 0 }, false },
    };
    constexpr std::uint32_t block = 4800; // a tenth of a second: a fifth of a beat at 120 BPM
    // Quarter notes at the start of a block: the third one, index 2, starts at 0.4.
    const auto quarterNotesAt = [] (std::uint32_t index) { return index * 0.2; };

    // The engine playing the first and the third block, the second passed by.
    const auto expected = [&] (bool letsGo)
    {
        // The seed has to be the one restored into the instances below.
        Engine engine (77);
        engine.prepare (48000.0f, 4096);
        engine.reset();
        auto left = inputChannel (0, 3 * block);
        auto right = inputChannel (1, 3 * block);
        // The press comes at frame 100 of the first block; letting go comes at frame 0 of the
        // third, before anything of it is played.
        const NoteEvent press { 100, roll, 127 }, letGo { 0, NoteEvent::kAllNotesOff, 0 };
        // The middle block is left out, so its part of the buffers still holds the input, and the
        // engine goes straight from the first block to the third.
        for (const std::uint32_t index : { 0u, 2u })
        {
            float* channels[2] { left.data() + index * block, right.data() + index * block };
            engine.process ({ channels, 2, 2, (int) block }, engineParametersFrom (defaultValues()),
                            HostPosition { 120.0, quarterNotesAt (index), true, true },
                            index == 0 ? NoteEvents { &press, 1 } : NoteEvents { &letGo, letsGo ? 1 : 0 });
        }
        return std::make_pair (left, right);
    };
    // The two possible outcomes, made once for all cases. They must differ, or no case could tell
    // whether the key was let go.
    const auto heldOn = expected (false), letGo = expected (true);
    ASSERT_TRUE (anySampleDiffers (heldOn, letGo));

    for (const auto& c : cases)
    {
        Lv2TestHost::Options options;
        options.uri = lv2::kNotesPluginUri;
        Lv2TestHost host (options);
        host.restore (seedState (host, 77));
        for (int i = 0; i < kParameterCount; ++i)
            host.setParameter (i, pluginParameterSpecs()[(size_t) i].defaultValue);
        auto left = inputChannel (0, 3 * block);
        auto right = inputChannel (1, 3 * block);
        for (std::uint32_t index = 0; index < 3; ++index)
        {
            // Only the middle block is bypassed.
            host.setEnabled (index != 1);
            // Sent with every block, so the third starts at the same place in the song as the
            // engine's does.
            host.addPosition (0, 120.0, quarterNotesAt (index), true);
            if (index == 0)
                host.addMidi (100, { 0x90, roll, 127 });
            if (index == 1)
                host.addMidi (200, c.whileBypassed);
            host.run (left.data() + index * block, right.data() + index * block, block);
        }
        // The bypassed block passed the input, which the expected takes hold where it was not played.
        const auto& wanted = c.letsGo ? letGo : heldOn;
        for (std::uint32_t i = 0; i < 3 * block; ++i)
        {
            const auto bypassed = i >= block && i < 2 * block;
            ASSERT_EQ (left[i], bypassed ? inputSample (0, i) : wanted.first[i]) << c.what << ", frame " << i;
            ASSERT_EQ (right[i], bypassed ? inputSample (1, i) : wanted.second[i]) << c.what << ", frame " << i;
        }
    }
}

TEST (Lv2Instance, PortValuesAreKeptWithinTheirRangeAndSteps)
{
    // A value written to a port and the value that must be heard in its place.
    struct Case
    {
        const juce::String* id;
        float given, played;
    };
    // The cases cover both ends of a range, rounding to whole steps and numbers that are not
    // finite. Infinity plays as 50 like NaN and is not held to the top of the range.
    const Case cases[] {
        { &kParameter_Probability, 150.0f, 100.0f }, { &kParameter_Probability, -3.0f, 0.0f },
        { &kParameter_Swing, NAN, 50.0f },           { &kParameter_Swing, INFINITY, 50.0f },
        { &kParameter_Divisions, 7.6f, 8.0f },       { &kParameter_Divisions, 1.0f, 2.0f },
        { &kParameter_RateD, 3.4f, 3.0f },           { &kParameter_Through, 0.4f, 0.0f },
        { &kParameter_Through, 0.6f, 1.0f },         { &kParameter_Pitch, -40.0f, -12.0f },
    };
    for (const auto& c : cases)
    {
        // The ID must be in the list: one that is not found would give an index past the last
        // port.
        const auto index = (int) (std::find (kParametersInHostOrder.begin(), kParametersInHostOrder.end(), *c.id)
                                  - kParametersInHostOrder.begin());
        Take take;
        take.length = 48000;
        take.seed = 9;
        take.ports = defaultValues();
        take.ports[2] = 60.0f;
        take.ports[3] = 70.0f;
        take.ports[1] = 16.0f;
        take.events.push_back ({ 0, HostPosition { 120.0, 0.0, true, true }, 4, -1, 0.0f });
        // Copied after the common ports are set and before the case's own value, so the two takes
        // differ in that value alone, and it wins if a common port is the same parameter.
        auto played = take;
        take.ports[(size_t) index] = c.given;
        played.ports[(size_t) index] = c.played;
        expectSame (renderWithEngine (played), renderWithPlugin (take, [] { return 256u; }), true,
                    c.id->toStdString() + " = " + std::to_string (c.given));
    }
}

TEST (Lv2Instance, APortCountsWhenItChangesSoAPropertySetHoldsUntilThen)
{
    // What the engine is expected to play; its events are added after the host has run.
    Take take;
    take.length = 24000;
    take.seed = 5;
    take.ports = defaultValues();
    take.ports[3] = 60.0f;
    Lv2TestHost host;
    host.restore (seedState (host, take.seed));
    for (int i = 0; i < kParameterCount; ++i)
        host.setParameter (i, take.ports[(size_t) i]);
    auto left = inputChannel (0, take.length);
    auto right = inputChannel (1, take.length);
    const auto block = 4000u;
    // Swing through the 2.1 property in the first block, the port unchanged in the second, the
    // port moved in the third.
    host.addPosition (0, 120.0, 0.0, true);
    host.addPropertySet (0, "Swing", 70.0f);
    host.run (left.data(), right.data(), block);
    // The port still holds its old value here and the host connects it as before. A plug-in that
    // took over its ports in every block would lose the property now.
    host.run (left.data() + block, right.data() + block, block);
    host.setParameter (2, 30.0f);
    host.run (left.data() + 2 * block, right.data() + 2 * block, take.length - 2 * block);

    take.events.push_back ({ 0, HostPosition { 120.0, 0.0, true, true }, 4, -1, 0.0f });
    // The property goes through the 2.1 round trip to find its played value, while the port's 30
    // below is expected just as it was written.
    take.events.push_back ({ 0, std::nullopt, 4, 2, valueAs21Played (2, 70.0f) });
    take.events.push_back ({ 2 * block, std::nullopt, 4, 2, 30.0f });
    expectSame (renderWithEngine (take), { left, right }, true, "Swing");
}

TEST (Lv2Instance, WithoutAUriMapItPlaysItsPortsAsAHostWithoutTransport)
{
    Take take;
    take.length = 30000;
    take.ports = defaultValues();
    // Every decision the same whatever the seed: every sub-step fires and repeats twice.
    take.ports[3] = 100.0f;
    take.ports[5] = 2.0f;
    take.ports[6] = 1.0f;
    Lv2TestHost::Options options;
    // Without urid:map neither a state nor a position can be given, so the instance plays with its
    // own seed and no transport. The take has no events for the same reason.
    options.mapUris = false;
    Lv2TestHost host (options);
    for (int i = 0; i < kParameterCount; ++i)
        host.setParameter (i, take.ports[(size_t) i]);
    auto left = inputChannel (0, take.length);
    auto right = inputChannel (1, take.length);
    // One frame per run, the smallest block, so whatever the instance carries from block to block
    // is carried 30000 times.
    for (std::uint32_t i = 0; i < take.length; ++i)
        host.run (left.data() + i, right.data() + i, 1);
    expectSame (renderWithEngine (take), { left, right }, true, "lv2apply's way");
}

TEST (Lv2Instance, TheStateKeepsTheSeedThePresetPathAndTheCompareSetting)
{
    Lv2TestHost first;
    auto state = first.save();
    // A string with its terminating zero, as the instance saves it; without it the byte comparison
    // below would fail.
    const auto text = [] (const std::string& s) { return std::string (s.c_str(), s.size() + 1); };
    state[lv2::kPresetPathKey] = { first.map (LV2_ATOM__String), text ("/home/someone/Quobble/User/Mine.qp") };
    state[lv2::kCompareKey] = { first.map (LV2_ATOM__String), text ("<Vandrell><Compare shown=\"B\"/></Vandrell>") };
    // The largest number that 64 bits hold, which a signed or floating-point reading would not
    // keep.
    state[lv2::kSeedKey] = { first.map (LV2_ATOM__String), text ("18446744073709551615") };

    Lv2TestHost second;
    second.restore (state);
    const auto saved = second.save();
    for (const auto* key : { lv2::kSeedKey, lv2::kPresetPathKey, lv2::kCompareKey })
    {
        ASSERT_EQ (saved.count (key), 1u) << key;
        EXPECT_EQ (saved.at (key).second, state.at (key).second) << key;
        EXPECT_EQ (second.uriOf (saved.at (key).first), LV2_ATOM__String) << key;
    }

    // A fresh instance has a seed of its own, which the state keeps.
    Lv2TestHost third;
    EXPECT_NE (third.save().at (lv2::kSeedKey).second, first.save().at (lv2::kSeedKey).second);
}

TEST (Lv2Instance, HostileStateTextChangesNothingItCannotRead)
{
    Lv2TestHost host;
    // What the state must still hold after each restore that cannot be read.
    const auto before = host.save();
    auto state = before;
    const auto stringType = host.map (LV2_ATOM__String);
    // No terminating zero, a seed too large, not digits, a wrong type, and a 2.1 string that is
    // not base64.
    state[lv2::kSeedKey] = { stringType, "18446744073709551616" };
    state[lv2::kLegacyStateKey] = { stringType, std::string ("12.@@@@", 7) };
    host.restore (state);
    EXPECT_EQ (host.save().at (lv2::kSeedKey), before.at (lv2::kSeedKey));
    // The bytes of the number 5 as an Int: a fine value, but the seed is kept as text, so the type
    // alone must rule it out.
    state[lv2::kSeedKey] = { host.map (LV2_ATOM__Int), std::string ("\x05\0\0\0", 4) };
    host.restore (state);
    EXPECT_EQ (host.save().at (lv2::kSeedKey), before.at (lv2::kSeedKey));
    state[lv2::kSeedKey] = { stringType, std::string ("12", 2) }; // unterminated but whole
    host.restore (state);
    // The zero that was missing is added when the seed is saved: two bytes came in and three go
    // out.
    EXPECT_EQ (host.save().at (lv2::kSeedKey).second, std::string ("12\0", 3));
}

namespace
{
// A state string of the 2.1 LV2, as its wrapper saved the processor's state.
std::string legacyStateOf (VandrellTemplateAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    // JUCE's own base64 form, which has the number of bytes and a dot before the data, so an
    // ordinary base64 reader would not take it.
    const auto text = block.toBase64Encoding().toStdString();
    return std::string (text.c_str(), text.size() + 1);
}
} // namespace

TEST (Lv2Instance, A21StatePlaysItsValuesAndSeedUntilThePortsChange)
{
    std::mt19937_64 random (21);
    for (int round = 0; round < 8; ++round)
    {
        // Plays the part of the 2.1 plug-in: it gives both the old state string and the values
        // expected from it.
        VandrellTemplateAudioProcessor processor;
        processor.setSeed (random());
        for (int i = 0; i < kParameterCount; ++i)
            if (random() % 2 == 0)
                if (auto* parameter = processor.parameters.getParameter (kParametersInHostOrder[(size_t) i]))
                    parameter->setValueNotifyingHost (std::uniform_real_distribution<float> (0.0f, 1.0f) (random));

        // Holds the values as the processor reads them back after setting them, with steps and
        // ranges applied, not the normalised ones that were drawn.
        Take take;
        take.length = 20000;
        take.seed = processor.getSeed();
        for (int i = 0; i < kParameterCount; ++i)
            take.ports[(size_t) i] = *processor.parameters.getRawParameterValue (kParametersInHostOrder[(size_t) i]);
        take.events.push_back ({ 0, HostPosition { 126.0, 0.0, true, true }, 4, -1, 0.0f });

        Lv2TestHost host;
        Lv2TestHost::State state;
        state[lv2::kLegacyStateKey] = { host.map (LV2_ATOM__String), legacyStateOf (processor) };
        // The ports stand at their defaults, so the restored values can come from the state alone.
        for (int i = 0; i < kParameterCount; ++i)
            host.setParameter (i, pluginParameterSpecs()[(size_t) i].defaultValue);
        host.restore (state);
        auto left = inputChannel (0, take.length);
        auto right = inputChannel (1, take.length);
        host.addPosition (0, 126.0, 0.0, true);
        host.run (left.data(), right.data(), 10000);
        // The ports stay at their defaults: the restored values play on. Then Scatter's port moves.
        host.run (left.data() + 10000, right.data() + 10000, 5000);
        host.setParameter (8, 80.0f);
        host.run (left.data() + 15000, right.data() + 15000, 5000);
        // The port moved after 10000 + 5000 frames, so the engine changes the value at 15000. The
        // other restored values play on.
        take.events.push_back ({ 15000, std::nullopt, 4, 8, 80.0f });
        expectSame (renderWithEngine (take), { left, right }, true, "round " + std::to_string (round));
        // Saved under the new key although it came in through the old state. Reading it with
        // `c_str()` leaves out the terminating zero.
        EXPECT_EQ (host.save().at (lv2::kSeedKey).second.c_str(), std::to_string (take.seed));
    }
}

namespace
{
// The "ID=value" pairs of a saved state's values not on the ports, by parameter index.
std::map<int, float> valuesNotOnPortsIn (const Lv2TestHost::State& state)
{
    std::map<int, float> values;
    const auto found = state.find (lv2::kValuesNotOnPortsKey);
    // No key means that the ports hold everything, which is an empty map and not a failure.
    if (found == state.end())
        return values;
    // `c_str()` ends the text at its zero, which would otherwise stick to the last value.
    std::istringstream words (found->second.second.c_str());
    for (std::string word; words >> word;)
    {
        const auto equals = word.find ('=');
        // Looks the ID up by name; a word whose ID is not a parameter adds nothing.
        for (int i = 0; i < kParameterCount; ++i)
            if (kParametersInHostOrder[(size_t) i].toStdString() == word.substr (0, equals))
                values[i] = std::stof (word.substr (equals + 1));
    }
    return values;
}
} // namespace

// A session of 2.1 saved again before the window wrote its values to the ports: the state keeps
// the values the ports do not hold (those of the 2.1 state and of properties, not those a port
// changed since), and they play again after a restore; a restored state without them gives each
// parameter back to its port.
TEST (Lv2Instance, ValuesThePortsDoNotHoldAreSavedAndPlayAgainAfterARestore)
{
    std::mt19937_64 random (22);
    for (int round = 0; round < 6; ++round)
    {
        VandrellTemplateAudioProcessor processor;
        processor.setSeed (random());
        for (int i = 0; i < kParameterCount; ++i)
            if (auto* parameter = processor.parameters.getParameter (kParametersInHostOrder[(size_t) i]))
                parameter->setValueNotifyingHost (std::uniform_real_distribution<float> (0.0f, 1.0f) (random));
        PlainValues expected {};
        for (int i = 0; i < kParameterCount; ++i)
            expected[(size_t) i] = *processor.parameters.getRawParameterValue (kParametersInHostOrder[(size_t) i]);

        // The session's instance: the 2.1 state, then one port moved and one property set.
        const auto moved = (int) (random() % kParameterCount);
        auto property = (int) (random() % kParameterCount);
        if (property == moved)
            property = (property + 1) % kParameterCount;
        // A port counts when it changes.
        auto movedTo = randomValue (random, moved);
        // A port left at its old value would not count as moved, and the restored value would play
        // on, so the draw is repeated until it differs from the default.
        while (movedTo == pluginParameterSpecs()[(size_t) moved].defaultValue)
            movedTo = randomValue (random, moved);
        const auto propertyTo = randomValue (random, property);
        Lv2TestHost first;
        Lv2TestHost::State legacy;
        legacy[lv2::kLegacyStateKey] = { first.map (LV2_ATOM__String), legacyStateOf (processor) };
        for (int i = 0; i < kParameterCount; ++i)
            first.setParameter (i, pluginParameterSpecs()[(size_t) i].defaultValue);
        first.restore (legacy);
        // Silence is enough: these runs are there to make the instance take in its values, and
        // their sound is not compared.
        std::vector<float> left (512), right (512);
        // A run with the ports at their defaults comes first, so that the move of the port before
        // the next run is a change.
        first.run (left.data(), right.data(), 512);
        first.setParameter (moved, movedTo);
        first.addPropertySet (100, pluginParameterSpecs()[(size_t) property].id.toStdString(), propertyTo);
        first.run (left.data(), right.data(), 512);
        expected[(size_t) moved] = movedTo;
        expected[(size_t) property] = valueAs21Played (property, propertyTo);
        const auto saved = first.save();

        const auto what = "round " + std::to_string (round) + ": port " + std::to_string (moved) + ", property "
                          + std::to_string (property);
        // The parameters whose expected value differs from what their port holds. The moved one is
        // left out, since its port has the new value, and so are those that happen to equal the
        // default.
        std::map<int, float> notOnPorts;
        for (int i = 0; i < kParameterCount; ++i)
            if (i != moved && expected[(size_t) i] != pluginParameterSpecs()[(size_t) i].defaultValue)
                notOnPorts[i] = expected[(size_t) i];
        // Compared exactly, so the saved text must have enough digits to give back the same float.
        EXPECT_EQ (valuesNotOnPortsIn (saved), notOnPorts) << what;

        // The session reopened: the ports as the host saved them, the state restored.
        Take take;
        take.length = 20000;
        take.seed = processor.getSeed();
        // The engine gets the expected values as ports from the start. The plug-in has them in two
        // places, its ports and the restored state, and must play the same.
        take.ports = expected;
        take.events.push_back ({ 0, HostPosition { 120.0, 0.0, true, true }, 4, -1, 0.0f });
        Lv2TestHost second;
        for (int i = 0; i < kParameterCount; ++i)
            second.setParameter (i, first.parameter (i));
        second.restore (saved);
        auto playedLeft = inputChannel (0, take.length);
        auto playedRight = inputChannel (1, take.length);
        second.addPosition (0, 120.0, 0.0, true);
        second.run (playedLeft.data(), playedRight.data(), take.length);
        expectSame (renderWithEngine (take), { playedLeft, playedRight }, true, what + ", reopened");
        // Still the same state after restoring and playing it, so a session can be opened and
        // saved repeatedly without its values drifting.
        EXPECT_EQ (second.save(), saved) << what;

        // A state without them: the ports play again.
        auto fresh = saved;
        fresh.erase (lv2::kValuesNotOnPortsKey);
        second.restore (fresh);
        for (int i = 0; i < kParameterCount; ++i)
            take.ports[(size_t) i] = first.parameter (i);
        auto portsLeft = inputChannel (0, take.length);
        auto portsRight = inputChannel (1, take.length);
        // The instance has already played. It must start afresh, because the expected sound comes
        // from a new engine.
        second.reactivate();
        second.addPosition (0, 120.0, 0.0, true);
        second.run (portsLeft.data(), portsRight.data(), take.length);
        expectSame (renderWithEngine (take), { portsLeft, portsRight }, true, what + ", without them");
        EXPECT_EQ (second.save().count (lv2::kValuesNotOnPortsKey), 0u) << what;
    }
}

TEST (Lv2Instance, ValuesNotOnPortsThatCannotBeReadAreLeftOut)
{
    Lv2TestHost host;
    for (int i = 0; i < kParameterCount; ++i)
        host.setParameter (i, pluginParameterSpecs()[(size_t) i].defaultValue);
    auto state = host.save();
    // Not numbers, too large for a float, without an ID, NaN, with letters behind the number, an
    // unknown ID and no value at all: these are left out. The last two words can be read but are
    // out of range: Divisions, index 5, is held to 32 and Reverse, index 12, to 100.
    const std::string text = "Swing=abc Tone=1e999 =5 Pitch=nan Decay=12x Unknown=3 Divisions Divisions=40 Reverse=150";
    state[lv2::kValuesNotOnPortsKey] = { host.map (LV2_ATOM__String), std::string (text.c_str(), text.size() + 1) };
    host.restore (state);
    std::vector<float> left (256), right (256);
    host.run (left.data(), right.data(), 256);
    // Within their ranges, as ports would be.
    const std::map<int, float> read { { 5, 32.0f }, { 12, 100.0f } };
    EXPECT_EQ (valuesNotOnPortsIn (host.save()), read);
}

TEST (Lv2Instance, TheSavedSessionOf20RestoresItsValues)
{
    std::ifstream file (QUOBBLE_SESSION20_LV2_STATE);
    std::stringstream text;
    text << file.rdbuf();
    const auto ttl = text.str();
    const auto start = ttl.find ("StateString> \"");
    // Also fails when the file could not be opened, as the text is then empty.
    ASSERT_NE (start, std::string::npos);
    const auto from = start + std::strlen ("StateString> \"");
    // Takes what stands between the quotes, up to the next one.
    const auto legacy = ttl.substr (from, ttl.find ('"', from) - from);

    VandrellTemplateAudioProcessor processor;
    juce::MemoryBlock block;
    ASSERT_TRUE (block.fromBase64Encoding (legacy));
    // The processor reads the same string, and what it makes of it is what the LV2 instance must
    // play.
    processor.setStateInformation (block.getData(), (int) block.getSize());

    Take take;
    take.length = 30000;
    take.seed = processor.getSeed();
    for (int i = 0; i < kParameterCount; ++i)
        take.ports[(size_t) i] = *processor.parameters.getRawParameterValue (kParametersInHostOrder[(size_t) i]);
    take.events.push_back ({ 0, HostPosition { 120.0, 0.0, true, true }, 4, -1, 0.0f });
    // If the session held only defaults, an instance that restored nothing would pass as well.
    EXPECT_NE (take.ports, defaultValues());

    Lv2TestHost host;
    Lv2TestHost::State state;
    // The text in the file has no terminating zero, so it is added for the string atom.
    state[lv2::kLegacyStateKey] = { host.map (LV2_ATOM__String), legacy + '\0' };
    for (int i = 0; i < kParameterCount; ++i)
        host.setParameter (i, pluginParameterSpecs()[(size_t) i].defaultValue);
    host.restore (state);
    auto left = inputChannel (0, take.length);
    auto right = inputChannel (1, take.length);
    host.addPosition (0, 120.0, 0.0, true);
    host.run (left.data(), right.data(), take.length);
    expectSame (renderWithEngine (take), { left, right }, true, "session of 2.0");
}

TEST (Lv2Instance, RunsWithoutAllocatingLockingOrMapping)
{
    if (! AllocationCounter::isAvailable())
        GTEST_SKIP() << "the sanitizers own the allocator";
    Lv2TestHost::Options options;
    options.inPlace = true; // the host itself copies nothing
    options.uri = lv2::kNotesPluginUri;
    Lv2TestHost host (options);
    std::vector<float> left (4096, 0.1f), right (4096, -0.1f);
    for (int i = 0; i < kParameterCount; ++i)
        host.setParameter (i, pluginParameterSpecs()[(size_t) i].defaultValue);
    host.setParameter (11, 7.0f); // pitched repeats read through the band-limited reader
    host.setParameter (1, 32.0f);
    host.addPosition (0, 133.0, 0.0, true);
    // A first run outside the count; the blocks below are measured on an instance that is already
    // playing.
    host.run (left.data(), right.data(), 512);
    auto& keyboard = keyboardOf (host);
    std::mt19937 random (4099);
    for (int block = 0; block < 50; ++block)
    {
        host.addPosition (17, 133.0, 0.25 * block, true);
        host.addPropertySet (300, "Scatter", 40.0f);
        // A new port value with every block, so taking in a change is counted too.
        host.setParameter (3, (float) (block % 100));
        // A sequence full of notes (some blocks more than the instance keeps): presses, releases
        // and all notes off in the octave and around it, and the window's keys.
        const auto baseNote = 30 + block % 3;
        const auto notes = block % 10 == 5 ? 2000 : 300;
        for (int i = 0; i < notes; ++i)
        {
            // Frames rise by one with each message, as a sequence must be in order of time.
            const auto frame = (std::uint32_t) std::min (300 + i, 4095);
            const auto key = (std::uint8_t) (baseNote - 2 + (int) (random() % 16));
            // Three messages in eight end notes and the other five press keys.
            switch (random() % 8)
            {
                case 0: host.addMidi (frame, { 0x80, key, 0 }); break;
                case 1: host.addMidi (frame, { 0x90, key, 0 }); break;
                case 2: host.addMidi (frame, { 0xb0, 123, 0 }); break;
                default: host.addMidi (frame, { 0x90, key, (std::uint8_t) (1 + random() % 127) }); break;
            }
        }
        // Changed between the runs, so the next run has to take over new settings and keys while
        // it is counted.
        keyboard.setSettings ({ baseNote, block % 4 != 0 });
        for (int key = 0; key < kGestureCount; ++key)
            if (random() % 2 == 0)
                keyboard.pressKey (key);
            else
                keyboard.releaseKey (key);
        // Made after the events are queued and the keys set, so that preparing a block is not
        // counted, just the run itself.
        AllocationCounter counter;
        // Switches between a long block and a block of one frame, where the position, the property
        // and the notes all carry frames past its end.
        host.run (left.data(), right.data(), block % 2 == 0 ? 4096u : 1u);
        ASSERT_EQ (counter.allocations(), 0u);
        ASSERT_EQ (counter.frees(), 0u);
        ASSERT_EQ (counter.locks(), 0u);
        ASSERT_EQ (counter.mappings(), 0u);
    }
}

TEST (Lv2Instance, BypassedItPassesTheInputAndReportsNoLatencyAndNoMessages)
{
    Lv2TestHost host;
    for (int i = 0; i < kParameterCount; ++i)
        host.setParameter (i, pluginParameterSpecs()[(size_t) i].defaultValue);
    const auto length = 9000u;
    auto left = inputChannel (0, length);
    auto right = inputChannel (1, length);
    host.addPosition (0, 120.0, 0.0, true);
    host.run (left.data(), right.data(), 3000);
    EXPECT_EQ (host.latency(), 0.0f);
    EXPECT_EQ (host.uriOf (host.notification().type), LV2_ATOM__Sequence);
    // An atom sequence counts its body header in its size, so a size of just the header means
    // there are no events in it.
    EXPECT_EQ (host.notification().size, sizeof (LV2_Atom_Sequence_Body));

    host.setEnabled (false);
    auto bypassedLeft = inputChannel (0, length);
    auto bypassedRight = inputChannel (1, length);
    host.run (bypassedLeft.data() + 3000, bypassedRight.data() + 3000, 3000);
    // Exact from the first bypassed frame on: the switch has no fade from the engine's sound to
    // the input.
    for (auto i = 3000u; i < 6000u; ++i)
    {
        ASSERT_EQ (bypassedLeft[i], inputSample (0, i)) << i;
        ASSERT_EQ (bypassedRight[i], inputSample (1, i)) << i;
    }
}

// The fuzzer's seeds and findings, replayed: each state restores to finite sound, and what the
// instance then saves restores into a new one that saves it again unchanged.
TEST (Lv2Instance, EveryStateOfTheFuzzCorpusRestoresAndSavesAgainUnchanged)
{
    const auto files = juce::File (QUOBBLE_LV2_STATE_CORPUS)
                           .findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no);
    // A wrong folder would give an empty list, and the loop would pass without testing anything.
    ASSERT_GE (files.size(), 5);
    for (const auto& file : files)
    {
        // Adds the file's name to any failure below, which would otherwise not tell the files
        // apart.
        SCOPED_TRACE (file.getFileName().toStdString());
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        Lv2TestHost host;
        Lv2TestHost::State state;
        for (const auto& field :
             fuzz::lv2StateFields (static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize()))
            state[field.key] = { host.map (field.type.c_str()), field.value };
        host.restore (state);
        for (int i = 0; i < kParameterCount; ++i)
            host.setParameter (i, pluginParameterSpecs()[(size_t) i].defaultValue);
        auto left = inputChannel (0, 2048);
        auto right = inputChannel (1, 2048);
        host.run (left.data(), right.data(), 2048);
        // A value read from a state could turn the sound into NaN or infinity, and either would
        // fail here.
        for (size_t i = 0; i < left.size(); ++i)
            ASSERT_TRUE (std::isfinite (left[i]) && std::isfinite (right[i])) << i;

        // The file itself may hold what the instance drops or corrects, so the comparison starts
        // with the first save: from there on, restoring and saving must change nothing.
        const auto saved = host.save();
        Lv2TestHost copy;
        copy.restore (saved);
        EXPECT_EQ (copy.save(), saved);
    }
}
