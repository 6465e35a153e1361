#pragma once

// Map (normalised 0..1 to real) and unmap (real to normalised) functions in the
// form juce::NormalisableRange<float> takes: (range start, range end, value).
namespace vandrell
{
float vandrellLinearMapFunction (float start, float end, float normalised);
float vandrellLinearUnMapFunction (float start, float end, float value);

float vandrellQuadraticMapFunction (float start, float end, float normalised);
float vandrellQuadraticUnMapFunction (float start, float end, float value);

float vandrellBipolarQuadraticMapFunction (float start, float end, float normalised);
float vandrellBipolarQuadraticUnMapFunction (float start, float end, float value);

float vandrellCubicMapFunction (float start, float end, float normalised);
float vandrellCubicUnMapFunction (float start, float end, float value);

float vandrellBipolarCubicMapFunction (float start, float end, float normalised);
float vandrellBipolarCubicUnMapFunction (float start, float end, float value);
} // namespace vandrell
