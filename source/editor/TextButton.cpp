/*
 * Draws a caption in one of two colours, depending on whether the mouse button is down, and turns
 * toggle keys into clicks.
 */
#include "editor/TextButton.h"

#include "editor/SwitchKeys.h"
#include "editor/Theme.h"

namespace vandrell
{
Vandrell_TextButton::Vandrell_TextButton()
    : WithFocusRing<juce::TextButton> ("Text")
{
    setTriggeredOnMouseDown (true);
    setColour (vandrell::buttonColourId, Colours::white);
    setColour (vandrell::buttonDownColourId, Colours::grey);
}

void Vandrell_TextButton::setCaption (juce::String newCaption)
{
    caption = std::move (newCaption);
    repaint();
}

void Vandrell_TextButton::paint (juce::Graphics& g)
{
    g.setColour (findColour (isMouseButtonDown() ? vandrell::buttonDownColourId : vandrell::buttonColourId));
    g.setFont (Fonts::title());
    g.drawText (caption, getLocalBounds(), juce::Justification::centred, true);
}

// Returning false for other keys lets JUCE offer them to the parent component.
bool Vandrell_TextButton::keyPressed (const juce::KeyPress& key)
{
    if (! isToggleKey (key))
        return false;
    // Posts the click as a message, so listeners run after this method has returned.
    triggerClick();
    return true;
}
} // namespace vandrell
