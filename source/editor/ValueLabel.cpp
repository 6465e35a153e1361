/*
 * Keeps a label's text equal to a parameter's formatted value plus a suffix. The value text is
 * stored apart from the suffix, so when either changes the label is rebuilt from both.
 */
#include "editor/ValueLabel.h"

#include "editor/Theme.h"

namespace vandrell
{
Vandrell_Label::Vandrell_Label (juce::AudioProcessorValueTreeState& state, juce::String parameterID)
    : juce::Label ({}, {}),
      attachment (state, std::move (parameterID))
{
    setFont (Fonts::label());
    setColour (juce::Label::textColourId, Colours::white);
    setJustificationType (juce::Justification::centred);
    setEditable (false);
    attachment.setListener (this);
}

void Vandrell_Label::setSuffix (juce::String newSuffix)
{
    suffix = std::move (newSuffix);
    setText (valueText + suffix, juce::dontSendNotification);
}

void Vandrell_Label::parameterChanged (juce::RangedAudioParameter* parameter, float newValue)
{
    // getText expects a normalised value, so the plain one is converted first; 100 caps the text's
    // length.
    valueText = parameter->getText (parameter->convertTo0to1 (newValue), 100);
    setText (valueText + suffix, juce::dontSendNotification);
}
} // namespace vandrell
