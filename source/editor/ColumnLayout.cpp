/*
 * Sets up one column of a control row: colours by kind, tooltip, bounds, then the labels. The
 * caller adds the returned width and its own gap to x to find the next column.
 */
#include "editor/ColumnLayout.h"

#include "editor/Theme.h"

namespace vandrell
{
void setUpLabel (juce::Label& label, const juce::Font& font, juce::Justification justification, juce::Colour colour)
{
    label.setFont (font);
    label.setJustificationType (justification);
    label.setColour (juce::Label::textColourId, colour);
}

int placeColumn (juce::Component& parent, const Column& column, int x, int top)
{
    const auto isKnob = column.kind == ControlKind::knob;
    if (isKnob)
    {
        column.control.setColour (knobBodyColourId, column.colour);
        column.control.setColour (knobIndicatorColourId, Colours::background);
    }
    else
    {
        column.control.setColour (dotSwitchColourId, column.colour);
    }

    // A control that is no SettableTooltipClient is placed all the same, just without a tooltip.
    if (auto* tooltipClient = dynamic_cast<juce::SettableTooltipClient*> (&column.control))
        tooltipClient->setTooltip (column.tooltip);

    const juce::Rectangle<int> bounds (x, top, isKnob ? kKnobWidth : kSwitchWidth, kControlHeight);
    column.control.setBounds (bounds);
    parent.addAndMakeVisible (column.control);

    // A switch at x = 100 covers 100 to 138, and its name gets 94 to 144, room for a word wider
    // than the switch.
    const auto nameSpan = isKnob ? bounds : bounds.expanded (kColumnGap, 0);
    column.nameLabel.setText (column.name, juce::dontSendNotification);
    setUpLabel (column.nameLabel, Fonts::parameter(), juce::Justification::centred, column.colour);
    // The name row starts at 61, inside the control's 66 pixels. The label is added after the
    // control and so lies over it.
    column.nameLabel.setBounds (nameSpan.getX(), top + kNameRowOffset, nameSpan.getWidth(), kLabelHeight);
    parent.addAndMakeVisible (column.nameLabel);

    if (column.valueLabel != nullptr)
    {
        setUpLabel (*column.valueLabel, Fonts::label(), juce::Justification::centred, column.colour);
        column.valueLabel->setBounds (x, top + kValueRowOffset, bounds.getWidth(), kLabelHeight);
        parent.addAndMakeVisible (*column.valueLabel);
    }

    return bounds.getWidth();
}
} // namespace vandrell
