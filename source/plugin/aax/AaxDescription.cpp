/*
 * Builds the AAX description by asking the processor which layouts it takes. Each pairing of an
 * input and an output stem format is tested against the processor, and each accepted pair becomes
 * one plug-in type with its own IDs. The effect's descriptor is filled first, then added to the
 * collection, and the package details follow.
 */
#include "plugin/aax/AaxDescription.h"

#include "identity/ProductIdentity.h"

namespace vandrell::aax
{
namespace
{
struct StemFormat
{
    std::uint32_t value;
    juce::AudioChannelSet layout;
};

// The stem formats an AAX host takes without asking (layout indices 0 to 12), in the order the
// wrapper offers them.
const StemFormat& stemFormatAt (int index)
{
    using Set = juce::AudioChannelSet;
    // Each value must agree with the layout beside it: stemFormat (7, 6) is layout index 7 with 6
    // channels, 0x00070006, next to a six-channel set. The index is not checked, so callers stay
    // within 0 to 12.
    static const StemFormat formats[] {
        { kStemFormatMono, Set::mono() },
        { kStemFormatStereo, Set::stereo() },
        { stemFormat (2, 3), Set::createLCR() },
        { stemFormat (3, 4), Set::createLCRS() },
        { stemFormat (4, 4), Set::quadraphonic() },
        { stemFormat (5, 5), Set::create5point0() },
        { stemFormat (6, 6), Set::create5point1() },
        { stemFormat (7, 6), Set::create6point0() },
        { stemFormat (8, 7), Set::create6point1() },
        { stemFormat (9, 7), Set::create7point0SDDS() },
        { stemFormat (10, 8), Set::create7point1SDDS() },
        { stemFormat (11, 7), Set::create7point0() },
        { stemFormat (12, 8), Set::create7point1() },
    };
    return formats[index];
}

// Must equal the number of entries in the table above, since the loops below use it as their
// bound. It gives 13 x 13 = 169 pairs to try.
constexpr int kNumStemFormats = 13;

bool acceptsMainLayouts (const juce::AudioProcessor& processor, const juce::AudioChannelSet& in,
                         const juce::AudioChannelSet& out)
{
    // Describes one input and one output bus only, so a processor that requires further buses
    // would refuse it.
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return processor.checkBusesLayoutSupported (layout);
}

void describeEffect (EffectDescriptor& descriptor, const juce::AudioProcessor& processor)
{
    descriptor.addName (kProductName.toRawUTF8());
    descriptor.addCategory (JucePlugin_AAXCategory);

    for (int in = 0; in < kNumStemFormats; ++in)
    {
        for (int out = 0; out < kNumStemFormats; ++out)
        {
            const auto& input = stemFormatAt (in);
            const auto& output = stemFormatAt (out);
            if (! acceptsMainLayouts (processor, input.layout, output.layout))
                continue;

            // The same pair is asked for two IDs: false gives the native one, true the AudioSuite
            // one.
            descriptor.addPlugInType (
                { (std::uint32_t) JucePlugin_AAXManufacturerCode, (std::uint32_t) JucePlugin_AAXProductId, input.value,
                  output.value,
                  (std::uint32_t) processor.getAAXPluginIDForMainBusConfig (input.layout, output.layout, false),
                  (std::uint32_t) processor.getAAXPluginIDForMainBusConfig (input.layout, output.layout, true),
                  // Notes play the gestures; an effect, with no MIDI output.
                  JucePlugin_WantsMidiInput ? kAllMidiChannels : 0 });
        }
    }

    descriptor.addMasterBypass ("MasterBypassID", "Master Bypass");
}
} // namespace

Result describeEffects (Collection& collection, const juce::AudioProcessor& processor)
{
    // Checked before any other call on the collection, so that a failure leaves it untouched.
    auto* descriptor = collection.newDescriptor();
    if (descriptor == nullptr)
        return kErrorNullObject;

    describeEffect (*descriptor, processor);
    collection.addEffect (JUCE_STRINGIFY (JucePlugin_AAXIdentifier), *descriptor);
    collection.setManufacturerName (kManufacturer.toRawUTF8());
    collection.addPackageName (JucePlugin_Desc);
    collection.addPackageName (kProductName.toRawUTF8());
    collection.setPackageVersion (JucePlugin_VersionCode);
    return kSuccess;
}
} // namespace vandrell::aax
