/*
 * Wraps the editor component in the window that the host opens and links it to the processor. Both
 * public constructors end in the private one, which builds the editor from the processor's
 * parameters, managers and edit history, plus a display, a seed and gesture keys that may belong
 * to another instance. Zoom lives in editorInfo: the constructor reads and limits it, and resized
 * turns it into a transform. Seed changes go through ProcessorSeed unless another seed was given.
 */
#include "plugin/PluginEditor.h"

#include "editor/Theme.h"
#include "parameters/PreferenceManager.h"
#include "plugin/PluginProcessor.h"

VandrellTemplateAudioProcessorEditor::VandrellTemplateAudioProcessorEditor (VandrellTemplateAudioProcessor& owner)
    : VandrellTemplateAudioProcessorEditor (owner, owner.getEngine().getDisplayState(), nullptr,
                                            &owner.getGestureKeyboard())
{}

VandrellTemplateAudioProcessorEditor::VandrellTemplateAudioProcessorEditor (VandrellTemplateAudioProcessor& model,
                                                                            const vandrell::DisplayState& display,
                                                                            vandrell::InstanceSeed& seed,
                                                                            vandrell::GestureKeyboard* gestures)
    : VandrellTemplateAudioProcessorEditor (model, display, &seed, gestures)
{}

// A null seed selects processorSeed. It and editorInfo are declared before editor because the
// editor is handed both on construction, and so they also outlive it.
VandrellTemplateAudioProcessorEditor::VandrellTemplateAudioProcessorEditor (VandrellTemplateAudioProcessor& owner,
                                                                            const vandrell::DisplayState& display,
                                                                            vandrell::InstanceSeed* seed,
                                                                            vandrell::GestureKeyboard* gestures)
    : juce::AudioProcessorEditor (owner),
      processorSeed (owner),
      editorInfo { this },
      editor ({ owner.parameters, owner.presetManager, owner.preferenceManager, display,
                seed != nullptr ? seed : &processorSeed, &owner.getEdits(), gestures },
              editorInfo)
{
    // The editor has opened the row of 2.1 if the preferences say so.
    editor.setBounds (0, 0, editorInfo.width, editorInfo.fullHeight());
    addAndMakeVisible (editor);
    setWantsKeyboardFocus (true);

    // A stored factor outside the zoom range, or one that is not a number, is clamped on reading.
    editorInfo.scale = editorInfo.limitScale (
        (float) owner.preferenceManager.getPreference (vandrell::kPreference_EditorScale, 1.0));

    vandrell::resizeWindow (editorInfo);
}

VandrellTemplateAudioProcessorEditor::~VandrellTemplateAudioProcessorEditor()
{
    // A drag the closing window cut short is a step of its own.
    static_cast<VandrellTemplateAudioProcessor&> (processor).getEdits().endOpenGestures();
}

void VandrellTemplateAudioProcessorEditor::paint (juce::Graphics& g) { g.fillAll (vandrell::Colours::background); }

void VandrellTemplateAudioProcessorEditor::resized()
{
    // Only the transform scales: the editor keeps the unscaled bounds set in the constructor, so
    // at 1.5 a point at 100 shows at 150.
    editor.setTransform (juce::AffineTransform::scale (editorInfo.scale));
}

bool VandrellTemplateAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    if (editor.applyHistoryKey (key))
        return true;

    // Tab enters the controls only when the window itself has the focus, not a child; returning
    // false passes the key on.
    if (key.getKeyCode() != juce::KeyPress::tabKey || ! hasKeyboardFocus (false))
        return false;

    const auto controls = editor.createKeyboardFocusTraverser()->getAllComponents (&editor);
    if (controls.empty())
        return false;

    (key.getModifiers().isShiftDown() ? controls.back() : controls.front())->grabKeyboardFocus();
    return true;
}

std::uint64_t VandrellTemplateAudioProcessorEditor::ProcessorSeed::getSeed() const { return processor.getSeed(); }

void VandrellTemplateAudioProcessorEditor::ProcessorSeed::setSeed (std::uint64_t newSeed)
{
    // The change runs inside asOneStep so that undo takes it back as a single step.
    processor.getEdits().asOneStep ([&] { processor.setSeed (newSeed); });
    processor.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withNonParameterStateChanged (true));
}

// Goes through setSeed so that a rolled seed gets the same history step and host notice.
void VandrellTemplateAudioProcessorEditor::ProcessorSeed::rollSeed() { setSeed (freshSeed()); }
