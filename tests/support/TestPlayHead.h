#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

// A play head whose answer the test sets, and which can look at the audio thread's state
// while processBlock asks it for the position.
class TestPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (onQuery)
            onQuery();
        return position;
    }

    juce::Optional<PositionInfo> position;
    std::function<void()> onQuery;
};
