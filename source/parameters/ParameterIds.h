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
// Added in 2.1 (version hint 1), after the first ten.
const juce::String kParameter_Decay { "Decay" };
const juce::String kParameter_Pitch { "Pitch" };
const juce::String kParameter_Reverse { "Reverse" };
const juce::String kParameter_Tone { "Tone" };
const juce::String kParameter_Hold { "Hold" };

// The type of the parameter tree, both in the host state and in preset files.
const juce::Identifier kParameterTreeType { "Parameters" };
} // namespace vandrell
