#pragma once

#include "offline/KeepGoing.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vandrell
{
// A plucked pattern of sixteenth notes with a kick on every beat, in stereo: enough movement that
// captured slices and their repeats are easy to hear and to see. What plays when no file is given.
// `keepGoing` is asked before each note; when it says no, the result is empty.
juce::AudioBuffer<float> makeTestPattern (double seconds, double sampleRate, double tempo,
                                          const KeepGoing& keepGoing = {});
} // namespace vandrell
