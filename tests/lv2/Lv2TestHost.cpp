/*
 * Drives one LV2 plug-in instance the way a host would, so that tests can feed it audio,
 * parameters and events and read back what it did. The constructor loads the binary, picks a
 * descriptor by URI, instantiates it and connects ports to buffers the host owns. Events added
 * between runs are written into two open atom sequences; run() closes them, processes one block
 * and opens empty ones for the next. URIs become URIDs through one table, which the atom writers,
 * the plug-in's map callback and the state callbacks share.
 */
#include "Lv2TestHost.h"

#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>
#include <lv2/time/time.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <stdexcept>
#include <string_view>

Lv2TestHost::Lv2TestHost()
    : Lv2TestHost (Options {})
{}

Lv2TestHost::Lv2TestHost (Options hostOptions)
    : options (hostOptions)
{
    // RTLD_NOW resolves the binary's undefined functions here, so a missing one fails the load
    // with a message instead of ending a later run.
    library = dlopen (QUOBBLE_OWN_LV2_BINARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        throw std::runtime_error (std::string ("cannot load the plug-in: ") + dlerror());
    const auto entry = reinterpret_cast<const LV2_Descriptor* (*) (uint32_t)> (dlsym (library, "lv2_descriptor"));
    if (entry == nullptr)
        throw std::runtime_error ("the plug-in has no lv2_descriptor");
    // Descriptors are numbered from 0 and a null one ends the list; the search also stops at the
    // first match.
    for (uint32_t index = 0; descriptor == nullptr && entry (index) != nullptr; ++index)
        if (std::string_view (entry (index)->URI) == options.uri)
            descriptor = entry (index);
    if (descriptor == nullptr)
        throw std::runtime_error (std::string ("the binary has no plug-in ") + options.uri);

    // The callback is a plain C function pointer, so the lambda captures nothing and gets the host
    // back through the handle. The feature structs below are locals, but uridMap is a member and
    // lasts as long as the host.
    uridMap.handle = this;
    uridMap.map = [] (LV2_URID_Map_Handle host, const char* uri)
    { return static_cast<Lv2TestHost*> (host)->map (uri); };
    const LV2_Feature mapFeature { LV2_URID__map, &uridMap };
    const LV2_Feature* withMap[] { &mapFeature, nullptr };
    const LV2_Feature* without[] { nullptr };
    instance = descriptor->instantiate (descriptor, options.sampleRate, "", options.mapUris ? withMap : without);
    if (instance == nullptr)
        throw std::runtime_error ("the plug-in did not instantiate");

    // Ports keep raw pointers into these vectors, so they get their final size before being
    // connected; growing one later would leave the plug-in with a stale address.
    controls.assign (vandrell::kParameterCount, 0.0f);
    eventBuffer.resize (1 << 16);
    notesBuffer.resize (1 << 16);
    lv2_atom_forge_init (&forge, &uridMap);
    lv2_atom_forge_init (&notesForge, &uridMap);
    for (int i = 0; i < vandrell::kParameterCount; ++i)
        descriptor->connect_port (instance, vandrell::lv2::firstParameter + (uint32_t) i, &controls[(size_t) i]);
    descriptor->connect_port (instance, vandrell::lv2::control, eventBuffer.data());
    if (options.connectNotes)
        descriptor->connect_port (instance, vandrell::lv2::noteInput, notesBuffer.data());
    notificationBuffer.resize (4096);
    descriptor->connect_port (instance, vandrell::lv2::notification, notificationBuffer.data());
    descriptor->connect_port (instance, vandrell::lv2::latency, &latencyOut);
    descriptor->connect_port (instance, vandrell::lv2::enabled, &enabled);
    clearEvents();
    descriptor->activate (instance);
}

// Port connections and control values stay as they are; only the activation state is cycled.
void Lv2TestHost::reactivate()
{
    descriptor->deactivate (instance);
    descriptor->activate (instance);
}

Lv2TestHost::~Lv2TestHost()
{
    if (instance != nullptr)
    {
        // The instance must go before dlclose, because deactivate and cleanup are code inside the
        // library.
        descriptor->deactivate (instance);
        descriptor->cleanup (instance);
    }
    if (library != nullptr)
        dlclose (library);
}

// A URID is the position in uris plus one, since 0 is reserved to mean no URID. The first URI gets
// 1, the second 2, and asking for the first again returns 1. Entries must never be removed or
// reordered, or URIDs already handed out would change meaning in uriOf().
LV2_URID Lv2TestHost::map (const char* uri)
{
    const auto found = std::find (uris.begin(), uris.end(), uri);
    if (found != uris.end())
        return (LV2_URID) (found - uris.begin()) + 1;
    uris.emplace_back (uri);
    return (LV2_URID) uris.size();
}

void Lv2TestHost::clearEvents()
{
    // Setting the buffer rewinds the forge to its start, so old events are overwritten. The
    // sequence head then stays open, and each event written later adds to its size. Unit 0 means
    // time stamps in frames.
    lv2_atom_forge_set_buffer (&forge, eventBuffer.data(), eventBuffer.size());
    lv2_atom_forge_sequence_head (&forge, &sequenceFrame, 0);
    lv2_atom_forge_set_buffer (&notesForge, notesBuffer.data(), notesBuffer.size());
    lv2_atom_forge_sequence_head (&notesForge, &notesFrame, 0);
}

// Events land in the sequence in call order and are not sorted, so callers must add them with
// non-decreasing frames.
void Lv2TestHost::addPosition (std::uint32_t frame, double beatsPerMinute, double beat, bool playing, int beatUnit)
{
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_frame_time (&forge, frame);
    lv2_atom_forge_object (&forge, &object, 0, map (LV2_TIME__Position));
    lv2_atom_forge_key (&forge, map (LV2_TIME__speed));
    lv2_atom_forge_float (&forge, playing ? 1.0f : 0.0f);
    lv2_atom_forge_key (&forge, map (LV2_TIME__beatsPerMinute));
    lv2_atom_forge_float (&forge, (float) beatsPerMinute);
    lv2_atom_forge_key (&forge, map (LV2_TIME__beatUnit));
    lv2_atom_forge_int (&forge, beatUnit);
    lv2_atom_forge_key (&forge, map (LV2_TIME__beat));
    lv2_atom_forge_double (&forge, beat);
    // Closes the object; while it is open, whatever is written next would count as part of it.
    lv2_atom_forge_pop (&forge, &object);
}

void Lv2TestHost::addPropertySet (std::uint32_t frame, const std::string& parameterId, float value)
{
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_frame_time (&forge, frame);
    lv2_atom_forge_object (&forge, &object, 0, map (LV2_PATCH__Set));
    lv2_atom_forge_key (&forge, map (LV2_PATCH__property));
    // The property is named by the plug-in URI, a colon and the parameter id, and sent as a URID.
    // The prefix is kPluginUri even if options.uri selects another plug-in.
    lv2_atom_forge_urid (&forge, map ((std::string (vandrell::lv2::kPluginUri) + ":" + parameterId).c_str()));
    lv2_atom_forge_key (&forge, map (LV2_PATCH__value));
    lv2_atom_forge_float (&forge, value);
    lv2_atom_forge_pop (&forge, &object);
}

void Lv2TestHost::addMidi (std::uint32_t frame, const std::vector<std::uint8_t>& bytes, bool onControlPort)
{
    auto* to = onControlPort ? &forge : &notesForge;
    lv2_atom_forge_frame_time (to, frame);
    lv2_atom_forge_atom (to, (uint32_t) bytes.size(), map (LV2_MIDI__MidiEvent));
    // The write pads the body to 8 bytes while the atom keeps its true size: a 3-byte note message
    // takes 8 bytes of time stamp, 8 of header, 3 of data and 5 of padding.
    lv2_atom_forge_write (to, bytes.data(), (uint32_t) bytes.size());
}

void Lv2TestHost::run (float* left, float* right, std::uint32_t frames)
{
    lv2_atom_forge_pop (&forge, &sequenceFrame);
    lv2_atom_forge_pop (&notesForge, &notesFrame);
    // The room the host gives the output sequence, as LV2 hosts say it before each run.
    auto& room = *reinterpret_cast<LV2_Atom*> (notificationBuffer.data());
    // Set anew for each block, because the plug-in may have replaced the header with its own
    // output. The size leaves out the header: 4096 - 8 = 4088 bytes.
    room.type = 0;
    room.size = (uint32_t) (notificationBuffer.size() - sizeof (LV2_Atom));
    using namespace vandrell::lv2;
    if (options.inPlace)
    {
        // Audio ports are connected on each run, since the caller's pointers and the vectors'
        // storage can differ from block to block.
        descriptor->connect_port (instance, audioIn1, left);
        descriptor->connect_port (instance, audioOut1, left);
        descriptor->connect_port (instance, audioIn2, options.stereoIn ? right : nullptr);
        descriptor->connect_port (instance, audioOut2, options.stereoOut ? right : nullptr);
        descriptor->run (instance, frames);
    }
    else
    {
        // Separate buffers keep the input intact while the output is written. A null right channel
        // feeds silence to the second input if that is connected.
        inputLeft.assign (left, left + frames);
        inputRight.assign (frames, 0.0f);
        if (right != nullptr)
            inputRight.assign (right, right + frames);
        outputLeft.assign (frames, 0.0f);
        outputRight.assign (frames, 0.0f);
        descriptor->connect_port (instance, audioIn1, inputLeft.data());
        descriptor->connect_port (instance, audioIn2, options.stereoIn ? inputRight.data() : nullptr);
        descriptor->connect_port (instance, audioOut1, outputLeft.data());
        descriptor->connect_port (instance, audioOut2, options.stereoOut ? outputRight.data() : nullptr);
        descriptor->run (instance, frames);
        std::copy (outputLeft.begin(), outputLeft.end(), left);
        // With a mono output, the caller's right channel keeps what it held.
        if (right != nullptr && options.stereoOut)
            std::copy (outputRight.begin(), outputRight.end(), right);
    }
    // Starts empty sequences, so events reach one run only.
    clearEvents();
}

Lv2TestHost::State Lv2TestHost::save()
{
    const auto* interface = static_cast<const LV2_State_Interface*> (descriptor->extension_data (LV2_STATE__interface));
    EXPECT_NE (interface, nullptr);
    State state;
    const auto store = [] (LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t type,
                           uint32_t) -> LV2_State_Status
    {
        // Keys are stored as URIs, because URID numbers depend on the order in which a host mapped
        // them. The bytes are copied with their explicit size, so zero bytes inside a value
        // survive.
        auto& self = *static_cast<std::pair<Lv2TestHost*, State*>*> (handle);
        (*self.second)[self.first->uriOf (key)] = { type, std::string (static_cast<const char*> (value), size) };
        return LV2_STATE_SUCCESS;
    };
    std::pair<Lv2TestHost*, State*> context { this, &state };
    EXPECT_EQ (interface->save (instance, store, &context, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr),
               LV2_STATE_SUCCESS);
    return state;
}

void Lv2TestHost::restore (const State& state)
{
    const auto* interface = static_cast<const LV2_State_Interface*> (descriptor->extension_data (LV2_STATE__interface));
    // On a null interface this returns from restore() at once, so the call below is not reached.
    ASSERT_NE (interface, nullptr);
    const auto retrieve = [] (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type,
                              uint32_t* flags) -> const void*
    {
        auto& self = *static_cast<std::pair<Lv2TestHost*, const State*>*> (handle);
        const auto found = self.second->find (self.first->uriOf (key));
        // Null tells the plug-in that the state has no such key.
        if (found == self.second->end())
            return nullptr;
        *size = found->second.second.size();
        *type = found->second.first;
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        // Points into the caller's state, not a copy; it stays valid because state outlives the
        // restore call.
        return found->second.second.data();
    };
    std::pair<Lv2TestHost*, const State*> context { this, &state };
    EXPECT_EQ (interface->restore (instance, retrieve, &context, 0, nullptr), LV2_STATE_SUCCESS);
}
