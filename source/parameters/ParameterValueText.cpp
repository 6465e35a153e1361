/*
 * Writes parameter values as display text with their units, and reads typed semitone and tone
 * texts back into values. Most writers format the magnitude and add the sign or a direction word
 * separately, so that a plus can be shown and zero stays unsigned. The two readers strip their
 * suffix or prefix first and leave the rest to one strict number parser, whose failure they turn
 * into 0.
 */
#include "parameters/ParameterValueText.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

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

const juce::String minusSign = juce::String::charToString ((juce::juce_wchar) 0x2212);

// A decimal number with an optional sign ("+", "-" or U+2212), spaces allowed after the sign;
// nothing else.
std::optional<double> readSignedNumber (juce::String text)
{
    // The sign is taken off by hand because std::from_chars accepts neither "+" nor U+2212.
    text = text.trim();
    auto negative = false;
    if (text.startsWithChar ('-') || text.startsWith (minusSign))
        negative = true;
    if (negative || text.startsWithChar ('+'))
        text = text.substring (1).trimStart();

    const auto digits = text.toStdString();
    // Requiring a digit or a point here refuses a second sign, as in "--3", and words such as
    // "inf" that std::from_chars would take.
    if (digits.empty() || ! (std::isdigit ((unsigned char) digits[0]) || digits[0] == '.'))
        return {};
    double value = 0.0;
    const auto [end, error] = std::from_chars (digits.data(), digits.data() + digits.size(), value);
    // The end check refuses trailing characters: "3x" parses as 3 but stops before the x.
    if (error != std::errc() || end != digits.data() + digits.size() || ! std::isfinite (value))
        return {};
    return negative ? -value : value;
}

juce::String withoutSuffix (const juce::String& text, const char* suffix)
{
    // The suffix length is counted in bytes but dropped in characters, so suffixes must be plain
    // ASCII. A space before the suffix stays and is trimmed by readSignedNumber.
    const auto trimmed = text.trim();
    return trimmed.endsWithIgnoreCase (suffix) ? trimmed.dropLastCharacters ((int) std::strlen (suffix)) : trimmed;
}
} // namespace

// The cast cuts towards zero: 2.9 reads "2".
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
    // Small values get the extra decimal: 9.5 reads "9.50 Hz", 440 reads "440.0 Hz".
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
    // The word replaces the sign: -0.5 reads "0.50 rev".
    return withDecimals (std::abs (value), 2) + (value > 0.0f ? " fwd" : " rev");
}

juce::String createMillisecondValue (float value, int)
{
    auto text = withDecimals (value, 1);
    // From 50 up, the point and its decimal are cut, not rounded: 120.7 becomes "120 ms".
    if (value >= 50.0f)
        text = text.dropLastCharacters (2);
    return text + " ms";
}

juce::String createInterpolationValue (float value, int)
{
    // The choices are matched exactly; a value between or beyond them gives an empty text.
    if (value == 0.0f)
        return "Lo-Fi";
    if (value == 1.0f)
        return "Vintage";
    if (value == 2.0f)
        return "Modern";
    return {};
}

juce::String createSemitoneValue (float value, int)
{
    // The sign follows the text, so that nothing reads "-0.0".
    const auto digits = withDecimals (std::abs (value), 1);
    // Testing the rounded digits catches small values on both sides of zero: -0.04 gives "0.0", so
    // no sign is added.
    if (digits == "0.0")
        return "0.0 st";
    return (value < 0.0f ? minusSign : juce::String ("+")) + digits + " st";
}

juce::String createToneValue (float value, int)
{
    // Only exactly 0 is off: the filter runs at any other setting.
    if (value == 0.0f)
        return "Off";
    // A small setting can therefore round to zero and still name its filter: 0.3 reads "HP 0 %".
    return (value < 0.0f ? "LP " : "HP ") + juce::String ((int) std::lround (std::abs (value))) + " %";
}

float readSemitoneText (const juce::String& text)
{
    return (float) readSignedNumber (withoutSuffix (text, "st")).value_or (0.0);
}

float readToneText (const juce::String& text)
{
    auto rest = text.trim();
    if (rest.equalsIgnoreCase ("off"))
        return 0.0f;

    // Zero means no prefix was typed; the number's own sign then picks the side, so "-40" gives
    // -40.
    auto direction = 0.0;
    if (rest.startsWithIgnoreCase ("lp"))
        direction = -1.0;
    else if (rest.startsWithIgnoreCase ("hp"))
        direction = 1.0;
    if (direction != 0.0)
        rest = rest.substring (2);

    // For "LP 40 %" the rest is " 40 %", which loses its suffix and spaces to give 40, and the
    // direction makes it -40.
    const auto number = readSignedNumber (withoutSuffix (rest, "%"));
    if (! number.has_value())
        return 0.0f;
    // "LP 40" and "LP -40" both mean the low-pass at 40 %.
    return (float) (direction != 0.0 ? direction * std::abs (*number) : *number);
}
} // namespace vandrell
