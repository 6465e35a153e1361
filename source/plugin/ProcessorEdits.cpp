/*
 * Undo works on pairs of whole snapshots. The first step to open captures one, the last to close
 * captures another, and the pair goes into the history. Gestures arrive through the parameter
 * listener and compound changes through asOneStep, and both share the openSteps counter, so
 * overlapping or nested changes become one entry. Undo and redo write back just the differences
 * between the two snapshots. For A/B compare, the parameters hold the setting that plays while
 * otherSetting holds the one set aside; compareLock guards the latter and its two flags.
 */
#include "plugin/ProcessorEdits.h"

#include "parameters/ParameterIds.h"
#include "plugin/PluginProcessor.h"

#include <algorithm>
#include <utility>

namespace vandrell
{
// The parameter tree must be complete by now, as the pointers are looked up once. Index i means
// the same parameter in every Setting and in inGesture.
ProcessorEdits::ProcessorEdits (VandrellTemplateAudioProcessor& owner, std::size_t capacity)
    : processor (owner),
      history (capacity)
{
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        parameters[i] = processor.parameters.getParameter (kParametersInHostOrder[i]);
        jassert (parameters[i] != nullptr);
        parameters[i]->addListener (this);
    }
}

ProcessorEdits::~ProcessorEdits()
{
    for (auto* parameter : parameters)
        parameter->removeListener (this);
}

// While a step is open its after snapshot does not exist yet, so undo stays unavailable until the
// last gesture ends.
bool ProcessorEdits::canUndo() const { return history.undoSteps() > 0 && openSteps == 0; }

bool ProcessorEdits::canRedo() const { return history.redoSteps() > 0 && openSteps == 0; }

void ProcessorEdits::undo()
{
    // Not in the middle of a step: a drag still held goes on.
    if (openSteps != 0)
        return;
    // The step's before snapshot is the target and its after snapshot the reference; redo swaps
    // the two.
    if (const auto* step = history.undo())
        apply (step->before, step->after);
}

void ProcessorEdits::redo()
{
    if (openSteps != 0)
        return;
    if (const auto* step = history.redo())
        apply (step->after, step->before);
}

// Gestures that the change makes on the message thread nest inside this step: openSteps goes 1, 2,
// 1 for each and reaches 0 only at the end here, so one entry results.
void ProcessorEdits::asOneStep (const std::function<void()>& change)
{
    beginStep();
    change();
    endStep();
}

bool ProcessorEdits::isBShown() const
{
    const juce::ScopedLock lock (compareLock);
    return bShown;
}

void ProcessorEdits::switchSetting()
{
    asOneStep (
        [this]
        {
            const auto playing = playingSetting();
            Setting target;
            {
                // The swap is finished and the lock released before play, so the host's reactions
                // to the parameter changes do not run under it. With 0.2 playing and 0.7 aside,
                // 0.7 plays and 0.2 is set aside.
                const juce::ScopedLock lock (compareLock);
                // The first switch finds B as A is.
                target = otherSettingKept ? otherSetting : playing;
                otherSetting = playing;
                otherSettingKept = true;
                bShown = ! bShown;
            }
            play (target);
        });
    tellHostTheStateChanged();
}

void ProcessorEdits::copyAToB()
{
    asOneStep (
        [this]
        {
            // With B shown, A is the setting aside, so copying it to B means playing it; with A
            // shown, the playing values are stored instead.
            if (isBShown())
                play (settingAside());
            else
                copyPlayingAside();
        });
    tellHostTheStateChanged();
}

void ProcessorEdits::copyBToA()
{
    asOneStep (
        [this]
        {
            if (isBShown())
                copyPlayingAside();
            else
                play (settingAside());
        });
    tellHostTheStateChanged();
}

std::optional<CompareSetting> ProcessorEdits::getCompareSetting() const
{
    const juce::ScopedLock lock (compareLock);
    if (! otherSettingKept)
        return {};

    // The values are saved in each parameter's own range, not as the 0 to 1 values held in memory.
    CompareSetting compare;
    compare.bShown = bShown;
    for (size_t i = 0; i < parameters.size(); ++i)
        compare.values.emplace_back (parameters[i]->getParameterID(),
                                     (double) parameters[i]->convertFrom0to1 (otherSetting[i]));
    // In the order of the parameter tree's elements.
    std::sort (compare.values.begin(), compare.values.end(),
               [] (const auto& a, const auto& b) { return a.first.compare (b.first) < 0; });
    return compare;
}

void ProcessorEdits::restoreCompareSetting (const std::optional<CompareSetting>& compare)
{
    Setting other {};
    if (compare.has_value())
    {
        for (size_t i = 0; i < parameters.size(); ++i)
        {
            auto& parameter = *parameters[i];
            const auto found = std::find_if (compare->values.begin(), compare->values.end(),
                                             [&] (const auto& entry)
                                             { return entry.first == parameter.getParameterID(); });
            // As the parameter tree: a value the element lacks is the default; one out of range is limited to it.
            other[i] = found == compare->values.end() ? parameter.getDefaultValue()
                                                      : parameter.convertTo0to1 (parameter.convertFrom0to1 (
                                                          parameter.convertTo0to1 ((float) found->second)));
        }
    }

    const juce::ScopedLock lock (compareLock);
    otherSetting = other;
    otherSettingKept = compare.has_value();
    bShown = compare.has_value() && compare->bShown;
}

void ProcessorEdits::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    // Only the window's gestures, on the message thread, and not those undo and redo make.
    if (applying || ! juce::MessageManager::existsAndIsCurrentThread())
        return;

    for (size_t i = 0; i < parameters.size(); ++i)
    {
        // A repeated start or end is passed over, so one parameter adds at most one to openSteps.
        if (parameters[i]->getParameterIndex() != parameterIndex || inGesture[i] == gestureIsStarting)
            continue;
        inGesture[i] = gestureIsStarting;
        if (gestureIsStarting)
            beginStep();
        else
            endStep();
    }
}

void ProcessorEdits::endOpenGestures()
{
    // Each flag is cleared as its step ends, so an end that arrives later for the same gesture is
    // ignored rather than counted twice.
    for (auto& open : inGesture)
        if (std::exchange (open, false))
            endStep();
}

void ProcessorEdits::beginStep()
{
    // Only the change from 0 to 1 takes the snapshot; a second gesture begun during the first
    // keeps the earlier one.
    if (openSteps++ == 0)
        beforeStep = capture();
}

void ProcessorEdits::endStep()
{
    if (openSteps == 0)
        return;
    if (--openSteps == 0)
        history.add (beforeStep, capture());
}

InstanceSettings ProcessorEdits::capture() const
{
    InstanceSettings settings;
    settings.parameters = playingSetting();
    {
        const juce::ScopedLock lock (compareLock);
        settings.otherSettingKept = otherSettingKept;
        // Zeros stand in when nothing is kept, so that two such snapshots compare equal in apply.
        settings.otherSetting = otherSettingKept ? otherSetting : Setting {};
        settings.bShown = bShown;
    }
    settings.seed = processor.getSeed();
    settings.presetPath = processor.presetManager.getPresetPath();
    return settings;
}

ProcessorEdits::Setting ProcessorEdits::playingSetting() const
{
    Setting setting;
    for (size_t i = 0; i < parameters.size(); ++i)
        setting[i] = parameters[i]->getValue();
    return setting;
}

// Called inside asOneStep, because applying is not set here and the gestures would otherwise be
// recorded as separate steps. Parameters already at their value get no gesture.
void ProcessorEdits::play (const Setting& setting)
{
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        if (parameters[i]->getValue() == setting[i])
            continue;
        parameters[i]->beginChangeGesture();
        parameters[i]->setValueNotifyingHost (setting[i]);
        parameters[i]->endChangeGesture();
    }
}

void ProcessorEdits::apply (const InstanceSettings& target, const InstanceSettings& from)
{
    // Makes parameterGestureChanged ignore the gestures below; without it an undo would itself be
    // recorded as a new step.
    const juce::ScopedValueSetter<bool> applyingNow (applying, true);

    // Only what the step changed: what the host has automated since stays.
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        // If the step moved one parameter from 0.2 to 0.5, undo sets that one to 0.2 and leaves
        // the others where they are now.
        if (target.parameters[i] == from.parameters[i])
            continue;
        parameters[i]->beginChangeGesture();
        parameters[i]->setValueNotifyingHost (target.parameters[i]);
        parameters[i]->endChangeGesture();
    }

    auto stateChanged = false;
    {
        const juce::ScopedLock lock (compareLock);
        if (target.otherSettingKept != from.otherSettingKept || target.otherSetting != from.otherSetting)
        {
            otherSettingKept = target.otherSettingKept;
            otherSetting = target.otherSetting;
            stateChanged = true;
        }
        if (target.bShown != from.bShown)
        {
            bShown = target.bShown;
            stateChanged = true;
        }
    }

    if (target.seed != from.seed)
    {
        processor.setSeed (target.seed);
        stateChanged = true;
    }

    if (target.presetPath != from.presetPath)
        processor.presetManager.setPresetPath (target.presetPath);

    if (stateChanged)
        tellHostTheStateChanged();
}

// Before anything is kept aside this is the playing setting, so playing it changes nothing.
ProcessorEdits::Setting ProcessorEdits::settingAside() const
{
    const auto playing = playingSetting();
    const juce::ScopedLock lock (compareLock);
    return otherSettingKept ? otherSetting : playing;
}

void ProcessorEdits::copyPlayingAside()
{
    const auto playing = playingSetting();
    const juce::ScopedLock lock (compareLock);
    otherSetting = playing;
    otherSettingKept = true;
}

// For the compare setting and the seed, which are not parameters and so do not reach the host
// through setValueNotifyingHost.
void ProcessorEdits::tellHostTheStateChanged()
{
    processor.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withNonParameterStateChanged (true));
}
} // namespace vandrell
