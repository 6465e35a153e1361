/*
 * Runs the engine between an LV2 host's ports and keeps its state. Each run takes the port values,
 * copies the input to the outputs, gathers the notes and plays the block in place, in pieces cut
 * where the host reports its transport. Values from ports, 2.1 properties and restored states all
 * end up in `playing`; the ones that did not come from a port are marked, published through
 * atomics for save() and, after a restore, left for the window. restore() writes what run() reads
 * without a lock, so the two must not overlap, as LV2 itself requires of hosts.
 */
#include "lv2/Lv2Instance.h"

#include "parameters/ParameterFactory.h"
#include "parameters/StateFormat.h"
#include "plugin/PluginProcessor.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/time/time.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

namespace vandrell::lv2
{
namespace
{
// Without a word from the host; a longer block is processed in pieces.
constexpr int kDefaultMaximumBlock = 4096;

// A float's bits, so that a port holding NaN compares equal to itself.
std::uint32_t bitsOf (float value)
{
    // Copying the bytes is the well-defined way to see a float's bits. The comparison is stricter
    // than one of floats: 0.0 and -0.0 count as different.
    std::uint32_t bits = 0;
    std::memcpy (&bits, &value, sizeof bits);
    return bits;
}

const void* featureData (const LV2_Feature* const* features, const char* uri)
{
    // LV2 ends the feature array with a null pointer. The test of `feature` itself covers a host
    // that passes no array at all.
    for (auto* const* feature = features; feature != nullptr && *feature != nullptr; ++feature)
        if (std::strcmp ((*feature)->URI, uri) == 0)
            return (*feature)->data;
    return nullptr;
}

int maximumBlockFrom (const LV2_Feature* const* features, const LV2_URID_Map& map)
{
    const auto* options = static_cast<const LV2_Options_Option*> (featureData (features, LV2_OPTIONS__options));
    if (options == nullptr)
        return kDefaultMaximumBlock;
    const auto maxBlock = map.map (map.handle, LV2_BUF_SIZE__maxBlockLength);
    const auto intType = map.map (map.handle, LV2_ATOM__Int);
    // The option array ends at key 0. An entry of another type or size, or with a value of 0 or
    // less, is passed over and the search goes on. A large maximum is cut to 65536, so 100000
    // gives 65536, which bounds what the engine is prepared for.
    for (auto* option = options; option->key != 0; ++option)
        if (option->key == maxBlock && option->type == intType && option->size == sizeof (int32_t))
            if (const auto value = *static_cast<const int32_t*> (option->value); value > 0)
                return std::min (value, 1 << 16);
    return kDefaultMaximumBlock;
}
} // namespace

Lv2Instance::Urids::Urids (const LV2_URID_Map* map)
{
    // Without a map (lv2apply offers none) every URID is 0, which no event or state key carries.
    const auto urid = [map] (const char* uri) { return map != nullptr ? map->map (map->handle, uri) : LV2_URID {}; };
    atomBlank = urid (LV2_ATOM__Blank);
    atomObject = urid (LV2_ATOM__Object);
    atomFloat = urid (LV2_ATOM__Float);
    atomDouble = urid (LV2_ATOM__Double);
    atomInt = urid (LV2_ATOM__Int);
    atomLong = urid (LV2_ATOM__Long);
    atomString = urid (LV2_ATOM__String);
    atomSequence = urid (LV2_ATOM__Sequence);
    atomUrid = urid (LV2_ATOM__URID);
    timePosition = urid (LV2_TIME__Position);
    timeSpeed = urid (LV2_TIME__speed);
    timeBar = urid (LV2_TIME__bar);
    timeBarBeat = urid (LV2_TIME__barBeat);
    timeBeat = urid (LV2_TIME__beat);
    timeBeatUnit = urid (LV2_TIME__beatUnit);
    timeBeatsPerBar = urid (LV2_TIME__beatsPerBar);
    timeBeatsPerMinute = urid (LV2_TIME__beatsPerMinute);
    patchSet = urid (LV2_PATCH__Set);
    patchProperty = urid (LV2_PATCH__property);
    patchValue = urid (LV2_PATCH__value);
    midiEvent = urid (LV2_MIDI__MidiEvent);
    atomBool = urid (LV2_ATOM__Bool);
    seedKey = urid (kSeedKey);
    presetPathKey = urid (kPresetPathKey);
    compareKey = urid (kCompareKey);
    valuesNotOnPortsKey = urid (kValuesNotOnPortsKey);
    legacyStateKey = urid (kLegacyStateKey);
    gestureBaseNoteKey = urid (kGestureBaseNoteKey);
    gesturesQuantisedKey = urid (kGesturesQuantisedKey);
    const auto& specs = pluginParameterSpecs();
    // The index is the parameter's place in the specs, here and in `playing`, `ranges` and the
    // ports, so one number names a parameter throughout. The property URIs are built on kPluginUri
    // in both plug-ins.
    for (size_t i = 0; i < specs.size(); ++i)
        legacyProperties[i] = urid ((juce::String (kPluginUri) + ":" + specs[i].id).toRawUTF8());
}

Lv2Instance* Lv2Instance::create (double sampleRate, const LV2_Feature* const* features, bool takesNotes)
{
    const auto* map = static_cast<const LV2_URID_Map*> (featureData (features, LV2_URID__map));
    // isfinite turns away NaN, which would pass the comparison with 1.0. nullptr tells the host
    // that there is no instance, and the nothrow new below gives the same answer when memory for
    // the object runs out.
    if (! std::isfinite (sampleRate) || sampleRate < 1.0)
        return nullptr;
    const auto maximumBlock = map != nullptr ? maximumBlockFrom (features, *map) : kDefaultMaximumBlock;
    return new (std::nothrow) Lv2Instance (sampleRate, map, maximumBlock, takesNotes);
}

Lv2Instance::Lv2Instance (double sampleRate, const LV2_URID_Map* map, int maximumBlockSize, bool withNotes)
    : urids (map),
      engine (freshSeed()),
      takesNotes (withNotes)
{
    const auto& specs = pluginParameterSpecs();
    for (size_t i = 0; i < specs.size(); ++i)
    {
        ranges[i] = { specs[i].minimum, specs[i].maximum, specs[i].defaultValue,
                      specs[i].kind == ParameterKind::integer, specs[i].kind == ParameterKind::toggle };
        // What a parameter plays until its port is connected and read, or a state is restored.
        playing[i] = specs[i].defaultValue;
        parameters21[i] = createParameter (specs[i]);
        savedNotOnPorts[i].store (specs[i].defaultValue);
    }
    engine.prepare ((float) sampleRate, maximumBlockSize);
}

Lv2Instance::~Lv2Instance() = default;

// Only keeps the pointers. The host may reconnect a port or change what it holds between runs, so
// values are read in run() and not here.
void Lv2Instance::connect (std::uint32_t port, void* data)
{
    switch (port)
    {
        case audioIn1: inputs[0] = static_cast<const float*> (data); return;
        case audioIn2: inputs[1] = static_cast<const float*> (data); return;
        case audioOut1: outputs[0] = static_cast<float*> (data); return;
        case audioOut2: outputs[1] = static_cast<float*> (data); return;
        case control: controlPort = data; return;
        case noteInput:
            if (takesNotes)
                notesPort = static_cast<const LV2_Atom_Sequence*> (data);
            return;
        case notification: notificationPort = static_cast<LV2_Atom_Sequence*> (data); return;
        case latency: latencyPort = static_cast<float*> (data); return;
        case freeWheeling: return;
        case enabled: enabledPort = static_cast<const float*> (data); return;
        default: break;
    }
    // The parameter ports lie in one unbroken row in the order of the specs: port firstParameter +
    // 3 becomes parameterPorts[3]. A port number outside the row is ignored.
    if (port >= firstParameter && port < firstParameter + kParameterCount)
        parameterPorts[port - firstParameter] = static_cast<const float*> (data);
}

// Resets the engine alone; the connected ports, the values played and the last reported transport
// stay as they are.
void Lv2Instance::activate() { engine.reset(); }

float Lv2Instance::portValueFor (int parameter, float value) const
{
    const auto& range = ranges[(size_t) parameter];
    // Must come first: std::clamp gives NaN back unchanged, and an infinity would otherwise become
    // one end of the range.
    if (! std::isfinite (value))
        return range.defaultValue;
    if (range.toggle)
        return value >= 0.5f ? 1.0f : 0.0f;
    if (range.whole)
        value = std::round (value);
    // Clamping after rounding keeps the result in range: with a maximum of 8, both 8.4 and 9 give
    // 8.
    return std::clamp (value, range.minimum, range.maximum);
}

void Lv2Instance::readPorts()
{
    for (size_t i = 0; i < parameterPorts.size(); ++i)
    {
        // A parameter without a connected port keeps what it plays.
        if (parameterPorts[i] == nullptr)
            continue;
        const auto value = *parameterPorts[i];
        // Bits, so that a port holding NaN does not count as changing at every run.
        const auto changed = ! portSeen[i] || bitsOf (value) != bitsOf (portsSeen[i]);
        portsSeen[i] = value;
        portSeen[i] = true;
        // After a restore that set 0.7 while the port holds 0.5, takeAsSeen records the 0.5 and
        // 0.7 goes on playing; the port takes over once it moves, say to 0.6. With ifChanged, a
        // port seen for the first time counts as changed.
        if (nextRead[i] == NextRead::play || (changed && nextRead[i] == NextRead::ifChanged))
        {
            playing[i] = portValueFor ((int) i, value);
            notOnPort[i] = false;
        }
    }
    // What restore() asked for holds for a single run.
    nextRead.fill (NextRead::ifChanged);
}

void Lv2Instance::publishValuesNotOnPorts()
{
    // One bit for each parameter, so parameters 0 and 3 give 9. The mask has room for 32
    // parameters; more would need a wider type here, in save() and in the atomic.
    std::uint32_t mask = 0;
    for (size_t i = 0; i < playing.size(); ++i)
    {
        // A value its port holds after all needs no saving.
        if (! notOnPort[i] || (portSeen[i] && portValueFor ((int) i, portsSeen[i]) == playing[i]))
            continue;
        savedNotOnPorts[i].store (playing[i], std::memory_order_relaxed);
        mask |= 1u << i;
    }
    // Stored last and with release order: a save() that loads this mask with acquire order also
    // sees the values written before it, never a bit whose value is still missing.
    savedNotOnPortsMask.store (mask, std::memory_order_release);
}

namespace
{
// The body read byte by byte: an atom in a sequence is aligned to 8 bytes, but hosts' buffers need
// not be.
template <typename Number>
std::optional<double> bodyOf (const LV2_Atom* atom)
{
    // A body shorter than its type claims is refused, so the copy stays inside the atom.
    if (atom->size < sizeof (Number))
        return std::nullopt;
    Number value {};
    std::memcpy (&value, LV2_ATOM_BODY_CONST (atom), sizeof (Number));
    return (double) value;
}

std::optional<double> numberIn (const LV2_Atom* atom, const LV2_URID (&types)[4])
{
    // The types come in the order float, double, int, long, as both callers list them. A missing
    // atom, another type, a short body, NaN and infinity all give nullopt, so callers have one
    // case to test.
    if (atom == nullptr)
        return std::nullopt;
    std::optional<double> value;
    if (atom->type == types[0])
        value = bodyOf<float> (atom);
    else if (atom->type == types[1])
        value = bodyOf<double> (atom);
    else if (atom->type == types[2])
        value = bodyOf<int32_t> (atom);
    else if (atom->type == types[3])
        value = bodyOf<int64_t> (atom);
    return value.has_value() && std::isfinite (*value) ? value : std::nullopt;
}
} // namespace

const LV2_Atom_Object_Body* Lv2Instance::objectIn (const LV2_Atom_Event& event) const
{
    const auto type = event.body.type;
    // Type 0 is refused first: without urid:map the object URIDs are 0 too and would match it.
    // Blank is the older type for the same layout. The size test guarantees that callers can read
    // `otype`.
    if (type == 0 || (type != urids.atomObject && type != urids.atomBlank)
        || event.body.size < sizeof (LV2_Atom_Object_Body))
        return nullptr;
    return static_cast<const LV2_Atom_Object_Body*> (LV2_ATOM_BODY_CONST (&event.body));
}

float Lv2Instance::valueAs21Played (int parameter, float value)
{
    // The parameter object serves as a converter only; the engine plays from `playing`. The way
    // through the normalised value can change the last bits of a float, so storing `value`
    // directly could sound different from 2.1.
    auto& held = *parameters21[(size_t) parameter];
    held.setValue (held.convertTo0to1 (value));
    return held.convertFrom0to1 (held.getValue());
}

void Lv2Instance::applyPropertySet (const LV2_Atom_Event& event)
{
    const auto* object = objectIn (event);
    if (object == nullptr || object->otype != urids.patchSet)
        return;
    const LV2_URID numbers[4] { urids.atomFloat, urids.atomDouble, urids.atomInt, urids.atomLong };
    const LV2_Atom* property = nullptr;
    const LV2_Atom* value = nullptr;
    // The call sets only the pointers whose keys it finds, so both start as null, and the closing
    // 0 ends its list of keys.
    lv2_atom_object_body_get (event.body.size, object, urids.patchProperty, &property, urids.patchValue, &value, 0);
    if (property == nullptr || property->type != urids.atomUrid || property->size < sizeof (LV2_URID))
        return;
    const auto key = ((const LV2_Atom_URID*) property)->body;
    const auto number = numberIn (value, numbers);
    // A key that is none of the 2.1 properties, or a value that is not a finite number, changes
    // nothing.
    for (size_t i = 0; i < urids.legacyProperties.size(); ++i)
        if (urids.legacyProperties[i] == key && number.has_value())
        {
            playing[i] = valueAs21Played ((int) i, (float) *number);
            // Without this mark, publishValuesNotOnPorts() would leave the value out of a saved
            // state. readPorts() clears it when the port next changes.
            notOnPort[i] = true;
        }
}

bool Lv2Instance::readPosition (const LV2_Atom_Event& event, HostPosition& position)
{
    const auto* object = objectIn (event);
    if (object == nullptr || object->otype != urids.timePosition)
        return false;
    const auto size = event.body.size;
    const LV2_URID numbers[4] { urids.atomFloat, urids.atomDouble, urids.atomInt, urids.atomLong };

    const LV2_Atom *speed = nullptr, *bar = nullptr, *barBeat = nullptr, *beat = nullptr, *beatUnit = nullptr,
                   *beatsPerBar = nullptr, *bpm = nullptr;
    lv2_atom_object_body_get (size, object, urids.timeSpeed, &speed, urids.timeBar, &bar, urids.timeBarBeat, &barBeat,
                              urids.timeBeat, &beat, urids.timeBeatUnit, &beatUnit, urids.timeBeatsPerBar, &beatsPerBar,
                              urids.timeBeatsPerMinute, &bpm, 0);

    // Hosts may send only what changed: an event with just a speed keeps the last tempo. The
    // musical position is not carried over, since it is worked out anew below.
    position = lastPosition;
    // Beats are counted in the meter's unit; the engine counts quarter notes.
    const auto unit = numberIn (beatUnit, numbers);
    // In 6/8 the unit is 8 and a beat is 4 / 8 = 0.5 quarter notes, so 120 beats per minute become
    // a tempo of 60. Without a usable unit a beat counts as a quarter note.
    const auto quartersPerBeat = unit.has_value() && *unit >= 1.0 ? 4.0 / *unit : 1.0;
    if (const auto tempo = numberIn (bpm, numbers); tempo.has_value() && *tempo > 0.0 && std::isfinite ((float) *tempo))
        position.tempo = *tempo * quartersPerBeat;
    if (const auto playingSpeed = numberIn (speed, numbers); playingSpeed.has_value())
        position.playing = *playingSpeed != 0.0;

    auto beats = numberIn (beat, numbers);
    if (! beats.has_value())
    {
        const auto bars = numberIn (bar, numbers);
        const auto inBar = numberIn (barBeat, numbers);
        const auto perBar = numberIn (beatsPerBar, numbers);
        // Used only when the event has no running beat count. Bar 2 with 4 beats to the bar and
        // 1.5 beats into it gives 2 * 4 + 1.5 = 9.5 beats.
        if (bars.has_value() && inBar.has_value() && perBar.has_value())
            beats = *bars * *perBar + *inBar;
    }
    // An event without beats clears the musical position rather than repeating an old one, and a
    // product that overflows counts as none.
    position.hasMusicalPosition = beats.has_value() && std::isfinite (*beats * quartersPerBeat);
    position.quarterNotes = position.hasMusicalPosition ? *beats * quartersPerBeat : 0.0;
    lastPosition = position;
    positionReported = true;
    return true;
}

void Lv2Instance::readNotes (const LV2_Atom_Sequence* sequence, std::uint32_t frames, bool bypassed)
{
    noteCount = 0;
    nextNote = 0;
    // Both uses below share this walk; the callback returns false to end it early. Events that are
    // not MIDI, and messages noteOfMidi makes no note of, are passed over.
    const auto forEachNote = [this, sequence] (auto&& use)
    {
        // Without urid:map no event is MIDI.
        if (sequence == nullptr || urids.midiEvent == 0)
            return;
        LV2_ATOM_SEQUENCE_FOREACH (sequence, event)
        {
            if (event->body.type != urids.midiEvent)
                continue;
            if (const auto note = noteOfMidi (static_cast<const std::uint8_t*> (LV2_ATOM_BODY_CONST (&event->body)),
                                              (int) std::min<std::uint32_t> (event->body.size, 3)))
                if (! use (*note, event->time.frames))
                    return;
        }
    };

    if (bypassed)
    {
        // The engine does not run, so the window's keys wait for it; a key whose note ends now would
        // stay down, so every key is let go when it runs again.
        const auto baseNote = engine.getGestureSettings().baseNote;
        forEachNote (
            [this, baseNote] (const NoteEvent& note, int64_t)
            {
                // Once set, this stays set through later bypassed blocks. Only all-notes-off and
                // the end of a note that belongs to a gesture count; notes that begin during
                // bypass are dropped.
                releaseAfterBypass = releaseAfterBypass
                                     || (note.velocity == 0
                                         && (note.note == NoteEvent::kAllNotesOff
                                             || gestureOf (note.note, baseNote) >= 0));
                return true;
            });
        return;
    }

    // The release goes ahead of everything else at sample 0, so that it cannot let go of keys
    // pressed in this same block. The exchange makes it happen once.
    if (std::exchange (releaseAfterBypass, false))
        notes[(size_t) noteCount++] = { 0, NoteEvent::kAllNotesOff, 0 };
    noteCount += keyboard.keys.takeChanges (notes.data() + noteCount, engine.getGestureSettings().baseNote);
    // In the sequence's order; a frame out of it or past the block plays with the note before.
    int64_t last = 0;
    forEachNote (
        [&] (NoteEvent note, int64_t frame)
        {
            if (noteCount == kMaxNotes)
                return false;
            // In a block of 64 frames, events at 10, 5 and 70 play at 10, 10 and 63.
            // processFrames() relies on this rising order. run() has already returned when
            // `frames` is 0, so the upper limit is at least 0.
            last = std::clamp<int64_t> (frame, last, (int64_t) frames - 1);
            note.sample = (int) last;
            notes[(size_t) noteCount++] = note;
            return true;
        });
}

void Lv2Instance::processFrames (std::uint32_t start, std::uint32_t end, const std::optional<HostPosition>& position)
{
    // A position at the block's last boundary leaves nothing to play after it.
    if (end <= start)
        return;
    // The input counts as stereo only when both second ports are connected. One input with two
    // outputs is handed over as one channel in and two out.
    const bool stereoIn = inputs[1] != nullptr && outputs[1] != nullptr;
    float* channels[2] { outputs[0] + start, outputs[1] != nullptr ? outputs[1] + start : nullptr };
    const AudioChannels audio { channels, stereoIn ? 2 : 1, outputs[1] != nullptr ? 2 : 1, (int) (end - start) };
    // The notes of these frames, counted from the first.
    const auto first = nextNote;
    // `nextNote` carries on from the previous piece, so pieces must be played in order and without
    // gaps. If the block is cut at 100, a note at 130 waits for the second piece and becomes 30
    // there. The samples are rewritten in place, which works because each note is played once.
    for (; nextNote < noteCount && notes[(size_t) nextNote].sample < (int) end; ++nextNote)
        notes[(size_t) nextNote].sample -= (int) start;
    engine.process (audio, engineParametersFrom (playing), position, { notes.data() + first, nextNote - first });
}

void Lv2Instance::writeOutputPorts()
{
    // run() calls this before its early return, so a host that runs 0 frames still gets its
    // answer.
    if (latencyPort != nullptr)
        *latencyPort = 0.0f;
    // An empty sequence, where the host gave room for one.
    if (notificationPort != nullptr && urids.atomSequence != 0
        && notificationPort->atom.size >= sizeof (LV2_Atom_Sequence_Body))
    {
        notificationPort->atom.type = urids.atomSequence;
        // On entry the size is the room the host offers, on return what was written: the
        // sequence's header with no events. The host sets it again before the next run.
        notificationPort->atom.size = sizeof (LV2_Atom_Sequence_Body);
        notificationPort->body.unit = 0;
        notificationPort->body.pad = 0;
    }
}

void Lv2Instance::run (std::uint32_t frames)
{
    // Ahead of the early return, so that a run of 0 frames still takes new port values.
    readPorts();
    writeOutputPorts();
    if (frames == 0 || inputs[0] == nullptr || outputs[0] == nullptr)
        return;

    // The engine works in place on the outputs; a host may pass an input crossed with an output.
    const auto copy = [frames] (const float* from, float* to)
    {
        if (from != nullptr && to != nullptr && from != to)
            std::memmove (to, from, frames * sizeof (float));
    };
    const bool stereoIn = inputs[1] != nullptr && outputs[1] != nullptr;
    if (stereoIn && inputs[1] == outputs[0])
    {
        copy (inputs[1], outputs[1]);
        copy (inputs[0], outputs[0]);
    }
    else
    {
        copy (inputs[0], outputs[0]);
        // Without a stereo input the second output gets the signal just copied to the first, so
        // this copy has to come second.
        copy (stereoIn ? inputs[1] : outputs[0], outputs[1]);
    }

    // Written as a negation so that NaN counts as bypassed. Without a connected port the plug-in
    // is enabled.
    const bool bypassed = enabledPort != nullptr && ! (*enabledPort >= 0.5f);
    readNotes (notesPort, frames, bypassed);
    std::uint32_t done = 0;
    // Hosts report the transport when it changes. A playing song counts on by itself; a stopped
    // one keeps the tempo last reported, which the engine would otherwise take as a host's silence.
    const auto unreported = [this]
    { return positionReported && ! lastPosition.playing ? std::optional<HostPosition> (lastPosition) : std::nullopt; };
    auto position = unreported();
    if (const auto* sequence = static_cast<const LV2_Atom_Sequence*> (controlPort); sequence != nullptr)
    {
        // The 2.1 interface played a property set from the start of the block it came in, and
        // Ardour sends the value of a property's automation for a block's start at the block's last
        // frame: so the lanes of old sessions play as they were made.
        LV2_ATOM_SEQUENCE_FOREACH (sequence, event) { applyPropertySet (*event); }
        // A second walk, because each property must be in `playing` before the first frame is
        // processed. With positions at 0 and 100 in a block of 256, nothing is played before the
        // first; frames 0 to 99 then play with it and 100 to 255 with the second.
        LV2_ATOM_SEQUENCE_FOREACH (sequence, event)
        {
            const auto* object = objectIn (*event);
            if (object == nullptr || object->otype != urids.timePosition)
                continue;
            // The lower limit is what has been played already: an event out of order takes effect
            // there instead of going back, and one past the block takes effect at its end.
            const auto at = (std::uint32_t) std::clamp<int64_t> (event->time.frames, done, frames);
            // Everything before the position plays with what held before it.
            if (at > done && ! bypassed)
            {
                processFrames (done, at, position);
                // A reported position belongs to the frame it came at, so it goes to the engine
                // with one piece and is not repeated for the next.
                position = unreported();
                done = at;
            }
            HostPosition reported;
            if (readPosition (*event, reported))
                position = reported;
        }
    }
    // Bypassed, the input passes as it is; the transport and the properties are still followed.
    if (! bypassed)
        processFrames (done, frames, position);
    publishValuesNotOnPorts();
}

namespace
{
// JUCE's text form of a binary block, as the 2.1 state holds one: its byte count, a dot, then six
// bits a character of ".A-Za-z0-9+". JUCE's reader trusts its input (it reads past a broken UTF-8
// sequence, and allocates whatever count the text claims), so anything else is refused first.
bool isJuceBase64Text (const std::string& text)
{
    // At most nine digits may stand before the dot, so the count fits an int and std::stoull below
    // cannot overflow. The count is then held against the text: four characters carry 24 bits,
    // which allows 4 * 6 / 8 + 1 = 4 bytes, so "3.AAAA" passes and "300.AAAA" is refused.
    const auto dot = text.find ('.');
    if (dot == std::string::npos || dot == 0 || dot > 9)
        return false;
    for (size_t i = 0; i < dot; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    const std::string_view alphabet (".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+");
    for (size_t i = dot + 1; i < text.size(); ++i)
        if (alphabet.find (text[i]) == std::string_view::npos)
            return false;
    // No more bytes than its characters can hold.
    return std::stoull (text.substr (0, dot)) <= (text.size() - dot - 1) * 6 / 8 + 1;
}

std::string writeValuesNotOnPorts (std::uint32_t mask, const std::array<std::atomic<float>, kParameterCount>& values)
{
    std::string text;
    const auto& specs = pluginParameterSpecs();
    for (size_t i = 0; i < specs.size(); ++i)
    {
        if ((mask & (1u << i)) == 0)
            continue;
        // The shortest text that reads back as the same float.
        char number[32];
        const auto written = std::to_chars (number, number + sizeof number, values[i].load (std::memory_order_relaxed));
        // Gives pairs such as "a=0.25 b=3". The reader splits at spaces and at the first equals
        // sign, so a parameter id must contain neither. std::to_chars ignores the locale, so the
        // decimal point is a point everywhere.
        text += (text.empty() ? "" : " ") + specs[i].id.toStdString() + "=" + std::string (number, written.ptr);
    }
    return text;
}

// The pairs that name a parameter and hold a finite number; anything else is passed over.
std::vector<std::pair<int, float>> readValuesNotOnPorts (const std::string& text)
{
    std::vector<std::pair<int, float>> values;
    const auto& specs = pluginParameterSpecs();
    std::istringstream words (text);
    for (std::string word; words >> word;)
    {
        const auto equals = word.find ('=');
        if (equals == std::string::npos)
            continue;
        float value = 0.0f;
        const auto* end = word.data() + word.size();
        const auto read = std::from_chars (word.data() + equals + 1, end, value);
        // The number must fill the rest of the word: "a=0.5x" and "a=" are both passed over. If an
        // id appears twice, both pairs are kept and the later one wins in restore().
        if (read.ec != std::errc() || read.ptr != end || ! std::isfinite (value))
            continue;
        for (size_t i = 0; i < specs.size(); ++i)
            if (specs[i].id.toStdString() == word.substr (0, equals))
                values.emplace_back ((int) i, value);
    }
    return values;
}
} // namespace

LV2_State_Status Lv2Instance::save (LV2_State_Store_Function store, LV2_State_Handle handle)
{
    const auto storeText = [&] (LV2_URID key, const std::string& text)
    {
        // The size includes the closing zero, as LV2 strings are stored.
        return store (handle, key, text.c_str(), text.size() + 1, urids.atomString,
                      LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
    };
    // Each later value is stored only while all before it succeeded, so the host gets the first
    // failure as the result.
    auto status = storeText (urids.seedKey, std::to_string (getSeed()));
    const auto settings = engine.getGestureSettings();
    // The host copies raw bytes of a given size, so both settings are put in 32-bit integers
    // first; an LV2 Bool has that size too. restore() refuses any other size.
    const std::int32_t baseNote = settings.baseNote, quantised = settings.quantised ? 1 : 0;
    if (status == LV2_STATE_SUCCESS)
        status = store (handle, urids.gestureBaseNoteKey, &baseNote, sizeof baseNote, urids.atomInt,
                        LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
    if (status == LV2_STATE_SUCCESS)
        status = store (handle, urids.gesturesQuantisedKey, &quantised, sizeof quantised, urids.atomBool,
                        LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
    // Guards the two texts, which the window may set meanwhile. The values not on the ports need
    // no lock, as they are atomics.
    const std::lock_guard<std::mutex> lock (offstageLock);
    if (status == LV2_STATE_SUCCESS && ! presetPath.empty())
        status = storeText (urids.presetPathKey, presetPath);
    if (status == LV2_STATE_SUCCESS && ! compareDocument.empty())
        status = storeText (urids.compareKey, compareDocument);
    if (const auto mask = savedNotOnPortsMask.load (std::memory_order_acquire);
        status == LV2_STATE_SUCCESS && mask != 0)
        status = storeText (urids.valuesNotOnPortsKey, writeValuesNotOnPorts (mask, savedNotOnPorts));
    return status;
}

LV2_State_Status Lv2Instance::restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    // Text of a string value, which a hostile state need not end with a zero.
    const auto textOf = [&] (LV2_URID key) -> std::optional<std::string>
    {
        size_t size = 0;
        uint32_t type = 0;
        uint32_t flags = 0;
        const auto* value = static_cast<const char*> (retrieve (handle, key, &size, &type, &flags));
        if (value == nullptr || type != urids.atomString)
            return std::nullopt;
        return std::string (value, strnlen (value, size));
    };

    // The restored state says which values the ports do not hold; any others held so far give way
    // to their ports.
    std::array<bool, kParameterCount> restored {};
    // The 2.1 state is read first, so that the seed, values and preset path under the newer keys
    // replace what it gave where both exist.
    if (const auto legacy = textOf (urids.legacyStateKey); legacy.has_value() && isJuceBase64Text (*legacy))
    {
        juce::MemoryBlock block;
        if (block.fromBase64Encoding (juce::String::fromUTF8 (legacy->data(), (int) legacy->size())))
        {
            if (const auto state = readHostState (block.getData(), (int) block.getSize()))
            {
                // This lock has to end with its block: the same mutex is locked again further
                // down, and std::mutex must not be locked twice by one thread.
                const std::lock_guard<std::mutex> lock (offstageLock);
                if (state->parameterTree.isValid())
                {
                    playing = plainValuesRestoredFrom (state->parameterTree);
                    restored.fill (true);
                }
                // A path saved on another platform may mean nothing here, in which case the
                // present one is kept.
                if (isAbsolutePathOnThisPlatform (state->presetPath))
                    presetPath = state->presetPath.toStdString();
                setSeed (state->seed);
            }
        }
    }

    // A seed that is missing or cannot be read leaves the one in use.
    if (const auto seedText = textOf (urids.seedKey))
        if (const auto seed = readSeed (juce::String::fromUTF8 (seedText->data(), (int) seedText->size())))
            setSeed (*seed);

    // How notes play: a state without them (or one that cannot be read) plays them as a new instance.
    const auto wholeNumberOf = [&] (LV2_URID key, LV2_URID wantedType) -> std::optional<std::int32_t>
    {
        size_t size = 0;
        uint32_t type = 0;
        uint32_t flags = 0;
        const auto* value = retrieve (handle, key, &size, &type, &flags);
        if (value == nullptr || type != wantedType || size != sizeof (std::int32_t))
            return std::nullopt;
        std::int32_t number = 0;
        std::memcpy (&number, value, sizeof number);
        return number;
    };
    GestureSettings settings;
    if (const auto baseNote = wholeNumberOf (urids.gestureBaseNoteKey, urids.atomInt))
        settings.baseNote = std::clamp<std::int32_t> (*baseNote, 0, GestureSettings::kHighestBaseNote);
    if (const auto quantised = wholeNumberOf (urids.gesturesQuantisedKey, urids.atomBool))
        settings.quantised = *quantised != 0;
    engine.setGestureSettings (settings);

    if (const auto text = textOf (urids.valuesNotOnPortsKey))
        for (const auto& [parameter, value] : readValuesNotOnPorts (*text))
        {
            // Saved values pass through the same limits as port values, so an edited state cannot
            // take a parameter out of its range.
            playing[(size_t) parameter] = portValueFor (parameter, value);
            restored[(size_t) parameter] = true;
        }

    const std::lock_guard<std::mutex> lock (offstageLock);
    for (size_t i = 0; i < restored.size(); ++i)
    {
        // Reads the old `notOnPort` before the next line replaces it. If a parameter played a 2.1
        // value and the new state does not name it, its port is played at the next run even though
        // it has not changed; with ifChanged the old value would go on playing.
        nextRead[i] = restored[i] ? NextRead::takeAsSeen : notOnPort[i] ? NextRead::play : NextRead::ifChanged;
        notOnPort[i] = restored[i];
    }
    if (std::find (restored.begin(), restored.end(), true) != restored.end())
        notShownByPorts = playing;
    else
        notShownByPorts.reset();
    // Done here as well as in run(), so that a save before the next run already includes the
    // restored values.
    publishValuesNotOnPorts();

    if (const auto path = textOf (urids.presetPathKey))
        presetPath = *path;
    if (const auto compare = textOf (urids.compareKey))
        compareDocument = *compare;
    return LV2_STATE_SUCCESS;
}

std::string Lv2Instance::getPresetPath() const
{
    // The getters return copies, so the text stays valid for the caller after the lock is gone.
    const std::lock_guard<std::mutex> lock (offstageLock);
    return presetPath;
}

void Lv2Instance::setPresetPath (const std::string& path)
{
    const std::lock_guard<std::mutex> lock (offstageLock);
    presetPath = path;
}

std::string Lv2Instance::getCompareDocument() const
{
    const std::lock_guard<std::mutex> lock (offstageLock);
    return compareDocument;
}

void Lv2Instance::setCompareDocument (const std::string& document)
{
    const std::lock_guard<std::mutex> lock (offstageLock);
    compareDocument = document;
}

std::optional<PlainValues> Lv2Instance::takeValuesThePortsDoNotShow()
{
    const std::lock_guard<std::mutex> lock (offstageLock);
    // Taking empties the store, so the window writes a set of values to the ports once and does
    // not later overwrite what the user has changed since.
    return std::exchange (notShownByPorts, std::nullopt);
}
} // namespace vandrell::lv2
