#pragma once

#include "offline/Transport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vandrell
{
// The strip above the plug-in's window: the transport (play/stop, tempo typed or dragged, loop,
// bar.beat), the loaded loop's name, and the buttons for files, live input and the audio device.
class TransportBar : public juce::Component,
                     private juce::Timer
{
public:
    static constexpr int kHeight = 64;

    explicit TransportBar (Transport& transport);

    // Called when the user changes them; the transport is already changed.
    std::function<void (double)> onTempoChanged;
    std::function<void (bool)> onLoopChanged;
    std::function<void()> onOpen;
    std::function<void()> onExport;
    std::function<void (bool)> onLiveInputChanged; // asked to turn it on or off
    std::function<void()> onAudioSettings;

    void setSourceName (const juce::String& name);
    void setStatus (const juce::String& text);
    void setLiveInput (bool on);
    // Shows the transport's state now, as the timer does.
    void refresh();

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::TextButton playButton { "Play" };
    juce::Slider tempoSlider;
    juce::ToggleButton loopButton { "Loop" };
    juce::Label positionLabel;
    juce::Label sourceLabel;
    juce::TextButton openButton { "Open..." };
    juce::TextButton exportButton { "Export..." };
    juce::ToggleButton liveInputButton { "Live input" };
    juce::TextButton audioButton { "Audio..." };
    juce::Label statusLabel;

private:
    void timerCallback() override { refresh(); }

    Transport& transport;
};
} // namespace vandrell
