#pragma once

#include <juce_core/juce_core.h>

#include <array>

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

// The fifteen, in the order hosts list them.
const std::array<juce::String, 15> kParametersInHostOrder {
    kParameter_RateN,     kParameter_RateD, kParameter_Swing,   kParameter_Probability, kParameter_Through,
    kParameter_Divisions, kParameter_Sync,  kParameter_Stereo,  kParameter_Scatter,     kParameter_DryWetMix,
    kParameter_Decay,     kParameter_Pitch, kParameter_Reverse, kParameter_Tone,        kParameter_Hold
};

// The type of the parameter tree, both in the host state and in preset files.
const juce::Identifier kParameterTreeType { "Parameters" };
} // namespace vandrell
