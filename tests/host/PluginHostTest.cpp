// Loads the built bundles through JUCE's own plug-in hosting, the way a DAW finds and opens them.
#include "support/TemporaryHome.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

namespace
{
const juce::StringArray expectedParameterNames { "Rate N", "Rate D", "Swing", "Probability", "Through",
                                                 "Divisions", "Sync", "Stereo", "Scatter", "Dry/Wet Mix" };

std::unique_ptr<juce::AudioPluginInstance> instantiate (juce::AudioPluginFormat& format,
                                                        const juce::PluginDescription& description)
{
    juce::String error;
    auto instance = format.createInstanceFromDescription (description, 48000.0, 512, error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return instance;
}

void expectIdentity (const juce::PluginDescription& description)
{
    EXPECT_EQ (description.name, "Quobble v2");
    EXPECT_EQ (description.manufacturerName, "Vandrell");
    EXPECT_FALSE (description.isInstrument);
}

// What a host saves with its project must come back in a new instance, through the format's own
// state handling: the new instance then saves the very same state.
void expectStateSurvivesANewInstance (juce::AudioPluginFormat& format, const juce::PluginDescription& description)
{
    const auto stateOf = [] (juce::AudioPluginInstance& instance) {
        // Parameter changes reach a hosted plug-in with the next block.
        instance.prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        instance.processBlock (buffer, midi);

        juce::MemoryBlock state;
        instance.getStateInformation (state);
        return state;
    };

    auto source = instantiate (format, description);
    auto fresh = instantiate (format, description);
    auto restored = instantiate (format, description);
    ASSERT_TRUE (source != nullptr && fresh != nullptr && restored != nullptr);

    for (int i = 0; i < 10; ++i)
        source->getParameters()[i]->setValueNotifyingHost (0.6f);
    const auto saved = stateOf (*source);
    ASSERT_NE (saved, stateOf (*fresh));

    restored->setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (stateOf (*restored), saved);
}

void expectTenParametersInOrder (juce::AudioPluginInstance& instance)
{
    const auto& parameters = instance.getParameters();
    ASSERT_GE (parameters.size(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (parameters[i]->getName (100), expectedParameterNames[i]) << "index " << i;
}
} // namespace

TEST (PluginHost, Vst3BundleLoadsWithItsIdentityAndParameters)
{
    // Keeps the plug-in, and the host's search, away from the real home and anything installed there.
    const TemporaryHome home;
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, QUOBBLE_VST3_BUNDLE);
    ASSERT_EQ (types.size(), 1);
    expectIdentity (*types[0]);
    EXPECT_EQ (types[0]->version, "2.0.0");
    EXPECT_EQ (types[0]->category, "Fx");

    auto instance = instantiate (format, *types[0]);
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getName(), "Quobble v2");
    expectTenParametersInOrder (*instance);
    ASSERT_EQ (instance->getParameters().size(), 11);
    EXPECT_EQ (instance->getParameters()[10]->getName (100), "Bypass");

    expectStateSurvivesANewInstance (format, *types[0]);
}

TEST (PluginHost, Lv2BundleLoadsWithItsIdentityAndParameters)
{
    // Keeps the plug-in, and lilv's search of ~/.lv2, away from the real home and anything installed there.
    const TemporaryHome home;
    juce::LV2PluginFormat format;
    const juce::File bundle (QUOBBLE_LV2_BUNDLE);
    ASSERT_TRUE (bundle.isDirectory());
    format.searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false, false);

    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, QUOBBLE_LV2_URI);
    ASSERT_EQ (types.size(), 1);
    expectIdentity (*types[0]);

    auto instance = instantiate (format, *types[0]);
    ASSERT_NE (instance, nullptr);

    // JUCE's LV2 host lists parameters by URI and adds the port-based "enabled" as a bypass.
    juce::StringArray names;
    for (auto* parameter : instance->getParameters())
        names.add (parameter->getName (100));
    for (const auto& expected : expectedParameterNames)
        EXPECT_TRUE (names.contains (expected)) << expected;
    EXPECT_EQ (names.size(), 11);

    expectStateSurvivesANewInstance (format, *types[0]);
}
