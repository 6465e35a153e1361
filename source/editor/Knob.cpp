/*
 * Draws one parameter as a rotary control and edits it by mouse and keyboard. Input goes out
 * through the attachment, and the changes it reports come back through parameterChanged, which
 * stores the normalised value that paint turns into an angle. A mouse press opens a host gesture
 * that stays open until the release.
 */
#include "editor/Knob.h"

#include "editor/ParameterAccessibility.h"
#include "editor/ParameterKeys.h"
#include "editor/Theme.h"

#include <cmath>

namespace vandrell
{
namespace
{
constexpr float sweepRadians = 4.7f;
constexpr float dragSensitivity = 0.0025f;
constexpr float fineDragSensitivity = 0.000125f;
} // namespace

Vandrell_Knob::Vandrell_Knob (juce::AudioProcessorValueTreeState& state, juce::String parameterID)
    : attachment (state, std::move (parameterID))
{
    setColour (knobIndicatorColourId, Colours::grey);
    setColour (knobBodyColourId, Colours::white);
    // Delivers the current value through parameterChanged at once, so a bound knob starts at its
    // parameter's position and not at 0.
    attachment.setListener (this);
}

void Vandrell_Knob::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    auto shown = value;

    if (stepped && attachment.isBound())
    {
        // Rounds only what is drawn. Five steps make four intervals, so 0.3 becomes round (1.2) /
        // 4 = 0.25.
        const auto intervals = (float) (attachment.getParameter()->getNumSteps() - 1);
        shown = std::round (shown * intervals) / intervals;
    }

    g.setColour (findColour (knobBodyColourId));
    g.fillEllipse (7.0f, 7.0f, w - 14.0f, h - 14.0f);
    g.fillRoundedRectangle (9.0f, h - 13.0f, 2.0f, 2.0f, 1.0f);
    g.fillRoundedRectangle (w - 11.0f, h - 13.0f, 2.0f, 2.0f, 1.0f);

    if (centreMark)
        g.fillRoundedRectangle (w / 2.0f - 1.0f, 1.0f, 2.0f, 2.0f, 1.0f);

    g.setColour (findColour (knobIndicatorColourId));
    // The dot's coordinates are its place at value 0, and the turn about the centre carries it
    // round; 0.5 turns it 2.35 radians. The transform affects whatever is drawn after it, so the
    // fixed parts come first.
    g.addTransform (juce::AffineTransform::rotation (shown * sweepRadians, w / 2.0f, h / 2.0f));
    g.fillEllipse (16.0f, h - 24.0f, 8.0f, 8.0f);
}

void Vandrell_Knob::mouseDown (const juce::MouseEvent& event)
{
    drag.press (event.position.y);
    attachment.beginGesture();

    // The gesture is already open, so the reset belongs to it and mouseUp closes it. Ignoring the
    // drag keeps a small movement before the release from pulling the value off the default.
    if (event.getNumberOfClicks() > 1 || event.mods.isAltDown())
    {
        drag.ignoreUntilRelease();
        attachment.resetToDefault();
    }
}

void Vandrell_Knob::mouseDrag (const juce::MouseEvent& event)
{
    if (drag.isIgnoring())
        return;

    const auto sensitivity = event.mods.isShiftDown() ? fineDragSensitivity : dragSensitivity;
    value = drag.move (value, event.position.y, sensitivity);
    repaint();
    attachment.setNormalisedValue (value);
}

void Vandrell_Knob::mouseUp (const juce::MouseEvent&)
{
    drag.release();
    attachment.endGesture();
}

bool Vandrell_Knob::keyPressed (const juce::KeyPress& key) { return applyParameterKey (attachment, key); }

std::unique_ptr<juce::AccessibilityHandler> Vandrell_Knob::createAccessibilityHandler()
{
    return std::make_unique<Vandrell_ParameterAccessibilityHandler> (*this, attachment,
                                                                     juce::AccessibilityRole::slider);
}

void Vandrell_Knob::parameterChanged (juce::RangedAudioParameter* parameter, float newValue)
{
    // newValue is in the parameter's own units: on a linear range of 0 to 200, 50 becomes 0.25.
    value = juce::jlimit (0.0f, 1.0f, parameter->convertTo0to1 (newValue));
    repaint();
    announceValueChange (*this);
}
} // namespace vandrell
