/*
 * Draws and toggles one captioned switch. Painting reads JUCE's toggle state and the keys go
 * through the button's own click, so there is no second copy of the state to keep in step.
 */
#include "app/BarSwitch.h"

#include "editor/SwitchKeys.h"
#include "editor/Theme.h"

namespace vandrell
{
BarSwitch::BarSwitch (const juce::String& caption)
    : WithFocusRing<juce::ToggleButton> (caption)
{
    setTitle (caption);
}

void BarSwitch::paintButton (juce::Graphics& g, bool, bool)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto diameter = 12.0f;
    // In a bar 30 high the ring spans 9 to 21 down and 7 to 19 across, and the caption starts at
    // 26.
    const juce::Rectangle<float> dot (7.0f, (bounds.getHeight() - diameter) / 2.0f, diameter, diameter);
    g.setColour (Colours::blue);
    g.drawEllipse (dot, 2.0f);
    if (getToggleState())
        g.fillEllipse (dot);

    g.setColour (Colours::white);
    g.setFont (Fonts::title());
    g.drawText (getButtonText(), bounds.withLeft (dot.getRight() + 7.0f), juce::Justification::centredLeft, true);
}

bool BarSwitch::keyPressed (const juce::KeyPress& key)
{
    if (! isToggleKey (key))
        return false;
    triggerClick();
    return true;
}
} // namespace vandrell
