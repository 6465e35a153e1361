/*
 * Shows a plugin window of 616 by 336 pixels that paints the manufacturer and product names,
 * centred in light grey on dark grey; the size must be set during construction.
 */
#include "editor/PluginEditor.h"

#include "engine/PluginProcessor.h"
#include "plugin/ProductIdentity.h"

VandrellTemplateAudioProcessorEditor::VandrellTemplateAudioProcessorEditor (VandrellTemplateAudioProcessor& owner)
    : juce::AudioProcessorEditor (owner)
{
    setSize (616, 336);
}

void VandrellTemplateAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff202020));
    g.setColour (juce::Colour (0xffdcdcdc));
    g.setFont (20.0f);
    g.drawText (vandrell::kManufacturer + " " + vandrell::kProductName, getLocalBounds(), juce::Justification::centred);
}
