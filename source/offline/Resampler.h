#pragma once

#include "offline/KeepGoing.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vandrell
{
// Converts a loop to another sample rate with libsoxr (very high quality, linear phase), reading
// round its end as the loop plays so that end and start join without a click: one second stays one
// second, ceil (length * toRate / fromRate) samples, and its first sample is where the loop starts.
// Works in chunks and asks `keepGoing` between them; cancelled, or when the library fails, the
// result is empty. The same input always gives the same output.
juce::AudioBuffer<float> resampleLoop (const juce::AudioBuffer<float>& audio, double fromRate, double toRate,
                                       const KeepGoing& keepGoing = {});
} // namespace vandrell
