#include "editor/Canvas.h"
#include "editor/Theme.h"
#include "support/Pixels.h"

#include <gtest/gtest.h>

using namespace vandrell;

namespace
{
const juce::Colour input (0xFFFF0000);
const juce::Colour wet (0xFF0000FF);

class CanvasTest : public ::testing::Test
{
protected:
    CanvasTest()
    {
        canvas.setBounds (0, 0, 561, 140);
        canvas.setColour (canvasInputColourId, input);
        canvas.setColour (canvasWetColourId, wet);
    }

    // Rows of column x whose pixel is mostly the given lane colour.
    std::vector<int> laneRows (const juce::Image& image, int x, juce::Colour colour)
    {
        std::vector<int> rows;
        for (int y = 0; y < image.getHeight(); ++y)
        {
            const auto c = image.getPixelAt (x, y);
            if (c.getAlpha() == 255 && c.getRed() == colour.getRed() && c.getBlue() == colour.getBlue())
                rows.push_back (y);
        }
        return rows;
    }

    Vandrell_Canvas canvas;
};

// Columns 1..1119 sit at x = i / 2, so pixel 20 is covered by columns 39, 40 and 41.
constexpr int barColumn = 20;
} // namespace

TEST_F (CanvasTest, SilentHistoriesDrawOnePixelRowsAt33And105)
{
    const auto image = snapshotOf (canvas);
    EXPECT_EQ (laneRows (image, barColumn, input), std::vector<int> { 33 });
    EXPECT_EQ (laneRows (image, barColumn, wet), std::vector<int> { 105 });
    EXPECT_EQ (laneRows (image, 300, input), std::vector<int> { 33 });

    // Nothing at x = 0 except the first grid line and the playhead.
    EXPECT_TRUE (laneRows (image, 0, input).empty());
    EXPECT_TRUE (laneRows (image, 0, wet).empty());
}

TEST_F (CanvasTest, AFullLevelDrawsABarOf60Point4PixelsAndTheLanesNeverMeet)
{
    // Column i draws element i - 1: elements 38..41 are columns 39..42, x 19.5..22.
    for (size_t i = 38; i <= 41; ++i)
    {
        canvas.inputLevelHistory[i] = 1.0f;
        canvas.wetLevelHistory[i] = 1.0f;
    }
    const auto image = snapshotOf (canvas);

    // Input bar from y 3.3 to 63.7 and wet bar from 75.3 to 135.7: fully covered rows 4..62 and 76..134.
    const auto inputRows = laneRows (image, barColumn, input);
    const auto wetRows = laneRows (image, barColumn, wet);
    ASSERT_FALSE (inputRows.empty());
    ASSERT_FALSE (wetRows.empty());
    EXPECT_EQ (inputRows.front(), 4);
    EXPECT_EQ (inputRows.back(), 62);
    EXPECT_EQ (inputRows.size(), 59u);
    EXPECT_EQ (wetRows.front(), 76);
    EXPECT_EQ (wetRows.back(), 134);
    EXPECT_EQ (wetRows.size(), 59u);

    // The rows at both ends are 0.7 covered by each of the three overlapping bars (half, whole,
    // half a pixel wide); the rows beyond carry nothing of the lane.
    const auto edge = 1.0f - (1.0f - 0.35f) * (1.0f - 0.7f) * (1.0f - 0.35f);
    EXPECT_NEAR (image.getPixelAt (barColumn, 3).getFloatAlpha(), edge, 0.02f);
    EXPECT_NEAR (image.getPixelAt (barColumn, 63).getFloatAlpha(), edge, 0.02f);
    EXPECT_EQ (image.getPixelAt (barColumn, 2).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (barColumn, 64).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (barColumn, 74).getAlpha(), 0);

    // Other columns keep their silent one-pixel rows.
    EXPECT_EQ (laneRows (image, 40, input), std::vector<int> { 33 });
}

TEST_F (CanvasTest, BarsScaleWithTheLevel)
{
    canvas.inputLevelHistory.fill (0.5f);
    const auto image = snapshotOf (canvas);

    // h = 29.7: y from 18.15 to 48.85, centred on 33.5.
    const auto rows = laneRows (image, barColumn, input);
    ASSERT_FALSE (rows.empty());
    EXPECT_EQ (rows.front(), 19);
    EXPECT_EQ (rows.back(), 47);
    EXPECT_EQ (laneRows (image, barColumn, wet), std::vector<int> { 105 });
}

TEST_F (CanvasTest, GridDividesTheBarIntoSixteenWithAGapAtMidHeight)
{
    canvas.displayHead = 500; // out of the way, at x = 250.5
    const auto image = snapshotOf (canvas);
    const auto black = Colours::black;

    for (int i = 0; i <= 16; ++i)
    {
        SCOPED_TRACE (i);
        const auto x = i * 35;
        EXPECT_TRUE (closeColours (image.getPixelAt (x, 10), black));
        EXPECT_TRUE (closeColours (image.getPixelAt (x, 139), black));
        EXPECT_TRUE (closeColours (image.getPixelAt (x, 68), black));
        EXPECT_EQ (image.getPixelAt (x, 69).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (x, 71).getAlpha(), 0);
        EXPECT_TRUE (closeColours (image.getPixelAt (x, 72), black));
        if (i < 16)
        {
            EXPECT_EQ (image.getPixelAt (x + 17, 10).getAlpha(), 0);
        }
    }
}

TEST_F (CanvasTest, PlayheadStandsAtTheHeadInTwoStrokes)
{
    // x = head / 2 + 0.5: head 100 covers pixel 50 exactly, half transparent.
    canvas.displayHead = 100;
    auto image = snapshotOf (canvas);
    const auto alpha = [&] (int x, int y) { return image.getPixelAt (x, y).getFloatAlpha(); };

    for (const int y : { 0, 20, 67, 72, 90, 139 })
    {
        SCOPED_TRACE (y);
        EXPECT_NEAR (alpha (50, y), 0.5f, 0.01f);
        EXPECT_EQ (alpha (49, y), 0.0f);
        EXPECT_EQ (alpha (51, y), 0.0f);
    }
    EXPECT_TRUE (closeColours (image.getPixelAt (50, 20).withAlpha (1.0f), Colours::white));

    // Strokes from 0.5 to 67.5 and from 72.5 to 139.5 with square ends leave rows 68 to 71 empty.
    for (const int y : { 68, 69, 70, 71 })
        EXPECT_EQ (alpha (50, y), 0.0f) << y;

    // At 1119 it stands just inside the right edge, at x = 560, over the last grid line.
    canvas.displayHead = 1119;
    image = snapshotOf (canvas);
    EXPECT_EQ (alpha (558, 20), 0.0f);
    EXPECT_NEAR (alpha (559, 20), 0.25f, 0.01f);
    EXPECT_GT (image.getPixelAt (560, 20).getRed(), Colours::black.getRed() + 20);
    EXPECT_GT (alpha (560, 20), 0.98f);

    // At 0 it covers the first grid line.
    canvas.displayHead = 0;
    image = snapshotOf (canvas);
    EXPECT_GT (image.getPixelAt (0, 20).getRed(), Colours::black.getRed() + 50);
    EXPECT_EQ (alpha (1, 20), 0.0f);
}
