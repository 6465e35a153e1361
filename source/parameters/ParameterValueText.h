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
// "−3.0 st", "0.0 st", "+3.0 st", with the typographic minus sign U+2212.
juce::String createSemitoneValue (float value, int maximumLength);
// A value of -100..100: "LP 40 %" below 0, "Off" at 0, "HP 25 %" above 0.
juce::String createToneValue (float value, int maximumLength);

// Text-to-value functions for the texts above, for hosts that let the user type a value. They
// take what the texts write and what a user would type instead ("-3", "−3 st", "+3.5st";
// "LP 40 %", "hp25", "-40", "Off"); text they cannot read gives 0, the parameters' default.
float readSemitoneText (const juce::String& text);
float readToneText (const juce::String& text);
} // namespace vandrell
