#include "plugin/PluginProcessor.h"
#include "support/ParameterValues.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
const juce::File factoryFolder { QUOBBLE_FACTORY_PRESETS };
} // namespace

TEST (FactoryPresets, EveryPresetLoadsAndEachIsADifferentSound)
{
    VandrellTemplateAudioProcessor processor;
    auto& presets = processor.presetManager;
    presets.setPresetPath (factoryFolder.getChildFile ("Default.qp").getFullPathName());

    const auto files = presets.getPresetList();
    ASSERT_GE (files.size(), 9);

    std::set<ParameterValues> sounds;
    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFileName());
        setParameterValues (processor.parameters, otherParameterValues());
        presets.loadPreset (file);

        EXPECT_EQ (presets.getPresetPath(), file.getFullPathName());
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);

        // Every parameter is written out by the file itself, none left to a default.
        const auto document = juce::XmlDocument::parse (file);
        ASSERT_NE (document, nullptr);
        EXPECT_EQ (document->getChildByName ("Parameters")->getNumChildElements(), 10);

        sounds.insert (readParameterValues (processor.parameters));
    }
    EXPECT_EQ (sounds.size(), (size_t) files.size());
}

TEST (FactoryPresets, DefaultHoldsTheParameterDefaults)
{
    VandrellTemplateAudioProcessor processor;
    setParameterValues (processor.parameters, otherParameterValues());
    processor.presetManager.loadPreset (factoryFolder.getChildFile ("Default.qp"));

    EXPECT_EQ (readParameterValues (processor.parameters), defaultParameterValues());
    EXPECT_EQ (processor.presetManager.getPresetName(), "Default");
}
