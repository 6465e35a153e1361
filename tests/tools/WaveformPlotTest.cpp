#include "WaveformPlot.h"

#include "editor/GestureStrip.h"
#include "editor/GestureTexts.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int length = 96000; // 2 s

using PixelTest = std::function<bool (juce::Colour)>;

// The output is drawn opaque; the input is a red tint over the lane's greys.
bool isOutput (juce::Colour c) { return c == WaveformPlot::outputColour(); }
bool isInput (juce::Colour c) { return (int) c.getRed() - juce::jmax ((int) c.getGreen(), (int) c.getBlue()) > 30; }

juce::AudioBuffer<float> silence (int channels = 2)
{
    juce::AudioBuffer<float> buffer (channels, length);
    buffer.clear();
    return buffer;
}

// A 440 Hz tone of `amplitude` on one channel, from sample `from` up to `to`.
void addTone (juce::AudioBuffer<float>& buffer, int channel, int from, int to, float amplitude)
{
    for (int i = from; i < to; ++i)
        buffer.setSample (
            channel, i, amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / sampleRate));
}

int columnOf (int channel, int sample)
{
    const auto lane = WaveformPlot::lane (channel);
    return lane.getX() + (int) ((juce::int64) sample * lane.getWidth() / length);
}

// Columns of a lane, from `x0` up to `x1`, that hold at least one pixel passing `test`.
int columnsWith (const juce::Image& image, int channel, int x0, int x1, const PixelTest& test)
{
    const auto lane = WaveformPlot::lane (channel);
    int count = 0;
    for (int x = x0; x < x1; ++x)
        for (int y = lane.getY(); y < lane.getBottom(); ++y)
            if (test (image.getPixelAt (x, y)))
            {
                ++count;
                break;
            }
    return count;
}

int columnsWith (const juce::Image& image, int channel, const PixelTest& test)
{
    const auto lane = WaveformPlot::lane (channel);
    return columnsWith (image, channel, lane.getX(), lane.getRight(), test);
}
} // namespace

TEST (WaveformPlot, IsTheDocumentedSizeWithLanesInside)
{
    const auto image = WaveformPlot::draw (silence(), silence(), sampleRate, 120.0);
    EXPECT_EQ (image.getWidth(), WaveformPlot::width);
    EXPECT_EQ (image.getHeight(), WaveformPlot::height);
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_TRUE (image.getBounds().contains (WaveformPlot::lane (channel))) << channel;
    EXPECT_FALSE (WaveformPlot::lane (0).intersects (WaveformPlot::lane (1)));
}

TEST (WaveformPlot, SilenceLeavesTheLanesEmpty)
{
    const auto image = WaveformPlot::draw (silence(), silence(), sampleRate, 120.0);
    for (int channel = 0; channel < 2; ++channel)
    {
        EXPECT_EQ (columnsWith (image, channel, isOutput), 0) << channel;
        EXPECT_EQ (columnsWith (image, channel, isInput), 0) << channel;
    }
}

// The output of each channel shows in its own lane, exactly over the time it sounds.
TEST (WaveformPlot, OutputShowsInItsLaneAndAtItsTime)
{
    struct Case
    {
        int channel, from, to;
    };
    for (const auto& c : { Case { 0, 60000, 80000 }, Case { 1, 0, 24000 }, Case { 1, 90000, length } })
    {
        auto output = silence();
        addTone (output, c.channel, c.from, c.to, 0.8f);
        const auto image = WaveformPlot::draw (silence(), output, sampleRate, 120.0);

        const auto first = columnOf (c.channel, c.from), last = columnOf (c.channel, c.to - 1);
        const auto lane = WaveformPlot::lane (c.channel);
        EXPECT_EQ (columnsWith (image, c.channel, first, last + 1, isOutput), last + 1 - first) << c.from;
        EXPECT_EQ (columnsWith (image, c.channel, lane.getX(), first, isOutput), 0) << c.from;
        EXPECT_EQ (columnsWith (image, c.channel, last + 1, lane.getRight(), isOutput), 0) << c.from;
        EXPECT_EQ (columnsWith (image, 1 - c.channel, isOutput), 0) << c.from;
    }
}

// A tone at half of full scale reaches half way from the lane's centre to its edge.
TEST (WaveformPlot, HeightFollowsTheLevel)
{
    for (const auto amplitude : { 0.25f, 0.5f, 1.0f })
    {
        auto output = silence();
        addTone (output, 0, 0, length, amplitude);
        const auto image = WaveformPlot::draw (silence(), output, sampleRate, 120.0);

        const auto lane = WaveformPlot::lane (0);
        const auto x = lane.getCentreX();
        int top = lane.getBottom(), bottom = lane.getY();
        for (int y = lane.getY(); y < lane.getBottom(); ++y)
            if (isOutput (image.getPixelAt (x, y)))
                top = juce::jmin (top, y), bottom = juce::jmax (bottom, y);

        const auto expected = amplitude * (float) lane.getHeight();
        EXPECT_NEAR ((float) (bottom + 1 - top), expected, 2.5f) << amplitude;
        EXPECT_NEAR ((float) (top + bottom + 1) * 0.5f, (float) lane.getCentreY(), 1.5f) << amplitude;
    }
}

// The input shows fainter behind the output: alone where the output is silent, hidden where the
// output covers it.
TEST (WaveformPlot, InputShowsBehindTheOutput)
{
    auto input = silence();
    addTone (input, 0, 0, length, 0.5f);
    auto output = silence();
    addTone (output, 0, 0, length / 2, 0.5f);
    const auto image = WaveformPlot::draw (input, output, sampleRate, 120.0);

    const auto lane = WaveformPlot::lane (0);
    const auto middle = columnOf (0, length / 2);
    EXPECT_EQ (columnsWith (image, 0, lane.getX(), middle - 1, isInput), 0);
    EXPECT_EQ (columnsWith (image, 0, middle + 1, lane.getRight(), isInput), lane.getRight() - middle - 1);
    EXPECT_EQ (columnsWith (image, 0, middle + 1, lane.getRight(), isOutput), 0);
    EXPECT_EQ (columnsWith (image, 1, isInput), 0);

    // Fainter: the input's pixels are darker than the output's colour.
    const auto inputPixel = image.getPixelAt (lane.getRight() - 10, lane.getCentreY() - 5);
    ASSERT_TRUE (isInput (inputPixel));
    EXPECT_LT (inputPixel.getPerceivedBrightness(), WaveformPlot::inputColour().getPerceivedBrightness());
}

TEST (WaveformPlot, MonoInputShowsInBothLanes)
{
    auto input = silence (1);
    addTone (input, 0, 0, length, 0.5f);
    const auto image = WaveformPlot::draw (input, silence(), sampleRate, 120.0);
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_EQ (columnsWith (image, channel, isInput), WaveformPlot::lane (channel).getWidth()) << channel;
}

namespace
{
// Columns of an area, from `x0` up to `x1`, that hold a pixel of the colour.
int columnsOfColour (const juce::Image& image, juce::Rectangle<int> area, int x0, int x1, juce::Colour colour)
{
    int count = 0;
    for (int x = x0; x < x1; ++x)
        for (int y = area.getY(); y < area.getBottom(); ++y)
            if (image.getPixelAt (x, y) == colour)
            {
                ++count;
                break;
            }
    return count;
}

int keyColumn (int sample) { return columnOf (0, sample); }
} // namespace

// The keys held show under the lanes, a row per gesture in the gestures' order, each press a bar
// of its lane's colour from its press to its release; a picture without keys keeps its size.
TEST (WaveformPlot, KeysHeldShowAsBarsInARowPerGesture)
{
    using vandrell::Gesture;
    const auto roll = (int) Gesture::roll16, hold = (int) Gesture::hold;
    const std::vector<HeldKey> keys { { roll, 24000, 48000 }, { hold, 12000, 72000 }, { roll, 84000, length } };
    const auto image = WaveformPlot::draw (silence(), silence(), sampleRate, 120.0, keys);

    ASSERT_EQ (image.getHeight(), WaveformPlot::heightWith (2));
    EXPECT_GT (WaveformPlot::heightWith (2), WaveformPlot::height + 2 * WaveformPlot::keyRowHeight - 1);
    EXPECT_EQ (WaveformPlot::heightWith (0), WaveformPlot::height);
    for (int row = 0; row < 2; ++row)
    {
        EXPECT_TRUE (image.getBounds().contains (WaveformPlot::keyRow (row))) << row;
        EXPECT_GE (WaveformPlot::keyRow (row).getY(), WaveformPlot::lane (1).getBottom()) << row;
    }

    struct Row
    {
        int gesture, row;
        std::vector<std::pair<int, int>> bars;
    };
    for (const auto& [gesture, row, bars] :
         { Row { hold, 0, { { 12000, 72000 } } }, Row { roll, 1, { { 24000, 48000 }, { 84000, length } } } })
    {
        const auto area = WaveformPlot::keyRow (row);
        const auto colour = vandrell::laneColour (vandrell::laneOf (gesture));
        auto coloured = 0;
        for (const auto& [from, to] : bars)
        {
            const auto first = keyColumn (from), last = keyColumn (to - 1);
            EXPECT_EQ (columnsOfColour (image, area, first, last + 1, colour), last + 1 - first)
                << gesture << " " << from;
            coloured += last + 1 - first;
        }
        EXPECT_EQ (columnsOfColour (image, area, area.getX(), area.getRight(), colour), coloured) << gesture;
    }
    EXPECT_EQ (columnsOfColour (image, WaveformPlot::keyRow (0), WaveformPlot::lane (0).getX(),
                                WaveformPlot::lane (0).getRight(), vandrell::laneColour (vandrell::laneOf (roll))),
               0);
}
