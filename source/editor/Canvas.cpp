#include "editor/Canvas.h"

#include "editor/Theme.h"

namespace vandrell
{
namespace
{
const juce::PathStrokeType hairline (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::square);

void strokeLine (juce::Graphics& g, float x, float top, float bottom)
{
    juce::Path line;
    line.startNewSubPath (x, top);
    line.lineTo (x, bottom);
    g.strokePath (line, hairline);
}
} // namespace

Vandrell_Canvas::Vandrell_Canvas()
{
    setColour (canvasInputColourId, Colours::red);
    setColour (canvasWetColourId, Colours::blue);
}

void Vandrell_Canvas::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto step = (1.0f / (float) kColumns) * (w - 1.0f);
    const auto lanes = h - 8.0f;

    g.setColour (Colours::black);
    for (int i = 0; i <= 16; ++i)
    {
        const auto x = (float) i * (w - 1.0f) / 16.0f + 0.5f;
        juce::Path line;
        line.startNewSubPath (x, 0.5f);
        line.lineTo (x, h / 2.0f - 1.5f);
        line.startNewSubPath (x, h / 2.0f + 2.5f);
        line.lineTo (x, h + 0.5f);
        g.strokePath (line, hairline);
    }

    // Column i shows element i - 1, so nothing is drawn at x = 0.
    const auto drawLane = [&] (const std::array<float, kColumns>& levels, float offset)
    {
        for (int i = 1; i < kColumns; ++i)
        {
            const auto barHeight = 0.45f * lanes * levels[(size_t) (i - 1)];
            g.fillRect (
                juce::Rectangle<float> ((float) i * step, (lanes - barHeight) / 2.0f + offset, 1.0f, barHeight + 1.0f));
        }
    };

    g.setColour (findColour (canvasInputColourId));
    drawLane (inputLevelHistory, -lanes / 4.0f);
    g.setColour (findColour (canvasWetColourId));
    drawLane (wetLevelHistory, lanes / 4.0f + 6.0f);

    g.setColour (Colours::white.withAlpha (0.5f));
    const auto x = (float) displayHead * step + 0.5f;
    strokeLine (g, x, 0.5f, lanes / 2.0f + 1.5f);
    strokeLine (g, x, lanes / 2.0f + 6.5f, h - 0.5f);
}
} // namespace vandrell
