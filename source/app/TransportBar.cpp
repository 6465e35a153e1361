/*
 * Ties a set of controls to a Transport that the bar refers to but does not own, so the transport
 * must outlive it. Play, tempo and loop act on the transport directly, while opening, exporting,
 * live input and audio settings only reach the owner's callbacks, which may be left unset. A 30 Hz
 * timer runs refresh(), which pulls the play caption and the position, so a start or stop from
 * elsewhere shows too. It does not touch the tempo field or the loop switch: code that changes
 * those values in the transport must set the controls as well.
 */
#include "app/TransportBar.h"

#include "editor/ColumnLayout.h"
#include "editor/Theme.h"

namespace vandrell
{
namespace
{
void setUpButton (Vandrell_TextButton& button, const juce::String& caption, const juce::String& tooltip)
{
    // The caption is drawn; the button text is what assistive technology reads.
    button.setCaption (caption);
    button.setButtonText (caption);
    button.setTooltip (tooltip);
}
} // namespace

TransportBar::TransportBar (Transport& transportToShow)
    : transport (transportToShow)
{
    // The tooltip names both actions because refresh() swaps the caption and the button text but
    // leaves the tooltip as it is.
    setUpButton (playButton, "Play", "Play the loop from bar 1, or stop (Space)");
    playButton.onClick = [this] { togglePlay(); };

    // Set without a notification and before onChange exists, so showing the transport's tempo does
    // not write it back.
    tempoField.setTempo (transport.getTempo(), juce::dontSendNotification);
    tempoField.onChange = [this] (double bpm)
    {
        // The owner gets the tempo read back from the transport, so it hears the value held there
        // even if that differs from the field's.
        transport.setTempo (bpm);
        if (onTempoChanged)
            onTempoChanged (transport.getTempo());
    };

    loopButton.setToggleState (transport.isLooping(), juce::dontSendNotification);
    loopButton.setTooltip ("Loop: start the loop again at its end");
    loopButton.onClick = [this]
    {
        // The transport changes first, so an owner that asks it from the callback finds the new
        // state.
        transport.setLooping (loopButton.getToggleState());
        if (onLoopChanged)
            onLoopChanged (loopButton.getToggleState());
    };

    setUpLabel (positionLabel, Fonts::time(), juce::Justification::centred, Colours::white);
    positionLabel.setTitle ("Bar and beat");
    setUpLabel (sourceLabel, Fonts::title(), juce::Justification::centredLeft, Colours::white);
    sourceLabel.setTitle ("Loop");
    setUpLabel (statusLabel, Fonts::title(), juce::Justification::centredLeft, Colours::grey);

    setUpButton (openButton, "Open...", "Open a WAV or AIFF loop (or drop one on the window)");
    openButton.onClick = [this]
    {
        if (onOpen)
            onOpen();
    };
    setUpButton (exportButton, "Export...", "Write the loop through the effect to a WAV file");
    exportButton.onClick = [this]
    {
        if (onExport)
            onExport();
    };
    liveInputButton.setTooltip ("Live input: play the audio input through the effect instead of the loop");
    liveInputButton.onClick = [this]
    {
        if (onLiveInputChanged)
            onLiveInputChanged (liveInputButton.getToggleState());
    };
    setUpButton (audioButton, "Audio...", "Choose the audio device");
    audioButton.onClick = [this]
    {
        if (onAudioSettings)
            onAudioSettings();
    };

    for (auto* child : std::initializer_list<juce::Component*> { &playButton, &tempoField, &loopButton, &positionLabel,
                                                                 &sourceLabel, &openButton, &exportButton,
                                                                 &liveInputButton, &audioButton, &statusLabel })
        addAndMakeVisible (child);

    // Fills the position label, and the caption if the transport already plays, without waiting
    // for the first tick.
    refresh();
    startTimerHz (30);
}

void TransportBar::setSourceName (const juce::String& name) { sourceLabel.setText (name, juce::dontSendNotification); }

void TransportBar::setStatus (const juce::String& text) { statusLabel.setText (text, juce::dontSendNotification); }

// Sends no notification, so an owner can put the switch back from inside onLiveInputChanged
// without setting the callback off again.
void TransportBar::setLiveInput (bool on) { liveInputButton.setToggleState (on, juce::dontSendNotification); }

void TransportBar::togglePlay()
{
    // Decides by the transport and not by the caption, which can be up to a tick old.
    if (transport.isPlaying())
        transport.stop();
    else
        transport.play();
    refresh();
}

void TransportBar::refresh()
{
    const auto caption = transport.isPlaying() ? "Stop" : "Play";
    // Compared first, so that the button is not renamed thirty times a second; the label below
    // makes the same check itself in setText.
    if (playButton.getCaption() != caption)
    {
        playButton.setCaption (caption);
        playButton.setButtonText (caption);
    }
    positionLabel.setText (barBeatText (transport.getShownQuarterNotes()), juce::dontSendNotification);
}

void TransportBar::paint (juce::Graphics& g)
{
    g.fillAll (Colours::background);
    // A line between the bar and the window below.
    g.setColour (Colours::dark);
    g.fillRect (getLocalBounds().removeFromBottom (1));
}

void TransportBar::resized()
{
    // At the height of 64 this leaves 56 pixels, split into two halves of 28, each trimmed to a
    // row of 24: one at y = 6, the other at y = 34.
    auto area = getLocalBounds().reduced (4);
    auto top = area.removeFromTop (area.getHeight() / 2).reduced (0, 2);
    auto bottom = area.reduced (0, 2);

    playButton.setBounds (top.removeFromLeft (64));
    top.removeFromLeft (8);
    tempoField.setBounds (top.removeFromLeft (96));
    top.removeFromLeft (12);
    loopButton.setBounds (top.removeFromLeft (72));
    positionLabel.setBounds (top.removeFromLeft (64));
    top.removeFromLeft (8);
    // The name takes what is left of the row, after 324 pixels of controls and gaps.
    sourceLabel.setBounds (top);

    openButton.setBounds (bottom.removeFromLeft (64));
    bottom.removeFromLeft (4);
    exportButton.setBounds (bottom.removeFromLeft (72));
    bottom.removeFromLeft (8);
    liveInputButton.setBounds (bottom.removeFromLeft (100));
    audioButton.setBounds (bottom.removeFromLeft (64));
    bottom.removeFromLeft (8);
    // The status likewise takes the rest, after 320 pixels.
    statusLabel.setBounds (bottom);
}
} // namespace vandrell
