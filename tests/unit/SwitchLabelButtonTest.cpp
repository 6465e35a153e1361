/*
 * Checks the editor's small controls by their pixels, their text and what they tell the host. The
 * switch and the value label are bound to parameters of a real processor: a test changes a
 * parameter and looks at the control, or presses the control and looks at what a recorder on the
 * parameter noted. The shape and text buttons have no parameter and are judged by snapshots of
 * fixed size, so the pixel positions hold only for the bounds set here. One test needs a real
 * window, since it sends mouse events through the window's peer.
 */
#include "editor/DotSwitch.h"
#include "editor/ShapeButton.h"
#include "editor/TextButton.h"
#include "editor/Theme.h"
#include "editor/ValueLabel.h"
#include "parameters/ParameterIds.h"
#include "plugin/PluginProcessor.h"
#include "support/Display.h"
#include "support/MessagePump.h"
#include "support/MouseEvents.h"
#include "support/ParameterRecorder.h"
#include "support/Pixels.h"

#include <gtest/gtest.h>

using namespace vandrell;

namespace
{
// GoogleTest builds a new fixture for each test, so parameter values changed in one test do not
// reach the next.
class SwitchTest : public ::testing::Test
{
protected:
    VandrellTemplateAudioProcessor processor;

    // Dereferences the lookup unchecked, so the id has to be one the processor has.
    juce::RangedAudioParameter& parameter (const juce::String& id) { return *processor.parameters.getParameter (id); }

    // The 38 by 66 bounds put the centre at (19, 33), on which the pixel checks and mouse presses
    // rely. The opaque colour lets alpha be read as coverage.
    std::unique_ptr<Vandrell_DotSwitch> makeSwitch (const juce::String& id)
    {
        auto dotSwitch = std::make_unique<Vandrell_DotSwitch> (processor.parameters, id);
        dotSwitch->setBounds (0, 0, 38, 66);
        dotSwitch->setColour (dotSwitchColourId, juce::Colour (0xFF00FF00));
        return dotSwitch;
    }
};

float coverage (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getFloatAlpha(); }

// The ring is hollow at its centre while off, so this one pixel tells the two states apart.
bool isOn (const juce::Image& image) { return coverage (image, 19, 33) > 0.99f; }
} // namespace

TEST_F (SwitchTest, DrawsATwelvePixelRingThatFillsWhenOn)
{
    auto dotSwitch = makeSwitch (kParameter_Sync);
    auto image = snapshotOf (*dotSwitch);

    // Ring of diameter 12 around (19, 33), 2 pixels wide: it covers x 12..26 and y 26..40.
    EXPECT_GT (coverage (image, 12, 32), 0.4f);
    // Pixel 25 spans x 25 to 26, the ring's last column, as pixel 12 is its first.
    EXPECT_GT (coverage (image, 25, 33), 0.4f);
    EXPECT_GT (coverage (image, 19, 26), 0.4f);
    EXPECT_GT (coverage (image, 18, 39), 0.4f);
    EXPECT_EQ (coverage (image, 19, 33), 0.0f);
    EXPECT_EQ (coverage (image, 10, 33), 0.0f);
    EXPECT_EQ (coverage (image, 19, 24), 0.0f);
    EXPECT_EQ (coverage (image, 19, 42), 0.0f);
    // The centre weighted by alpha shows a shift of a fraction of a pixel, which the single pixels
    // above could miss.
    const auto centre = weightedCentre (image, [] (juce::Colour c) { return c.getFloatAlpha(); });
    EXPECT_NEAR (centre.x, 19.0f, 0.01f);
    EXPECT_NEAR (centre.y, 33.0f, 0.01f);

    parameter (kParameter_Sync).setValueNotifyingHost (1.0f);
    // No messages are pumped after the change, so the switch has to be up to date as soon as the
    // parameter call returns.
    image = snapshotOf (*dotSwitch);
    EXPECT_TRUE (isOn (image));
    // About 3.5 pixels from the centre and so inside the ring's inner radius of 5: only the fill
    // can cover it.
    EXPECT_GT (coverage (image, 16, 30), 0.99f);
    EXPECT_EQ (coverage (image, 10, 33), 0.0f);
}

TEST_F (SwitchTest, HostAutomationFillsAndEmptiesEachSwitch)
{
    for (const auto& id : { kParameter_Sync, kParameter_Stereo, kParameter_Through })
    {
        SCOPED_TRACE (id);
        auto dotSwitch = makeSwitch (id);
        EXPECT_FALSE (isOn (snapshotOf (*dotSwitch)));
        parameter (id).setValueNotifyingHost (1.0f);
        EXPECT_TRUE (isOn (snapshotOf (*dotSwitch)));
        parameter (id).setValueNotifyingHost (0.0f);
        EXPECT_FALSE (isOn (snapshotOf (*dotSwitch)));
    }
}

TEST_F (SwitchTest, TogglesOnPressWithOneGesturePerPress)
{
    auto dotSwitch = makeSwitch (kParameter_Stereo);
    // Attached before the first press, so its counts and values cover everything the switch sends
    // in this test.
    ParameterRecorder host (&parameter (kParameter_Stereo));
    SyntheticMouse mouse (*dotSwitch);

    mouse.press (19.0f, 33.0f);
    EXPECT_EQ (parameter (kParameter_Stereo).getValue(), 1.0f); // before the release
    // The value is already set by the press; moving and releasing must neither toggle it back nor
    // send it again.
    mouse.dragBy (40.0f);
    mouse.release();
    EXPECT_EQ (parameter (kParameter_Stereo).getValue(), 1.0f);
    EXPECT_TRUE (isOn (snapshotOf (*dotSwitch)));

    mouse.press (19.0f, 33.0f);
    mouse.release();
    EXPECT_EQ (parameter (kParameter_Stereo).getValue(), 0.0f);

    // A double click toggles twice.
    mouse.press (19.0f, 33.0f);
    mouse.release();
    mouse.press (19.0f, 33.0f, {}, 2);
    mouse.release();
    EXPECT_EQ (parameter (kParameter_Stereo).getValue(), 0.0f);

    // Four presses, each with one value: on, off, then on and off from the double click. The drag
    // added none.
    EXPECT_EQ (host.values, (std::vector<float> { 1.0f, 0.0f, 1.0f, 0.0f }));
    EXPECT_EQ (host.gestureBegins, 4);
    EXPECT_EQ (host.gestureEnds, 4);
}

TEST_F (SwitchTest, APressWhileTheHostChangesTheValueIsStillOneGesture)
{
    auto dotSwitch = makeSwitch (kParameter_Through);
    ParameterRecorder host (&parameter (kParameter_Through));
    SyntheticMouse mouse (*dotSwitch);

    mouse.press (19.0f, 33.0f);
    // The press has set the value to 1. These two changes go to 0 and back to 1, so the switch
    // ends on, and neither may open or close a gesture of its own.
    parameter (kParameter_Through).setValueNotifyingHost (0.0f); // automation during the press
    parameter (kParameter_Through).setValueNotifyingHost (1.0f);
    mouse.release();

    EXPECT_EQ (host.gestureBegins, 1);
    EXPECT_EQ (host.gestureEnds, 1);
    EXPECT_TRUE (isOn (snapshotOf (*dotSwitch)));
}

TEST_F (SwitchTest, ValueLabelShowsTheParameterTextWithItsSuffix)
{
    Vandrell_Label swing (processor.parameters, kParameter_Swing);
    EXPECT_EQ (swing.getText(), "50.0 %");
    EXPECT_EQ (swing.getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (swing.findColour (juce::Label::textColourId), Colours::white);
    EXPECT_EQ (swing.getFont().getHeightInPoints(), Fonts::label().getHeightInPoints());
    EXPECT_FALSE (swing.isEditableOnSingleClick() || swing.isEditableOnDoubleClick());

    // Values set here are normalised, so 1.0 is the top of the parameter's range, shown as 75 %.
    parameter (kParameter_Swing).setValueNotifyingHost (1.0f);
    EXPECT_EQ (swing.getText(), "75.0 %");

    // The bytes go through CharPointer_UTF8 because juce::String expects plain ASCII from a bare
    // char pointer.
    const juce::String times (juce::CharPointer_UTF8 ("\xc3\x97"));
    Vandrell_Label divisions (processor.parameters, kParameter_Divisions);
    divisions.setSuffix (times);
    // The suffix shows at once, without waiting for the next parameter change.
    EXPECT_EQ (divisions.getText(), "8" + times);
    parameter (kParameter_Divisions).setValueNotifyingHost (1.0f);
    EXPECT_EQ (divisions.getText(), "32" + times);

    // An id without a parameter gives an empty label instead of a failure.
    Vandrell_Label unknown (processor.parameters, "Unknown");
    EXPECT_EQ (unknown.getText(), "");
}

TEST_F (SwitchTest, ValueLabelChangesNotifyNoLabelListener)
{
    struct Counter : juce::Label::Listener
    {
        void labelTextChanged (juce::Label*) override { ++count; }
        int count = 0;
    } counter;

    Vandrell_Label label (processor.parameters, kParameter_Scatter);
    label.addListener (&counter);
    parameter (kParameter_Scatter).setValueNotifyingHost (0.5f);
    label.setSuffix ("!");
    // A notification could also be posted as a message, so the queue is run before the count is
    // read.
    pumpMessagesFor (20);
    EXPECT_EQ (label.getText(), "50.0 %!");
    EXPECT_EQ (counter.count, 0);
    label.removeListener (&counter);
}

namespace
{
using Shape = Vandrell_ShapeButton::Shape;

// Pixels that the stroke has to cover by more than half, and pixels it must leave wholly empty.
struct ShapeCase
{
    Shape shape;
    std::vector<juce::Point<int>> on, off;
};

// The coordinates in the shape tests are valid for this 20 by 20 size only.
std::unique_ptr<Vandrell_ShapeButton> makeShapeButton (Shape shape)
{
    auto button = std::make_unique<Vandrell_ShapeButton>();
    button->setBounds (0, 0, 20, 20);
    button->setShape (shape);
    return button;
}
} // namespace

TEST (ShapeButton, StrokesEachOfItsShapes)
{
    // The points pin down form and direction. For the plus, (7, 6) and (7, 13) lie on the upright
    // and (4, 9) and (11, 9) on the bar, while (11, 7) and (4, 13) lie between the arms and (14,
    // 10) beyond them. The two chevrons have their tips on opposite sides, so a mirrored one
    // fails.
    const ShapeCase cases[] = {
        { Shape::cornerTopLeft, { { 6, 9 }, { 7, 12 }, { 10, 6 } }, { { 12, 12 }, { 13, 13 }, { 3, 3 } } },
        { Shape::cornerBottomRight, { { 12, 13 }, { 13, 10 }, { 9, 13 } }, { { 7, 7 }, { 6, 6 }, { 16, 16 } } },
        { Shape::chevronLeft, { { 10, 7 }, { 8, 9 }, { 10, 12 } }, { { 12, 10 }, { 5, 10 }, { 14, 6 } } },
        { Shape::chevronRight, { { 9, 7 }, { 11, 9 }, { 9, 12 } }, { { 7, 10 }, { 14, 10 }, { 5, 6 } } },
        { Shape::plus, { { 7, 6 }, { 7, 13 }, { 4, 9 }, { 11, 9 } }, { { 11, 7 }, { 4, 13 }, { 14, 10 } } },
        { Shape::roundedRectangle,
          { { 4, 10 }, { 14, 10 }, { 10, 5 }, { 10, 13 } },
          { { 9, 9 }, { 10, 10 }, { 2, 10 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.shape);
        auto button = makeShapeButton (c.shape);
        const auto image = snapshotOf (*button);
        for (auto p : c.on)
            EXPECT_GT (coverage (image, p.x, p.y), 0.5f) << p.toString();
        for (auto p : c.off)
            EXPECT_EQ (coverage (image, p.x, p.y), 0.0f) << p.toString();
    }
}

TEST (ShapeButton, UnknownShapesDrawNothingAndDefaultsAreTheFrameworkColours)
{
    // An enum can hold a number that names none of its shapes; drawing has to cope with that as
    // well.
    for (const auto shape : { Shape (6), Shape (-1) })
    {
        auto button = makeShapeButton (shape);
        // The point (-1, -1) lies outside the image and stands for a picture without any ink.
        EXPECT_EQ (weightedCentre (snapshotOf (*button), [] (juce::Colour c) { return c.getFloatAlpha(); }),
                   juce::Point<float> (-1.0f, -1.0f));
    }

    Vandrell_ShapeButton button;
    EXPECT_EQ (button.getName(), "Shape");
    EXPECT_EQ (button.findColour (buttonColourId), juce::Colour (0xFFFFFFFF));
    EXPECT_EQ (button.findColour (buttonDownColourId), juce::Colour (0xFF808080));
    EXPECT_TRUE (button.getTriggeredOnMouseDown());

    button.setBounds (0, 0, 20, 20);
    button.setColour (buttonColourId, juce::Colour (0xFF0000FF));
    // An exact colour match needs a fully covered pixel, so this also shows that a button draws a
    // shape before setShape has been called.
    EXPECT_EQ (snapshotOf (button).getPixelAt (6, 10), juce::Colour (0xFF0000FF));
}

TEST (TextButton, DrawsItsCaptionCentredAndShortensItWithAnEllipsis)
{
    Vandrell_TextButton button;
    EXPECT_EQ (button.getName(), "Text");
    EXPECT_EQ (button.findColour (buttonColourId), Colours::white);
    EXPECT_EQ (button.findColour (buttonDownColourId), Colours::grey);
    EXPECT_TRUE (button.getTriggeredOnMouseDown());

    button.setBounds (0, 0, 316, 20);
    // Returns the smallest box around all pixels that are not fully transparent: the first one
    // replaces the empty box, later ones widen it. The caption stays set on the button afterwards.
    const auto inkBox = [&] (const juce::String& caption)
    {
        button.setCaption (caption);
        const auto image = snapshotOf (button);
        juce::Rectangle<int> box;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                    box = box.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : box.getUnion ({ x, y, 1, 1 });
        return box;
    };

    const auto shortName = inkBox ("Default");
    // The button's centre is (158, 10). The margin of 2 allows for the uneven space that glyphs
    // leave around their ink.
    EXPECT_NEAR (shortName.getCentreX(), 158, 2);
    EXPECT_NEAR (shortName.getCentreY(), 10, 2);
    EXPECT_LT (shortName.getWidth(), 80);

    // A name longer than the button is cut and ends with an ellipsis: three dots on the baseline
    // (the bottom of "Default", which has no descender), with no taller ink at the end.
    const auto longName = inkBox (juce::String::repeatedString ("Very Long Preset Name ", 6));
    EXPECT_GE (longName.getX(), 0);
    EXPECT_LT (longName.getRight(), 316);
    EXPECT_GT (longName.getWidth(), 250);

    // The button still has the long caption from the last inkBox call, so this is the picture
    // longName was measured on.
    const auto image = snapshotOf (button);
    const auto baseline = shortName.getBottom();
    // getBottom is the first row below the ink, so the dots may fill the three rows just above it.
    const auto dotsTop = baseline - 3;
    int inkAboveDots = 0, inkInDots = 0;
    // In the last 8 columns a letter would leave ink above the dots' rows, whereas an ellipsis
    // leaves ink only within them.
    for (int x = longName.getRight() - 8; x < longName.getRight(); ++x)
        for (int y = 0; y < baseline; ++y)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                ++(y < dotsTop ? inkAboveDots : inkInDots);
    EXPECT_EQ (inkAboveDots, 0);
    EXPECT_GT (inkInDots, 0);
}

TEST (ShapeButton, ShowsThePressedColourWhileHeldAndHasClickedAlready)
{
    // Only a real window knows that the mouse button is held on it.
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (scripts/test provides one with Xvfb)";

    // Declared before the button, so the listener outlives it.
    struct Clicks : juce::Button::Listener
    {
        void buttonClicked (juce::Button*) override { ++count; }
        int count = 0;
    } clicks;

    auto button = makeShapeButton (Shape::cornerTopLeft);
    button->setColour (buttonColourId, juce::Colour (0xFF0000FF));
    button->setColour (buttonDownColourId, juce::Colour (0xFFFF0000));
    button->addListener (&clicks);
    button->addToDesktop (0);
    button->setVisible (true);
    auto* peer = button->getPeer();
    // Ends the test here when there is no window, because the lambda below uses the peer
    // unchecked.
    ASSERT_NE (peer, nullptr);

    // Events enter through the peer as they do from the window system, so JUCE's own mouse source
    // keeps track of the held button.
    const auto sendMouse = [&] (juce::ModifierKeys modifiers)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, { 7.0f, 10.0f }, modifiers,
                                juce::MouseInputSource::defaultPressure, 0.0f, juce::Time::currentTimeMillis());
    };

    // First a move with no button held, so that the next event is a change from up to down and
    // counts as a press.
    sendMouse ({});
    sendMouse (juce::ModifierKeys::leftButtonModifier);
    EXPECT_TRUE (button->isMouseButtonDown());
    // The click is counted while the button is still held, and the release below must not add a
    // second one.
    EXPECT_EQ (clicks.count, 1);
    EXPECT_EQ (snapshotOf (*button).getPixelAt (6, 10), juce::Colour (0xFFFF0000));

    sendMouse ({});
    EXPECT_FALSE (button->isMouseButtonDown());
    EXPECT_EQ (clicks.count, 1);
    EXPECT_EQ (snapshotOf (*button).getPixelAt (6, 10), juce::Colour (0xFF0000FF));

    button->removeListener (&clicks);
    button->removeFromDesktop();
}
