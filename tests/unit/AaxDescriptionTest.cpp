#include "plugin/aax/AaxDescription.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace vandrell::aax;

namespace
{
std::string hex (std::uint32_t value)
{
    // Eight hex digits and the terminator take nine bytes, so any 32-bit value fits. Zero padding
    // keeps the width fixed: 0x2000 becomes "00002000".
    char text[16];
    std::snprintf (text, sizeof (text), "%08X", value);
    return text;
}

// Records every call, in order, as a line of text.
class RecordingDescriptor : public EffectDescriptor
{
public:
    explicit RecordingDescriptor (std::vector<std::string>& logToUse)
        : log (logToUse)
    {}

    void addName (const char* name) override { log.push_back ("name " + std::string (name)); }
    void addCategory (std::uint32_t category) override { log.push_back ("category " + hex (category)); }
    void addPlugInType (const PlugInType& type) override
    {
        // The MIDI part appears only for a nonzero channel mask, so a type without note input
        // gives a shorter line and fails the comparison.
        log.push_back ("type " + hex (type.manufacturerId) + " " + hex (type.productId) + " "
                       + hex (type.inputStemFormat) + " " + hex (type.outputStemFormat) + " " + hex (type.nativeId)
                       + " " + hex (type.audioSuiteId)
                       + (type.midiInputChannels != 0 ? " midi-in " + hex (type.midiInputChannels) : ""));
    }
    void addMasterBypass (const char* controlId, const char* name) override
    {
        log.push_back ("bypass " + std::string (controlId) + " " + name);
    }

private:
    // Refers to the collection's log, which has to outlive this object.
    std::vector<std::string>& log;
};

class RecordingCollection : public Collection
{
public:
    explicit RecordingCollection (bool hasDescriptorToGive)
        : hasDescriptor (hasDescriptorToGive)
    {}

    EffectDescriptor* newDescriptor() override
    {
        // Logged before the result is chosen, so a refused request leaves a trace as well.
        log.push_back ("newDescriptor");
        // The collection keeps ownership, and repeated calls would return the same object.
        return hasDescriptor ? &descriptor : nullptr;
    }
    void addEffect (const char* effectId, EffectDescriptor& added) override
    {
        // Comparing addresses shows that the effect is registered with the very descriptor handed
        // out, not with a copy.
        log.push_back ("effect " + std::string (effectId)
                       + (&added == &descriptor ? " (the new descriptor)" : " (another)"));
    }
    void setManufacturerName (const char* name) override { log.push_back ("manufacturer " + std::string (name)); }
    void addPackageName (const char* name) override { log.push_back ("package " + std::string (name)); }
    void setPackageVersion (std::uint32_t version) override { log.push_back ("version " + hex (version)); }

    // Must stay declared before descriptor: members are built in order of declaration, and the
    // descriptor binds a reference to this vector.
    std::vector<std::string> log;

private:
    bool hasDescriptor;
    RecordingDescriptor descriptor { log };
};
} // namespace

TEST (AaxDescription, DescribesOneEffectWithItsTypesThenThePackage)
{
    VandrellTemplateAudioProcessor processor;
    RecordingCollection collection (true);

    EXPECT_EQ (describeEffects (collection, processor), kSuccess);

    // Plug-in type IDs: 'jcaa' (native) or 'jyaa' (AudioSuite) plus the two stem layout indices + 1;
    // each type takes notes on all sixteen channels. Still an effect (category 0x2000).
    const std::vector<std::string> expected {
        "newDescriptor",
        "name Quobble v2",
        "category 00002000",
        "type 5644524C 71626C32 00000001 00000001 6A636262 6A796262 midi-in 0000FFFF",
        "type 5644524C 71626C32 00000001 00010002 6A636263 6A796263 midi-in 0000FFFF",
        "type 5644524C 71626C32 00010002 00010002 6A636363 6A796363 midi-in 0000FFFF",
        "bypass MasterBypassID Master Bypass",
        "effect com.vandrell.quobble2 (the new descriptor)",
        "manufacturer Vandrell",
        "package rhythmic self-randomizing repeater",
        "package Quobble v2",
        "version 00020200", // 2.2.0
    };
    // Vector equality checks the number of calls as well as their order. In the second type the
    // stem indices are 0 and 1, so 'jcaa' (6A636161) gains 1 and 2 in its last two bytes and gives
    // 6A636263.
    EXPECT_EQ (collection.log, expected);

    // What JUCE's wrappers read to add MIDI nodes and buses: an effect with a note input only.
    EXPECT_EQ (JucePlugin_WantsMidiInput, 1);
    EXPECT_EQ (JucePlugin_ProducesMidiOutput, 0);
    EXPECT_EQ (JucePlugin_IsMidiEffect, 0);
    EXPECT_EQ (JucePlugin_IsSynth, 0);
}

TEST (AaxDescription, WithoutADescriptorRegistersNothingAndReportsTheError)
{
    VandrellTemplateAudioProcessor processor;
    RecordingCollection collection (false);

    EXPECT_EQ (describeEffects (collection, processor), kErrorNullObject);
    // The request is the only entry, so neither the effect nor the package details are sent after
    // the failure.
    EXPECT_EQ (collection.log, std::vector<std::string> { "newDescriptor" });
}
