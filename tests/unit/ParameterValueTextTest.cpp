#include "parameters/ParameterValueText.h"
#include "parameters/ParameterFactory.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
struct TextCase
{
    vandrell::ParameterUnit unit;
    float value;
    const char* expected;
};

using U = vandrell::ParameterUnit;

const TextCase textCases[] = {
    { U::text, 16.0f, "16" },
    { U::text, 7.9f, "7" },
    { U::text, 32.0f, "32" },
    { U::text, -2.5f, "-2" },
    { U::percent, 50.0f, "50.0 %" },
    { U::percent, 33.333f, "33.3 %" },
    { U::percent, 99.96f, "100.0 %" },
    { U::percent, 0.0f, "0.0 %" },
    { U::percent, 100.0f, "100.0 %" },
    { U::percent, 25.0f, "25.0 %" },
    { U::bipolarPercent, -12.5f, "-12.5 %" },
    { U::bipolarPercent, 3.0f, "+3.0 %" },
    { U::bipolarPercent, 0.0f, "0.0 %" },
    { U::bipolarPercent, -0.0f, "0.0 %" },
    { U::hertz, 5.0f, "5.00 Hz" },
    { U::hertz, 440.0f, "440.0 Hz" },
    { U::hertz, 1500.0f, "1.50 kHz" },
    { U::hertz, 999.99f, "1000.0 Hz" },
    { U::hertz, 9.999f, "10.00 Hz" },
    { U::hertz, 1000.0f, "1.00 kHz" },
    { U::bipolarHertz, -0.25f, "-0.25 Hz" },
    { U::bipolarHertz, 0.25f, "+0.25 Hz" },
    { U::bipolarHertz, 0.0f, "0.00 Hz" },
    { U::decibel, -6.0f, "-6.0 dB" },
    { U::decibel, 0.0f, "0.0 dB" },
    { U::decibel, 3.26f, "+3.3 dB" },
    { U::degree, -90.0f, "90.0 deg" },
    { U::degree, 45.0f, "45.0 deg" },
    { U::bipolarDegree, 12.345f, "+12.3 deg" },
    { U::bipolarDegree, -12.391f, "-12.3 deg" },
    { U::bipolarDegree, 12.399f, "+12.4 deg" },
    { U::bipolarDegree, 0.0f, "0.0 deg" },
    { U::speed, -0.5f, "0.50 rev" },
    { U::speed, 2.0f, "2.00 fwd" },
    { U::speed, 0.0f, "stop" },
    { U::speed, -0.0f, "stop" },
    { U::millisecond, 12.34f, "12.3 ms" },
    { U::millisecond, 120.7f, "120 ms" },
    { U::millisecond, 49.96f, "50.0 ms" },
    { U::millisecond, 50.04f, "50 ms" },
    { U::interpolation, 0.0f, "Lo-Fi" },
    { U::interpolation, 1.0f, "Vintage" },
    { U::interpolation, 2.0f, "Modern" },
    { U::interpolation, 1.5f, "" },
};
} // namespace

TEST (ParameterValueText, EveryUnitWritesItsExactText)
{
    for (const auto& c : textCases)
    {
        SCOPED_TRACE (juce::String ((int) c.unit) + " " + juce::String (c.value, 4));
        const auto toText = vandrell::valueTextFunctionFor (c.unit);
        EXPECT_EQ (toText (c.value, 100), c.expected);
    }
}

TEST (ParameterValueText, MaximumLengthNeverShortensTheText)
{
    EXPECT_EQ (vandrell::createPercentValue (50.0f, 2), "50.0 %");
    EXPECT_EQ (vandrell::createHzValue (1500.0f, 1), "1.50 kHz");
    EXPECT_EQ (vandrell::createSpeedValue (-0.5f, 0), "0.50 rev");
}
