/*
 * Sends presses to the parameter through the attachment and draws only what comes back. The mouse,
 * the keys and assistive technology ask for the opposite of isOn, and parameterChanged() alone
 * sets isOn, so automation and the user's own clicks take the same path to the screen.
 */
#include "editor/DotSwitch.h"

#include "editor/ParameterAccessibility.h"
#include "editor/ParameterKeys.h"
#include "editor/SwitchKeys.h"
#include "editor/Theme.h"

namespace vandrell
{
Vandrell_DotSwitch::Vandrell_DotSwitch (juce::AudioProcessorValueTreeState& state, juce::String parameterID)
    : attachment (state, std::move (parameterID))
{
    setColour (dotSwitchColourId, Colours::white);
    attachment.setListener (this);
}

void Vandrell_DotSwitch::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // A margin of 13 on both sides: at 38 by 66 the dot is 12 wide and starts at (13, 27), centred
    // in the control.
    const auto diameter = w - 26.0f;
    const juce::Rectangle<float> dot (13.0f, (h - w) / 2.0f + 13.0f, diameter, diameter);

    g.setColour (findColour (dotSwitchColourId));
    g.drawEllipse (dot, 2.0f);

    if (isOn)
        g.fillEllipse (dot);
}

void Vandrell_DotSwitch::mouseDown (const juce::MouseEvent&)
{
    // Opens a gesture that stays open while the button is held; mouseUp() must close it.
    attachment.beginGesture();
    // The shown state follows only when the parameter reports the new value back.
    attachment.setNormalisedValue (isOn ? 0.0f : 1.0f);
}

void Vandrell_DotSwitch::mouseUp (const juce::MouseEvent&) { attachment.endGesture(); }

bool Vandrell_DotSwitch::keyPressed (const juce::KeyPress& key)
{
    // Tested first, so a toggle key never gets to applyParameterKey().
    if (isToggleKey (key))
    {
        toggle();
        return true;
    }
    return applyParameterKey (attachment, key);
}

std::unique_ptr<juce::AccessibilityHandler> Vandrell_DotSwitch::createAccessibilityHandler()
{
    return std::make_unique<Vandrell_ParameterAccessibilityHandler> (
        *this, attachment, juce::AccessibilityRole::toggleButton, toggleActions ([this] { toggle(); }));
}

// Keys and assistive technology have no release to end a gesture, so the change goes out in one
// call.
void Vandrell_DotSwitch::toggle() { attachment.setNormalisedValueAsGesture (isOn ? 0.0f : 1.0f); }

void Vandrell_DotSwitch::parameterChanged (juce::RangedAudioParameter*, float newValue)
{
    // Any value other than zero counts as on.
    isOn = newValue != 0.0f;
    repaint();
    announceValueChange (*this);
}
} // namespace vandrell
