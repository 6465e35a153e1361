#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

// A signal given sample by sample: channel, and sample index from the start of the run.
using SignalGenerator = std::function<float (int, long long)>;

// Fills every channel of `buffer` with the generator's samples from index `start` on.
inline void fillFromGenerator (juce::AudioBuffer<float>& buffer, const SignalGenerator& input, long long start)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, input (ch, start + i));
}
