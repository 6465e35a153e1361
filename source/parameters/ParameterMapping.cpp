/*
 * Turns a normalised 0..1 position into a value of a range and back, along linear, quadratic or
 * cubic curves. The unmap functions all go through the linear one, which holds the value inside
 * the range, and the curved ones then take the matching root. The bipolar pairs mirror their curve
 * around the middle of the range. Unmapping divides by end - start, so start must lie below end.
 */
#include "parameters/ParameterMapping.h"

#include <algorithm>
#include <cmath>

namespace vandrell
{
namespace
{
float clampToUnit (float v) { return std::max (std::min (v, 1.0f), 0.0f); }

float signAroundHalf (float v) { return v < 0.5f ? -1.0f : 1.0f; }
} // namespace

float vandrellLinearMapFunction (float start, float end, float normalised)
{
    return start + clampToUnit (normalised) * (end - start);
}

float vandrellLinearUnMapFunction (float start, float end, float value)
{
    const auto n = value < start ? 0.0f : std::min (value, end) - start;
    return n / (end - start);
}

float vandrellQuadraticMapFunction (float start, float end, float normalised)
{
    // Clamped first: squaring a negative input would otherwise land near the top of the range.
    const auto v = clampToUnit (normalised);
    return start + std::min (v * v, 1.0f) * (end - start);
}

float vandrellQuadraticUnMapFunction (float start, float end, float value)
{
    return std::sqrt (vandrellLinearUnMapFunction (start, end, value));
}

float vandrellBipolarQuadraticMapFunction (float start, float end, float normalised)
{
    // On -100..100, 0.75 gives t = 0.5 and t * t = 0.25, so (0.25 + 1) * 100 - 100 = 25; 0.25
    // gives -25. Squaring loses the sign, so signAroundHalf puts it back.
    const auto t = 2.0f * normalised - 1.0f;
    return (signAroundHalf (normalised) * std::min (t * t, 1.0f) + 1.0f) * ((end - start) * 0.5f) + start;
}

float vandrellBipolarQuadraticUnMapFunction (float start, float end, float value)
{
    const auto n = vandrellLinearUnMapFunction (start, end, value);
    return (signAroundHalf (n) * std::sqrt (std::abs (2.0f * n - 1.0f)) + 1.0f) * 0.5f;
}

float vandrellCubicMapFunction (float start, float end, float normalised)
{
    // Clamping after cubing is enough, as a cube keeps its sign: negative input still ends at
    // start.
    return start + clampToUnit (normalised * normalised * normalised) * (end - start);
}

float vandrellCubicUnMapFunction (float start, float end, float value)
{
    return std::cbrt (vandrellLinearUnMapFunction (start, end, value));
}

float vandrellBipolarCubicMapFunction (float start, float end, float normalised)
{
    const auto t = 2.0f * normalised - 1.0f;
    return (signAroundHalf (normalised) * std::min (std::abs (t) * t * t, 1.0f) + 1.0f) * ((end - start) * 0.5f)
           + start;
}

float vandrellBipolarCubicUnMapFunction (float start, float end, float value)
{
    // Undoes the map: 12.5 on -100..100 gives n = 0.5625, then 0.125, cube root 0.5, result 0.75.
    const auto n = vandrellLinearUnMapFunction (start, end, value);
    return (signAroundHalf (n) * std::cbrt (std::abs (2.0f * n - 1.0f)) + 1.0f) * 0.5f;
}
} // namespace vandrell
