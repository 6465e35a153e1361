/*
 * Checks the texts that show parameter values and the readers that turn typed texts back into
 * numbers. Each unit's writer is looked up by its enum value and compared with exact strings,
 * chosen around rounding, sign and unit changes. Semitones and tone also have readers, which are
 * tried on what users may type and then on the writers' own output, so writer and reader must
 * change together.
 */
#include "parameters/ParameterValueText.h"
#include "parameters/ParameterFactory.h"

#include <gtest/gtest.h>

#include <iterator>
#include <limits>

namespace
{
struct TextCase
{
    vandrell::ParameterUnit unit;
    float value;
    const char* expected;
};

using U = vandrell::ParameterUnit;

const TextCase textCases[] = {
    { U::text, 16.0f, "16" },
    { U::text, 7.9f, "7" },
    { U::text, 32.0f, "32" },
    { U::text, -2.5f, "-2" },
    { U::percent, 50.0f, "50.0 %" },
    { U::percent, 33.333f, "33.3 %" },
    { U::percent, 99.96f, "100.0 %" },
    { U::percent, 0.0f, "0.0 %" },
    { U::percent, 100.0f, "100.0 %" },
    { U::percent, 25.0f, "25.0 %" },
    { U::bipolarPercent, -12.5f, "-12.5 %" },
    { U::bipolarPercent, 3.0f, "+3.0 %" },
    { U::bipolarPercent, 0.0f, "0.0 %" },
    { U::bipolarPercent, -0.0f, "0.0 %" },
    { U::hertz, 5.0f, "5.00 Hz" },
    { U::hertz, 440.0f, "440.0 Hz" },
    { U::hertz, 1500.0f, "1.50 kHz" },
    { U::hertz, 999.99f, "1000.0 Hz" },
    { U::hertz, 9.999f, "10.00 Hz" },
    { U::hertz, 1000.0f, "1.00 kHz" },
    { U::bipolarHertz, -0.25f, "-0.25 Hz" },
    { U::bipolarHertz, 0.25f, "+0.25 Hz" },
    { U::bipolarHertz, 0.0f, "0.00 Hz" },
    { U::decibel, -6.0f, "-6.0 dB" },
    { U::decibel, 0.0f, "0.0 dB" },
    { U::decibel, 3.26f, "+3.3 dB" },
    { U::degree, -90.0f, "90.0 deg" },
    { U::degree, 45.0f, "45.0 deg" },
    { U::bipolarDegree, 12.345f, "+12.3 deg" },
    { U::bipolarDegree, -12.391f, "-12.3 deg" },
    { U::bipolarDegree, 12.399f, "+12.4 deg" },
    { U::bipolarDegree, 0.0f, "0.0 deg" },
    { U::speed, -0.5f, "0.50 rev" },
    { U::speed, 2.0f, "2.00 fwd" },
    { U::speed, 0.0f, "stop" },
    { U::speed, -0.0f, "stop" },
    { U::millisecond, 12.34f, "12.3 ms" },
    { U::millisecond, 120.7f, "120 ms" },
    { U::millisecond, 49.96f, "50.0 ms" },
    { U::millisecond, 50.04f, "50 ms" },
    { U::interpolation, 0.0f, "Lo-Fi" },
    { U::interpolation, 1.0f, "Vintage" },
    { U::interpolation, 2.0f, "Modern" },
    { U::interpolation, 1.5f, "" },
    { U::semitone, -3.0f, "\u22123.0 st" },
    { U::semitone, 3.0f, "+3.0 st" },
    { U::semitone, 0.0f, "0.0 st" },
    { U::semitone, -0.0f, "0.0 st" },
    { U::semitone, -0.04f, "0.0 st" },
    { U::semitone, 0.04f, "0.0 st" },
    { U::semitone, -0.06f, "\u22120.1 st" },
    { U::semitone, -12.0f, "\u221212.0 st" },
    { U::semitone, 12.0f, "+12.0 st" },
    { U::semitone, 7.26f, "+7.3 st" },
    { U::tone, -40.0f, "LP 40 %" },
    { U::tone, 25.0f, "HP 25 %" },
    { U::tone, 0.0f, "Off" },
    { U::tone, -0.0f, "Off" },
    { U::tone, -100.0f, "LP 100 %" },
    { U::tone, 100.0f, "HP 100 %" },
    { U::tone, 39.5f, "HP 40 %" },
    { U::tone, -0.3f, "LP 0 %" },
};

// A text as a host's user types it (or as the plug-in wrote it), and the real value it means.
struct ReadCase
{
    const char* text;
    float expected;
};

// The reader doesn't limit its result: -30 stays -30, and the parameter's range cuts it later. A
// text must fit as a whole, so a foreign ending such as in 3 semis, a second sign or a second
// number gives 0 instead of the part that could be read.
const ReadCase semitoneReadCases[] = {
    { "\u22123.0 st", -3.0f },
    { "\u22123 st", -3.0f },
    { "-3", -3.0f },
    { "-3 st", -3.0f },
    { "- 3", -3.0f },
    { "+3.0 st", 3.0f },
    { "3", 3.0f },
    { "3.5st", 3.5f },
    { " 7 ST ", 7.0f },
    { "0.0 st", 0.0f },
    { ".5", 0.5f },
    { "\u221212.0 st", -12.0f },
    { "-30", -30.0f },
    { "", 0.0f },
    { "st", 0.0f },
    { "down", 0.0f },
    { "3 semis", 0.0f },
    { "--3", 0.0f },
    { "+-3", 0.0f },
    { "nan", 0.0f },
    { "inf", 0.0f },
    { "3 st 4", 0.0f },
};

// The prefix decides the side, so LP 40 and LP -40 both give -40; without one, the number's own
// sign counts. Case and outer spaces are ignored, while an unknown prefix or unit gives 0.
const ReadCase toneReadCases[] = {
    { "LP 40 %", -40.0f },    { "LP 40", -40.0f }, { "lp40%", -40.0f },    { "LP -40 %", -40.0f },
    { "HP 25 %", 25.0f },     { "HP 25", 25.0f },  { "hp 25.5 %", 25.5f }, { "HP +25", 25.0f },
    { "Off", 0.0f },          { "off", 0.0f },     { " OFF ", 0.0f },      { "-40", -40.0f },
    { "\u221240 %", -40.0f }, { "25 %", 25.0f },   { "0", 0.0f },          { "", 0.0f },
    { "LP", 0.0f },           { "BP 40", 0.0f },   { "LP 40 dB", 0.0f },   { "Offish", 0.0f },
};
} // namespace

TEST (ParameterValueText, EveryUnitWritesItsExactText)
{
    for (const auto& c : textCases)
    {
        SCOPED_TRACE (juce::String ((int) c.unit) + " " + juce::String (c.value, 4));
        const auto toText = vandrell::valueTextFunctionFor (c.unit);
        // The length of 100 exceeds every expected text, so it plays no part here; the next test
        // covers short limits.
        EXPECT_EQ (toText (c.value, 100), juce::String (juce::CharPointer_UTF8 (c.expected)));
    }
}

TEST (ParameterValueText, MaximumLengthNeverShortensTheText)
{
    // The second argument is the maximum length. Even limits of 2, 1 and 0 characters leave the
    // full text, as a cut number could be read as a different value.
    EXPECT_EQ (vandrell::createPercentValue (50.0f, 2), "50.0 %");
    EXPECT_EQ (vandrell::createHzValue (1500.0f, 1), "1.50 kHz");
    EXPECT_EQ (vandrell::createSpeedValue (-0.5f, 0), "0.50 rev");
}

TEST (ParameterValueText, SemitonesAndToneAreReadFromWhatTheyWriteAndWhatUsersType)
{
    // Pairs each reader with its table. The count is stored alongside because a pointer no longer
    // knows the size of its array.
    const struct
    {
        const char* name;
        vandrell::TextValueFunction read;
        const ReadCase* cases;
        size_t count;
    } readers[] = {
        { "semitones", vandrell::readSemitoneText, semitoneReadCases, std::size (semitoneReadCases) },
        { "tone", vandrell::readToneText, toneReadCases, std::size (toneReadCases) },
    };

    for (const auto& reader : readers)
        for (size_t i = 0; i < reader.count; ++i)
        {
            const auto& c = reader.cases[i];
            const auto text = juce::String (juce::CharPointer_UTF8 (c.text));
            SCOPED_TRACE (juce::String (reader.name) + " '" + text + "'");
            // Compared exactly, without a tolerance, so a reader must return the very float its
            // literal denotes.
            EXPECT_EQ (reader.read (text), c.expected);
        }

    // Every text the plug-in writes reads back as the value it shows.
    for (auto value = -12.0f; value <= 12.0f; value += 0.5f)
        EXPECT_EQ (vandrell::readSemitoneText (vandrell::createSemitoneValue (value, 100)), value) << value;
    // Whole steps only, because the tone text has no decimals and a fraction couldn't survive the
    // trip. They are exact in a float, so the loop does reach 100 and equality can be exact.
    for (auto value = -100.0f; value <= 100.0f; value += 1.0f)
        EXPECT_EQ (vandrell::readToneText (vandrell::createToneValue (value, 100)), value) << value;
}

TEST (ParameterValueText, OnlySemitonesAndToneReadTextsTheirOwnWay)
{
    // Walks the enum by number from 0 up to tone, so a unit placed after tone would not be visited
    // until this bound is moved.
    for (int unit = 0; unit <= (int) U::tone; ++unit)
    {
        const auto own = unit == (int) U::semitone || unit == (int) U::tone;
        // A null function means that the unit has no reader of its own.
        EXPECT_EQ (vandrell::textValueFunctionFor ((U) unit) != nullptr, own) << unit;
    }
}
