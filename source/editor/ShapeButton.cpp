/*
 * Draws an icon button by building a path for its current shape and stroking it in the normal or
 * pressed colour. Mouse presses go through the base button, set to fire on the way down, while
 * Space and Return are turned into clicks here. Most icons use fixed coordinates meant for a
 * button of about 20 by 20 pixels; the corners, the dice and the redo arrow also depend on the
 * actual size.
 */
#include "editor/ShapeButton.h"

#include "editor/SwitchKeys.h"
#include "editor/Theme.h"

namespace vandrell
{
Vandrell_ShapeButton::Vandrell_ShapeButton()
    : WithFocusRing<juce::TextButton> ("Shape")
{
    // Listeners are called while the mouse button is still down, not at its release.
    setTriggeredOnMouseDown (true);
    // Starting colours only; an owner can replace them with setColour, since paint looks them up
    // each time.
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

// Replaces the text button's own painting, so neither a background nor the name given to the base
// class appears. Closed shapes are stroked as well, which leaves them as outlines.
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
    // triggerClick posts the click as a message, so the listeners run after this method has
    // returned.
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
        // At 20 by 20 the line runs from (7, 12) up to (7, 7) and across to (12, 7). The bottom
        // right corner is the same figure turned by half a circle: (8, 13), (13, 13), (13, 8).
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
            // Two separate strokes; starting a new sub-path keeps the end of the first from being
            // joined to the second.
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
            // Three dots on the diagonal, at 7, 10 and 13 in a button of 20. Each circle is only
            // one pixel wide, but the stroke of 2 adds a pixel all round and fills it to a dot of
            // about 3.
            for (const auto& [x, y] : { std::pair (0.35f, 0.35f), std::pair (0.5f, 0.5f), std::pair (0.65f, 0.65f) })
                path.addEllipse (w * x - 0.5f, h * y - 0.5f, 1.0f, 1.0f);
            break;
        case Shape::undo:
        case Shape::redo:
        {
            // A hook bending back to an arrowhead on the left; redo is its mirror image.
            path.startNewSubPath (14.5f, 14.5f);
            path.quadraticTo (14.5f, 8.5f, 6.5f, 8.5f);
            path.startNewSubPath (9.5f, 5.5f);
            path.lineTo (6.5f, 8.5f);
            path.lineTo (9.5f, 11.5f);
            // Maps x to w - x: at a width of 20 the arrowhead's tip moves from 6.5 to 13.5 and the
            // tail from 14.5 to 5.5. The scaling alone would put the icon left of the button,
            // hence the shift by w.
            if (shape == Shape::redo)
                path.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f).translated (w, 0.0f));
            break;
        }
        case Shape::arrowRight:
            path.startNewSubPath (4.5f, 10.0f);
            path.lineTo (15.5f, 10.0f);
            path.startNewSubPath (11.5f, 6.0f);
            path.lineTo (15.5f, 10.0f);
            path.lineTo (11.5f, 14.0f);
            break;
        case Shape::keys:
            // A keyboard seen from above: the case and three black keys.
            path.addRoundedRectangle (3.5f, 5.0f, 13.0f, 10.0f, 1.5f);
            // The lines start at the top edge of the case, y = 5, and stop at 10, halfway down its
            // height of 10. Their spacing of 2.5 centres them on x = 10, the middle of the case.
            for (const auto x : { 7.5f, 10.0f, 12.5f })
            {
                path.startNewSubPath (x, 5.0f);
                path.lineTo (x, 10.0f);
            }
            break;
        default: break;
    }

    return path;
}
} // namespace vandrell
