/*
 * Checks the function pairs that convert between a normalised 0..1 value and a real value in a
 * parameter's range. One table drives the map direction and another the reverse, both with inputs
 * beyond the limits, and a round trip then ties the two directions together. The last test builds
 * a whole parameter to show that its default, conversion and text follow the chosen pair.
 */
#include "parameters/ParameterFactory.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using M = vandrell::ParameterMapping;

// The unipolar curves raise the input to a power and scale it: quadratic at 0.5 on 0..100 gives
// 0.25 * 100 = 25. The bipolar ones bend outwards from the centre: 0.75 on -50..50 lies 0.5 of the
// way from centre to end, and 0.25 * 50 = 12.5.
struct MapCase
{
    M mapping;
    float start, end;
    float normalised; // input of the map function
    float real; // its expected output
};

// Inputs outside 0..1 show how each map limits them.
const MapCase mapCases[] = {
    { M::linear, 25, 75, 0.5f, 50.0f },
    { M::linear, 25, 75, -0.5f, 25.0f },
    { M::linear, 25, 75, 1.5f, 75.0f },
    { M::quadratic, 0, 100, 0.5f, 25.0f },
    { M::quadratic, 0, 100, 1.0f, 100.0f },
    { M::quadratic, 0, 100, -1.0f, 0.0f },
    { M::quadratic, 0, 100, 2.0f, 100.0f },
    { M::bipolarQuadratic, -50, 50, 0.5f, 0.0f },
    { M::bipolarQuadratic, -50, 50, 0.75f, 12.5f },
    { M::bipolarQuadratic, -50, 50, 0.25f, -12.5f },
    { M::bipolarQuadratic, -50, 50, 0.0f, -50.0f },
    { M::bipolarQuadratic, -50, 50, -1.0f, -50.0f },
    { M::bipolarQuadratic, -50, 50, 2.0f, 50.0f },
    { M::cubic, 0, 1000, 0.5f, 125.0f },
    { M::cubic, 0, 1000, -0.5f, 0.0f },
    { M::cubic, 0, 1000, 1.5f, 1000.0f },
    { M::bipolarCubic, -1, 1, 0.75f, 0.125f },
    { M::bipolarCubic, -1, 1, 0.25f, -0.125f },
    { M::bipolarCubic, -1, 1, 0.5f, 0.0f },
    { M::bipolarCubic, -1, 1, -1.0f, -1.0f },
    { M::bipolarCubic, -1, 1, 3.0f, 1.0f },
};

// Here the real value is the input and the normalised one the expected output, the reverse of
// MapCase.
struct UnMapCase
{
    M mapping;
    float start, end;
    float real;
    float normalised;
};

// The roots undo the powers: cubic 125 on 0..1000 is 0.125, whose cube root is 0.5. Real values
// beyond the range end at exactly 0 or 1.
const UnMapCase unMapCases[] = {
    { M::linear, 25, 75, 50.0f, 0.5f },
    { M::linear, 25, 75, 90.0f, 1.0f },
    { M::linear, 25, 75, 10.0f, 0.0f },
    { M::quadratic, 0, 100, 25.0f, 0.5f },
    { M::quadratic, 0, 100, -10.0f, 0.0f },
    { M::quadratic, 0, 100, 400.0f, 1.0f },
    { M::bipolarQuadratic, -50, 50, 12.5f, 0.75f },
    { M::bipolarQuadratic, -50, 50, -12.5f, 0.25f },
    { M::bipolarQuadratic, -50, 50, -80.0f, 0.0f },
    { M::bipolarQuadratic, -50, 50, 80.0f, 1.0f },
    { M::cubic, 0, 1000, 125.0f, 0.5f },
    { M::cubic, 0, 1000, 2000.0f, 1.0f },
    { M::bipolarCubic, -1, 1, 0.125f, 0.75f },
    { M::bipolarCubic, -1, 1, -0.125f, 0.25f },
    { M::bipolarCubic, -1, 1, -5.0f, 0.0f },
};
} // namespace

TEST (ParameterMapping, MapFunctionsTurnNormalisedIntoReal)
{
    for (const auto& c : mapCases)
    {
        SCOPED_TRACE (juce::String ((int) c.mapping) + " v=" + juce::String (c.normalised));
        EXPECT_NEAR (vandrell::mapFunctionFor (c.mapping) (c.start, c.end, c.normalised), c.real, 1e-4f);
    }
}

TEST (ParameterMapping, UnMapFunctionsTurnRealIntoNormalisedAndLimit)
{
    for (const auto& c : unMapCases)
    {
        SCOPED_TRACE (juce::String ((int) c.mapping) + " x=" + juce::String (c.real));
        EXPECT_NEAR (vandrell::unMapFunctionFor (c.mapping) (c.start, c.end, c.real), c.normalised, 1e-5f);
    }
}

TEST (ParameterMapping, EveryPairRoundTripsInsideTheRange)
{
    for (auto mapping : { M::linear, M::quadratic, M::bipolarQuadratic, M::cubic, M::bipolarCubic })
    {
        const auto map = vandrell::mapFunctionFor (mapping);
        const auto unMap = vandrell::unMapFunctionFor (mapping);
        for (int i = 0; i <= 20; ++i)
        {
            const auto v = (float) i / 20.0f;
            SCOPED_TRACE (juce::String ((int) mapping) + " v=" + juce::String (v));
            // The range -20..80 has its centre at 30, so a bipolar pair that bent around zero
            // instead of the centre would be tried on uneven halves. Step 10 hits the centre
            // itself, where the bipolar curves change sign.
            EXPECT_NEAR (unMap (-20.0f, 80.0f, map (-20.0f, 80.0f, v)), v, 1e-4f);
        }
    }
}

TEST (ParameterMapping, ContinuousParameterUsesTheChosenPair)
{
    auto parameter = vandrell::createContinuousParameter (0, "Test", "Test", { 0.0f, 100.0f }, 25.0f,
                                                          vandrell::ParameterUnit::decibel, M::quadratic);
    // JUCE declares getDefaultValue public in the base class but private in its concrete float
    // parameter, hence the base reference. The default of 25 lies at the square root of 0.25, so
    // the host sees 0.5.
    const juce::AudioProcessorParameter& asHostSeesIt = *parameter;
    EXPECT_NEAR (asHostSeesIt.getDefaultValue(), 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (0.5f), 25.0f);
    EXPECT_EQ (parameter->getCurrentValueAsText(), "+25.0 dB");
}
