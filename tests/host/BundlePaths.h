#pragma once

#include <juce_core/juce_core.h>

// Where the built VST3 bundle keeps its binary, and what JUCE's VST3 host wants to be given.
namespace quobble::test
{
inline juce::File vst3Bundle() { return juce::File (QUOBBLE_VST3_BUNDLE); }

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
