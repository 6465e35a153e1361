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
    vandrell::Vandrell_EditorInfo editorInfo;
    vandrell::Vandrell_Editor editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VandrellTemplateAudioProcessorEditor)
};
