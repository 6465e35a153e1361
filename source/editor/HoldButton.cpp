#include "editor/HoldButton.h"

#include "editor/ParameterAccessibility.h"
#include "editor/ParameterKeys.h"
#include "editor/SwitchKeys.h"
#include "editor/Theme.h"

namespace vandrell
{
Vandrell_HoldButton::Vandrell_HoldButton (juce::AudioProcessorValueTreeState& state, juce::String parameterID)
    : attachment (state, std::move (parameterID))
{
    setColour (dotSwitchColourId, Colours::white);
    attachment.setListener (this);
}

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
    pressTurnedOn = ! isOn;
    attachment.setNormalisedValue (pressTurnedOn ? 1.0f : 0.0f);
}

void Vandrell_HoldButton::mouseUp (const juce::MouseEvent& event)
{
    if (pressTurnedOn && event.getLengthOfMousePress() >= kMomentaryMilliseconds)
        attachment.setNormalisedValue (0.0f);
    pressTurnedOn = false;
    attachment.endGesture();
}

bool Vandrell_HoldButton::keyPressed (const juce::KeyPress& key)
{
    if (isToggleKey (key))
    {
        toggle();
        return true;
    }
    return applyParameterKey (attachment, key);
}

std::unique_ptr<juce::AccessibilityHandler> Vandrell_HoldButton::createAccessibilityHandler()
{
    return std::make_unique<Vandrell_ParameterAccessibilityHandler> (
        *this, attachment, juce::AccessibilityRole::toggleButton, toggleActions ([this] { toggle(); }));
}

void Vandrell_HoldButton::toggle() { attachment.setNormalisedValueAsGesture (isOn ? 0.0f : 1.0f); }

void Vandrell_HoldButton::parameterChanged (juce::RangedAudioParameter*, float newValue)
{
    isOn = newValue != 0.0f;
    repaint();
    announceValueChange (*this);
}
} // namespace vandrell
