#pragma once

#include "lv2/Lv2Ports.h"

#include <lv2/atom/forge.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A small LV2 host for the plug-in's own binary: loads it as hosts do (dlopen, lv2_descriptor),
// maps URIs, connects buffers of its own, sends atom events at frames, and saves and restores
// state through the state interface.
class Lv2TestHost
{
public:
    struct Options
    {
        double sampleRate = 48000.0;
        bool mapUris = true; // offer urid:map
        bool stereoIn = true; // connect audio_in_2
        bool stereoOut = true; // connect audio_out_2
        bool inPlace = false; // the outputs are the inputs' buffers
        bool connectNotes = true; // connect the atom input `notes`
        // Which plug-in of the binary: the released one has no `notes`, and ignores a connection to it.
        const char* uri = vandrell::lv2::kPluginUri;
    };

    explicit Lv2TestHost (Options options);
    Lv2TestHost();
    ~Lv2TestHost();

    LV2_URID map (const char* uri);
    // The instance itself, as the window reaches it.
    LV2_Handle handle() const { return instance; }

    void setParameter (int index, float value) { controls[(size_t) index] = value; }
    // Deactivates and activates the instance, as a host does when playback restarts.
    void reactivate();
    void setEnabled (bool on) { enabled = on ? 1.0f : 0.0f; }
    float latency() const { return latencyOut; }
    // The notification port after the last run: its type and size.
    const LV2_Atom& notification() const { return *reinterpret_cast<const LV2_Atom*> (notificationBuffer.data()); }
    float parameter (int index) const { return controls[(size_t) index]; }

    // Events for the next run, at frames counted from its start.
    void addPosition (std::uint32_t frame, double beatsPerMinute, double beat, bool playing, int beatUnit = 4);
    void addPropertySet (std::uint32_t frame, const std::string& parameterId, float value);
    // A MIDI message as a midi:MidiEvent on the port `notes` (or on `in`, as some hosts send MIDI
    // to every atom input).
    void addMidi (std::uint32_t frame, const std::vector<std::uint8_t>& bytes, bool onControlPort = false);

    // Runs one block of `left`/`right` in place (right ignored when mono).
    void run (float* left, float* right, std::uint32_t frames);

    using State = std::map<std::string, std::pair<std::uint32_t, std::string>>; // key → type, bytes
    State save();
    void restore (const State& state);
    std::string uriOf (LV2_URID urid) const { return uris.at (urid - 1); }

private:
    void clearEvents();

    Options options;
    void* library = nullptr;
    const LV2_Descriptor* descriptor = nullptr;
    LV2_Handle instance = nullptr;
    std::vector<std::string> uris;
    LV2_URID_Map uridMap {};
    std::vector<float> controls;
    float enabled = 1.0f, latencyOut = -1.0f;
    std::vector<std::uint8_t> notificationBuffer;
    std::vector<std::uint8_t> eventBuffer, notesBuffer;
    LV2_Atom_Forge forge {}, notesForge {};
    LV2_Atom_Forge_Frame sequenceFrame {}, notesFrame {};
    std::vector<float> inputLeft, inputRight, outputLeft, outputRight;
};
