#pragma once

#include "editor/DotSwitch.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vandrell
{
// A large button for a switch parameter that latches and also works momentarily: a quick click
// turns it on and leaves it on (or turns it off); a press held for kMomentaryMilliseconds or
// longer keeps it on only until the release. Space or Return latch it as a click does.
// It keys, toggles and speaks to assistive technology as the switch it is.
class Vandrell_HoldButton : public Vandrell_DotSwitch
{
public:
    static constexpr int kMomentaryMilliseconds = 300;

    Vandrell_HoldButton (juce::AudioProcessorValueTreeState& state, juce::String parameterID);

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

private:
    bool pressTurnedOn = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vandrell_HoldButton)
};
} // namespace vandrell
