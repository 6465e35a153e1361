#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>

// What the plug-in declares to an AAX host when the host asks the library to describe itself,
// written out so that it can be read and checked without the AAX SDK. It is documentation with a
// test, not the registration: an AAX build (a Windows build with QUOBBLE_AAX_SDK set) registers
// through JUCE's AAX wrapper, which makes the same calls on the SDK's own objects, and no shipped
// build compiles this file. That AAX build has never been made or run here, so it is unverified.
// The two interfaces are the small part of the SDK's collection and effect descriptor that the
// description needs.
namespace vandrell::aax
{
using Result = std::int32_t;
constexpr Result kSuccess = 0;
constexpr Result kErrorNullObject = -20004; // the SDK's AAX_ERROR_NULL_OBJECT

// An AAX stem format: a layout index in the upper 16 bits and the channel count in the lower 16.
constexpr std::uint32_t stemFormat (int index, int channels)
{
    return (std::uint32_t) (std::uint16_t) index << 16 | (std::uint32_t) (channels & 0xffff);
}

constexpr std::uint32_t kStemFormatMono = stemFormat (0, 1);
constexpr std::uint32_t kStemFormatStereo = stemFormat (1, 2);

// The channels a MIDI node takes: all sixteen.
constexpr std::uint32_t kAllMidiChannels = 0xffff;

// One plug-in type of the effect: a pair of main-bus stem formats, the IDs it is known by, and the
// channels of its local MIDI input node, named after the plug-in (0: it has none).
struct PlugInType
{
    std::uint32_t manufacturerId;
    std::uint32_t productId;
    std::uint32_t inputStemFormat;
    std::uint32_t outputStemFormat;
    std::uint32_t nativeId;
    std::uint32_t audioSuiteId;
    std::uint32_t midiInputChannels;
};

class EffectDescriptor
{
public:
    virtual ~EffectDescriptor() = default;
    virtual void addName (const char* name) = 0;
    virtual void addCategory (std::uint32_t category) = 0;
    virtual void addPlugInType (const PlugInType& type) = 0;
    virtual void addMasterBypass (const char* controlId, const char* name) = 0;
};

class Collection
{
public:
    virtual ~Collection() = default;
    // Null when the host has no descriptor to give.
    virtual EffectDescriptor* newDescriptor() = 0;
    virtual void addEffect (const char* effectId, EffectDescriptor& descriptor) = 0;
    virtual void setManufacturerName (const char* name) = 0;
    virtual void addPackageName (const char* name) = 0;
    virtual void setPackageVersion (std::uint32_t version) = 0;
};

// Registers the one effect (its name, category, one plug-in type per main-bus layout pair the
// processor accepts, and the master bypass), then the package's maker, names and version.
// Returns kErrorNullObject, with nothing registered, when the host supplies no descriptor.
Result describeEffects (Collection& collection, const juce::AudioProcessor& processor);
} // namespace vandrell::aax
