/*
 * Offers an LV2 host two plug-in descriptors, which differ only in their URI and in whether the
 * instance takes notes, and one window descriptor. Each callback turns the host's opaque handle
 * back into the Lv2Instance that creation returned and forwards to it. The host owns that instance
 * until it calls the cleanup entry, which deletes it. State is reached separately, through the
 * interface that extensionData gives out by URI.
 */
#include "lv2/Lv2Instance.h"
#include "lv2/Lv2Ui.h"

#include <iterator>
#include <string_view>

// The plug-in's entry points for LV2 hosts: the plug-in and its window.
namespace
{
using vandrell::lv2::Lv2Instance;

Lv2Instance& instanceOf (LV2_Handle handle) { return *static_cast<Lv2Instance*> (handle); }

LV2_State_Status saveState (LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state, uint32_t,
                            const LV2_Feature* const*)
{
    return instanceOf (handle).save (store, state);
}

LV2_State_Status restoreState (LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state,
                               uint32_t, const LV2_Feature* const*)
{
    return instanceOf (handle).restore (retrieve, state);
}

const LV2_State_Interface stateInterface { saveState, restoreState };

const void* extensionData (const char* uri)
{
    return std::string_view (uri) == LV2_STATE__interface ? &stateInterface : nullptr;
}

// The released plug-in and the one that takes notes: one instance type, told which it is.
template <bool takesNotes>
constexpr LV2_Descriptor descriptorOf (const char* uri)
{
    // The struct wants plain function pointers, to which only lambdas without captures convert, so
    // `takesNotes` comes in as a template argument.
    return {
        uri,
        [] (const LV2_Descriptor*, double sampleRate, const char*, const LV2_Feature* const* features) -> LV2_Handle
        { return Lv2Instance::create (sampleRate, features, takesNotes); },
        [] (LV2_Handle handle, uint32_t port, void* data) { instanceOf (handle).connect (port, data); },
        [] (LV2_Handle handle) { instanceOf (handle).activate(); },
        [] (LV2_Handle handle, uint32_t frames) { instanceOf (handle).run (frames); },
        [] (LV2_Handle) {},
        [] (LV2_Handle handle) { delete static_cast<Lv2Instance*> (handle); },
        extensionData,
    };
}

const LV2_Descriptor descriptors[] { descriptorOf<false> (vandrell::lv2::kPluginUri),
                                     descriptorOf<true> (vandrell::lv2::kNotesPluginUri) };
} // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    // Hosts count up from 0 until they get nullptr: 0 and 1 give the plug-ins, 2 ends the list.
    return index < std::size (descriptors) ? &descriptors[index] : nullptr;
}

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    return index == 0 ? &vandrell::lv2::uiDescriptor() : nullptr;
}
