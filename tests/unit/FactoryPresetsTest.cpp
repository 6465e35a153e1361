/*
 * The factory presets are loaded one after another through the processor's preset manager, and the
 * XML of their files is compared with the parameter values that result. Presets of 2.0 and of 2.1
 * are told apart by the set of parameter ids they write. A second test hashes the files of 2.0 to
 * hold them to their exact bytes.
 */
#include "plugin/PluginProcessor.h"
#include "support/ParameterValues.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

namespace
{
const juce::File factoryFolder { QUOBBLE_FACTORY_PRESETS };
} // namespace

TEST (FactoryPresets, EveryPresetLoadsAndEachIsADifferentSound)
{
    VandrellTemplateAudioProcessor processor;
    auto& presets = processor.presetManager;
    // The manager lists the presets beside the current one, so naming one file of the factory
    // folder is enough to reach the rest.
    presets.setPresetPath (factoryFolder.getChildFile ("Default.qp").getFullPathName());

    const auto files = presets.getPresetList();
    // Twelve presets of 2.0, whose hashes are below, and four of 2.1. A new factory preset needs
    // this count and the one at the end changed.
    ASSERT_EQ (files.size(), 16);

    std::set<ParameterValues> sounds;
    int presetsOf21 = 0;
    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFileName());
        // Starts from values that are not the preset's, so a parameter that loading fails to touch
        // does not pass by keeping what the last preset left.
        setParameterValues (processor.parameters, otherParameterValues());
        presets.loadPreset (file);

        EXPECT_EQ (presets.getPresetPath(), file.getFullPathName());
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);

        // Every parameter of the preset's release is written out by the file itself: the ten of 2.0,
        // as 2.0 wrote them, or all fifteen.
        const auto document = juce::XmlDocument::parse (file);
        ASSERT_NE (document, nullptr);
        std::set<std::string> written;
        for (const auto* element : document->getChildByName ("Parameters")->getChildIterator())
            written.insert (element->getStringAttribute ("id").toStdString());
        const auto values = readParameterValues (processor.parameters);
        std::set<std::string> all, of20;
        for (const auto& [id, value] : values)
        {
            all.insert (id);
            if (isParameterOf20 (id))
                of20.insert (id);
        }

        // The sets must be equal: a file that lacks even one id of 2.0 falls into the other branch
        // and fails there against the full list.
        if (written == of20)
        {
            EXPECT_EQ (document->getStringAttribute ("version"), "2.0.0");
            // Loaded over other values, the five of 2.1 return to their defaults.
            for (const auto& [id, value] : values)
                EXPECT_TRUE (isParameterOf20 (id) || value == defaultParameterValues()[id]) << id << " " << value;
        }
        else
        {
            EXPECT_EQ (written, all);
            EXPECT_EQ (document->getStringAttribute ("version"), "2.1.0");
            ++presetsOf21;
            // Each preset of 2.1 shows off at least one of its parameters.
            auto usesOne = false;
            for (const auto& [id, value] : values)
                usesOne = usesOne || (! isParameterOf20 (id) && value != defaultParameterValues()[id]);
            EXPECT_TRUE (usesOne);
        }

        sounds.insert (values);
    }
    EXPECT_EQ (presetsOf21, 4);
    // The set keeps equal values once, so two presets with the same sound would make it smaller
    // than the list.
    EXPECT_EQ (sounds.size(), (size_t) files.size());
}

// The presets of 2.0 are the very files 2.0 shipped, byte for byte (FNV-1a of the bytes).
TEST (FactoryPresets, ThePresetsOf20AreTheFilesItShipped)
{
    const struct
    {
        const char* name;
        std::uint64_t hash;
    } shipped[] = {
        { "Default", 0xd6aeee05d43f2de7ull },         { "Dense Roll 32", 0xd1fa7c9949836986ull },
        { "Dotted Drift", 0xbbd667c2b623d202ull },    { "Micro Blend", 0x299336f635dc0cacull },
        { "Ping-Pong Rolls", 0x63fe167c1a656f97ull }, { "Random Gate", 0x79f90167c1cfb906ull },
        { "Rare Breaks", 0x962f1876c1b4849bull },     { "Scattered Field", 0x72b2b4d2dba62a2aull },
        { "Subtle Stutter", 0x639fdbc324e8d18aull },  { "Swung Glitch", 0xe9b4cf88a170161cull },
        { "Through Chop", 0xab091ed1096a274cull },    { "Triplet Echoes", 0x01cb8a916beb014aull },
    };
    for (const auto& preset : shipped)
    {
        SCOPED_TRACE (preset.name);
        juce::MemoryBlock bytes;
        // A missing file ends the whole test here, not just this preset's turn.
        ASSERT_TRUE (factoryFolder.getChildFile (juce::String (preset.name) + ".qp").loadFileAsData (bytes));
        std::uint64_t hash = 14695981039346656037ull;
        for (size_t i = 0; i < bytes.getSize(); ++i)
        {
            // The cast keeps bytes from 0x80 up from being sign-extended over the upper bits of
            // the hash. FNV-1a mixes the byte in before it multiplies, and the unsigned product
            // wraps modulo 2^64.
            hash ^= (std::uint8_t) bytes[i];
            hash *= 1099511628211ull;
        }
        EXPECT_EQ (hash, preset.hash);
    }
}
