#include "editor/Canvas.h"
#include "editor/Theme.h"
#include "support/Pixels.h"
#include "support/RepaintRecorder.h"

#include <gtest/gtest.h>

#include <functional>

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

namespace
{
struct DisplayState
{
    int head = 0;
    std::array<float, Vandrell_Canvas::kColumns> inputs {}, wets {};
};

DisplayState randomState (unsigned int seed)
{
    juce::Random random ((juce::int64) seed);
    DisplayState state;
    state.head = random.nextInt (Vandrell_Canvas::kColumns);
    for (size_t i = 0; i < state.inputs.size(); ++i)
    {
        state.inputs[i] = random.nextFloat();
        state.wets[i] = random.nextFloat();
    }
    return state;
}

// Shown, as in the editor: an invisible component asks for no repaints.
class ShownCanvasTest : public CanvasTest
{
protected:
    ShownCanvasTest() { canvas.setVisible (true); }
};

juce::Image snapshotAt (juce::Component& component, float scale)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, scale);
}
} // namespace

TEST_F (ShownCanvasTest, AnUnchangedStateRepaintsNothing)
{
    const auto state = randomState (1);
    canvas.show (state.head, state.inputs, state.wets);

    const RepaintRecorder recorder (canvas);
    for (int tick = 0; tick < 100; ++tick)
        canvas.show (state.head, state.inputs, state.wets);
    EXPECT_EQ (recorder.requests, 0);

    canvas.show (state.head + 1, state.inputs, state.wets);
    EXPECT_GT (recorder.requests, 0);
}

// Whatever changes, every pixel that differs between the old and the new picture lies inside an
// area the canvas asked to repaint, at zoom 1 and 2; small changes repaint small areas.
TEST_F (ShownCanvasTest, EveryPixelThatChangesLiesInARepaintedArea)
{
    struct Change
    {
        const char* name;
        std::function<void (DisplayState&)> apply;
        float largestShareRepainted;
    };
    const Change changes[] = {
        { "playhead moves on", [] (DisplayState& s) { s.head = (s.head + 9) % 1120; }, 0.03f },
        { "playhead wraps", [] (DisplayState& s) { s.head = 3; }, 0.03f },
        { "levels behind the playhead",
          [] (DisplayState& s)
          {
              for (int k = 0; k < 9; ++k)
              {
                  s.inputs[(size_t) ((s.head + 1120 - k) % 1120)] = 1.0f;
                  s.wets[(size_t) ((s.head + 1120 - k) % 1120)] = 0.0f;
              }
          },
          0.03f },
        { "first, last and undrawn elements",
          [] (DisplayState& s)
          {
              s.inputs[0] = 0.9f;
              s.wets[1118] = 0.7f;
              s.inputs[1119] = 0.5f;
          },
          0.03f },
        { "one level", [] (DisplayState& s) { s.wets[500] = s.wets[500] > 0.5f ? 0.0f : 1.0f; }, 0.03f },
        { "everything, as after a reset",
          [] (DisplayState& s)
          {
              s.head = 0;
              s.inputs.fill (0.0f);
              s.wets.fill (0.0f);
          },
          1.0f },
    };

    for (const auto scale : { 1.0f, 2.0f })
    {
        for (const auto& change : changes)
        {
            SCOPED_TRACE (std::string (change.name) + " at zoom " + std::to_string (scale));
            auto state = randomState (7);
            canvas.show (state.head, state.inputs, state.wets);
            const auto before = snapshotAt (canvas, scale);

            change.apply (state);
            const RepaintRecorder recorder (canvas);
            canvas.show (state.head, state.inputs, state.wets);
            const auto after = snapshotAt (canvas, scale);

            int changedPixels = 0;
            for (int y = 0; y < after.getHeight(); ++y)
                for (int x = 0; x < after.getWidth(); ++x)
                    if (before.getPixelAt (x, y) != after.getPixelAt (x, y))
                    {
                        ++changedPixels;
                        const auto point = juce::Point<int> ((int) ((float) x / scale), (int) ((float) y / scale));
                        ASSERT_TRUE (recorder.areas.containsPoint (point)) << x << ", " << y;
                    }
            EXPECT_GT (changedPixels, 0);

            const auto canvasArea = (float) (canvas.getWidth() * canvas.getHeight());
            auto repaintedAreas = recorder.areas;
            repaintedAreas.clipTo (canvas.getLocalBounds());
            int repainted = 0;
            for (const auto& area : repaintedAreas)
                repainted += area.getWidth() * area.getHeight();
            EXPECT_LE ((float) repainted / canvasArea, change.largestShareRepainted);
        }
    }
}

// Painting only part of the canvas leaves, inside that part, exactly the pixels of a full paint.
TEST_F (ShownCanvasTest, APartialPaintMatchesTheFullPictureInsideItsArea)
{
    const auto state = randomState (3);
    canvas.show (state.head, state.inputs, state.wets);

    for (const auto scale : { 1.0f, 2.0f })
    {
        const auto full = snapshotAt (canvas, scale);
        const juce::Rectangle<int> areas[] = { { 0, 0, 3, 140 },
                                               { 17, 0, 4, 140 },
                                               { 250, 30, 9, 50 },
                                               { 557, 0, 4, 140 } };
        for (const auto& area : areas)
        {
            SCOPED_TRACE (area.toString() + " at zoom " + juce::String (scale));
            juce::Image partial (juce::Image::ARGB, full.getWidth(), full.getHeight(), true);
            {
                juce::Graphics g (partial);
                g.addTransform (juce::AffineTransform::scale (scale));
                g.reduceClipRegion (area);
                canvas.paintEntireComponent (g, true);
            }

            const auto scaled = (area.toFloat() * scale).toNearestInt();
            for (int y = scaled.getY(); y < scaled.getBottom(); ++y)
                for (int x = scaled.getX(); x < scaled.getRight(); ++x)
                    ASSERT_EQ (partial.getPixelAt (x, y), full.getPixelAt (x, y)) << x << ", " << y;
        }
    }
}
