#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Mouse events for calling a component's handlers directly, without a window, or those of a
// listener registered on it. Positions are in the component's own pixels.
class SyntheticMouse
{
public:
    explicit SyntheticMouse (juce::Component& target)
        : component (target),
          receiver (target)
    {}
    SyntheticMouse (juce::Component& target, juce::MouseListener& listener)
        : component (target),
          receiver (listener)
    {}

    void press (float x, float y, juce::ModifierKeys modifiers = {}, int clicks = 1)
    {
        downPosition = { x, y };
        lastX = x;
        downTime = juce::Time::getCurrentTime();
        numberOfClicks = clicks;
        receiver.mouseDown (event ({ x, y }, modifiers.withFlags (juce::ModifierKeys::leftButtonModifier), false));
    }

    // Moves from the last position to y in steps of at most stepPixels, one drag event per step.
    void dragTo (float y, juce::ModifierKeys modifiers = {}, float stepPixels = 1.0e9f)
    {
        while (lastY != y)
        {
            lastY = lastY < y ? juce::jmin (y, lastY + stepPixels) : juce::jmax (y, lastY - stepPixels);
            receiver.mouseDrag (
                event ({ downPosition.x, lastY }, modifiers.withFlags (juce::ModifierKeys::leftButtonModifier), true));
        }
    }

    // One drag event at a point that may lie outside the component; the release happens there.
    void slideTo (float x, float y, juce::ModifierKeys modifiers = {})
    {
        lastX = x;
        lastY = y;
        receiver.mouseDrag (event ({ x, y }, modifiers.withFlags (juce::ModifierKeys::leftButtonModifier), true));
    }

    void dragBy (float pixelsUp, juce::ModifierKeys modifiers = {}, float stepPixels = 1.0e9f)
    {
        dragTo (lastY - pixelsUp, modifiers, stepPixels);
    }

    void release (juce::ModifierKeys modifiers = {})
    {
        receiver.mouseUp (event ({ lastX, lastY }, modifiers, lastY != downPosition.y || lastX != downPosition.x));
    }

    // A whole press, drag and release.
    void dragFrom (float x, float y, float pixelsUp, juce::ModifierKeys modifiers = {}, float stepPixels = 1.0e9f)
    {
        press (x, y, modifiers);
        dragBy (pixelsUp, modifiers, stepPixels);
        release (modifiers);
    }

private:
    juce::MouseEvent event (juce::Point<float> position, juce::ModifierKeys modifiers, bool dragged)
    {
        if (! dragged)
            lastY = position.y;
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component,
                                 &component, juce::Time::getCurrentTime(), downPosition, downTime, numberOfClicks,
                                 dragged);
    }

    juce::Component& component;
    juce::MouseListener& receiver;
    juce::Point<float> downPosition;
    juce::Time downTime;
    float lastX = 0.0f;
    float lastY = 0.0f;
    int numberOfClicks = 1;
};
