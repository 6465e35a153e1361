/*
 * Declares the plugin's window, a JUCE editor that does its own painting and adds no state to that
 * of its base class.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class VandrellTemplateAudioProcessor;

class VandrellTemplateAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit VandrellTemplateAudioProcessorEditor (VandrellTemplateAudioProcessor& owner);

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VandrellTemplateAudioProcessorEditor)
};
