#pragma once

#include "editor/Editor.h"

#include <juce_audio_processors/juce_audio_processors.h>

class VandrellTemplateAudioProcessor;

// The window the host shows. It holds the editor at its unscaled size and zooms it with one
// uniform transform; its own size follows the zoom factor.
class VandrellTemplateAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit VandrellTemplateAudioProcessorEditor (VandrellTemplateAudioProcessor& owner);

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    // The processor's seed as the window changes it: the host is told that the instance changed,
    // so that it keeps the new seed with its project.
    class ProcessorSeed : public vandrell::InstanceSeed
    {
    public:
        explicit ProcessorSeed (VandrellTemplateAudioProcessor& owner)
            : processor (owner)
        {}

        std::uint64_t getSeed() const override;
        void setSeed (std::uint64_t newSeed) override;
        void rollSeed() override;

    private:
        VandrellTemplateAudioProcessor& processor;
    };

    ProcessorSeed seed;
    vandrell::Vandrell_EditorInfo editorInfo;
    vandrell::Vandrell_Editor editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VandrellTemplateAudioProcessorEditor)
};
