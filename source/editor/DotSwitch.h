#pragma once

#include "editor/FocusRing.h"
#include "editor/ParameterAttachment.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vandrell
{
// An on/off control for a switch parameter: a ring that fills when on. Toggles on press, and on
// Space or Return; takes the keys of applyParameterKey too.
class Vandrell_DotSwitch : public WithFocusRing<juce::Component>,
                           public juce::SettableTooltipClient,
                           public Vandrell_ParameterListener
{
public:
    Vandrell_DotSwitch (juce::AudioProcessorValueTreeState& state, juce::String parameterID);

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    bool keyPressed (const juce::KeyPress& key) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    void parameterChanged (juce::RangedAudioParameter* parameter, float newValue) override;

protected:
    void toggle();

    Vandrell_ParameterAttachment attachment;
    bool isOn = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vandrell_DotSwitch)
};
} // namespace vandrell
