#pragma once

#include "editor/HoldButton.h"
#include "editor/InstanceSeed.h"
#include "editor/Knob.h"
#include "editor/ShapeButton.h"
#include "editor/ValueLabel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vandrell
{
// The row of 2.1 under the window: Decay, Pitch, Reverse and Tone as knobs, the Hold button, and
// the instance's seed, which can be typed or rolled with the dice.
class Vandrell_SecondRow : public juce::Component,
                           public juce::Button::Listener
{
public:
    static constexpr int kHeight = 120;

    Vandrell_SecondRow (juce::AudioProcessorValueTreeState& parameters, InstanceSeed& seed, int width);
    ~Vandrell_SecondRow() override;

    // Shows the seed again when it changed elsewhere (a host restoring its project), unless it is
    // being typed.
    void refreshSeed();

    void buttonClicked (juce::Button* button) override;

private:
    void showSeed();
    void takeTypedSeed();

    InstanceSeed& instanceSeed;
    std::uint64_t shownSeed = 0;

    Vandrell_Knob decayKnob;
    juce::Label decayLabel;
    Vandrell_Label decayValueLabel;
    Vandrell_Knob pitchKnob;
    juce::Label pitchLabel;
    Vandrell_Label pitchValueLabel;
    Vandrell_Knob reverseKnob;
    juce::Label reverseLabel;
    Vandrell_Label reverseValueLabel;
    Vandrell_Knob toneKnob;
    juce::Label toneLabel;
    Vandrell_Label toneValueLabel;
    Vandrell_HoldButton holdButton;
    juce::TextEditor seedField;
    Vandrell_ShapeButton diceButton;
    juce::Label seedLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vandrell_SecondRow)
};
} // namespace vandrell
