#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace vandrell
{
// Receives the value changes of the parameters a control is attached to, on the message thread.
class Vandrell_ParameterListener
{
public:
    virtual ~Vandrell_ParameterListener() = default;

    // newValue is in the parameter's own range; parameter tells apart the attachments of one control.
    virtual void parameterChanged (juce::RangedAudioParameter* parameter, float newValue) = 0;
};

// Binds a control to one parameter by its ID. With an unknown ID it stays unbound and does nothing.
class Vandrell_ParameterAttachment
{
public:
    Vandrell_ParameterAttachment (juce::AudioProcessorValueTreeState& state, juce::String parameterID);
    ~Vandrell_ParameterAttachment();

    // Delivers the current value to the listener at once.
    void setListener (Vandrell_ParameterListener* newListener);

    // Sends the value to the host only when it differs from the parameter's current value.
    void setNormalisedValue (float normalisedValue);
    void resetToDefault();
    // One whole change as the host sees a drag: begin, set, end.
    void setNormalisedValueAsGesture (float normalisedValue);

    void beginGesture();
    void endGesture();

    bool isBound() const { return attachment != nullptr; }
    juce::RangedAudioParameter* getParameter() const { return parameter; }

private:
    void parameterChangeCallback (float newValue);

    juce::RangedAudioParameter* parameter = nullptr;
    std::unique_ptr<juce::ParameterAttachment> attachment;
    Vandrell_ParameterListener* listener = nullptr;

    JUCE_DECLARE_NON_COPYABLE (Vandrell_ParameterAttachment)
    JUCE_DECLARE_NON_MOVEABLE (Vandrell_ParameterAttachment)
};
} // namespace vandrell
