/*
 * Wraps JUCE's parameter attachment so that controls can work in normalised values. Edits go out
 * through setNormalisedValue, and changes come back to the single listener in the parameter's own
 * units.
 */
#include "editor/ParameterAttachment.h"

namespace vandrell
{
Vandrell_ParameterAttachment::Vandrell_ParameterAttachment (juce::AudioProcessorValueTreeState& state,
                                                            juce::String parameterID)
    : parameter (state.getParameter (parameterID))
{
    // An unknown ID gives a null parameter, and `attachment` then stays empty, which the other
    // methods test for. The callback captures `this`, so the object must not move.
    if (parameter != nullptr)
        attachment = std::make_unique<juce::ParameterAttachment> (
            *parameter, [this] (float newValue) { parameterChangeCallback (newValue); }, nullptr);
}

Vandrell_ParameterAttachment::~Vandrell_ParameterAttachment()
{
    // Unregisters from the parameter and drops any delivery still pending.
    attachment.reset();
    listener = nullptr;
}

void Vandrell_ParameterAttachment::setListener (Vandrell_ParameterListener* newListener)
{
    listener = newListener;

    // The listener is stored first because the initial update calls straight back into
    // parameterChangeCallback, which reads it.
    if (attachment != nullptr && listener != nullptr)
        attachment->sendInitialUpdate();
}

void Vandrell_ParameterAttachment::setNormalisedValue (float normalisedValue)
{
    // JUCE's attachment expects the parameter's own units: 0.5 on a linear range of 0 to 200 is
    // sent as 100. The caller must have a gesture open.
    if (attachment != nullptr)
        attachment->setValueAsPartOfGesture (parameter->convertFrom0to1 (normalisedValue));
}

void Vandrell_ParameterAttachment::resetToDefault()
{
    // The default is kept normalised.
    if (attachment != nullptr)
        setNormalisedValue (parameter->getDefaultValue());
}

// For single edits such as a key press. Don't call it while a gesture is open, or the two would
// nest.
void Vandrell_ParameterAttachment::setNormalisedValueAsGesture (float normalisedValue)
{
    beginGesture();
    setNormalisedValue (normalisedValue);
    endGesture();
}

void Vandrell_ParameterAttachment::beginGesture()
{
    if (attachment != nullptr)
        attachment->beginGesture();
}

void Vandrell_ParameterAttachment::endGesture()
{
    if (attachment != nullptr)
        attachment->endGesture();
}

void Vandrell_ParameterAttachment::parameterChangeCallback (float newValue)
{
    if (listener != nullptr)
        listener->parameterChanged (parameter, newValue);
}
} // namespace vandrell
