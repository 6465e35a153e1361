#pragma once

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
#include <mutex>
#include <optional>
#include <string>

namespace vandrell::lv2
{
// One instance of the LV2 plug-in: the engine between the host's ports. The audio path (run) uses
// the engine only; it takes the parameters from the control ports, the transport from
// time:Position events at their frames, and, for sessions of the 2.1 interface, the parameters
// from patch:Set events of its properties.
//
// Each parameter plays the value last given to it, by its port or otherwise: a port's value counts
// when it changes. Values the ports do not show (from a 2.1 state or property) are offered to the
// window, which writes them to the ports so that the host's controls show them.
class Lv2Instance
{
public:
    // Without urid:map the control port's events and the state are ignored.
    static Lv2Instance* create (double sampleRate, const LV2_Feature* const* features);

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

private:
    Lv2Instance (double sampleRate, const LV2_URID_Map* map, int maximumBlockSize);

    struct Urids
    {
        explicit Urids (const LV2_URID_Map* map);
        LV2_URID atomBlank, atomObject, atomFloat, atomDouble, atomInt, atomLong, atomString, atomSequence, atomUrid;
        LV2_URID timePosition, timeSpeed, timeBar, timeBarBeat, timeBeat, timeBeatUnit, timeBeatsPerBar,
            timeBeatsPerMinute;
        LV2_URID patchSet, patchProperty, patchValue;
        LV2_URID seedKey, presetPathKey, compareKey, legacyStateKey;
        std::array<LV2_URID, kParameterCount> legacyProperties;
    };

    void readPorts();
    // Applies an event: a position returns true and fills `position`.
    bool readEvent (const void* body, std::uint32_t type, std::uint32_t size, HostPosition& position);
    void writeOutputPorts();
    void processFrames (std::uint32_t start, std::uint32_t end, const std::optional<HostPosition>& position);

    // A port's value as the parameter takes it: within its range, whole where the parameter is, its
    // default when not a number.
    float portValueFor (int parameter, float value) const;

    struct PlainRange
    {
        float minimum, maximum, defaultValue;
        bool whole, toggle;
    };

    Urids urids;
    Engine engine;
    std::array<PlainRange, kParameterCount> ranges {};

    std::array<const float*, kParameterCount> parameterPorts {};
    const float* inputs[2] {};
    float* outputs[2] {};
    const void* controlPort = nullptr;
    LV2_Atom_Sequence* notificationPort = nullptr;
    float* latencyPort = nullptr;
    const float* enabledPort = nullptr;

    PlainValues playing {}; // what the engine plays
    PlainValues portsSeen {}; // each port's value at the last run
    std::array<bool, kParameterCount> portSeen {}; // portsSeen holds a value
    bool takePortsAsSeen = false; // the next run takes the ports' values without playing them
    HostPosition lastPosition; // for reports that leave something out
    bool positionReported = false;

    mutable std::mutex offstageLock; // never taken on the audio thread
    std::string presetPath, compareDocument;
    std::optional<PlainValues> notShownByPorts;
};
} // namespace vandrell::lv2
