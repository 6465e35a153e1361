#include "parameters/ParameterValueText.h"

#include <cmath>

namespace vandrell
{
namespace
{
juce::String withDecimals (float value, int decimals) { return juce::String (static_cast<double> (value), decimals); }

// "-" for negative, "+" for positive, nothing for zero of either sign.
juce::String signOf (float value)
{
    if (value < 0.0f)
        return "-";
    if (value > 0.0f)
        return "+";
    return {};
}
} // namespace

juce::String createTextValue (float value, int) { return juce::String (static_cast<int> (value)); }

juce::String createPercentValue (float value, int) { return withDecimals (value, 1) + " %"; }

juce::String createBipolarPercentValue (float value, int)
{
    return signOf (value) + withDecimals (std::abs (value), 1) + " %";
}

juce::String createHzValue (float value, int)
{
    // The unit is chosen on the value before rounding: 999.99 stays in Hz.
    if (value >= 1000.0f)
        return withDecimals (value * 0.001f, 2) + " kHz";
    return withDecimals (value, value < 10.0f ? 2 : 1) + " Hz";
}

juce::String createBipolarHzValue (float value, int)
{
    return signOf (value) + withDecimals (std::abs (value), 2) + " Hz";
}

juce::String createDecibelValue (float value, int)
{
    return signOf (value) + withDecimals (std::abs (value), 1) + " dB";
}

juce::String createDegreeValue (float value, int) { return withDecimals (std::abs (value), 1) + " deg"; }

juce::String createBipolarDegreeValue (float value, int)
{
    if (value == 0.0f)
        return "0.0 deg";
    // Two decimals with the last one cut off: truncates the second decimal instead of rounding.
    return signOf (value) + withDecimals (std::abs (value), 2).dropLastCharacters (1) + " deg";
}

juce::String createSpeedValue (float value, int)
{
    if (value == 0.0f)
        return "stop";
    return withDecimals (std::abs (value), 2) + (value > 0.0f ? " fwd" : " rev");
}

juce::String createMillisecondValue (float value, int)
{
    auto text = withDecimals (value, 1);
    if (value >= 50.0f)
        text = text.dropLastCharacters (2);
    return text + " ms";
}

juce::String createInterpolationValue (float value, int)
{
    if (value == 0.0f)
        return "Lo-Fi";
    if (value == 1.0f)
        return "Vintage";
    if (value == 2.0f)
        return "Modern";
    return {};
}
} // namespace vandrell
