#pragma once

#include <juce_core/juce_core.h>

// The bundles under test, where the VST3 bundle keeps its binary, and what JUCE's VST3 host wants
// to be given. They are the bundles of this build unless the environment names others
// (QUOBBLE_VST3_BUNDLE, QUOBBLE_LV2_BUNDLE), such as those an installed package put in place.
namespace quobble::test
{
inline juce::File bundleNamedBy (const char* variable, const char* built)
{
    return juce::File (juce::SystemStats::getEnvironmentVariable (variable, built));
}

inline juce::File vst3Bundle() { return bundleNamedBy ("QUOBBLE_VST3_BUNDLE", QUOBBLE_VST3_BUNDLE); }

#ifdef QUOBBLE_LV2_BUNDLE
inline juce::File lv2Bundle() { return bundleNamedBy ("QUOBBLE_LV2_BUNDLE", QUOBBLE_LV2_BUNDLE); }
#endif

inline juce::File vst3Module()
{
#if JUCE_WINDOWS
    return vst3Bundle().getChildFile ("Contents/x86_64-win/VandrellQuobble2.vst3");
#else
    return vst3Bundle().getChildFile ("Contents/x86_64-linux/VandrellQuobble2.so");
#endif
}

// JUCE 7.0.5 opens a Linux bundle by its folder, but a Windows one only by the binary inside it.
inline juce::String vst3HostPath()
{
#if JUCE_WINDOWS
    return vst3Module().getFullPathName();
#else
    return vst3Bundle().getFullPathName();
#endif
}
} // namespace quobble::test
