/*
 * Presents an attached parameter to assistive technology. ParameterValue reads and sets the value
 * in the parameter's own units or text, while the handler supplies title, help and checked state.
 * Both work on the control's attachment by reference, and edits leave through
 * setNormalisedValueAsGesture. Without a bound parameter the value is read-only, reads as 0 with
 * empty text, and ignores edits.
 */
#include "editor/ParameterAccessibility.h"

namespace vandrell
{
namespace
{
class ParameterValue : public juce::AccessibilityValueInterface
{
public:
    explicit ParameterValue (Vandrell_ParameterAttachment& attachmentToUse)
        : attachment (attachmentToUse)
    {}

    bool isReadOnly() const override { return ! attachment.isBound(); }

    double getCurrentValue() const override
    {
        if (! attachment.isBound())
            return 0.0;
        const auto& parameter = *attachment.getParameter();
        // getValue is normalised, so it is converted to the units that getRange reports.
        return (double) parameter.convertFrom0to1 (parameter.getValue());
    }

    juce::String getCurrentValueAsString() const override
    {
        return attachment.isBound() ? attachment.getParameter()->getCurrentValueAsText() : juce::String();
    }

    void setValue (double newValue) override
    {
        // Goes from the parameter's units to 0..1, the form the attachment takes; a request beyond
        // the range ends at its limit.
        if (attachment.isBound())
            attachment.setNormalisedValueAsGesture (
                juce::jlimit (0.0f, 1.0f, attachment.getParameter()->convertTo0to1 ((float) newValue)));
    }

    void setValueAsString (const juce::String& newValue) override
    {
        // getValueForText already returns a normalised value, so there is no convertTo0to1 here as
        // there is in setValue.
        if (attachment.isBound())
            attachment.setNormalisedValueAsGesture (
                juce::jlimit (0.0f, 1.0f, attachment.getParameter()->getValueForText (newValue)));
    }

    AccessibleValueRange getRange() const override
    {
        if (! attachment.isBound())
            return {};
        const auto& range = attachment.getParameter()->getNormalisableRange();
        return { { (double) range.start, (double) range.end }, (double) range.interval };
    }

private:
    Vandrell_ParameterAttachment& attachment;
};
} // namespace

// The tooltip is looked up by a cast because a plain Component need not have one; the pointer is
// null then, and getHelp returns empty text.
Vandrell_ParameterAccessibilityHandler::Vandrell_ParameterAccessibilityHandler (
    juce::Component& control, Vandrell_ParameterAttachment& attachmentToUse, juce::AccessibilityRole controlRole,
    juce::AccessibilityActions controlActions)
    : juce::AccessibilityHandler (control, controlRole, std::move (controlActions),
                                  Interfaces { std::make_unique<ParameterValue> (attachmentToUse) }),
      attachment (attachmentToUse),
      tooltipClient (dynamic_cast<juce::TooltipClient*> (&control))
{}

juce::String Vandrell_ParameterAccessibilityHandler::getTitle() const
{
    // 100 is the greatest length of the name in characters.
    return attachment.isBound() ? attachment.getParameter()->getName (100) : juce::String();
}

juce::String Vandrell_ParameterAccessibilityHandler::getHelp() const
{
    return tooltipClient != nullptr ? tooltipClient->getTooltip() : juce::String();
}

juce::AccessibleState Vandrell_ParameterAccessibilityHandler::getCurrentState() const
{
    auto state = juce::AccessibilityHandler::getCurrentState();
    if (getRole() == juce::AccessibilityRole::toggleButton)
    {
        // withCheckable and withChecked return a new state, so the result must be assigned. An
        // unbound switch is still checkable but never gets the checked state from here.
        state = state.withCheckable();
        if (attachment.isBound() && attachment.getParameter()->getValue() >= 0.5f)
            state = state.withChecked();
    }
    return state;
}

void announceValueChange (juce::Component& control)
{
    // Only a window that assistive technology has asked about has a handler to tell.
    if (auto* handler = control.getAccessibilityHandler())
        handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
}
} // namespace vandrell
