#pragma once

#include "editor/GestureKeyboard.h"
#include "engine/Engine.h"
#include "engine/PlainValues.h"
#include "lv2/Lv2Ports.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace juce
{
class RangedAudioParameter;
}

namespace vandrell::lv2
{
// One instance of the LV2 plug-in: the engine between the host's ports. The audio path (run) uses
// the engine only; it takes the parameters from the control ports, the transport from
// time:Position events at their frames, MIDI notes at theirs from a port of their own, the
// window's keys at the block's start, and, for sessions of the 2.1 interface, the parameters from
// patch:Set events of its properties, each from the start of its block as 2.1 played it.
//
// Each parameter plays the value last given to it, by its port or otherwise: a port's value counts
// when it changes. Values the ports do not show (from a 2.1 state or property) are offered to the
// window, which writes them to the ports so that the host's controls show them, and saved with the
// state until then, so that they play again after a restore.
class Lv2Instance
{
public:
    // Without urid:map the control port's events and the state are ignored. Without `takesNotes`
    // (the released URI, which has no noteInput) a connection to noteInput is ignored.
    static Lv2Instance* create (double sampleRate, const LV2_Feature* const* features, bool takesNotes);
    ~Lv2Instance();

    void connect (std::uint32_t port, void* data);
    void activate();
    void run (std::uint32_t frames);

    LV2_State_Status save (LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    // What the window reaches through instance access; from any thread but the audio thread.
    const DisplayState& getDisplayState() const { return engine.getDisplayState(); }
    std::uint64_t getSeed() const { return engine.getSeed(); }
    void setSeed (std::uint64_t seed) { engine.setSeed (seed); }
    std::string getPresetPath() const;
    void setPresetPath (const std::string& path);
    // The setting that A/B compare keeps aside (writeCompareDocument's text), empty when unused.
    std::string getCompareDocument() const;
    void setCompareDocument (const std::string& document);
    // The values the instance plays where they differ from what its ports were last given, once.
    std::optional<PlainValues> takeValuesThePortsDoNotShow();
    // The gesture keys the window plays and how notes play; kept with the state.
    GestureKeyboard& getGestureKeyboard() { return keyboard; }

    // The notes a block can hold: more in one block are dropped (a host's buffer holds far fewer).
    static constexpr int kMaxNotes = 1024;

private:
    Lv2Instance (double sampleRate, const LV2_URID_Map* map, int maximumBlockSize, bool takesNotes);

    struct Urids
    {
        explicit Urids (const LV2_URID_Map* map);
        LV2_URID atomBlank, atomObject, atomFloat, atomDouble, atomInt, atomLong, atomString, atomSequence, atomUrid;
        LV2_URID timePosition, timeSpeed, timeBar, timeBarBeat, timeBeat, timeBeatUnit, timeBeatsPerBar,
            timeBeatsPerMinute;
        LV2_URID patchSet, patchProperty, patchValue;
        LV2_URID midiEvent, atomBool;
        LV2_URID seedKey, presetPathKey, compareKey, valuesNotOnPortsKey, legacyStateKey, gestureBaseNoteKey,
            gesturesQuantisedKey;
        std::array<LV2_URID, kParameterCount> legacyProperties;
    };

    void readPorts();
    // Makes what the ports do not hold known to save().
    void publishValuesNotOnPorts();
    const LV2_Atom_Object_Body* objectIn (const LV2_Atom_Event& event) const;
    // A time:Position fills `position` and returns true.
    bool readPosition (const LV2_Atom_Event& event, HostPosition& position);
    void applyPropertySet (const LV2_Atom_Event& event);
    // A value set through a 2.1 property as 2.1 played it: through its parameter's normalised value.
    float valueAs21Played (int parameter, float value);
    void writeOutputPorts();
    // The window's keys at the block's start, then the sequence's notes at their frames, into `notes`.
    void readNotes (const LV2_Atom_Sequence* sequence, std::uint32_t frames, bool bypassed);
    // Plays the frames with the notes among them.
    void processFrames (std::uint32_t start, std::uint32_t end, const std::optional<HostPosition>& position);

    // A port's value as the parameter takes it: within its range, whole where the parameter is, its
    // default when not a number.
    float portValueFor (int parameter, float value) const;

    struct PlainRange
    {
        float minimum, maximum, defaultValue;
        bool whole, toggle;
    };

    class Keyboard : public GestureKeyboard
    {
    public:
        explicit Keyboard (Engine& engineToPlay)
            : engine (engineToPlay)
        {}
        void pressKey (int gesture) override { keys.press (gesture); }
        void releaseKey (int gesture) override { keys.release (gesture); }
        GestureSettings getSettings() const override { return engine.getGestureSettings(); }
        void setSettings (const GestureSettings& settings) override { engine.setGestureSettings (settings); }

        Engine& engine;
        ScreenKeys keys;
    };

    Urids urids;
    Engine engine;
    std::array<PlainRange, kParameterCount> ranges {};
    std::array<std::unique_ptr<juce::RangedAudioParameter>, kParameterCount> parameters21;

    std::array<const float*, kParameterCount> parameterPorts {};
    const float* inputs[2] {};
    float* outputs[2] {};
    const void* controlPort = nullptr;
    const bool takesNotes;
    const LV2_Atom_Sequence* notesPort = nullptr;
    LV2_Atom_Sequence* notificationPort = nullptr;
    float* latencyPort = nullptr;
    const float* enabledPort = nullptr;

    PlainValues playing {}; // what the engine plays
    PlainValues portsSeen {}; // each port's value at the last run
    std::array<bool, kParameterCount> portSeen {}; // portsSeen holds a value
    // What the next run does with a port's value: plays it if it changed, takes it without playing
    // it (after a restore of values the ports do not hold), or plays it (after a restore that
    // replaced such values).
    enum class NextRead : std::uint8_t
    {
        ifChanged,
        takeAsSeen,
        play
    };
    std::array<NextRead, kParameterCount> nextRead {};
    std::array<bool, kParameterCount> notOnPort {}; // playing holds a value its port was not given
    // For save(), which may run beside run(): the values not on the ports, and which they are.
    std::array<std::atomic<float>, kParameterCount> savedNotOnPorts;
    std::atomic<std::uint32_t> savedNotOnPortsMask { 0 };
    HostPosition lastPosition; // for reports that leave something out
    bool positionReported = false;

    Keyboard keyboard { engine };
    // The block's notes by frame, counted from its start; `nextNote` is the first not yet played.
    std::array<NoteEvent, kMaxNotes> notes {};
    int noteCount = 0, nextNote = 0;
    // A bypassed block let go of a key that the engine, not running, still holds.
    bool releaseAfterBypass = false;

    mutable std::mutex offstageLock; // never taken on the audio thread
    std::string presetPath, compareDocument;
    std::optional<PlainValues> notShownByPorts;
};
} // namespace vandrell::lv2
