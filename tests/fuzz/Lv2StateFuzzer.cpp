// Hands arbitrary states to the LV2 plug-in's restore, as a host reopening a damaged project would:
// the 2.1 state string, the seed, the preset path, the compare setting, the values not on the
// ports and how notes play, of any type and bytes.
// The instance must then play finite audio, and what it saves must restore into a new instance
// that saves it again unchanged.
#include "fuzz/FuzzChecks.h"
#include "fuzz/Lv2StateInput.h"
#include "lv2/Lv2Instance.h"
#include "parameters/ParameterFactory.h"

#include <cmath>
#include <map>
#include <memory>

namespace
{
// A minimal LV2 host offering one feature, the URID map. A URI's number is its index in uris plus
// one, so the first URI mapped gets 1 and 0, which LV2 reserves for failure, is never handed out.
// map and features point into the object itself, so a Host must not be copied or moved while in
// use.
struct Host
{
    std::vector<std::string> uris;
    LV2_URID_Map map { this,
                       [] (LV2_URID_Map_Handle handle, const char* uri) -> LV2_URID
                       {
                           auto& all = static_cast<Host*> (handle)->uris;
                           // Asking again for a known URI must give its earlier number, since
                           // retrieve and save turn numbers back into URIs by position.
                           for (size_t i = 0; i < all.size(); ++i)
                               if (all[i] == uri)
                                   return (LV2_URID) i + 1;
                           all.emplace_back (uri);
                           return (LV2_URID) all.size();
                       } };
    LV2_Feature mapFeature { LV2_URID__map, &map };
    // LV2 ends a feature list with a null pointer.
    const LV2_Feature* features[2] { &mapFeature, nullptr };
};

using Saved = std::map<std::string, std::pair<std::string, std::string>>; // key → type, bytes

struct Restoring
{
    Host& host;
    const Saved& fields;
};

// Turns the key back into its URI and looks that up in the fields. A key that was never mapped, 0
// included, makes at() throw. For an absent field the result is null and the three outputs stay
// unwritten. The pointer returned leads into the map's own string, so the fields must stay
// unchanged while it is read.
const void* retrieve (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
{
    auto& context = *static_cast<Restoring*> (handle);
    const auto found = context.fields.find (context.host.uris.at (key - 1));
    if (found == context.fields.end())
        return nullptr;
    *size = found->second.second.size();
    *type = context.host.map.map (context.host.map.handle, found->second.first.c_str());
    *flags = LV2_STATE_IS_POD;
    return found->second.second.data();
}

// Collects what the instance stores under URIs instead of numbers, so two results compare by
// content. The bytes are copied because the callback's pointer need not outlive the call.
Saved save (Host& host, vandrell::lv2::Lv2Instance& instance)
{
    Saved saved;
    // The callback is a plain function pointer and cannot capture, so both objects travel through
    // the handle.
    std::pair<Host*, Saved*> context { &host, &saved };
    instance.save (
        [] (LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t)
        {
            auto& [self, into] = *static_cast<std::pair<Host*, Saved*>*> (handle);
            (*into)[self->uris.at (key - 1)] = { self->uris.at (type - 1),
                                                 std::string (static_cast<const char*> (value), size) };
            return LV2_STATE_SUCCESS;
        },
        &context);
    return saved;
}

// Input and output share the same two buffers, so the block is processed in place and the final
// check reads the output.
void playABlock (vandrell::lv2::Lv2Instance& instance)
{
    std::vector<float> left (256, 0.25f), right (256, -0.25f);
    std::array<float, vandrell::kParameterCount> ports {};
    // The ports carry the default values, whatever was restored.
    for (size_t i = 0; i < ports.size(); ++i)
        ports[i] = vandrell::pluginParameterSpecs()[i].defaultValue;
    using namespace vandrell::lv2;
    instance.connect (audioIn1, left.data());
    instance.connect (audioIn2, right.data());
    instance.connect (audioOut1, left.data());
    instance.connect (audioOut2, right.data());
    for (size_t i = 0; i < ports.size(); ++i)
        instance.connect (firstParameter + (uint32_t) i, &ports[i]);
    instance.activate();
    instance.run (256);
    for (size_t i = 0; i < left.size(); ++i)
        if (! std::isfinite (left[i]) || ! std::isfinite (right[i]))
            fuzz::fail ("a restored instance played a value that is not finite");
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::initialiseJuce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    Saved fields;
    // When a key occurs twice in the input, the later field wins.
    for (const auto& field : fuzz::lv2StateFields (data, size))
        fields[field.key] = { field.type, field.value };

    Host host;
    std::unique_ptr<vandrell::lv2::Lv2Instance> instance (
        vandrell::lv2::Lv2Instance::create (48000.0, host.features, true));
    Restoring restoring { host, fields };
    instance->restore (retrieve, &restoring);
    if (const auto shown = instance->takeValuesThePortsDoNotShow())
        for (size_t i = 0; i < shown->size(); ++i)
        {
            const auto& spec = vandrell::pluginParameterSpecs()[i];
            // NaN would pass both range comparisons, hence the separate finiteness test.
            if (! std::isfinite ((*shown)[i]) || (*shown)[i] < spec.minimum || (*shown)[i] > spec.maximum)
                fuzz::fail ("a restored value is not finite or outside its range");
        }
    const auto settings = instance->getGestureKeyboard().getSettings();
    if (settings.baseNote < 0 || settings.baseNote > vandrell::GestureSettings::kHighestBaseNote)
        fuzz::fail ("a restored base note is outside its range");
    playABlock (*instance);

    const auto saved = save (host, *instance);
    std::unique_ptr<vandrell::lv2::Lv2Instance> copy (
        vandrell::lv2::Lv2Instance::create (48000.0, host.features, true));
    Restoring again { host, saved };
    copy->restore (retrieve, &again);
    // The yardstick is the first save, not the fuzzed input, which may hold fields that a restore
    // need not keep. Keys, types and bytes must all match.
    if (save (host, *copy) != saved)
        fuzz::fail ("a saved state did not come back as it was");
    return 0;
}
