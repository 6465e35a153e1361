/*
 * Builds random parameter trees and restores each one twice: into a full processor through
 * replaceParameterState, and through plainValuesRestoredFrom, which takes only the tree. Both must
 * arrive at the same float for each parameter compared, whether its entry is usable, malformed,
 * repeated or absent.
 */
#include "parameters/ParameterIds.h"
#include "parameters/StateFormat.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

using namespace vandrell;

namespace
{
juce::String randomValueText (std::mt19937_64& random)
{
    switch (random() % 9)
    {
        case 0: return juce::String (std::uniform_real_distribution<double> (-200.0, 200.0) (random), 6);
        case 1: return juce::String ((int) (random() % 40) - 5);
        case 2: return juce::String (std::uniform_real_distribution<double> (0.0, 1.0) (random), 9);
        case 3: return "nan";
        case 4: return "1e40";
        case 5: return "abc";
        case 6: return {};
        case 7: return "12.5000000001";
        default: return juce::String (std::uniform_real_distribution<double> (24.9, 75.1) (random), 3);
    }
}

juce::ValueTree randomParameterTree (std::mt19937_64& random, juce::String& description)
{
    juce::ValueTree tree (kParameterTreeType);
    const auto count = random() % 24;
    for (size_t i = 0; i < count; ++i)
    {
        juce::ValueTree child ("PARAM");
        // Ids are drawn with repetition, so one tree can hold the same parameter several times
        // with different values, and both restores must settle on the same one.
        const auto id = random() % 8 == 0 ? juce::String ("Unknown") : kParametersInHostOrder[random() % 15];
        child.setProperty ("id", id, nullptr);
        // About one child in ten has no value property at all, which is a different case from a
        // value whose text is empty.
        if (random() % 10 != 0)
            child.setProperty ("value", randomValueText (random), nullptr);
        description << id << "=" << child.getProperty ("value").toString() << " ";
        tree.appendChild (child, nullptr);
    }
    return tree;
}
} // namespace

// The LV2 plug-in restores the values of an older state without a value tree state of its own.
TEST (RestoredValues, AreThoseTheProcessorsValueTreeStateHoldsAfterTheSameRestore)
{
    std::mt19937_64 random (1122);
    for (int round = 0; round < 300; ++round)
    {
        juce::String description;
        const auto tree = randomParameterTree (random, description);

        VandrellTemplateAudioProcessor processor;
        // A ValueTree is a reference to shared data, so the processor gets a deep copy; otherwise
        // its changes could reach the tree read on the next line.
        replaceParameterState (processor.parameters, tree.createCopy());
        const auto restored = plainValuesRestoredFrom (tree);
        for (size_t i = 0; i < restored.size(); ++i)
        {
            const auto expected = processor.parameters.getRawParameterValue (kParametersInHostOrder[i])->load();
            // Comparing bytes lets a NaN match the same NaN and tells 0 from -0, neither of which
            // == would do.
            ASSERT_EQ (std::memcmp (&expected, &restored[i], sizeof (float)), 0)
                << "round " << round << ": " << kParametersInHostOrder[i] << " is " << restored[i] << ", expected "
                << expected << "; tree: " << description;
        }
    }
}
