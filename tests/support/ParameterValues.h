#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <string>

// The fifteen plain parameter values by ID, for comparing whole parameter states.
using ParameterValues = std::map<std::string, float>;

inline ParameterValues defaultParameterValues()
{
    return { { "RateNumerator", 1.0f }, { "RateDenominator", 16.0f },
             { "Swing", 50.0f },        { "Probability", 100.0f },
             { "Through", 0.0f },       { "Divisions", 8.0f },
             { "Sync", 0.0f },          { "Stereo", 0.0f },
             { "Scatter", 0.0f },       { "DryWetMix", 100.0f },
             { "Decay", 0.0f },         { "Pitch", 0.0f },
             { "Reverse", 0.0f },       { "Tone", 0.0f },
             { "Hold", 0.0f } };
}

// A state in which every parameter differs from its default.
inline ParameterValues otherParameterValues()
{
    return { { "RateNumerator", 3.0f }, { "RateDenominator", 8.0f }, { "Swing", 62.5f }, { "Probability", 50.0f },
             { "Through", 1.0f },       { "Divisions", 12.0f },      { "Sync", 1.0f },   { "Stereo", 1.0f },
             { "Scatter", 75.0f },      { "DryWetMix", 25.0f },      { "Decay", 40.0f }, { "Pitch", -3.0f },
             { "Reverse", 25.0f },      { "Tone", -50.0f },          { "Hold", 1.0f } };
}

// The ten parameters of 2.0, whose states and presets hold only these.
inline bool isParameterOf20 (const std::string& id)
{
    return id != "Decay" && id != "Pitch" && id != "Reverse" && id != "Tone" && id != "Hold";
}

inline ParameterValues readParameterValues (juce::AudioProcessorValueTreeState& parameters)
{
    ParameterValues values;
    for (const auto& entry : defaultParameterValues())
        values[entry.first] = parameters.getRawParameterValue (entry.first)->load();
    return values;
}

inline void setParameterValues (juce::AudioProcessorValueTreeState& parameters, const ParameterValues& values)
{
    for (const auto& [id, value] : values)
    {
        auto* parameter = parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
}

// Counts the change messages a broadcaster delivers.
class ChangeCounter : public juce::ChangeListener
{
public:
    explicit ChangeCounter (juce::ChangeBroadcaster& broadcasterToWatch)
        : broadcaster (broadcasterToWatch)
    {
        broadcaster.addChangeListener (this);
    }

    ~ChangeCounter() override { broadcaster.removeChangeListener (this); }

    // Delivers any pending message now and returns how many arrived so far.
    int count()
    {
        broadcaster.dispatchPendingMessages();
        return received;
    }

    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++received; }

private:
    juce::ChangeBroadcaster& broadcaster;
    int received = 0;
};
