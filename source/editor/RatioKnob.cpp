/*
 * Draws two parameters as a fraction and edits them by dragging, resetting or keys. The knob
 * handles the mouse for both numbers, while two transparent halves give each number its own focus,
 * keys and accessibility handler. A press picks the target and opens its gesture, drags send
 * normalised values to that attachment, and the release closes the gesture. Changes come back
 * through parameterChanged, the one place where the displayed texts are updated.
 */
#include "editor/RatioKnob.h"

#include "editor/ParameterAccessibility.h"
#include "editor/ParameterKeys.h"
#include "editor/Theme.h"

namespace vandrell
{
namespace
{
// Normalised change for each pixel: 50 pixels move a value by 0.1, and 1 / 0.002 gives the 500
// pixels of full travel.
constexpr float dragSensitivity = 0.002f;
} // namespace

Vandrell_RatioHalf::Vandrell_RatioHalf (Vandrell_ParameterAttachment& attachmentToUse)
    : attachment (attachmentToUse)
{
    // Presses must fall through to the knob underneath, which drags both numbers; if the halves
    // took them, its mouseDown would not run.
    setInterceptsMouseClicks (false, false);
}

bool Vandrell_RatioHalf::keyPressed (const juce::KeyPress& key) { return applyParameterKey (attachment, key); }

std::unique_ptr<juce::AccessibilityHandler> Vandrell_RatioHalf::createAccessibilityHandler()
{
    return std::make_unique<Vandrell_ParameterAccessibilityHandler> (*this, attachment,
                                                                     juce::AccessibilityRole::slider);
}

// The attachments are declared before the halves and so are built first; the halves keep
// references to them, which makes that order of the members matter.
Vandrell_RatioKnob::Vandrell_RatioKnob (juce::AudioProcessorValueTreeState& state, juce::String numeratorID,
                                        juce::String denominatorID)
    : numeratorAttachment (state, std::move (numeratorID)),
      denominatorAttachment (state, std::move (denominatorID))
{
    setColour (knobIndicatorColourId, Colours::grey);
    setColour (knobBodyColourId, Colours::white);
    addAndMakeVisible (numeratorHalf);
    addAndMakeVisible (denominatorHalf);
    numeratorAttachment.setListener (this);
    denominatorAttachment.setListener (this);
}

void Vandrell_RatioKnob::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setColour (findColour (knobBodyColourId));
    g.drawEllipse (8.0f, 8.0f, w - 16.0f, h - 16.0f, 2.0f);
    g.fillRoundedRectangle (23.0f, h / 2.0f - 1.0f, w - 46.0f, 2.0f, 1.0f);

    g.setFont (Fonts::time());
    // Both texts are centred in a rectangle of the full size that is shifted up or down. At a
    // height of 60 the bar lies at 29 to 31, the numerator is centred at 18 and the denominator at
    // 40.
    g.drawText (numeratorText, juce::Rectangle<float> (0.0f, -12.0f, w, h), juce::Justification::centred, true);
    g.drawText (denominatorText, juce::Rectangle<float> (0.0f, 10.0f, w, h), juce::Justification::centred, true);
}

void Vandrell_RatioKnob::resized()
{
    // With an odd height the lower half gets the extra pixel: 61 splits into 30 and 31.
    auto bounds = getLocalBounds();
    numeratorHalf.setBounds (bounds.removeFromTop (getHeight() / 2));
    denominatorHalf.setBounds (bounds);
}

// Either resets both numbers or starts a drag of one. The first press of a double-click has
// already begun and ended a gesture of its own by the time the second one resets.
void Vandrell_RatioKnob::mouseDown (const juce::MouseEvent& event)
{
    drag.press (event.position.y);

    if (event.getNumberOfClicks() > 1 || event.mods.isAltDown())
    {
        drag.ignoreUntilRelease();
        // With no target, mouseDrag sends nothing and mouseUp ends no gesture, which matches this
        // path having begun none.
        dragTarget = DragTarget::none;
        const auto reset = [this]
        {
            numeratorAttachment.resetToDefault();
            denominatorAttachment.resetToDefault();
        };
        if (instanceEdits != nullptr)
            instanceEdits->asOneStep (reset);
        else
            reset();
        return;
    }

    // The exact middle belongs to the denominator: at a height of 60, y = 29.9 picks the numerator
    // and y = 30 the denominator.
    dragTarget = event.position.y < (float) getHeight() * 0.5f ? DragTarget::numerator : DragTarget::denominator;
    attachmentFor (dragTarget)->beginGesture();
}

void Vandrell_RatioKnob::mouseDrag (const juce::MouseEvent& event)
{
    if (drag.isIgnoring() || dragTarget == DragTarget::none)
        return;

    // A reference, so the moved value is stored in the member and the next drag event continues
    // from it. The text does not change here but in parameterChanged.
    auto& targetValue = dragTarget == DragTarget::numerator ? numeratorValue : denominatorValue;
    targetValue = drag.move (targetValue, event.position.y, dragSensitivity);
    repaint();
    attachmentFor (dragTarget)->setNormalisedValue (targetValue);
}

void Vandrell_RatioKnob::mouseUp (const juce::MouseEvent&)
{
    drag.release();

    // Null after a reset, so endGesture runs only for a press that began a gesture. The target
    // keeps its value until the next press sets it again.
    if (auto* attachment = attachmentFor (dragTarget))
        attachment->endGesture();
}

// Takes the parameter's plain value and stores it as 0 to 1, the form that dragging works in. The
// two tests are independent, so if both attachments named the same parameter, both halves would
// follow it.
void Vandrell_RatioKnob::parameterChanged (juce::RangedAudioParameter* parameter, float newValue)
{
    const auto normalised = juce::jlimit (0.0f, 1.0f, parameter->convertTo0to1 (newValue));

    if (isSameParameter (numeratorAttachment, parameter))
    {
        numeratorValue = normalised;
        numeratorText = parameter->getText (normalised, 100);
        repaint();
        announceValueChange (numeratorHalf);
    }

    if (isSameParameter (denominatorAttachment, parameter))
    {
        denominatorValue = normalised;
        denominatorText = parameter->getText (normalised, 100);
        repaint();
        announceValueChange (denominatorHalf);
    }
}

std::unique_ptr<juce::AccessibilityHandler> Vandrell_RatioKnob::createAccessibilityHandler()
{
    // The whole rate reads as its fraction; each half sets its own number.
    class FractionText : public juce::AccessibilityTextValueInterface
    {
    public:
        // Reads the texts when asked, not when created, so "1" and "4" read as "1/4" and later
        // changes need no update here. Being local to a member function, the class may use the
        // knob's private texts.
        explicit FractionText (const Vandrell_RatioKnob& knobToRead)
            : knob (knobToRead)
        {}

        bool isReadOnly() const override { return true; }
        juce::String getCurrentValueAsString() const override
        {
            return knob.numeratorText + "/" + knob.denominatorText;
        }
        void setValueAsString (const juce::String&) override {}

    private:
        const Vandrell_RatioKnob& knob;
    };

    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::group, juce::AccessibilityActions(),
        juce::AccessibilityHandler::Interfaces { std::make_unique<FractionText> (*this) });
}

bool Vandrell_RatioKnob::isSameParameter (const Vandrell_ParameterAttachment& attachment,
                                          const juce::RangedAudioParameter* parameter)
{
    // The binding is tested first so that getParameter is used only on a bound attachment.
    // Parameters are matched by ID, not by address.
    return attachment.isBound() && attachment.getParameter()->getParameterID() == parameter->getParameterID();
}

// Returns null only for no target. mouseDown and mouseDrag use the result untested because they
// have already settled on one of the two numbers.
Vandrell_ParameterAttachment* Vandrell_RatioKnob::attachmentFor (DragTarget target)
{
    switch (target)
    {
        case DragTarget::numerator: return &numeratorAttachment;
        case DragTarget::denominator: return &denominatorAttachment;
        case DragTarget::none: break;
    }
    return nullptr;
}
} // namespace vandrell
