/*
 * Builds the plug-in's parameters from one table. addPluginParameters walks the rows of
 * pluginParameterSpecs, createParameter picks the JUCE parameter class by kind, and the create
 * functions attach the range and the text conversion that the lookup functions choose by unit and
 * mapping. The lookups return plain function pointers, so the parameters can keep copies of them
 * without sharing any state.
 */
#include "parameters/ParameterFactory.h"

#include "parameters/ParameterIds.h"
#include "parameters/ParameterMapping.h"
#include "parameters/ParameterValueText.h"

#include <array>

namespace vandrell
{
namespace
{
// JUCE's switch keeps whatever normalised value a host sets (0.73 reads On), and a restore that
// does not change the switch sends no update, so a host would go on reading 0.73. This one only
// ever reports 0 or 1, as the integer parameters report whole steps.
class SwitchParameter : public juce::AudioParameterBool
{
public:
    using juce::AudioParameterBool::AudioParameterBool;

private:
    // JUCE's base class calls this when a host asks for the normalised value. `get()` has already
    // compared the stored value with 0.5, so a stored 0.73 is reported as 1 and 0.2 as 0.
    float getValue() const override { return get() ? 1.0f : 0.0f; }
};
} // namespace

// Gives the function that turns a plain value, in the parameter's own range and not normalised,
// into text. A new unit needs a case here, otherwise it falls through to the plain text function
// after the switch.
ValueTextFunction valueTextFunctionFor (ParameterUnit unit)
{
    switch (unit)
    {
        case ParameterUnit::text: return createTextValue;
        case ParameterUnit::percent: return createPercentValue;
        case ParameterUnit::bipolarPercent: return createBipolarPercentValue;
        case ParameterUnit::hertz: return createHzValue;
        case ParameterUnit::bipolarHertz: return createBipolarHzValue;
        case ParameterUnit::decibel: return createDecibelValue;
        case ParameterUnit::degree: return createDegreeValue;
        case ParameterUnit::bipolarDegree: return createBipolarDegreeValue;
        case ParameterUnit::speed: return createSpeedValue;
        case ParameterUnit::millisecond: return createMillisecondValue;
        case ParameterUnit::interpolation: return createInterpolationValue;
        case ParameterUnit::semitone: return createSemitoneValue;
        case ParameterUnit::tone: return createToneValue;
    }
    return createTextValue;
}

// Callers must check for null before using the result. Only createContinuousParameter asks for it,
// so an integer parameter with one of these units would still be read by JUCE.
TextValueFunction textValueFunctionFor (ParameterUnit unit)
{
    if (unit == ParameterUnit::semitone)
        return readSemitoneText;
    if (unit == ParameterUnit::tone)
        return readToneText;
    return nullptr;
}

// Gives the direction from normalised 0 to 1 into the parameter's range. Each mapping here must
// have its inverse in unMapFunctionFor, or a value would change on its way to the host and back.
MapFunction mapFunctionFor (ParameterMapping mapping)
{
    switch (mapping)
    {
        case ParameterMapping::linear: return vandrellLinearMapFunction;
        case ParameterMapping::quadratic: return vandrellQuadraticMapFunction;
        case ParameterMapping::bipolarQuadratic: return vandrellBipolarQuadraticMapFunction;
        case ParameterMapping::cubic: return vandrellCubicMapFunction;
        case ParameterMapping::bipolarCubic: return vandrellBipolarCubicMapFunction;
    }
    return vandrellLinearMapFunction;
}

// The way back, from the range to 0 to 1. Both switches fall back to linear, so a mapping missing
// from both still gets a matching pair.
MapFunction unMapFunctionFor (ParameterMapping mapping)
{
    switch (mapping)
    {
        case ParameterMapping::linear: return vandrellLinearUnMapFunction;
        case ParameterMapping::quadratic: return vandrellQuadraticUnMapFunction;
        case ParameterMapping::bipolarQuadratic: return vandrellBipolarQuadraticUnMapFunction;
        case ParameterMapping::cubic: return vandrellCubicUnMapFunction;
        case ParameterMapping::bipolarCubic: return vandrellBipolarCubicUnMapFunction;
    }
    return vandrellLinearUnMapFunction;
}

std::unique_ptr<juce::AudioParameterFloat> createContinuousParameter (int versionHint, const juce::String& parameterID,
                                                                      const juce::String& name,
                                                                      juce::Range<float> range, float defaultValue,
                                                                      ParameterUnit unit, ParameterMapping mapping)
{
    // NormalisableRange takes the function from 0 to 1 first and its inverse second; swapped, they
    // would still compile, as both have the same type. No interval is given, so values are not
    // rounded to steps.
    juce::NormalisableRange<float> normalisableRange (range.getStart(), range.getEnd(), mapFunctionFor (mapping),
                                                      unMapFunctionFor (mapping));

    // The lambdas outlive this call, so they capture the function pointer by value. The label
    // stays empty because a text such as "−3.0 st" already names its unit.
    const auto toText = valueTextFunctionFor (unit);
    auto attributes = juce::AudioParameterFloatAttributes()
                          .withStringFromValueFunction ([toText] (float value, int maximumLength)
                                                        { return toText (value, maximumLength); })
                          .withLabel ({});
    // The lambda is attached only for a real function. Wrapped round a null pointer it would look
    // set to JUCE, which would call it instead of using its own reading.
    if (const auto fromText = textValueFunctionFor (unit))
        attributes = attributes.withValueFromStringFunction ([fromText] (const juce::String& text)
                                                             { return fromText (text); });
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { parameterID, versionHint }, name,
                                                        normalisableRange, defaultValue, attributes);
}

// Both ends of the range can be reached: 1 to 8 gives eight steps. The text functions take a
// float, hence the cast, which is exact for whole numbers this small.
std::unique_ptr<juce::AudioParameterInt> createIntegerParameter (int versionHint, const juce::String& parameterID,
                                                                 const juce::String& name, juce::Range<int> range,
                                                                 int defaultValue, ParameterUnit unit)
{
    const auto toText = valueTextFunctionFor (unit);
    return std::make_unique<juce::AudioParameterInt> (
        juce::ParameterID { parameterID, versionHint }, name, range.getStart(), range.getEnd(), defaultValue,
        juce::AudioParameterIntAttributes()
            .withStringFromValueFunction ([toText] (int value, int maximumLength)
                                          { return toText ((float) value, maximumLength); })
            .withLabel ({}));
}

// Takes no unit, so the texts are JUCE's own for a switch.
std::unique_ptr<juce::AudioParameterBool> createBoolParameter (int versionHint, const juce::String& parameterID,
                                                               const juce::String& name, bool defaultValue)
{
    return std::make_unique<SwitchParameter> (juce::ParameterID { parameterID, versionHint }, name, defaultValue);
}

// The table is built on the first call and lives until the program ends, so the reference stays
// valid. The order of the rows is the order in which the host gets the parameters.
const std::array<ParameterSpec, kParameterCount>& pluginParameterSpecs()
{
    using Kind = ParameterKind;
    using Unit = ParameterUnit;
    // Columns follow the fields of ParameterSpec: version hint, id, name, kind, minimum, maximum,
    // default, unit. Percentages run to 100, not 1. The row count must equal kParameterCount: too
    // many rows do not compile, but too few leave blank specs at the end.
    static const std::array<ParameterSpec, kParameterCount> specs { {
        { 0, kParameter_RateN, "Rate N", Kind::integer, 1.0f, 8.0f, 1.0f, Unit::text },
        { 0, kParameter_RateD, "Rate D", Kind::integer, 1.0f, 32.0f, 16.0f, Unit::text },
        { 0, kParameter_Swing, "Swing", Kind::continuous, 25.0f, 75.0f, 50.0f, Unit::percent },
        { 0, kParameter_Probability, "Probability", Kind::continuous, 0.0f, 100.0f, 100.0f, Unit::percent },
        { 0, kParameter_Through, "Through", Kind::toggle, 0.0f, 1.0f, 0.0f, Unit::text },
        { 0, kParameter_Divisions, "Divisions", Kind::integer, 2.0f, 32.0f, 8.0f, Unit::text },
        { 0, kParameter_Sync, "Sync", Kind::toggle, 0.0f, 1.0f, 0.0f, Unit::text },
        { 0, kParameter_Stereo, "Stereo", Kind::toggle, 0.0f, 1.0f, 0.0f, Unit::text },
        { 0, kParameter_Scatter, "Scatter", Kind::continuous, 0.0f, 100.0f, 0.0f, Unit::percent },
        { 0, kParameter_DryWetMix, "Dry/Wet Mix", Kind::continuous, 0.0f, 100.0f, 100.0f, Unit::percent },
        { 1, kParameter_Decay, "Decay", Kind::continuous, 0.0f, 100.0f, 0.0f, Unit::percent },
        { 1, kParameter_Pitch, "Pitch", Kind::continuous, -12.0f, 12.0f, 0.0f, Unit::semitone },
        { 1, kParameter_Reverse, "Reverse", Kind::continuous, 0.0f, 100.0f, 0.0f, Unit::percent },
        { 1, kParameter_Tone, "Tone", Kind::continuous, -100.0f, 100.0f, 0.0f, Unit::tone },
        { 1, kParameter_Hold, "Hold", Kind::toggle, 0.0f, 1.0f, 0.0f, Unit::text },
    } };
    return specs;
}

std::unique_ptr<juce::RangedAudioParameter> createParameter (const ParameterSpec& spec)
{
    switch (spec.kind)
    {
        case ParameterKind::integer:
            // The casts cut off fractions, so integer rows should hold whole numbers: a maximum of
            // 8.9 would become 8.
            return createIntegerParameter (spec.versionHint, spec.id, spec.name,
                                           { (int) spec.minimum, (int) spec.maximum }, (int) spec.defaultValue,
                                           spec.unit);
        case ParameterKind::toggle:
            // Only the default matters for a switch; the row's minimum, maximum and unit are not
            // used.
            return createBoolParameter (spec.versionHint, spec.id, spec.name, spec.defaultValue != 0.0f);
        // Leaves the switch for the return below it, so that the function returns a parameter on
        // every path.
        case ParameterKind::continuous: break;
    }
    // The table has no mapping column, so its continuous parameters are all linear; Swing's
    // default of 50 in 25 to 75 sits at a normalised 0.5.
    return createContinuousParameter (spec.versionHint, spec.id, spec.name, { spec.minimum, spec.maximum },
                                      spec.defaultValue, spec.unit, ParameterMapping::linear);
}

// Meant to run once for each state object, before that has a tree. The parameters are handed over
// to the processor behind the state, which owns them from then on.
void addPluginParameters (juce::AudioProcessorValueTreeState& parameters)
{
    for (const auto& spec : pluginParameterSpecs())
        parameters.createAndAddParameter (createParameter (spec));

    // Comes last because JUCE wants all parameters added before the state gets a valid tree;
    // assigning it then connects them to the tree.
    parameters.state = juce::ValueTree (kParameterTreeType);
}
} // namespace vandrell
