#pragma once

#include <juce_core/juce_core.h>

namespace vandrell
{
// The knobs' relative vertical drag: each drag event moves a normalised value by the upward travel
// since the previous event, times a sensitivity per pixel, and keeps it inside 0..1. The control
// does not jump to the mouse, and no travel beyond either end is accumulated.
class VerticalDrag
{
public:
    // Travel is measured from the press.
    void press (float y) { lastY = y; }

    // A press that reset its control: its drags change nothing.
    void ignoreUntilRelease() { ignoring = true; }
    bool isIgnoring() const { return ignoring; }

    void release() { ignoring = false; }

    float move (float value, float y, float sensitivity)
    {
        const auto upwards = lastY - y;
        lastY = y;
        return juce::jlimit (0.0f, 1.0f, value + upwards * sensitivity);
    }

private:
    float lastY = 0.0f;
    bool ignoring = false;
};
} // namespace vandrell
