#pragma once

#include <juce_core/juce_core.h>

namespace vandrell
{
const juce::String kParameter_RateN { "RateNumerator" };
const juce::String kParameter_RateD { "RateDenominator" };
const juce::String kParameter_Swing { "Swing" };
const juce::String kParameter_Probability { "Probability" };
const juce::String kParameter_Through { "Through" };
const juce::String kParameter_Divisions { "Divisions" };
const juce::String kParameter_Sync { "Sync" };
const juce::String kParameter_Stereo { "Stereo" };
const juce::String kParameter_Scatter { "Scatter" };
const juce::String kParameter_DryWetMix { "DryWetMix" };

// The type of the parameter tree, both in the host state and in preset files.
const juce::Identifier kParameterTreeType { "Parameters" };
} // namespace vandrell
