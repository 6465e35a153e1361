#include "editor/Editor.h"

#include "editor/Theme.h"
#include "engine/PluginProcessor.h"
#include "parameters/ParameterIds.h"
#include "parameters/PreferenceManager.h"
#include "plugin/ProductIdentity.h"

#include <cmath>

namespace vandrell
{
namespace
{
// Rows under a control: its name label, then its value label; switch labels are wider.
constexpr int nameRowOffset = 61;
constexpr int valueRowOffset = 75;
constexpr int switchLabelInset = 6;
constexpr int switchLabelWidth = 50;

void setUpKnobColours (juce::Component& knob, juce::Colour body)
{
    knob.setColour (knobBodyColourId, body);
    knob.setColour (knobIndicatorColourId, Colours::background);
}

void setUpLabel (juce::Label& label, const juce::Font& font, juce::Justification justification, juce::Colour colour)
{
    label.setFont (font);
    label.setJustificationType (justification);
    label.setColour (juce::Label::textColourId, colour);
}
} // namespace

Vandrell_Editor::Vandrell_Editor (VandrellTemplateAudioProcessor& owner, Vandrell_EditorInfo& info)
    : parameters (owner.parameters),
      preferenceManager (owner.preferenceManager),
      processor (owner),
      editorInfo (info),
      presetController (*this, owner.presetManager, info.width),
      rateKnob (parameters, kParameter_RateN, kParameter_RateD),
      swingKnob (parameters, kParameter_Swing),
      swingValueLabel (parameters, kParameter_Swing),
      probabilityKnob (parameters, kParameter_Probability),
      probabilityValueLabel (parameters, kParameter_Probability),
      throughSwitch (parameters, kParameter_Through),
      divisionsKnob (parameters, kParameter_Divisions),
      divisionsValueLabel (parameters, kParameter_Divisions),
      syncSwitch (parameters, kParameter_Sync),
      stereoSwitch (parameters, kParameter_Stereo),
      scatterKnob (parameters, kParameter_Scatter),
      scatterValueLabel (parameters, kParameter_Scatter),
      mixKnob (parameters, kParameter_DryWetMix),
      mixValueLabel (parameters, kParameter_DryWetMix)
{
    const auto width = editorInfo.width;
    const auto height = editorInfo.height;

    for (auto [button, shape, bounds] :
         { std::tuple (&zoomOutButton, 0, juce::Rectangle<int> (0, 0, 20, 20)),
           std::tuple (&zoomInButton, 1, juce::Rectangle<int> (width - 20, height - 20, 20, 20)) })
    {
        button->setBounds (bounds);
        button->setShape (shape);
        button->setColour (buttonColourId, Colours::grey);
        button->setColour (buttonDownColourId, Colours::white);
        button->addListener (this);
        addAndMakeVisible (button);
    }

    titleLabel.setText ("Quobble " + kProductVersion, juce::dontSendNotification);
    setUpLabel (titleLabel, Fonts::title(), juce::Justification::left, Colours::grey);
    titleLabel.setBounds (15, 15, 150, 20);
    addAndMakeVisible (titleLabel);

    canvas.setBounds (28, 60, width - 55, 140);
    canvas.setColour (canvasInputColourId, Colours::red);
    canvas.setColour (canvasWetColourId, Colours::blue);
    addAndMakeVisible (canvas);

    const auto controlTop = height - 120;

    const auto placeControl = [this, controlTop] (juce::Component& control, int x, int w)
    {
        control.setBounds (x, controlTop, w, 66);
        addAndMakeVisible (control);
    };
    const auto placeNameLabel =
        [this, controlTop] (juce::Label& label, const juce::String& text, int x, int w, juce::Colour colour)
    {
        label.setText (text, juce::dontSendNotification);
        setUpLabel (label, Fonts::parameter(), juce::Justification::centred, colour);
        label.setBounds (x, controlTop + nameRowOffset, w, 20);
        addAndMakeVisible (label);
    };
    const auto placeValueLabel = [this, controlTop] (juce::Label& label, int x, juce::Colour colour)
    {
        label.setJustificationType (juce::Justification::centred);
        label.setColour (juce::Label::textColourId, colour);
        label.setBounds (x, controlTop + valueRowOffset, 66, 20);
        addAndMakeVisible (label);
    };
    const auto placeKnob = [&] (Vandrell_Knob& knob, juce::Label& nameLabel, Vandrell_Label& valueLabel,
                                const juce::String& name, int x, juce::Colour colour)
    {
        setUpKnobColours (knob, colour);
        placeControl (knob, x, 66);
        placeNameLabel (nameLabel, name, x, 66, colour);
        placeValueLabel (valueLabel, x, colour);
    };
    const auto placeSwitch = [&] (Vandrell_DotSwitch& dotSwitch, juce::Label& nameLabel, const juce::String& name,
                                  int x, juce::Colour colour)
    {
        dotSwitch.setColour (dotSwitchColourId, colour);
        placeControl (dotSwitch, x, 38);
        placeNameLabel (nameLabel, name, x - switchLabelInset, switchLabelWidth, colour);
    };

    setUpKnobColours (rateKnob, Colours::blue);
    placeControl (rateKnob, 28, 66);
    placeNameLabel (rateLabel, "Rate", 28, 66, Colours::blue);
    setUpLabel (tempoLabel, Fonts::label(), juce::Justification::centred, Colours::blue);
    tempoLabel.setBounds (28, controlTop + valueRowOffset, 66, 20);
    addAndMakeVisible (tempoLabel);

    swingKnob.setCentreMark (true);
    placeKnob (swingKnob, swingLabel, swingValueLabel, "Swing", 100, Colours::blue);
    placeKnob (probabilityKnob, probabilityLabel, probabilityValueLabel, "Probability", 172, Colours::blue);
    divisionsKnob.setStepped (true);
    divisionsValueLabel.setSuffix (juce::String (juce::CharPointer_UTF8 ("\xc3\x97")));
    placeKnob (divisionsKnob, divisionsLabel, divisionsValueLabel, "Divisions", 244, Colours::blue);
    placeSwitch (syncSwitch, syncLabel, "Sync", 316, Colours::blue);
    placeSwitch (stereoSwitch, stereoLabel, "Stereo", 360, Colours::blue);
    placeKnob (scatterKnob, scatterLabel, scatterValueLabel, "Scatter", 404, Colours::blue);
    placeSwitch (throughSwitch, throughLabel, "Thru", 476, Colours::red);
    placeKnob (mixKnob, mixLabel, mixValueLabel, "Mix", 520, Colours::red);

    startTimer (16);
}

Vandrell_Editor::~Vandrell_Editor()
{
    stopTimer();
    zoomInButton.removeListener (this);
    zoomOutButton.removeListener (this);
}

void Vandrell_Editor::buttonClicked (juce::Button* button)
{
    if (button == &zoomOutButton)
        zoom (-editorInfo.scaleStep);
    else if (button == &zoomInButton)
        zoom (editorInfo.scaleStep);
}

void Vandrell_Editor::zoom (float change)
{
    const auto requested = editorInfo.scale + change;
    const auto limited = requested < editorInfo.minScale ? editorInfo.minScale
                                                         : juce::jmin (requested, editorInfo.maxScale);

    // Kept to hundredths: otherwise 1.2 - 0.2 lands just below 1 and the window comes back a pixel short.
    editorInfo.scale = std::round (limited * 100.0f) / 100.0f;

    // Hiding the window around the resize lets hosts take the new size in one step.
    auto& window = *editorInfo.editor;
    window.setVisible (false);
    window.setBounds (window.getX(), window.getY(), (int) ((float) editorInfo.width * editorInfo.scale),
                      (int) ((float) editorInfo.height * editorInfo.scale));
    window.setVisible (true);

    preferenceManager.setPreference (kPreference_EditorScale, (double) editorInfo.scale);
}

void Vandrell_Editor::timerCallback()
{
    static_assert (Vandrell_Canvas::kColumns == VandrellTemplateAudioProcessor::kDisplayLength);

    const auto tempo = processor.currentTempo.load();
    if (tempo != lastTempo)
    {
        lastTempo = tempo;
        tempoLabel.setText (juce::String (tempo, 2) + " BPM", juce::dontSendNotification);
    }

    const auto head = processor.displayHead.load();
    for (size_t i = 0; i < (size_t) Vandrell_Canvas::kColumns; ++i)
    {
        inputLevelSnapshot[i] = processor.inputLevelHistory[i].load();
        wetLevelSnapshot[i] = processor.wetLevelHistory[i].load();
    }
    canvas.show (head, inputLevelSnapshot, wetLevelSnapshot);
}
} // namespace vandrell
