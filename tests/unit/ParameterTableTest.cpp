/*
 * Pins down what a host sees of the processor's parameters: their order, identifiers, names,
 * types, ranges, defaults and texts. The expected table is compared with a new processor row by
 * row, so a row's position is as binding as its contents. The other tests drive single parameters
 * with real, normalised and typed values, and check that the results stay in range and read as
 * they should. Values pass through the normalised form on the way in, while the raw values of the
 * parameter state hold real ones.
 */
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <iterator>

namespace
{
// Stands for the JUCE parameter class a row must have; the first test checks it with a cast.
enum class Kind
{
    integer,
    continuous,
    toggle
};

struct ExpectedParameter
{
    const char* id;
    const char* name;
    Kind kind;
    // The normalised default is (default - start) / (end - start): 16 on 1..32 gives 15 / 31, and
    // 8 on 2..32 gives 6 / 30 = 0.2.
    float start, end, defaultValue, normalisedDefault;
    // Integers count both ends, so 2..32 has 31 steps; a toggle has 2.
    int numSteps;
    const char* defaultText;
    int versionHint = 0; // 1: added in 2.1
};

// The step count JUCE reports by default for a parameter without discrete steps.
constexpr int continuousSteps = 0x7fffffff;

// Row i is compared with the processor's parameter i. A new parameter needs its row at the same
// position, and the counts asserted in the first test must change with it.
const ExpectedParameter expectedTable[] = {
    { "RateNumerator", "Rate N", Kind::integer, 1, 8, 1, 0.0f, 8, "1" },
    { "RateDenominator", "Rate D", Kind::integer, 1, 32, 16, 15.0f / 31.0f, 32, "16" },
    { "Swing", "Swing", Kind::continuous, 25, 75, 50, 0.5f, continuousSteps, "50.0 %" },
    { "Probability", "Probability", Kind::continuous, 0, 100, 100, 1.0f, continuousSteps, "100.0 %" },
    { "Through", "Through", Kind::toggle, 0, 1, 0, 0.0f, 2, "Off" },
    { "Divisions", "Divisions", Kind::integer, 2, 32, 8, 0.2f, 31, "8" },
    { "Sync", "Sync", Kind::toggle, 0, 1, 0, 0.0f, 2, "Off" },
    { "Stereo", "Stereo", Kind::toggle, 0, 1, 0, 0.0f, 2, "Off" },
    { "Scatter", "Scatter", Kind::continuous, 0, 100, 0, 0.0f, continuousSteps, "0.0 %" },
    { "DryWetMix", "Dry/Wet Mix", Kind::continuous, 0, 100, 100, 1.0f, continuousSteps, "100.0 %" },
    { "Decay", "Decay", Kind::continuous, 0, 100, 0, 0.0f, continuousSteps, "0.0 %", 1 },
    { "Pitch", "Pitch", Kind::continuous, -12, 12, 0, 0.5f, continuousSteps, "0.0 st", 1 },
    { "Reverse", "Reverse", Kind::continuous, 0, 100, 0, 0.0f, continuousSteps, "0.0 %", 1 },
    { "Tone", "Tone", Kind::continuous, -100, 100, 0, 0.5f, continuousSteps, "Off", 1 },
    { "Hold", "Hold", Kind::toggle, 0, 1, 0, 0.0f, 2, "Off", 1 },
};

constexpr int parameterCount = (int) std::size (expectedTable);

// Throws rather than returning, since a reference can't stand for a missing parameter. An index
// past the end also ends up here, because a JUCE array then yields a null pointer.
juce::RangedAudioParameter& parameterAt (VandrellTemplateAudioProcessor& processor, int index)
{
    auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]);
    if (parameter == nullptr)
        throw std::runtime_error ("not a ranged parameter");
    return *parameter;
}
} // namespace

TEST (ParameterTable, MatchesTheHostFacingDefinitionInOrder)
{
    VandrellTemplateAudioProcessor processor;
    // Both counts are asserted before the loop, so neither an extra parameter nor a short table
    // can slip through, and no index runs past either list.
    ASSERT_EQ (processor.getParameters().size(), 15);
    ASSERT_EQ (parameterCount, 15);

    for (int index = 0; index < parameterCount; ++index)
    {
        const auto& expected = expectedTable[index];
        SCOPED_TRACE (expected.id);
        auto& parameter = parameterAt (processor, index);

        EXPECT_EQ (parameter.getParameterID(), expected.id);
        EXPECT_EQ (parameter.getName (100), expected.name);
        EXPECT_EQ (parameter.getLabel(), "");
        EXPECT_EQ (parameter.getVersionHint(), expected.versionHint);
        EXPECT_TRUE (parameter.isAutomatable());
        EXPECT_FALSE (parameter.isMetaParameter());
        EXPECT_FALSE (parameter.isOrientationInverted());
        EXPECT_EQ (parameter.getCategory(), juce::AudioProcessorParameter::genericParameter);

        switch (expected.kind)
        {
            case Kind::integer: EXPECT_NE (dynamic_cast<juce::AudioParameterInt*> (&parameter), nullptr); break;
            case Kind::continuous: EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (&parameter), nullptr); break;
            case Kind::toggle: EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (&parameter), nullptr); break;
        }

        const auto& range = parameter.getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, expected.start);
        EXPECT_FLOAT_EQ (range.end, expected.end);
        // The parameter reports its default normalised, so it is converted back before it is
        // compared with the real one.
        EXPECT_FLOAT_EQ (parameter.convertFrom0to1 (parameter.getDefaultValue()), expected.defaultValue);
        EXPECT_NEAR (parameter.getDefaultValue(), expected.normalisedDefault, 1e-6f);
        // Nothing has been set on this processor, so the current value must equal the default.
        EXPECT_NEAR (parameter.getValue(), expected.normalisedDefault, 1e-6f);
        EXPECT_EQ (parameter.getNumSteps(), expected.numSteps);
        EXPECT_EQ (parameter.getCurrentValueAsText(), expected.defaultText);
        EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue (expected.id)->load(), expected.defaultValue);
    }

    // The tree's type becomes the root tag when JUCE turns the state into XML, so a new name would
    // change the written form.
    EXPECT_EQ (processor.parameters.state.getType().toString(), "Parameters");
}

TEST (ParameterTable, RealValuesOutsideTheRangeAreLimited)
{
    struct Case
    {
        const char* id;
        float real;
        float expected;
    };
    const Case cases[] = {
        { "Swing", 90.0f, 75.0f },       { "Swing", 10.0f, 25.0f },     { "Probability", -5.0f, 0.0f },
        { "DryWetMix", 250.0f, 100.0f }, { "Divisions", 40.0f, 32.0f }, { "RateNumerator", 0.0f, 1.0f },
        { "Decay", 120.0f, 100.0f },     { "Pitch", -13.0f, -12.0f },   { "Pitch", 24.0f, 12.0f },
        { "Reverse", -1.0f, 0.0f },      { "Tone", -150.0f, -100.0f },  { "Tone", 101.0f, 100.0f },
    };

    VandrellTemplateAudioProcessor processor;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + juce::String (c.real));
        auto* parameter = processor.parameters.getParameter (c.id);
        // Hosts set normalised values, so the real one is converted first. Swing 90 lies beyond
        // 25..75, becomes 1.0 on the way and reads back as 75.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (c.real));
        EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue (c.id)->load(), c.expected);
    }
}

TEST (ParameterTable, NormalisedEndsOfIntegerParametersAndHalfSwing)
{
    VandrellTemplateAudioProcessor processor;
    struct Case
    {
        const char* id;
        float normalised;
        float real;
        const char* text;
    };
    // Linear ranges make these easy to check: Pitch 0.625 gives -12 + 0.625 * 24 = 3, and Tone 0.3
    // gives -100 + 0.3 * 200 = -40, which its text shows as LP 40 %.
    const Case cases[] = {
        { "Divisions", 0.0f, 2.0f, "2" },
        { "Divisions", 1.0f, 32.0f, "32" },
        { "RateDenominator", 0.0f, 1.0f, "1" },
        { "RateDenominator", 1.0f, 32.0f, "32" },
        { "Swing", 0.5f, 50.0f, "50.0 %" },
        { "Through", 1.0f, 1.0f, "On" },
        { "Pitch", 0.0f, -12.0f, "\u221212.0 st" },
        { "Pitch", 0.625f, 3.0f, "+3.0 st" },
        { "Tone", 0.3f, -40.0f, "LP 40 %" },
        { "Tone", 0.625f, 25.0f, "HP 25 %" },
        { "Decay", 0.4f, 40.0f, "40.0 %" },
        { "Reverse", 1.0f, 100.0f, "100.0 %" },
        { "Hold", 1.0f, 1.0f, "On" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto* parameter = processor.parameters.getParameter (c.id);
        parameter->setValueNotifyingHost (c.normalised);
        EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue (c.id)->load(), c.real);
        // Pitch writes U+2212, the true minus sign, so the expected bytes must be decoded as UTF-8
        // before the comparison.
        EXPECT_EQ (parameter->getCurrentValueAsText(), juce::String (juce::CharPointer_UTF8 (c.text)));
    }
}

// What a host hands the parameter when its user types a value in.
TEST (ParameterTable, TypedTextsReadAsTheValuesTheyMean)
{
    struct Case
    {
        const char* id;
        const char* text;
        float real;
    };
    // Typed values beyond the range are limited as well: Pitch -30 becomes -12, and LP 150 %
    // becomes -100. The minus is accepted both as U+2212 and as a plain hyphen.
    const Case cases[] = {
        { "Pitch", "\u22123.0 st", -3.0f }, { "Pitch", "\u22123 st", -3.0f }, { "Pitch", "-3", -3.0f },
        { "Pitch", "+3.0 st", 3.0f },       { "Pitch", "-30", -12.0f },       { "Pitch", "0.0 st", 0.0f },
        { "Tone", "LP 40 %", -40.0f },      { "Tone", "HP 25", 25.0f },       { "Tone", "Off", 0.0f },
        { "Tone", "-40", -40.0f },          { "Tone", "LP 150 %", -100.0f },  { "Decay", "40.0 %", 40.0f },
        { "Reverse", "25", 25.0f },         { "Swing", "60.0 %", 60.0f },
    };

    VandrellTemplateAudioProcessor processor;
    for (const auto& c : cases)
    {
        const auto text = juce::String (juce::CharPointer_UTF8 (c.text));
        SCOPED_TRACE (juce::String (c.id) + " '" + text + "'");
        auto* parameter = processor.parameters.getParameter (c.id);
        // getValueForText returns a normalised value, which is converted back here for comparison.
        // The parameter itself is never set, so the cases can't influence one another.
        EXPECT_NEAR (parameter->convertFrom0to1 (parameter->getValueForText (text)), c.real, 1.0e-5f);
    }
}
