#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vandrell
{
// A small icon button that strokes one of six shapes and fires on press. Its owner listens for
// the clicks.
class Vandrell_ShapeButton : public juce::TextButton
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
        roundedRectangle
    };

    Vandrell_ShapeButton();

    void setShape (Shape newShape);
    Shape getShape() const { return shape; }

    void paint (juce::Graphics& g) override;

private:
    juce::Path createShapePath() const;

    Shape shape = Shape::cornerTopLeft;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vandrell_ShapeButton)
};
} // namespace vandrell
