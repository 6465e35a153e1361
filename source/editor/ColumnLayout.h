#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vandrell
{
// A row of controls side by side with a gap between them, each with its name label under it and,
// under a knob, its value label. A switch's name label also spans the gaps beside it.
constexpr int kColumnGap = 6;
constexpr int kControlHeight = 66;
constexpr int kKnobWidth = 66;
constexpr int kSwitchWidth = 38;
constexpr int kLabelHeight = 20;
constexpr int kNameRowOffset = 61;
constexpr int kValueRowOffset = 75;

enum class ControlKind
{
    knob,
    dotSwitch
};

struct Column
{
    ControlKind kind;
    juce::Component& control;
    juce::Label& nameLabel;
    const char* name;
    juce::Label* valueLabel; // none under a switch
    juce::Colour colour;
    const char* tooltip;
};

void setUpLabel (juce::Label& label, const juce::Font& font, juce::Justification justification, juce::Colour colour);

// Places the column's control at (x, top) in the parent and its labels under it, and gives the
// control its tooltip; returns the control's width.
int placeColumn (juce::Component& parent, const Column& column, int x, int top);
} // namespace vandrell
