#pragma once

#include "editor/InstanceEdits.h"
#include "parameters/StateFormat.h"
#include "plugin/EditHistory.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

class VandrellTemplateAudioProcessor;

namespace vandrell
{
// The processor's undo history and A/B compare. A change gesture on a parameter (a drag, a key, a
// click, a typed value) is one step, as is whatever runs through asOneStep; changes without a
// gesture, such as a host's automation, are none. Undo and redo change each parameter the step
// changed inside a gesture of its own, so that hosts record them. The history lives on the message
// thread; the compare setting is also read and restored with the host state from other threads.
class ProcessorEdits : public InstanceEdits,
                       private juce::AudioProcessorParameter::Listener
{
public:
    explicit ProcessorEdits (VandrellTemplateAudioProcessor& owner,
                             std::size_t capacity = EditHistory::kDefaultCapacity);
    ~ProcessorEdits() override;

    bool canUndo() const override;
    bool canRedo() const override;
    void undo() override;
    void redo() override;
    void asOneStep (const std::function<void()>& change) override;

    bool isBShown() const override;
    void switchSetting() override;
    void copyAToB() override;
    void copyBToA() override;

    const EditHistory& getHistory() const { return history; }

    // Ends the steps of gestures still open, as when the window closes during a drag: otherwise
    // their step would stay open and keep undo waiting.
    void endOpenGestures();

    // For the host state: nothing until A/B compare is first used, as in every state saved before
    // it; B is then whatever A is.
    std::optional<CompareSetting> getCompareSetting() const;
    // After the parameters are restored; none makes B follow A again.
    void restoreCompareSetting (const std::optional<CompareSetting>& compare);

private:
    using Setting = std::array<float, 15>;

    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    void beginStep();
    void endStep();
    InstanceSettings capture() const;
    Setting playingSetting() const;
    Setting settingAside() const;
    // Moves the parameters to the setting, one host gesture for each that changes.
    void play (const Setting& setting);
    void apply (const InstanceSettings& target, const InstanceSettings& from);
    void copyPlayingAside();
    void tellHostTheStateChanged();

    VandrellTemplateAudioProcessor& processor;
    std::array<juce::RangedAudioParameter*, 15> parameters {};
    EditHistory history;

    int openSteps = 0;
    std::array<bool, 15> inGesture {};
    bool applying = false;
    InstanceSettings beforeStep;

    mutable juce::CriticalSection compareLock; // hosts save and restore on threads of their own
    // Until the first switch or copy, B is A and nothing is kept aside: states stay as before.
    bool otherSettingKept = false;
    Setting otherSetting {};
    bool bShown = false;

    JUCE_DECLARE_NON_COPYABLE (ProcessorEdits)
};
} // namespace vandrell
