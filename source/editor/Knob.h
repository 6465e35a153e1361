#pragma once

#include "editor/FocusRing.h"
#include "editor/ParameterAttachment.h"
#include "editor/VerticalDrag.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vandrell
{
// A rotary control for one parameter: a disc with a dot that travels 4.7 radians clockwise.
// Vertical drags change the value (400 pixels for full travel, 8000 with Shift); a double-click
// or an Alt-click resets it to the parameter's default. It takes the keys of applyParameterKey.
class Vandrell_Knob : public WithFocusRing<juce::Component>,
                      public juce::SettableTooltipClient,
                      public Vandrell_ParameterListener
{
public:
    Vandrell_Knob (juce::AudioProcessorValueTreeState& state, juce::String parameterID);

    void setCentreMark (bool shouldShowCentreMark) { centreMark = shouldShowCentreMark; }
    void setStepped (bool shouldDrawOnSteps) { stepped = shouldDrawOnSteps; }

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    bool keyPressed (const juce::KeyPress& key) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    void parameterChanged (juce::RangedAudioParameter* parameter, float newValue) override;

private:
    Vandrell_ParameterAttachment attachment;
    bool centreMark = false;
    bool stepped = false;
    float value = 0.0f;
    VerticalDrag drag;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vandrell_Knob)
};
} // namespace vandrell
