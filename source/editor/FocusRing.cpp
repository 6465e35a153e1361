/*
 * Draws the keyboard focus outline inside a control's bounds, so its clip keeps it whole.
 */
#include "editor/FocusRing.h"

#include "editor/Theme.h"

namespace vandrell
{
void drawFocusRing (juce::Graphics& g, juce::Rectangle<int> bounds)
{
    g.setColour (Colours::white);
    g.drawRoundedRectangle (bounds.toFloat().reduced (1.5f), 4.0f, 1.0f);
}
} // namespace vandrell
