#pragma once

#include "editor/Editor.h"

#include <juce_audio_processors/juce_audio_processors.h>

class VandrellTemplateAudioProcessor;

// The window the host shows. It holds the editor at its unscaled size and zooms it with one
// uniform transform; its own size follows the zoom factor. It takes the keyboard focus itself
// when the host gives it (so keys the controls do not use go back to the host), and Tab or
// Shift+Tab from there enter the controls at the first or the last.
class VandrellTemplateAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit VandrellTemplateAudioProcessorEditor (VandrellTemplateAudioProcessor& owner);
    // A window whose activity display and row of 2.1 show another instance than the processor, which
    // is then only the window's model: the LV2 plug-in's window shows the instance that plays. The
    // model's gesture keys would play nothing: the window has keys only when given the instance's.
    VandrellTemplateAudioProcessorEditor (VandrellTemplateAudioProcessor& model, const vandrell::DisplayState& display,
                                          vandrell::InstanceSeed& seed, vandrell::GestureKeyboard* gestures = nullptr);
    ~VandrellTemplateAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;

    // The editor inside, at its unscaled size.
    vandrell::Vandrell_Editor& getContent() { return editor; }

private:
    VandrellTemplateAudioProcessorEditor (VandrellTemplateAudioProcessor& owner, const vandrell::DisplayState& display,
                                          vandrell::InstanceSeed* seed, vandrell::GestureKeyboard* gestures);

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

    ProcessorSeed processorSeed;
    vandrell::Vandrell_EditorInfo editorInfo;
    vandrell::Vandrell_Editor editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VandrellTemplateAudioProcessorEditor)
};
