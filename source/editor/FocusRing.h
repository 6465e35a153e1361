#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vandrell
{
// A ring in the theme's white around the bounds of a control.
void drawFocusRing (juce::Graphics& g, juce::Rectangle<int> bounds);

// A control that takes the keyboard focus from Tab but not from clicks, and shows a ring while it
// has it. With the mouse the window looks as it always did, and Space after a click stays with
// the host (its transport) instead of pressing the control that was clicked.
template <typename Base>
class WithFocusRing : public Base
{
public:
    template <typename... Arguments>
    explicit WithFocusRing (Arguments&&... arguments)
        : Base (std::forward<Arguments> (arguments)...)
    {
        this->setWantsKeyboardFocus (true);
        this->setMouseClickGrabsKeyboardFocus (false);
    }

    bool isShowingFocusRing() const { return this->hasKeyboardFocus (false); }

    void focusGained (juce::Component::FocusChangeType cause) override
    {
        Base::focusGained (cause);
        this->repaint();
    }

    void focusLost (juce::Component::FocusChangeType cause) override
    {
        Base::focusLost (cause);
        this->repaint();
    }

    void paintOverChildren (juce::Graphics& g) override
    {
        Base::paintOverChildren (g);
        if (isShowingFocusRing())
            drawFocusRing (g, this->getLocalBounds());
    }
};
} // namespace vandrell
