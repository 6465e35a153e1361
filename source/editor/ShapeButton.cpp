#include "editor/ShapeButton.h"

#include "editor/SwitchKeys.h"
#include "editor/Theme.h"

namespace vandrell
{
Vandrell_ShapeButton::Vandrell_ShapeButton()
    : WithFocusRing<juce::TextButton> ("Shape")
{
    setTriggeredOnMouseDown (true);
    setColour (vandrell::buttonColourId, juce::Colours::white);
    setColour (vandrell::buttonDownColourId, juce::Colours::grey);
}

void Vandrell_ShapeButton::setShape (Shape newShape)
{
    if (newShape != shape)
    {
        shape = newShape;
        repaint();
    }
}

void Vandrell_ShapeButton::paint (juce::Graphics& g)
{
    g.setColour (findColour (isMouseButtonDown() ? vandrell::buttonDownColourId : vandrell::buttonColourId));
    g.strokePath (createShapePath(),
                  juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

bool Vandrell_ShapeButton::keyPressed (const juce::KeyPress& key)
{
    if (! isToggleKey (key))
        return false;
    triggerClick();
    return true;
}

juce::Path Vandrell_ShapeButton::createShapePath() const
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    juce::Path path;

    switch (shape)
    {
        case Shape::cornerTopLeft:
            path.startNewSubPath (7.0f, h - 8.0f);
            path.lineTo (7.0f, 7.0f);
            path.lineTo (w - 8.0f, 7.0f);
            break;
        case Shape::cornerBottomRight:
            path.startNewSubPath (8.0f, h - 7.0f);
            path.lineTo (w - 7.0f, h - 7.0f);
            path.lineTo (w - 7.0f, 8.0f);
            break;
        case Shape::chevronLeft:
            path.startNewSubPath (12.0f, 6.0f);
            path.lineTo (8.0f, 10.0f);
            path.lineTo (12.0f, 14.0f);
            break;
        case Shape::chevronRight:
            path.startNewSubPath (8.0f, 6.0f);
            path.lineTo (12.0f, 10.0f);
            path.lineTo (8.0f, 14.0f);
            break;
        case Shape::plus:
            path.startNewSubPath (8.0f, 6.0f);
            path.lineTo (8.0f, 14.0f);
            path.startNewSubPath (4.0f, 10.0f);
            path.lineTo (12.0f, 10.0f);
            break;
        case Shape::roundedRectangle: path.addRoundedRectangle (5.0f, 6.0f, 10.0f, 8.0f, 1.5f); break;
        case Shape::chevronDown:
            path.startNewSubPath (6.0f, 8.0f);
            path.lineTo (10.0f, 12.0f);
            path.lineTo (14.0f, 8.0f);
            break;
        case Shape::chevronUp:
            path.startNewSubPath (6.0f, 12.0f);
            path.lineTo (10.0f, 8.0f);
            path.lineTo (14.0f, 12.0f);
            break;
        case Shape::dice:
            path.addRoundedRectangle (3.0f, 3.0f, w - 6.0f, h - 6.0f, 3.0f);
            for (const auto& [x, y] : { std::pair (0.35f, 0.35f), std::pair (0.5f, 0.5f), std::pair (0.65f, 0.65f) })
                path.addEllipse (w * x - 0.5f, h * y - 0.5f, 1.0f, 1.0f);
            break;
        default: break;
    }

    return path;
}
} // namespace vandrell
