#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

namespace vandrell
{
// A note played to the effect, at its sample in the block. A velocity of 0 ends the note, as a
// MIDI note-on with velocity 0 does; the note kAllNotesOff ends every note.
struct NoteEvent
{
    static constexpr int kAllNotesOff = -1;

    int sample = 0;
    int note = 60;
    int velocity = 0; // 1..127 starts the note
};

// A block's notes in the order they sound; none by default.
struct NoteEvents
{
    const NoteEvent* events = nullptr;
    int count = 0;
};

// The twelve gestures, one per key of the octave from the base note.
enum class Gesture
{
    hold,
    roll4,
    roll8,
    roll8Triplet,
    roll16,
    roll16Triplet,
    roll32,
    roll64,
    reverse,
    pitchDown,
    pitchUp,
    toneSweep
};
inline constexpr int kGestureCount = 12;
inline constexpr int kRollCount = 7;

// How notes are played; kept with the project, not in presets.
struct GestureSettings
{
    static constexpr int kDefaultBaseNote = 36;
    static constexpr int kHighestBaseNote = 127 - (kGestureCount - 1);

    int baseNote = kDefaultBaseNote; // the note of Hold, 0..kHighestBaseNote
    bool quantised = true; // gestures start and end on the next sub-step of their rate; else at the note
};

// A roll's sub-step as a fraction of a whole note.
struct RollRate
{
    int numerator = 1;
    int denominator = 16;
};
RollRate rollRate (int roll);

// The gesture a note plays under `baseNote`, or -1 for a note outside the octave.
int gestureOf (int note, int baseNote);

// The note a MIDI message plays, at sample 0: note on (velocity 0 ends the note), note off, and all
// notes off or all sound off on any channel; nothing for other messages.
std::optional<NoteEvent> noteOfMidi (const std::uint8_t* bytes, int size);

// The keys held down, with their velocities and the order they went down.
class GestureKeys
{
public:
    void press (int gesture, int velocity);
    void release (int gesture);
    void releaseAll();

    bool isDown (int gesture) const { return velocities[(std::size_t) gesture] > 0; }
    int velocityOf (int gesture) const { return velocities[(std::size_t) gesture]; }
    std::uint64_t orderOf (int gesture) const { return orders[(std::size_t) gesture]; }
    // Bit g is set while gesture g's key is down.
    std::uint32_t downMask() const;
    // Of the keys first..last that are down, the one pressed last, or -1.
    int latestDown (int first, int last) const;

private:
    std::array<int, kGestureCount> velocities {};
    std::array<std::uint64_t, kGestureCount> orders {};
    std::uint64_t presses = 0;
};

// The keys a window or a computer keyboard holds down: pressed and released on any thread, played
// by the audio thread as notes at full velocity at the start of its next block.
class ScreenKeys
{
public:
    static constexpr int kVelocity = 127;

    void press (int gesture) { wanted.fetch_or (1u << gesture, std::memory_order_relaxed); }
    void release (int gesture) { wanted.fetch_and (~(1u << gesture), std::memory_order_relaxed); }
    void releaseAll() { wanted.store (0, std::memory_order_relaxed); }
    std::uint32_t heldMask() const { return wanted.load (std::memory_order_relaxed); }
    // After the engine let go of every key (a reset): the keys still held are pressed again.
    void pressHeldAgain() { again.store (true, std::memory_order_relaxed); }

    // Audio thread: writes the notes of what changed since the last call into `notes` (room for
    // kGestureCount) and returns how many. Keys still held under a new base note, which lets go
    // of every key, are pressed again.
    int takeChanges (NoteEvent* notes, int baseNote);

private:
    std::atomic<std::uint32_t> wanted { 0 };
    std::atomic<bool> again { false };
    std::uint32_t sent = 0;
    int sentBaseNote = -1;
};

// What one kind of gesture plays: which of its keys (-1: none), at what velocity, pressed when.
struct GestureLane
{
    int which = -1;
    int velocity = 0;
    std::uint64_t order = 0;

    bool isOn() const { return which >= 0; }
    bool operator== (const GestureLane& other) const { return which == other.which && velocity == other.velocity; }
    bool operator!= (const GestureLane& other) const { return ! (*this == other); }
};

// The gestures in their five lanes: each lane plays one gesture at a time, and the lanes combine.
struct GestureLanes
{
    enum Lane
    {
        hold,
        roll, // which: the roll, 0 (1/4) .. 6 (1/64)
        reverse,
        pitch, // which: 0 falls, 1 rises
        tone,
        count
    };
    std::array<GestureLane, count> lanes {};

    GestureLane& operator[] (int lane) { return lanes[(std::size_t) lane]; }
    const GestureLane& operator[] (int lane) const { return lanes[(std::size_t) lane]; }
    bool anyOn() const;

    // What the keys down ask each lane to play: in the lanes with several keys (rolls, pitch) the
    // key pressed last.
    static GestureLanes wantedBy (const GestureKeys& keys);
};
} // namespace vandrell
