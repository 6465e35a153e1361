#include "app/TransportBar.h"

#include "editor/Theme.h"

namespace vandrell
{
TransportBar::TransportBar (Transport& transportToShow)
    : transport (transportToShow)
{
    playButton.setClickingTogglesState (true);
    playButton.setColour (juce::TextButton::buttonOnColourId, Colours::green.darker (0.4f));
    playButton.onClick = [this]
    {
        if (playButton.getToggleState())
            transport.play();
        else
            transport.stop();
        refresh();
    };

    tempoSlider.setSliderStyle (juce::Slider::IncDecButtons);
    tempoSlider.setIncDecButtonsMode (juce::Slider::incDecButtonsDraggable_AutoDirection);
    tempoSlider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 70, 24);
    tempoSlider.setRange (Transport::kSlowestTempo, Transport::kFastestTempo, 0.1);
    tempoSlider.setTextValueSuffix (" BPM");
    tempoSlider.setValue (transport.getTempo(), juce::dontSendNotification);
    tempoSlider.setTitle ("Tempo");
    tempoSlider.onValueChange = [this]
    {
        transport.setTempo (tempoSlider.getValue());
        if (onTempoChanged)
            onTempoChanged (transport.getTempo());
    };

    loopButton.setToggleState (transport.isLooping(), juce::dontSendNotification);
    loopButton.onClick = [this]
    {
        transport.setLooping (loopButton.getToggleState());
        if (onLoopChanged)
            onLoopChanged (loopButton.getToggleState());
    };

    positionLabel.setJustificationType (juce::Justification::centred);
    positionLabel.setFont (juce::Font (20.0f, juce::Font::bold));
    positionLabel.setTitle ("Bar and beat");
    sourceLabel.setTitle ("Loop");
    statusLabel.setColour (juce::Label::textColourId, Colours::grey);

    openButton.onClick = [this]
    {
        if (onOpen)
            onOpen();
    };
    exportButton.onClick = [this]
    {
        if (onExport)
            onExport();
    };
    liveInputButton.onClick = [this]
    {
        if (onLiveInputChanged)
            onLiveInputChanged (liveInputButton.getToggleState());
    };
    audioButton.onClick = [this]
    {
        if (onAudioSettings)
            onAudioSettings();
    };

    for (auto* child : std::initializer_list<juce::Component*> { &playButton, &tempoSlider, &loopButton, &positionLabel,
                                                                 &sourceLabel, &openButton, &exportButton,
                                                                 &liveInputButton, &audioButton, &statusLabel })
        addAndMakeVisible (child);

    refresh();
    startTimerHz (30);
}

void TransportBar::setSourceName (const juce::String& name) { sourceLabel.setText (name, juce::dontSendNotification); }

void TransportBar::setStatus (const juce::String& text) { statusLabel.setText (text, juce::dontSendNotification); }

void TransportBar::setLiveInput (bool on) { liveInputButton.setToggleState (on, juce::dontSendNotification); }

void TransportBar::refresh()
{
    const auto playing = transport.isPlaying();
    playButton.setToggleState (playing, juce::dontSendNotification);
    playButton.setButtonText (playing ? "Stop" : "Play");
    positionLabel.setText (barBeatText (transport.getShownQuarterNotes()), juce::dontSendNotification);
}

void TransportBar::paint (juce::Graphics& g) { g.fillAll (Colours::black); }

void TransportBar::resized()
{
    auto area = getLocalBounds().reduced (4);
    auto top = area.removeFromTop (area.getHeight() / 2).reduced (0, 2);
    auto bottom = area.reduced (0, 2);

    playButton.setBounds (top.removeFromLeft (64));
    top.removeFromLeft (8);
    tempoSlider.setBounds (top.removeFromLeft (150));
    top.removeFromLeft (8);
    loopButton.setBounds (top.removeFromLeft (64));
    positionLabel.setBounds (top.removeFromLeft (64));
    top.removeFromLeft (8);
    sourceLabel.setBounds (top);

    openButton.setBounds (bottom.removeFromLeft (64));
    bottom.removeFromLeft (4);
    exportButton.setBounds (bottom.removeFromLeft (72));
    bottom.removeFromLeft (8);
    liveInputButton.setBounds (bottom.removeFromLeft (96));
    audioButton.setBounds (bottom.removeFromLeft (64));
    bottom.removeFromLeft (8);
    statusLabel.setBounds (bottom);
}
} // namespace vandrell
