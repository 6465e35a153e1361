#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// Listens to one parameter the way a host does and records what reaches it.
class ParameterRecorder : private juce::AudioProcessorParameter::Listener
{
public:
    explicit ParameterRecorder (juce::AudioProcessorParameter* watched)
        : parameter (watched)
    {
        parameter->addListener (this);
    }

    ~ParameterRecorder() override { parameter->removeListener (this); }

    std::vector<float> values; // normalised, in the order they were set
    int gestureBegins = 0;
    int gestureEnds = 0;

private:
    void parameterValueChanged (int, float newValue) override { values.push_back (newValue); }

    void parameterGestureChanged (int, bool starting) override
    {
        if (starting)
            ++gestureBegins;
        else
            ++gestureEnds;
    }

    juce::AudioProcessorParameter* parameter;
};
