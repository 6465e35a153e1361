#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vandrell
{
// A ring in the theme's white around the bounds of a control.
void drawFocusRing (juce::Graphics& g, juce::Rectangle<int> bounds);

// A control that shows a focus ring while it has the keyboard focus, unless a click gave it the
// focus: with the mouse the window looks as it always did.
template <typename Base>
class WithFocusRing : public Base
{
public:
    using Base::Base;

    bool isShowingFocusRing() const { return ringShown; }

    void focusGained (juce::Component::FocusChangeType cause) override
    {
        Base::focusGained (cause);
        ringShown = cause != juce::Component::focusChangedByMouseClick;
        this->repaint();
    }

    void focusLost (juce::Component::FocusChangeType cause) override
    {
        Base::focusLost (cause);
        ringShown = false;
        this->repaint();
    }

    void paintOverChildren (juce::Graphics& g) override
    {
        Base::paintOverChildren (g);
        if (ringShown)
            drawFocusRing (g, this->getLocalBounds());
    }

private:
    bool ringShown = false;
};
} // namespace vandrell
