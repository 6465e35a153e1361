/*
 * Lays out a row of four knobs, the Hold button and the instance's seed, and keeps the seed field
 * in step with the seed object. The knobs, value labels and Hold button are tied to their
 * parameters by ID, whereas the seed is read and written directly through a reference. Typing,
 * rolling and outside changes all end in showSeed, which rewrites the field and remembers the
 * number it shows. That remembered number lets refreshSeed skip the work when nothing has changed.
 */
#include "editor/SecondRow.h"

#include "editor/ColumnLayout.h"
#include "editor/Theme.h"
#include "parameters/ParameterIds.h"
#include "parameters/StateFormat.h"

namespace vandrell
{
namespace
{
constexpr int rowLeft = 28;
constexpr int controlTop = 8;
} // namespace

Vandrell_SecondRow::Vandrell_SecondRow (juce::AudioProcessorValueTreeState& parameters, InstanceSeed& seed, int width)
    : instanceSeed (seed),
      decayKnob (parameters, kParameter_Decay),
      decayValueLabel (parameters, kParameter_Decay),
      pitchKnob (parameters, kParameter_Pitch),
      pitchValueLabel (parameters, kParameter_Pitch),
      reverseKnob (parameters, kParameter_Reverse),
      reverseValueLabel (parameters, kParameter_Reverse),
      toneKnob (parameters, kParameter_Tone),
      toneValueLabel (parameters, kParameter_Tone),
      holdButton (parameters, kParameter_Hold)
{
    setSize (width, kHeight);

    // Pitch and Tone work in two directions from their middle, unlike Decay and Reverse, so these
    // two get a mark there.
    pitchKnob.setCentreMark (true);
    toneKnob.setCentreMark (true);

    const Column knobs[] = {
        { ControlKind::knob, decayKnob, decayLabel, "Decay", &decayValueLabel, Colours::orange,
          "Decay: how much quieter each repeat is than the one before" },
        { ControlKind::knob, pitchKnob, pitchLabel, "Pitch", &pitchValueLabel, Colours::orange,
          "Pitch: how many semitones each repeat moves up or down" },
        { ControlKind::knob, reverseKnob, reverseLabel, "Reverse", &reverseValueLabel, Colours::orange,
          "Reverse: the chance that a sub-step that fires plays its repeats backwards" },
        { ControlKind::knob, toneKnob, toneLabel, "Tone", &toneValueLabel, Colours::orange,
          "Tone: a low-pass filter on the repeats to the left, a high-pass to the right" },
    };
    auto x = rowLeft;
    // The value placeColumn returns advances x, so the columns run left to right and everything
    // after them starts where they end. The order of the array is the order on screen.
    for (const auto& column : knobs)
        x += placeColumn (*this, column, x, controlTop) + kColumnGap;

    holdButton.setColour (dotSwitchColourId, Colours::yellow);
    holdButton.setTooltip ("Hold: every sub-step replays its slice; click to latch, press and hold for a moment");
    holdButton.setBounds (x, controlTop, 88, kControlHeight);
    addAndMakeVisible (holdButton);
    // The button's width plus a gap, so the seed field starts 100 pixels after the Hold button
    // does. A change to the width above must be repeated here.
    x += 88 + 12;

    // The seed: up to twenty digits, typed or rolled.
    seedField.setBounds (x, controlTop + 22, 140, 22);
    seedField.setFont (Fonts::title());
    seedField.setJustification (juce::Justification::centred);
    // Twenty digits are enough for the largest 64-bit number, 18446744073709551615, but also allow
    // larger ones such as twenty nines, so takeTypedSeed still has to check the text.
    seedField.setInputRestrictions (20, "0123456789");
    seedField.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    seedField.setColour (juce::TextEditor::textColourId, Colours::white);
    seedField.setColour (juce::TextEditor::outlineColourId, Colours::dark);
    seedField.setColour (juce::TextEditor::focusedOutlineColourId, Colours::white);
    seedField.setColour (juce::TextEditor::highlightColourId, Colours::darkBlue);
    seedField.setColour (juce::CaretComponent::caretColourId, Colours::white);
    seedField.setTitle ("Seed");
    seedField.setTooltip ("Seed: the number that decides this instance's stutters; type one and press Return");
    // Return and leaving the field both accept the text, while Escape puts the current seed back.
    // Leaving after Return or Escape changes nothing, since the field then already holds the seed
    // in force.
    seedField.onReturnKey = [this] { takeTypedSeed(); };
    seedField.onFocusLost = [this] { takeTypedSeed(); };
    seedField.onEscapeKey = [this] { showSeed(); };
    addAndMakeVisible (seedField);

    diceButton.setShape (Vandrell_ShapeButton::Shape::dice);
    diceButton.setTitle ("Roll a new seed");
    diceButton.setTooltip ("Roll a new seed");
    // The dice sits 4 pixels right of the field and one pixel lower; being 20 high against 22, it
    // is centred on the same line.
    diceButton.setBounds (seedField.getRight() + 4, controlTop + 23, 20, 20);
    diceButton.setColour (buttonColourId, Colours::grey);
    diceButton.setColour (buttonDownColourId, Colours::white);
    diceButton.addListener (this);
    addAndMakeVisible (diceButton);

    seedLabel.setText ("Seed", juce::dontSendNotification);
    setUpLabel (seedLabel, Fonts::parameter(), juce::Justification::centred, Colours::grey);
    seedLabel.setBounds (x, controlTop + kNameRowOffset, 140, kLabelHeight);
    addAndMakeVisible (seedLabel);

    // Comes after the font and colours because a TextEditor applies those to text inserted later.
    showSeed();
}

Vandrell_SecondRow::~Vandrell_SecondRow() { diceButton.removeListener (this); }

void Vandrell_SecondRow::refreshSeed()
{
    // Comparing with the number last shown avoids rewriting the field at each call. While the
    // field has the focus, shownSeed stays at the old number, so the difference is still seen by
    // later calls.
    if (instanceSeed.getSeed() != shownSeed && ! seedField.hasKeyboardFocus (true))
        showSeed();
}

void Vandrell_SecondRow::buttonClicked (juce::Button* button)
{
    if (button == &diceButton)
    {
        instanceSeed.rollSeed();
        // Shows the rolled number at once, without waiting for a refreshSeed call, and replaces
        // any text in the field.
        showSeed();
    }
}

void Vandrell_SecondRow::showSeed()
{
    shownSeed = instanceSeed.getSeed();
    // False keeps the editor from reporting this as a change to its text. std::to_string writes
    // the whole unsigned range without a sign.
    seedField.setText (juce::String (std::to_string (shownSeed)), false);
}

// Sets the seed only when the text is valid and differs from the current one, so accepting the
// same number twice sets it once. The field is rewritten in either case, which clears rejected
// text.
void Vandrell_SecondRow::takeTypedSeed()
{
    // Text that is no seed (empty, or beyond 64 bits) leaves the seed as it was.
    if (const auto typed = readSeed (seedField.getText()); typed.has_value() && *typed != instanceSeed.getSeed())
        instanceSeed.setSeed (*typed);
    showSeed();
}
} // namespace vandrell
