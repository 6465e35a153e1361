/*
 * Draws two lanes of centred level bars, a grid and a playhead from the canvas's own copies of the
 * display state. show() compares a new state with those copies, marks the strips that differ and
 * stores it; paint() runs later and reads only the copies. Both place columns by columnStep(), and
 * the strips must cover what paint() draws: moving or widening a bar or the playhead needs the
 * same change in areaOfElements() or areaOfPlayhead().
 */
#include "editor/Canvas.h"

#include "editor/Theme.h"

#include <cmath>

namespace vandrell
{
namespace
{
// Square caps carry a line half a pixel past both ends, and a line at an x ending in .5 fills one
// whole pixel column; hence the halves in the coordinates below.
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

// Spread over the width less one, so that position kColumns falls on the last pixel and not past
// it. A width of 0 gives a negative step.
float Vandrell_Canvas::columnStep() const { return (1.0f / (float) kColumns) * ((float) getWidth() - 1.0f); }

void Vandrell_Canvas::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto step = columnStep();
    const auto lanes = h - 8.0f;

    // Columns wholly outside the area being repainted would leave its pixels as they are.
    auto firstColumn = 1, lastColumn = kColumns - 1;
    // Without a positive step there is nothing to divide by, and the full range of columns stays.
    if (step > 0.0f)
    {
        const auto clip = g.getClipBounds();
        // Rounded outwards with a small margin, so bars cut by the clip's edge are included. With
        // a step of 4 and a clip from 40 to 60, columns 9 to 16 are drawn.
        firstColumn = juce::jmax (firstColumn, (int) std::floor ((float) (clip.getX() - 2) / step));
        lastColumn = juce::jmin (lastColumn, (int) std::ceil ((float) (clip.getRight() + 1) / step));
    }

    g.setColour (Colours::black);
    for (int i = 0; i <= 16; ++i)
    {
        // Seventeen lines bound the sixteen parts, from x = 0.5 to w - 0.5, each broken at the
        // middle between the lanes.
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
        for (int i = firstColumn; i <= lastColumn; ++i)
        {
            // At a height of 140, lanes is 132 and a level of 1 gives 59.4, plus the extra pixel
            // that keeps a thin line at level 0. The offsets centre the lanes at y = 33.5 and
            // 105.5.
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
    // The playhead stands on column displayHead, the one that shows element displayHead - 1.
    const auto x = (float) displayHead * step + 0.5f;
    strokeLine (g, x, 0.5f, lanes / 2.0f + 1.5f);
    strokeLine (g, x, lanes / 2.0f + 6.5f, h - 0.5f);
}

juce::Rectangle<int> Vandrell_Canvas::areaOfElements (int first, int last) const
{
    // Element e is the column at x = (e + 1) × step, one pixel wide; a pixel's margin either side.
    const auto step = columnStep();
    // With a step of 4, elements 2 to 3 are drawn from x = 12 to 17, and the area runs from 11 to
    // 18.
    const auto left = (int) std::floor ((float) (first + 1) * step) - 1;
    const auto right = (int) std::ceil ((float) (last + 1) * step + 1.0f) + 1;
    return { left, 0, right - left, getHeight() };
}

juce::Rectangle<int> Vandrell_Canvas::areaOfPlayhead (int head) const
{
    const auto x = (float) head * columnStep() + 0.5f;
    const auto left = (int) std::floor (x - 0.5f) - 1;
    const auto right = (int) std::ceil (x + 0.5f) + 1;
    return { left, 0, right - left, getHeight() };
}

void Vandrell_Canvas::show (int head, const std::array<float, kColumns>& inputLevels,
                            const std::array<float, kColumns>& wetLevels)
{
    // The old place must be marked before displayHead is overwritten, or the old line would stay
    // on screen.
    if (head != displayHead)
    {
        repaint (areaOfPlayhead (displayHead));
        repaint (areaOfPlayhead (head));
        displayHead = head;
    }

    // Runs of changed elements; the last element is never drawn.
    int runStart = -1;
    for (int e = 0; e < kColumns; ++e)
    {
        const auto i = (size_t) e;
        // Counting the last element as unchanged also closes a run that reaches the end. Changes
        // in 3, 4 and 7 give two areas, 3 to 4 and 7 to 7.
        const auto changed = e < kColumns - 1
                             && (inputLevels[i] != inputLevelHistory[i] || wetLevels[i] != wetLevelHistory[i]);
        if (changed && runStart < 0)
            runStart = e;
        if (! changed && runStart >= 0)
        {
            repaint (areaOfElements (runStart, e - 1));
            runStart = -1;
        }
    }

    // Stored only after the comparison; repaint() merely marks areas, so the later paint() finds
    // the new levels.
    inputLevelHistory = inputLevels;
    wetLevelHistory = wetLevels;
}
} // namespace vandrell
