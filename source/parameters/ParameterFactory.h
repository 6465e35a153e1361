#pragma once

#include "engine/PlainValues.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

#include <memory>

namespace vandrell
{
// Selects the value-text function of a parameter.
enum class ParameterUnit
{
    text,
    percent,
    bipolarPercent,
    hertz,
    bipolarHertz,
    decibel,
    degree,
    bipolarDegree,
    speed,
    millisecond,
    interpolation,
    semitone,
    tone
};

// Selects the map/unmap pair of a continuous parameter.
enum class ParameterMapping
{
    linear,
    quadratic,
    bipolarQuadratic,
    cubic,
    bipolarCubic
};

using ValueTextFunction = juce::String (*) (float value, int maximumLength);
using TextValueFunction = float (*) (const juce::String& text);
using MapFunction = float (*) (float start, float end, float value);

ValueTextFunction valueTextFunctionFor (ParameterUnit unit);
// The reading of typed text for units whose texts JUCE's own reading gets wrong (it knows neither
// the minus sign U+2212 of "−3.0 st" nor the "LP" of "LP 40 %"); null for the others, which keep
// JUCE's.
TextValueFunction textValueFunctionFor (ParameterUnit unit);
MapFunction mapFunctionFor (ParameterMapping mapping);
MapFunction unMapFunctionFor (ParameterMapping mapping);

std::unique_ptr<juce::AudioParameterFloat> createContinuousParameter (int versionHint, const juce::String& parameterID,
                                                                      const juce::String& name,
                                                                      juce::Range<float> range, float defaultValue,
                                                                      ParameterUnit unit, ParameterMapping mapping);

std::unique_ptr<juce::AudioParameterInt> createIntegerParameter (int versionHint, const juce::String& parameterID,
                                                                 const juce::String& name, juce::Range<int> range,
                                                                 int defaultValue, ParameterUnit unit);

std::unique_ptr<juce::AudioParameterBool> createBoolParameter (int versionHint, const juce::String& parameterID,
                                                               const juce::String& name, bool defaultValue);

enum class ParameterKind
{
    continuous,
    integer, // whole numbers
    toggle // 0 or 1
};

// One row of the parameter table: everything a format needs to declare the parameter.
struct ParameterSpec
{
    int versionHint; // 0 for the ten of 2.0, 1 for the five of 2.1
    juce::String id;
    juce::String name;
    ParameterKind kind;
    float minimum, maximum, defaultValue;
    ParameterUnit unit;
};

// The fifteen in host order.
const std::array<ParameterSpec, kParameterCount>& pluginParameterSpecs();

std::unique_ptr<juce::RangedAudioParameter> createParameter (const ParameterSpec& spec);

// The fifteen parameters of the plug-in, added to the value tree state in host order: the ten of
// 2.0 (version hint 0), then the five of 2.1 (version hint 1), whose defaults leave the sound as it
// was without them.
void addPluginParameters (juce::AudioProcessorValueTreeState& parameters);
} // namespace vandrell
