#pragma once

#include "editor/FocusRing.h"
#include "editor/InstanceEdits.h"
#include "editor/ParameterAttachment.h"
#include "editor/VerticalDrag.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vandrell
{
// One value of the ratio control as the keyboard and assistive technology reach it: a clear part
// over its half of the control that takes the keys of applyParameterKey but no clicks.
class Vandrell_RatioHalf : public WithFocusRing<juce::Component>,
                           public juce::SettableTooltipClient
{
public:
    explicit Vandrell_RatioHalf (Vandrell_ParameterAttachment& attachment);

    bool keyPressed (const juce::KeyPress& key) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    Vandrell_ParameterAttachment& attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vandrell_RatioHalf)
};

// Edits a numerator and a denominator parameter, shown as a fraction inside a ring. A press in the
// upper half drags the numerator, in the lower half the denominator (500 pixels for full travel);
// a double-click or an Alt-click resets both. Each value takes the keyboard focus on its own.
class Vandrell_RatioKnob : public juce::Component,
                           public juce::SettableTooltipClient,
                           public Vandrell_ParameterListener
{
public:
    Vandrell_RatioKnob (juce::AudioProcessorValueTreeState& state, juce::String numeratorID,
                        juce::String denominatorID);

    // A reset of both numbers sends the host no gesture; with edits it is still one step of their history.
    void setEdits (InstanceEdits* edits) { instanceEdits = edits; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void parameterChanged (juce::RangedAudioParameter* parameter, float newValue) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    Vandrell_RatioHalf& getNumeratorHalf() { return numeratorHalf; }
    Vandrell_RatioHalf& getDenominatorHalf() { return denominatorHalf; }

private:
    InstanceEdits* instanceEdits = nullptr;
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
    Vandrell_RatioHalf numeratorHalf { numeratorAttachment };
    Vandrell_RatioHalf denominatorHalf { denominatorAttachment };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vandrell_RatioKnob)
};
} // namespace vandrell
