#pragma once

#include "editor/FocusRing.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vandrell
{
// A small icon button that strokes one of its shapes and fires on press, or on Space or Return.
// Its owner listens for the clicks.
class Vandrell_ShapeButton : public WithFocusRing<juce::TextButton>
{
public:
    // Any value outside these draws nothing.
    enum class Shape
    {
        cornerTopLeft, // zoom out
        cornerBottomRight, // zoom in
        chevronLeft,
        chevronRight,
        plus,
        roundedRectangle,
        // Those of 2.1 are numbered apart from the six of 2.0.
        chevronDown = 10, // opens the row of 2.1
        chevronUp, // closes it
        dice,
        undo = 20,
        redo,
        arrowRight, // copies one setting of A/B compare to the other
        keys = 30 // opens the strip of gesture keys
    };

    Vandrell_ShapeButton();

    void setShape (Shape newShape);
    Shape getShape() const { return shape; }

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    juce::Path createShapePath() const;

    Shape shape = Shape::cornerTopLeft;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vandrell_ShapeButton)
};
} // namespace vandrell
