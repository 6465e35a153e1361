/*
 * Maps key presses to parameter changes. stepsOf derives step sizes from the parameter's range,
 * targetOf turns a key into a wanted normalised value, and applyParameterKey clamps it and sends
 * it as one gesture.
 */
#include "editor/ParameterKeys.h"

#include <cmath>
#include <optional>

namespace vandrell
{
namespace
{
struct Steps
{
    float single, fine, large;
};

Steps stepsOf (const juce::RangedAudioParameter& parameter)
{
    const auto& range = parameter.getNormalisableRange();
    if (range.interval <= 0.0f)
        return { 0.01f, 0.001f, 0.1f };

    // With 24 intervals a single step is 1/24 and a large one round (2.4) = 2 of them. With 4
    // intervals the tenth rounds to 0, so jmax keeps the large step at one interval. Fine equals
    // single because nothing lies between two steps.
    const auto intervals = std::round ((range.end - range.start) / range.interval);
    const auto single = 1.0f / intervals;
    return { single, single, juce::jmax (1.0f, std::round (intervals * 0.1f)) * single };
}

// The result may lie outside 0..1, and the caller clamps it. Shift affects only the arrow keys.
std::optional<float> targetOf (const juce::RangedAudioParameter& parameter, const juce::KeyPress& key)
{
    const auto steps = stepsOf (parameter);
    const auto current = parameter.getValue();
    const auto step = key.getModifiers().isShiftDown() ? steps.fine : steps.single;
    const auto code = key.getKeyCode();

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        return current + step;
    if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
        return current - step;
    if (code == juce::KeyPress::pageUpKey)
        return current + steps.large;
    if (code == juce::KeyPress::pageDownKey)
        return current - steps.large;
    if (code == juce::KeyPress::homeKey)
        return 0.0f;
    if (code == juce::KeyPress::endKey)
        return 1.0f;
    if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
        return parameter.getDefaultValue();
    return {};
}
} // namespace

bool applyParameterKey (Vandrell_ParameterAttachment& attachment, const juce::KeyPress& key)
{
    if (! attachment.isBound())
        return false;

    const auto target = targetOf (*attachment.getParameter(), key);
    // Returning false marks the key as unused, so it can be handled elsewhere.
    if (! target.has_value())
        return false;

    attachment.setNormalisedValueAsGesture (juce::jlimit (0.0f, 1.0f, *target));
    return true;
}
} // namespace vandrell
