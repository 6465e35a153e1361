#pragma once

#include "engine/Engine.h"

#include <array>

namespace vandrell
{
// The fifteen parameters as hosts set them (Swing in per cent, Rate N a whole number, switches 0
// or 1), in the order hosts list them: Rate N, Rate D, Swing, Probability, Through, Divisions,
// Sync, Stereo, Scatter, Dry/Wet Mix, Decay, Pitch, Reverse, Tone, Hold.
inline constexpr int kParameterCount = 15;
using PlainValues = std::array<float, kParameterCount>;

// The same values in the engine's units. Whole-number parameters are truncated and switches are
// on when not zero, as the engine always took them.
EngineParameters engineParametersFrom (const PlainValues& values);
} // namespace vandrell
