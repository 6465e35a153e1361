#pragma once

#include "app/AppSettings.h"
#include "app/ComputerKeys.h"
#include "app/DeviceHost.h"
#include "app/ExportProgress.h"
#include "app/Player.h"
#include "app/SourceLoader.h"
#include "app/TransportBar.h"
#include "plugin/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vandrell
{
// The app's window content: the transport bar above the plug-in's own editor. It hosts the
// processor through the player and the audio device, and takes loops from the open button or
// dropped on it. It takes the keyboard focus when the window opens; Space, where no control or
// text field uses it, plays and stops, and the letters of ComputerKeys play the gesture keys,
// whose letters the window's keys show.
class PlayerComponent : public juce::Component,
                        public juce::FileDragAndDropTarget,
                        private juce::ComponentListener,
                        private juce::Timer
{
public:
    PlayerComponent (VandrellTemplateAudioProcessor& processor, AppSettings& settings);
    ~PlayerComponent() override;

    // Reads a loop in the background; one that cannot be read brings a message and changes nothing.
    void openFile (const juce::File& file);
    void exportTo (const juce::File& target);

    TransportBar& getTransportBar() { return transportBar; }
    juce::AudioProcessorEditor& getEditor() { return *editor; }
    bool hasOutput() const { return deviceHost.hasOutput(); }
    bool isExporting() const { return exportProgress != nullptr; }

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;
    bool keyStateChanged (bool isKeyDown) override;

    const ComputerKeys& getComputerKeys() const { return computerKeys; }
    // The window went to the back: a letter let go meanwhile would never be heard of.
    void releaseComputerKeys() { computerKeys.releaseAll(); }

private:
    void sourceLoaded (LoadedSource loaded);
    void deviceChanged();
    void loadCurrentSource();
    void chooseFileToOpen();
    void chooseExportFile();
    void exportFinished (Exporter::Outcome outcome, const Exporter& exporter);
    void setLiveInput (bool on);
    void showAudioSettings();
    void showMessage (const juce::String& title, const juce::String& text);
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void timerCallback() override;

    VandrellTemplateAudioProcessor& processor;
    AppSettings& settings;
    Player player;
    SourceLoader loader;
    DeviceHost deviceHost;
    TransportBar transportBar;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    ComputerKeys computerKeys;

    juce::File sourceFile; // the loop playing; empty for the built-in pattern
    double playbackRate = 0.0;
    bool hasSource = false;
    double patternTempo = 0.0; // the tempo of the last built-in pattern asked for
    bool patternPending = false;
    std::unique_ptr<juce::FileChooser> chooser;
    std::unique_ptr<ExportProgress> exportProgress;

    JUCE_DECLARE_NON_COPYABLE (PlayerComponent)
};
} // namespace vandrell
