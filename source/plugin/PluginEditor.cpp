#include "plugin/PluginEditor.h"

#include "editor/Theme.h"
#include "parameters/PreferenceManager.h"
#include "plugin/PluginProcessor.h"

VandrellTemplateAudioProcessorEditor::VandrellTemplateAudioProcessorEditor (VandrellTemplateAudioProcessor& owner)
    : juce::AudioProcessorEditor (owner),
      editorInfo { this },
      editor ({ owner.parameters, owner.presetManager, owner.preferenceManager, owner.getEngine().getDisplayState() },
              editorInfo)
{
    editor.setBounds (0, 0, editorInfo.width, editorInfo.height);
    addAndMakeVisible (editor);

    // A stored factor outside the zoom range, or one that is not a number, is clamped on reading.
    editorInfo.scale = editorInfo.limitScale (
        (float) owner.preferenceManager.getPreference (vandrell::kPreference_EditorScale, 1.0));

    setVisible (false);
    setSize ((int) ((float) editorInfo.width * editorInfo.scale), (int) ((float) editorInfo.height * editorInfo.scale));
    setVisible (true);
}

void VandrellTemplateAudioProcessorEditor::paint (juce::Graphics& g) { g.fillAll (vandrell::Colours::background); }

void VandrellTemplateAudioProcessorEditor::resized()
{
    editor.setTransform (juce::AffineTransform::scale (editorInfo.scale));
}
