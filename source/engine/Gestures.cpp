/*
 * Turns MIDI messages and screen key changes into notes, and the keys held into what each gesture
 * lane plays. A note's offset from the base note is its gesture number, which indexes GestureKeys
 * and gives the bit in the ScreenKeys masks. GestureLanes::wantedBy only reads the keys, and press
 * order decides between keys that share a lane.
 */
#include "engine/Gestures.h"

namespace vandrell
{
namespace
{
constexpr int firstRoll = (int) Gesture::roll4;
constexpr int lastRoll = (int) Gesture::roll64;
} // namespace

// `roll` indexes the table unchecked, so it must be 0..6; roll 3 gives 1/16.
RollRate rollRate (int roll)
{
    // 1/4, 1/8, 1/8 triplet, 1/16, 1/16 triplet, 1/32, 1/64 of a whole note.
    constexpr int denominators[kRollCount] = { 4, 8, 12, 16, 24, 32, 64 };
    return { 1, denominators[roll] };
}

int gestureOf (int note, int baseNote)
{
    const auto offset = note - baseNote;
    // With base note 36, note 47 gives 11 and note 48 gives -1.
    return offset >= 0 && offset < kGestureCount ? offset : -1;
}

std::optional<NoteEvent> noteOfMidi (const std::uint8_t* bytes, int size)
{
    if (size < 3)
        return std::nullopt;
    // The mask drops the channel in the low four bits.
    switch (bytes[0] & 0xf0)
    {
        case 0x90: return NoteEvent { 0, bytes[1], bytes[2] };
        case 0x80: return NoteEvent { 0, bytes[1], 0 };
        case 0xb0:
            if (bytes[1] == 120 || bytes[1] == 123)
                return NoteEvent { 0, NoteEvent::kAllNotesOff, 0 };
            return std::nullopt;
        default: return std::nullopt;
    }
}

void GestureKeys::press (int gesture, int velocity)
{
    velocities[(std::size_t) gesture] = velocity;
    // Counting before storing makes a key pressed again the latest one.
    orders[(std::size_t) gesture] = ++presses;
}

// The order stays behind, but isDown looks at the velocity alone.
void GestureKeys::release (int gesture) { velocities[(std::size_t) gesture] = 0; }

void GestureKeys::releaseAll() { velocities.fill (0); }

std::uint32_t GestureKeys::downMask() const
{
    std::uint32_t mask = 0;
    for (int g = 0; g < kGestureCount; ++g)
        if (isDown (g))
            mask |= 1u << g;
    return mask;
}

int GestureKeys::latestDown (int first, int last) const
{
    auto latest = -1;
    for (int g = first; g <= last; ++g)
        if (isDown (g) && (latest < 0 || orderOf (g) > orderOf (latest)))
            latest = g;
    return latest;
}

int ScreenKeys::takeChanges (NoteEvent* notes, int baseNote)
{
    if (baseNote != sentBaseNote || again.exchange (false, std::memory_order_relaxed))
    {
        // With nothing marked as sent, each key still held differs below and gets a new note-on.
        sent = 0;
        sentBaseNote = baseNote;
    }
    // Read once, so that a key changed during the loop is picked up by the next call.
    const auto held = wanted.load (std::memory_order_relaxed);
    int count = 0;
    for (int g = 0; g < kGestureCount; ++g)
    {
        const auto bit = 1u << g;
        if ((held & bit) != (sent & bit))
            notes[count++] = { 0, baseNote + g, (held & bit) != 0 ? kVelocity : 0 };
    }
    sent = held;
    return count;
}

bool GestureLanes::anyOn() const
{
    for (const auto& lane : lanes)
        if (lane.isOn())
            return true;
    return false;
}

GestureLanes GestureLanes::wantedBy (const GestureKeys& keys)
{
    GestureLanes wanted;
    const auto set = [&] (int lane, int key, int which)
    {
        if (key >= 0)
            wanted[lane] = { which, keys.velocityOf (key), keys.orderOf (key) };
    };
    const auto single = [&] (int lane, Gesture gesture)
    {
        const auto key = (int) gesture;
        set (lane, keys.isDown (key) ? key : -1, 0);
    };

    single (hold, Gesture::hold);
    const auto roll = keys.latestDown (firstRoll, lastRoll);
    // With roll16 down this is 4 - 1 = 3; with no roll down `set` ignores the -2.
    set (GestureLanes::roll, roll, roll - firstRoll);
    single (reverse, Gesture::reverse);
    const auto bend = keys.latestDown ((int) Gesture::pitchDown, (int) Gesture::pitchUp);
    set (pitch, bend, bend - (int) Gesture::pitchDown);
    single (tone, Gesture::toneSweep);
    return wanted;
}
} // namespace vandrell
