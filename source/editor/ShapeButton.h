#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vandrell
{
// A small icon button that strokes one of six shapes and fires on press. Shapes: 0 corner at
// top left (zoom out), 1 corner at bottom right (zoom in), 2 left chevron, 3 right chevron,
// 4 plus, 5 rounded rectangle; any other value draws nothing.
class Vandrell_ShapeButton : public juce::TextButton
{
public:
    Vandrell_ShapeButton();

    void setShape (int newShape);
    int getShape() const { return shape; }

    void paint (juce::Graphics& g) override;

private:
    juce::Path createShapePath() const;

    int shape = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vandrell_ShapeButton)
};
} // namespace vandrell
