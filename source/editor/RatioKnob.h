#pragma once

#include "editor/ParameterAttachment.h"
#include "editor/VerticalDrag.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vandrell
{
// Edits a numerator and a denominator parameter, shown as a fraction inside a ring. A press in the
// upper half drags the numerator, in the lower half the denominator (500 pixels for full travel);
// a double-click or an Alt-click resets both.
class Vandrell_RatioKnob : public juce::Component,
                           public Vandrell_ParameterListener
{
public:
    Vandrell_RatioKnob (juce::AudioProcessorValueTreeState& state, juce::String numeratorID,
                        juce::String denominatorID);

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void parameterChanged (juce::RangedAudioParameter* parameter, float newValue) override;

private:
    enum class DragTarget
    {
        none = 0,
        numerator = 1,
        denominator = 2
    };

    static bool isSameParameter (const Vandrell_ParameterAttachment& attachment,
                                 const juce::RangedAudioParameter* parameter);
    Vandrell_ParameterAttachment* attachmentFor (DragTarget target);

    Vandrell_ParameterAttachment numeratorAttachment;
    Vandrell_ParameterAttachment denominatorAttachment;
    juce::String numeratorText { "0" };
    juce::String denominatorText { "0" };
    float numeratorValue = 0.0f;
    float denominatorValue = 0.0f;
    DragTarget dragTarget = DragTarget::none;
    VerticalDrag drag;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vandrell_RatioKnob)
};
} // namespace vandrell
