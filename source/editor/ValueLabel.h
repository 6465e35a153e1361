#pragma once

#include "editor/ParameterAttachment.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vandrell
{
// A label that always shows its parameter's own value text, optionally followed by a suffix.
class Vandrell_Label : public juce::Label,
                       public Vandrell_ParameterListener
{
public:
    Vandrell_Label (juce::AudioProcessorValueTreeState& state, juce::String parameterID);

    void setSuffix (juce::String newSuffix);
    void parameterChanged (juce::RangedAudioParameter* parameter, float newValue) override;

private:
    Vandrell_ParameterAttachment attachment;
    juce::String valueText;
    juce::String suffix;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vandrell_Label)
};
} // namespace vandrell
