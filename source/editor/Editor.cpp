#include "editor/Editor.h"

#include "editor/Theme.h"
#include "engine/DisplayState.h"
#include "parameters/ParameterIds.h"
#include "parameters/PreferenceManager.h"
#include "plugin/ProductIdentity.h"

#include <cmath>

namespace vandrell
{
namespace
{
// The bottom row: controls side by side with a gap between them, each with its name label under
// it and, under a knob, its value label. A switch's name label also spans the gaps beside it.
constexpr int rowLeft = 28;
constexpr int rowTopFromBottom = 120;
constexpr int columnGap = 6;
constexpr int controlHeight = 66;
constexpr int knobWidth = 66;
constexpr int switchWidth = 38;
constexpr int labelHeight = 20;
constexpr int nameRowOffset = 61;
constexpr int valueRowOffset = 75;

enum class ControlKind
{
    knob,
    dotSwitch
};

struct Column
{
    ControlKind kind;
    juce::Component& control;
    juce::Label& nameLabel;
    const char* name;
    juce::Label* valueLabel; // none under a switch
    juce::Colour colour;
};

void setUpLabel (juce::Label& label, const juce::Font& font, juce::Justification justification, juce::Colour colour)
{
    label.setFont (font);
    label.setJustificationType (justification);
    label.setColour (juce::Label::textColourId, colour);
}

// Places the column's control at (x, top) and its labels under it; returns the control's width.
int placeColumn (juce::Component& parent, const Column& column, int x, int top)
{
    const auto isKnob = column.kind == ControlKind::knob;
    if (isKnob)
    {
        column.control.setColour (knobBodyColourId, column.colour);
        column.control.setColour (knobIndicatorColourId, Colours::background);
    }
    else
    {
        column.control.setColour (dotSwitchColourId, column.colour);
    }

    const juce::Rectangle<int> bounds (x, top, isKnob ? knobWidth : switchWidth, controlHeight);
    column.control.setBounds (bounds);
    parent.addAndMakeVisible (column.control);

    const auto nameSpan = isKnob ? bounds : bounds.expanded (columnGap, 0);
    column.nameLabel.setText (column.name, juce::dontSendNotification);
    setUpLabel (column.nameLabel, Fonts::parameter(), juce::Justification::centred, column.colour);
    column.nameLabel.setBounds (nameSpan.getX(), top + nameRowOffset, nameSpan.getWidth(), labelHeight);
    parent.addAndMakeVisible (column.nameLabel);

    if (column.valueLabel != nullptr)
    {
        setUpLabel (*column.valueLabel, Fonts::label(), juce::Justification::centred, column.colour);
        column.valueLabel->setBounds (x, top + valueRowOffset, bounds.getWidth(), labelHeight);
        parent.addAndMakeVisible (*column.valueLabel);
    }

    return bounds.getWidth();
}
} // namespace

Vandrell_Editor::Vandrell_Editor (const EditorModel& model, Vandrell_EditorInfo& info)
    : parameters (model.parameters),
      preferenceManager (model.preferences),
      display (model.display),
      editorInfo (info),
      presetController (*this, model.presets, info.width),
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
    using Shape = Vandrell_ShapeButton::Shape;

    for (auto [button, shape, bounds] :
         { std::tuple (&zoomOutButton, Shape::cornerTopLeft, juce::Rectangle<int> (0, 0, 20, 20)),
           std::tuple (&zoomInButton, Shape::cornerBottomRight,
                       juce::Rectangle<int> (width - 20, height - 20, 20, 20)) })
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

    canvas.setBounds (rowLeft, 60, width - 55, 140);
    canvas.setColour (canvasInputColourId, Colours::red);
    canvas.setColour (canvasWetColourId, Colours::blue);
    addAndMakeVisible (canvas);

    swingKnob.setCentreMark (true);
    divisionsKnob.setStepped (true);
    divisionsValueLabel.setSuffix (juce::String (juce::CharPointer_UTF8 ("\xc3\x97")));

    const Column row[] = {
        { ControlKind::knob, rateKnob, rateLabel, "Rate", &tempoLabel, Colours::blue },
        { ControlKind::knob, swingKnob, swingLabel, "Swing", &swingValueLabel, Colours::blue },
        { ControlKind::knob, probabilityKnob, probabilityLabel, "Probability", &probabilityValueLabel, Colours::blue },
        { ControlKind::knob, divisionsKnob, divisionsLabel, "Divisions", &divisionsValueLabel, Colours::blue },
        { ControlKind::dotSwitch, syncSwitch, syncLabel, "Sync", nullptr, Colours::blue },
        { ControlKind::dotSwitch, stereoSwitch, stereoLabel, "Stereo", nullptr, Colours::blue },
        { ControlKind::knob, scatterKnob, scatterLabel, "Scatter", &scatterValueLabel, Colours::blue },
        { ControlKind::dotSwitch, throughSwitch, throughLabel, "Thru", nullptr, Colours::red },
        { ControlKind::knob, mixKnob, mixLabel, "Mix", &mixValueLabel, Colours::red },
    };
    auto x = rowLeft;
    for (const auto& column : row)
        x += placeColumn (*this, column, x, height - rowTopFromBottom) + columnGap;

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
    const auto limited = editorInfo.limitScale (editorInfo.scale + change);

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
    const auto tempo = display.tempo.load();
    if (tempo != lastTempo)
    {
        lastTempo = tempo;
        tempoLabel.setText (juce::String (tempo, 2) + " BPM", juce::dontSendNotification);
    }

    const auto head = display.head.load();
    for (size_t i = 0; i < (size_t) Vandrell_Canvas::kColumns; ++i)
    {
        inputLevelSnapshot[i] = display.inputLevels[i].load();
        wetLevelSnapshot[i] = display.wetLevels[i].load();
    }
    canvas.show (head, inputLevelSnapshot, wetLevelSnapshot);
}
} // namespace vandrell
