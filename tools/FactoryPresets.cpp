// Writes the factory presets into a folder through the plug-in's own preset manager, so that they
// are byte for byte what the plug-in itself saves. A preset made for an earlier release is written
// as that release saved it, with only the parameters it had and its version: the shipped files stay
// as they were, and loading one leaves the later parameters at their defaults, as they are in it.
//
//     quobble_factory_presets resources/presets/Factory

#include "parameters/ParameterIds.h"
#include "plugin/PluginProcessor.h"

#include <algorithm>
#include <iostream>
#include <iterator>

namespace
{
struct FactoryPreset
{
    const char* name;
    float rateNumerator, rateDenominator, swing, probability;
    bool through;
    float divisions;
    bool sync, stereo;
    float scatter, dryWetMix;
    // Added in 2.1; the presets of 2.0 leave them at their defaults.
    float decay = 0, pitch = 0, reverse = 0, tone = 0;
    bool hold = false;
    // The version hint of the release the preset was made for: the parameters of later releases
    // are left out of its file.
    int release = 0;
};

// The version each release wrote into its presets, by version hint.
const char* const releaseVersions[] = { "2.0.0", "2.1.0" };

// Values are chosen so that the parameters hold them exactly and the files read cleanly.
// Rate is N/D of a whole note per sub-step; Divisions bounds how many repeats fill a fired sub-step
// (with Sync, only the even table 2, 3, 4, 6, 8, 12, 16, 24, 32); Through lets the dry signal play
// wherever nothing repeats.
const FactoryPreset factoryPresets[] = {
    // name                   N  D   swing prob  thru   div sync   stereo scat  mix
    { "Default", 1, 16, 50.0f, 100, false, 8, false, false, 0, 100 },
    // Quarter-note slices held or doubled now and then; the groove stays intact in between.
    { "Subtle Stutter", 1, 4, 50.0f, 35, true, 2, false, false, 0, 100 },
    // Every beat may break into a tight roll of up to 32 repeats, on the even table.
    { "Dense Roll 32", 1, 4, 50.0f, 75, true, 32, true, false, 0, 100 },
    // Shuffled sixteenths that glitch into odd repeat counts, nudged around the stereo field.
    { "Swung Glitch", 1, 16, 66.5f, 62.5f, true, 12, false, false, 25, 100 },
    // Left and right decide on their own and every repeat lands somewhere new across the field.
    { "Scattered Field", 1, 16, 50.0f, 70, true, 16, true, true, 100, 100 },
    // Eighths chopped in two about half the time, with the dry signal gated through between.
    { "Through Chop", 1, 8, 50.0f, 50, true, 4, true, false, 0, 100 },
    // Without Through a sub-step that does not fire is silent: a random rhythmic gate.
    { "Random Gate", 1, 16, 54.0f, 55, false, 2, false, false, 0, 100 },
    // Eighth-note triplets that echo in twos and threes with a little movement.
    { "Triplet Echoes", 1, 12, 50.0f, 65, true, 6, true, false, 25, 100 },
    // Dotted eighths against the bar: repeats drift across the beat.
    { "Dotted Drift", 3, 16, 50.0f, 80, true, 3, false, false, 40, 100 },
    // Long half-note breaks, only now and then.
    { "Rare Breaks", 1, 2, 50.0f, 20, true, 4, true, false, 0, 100 },
    // Dense thirty-second repeats in wide independent stereo, mixed under the dry signal.
    { "Micro Blend", 1, 32, 50.0f, 100, false, 8, false, true, 50, 40 },
    // Swung eighth rolls thrown from side to side.
    { "Ping-Pong Rolls", 1, 8, 58.0f, 55, true, 16, true, true, 80, 100 },

    // 2.1: Decay (gain each repeat loses, %), Pitch (semitones each repeat moves), Reverse (chance
    // that a fired sub-step plays backwards, %), Tone (low-pass below 0, high-pass above, %), Hold.
    // name                   N  D   swing prob  thru   div sync   stereo scat  mix  decay pitch rev  tone  hold
    // Eighth-note rolls that sink a whole tone per repeat and fade, darkening like a slowing tape.
    { "Falling Tape", 1, 8, 50.0f, 65, true, 6, true, false, 20, 100, 35, -2, 0, -25, false, 1 },
    // Quarter-note rolls that often play backwards, spread across the field.
    { "Reverse Rolls", 1, 4, 50.0f, 70, true, 8, true, true, 50, 100, 10, 0, 65, 0, false, 1 },
    // A held quarter-note slice repeated behind the dry signal through a dark low-pass.
    { "Murky Hold", 1, 4, 50.0f, 100, false, 4, false, false, 0, 55, 25, 0, 0, -60, true, 1 },
    // Swung sixteenths that climb a fifth per repeat, thinned by a high-pass and scattered.
    { "Rising Sparks", 1, 16, 58.0f, 45, true, 6, true, true, 65, 100, 20, 7, 0, 30, false, 1 },
};

void set (juce::AudioProcessorValueTreeState& parameters, const juce::String& id, float value)
{
    auto* parameter = parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void apply (juce::AudioProcessorValueTreeState& parameters, const FactoryPreset& preset)
{
    set (parameters, vandrell::kParameter_RateN, preset.rateNumerator);
    set (parameters, vandrell::kParameter_RateD, preset.rateDenominator);
    set (parameters, vandrell::kParameter_Swing, preset.swing);
    set (parameters, vandrell::kParameter_Probability, preset.probability);
    set (parameters, vandrell::kParameter_Through, preset.through ? 1.0f : 0.0f);
    set (parameters, vandrell::kParameter_Divisions, preset.divisions);
    set (parameters, vandrell::kParameter_Sync, preset.sync ? 1.0f : 0.0f);
    set (parameters, vandrell::kParameter_Stereo, preset.stereo ? 1.0f : 0.0f);
    set (parameters, vandrell::kParameter_Scatter, preset.scatter);
    set (parameters, vandrell::kParameter_DryWetMix, preset.dryWetMix);
    set (parameters, vandrell::kParameter_Decay, preset.decay);
    set (parameters, vandrell::kParameter_Pitch, preset.pitch);
    set (parameters, vandrell::kParameter_Reverse, preset.reverse);
    set (parameters, vandrell::kParameter_Tone, preset.tone);
    set (parameters, vandrell::kParameter_Hold, preset.hold ? 1.0f : 0.0f);
}

// Rewrites a preset the plug-in saved as the preset's release saved it. Returns an error, if any.
juce::String writeAsItsRelease (VandrellTemplateAudioProcessor& processor, const FactoryPreset& preset,
                                const juce::File& file)
{
    if (preset.release < 0 || preset.release >= (int) std::size (releaseVersions))
        return "no version for release " + juce::String (preset.release);

    auto document = juce::XmlDocument::parse (file);
    auto* tree = document != nullptr ? document->getChildByName (vandrell::kParameterTreeType) : nullptr;
    if (tree == nullptr)
        return "cannot read back " + file.getFullPathName();

    for (auto* element = tree->getFirstChildElement(); element != nullptr;)
    {
        auto* next = element->getNextElement();
        auto* parameter = processor.parameters.getParameter (element->getStringAttribute ("id"));
        if (parameter != nullptr && parameter->getVersionHint() > preset.release)
        {
            // Its file cannot hold it, so the preset must leave it where a load will put it.
            if (parameter->getValue() != parameter->getDefaultValue())
                return juce::String (preset.name) + " sets " + parameter->getParameterID()
                       + ", which its release did not have";
            tree->removeChildElement (element, true);
        }
        element = next;
    }
    document->setAttribute ("version", releaseVersions[preset.release]);
    if (! document->writeTo (file))
        return "cannot write " + file.getFullPathName();
    return {};
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: quobble_factory_presets <output folder>\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (
        juce::String (juce::CharPointer_UTF8 (argv[1])));
    if (! folder.createDirectory())
    {
        std::cerr << "quobble_factory_presets: cannot create the folder " << folder.getFullPathName() << "\n";
        return 1;
    }

    for (const auto& preset : factoryPresets)
    {
        VandrellTemplateAudioProcessor processor;
        apply (processor.parameters, preset);

        // The manager writes through a temporary file and makes the preset current only on success.
        const auto file = folder.getChildFile (juce::String (preset.name) + ".qp");
        processor.presetManager.savePreset (file);
        if (processor.presetManager.getPresetPath() != file.getFullPathName())
        {
            std::cerr << "quobble_factory_presets: cannot write " << file.getFullPathName() << "\n";
            return 1;
        }
        if (const auto error = writeAsItsRelease (processor, preset, file); error.isNotEmpty())
        {
            std::cerr << "quobble_factory_presets: " << error << "\n";
            return 1;
        }
        std::cout << "wrote " << file.getFullPathName() << "\n";
    }
    return 0;
}
