#pragma once

#include "editor/ParameterAttachment.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vandrell
{
// What assistive technology reads and sets on a control of one parameter: the parameter's name
// as its title, the host's text of its value, its real range, and a settable value. A change made
// through it is one host gesture, as a drag is. A switch role is checkable and reads as checked
// while the parameter is on.
class Vandrell_ParameterAccessibilityHandler : public juce::AccessibilityHandler
{
public:
    Vandrell_ParameterAccessibilityHandler (juce::Component& control, Vandrell_ParameterAttachment& attachment,
                                            juce::AccessibilityRole controlRole,
                                            juce::AccessibilityActions controlActions = {});

    juce::String getTitle() const override;
    juce::String getHelp() const override;
    juce::AccessibleState getCurrentState() const override;

private:
    Vandrell_ParameterAttachment& attachment;
    juce::TooltipClient* tooltipClient;
};

// Tells assistive technology that a control's value changed, when it is listening.
void announceValueChange (juce::Component& control);
} // namespace vandrell
