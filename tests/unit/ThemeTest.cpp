/*
 * Checks the theme's embedded font faces, the fonts derived from them and its translucent dark
 * colours. The first test establishes that the regular and bold faces load and can draw the
 * editor's text. The second builds on those two faces and ties each derived font to one of them.
 * The third compares each dark colour with its opaque base. The tests share no state and can run
 * in any order.
 */
#include "editor/Theme.h"

#include <gtest/gtest.h>

using namespace vandrell;

TEST (Theme, BaseFontsComeFromTheEmbeddedFaces)
{
    // The face is not installed on the system, so it can only come from the plug-in's own data.
    EXPECT_FALSE (juce::Font::findAllTypefaceNames().contains ("Barlow"));

    EXPECT_EQ (Fonts::DINosaur().getTypefaceName(), "Barlow");
    EXPECT_EQ (Fonts::DINosaur().getTypefaceStyle(), "Regular");
    EXPECT_EQ (Fonts::DINosaurBold().getTypefaceName(), "Barlow");
    EXPECT_EQ (Fonts::DINosaurBold().getTypefaceStyle(), "Bold");

    // A matching name does not prove two separate faces, so the typeface objects themselves are
    // compared below. The asserts come first because two null pointers would also count as equal.
    const auto regular = Fonts::DINosaur().getTypefacePtr();
    const auto bold = Fonts::DINosaurBold().getTypefacePtr();
    ASSERT_NE (regular, nullptr);
    ASSERT_NE (bold, nullptr);
    EXPECT_NE (regular.get(), bold.get());

    // Every character the editor draws has a glyph, the multiplication sign and ellipsis included.
    const juce::String drawn = juce::String ("Quobble " QUOBBLE_VERSION
                                             " Default Rate Swing Probability Divisions Sync Stereo Scatter Thru Mix "
                                             "0123456789 . % BPM Off On ")
                               + juce::String::charToString (0xD7) + juce::String::charToString (0x2026);
    for (const auto& font : { Fonts::DINosaur(), Fonts::DINosaurBold() })
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        font.getGlyphPositions (drawn, glyphs, offsets);
        // Glyphs and characters are paired by index in the loop below, so a differing count has to
        // end the test here.
        ASSERT_EQ (glyphs.size(), drawn.length());
        for (int i = 0; i < glyphs.size(); ++i)
        {
            // A space has a glyph but no outline, so the check for an empty path would fail on it.
            if (drawn[i] == ' ')
                continue;
            juce::Path outline;
            font.getTypefacePtr()->getOutlineForGlyph (glyphs[i], outline);
            EXPECT_FALSE (outline.isEmpty()) << "no glyph for " << juce::String::charToString (drawn[i]);
        }
    }
}

TEST (Theme, DerivedFontsHaveTheirPointHeightsAndNoStyleOfTheirOwn)
{
    struct Case
    {
        const char* name;
        const juce::Font& font;
        const juce::Font& base;
        float points;
    };
    const Case cases[] = {
        { "parameter", Fonts::parameter(), Fonts::DINosaur(), 12.0f },
        { "label", Fonts::label(), Fonts::DINosaur(), 10.0f },
        { "toggle", Fonts::toggle(), Fonts::DINosaur(), 13.0f },
        { "title", Fonts::title(), Fonts::DINosaur(), 13.0f },
        { "time", Fonts::time(), Fonts::DINosaurBold(), 14.0f },
        { "section", Fonts::section(), Fonts::DINosaurBold(), 12.0f },
        { "selector", Fonts::selector(), Fonts::DINosaurBold(), 12.0f },
        { "group", Fonts::group(), Fonts::DINosaur(), 16.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_NEAR (c.font.getHeightInPoints(), c.points, 1.0e-4f);
        // Comparing pointers rather than names shows that the derived font shares the very face of
        // its base, with only the size changed.
        EXPECT_EQ (c.font.getTypefacePtr().get(), c.base.getTypefacePtr().get());
        EXPECT_EQ (c.font.getExtraKerningFactor(), 0.0f);
        EXPECT_EQ (c.font.getHorizontalScale(), 1.0f);
        EXPECT_FALSE (c.font.isItalic());
        EXPECT_FALSE (c.font.isUnderlined());
        // The height in pixels is larger than in points for this face's metrics.
        EXPECT_GT (c.font.getHeight(), c.points);
    }
}

TEST (Theme, DarkColoursAreTheirBaseAtFifteenPercent)
{
    const std::pair<juce::Colour, juce::Colour> pairs[] = {
        { Colours::red, Colours::darkRed },       { Colours::orange, Colours::darkOrange },
        { Colours::yellow, Colours::darkYellow }, { Colours::green, Colours::darkGreen },
        { Colours::blue, Colours::darkBlue },
    };
    for (const auto& [base, dark] : pairs)
    {
        EXPECT_EQ (base.getAlpha(), 0xFF);
        // 15% of 255 is 38.25, which as a whole number is 38, or 0x26.
        EXPECT_EQ (dark.getAlpha(), 0x26);
        // Restoring full alpha must give back the base exactly: the dark variant differs in
        // opacity alone, and its red, green and blue are untouched.
        EXPECT_EQ (dark.withAlpha ((juce::uint8) 0xFF), base);
    }
}
