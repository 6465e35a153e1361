/*
 * Drives two parameter-bound controls with synthetic mouse input and checks the parameter value,
 * the changes and gestures that a host would see, and the pixels drawn. A typical test sets a
 * starting value, builds a 66 by 66 control on the fixture's processor, then presses, drags and
 * releases. Recorders are attached after the starting value is set, so their counts hold only what
 * the mouse caused. Loops set the value again on each pass because the processor keeps its state
 * for the whole test.
 */
#include "editor/Knob.h"
#include "editor/RatioKnob.h"
#include "editor/Theme.h"
#include "parameters/ParameterIds.h"
#include "plugin/PluginProcessor.h"
#include "support/MouseEvents.h"
#include "support/ParameterRecorder.h"
#include "support/Pixels.h"

#include <gtest/gtest.h>

using namespace vandrell;

namespace
{
const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier);
const juce::ModifierKeys alt (juce::ModifierKeys::altModifier);

// Owns the processor that the controls and recorders refer to. Tests hold those as locals, so they
// are destroyed before it. GoogleTest builds a new fixture for each test, so values never carry
// over from one test to the next.
class KnobTest : public ::testing::Test
{
protected:
    VandrellTemplateAudioProcessor processor;

    // The lookup result is dereferenced at once, so the id has to be one the processor knows. The
    // test for an unknown id passes it straight to the control instead.
    juce::RangedAudioParameter& parameter (const juce::String& id) { return *processor.parameters.getParameter (id); }
    float normalised (const juce::String& id) { return parameter (id).getValue(); }
    // Gives the value in the parameter's own units, such as 2 to 32, whereas normalised() gives
    // its place between 0 and 1.
    float real (const juce::String& id) { return processor.parameters.getRawParameterValue (id)->load(); }

    // Goes through the notifying setter, so a control or recorder that already exists hears of the
    // change as it would from a host.
    void setNormalised (const juce::String& id, float value) { parameter (id).setValueNotifyingHost (value); }

    // The ids are passed on after the processor's parameters, so one helper serves the control
    // with one id and the one with two.
    template <typename Control, typename... IDs>
    std::unique_ptr<Control> make (IDs... ids)
    {
        auto control = std::make_unique<Control> (processor.parameters, ids...);
        // The coordinates in the tests rest on this size: it puts the centre at (33, 33) and
        // splits the upper and lower halves at y = 33.
        control->setBounds (0, 0, 66, 66);
        return control;
    }
};

// Where the knob's position dot is, with the dot drawn pure green on a pure red disc.
juce::Point<float> dotCentre (Vandrell_Knob& knob)
{
    // The knob keeps these colours afterwards, which matters if a later snapshot of it is compared
    // with another.
    knob.setColour (knobBodyColourId, juce::Colour (0xFFFF0000));
    knob.setColour (knobIndicatorColourId, juce::Colour (0xFF00FF00));
    // Pure red has no green, so the disc weighs nothing and only the dot counts. Its blended edge
    // pixels count in part, which gives a centre finer than a whole pixel.
    return weightedCentre (snapshotOf (knob), [] (juce::Colour c) { return c.getFloatGreen() * c.getFloatAlpha(); });
}
} // namespace

TEST_F (KnobTest, DotTravelsFromLowerLeftClockwiseByTheSweep)
{
    struct Case
    {
        float value;
        float x, y;
    };
    // The start lies 13 left of and 13 below the centre, a radius of about 18.38. A full sweep of
    // 4.7 radians turns that offset to about (13.16, 12.84), hence (46.16, 45.84) and not a mirror
    // image of the start.
    const Case cases[] = { { 0.0f, 20.0f, 46.0f }, { 1.0f, 46.16f, 45.84f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        setNormalised (kParameter_Scatter, c.value);
        auto knob = make<Vandrell_Knob> (kParameter_Scatter);
        const auto centre = dotCentre (*knob);
        EXPECT_NEAR (centre.x, c.x, 0.15f);
        EXPECT_NEAR (centre.y, c.y, 0.15f);
    }

    // Half way the dot stands at the top, turned 2.35 radians from its start.
    setNormalised (kParameter_Scatter, 0.5f);
    auto knob = make<Vandrell_Knob> (kParameter_Scatter);
    const auto centre = dotCentre (*knob);
    // The rotation is about the origin, so the centre is subtracted first and added back
    // afterwards. With y pointing down, a positive angle turns clockwise on screen.
    const auto start = juce::Point<float> (20.0f, 46.0f) - juce::Point<float> (33.0f, 33.0f);
    const auto expected = start.rotatedAboutOrigin (2.35f) + juce::Point<float> (33.0f, 33.0f);
    EXPECT_NEAR (centre.x, expected.x, 0.15f);
    EXPECT_NEAR (centre.y, expected.y, 0.15f);
}

TEST_F (KnobTest, HostChangesMoveTheKnobWithoutTheMouse)
{
    setNormalised (kParameter_DryWetMix, 0.0f);
    auto knob = make<Vandrell_Knob> (kParameter_DryWetMix);
    EXPECT_NEAR (dotCentre (*knob).x, 20.0f, 0.15f);

    // The same knob is kept, so the dot can only move if the knob follows its parameter after
    // construction.
    setNormalised (kParameter_DryWetMix, 1.0f);
    EXPECT_NEAR (dotCentre (*knob).x, 46.16f, 0.15f);
}

TEST_F (KnobTest, VerticalDragCoversFullTravelIn400PixelsOr8000WithShift)
{
    struct Case
    {
        float pixelsUp;
        juce::ModifierKeys modifiers;
        float expected;
    };
    // Shift makes the drag 20 times finer: 400 pixels then give 400 / 8000 = 0.05 rather than the
    // full range.
    const Case cases[] = {
        { 400.0f, {}, 1.0f },     { 200.0f, {}, 0.5f },     { 40.0f, {}, 0.1f },
        { 8000.0f, shift, 1.0f }, { 400.0f, shift, 0.05f }, { 4000.0f, shift, 0.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.pixelsUp) + (c.modifiers.isShiftDown() ? " with Shift" : ""));
        setNormalised (kParameter_Swing, 0.0f);
        auto knob = make<Vandrell_Knob> (kParameter_Swing);

        SyntheticMouse mouse (*knob);
        mouse.dragFrom (33.0f, 33.0f, c.pixelsUp, c.modifiers, 10.0f);
        EXPECT_NEAR (normalised (kParameter_Swing), c.expected, 1.0e-4f);
    }
}

TEST_F (KnobTest, DragDownAndClickWithoutMovementBehave)
{
    setNormalised (kParameter_Probability, 0.5f);
    auto knob = make<Vandrell_Knob> (kParameter_Probability);
    ParameterRecorder host (&parameter (kParameter_Probability));
    SyntheticMouse mouse (*knob);

    mouse.press (33.0f, 33.0f);
    mouse.release();
    // A press alone still opens and closes a gesture, as the gesture test shows, but it must not
    // write a value.
    EXPECT_TRUE (host.values.empty());

    // Negative distances go down: 80 / 400 = 0.2, taken from 0.5, leaves 0.3.
    mouse.dragFrom (33.0f, 33.0f, -80.0f);
    EXPECT_NEAR (normalised (kParameter_Probability), 0.3f, 1.0e-4f);
}

TEST_F (KnobTest, ClampsAtTheEndsWithoutADeadZone)
{
    setNormalised (kParameter_Scatter, 0.5f);
    auto knob = make<Vandrell_Knob> (kParameter_Scatter);
    SyntheticMouse mouse (*knob);

    mouse.press (33.0f, 33.0f);
    // From 0.5 this asks for 2.5 more, far past the end. The excess has to be dropped, or the 40
    // pixels back down would be used up by it and the value would stay at 1 instead of falling to
    // 0.9.
    mouse.dragBy (1000.0f, {}, 25.0f);
    EXPECT_FLOAT_EQ (normalised (kParameter_Scatter), 1.0f);
    mouse.dragBy (-40.0f);
    EXPECT_NEAR (normalised (kParameter_Scatter), 0.9f, 1.0e-4f);
    mouse.dragBy (-2000.0f, {}, 25.0f);
    EXPECT_FLOAT_EQ (normalised (kParameter_Scatter), 0.0f);
    // The same rule holds at the bottom within the same press: 4 / 400 = 0.01 shows at once.
    mouse.dragBy (4.0f);
    EXPECT_NEAR (normalised (kParameter_Scatter), 0.01f, 1.0e-4f);
    mouse.release();
}

TEST_F (KnobTest, DoubleClickAndAltClickResetToTheDefaultAndIgnoreTheirDrag)
{
    struct Case
    {
        const char* name;
        juce::ModifierKeys modifiers;
        int clicks;
    };
    const Case cases[] = { { "double-click", {}, 2 }, { "Alt-click", alt, 1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setNormalised (kParameter_Swing, 0.9f);
        auto knob = make<Vandrell_Knob> (kParameter_Swing);
        ParameterRecorder host (&parameter (kParameter_Swing));
        SyntheticMouse mouse (*knob);

        mouse.press (33.0f, 33.0f, c.modifiers, c.clicks);
        EXPECT_FLOAT_EQ (real (kParameter_Swing), 50.0f);
        // Without the reset blocking it, this drag would add 120 / 400 = 0.3 to the value.
        mouse.dragBy (120.0f);
        EXPECT_FLOAT_EQ (real (kParameter_Swing), 50.0f);
        mouse.release();

        // The reset is one write inside one gesture, and the ignored drag adds nothing to either
        // count.
        EXPECT_EQ (host.values.size(), 1u);
        EXPECT_EQ (host.gestureBegins, 1);
        EXPECT_EQ (host.gestureEnds, 1);

        // The next press drags again.
        mouse.dragFrom (33.0f, 33.0f, 40.0f);
        // The default of 50 sits at 0.5, and 40 pixels add 0.1. A reset therefore blocks dragging
        // only until the button is released.
        EXPECT_NEAR (normalised (kParameter_Swing), 0.6f, 1.0e-4f);
    }
}

TEST_F (KnobTest, EachPressIsOneGestureForTheHost)
{
    auto knob = make<Vandrell_Knob> (kParameter_DryWetMix);
    ParameterRecorder host (&parameter (kParameter_DryWetMix));
    SyntheticMouse mouse (*knob);

    mouse.dragFrom (33.0f, 33.0f, -100.0f, {}, 5.0f);
    mouse.dragFrom (33.0f, 33.0f, 30.0f, shift, 5.0f);
    mouse.press (33.0f, 33.0f);
    mouse.release();

    EXPECT_EQ (host.gestureBegins, 3);
    EXPECT_EQ (host.gestureEnds, 3);
    // Moves of 5 pixels give 100 / 5 = 20 changes and then 30 / 5 = 6. The last press does not
    // move, so it counts as a gesture but adds no value.
    EXPECT_EQ (host.values.size(), 20u + 6u);
}

TEST_F (KnobTest, SteppedKnobDrawsItsDotOnAStep)
{
    // Divisions 2..32: six pixels up from 2 accumulate 0.015, less than half a step (1/30).
    setNormalised (kParameter_Divisions, 0.0f);
    auto atStep = make<Vandrell_Knob> (kParameter_Divisions);
    // Reference picture of the dot exactly on the lowest step, taken before any drag.
    const auto stepImage = snapshotOf (*atStep);

    for (const bool stepped : { true, false })
    {
        SCOPED_TRACE (stepped ? "stepped" : "not stepped");
        setNormalised (kParameter_Divisions, 0.0f);
        auto knob = make<Vandrell_Knob> (kParameter_Divisions);
        knob->setStepped (stepped);
        SyntheticMouse mouse (*knob);
        mouse.press (33.0f, 33.0f);
        mouse.dragBy (6.0f, {}, 1.0f);

        // The range has 30 steps, so one step is 1/30 and half of it about 0.0167. The accumulated
        // 0.015 still rounds to 2 in both modes.
        EXPECT_FLOAT_EQ (real (kParameter_Divisions), 2.0f);
        // A stepped knob draws the rounded parameter and matches the reference. Otherwise the dot
        // follows the accumulated 0.015 and the picture differs.
        EXPECT_EQ (sameImages (snapshotOf (*knob), stepImage), stepped);

        // The accumulated value moves the parameter once it passes half a step.
        mouse.dragBy (1.0f);
        // The seventh pixel brings the total to 7 / 400 = 0.0175, just over half a step, so the
        // first six must have been kept although they changed nothing.
        EXPECT_FLOAT_EQ (real (kParameter_Divisions), 3.0f);
        mouse.release();
    }
}

TEST_F (KnobTest, CentreMarkIsDrawnAtTopCentreOnlyWhenAsked)
{
    auto knob = make<Vandrell_Knob> (kParameter_Swing);
    knob->setColour (knobBodyColourId, juce::Colour (0xFFFF0000));
    // The pixel is transparent before the mark is on, so opacity found there later comes from the
    // mark and not from the disc.
    EXPECT_EQ (snapshotOf (*knob).getPixelAt (32, 1).getAlpha(), 0);

    knob->setCentreMark (true);
    const auto image = snapshotOf (*knob);
    // A 2 by 2 rounded square with corner size 1 covers most of pixels 32..33 in rows 1..2.
    for (const auto p :
         { juce::Point<int> (32, 1), juce::Point<int> (33, 1), juce::Point<int> (32, 2), juce::Point<int> (33, 2) })
        EXPECT_GT (image.getPixelAt (p.x, p.y).getAlpha(), 150) << p.toString();
    EXPECT_EQ (image.getPixelAt (31, 1).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (34, 2).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (32, 4).getAlpha(), 0);
}

TEST_F (KnobTest, AKnobWithAnUnknownParameterIsInert)
{
    std::vector<std::unique_ptr<ParameterRecorder>> hosts;
    // Every parameter is watched, so a knob that fell back to some other parameter would be caught
    // too.
    for (auto* p : processor.getParameters())
        hosts.push_back (std::make_unique<ParameterRecorder> (p));

    auto knob = make<Vandrell_Knob> (juce::String ("NoSuchParameter"));
    SyntheticMouse mouse (*knob);
    mouse.dragFrom (33.0f, 33.0f, 200.0f);
    mouse.press (33.0f, 33.0f, {}, 2);
    mouse.release();

    for (const auto& host : hosts)
    {
        EXPECT_TRUE (host->values.empty());
        EXPECT_EQ (host->gestureBegins + host->gestureEnds, 0);
    }
}

TEST_F (KnobTest, RatioShowsBothValuesAsText)
{
    auto ratio = make<Vandrell_RatioKnob> (kParameter_RateN, kParameter_RateD);
    ratio->setColour (knobBodyColourId, juce::Colour (0xFFFFFFFF));
    const auto before = snapshotOf (*ratio);

    // New values redraw the texts, exactly as a control that starts out at those values.
    setNormalised (kParameter_RateD, 1.0f); // 32
    // The numerator runs from 1 to 8, so 4/7 of its 7 steps is 4 above 1.
    setNormalised (kParameter_RateN, 4.0f / 7.0f); // 5
    EXPECT_FALSE (sameImages (snapshotOf (*ratio), before));

    auto fresh = make<Vandrell_RatioKnob> (kParameter_RateN, kParameter_RateD);
    fresh->setColour (knobBodyColourId, juce::Colour (0xFFFFFFFF));
    EXPECT_TRUE (sameImages (snapshotOf (*ratio), snapshotOf (*fresh)));
}

TEST_F (KnobTest, RatioHalvesSelectNumeratorOrDenominator)
{
    struct Case
    {
        float y;
        const char* moved;
        const char* kept;
    };
    // The two middle rows pin the boundary: 32.9 is still the upper half, while exactly 33 belongs
    // to the lower.
    const Case cases[] = {
        { 10.0f, "RateNumerator", "RateDenominator" },
        { 32.9f, "RateNumerator", "RateDenominator" },
        { 33.0f, "RateDenominator", "RateNumerator" },
        { 60.0f, "RateDenominator", "RateNumerator" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.y);
        setNormalised (kParameter_RateN, 0.0f);
        setNormalised (kParameter_RateD, 0.0f);
        auto ratio = make<Vandrell_RatioKnob> (kParameter_RateN, kParameter_RateD);
        ParameterRecorder moved (&parameter (c.moved));
        ParameterRecorder kept (&parameter (c.kept));

        SyntheticMouse mouse (*ratio);
        mouse.dragFrom (33.0f, c.y, 500.0f);

        EXPECT_FLOAT_EQ (normalised (c.moved), 1.0f);
        EXPECT_FLOAT_EQ (normalised (c.kept), 0.0f);
        EXPECT_EQ (moved.gestureBegins, 1);
        EXPECT_EQ (moved.gestureEnds, 1);
        EXPECT_EQ (kept.gestureBegins + kept.gestureEnds, 0);
        EXPECT_TRUE (kept.values.empty());
    }
}

TEST_F (KnobTest, RatioTravelIs500PixelsWithoutFineMode)
{
    struct Case
    {
        float pixelsUp;
        juce::ModifierKeys modifiers;
        float expectedDenominator;
    };
    // The two 300-pixel rows expect the same result, since Shift has no effect here. At a
    // twentieth of the speed the drag would reach only about 2.
    const Case cases[] = {
        { 500.0f, {}, 32.0f },
        { 300.0f, {}, 20.0f }, // 0.6 of 1..32 is 19.6
        { 300.0f, shift, 20.0f },
        { 50.0f, {}, 4.0f }, // 0.1 → 4.1
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.pixelsUp) + (c.modifiers.isShiftDown() ? " with Shift" : ""));
        setNormalised (kParameter_RateD, 0.0f);
        auto ratio = make<Vandrell_RatioKnob> (kParameter_RateN, kParameter_RateD);
        SyntheticMouse mouse (*ratio);
        // At y = 50 the press lands in the lower half, which moves the denominator.
        mouse.dragFrom (33.0f, 50.0f, c.pixelsUp, c.modifiers);
        EXPECT_FLOAT_EQ (real (kParameter_RateD), c.expectedDenominator);
    }

    // Downwards from the top, clamped at the bottom.
    setNormalised (kParameter_RateD, 1.0f);
    auto ratio = make<Vandrell_RatioKnob> (kParameter_RateN, kParameter_RateD);
    SyntheticMouse mouse (*ratio);
    mouse.dragFrom (33.0f, 50.0f, -100.0f);
    EXPECT_FLOAT_EQ (real (kParameter_RateD), 26.0f); // 0.8 → 25.8
    mouse.dragFrom (33.0f, 50.0f, -2000.0f);
    EXPECT_FLOAT_EQ (real (kParameter_RateD), 1.0f);
}

TEST_F (KnobTest, RatioResetsBothWithoutAGestureAndIgnoresTheDrag)
{
    struct Case
    {
        const char* name;
        float y;
        juce::ModifierKeys modifiers;
        int clicks;
    };
    const Case cases[] = { { "double-click, upper half", 10.0f, {}, 2 }, { "Alt-click, lower half", 55.0f, alt, 1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Both start at their maximum, away from the defaults of 1 and 16, so each has to change
        // whichever half is clicked.
        setNormalised (kParameter_RateN, 1.0f);
        setNormalised (kParameter_RateD, 1.0f);
        auto ratio = make<Vandrell_RatioKnob> (kParameter_RateN, kParameter_RateD);
        ParameterRecorder numerator (&parameter (kParameter_RateN));
        ParameterRecorder denominator (&parameter (kParameter_RateD));
        SyntheticMouse mouse (*ratio);

        mouse.press (33.0f, c.y, c.modifiers, c.clicks);
        mouse.dragBy (-300.0f);
        mouse.release();

        EXPECT_FLOAT_EQ (real (kParameter_RateN), 1.0f);
        EXPECT_FLOAT_EQ (real (kParameter_RateD), 16.0f);
        EXPECT_EQ (numerator.values.size(), 1u);
        EXPECT_EQ (denominator.values.size(), 1u);
        // Unlike the single knob, whose reset is wrapped in a gesture, this control writes each
        // value once with no gesture on either parameter.
        EXPECT_EQ (
            numerator.gestureBegins + numerator.gestureEnds + denominator.gestureBegins + denominator.gestureEnds, 0);
    }
}
