/*
 * Draws a render over time as two waveform lanes with a beat grid, a time axis, a legend and bars
 * for held keys. The rows for the keys are counted before anything is painted, because the image's
 * height depends on them. Painting then runs from back to front: lane, grid, input, output, and
 * after the lanes the axis, the key bars and the legend. Waveforms and key bars both map samples
 * to whole pixel columns in integer arithmetic, so a bar lines up with the sound under it.
 */
#include "WaveformPlot.h"

#include "editor/GestureStrip.h"
#include "editor/GestureTexts.h"
#include "editor/Theme.h"

#include <array>
#include <utility>

namespace WaveformPlot
{
namespace
{
// The two lanes cover y = 22 to 96 and 100 to 174, each 770 pixels wide. The 26 rows left of the
// 200 hold the axis ticks and labels.
constexpr int left = 22, right = 8, top = 22, laneHeight = 74, laneGap = 4, keysBottom = 6;

juce::Colour laneBackground() { return vandrell::Colours::black; }

// Draws one channel as a vertical peak line per pixel column, so no peak falls between columns.
void drawChannel (juce::Graphics& g, const float* samples, int length, juce::Rectangle<int> area)
{
    const auto columns = area.getWidth();
    const auto half = (float) area.getHeight() * 0.5f;
    const auto centre = (float) area.getY() + half;

    for (int x = 0; x < columns; ++x)
    {
        // The product needs 64 bits: in the last column an int would overflow from about 2.8
        // million samples, less than a minute at 48000 Hz.
        const auto from = (int) ((juce::int64) x * length / columns);
        // With fewer samples than columns, a column still gets one sample: of 100 samples, the
        // first fills columns 0 to 7.
        const auto to = juce::jmax (from + 1, (int) ((juce::int64) (x + 1) * length / columns));
        // Also ends the loop at once for an empty buffer.
        if (from >= length)
            break;
        const auto range = juce::FloatVectorOperations::findMinAndMax (samples + from, juce::jmin (to, length) - from);

        // Silence stays background: a line only where there is something to see.
        if (juce::jmax (std::abs (range.getStart()), std::abs (range.getEnd())) < 1.0e-4f)
            continue;

        // Samples beyond full scale are cut at the lane's edge. In the upper lane, centred on 59,
        // a peak of 0.5 reaches y = 40.5. A column whose samples are all equal has no height of
        // its own, so it is given one pixel.
        const auto high = centre - juce::jlimit (-1.0f, 1.0f, range.getEnd()) * half;
        const auto low = centre - juce::jlimit (-1.0f, 1.0f, range.getStart()) * half;
        g.fillRect ((float) (area.getX() + x), high, 1.0f, juce::jmax (1.0f, low - high));
    }
}

// The step between labelled times: the shortest that leaves room for a label.
double labelStep (double pixelsPerSecond)
{
    // The list has to stay in ascending order, since the first step of at least 56 pixels wins.
    // For 8 seconds there are 96.25 pixels per second: 0.5 s gives 48 and is too tight, so 1 s is
    // taken.
    constexpr std::array<double, 14> steps { 0.05, 0.1,  0.2,  0.25, 0.5,  1.0,   2.0,
                                             5.0,  10.0, 15.0, 30.0, 60.0, 120.0, 300.0 };
    for (auto step : steps)
        if (step * pixelsPerSecond >= 56.0)
            return step;
    return 600.0;
}

juce::String secondsText (double seconds)
{
    auto text = juce::String (seconds, 2);
    // Zeros and point are trimmed in two passes: 10.00 becomes "10." and then "10". One pass over
    // both characters would go on to eat the zero of the 10.
    text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    return text + " s";
}
} // namespace

juce::Rectangle<int> lane (int channel)
{
    return { left, top + channel * (laneHeight + laneGap), width - left - right, laneHeight };
}

juce::Rectangle<int> keyRow (int row)
{
    return { left, height + row * keyRowHeight, width - left - right, keyRowHeight };
}

// Two rows give 200 + 32 + 6 = 238 pixels; without rows the margin below them goes too.
int heightWith (int gestureRows)
{
    return gestureRows == 0 ? height : height + gestureRows * keyRowHeight + keysBottom;
}

juce::Colour inputColour() { return vandrell::Colours::red; }
juce::Colour outputColour() { return vandrell::Colours::blue; }

juce::Image draw (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, double sampleRate,
                  double tempo, const std::vector<HeldKey>& keys)
{
    // Both channels are read over the output's length, so a shorter input would be read past its
    // end.
    jassert (input.getNumSamples() == output.getNumSamples());
    const auto length = output.getNumSamples();
    const auto seconds = (double) length / sampleRate;
    const auto plotWidth = (double) lane (0).getWidth();
    const auto xOf = [&] (double time) { return (float) lane (0).getX() + (float) (time / seconds * plotWidth); };

    // A row for each gesture held, in the gestures' order.
    std::array<int, vandrell::kGestureCount> rowOf;
    // -1 means not held. The first pass marks held gestures with 0, the second replaces each mark
    // with the next row number: keys of gestures 8, 4 and 8 put 4 in row 0 and 8 in row 1.
    rowOf.fill (-1);
    for (const auto& key : keys)
        rowOf[(size_t) key.gesture] = 0;
    int rows = 0;
    for (auto& row : rowOf)
        if (row == 0)
            row = rows++;

    juce::Image image (juce::Image::RGB, width, heightWith (rows), true);
    juce::Graphics g (image);
    g.fillAll (vandrell::Colours::background);
    g.setFont (vandrell::Fonts::label());

    for (int channel = 0; channel < 2; ++channel)
    {
        const auto area = lane (channel);
        g.setColour (laneBackground());
        g.fillRect (area);

        // Beats, and bars of four more strongly; beats only while they stay apart.
        const auto secondsPerBeat = 60.0 / tempo;
        // At 120 BPM, beats of an 8-second render are 48 pixels apart and shown. In 120 seconds
        // they would be about 3 apart, so only the bars remain.
        const auto showBeats = secondsPerBeat / seconds * plotWidth >= 6.0;
        for (int beat = 1; beat * secondsPerBeat < seconds; ++beat)
        {
            const auto isBar = beat % 4 == 0;
            if (! isBar && ! showBeats)
                continue;
            g.setColour (juce::Colour (isBar ? 0xff3c3c3c : 0xff2a2a2a));
            g.drawVerticalLine ((int) xOf (beat * secondsPerBeat), (float) area.getY(), (float) area.getBottom());
        }
        g.setColour (juce::Colour (0xff303030));
        g.drawHorizontalLine (area.getCentreY(), (float) area.getX(), (float) area.getRight());

        // Lane 1 falls back to channel 0 when the buffer has just one.
        const auto inputChannel = juce::jmin (channel, input.getNumChannels() - 1);
        g.setColour (inputColour().withAlpha (inputOpacity));
        drawChannel (g, input.getReadPointer (inputChannel), length, area);
        g.setColour (outputColour());
        drawChannel (g, output.getReadPointer (juce::jmin (channel, output.getNumChannels() - 1)), length, area);

        g.setColour (vandrell::Colours::grey);
        g.drawText (channel == 0 ? "L" : "R", 0, area.getY(), left, area.getHeight(), juce::Justification::centred);
    }

    // The time axis under the lanes.
    const auto axisY = lane (1).getBottom();
    const auto step = labelStep (plotWidth / seconds);
    g.setColour (vandrell::Colours::grey);
    // The small tolerance saves the label at the very end from rounding: 3 * 0.1 comes out
    // slightly above 0.3.
    for (int k = 0; k * step <= seconds + 1.0e-9; ++k)
    {
        const auto x = xOf (k * step);
        // A tick at the very end would land on x = 792, one column outside the lane, and is moved
        // to 791.
        g.drawVerticalLine ((int) juce::jmin (x, (float) lane (1).getRight() - 1.0f), (float) axisY,
                            (float) axisY + 4.0f);
        // Labels centre on their tick, the first and one at the far end lean inwards.
        auto label = juce::Rectangle<float> (x - 30.0f, (float) axisY + 5.0f, 60.0f, 14.0f);
        auto justification = juce::Justification::centred;
        if (k == 0)
            label.setX (x), justification = juce::Justification::left;
        else if (label.getRight() > (float) (width - 2))
            label.setX (x - 60.0f), justification = juce::Justification::right;
        g.drawText (secondsText (k * step), label, justification);
    }

    // Each key as a bar from its press to its release, the gesture named at its row's first: inside
    // the bar where it fits, else after it.
    for (int row = 0; row < rows; ++row)
    {
        g.setColour (laneBackground());
        g.fillRect (keyRow (row).reduced (0, 1));
    }
    // Remembers which gestures have their name drawn, so later bars in the same row stay bare.
    std::array<bool, vandrell::kGestureCount> named {};
    for (const auto& key : keys)
    {
        // Whole columns, as the waveforms have: those of its first and last samples.
        const auto row = keyRow (rowOf[(size_t) key.gesture]).reduced (0, 2).toFloat();
        const auto columnOf = [&] (int sample)
        {
            // The limit of 1 avoids dividing by zero for an empty render.
            const auto column = (int) ((juce::int64) sample * lane (0).getWidth() / juce::jmax (length, 1));
            return (float) (lane (0).getX() + column);
        };
        // key.to is the first sample after the key, so the last one held is key.to - 1, and the
        // added 1 covers its whole column. In 96000 samples, a key from 24000 to 48000 spans
        // columns 192 to 384, x = 214 to 407. A key with no length still shows as one column.
        const auto x0 = columnOf (key.from), x1 = columnOf (juce::jmax (key.from, key.to - 1)) + 1.0f;
        const auto colour = vandrell::laneColour (vandrell::laneOf (key.gesture));
        g.setColour (colour);
        g.fillRect (row.withX (x0).withRight (x1));
        if (std::exchange (named[(size_t) key.gesture], true))
            continue;
        const juce::String name (vandrell::gestureText (key.gesture).name);
        const auto textWidth = g.getCurrentFont().getStringWidthFloat (name) + 6.0f;
        const auto inside = x1 - x0 >= textWidth;
        // Inside the bar the name takes the dark background colour to stand out; beside it, the
        // bar's own colour shows where it belongs.
        g.setColour (inside ? vandrell::Colours::background : colour);
        g.drawText (name, row.withX (inside ? x0 + 3.0f : x1 + 4.0f).withWidth (textWidth),
                    juce::Justification::centredLeft);
    }

    // Legend and tempo along the top.
    g.setColour (inputColour().withAlpha (inputOpacity));
    g.fillRect (left, 8, 10, 8);
    g.setColour (outputColour());
    g.fillRect (left + 60, 8, 10, 8);
    g.setColour (vandrell::Colours::white);
    g.drawText ("input", left + 14, 4, 44, 16, juce::Justification::left);
    g.drawText ("output", left + 74, 4, 60, 16, juce::Justification::left);
    // One decimal, dropped when it is zero: 120.0 reads 120, and 97.5 stays.
    g.drawText (juce::String (tempo, 1).trimCharactersAtEnd ("0").trimCharactersAtEnd (".") + " BPM, "
                    + secondsText (seconds),
                width - right - 200, 4, 200, 16, juce::Justification::right);
    return image;
}
} // namespace WaveformPlot
