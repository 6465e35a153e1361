#pragma once

#include <juce_core/juce_core.h>

// Value-to-text functions for parameters. Each takes the real value and the
// host's maximum text length, which they ignore: callers always get the full text.
namespace vandrell
{
juce::String createTextValue (float value, int maximumLength);
juce::String createPercentValue (float value, int maximumLength);
juce::String createBipolarPercentValue (float value, int maximumLength);
juce::String createHzValue (float value, int maximumLength);
juce::String createBipolarHzValue (float value, int maximumLength);
juce::String createDecibelValue (float value, int maximumLength);
juce::String createDegreeValue (float value, int maximumLength);
juce::String createBipolarDegreeValue (float value, int maximumLength);
juce::String createSpeedValue (float value, int maximumLength);
juce::String createMillisecondValue (float value, int maximumLength);
juce::String createInterpolationValue (float value, int maximumLength);
} // namespace vandrell
