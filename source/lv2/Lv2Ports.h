#pragma once

#include "engine/PlainValues.h"

#include <cstdint>

// The LV2 plug-in's ports and URIs: what its bundle's description declares and what its binary
// takes. Plain C++, shared by the binary and the tool that writes the description.
namespace vandrell::lv2
{
// QUOBBLE_LV2_URI comes from the build. The 2.1 interface declared each parameter as a property,
// this URI, a colon and the parameter's ID; the state of that interface is one string under
// kLegacyStateKey.
inline constexpr const char* kPluginUri = QUOBBLE_LV2_URI;
// The same plug-in with the notes' input (noteInput). The released URI keeps the 2.1 port list:
// Ardour splits its blocks at automation points only for a plug-in without a MIDI input, so a MIDI
// input would change how the sessions saved with it play. Both share the window, the state keys
// and the presets.
inline constexpr const char* kNotesPluginUri = QUOBBLE_LV2_NOTES_URI;
inline constexpr const char* kUiUri = QUOBBLE_LV2_URI ":UI";
inline constexpr const char* kLegacyStateKey = QUOBBLE_LV2_URI ":StateString";

// What the state keeps besides the ports, each an atom:String.
inline constexpr const char* kSeedKey = QUOBBLE_LV2_URI "#seed"; // decimal digits
inline constexpr const char* kPresetPathKey = QUOBBLE_LV2_URI "#presetPath";
inline constexpr const char* kCompareKey = QUOBBLE_LV2_URI "#compare"; // writeCompareDocument's text
// The values the instance plays that its ports do not hold (from a 2.1 state or property), so that
// a session saved again keeps them: "ID=value" pairs, space-separated, each value a C-locale float.
inline constexpr const char* kValuesNotOnPortsKey = QUOBBLE_LV2_URI "#valuesNotOnPorts";
// How notes play (GestureSettings), kept with the project: the base note as an atom:Int, whether
// gestures wait for the grid as an atom:Bool. Absent, they are the defaults.
inline constexpr const char* kGestureBaseNoteKey = QUOBBLE_LV2_URI "#gestureBaseNote";
inline constexpr const char* kGesturesQuantisedKey = QUOBBLE_LV2_URI "#gesturesQuantised";

enum Port : std::uint32_t
{
    audioIn1,
    audioIn2, // optional: unconnected, the input is mono
    audioOut1,
    audioOut2, // optional: unconnected, the output is mono (and so is the input)
    control, // optional atom sequence: time:Position and patch:Set of the 2.1 properties
    // These four keep the places they had in the 2.1 interface, where sessions name ports by index.
    notification, // optional atom sequence out, left empty
    latency, // optional control out: always 0
    freeWheeling, // optional control in: rendering faster than real time; changes nothing
    enabled, // optional control in: 0 bypasses the plug-in
    firstParameter, // the fifteen control inputs in host order, each named by its parameter's ID
    noteInput = firstParameter + kParameterCount, // optional atom sequence: MIDI notes (kNotesPluginUri only)
    portCount
};

struct AudioPortName
{
    const char* symbol;
    const char* name;
};

// The 2.1 interface's symbols, so that hosts keep their connections.
inline constexpr AudioPortName kAudioPorts[] { { "audio_in_1", "Audio In 1" },
                                               { "audio_in_2", "Audio In 2" },
                                               { "audio_out_1", "Audio Out 1" },
                                               { "audio_out_2", "Audio Out 2" } };
inline constexpr const char* kControlSymbol = "in";
inline constexpr const char* kNotesSymbol = "notes";
inline constexpr const char* kNotificationSymbol = "out";
inline constexpr const char* kLatencySymbol = "latency";
inline constexpr const char* kFreeWheelingSymbol = "freeWheeling";
inline constexpr const char* kEnabledSymbol = "enabled";
} // namespace vandrell::lv2
