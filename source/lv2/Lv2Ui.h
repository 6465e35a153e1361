#pragma once

#include "engine/PlainValues.h"
#include "lv2/Lv2Ports.h"
#include "plugin/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace vandrell::lv2
{
class Lv2Instance;

// The plug-in's window as its LV2 X11 UI, embedded in the host's window (ui:parent), its message
// loop run by the host's calls (ui:idleInterface). It is the usual editor, working on a processor of
// its own that never plays (the model):
// - the model's parameters show the ports' values as the host sends them, and every change the
//   window makes goes to the ports, inside the parameter's gesture as ui:touch where the host has it;
// - the activity display, the seed and the gesture keys (pressed and shown, and how notes play) are
//   those of the instance that plays (instance access), and the preset path and the setting A/B
//   compare keeps aside live in that instance, so that its state keeps them and the window finds
//   them again when it reopens.
class Lv2Ui : private juce::AudioProcessorListener,
              private juce::ChangeListener
{
public:
    // Nothing when the host lacks a feature the window needs (ui:parent, instance access).
    static Lv2Ui* create (LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                          const LV2_Feature* const* features);
    ~Lv2Ui() override;

    // A value the host sends to a port.
    void portEvent (std::uint32_t port, std::uint32_t size, std::uint32_t protocol, const void* buffer);
    // Runs what the window has to do (input, timers, painting); 0 while it stays open.
    int idle();
    // The host's window changed size.
    int resize (int width, int height);

private:
    struct HostFeatures
    {
        LV2UI_Write_Function write = nullptr;
        LV2UI_Controller controller = nullptr;
        void* parent = nullptr;
        Lv2Instance* instance = nullptr;
        const LV2UI_Resize* resize = nullptr; // optional, as the rest
        const LV2UI_Touch* touch = nullptr;
        std::uint32_t floatProtocol = 0; // ui:floatProtocol's URID, another name for protocol 0
    };

    // JUCE's messages, delivered on the host's thread when it calls.
    class HostDrivenMessages
    {
    public:
        HostDrivenMessages();
        void makeThisTheMessageThread();
        void deliverPending();

    private:
        juce::ScopedJuceInitialiser_GUI juce;
    };

    // The component in the host's window that holds the editor and answers for its size.
    class Frame : public juce::Component,
                  private juce::ComponentListener
    {
    public:
        Frame (juce::AudioProcessorEditor& editor, const LV2UI_Resize* hostResize, void* parentWindow);
        ~Frame() override;

        void paint (juce::Graphics& g) override;
        void resized() override;
        void resizeFromHost (int width, int height);

    private:
        void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
        // Takes the editor's size and tells the host.
        void fitEditor();

        juce::AudioProcessorEditor& editor;
        const LV2UI_Resize* hostResize;
        bool resizingForHost = false;
    };

    // The instance's seed as the window's row shows and changes it; a change is a step of the window's
    // history, which takes its seed from the model.
    class InstanceSeedOfPlugin : public InstanceSeed
    {
    public:
        InstanceSeedOfPlugin (Lv2Instance& instance, VandrellTemplateAudioProcessor& model);

        std::uint64_t getSeed() const override;
        void setSeed (std::uint64_t newSeed) override;
        void rollSeed() override;

    private:
        Lv2Instance& instance;
        VandrellTemplateAudioProcessor& model;
    };

    Lv2Ui (const HostFeatures& host, LV2UI_Widget* widget);

    // The model's parameter shows a value without the window sending it back.
    void showValue (std::size_t index, float plainValue);
    void writeToPort (std::size_t index, float plainValue);
    void touch (std::size_t index, bool grabbed);
    int indexOfParameter (int parameterIndex) const;

    // What the instance holds besides its ports, changed there by the host (a restored state).
    void followInstance();
    // The seed, preset path and setting aside the window changed, to the instance.
    void sendToInstance();
    std::string compareDocumentOfWindow();
    void showValuesThePortsDoNotShow();

    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    HostDrivenMessages messages;
    const HostFeatures host;
    Lv2Instance& instance;
    VandrellTemplateAudioProcessor model;
    std::array<juce::RangedAudioParameter*, kParameterCount> parameters {};
    std::array<std::atomic<float>*, kParameterCount> plainValues {};
    std::array<bool, kParameterCount> grabbed {}; // in a gesture of the window
    bool showingHostValue = false;

    // A value both the window and the instance hold, as each side last had it: a side whose value
    // differs from it has changed, and the change goes to the other side.
    template <typename Value>
    struct Shared
    {
        Value instanceSide {}, windowSide {};
    };
    Shared<std::uint64_t> sharedSeed;
    Shared<std::string> sharedPresetPath;
    Shared<std::string> sharedCompare; // writeCompareDocument's text, empty for none

    InstanceSeedOfPlugin seed;
    VandrellTemplateAudioProcessorEditor editor;
    std::unique_ptr<Frame> frame;

    JUCE_DECLARE_NON_COPYABLE (Lv2Ui)
};

// The UI's descriptor, for lv2ui_descriptor.
const LV2UI_Descriptor& uiDescriptor();
} // namespace vandrell::lv2
