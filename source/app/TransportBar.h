#pragma once

#include "app/BarSwitch.h"
#include "app/TempoField.h"
#include "editor/TextButton.h"
#include "offline/Transport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vandrell
{
// The strip above the plug-in's window, in the window's theme: the transport (play/stop, tempo typed
// or dragged, loop, bar.beat), the loaded loop's name, and the buttons for files, live input and the
// audio device. Its controls take the focus from Tab with the window's ring, and Space or Return
// presses the focused one.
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
    // Plays when stopped, stops when playing.
    void togglePlay();
    // Shows the transport's state now, as the timer does.
    void refresh();

    void paint (juce::Graphics& g) override;
    void resized() override;

    Vandrell_TextButton playButton;
    TempoField tempoField;
    BarSwitch loopButton { "Loop" };
    juce::Label positionLabel;
    juce::Label sourceLabel;
    Vandrell_TextButton openButton;
    Vandrell_TextButton exportButton;
    BarSwitch liveInputButton { "Live input" };
    Vandrell_TextButton audioButton;
    juce::Label statusLabel;

private:
    void timerCallback() override { refresh(); }

    Transport& transport;
};
} // namespace vandrell
