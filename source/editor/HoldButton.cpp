/*
 * Draws a switch as a large button and turns each mouse press into one host gesture. mouseDown
 * opens the gesture and flips the value; mouseUp may switch it off again, then closes the gesture.
 */
#include "editor/HoldButton.h"

#include "editor/Theme.h"

namespace vandrell
{
Vandrell_HoldButton::Vandrell_HoldButton (juce::AudioProcessorValueTreeState& state, juce::String parameterID)
    : Vandrell_DotSwitch (state, std::move (parameterID))
{}

void Vandrell_HoldButton::paint (juce::Graphics& g)
{
    const auto colour = findColour (dotSwitchColourId);
    const auto box = getLocalBounds().toFloat().reduced (4.0f);

    g.setColour (colour);
    if (isOn)
        g.fillRoundedRectangle (box, 6.0f);
    else
        g.drawRoundedRectangle (box, 6.0f, 2.0f);

    g.setColour (isOn ? Colours::background : colour);
    g.setFont (Fonts::parameter());
    g.drawText ("Hold", box, juce::Justification::centred, false);
}

void Vandrell_HoldButton::mouseDown (const juce::MouseEvent&)
{
    attachment.beginGesture();
    // Taken from isOn before the new value is sent, and kept because mouseUp must know which way
    // this press went.
    pressTurnedOn = ! isOn;
    attachment.setNormalisedValue (pressTurnedOn ? 1.0f : 0.0f);
}

void Vandrell_HoldButton::mouseUp (const juce::MouseEvent& event)
{
    // A press that turned the switch off leaves it off, however long it lasted.
    if (pressTurnedOn && event.getLengthOfMousePress() >= kMomentaryMilliseconds)
        attachment.setNormalisedValue (0.0f);
    pressTurnedOn = false;
    attachment.endGesture();
}
} // namespace vandrell
