/*
 * Tests the editor window as a whole: layout, colours, zoom, the stored zoom factor and what a
 * timer tick updates and repaints. Layout and zoom tests open the window around a processor and
 * reach the inner editor as its first child. Most tick tests build the inner editor alone on a
 * DisplayState they own, write to it as the engine would and call timerCallback themselves.
 * Settings tests exchange an XML file with the editor through a temporary home, and write it
 * before building the processor that is to read it.
 */
#include "editor/Editor.h"
#include "editor/Theme.h"
#include "engine/DisplayState.h"
#include "parameters/ParameterIds.h"
#include "plugin/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "support/Display.h"
#include "support/MouseEvents.h"
#include "support/Pixels.h"
#include "support/RepaintRecorder.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

using namespace vandrell;

namespace
{
class EditorTest : public ::testing::Test
{
protected:
    // The zoom factor lives in the user's settings file under the home folder.
    TemporaryHome home;

    std::unique_ptr<VandrellTemplateAudioProcessorEditor> openEditor()
    {
        return std::make_unique<VandrellTemplateAudioProcessorEditor> (processor);
    }

    static Vandrell_Editor& inner (VandrellTemplateAudioProcessorEditor& window)
    {
        auto* editor = dynamic_cast<Vandrell_Editor*> (window.getChildComponent (0));
        EXPECT_NE (editor, nullptr);
        return *editor;
    }

    // Finds a direct child by type and exact bounds, which ties the tests to the layout table
    // below. Bounds are the editor's own, unscaled ones, so the same lookup works at any zoom. If
    // nothing matches, the exception fails the test and names the bounds.
    template <typename Type>
    static Type& childAt (juce::Component& parent, juce::Rectangle<int> bounds)
    {
        for (auto* child : parent.getChildren())
            if (auto* typed = dynamic_cast<Type*> (child); typed != nullptr && child->getBounds() == bounds)
                return *typed;
        throw std::runtime_error ("no child at " + bounds.toString().toStdString());
    }

    static void click (juce::Button& button)
    {
        SyntheticMouse (button).press (10.0f, 10.0f);
        SyntheticMouse (button).release();
    }

    // Declared after home, so it is built once the temporary home is in place and destroyed before
    // that goes away.
    VandrellTemplateAudioProcessor processor;
};

// The window's content on a display state the test writes as the engine would.
struct EditorOnDisplay
{
    // The editor goes on reading display after construction, which lets a test change it between
    // ticks. Members are built in order of declaration, so display and info have to stand before
    // editor, which is built from both.
    explicit EditorOnDisplay (VandrellTemplateAudioProcessor& processor)
        : editor ({ processor.parameters, processor.presetManager, processor.preferenceManager, display }, info)
    {
        editor.setBounds (0, 0, info.width, info.height);
        // Repaints go up only through visible components.
        editor.setVisible (true);
    }

    DisplayState display;
    Vandrell_EditorInfo info;
    Vandrell_Editor editor;
};

enum class Kind
{
    textButton,
    shapeButton,
    label,
    valueLabel,
    canvas,
    knob,
    ratioKnob,
    dotSwitch
};

struct ChildSpec
{
    Kind kind;
    juce::Rectangle<int> bounds;
    juce::String text; // labels
    juce::Colour colour; // text, body, switch or button colour
};

// Vandrell_Label is also a juce::Label, so the plain label case has to rule it out; otherwise a
// value label standing where a plain one belongs would pass. Without a default case, compilers can
// warn when a new kind is not handled.
bool hasKind (juce::Component* c, Kind kind)
{
    switch (kind)
    {
        case Kind::textButton: return dynamic_cast<Vandrell_TextButton*> (c) != nullptr;
        case Kind::shapeButton: return dynamic_cast<Vandrell_ShapeButton*> (c) != nullptr;
        case Kind::valueLabel: return dynamic_cast<Vandrell_Label*> (c) != nullptr;
        case Kind::label:
            return dynamic_cast<juce::Label*> (c) != nullptr && dynamic_cast<Vandrell_Label*> (c) == nullptr;
        case Kind::canvas: return dynamic_cast<Vandrell_Canvas*> (c) != nullptr;
        case Kind::knob: return dynamic_cast<Vandrell_Knob*> (c) != nullptr;
        case Kind::ratioKnob: return dynamic_cast<Vandrell_RatioKnob*> (c) != nullptr;
        case Kind::dotSwitch: return dynamic_cast<Vandrell_DotSwitch*> (c) != nullptr;
    }
    return false;
}

// Built from UTF-8 bytes through CharPointer_UTF8, because juce::String's plain const char*
// constructor expects ASCII.
const juce::String times (juce::CharPointer_UTF8 ("\xc3\x97"));
} // namespace

TEST_F (EditorTest, OpensAt616By336WithEveryChildInPlace)
{
    auto window = openEditor();
    EXPECT_EQ (window->getWidth(), 616);
    EXPECT_EQ (window->getHeight(), 336);
    EXPECT_TRUE (window->isVisible());
    EXPECT_FALSE (window->isResizable());
    ASSERT_EQ (window->getNumChildComponents(), 1);

    auto& editor = inner (*window);
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 616, 336));
    EXPECT_TRUE (editor.isVisible());

    const auto blue = Colours::blue, red = Colours::red, grey = Colours::grey, white = Colours::white;
    // Listed in the order in which the editor holds its children, since entry i is compared with
    // child i; a control inserted in between shifts those after it. That is why the history, copy
    // and A/B buttons stand last although they sit in the top strip. The label at { 28, 291 } is
    // the tempo readout, empty because no tick has run yet.
    const ChildSpec expected[] = {
        // The preset strip: name, previous, next, load, save.
        { Kind::textButton, { 200, 15, 216, 20 }, "Default", white },
        { Kind::shapeButton, { 505, 16, 20, 20 }, {}, white },
        { Kind::shapeButton, { 530, 16, 20, 20 }, {}, white },
        { Kind::shapeButton, { 555, 16, 20, 20 }, {}, white },
        { Kind::shapeButton, { 582, 16, 20, 20 }, {}, white },
        // Zoom out and zoom in.
        { Kind::shapeButton, { 0, 0, 20, 20 }, {}, grey },
        { Kind::shapeButton, { 596, 316, 20, 20 }, {}, grey },
        { Kind::label, { 15, 15, 129, 20 }, "Quobble " QUOBBLE_VERSION, grey },
        { Kind::canvas, { 28, 60, 561, 140 }, {}, red },
        { Kind::ratioKnob, { 28, 216, 66, 66 }, {}, blue },
        { Kind::label, { 28, 277, 66, 20 }, "Rate", blue },
        { Kind::label, { 28, 291, 66, 20 }, "", blue },
        { Kind::knob, { 100, 216, 66, 66 }, {}, blue },
        { Kind::label, { 100, 277, 66, 20 }, "Swing", blue },
        { Kind::valueLabel, { 100, 291, 66, 20 }, "50.0 %", blue },
        { Kind::knob, { 172, 216, 66, 66 }, {}, blue },
        { Kind::label, { 172, 277, 66, 20 }, "Probability", blue },
        { Kind::valueLabel, { 172, 291, 66, 20 }, "100.0 %", blue },
        { Kind::knob, { 244, 216, 66, 66 }, {}, blue },
        { Kind::label, { 244, 277, 66, 20 }, "Divisions", blue },
        { Kind::valueLabel, { 244, 291, 66, 20 }, "8" + times, blue },
        { Kind::dotSwitch, { 316, 216, 38, 66 }, {}, blue },
        { Kind::label, { 310, 277, 50, 20 }, "Sync", blue },
        { Kind::dotSwitch, { 360, 216, 38, 66 }, {}, blue },
        { Kind::label, { 354, 277, 50, 20 }, "Stereo", blue },
        { Kind::knob, { 404, 216, 66, 66 }, {}, blue },
        { Kind::label, { 404, 277, 66, 20 }, "Scatter", blue },
        { Kind::valueLabel, { 404, 291, 66, 20 }, "0.0 %", blue },
        { Kind::dotSwitch, { 476, 216, 38, 66 }, {}, red },
        { Kind::label, { 470, 277, 50, 20 }, "Thru", red },
        { Kind::knob, { 520, 216, 66, 66 }, {}, red },
        { Kind::label, { 520, 277, 66, 20 }, "Mix", red },
        { Kind::valueLabel, { 520, 291, 66, 20 }, "100.0 %", red },
        // Undo and redo, dark with nothing to do; copy, and A/B compare with A playing.
        { Kind::shapeButton, { 144, 15, 20, 20 }, {}, Colours::dark },
        { Kind::shapeButton, { 166, 15, 20, 20 }, {}, Colours::dark },
        { Kind::shapeButton, { 462, 15, 20, 20 }, {}, grey },
        { Kind::textButton, { 422, 15, 18, 20 }, "A", white },
        { Kind::textButton, { 440, 15, 18, 20 }, "B", grey },
    };

    // Stops the test on a mismatch, so the loop cannot run past the last child, where
    // getChildComponent returns null.
    ASSERT_EQ (editor.getNumChildComponents(), (int) std::size (expected));
    for (int i = 0; i < (int) std::size (expected); ++i)
    {
        const auto& e = expected[i];
        auto* child = editor.getChildComponent (i);
        SCOPED_TRACE (juce::String (i) + " at " + e.bounds.toString());

        EXPECT_TRUE (hasKind (child, e.kind));
        EXPECT_EQ (child->getBounds(), e.bounds);
        EXPECT_TRUE (child->isVisible());

        switch (e.kind)
        {
            case Kind::label:
            case Kind::valueLabel:
            {
                auto& label = dynamic_cast<juce::Label&> (*child);
                EXPECT_EQ (label.getText(), e.text);
                EXPECT_EQ (label.findColour (juce::Label::textColourId), e.colour);
                // The texts at y 291 share one font, but the tempo readout among them is a plain
                // label, so position decides as well as kind. "Rate" at y 277 falls through to the
                // parameter font.
                const auto& font = e.kind == Kind::valueLabel || e.bounds.getY() == 291 ? Fonts::label()
                                   : e.text.startsWith ("Quobble")                      ? Fonts::title()
                                                                                        : Fonts::parameter();
                EXPECT_EQ (label.getFont(), font);
                EXPECT_EQ (label.getJustificationType(),
                           e.text.startsWith ("Quobble") ? juce::Justification::left : juce::Justification::centred);
                break;
            }
            case Kind::knob:
            case Kind::ratioKnob:
                EXPECT_EQ (child->findColour (knobBodyColourId), e.colour);
                EXPECT_EQ (child->findColour (knobIndicatorColourId), Colours::background);
                break;
            case Kind::dotSwitch: EXPECT_EQ (child->findColour (dotSwitchColourId), e.colour); break;
            case Kind::textButton:
                EXPECT_EQ (dynamic_cast<Vandrell_TextButton&> (*child).getCaption(), e.text);
                EXPECT_EQ (child->findColour (buttonColourId), e.colour);
                EXPECT_EQ (child->findColour (buttonDownColourId), grey);
                break;
            case Kind::shapeButton:
            {
                // Zoom buttons are grey and turn white when pressed, as the history's do; the preset strip
                // the other way round.
                const auto isZoom = e.colour != white;
                EXPECT_EQ (child->findColour (buttonColourId), e.colour);
                EXPECT_EQ (child->findColour (buttonDownColourId), isZoom ? white : grey);
                using Shape = Vandrell_ShapeButton::Shape;
                // The nine shape buttons have nine different x positions, so x alone identifies
                // them. An x missing from the map makes at() throw, which fails the test.
                const std::map<int, Shape> shapeAtX { { 0, Shape::cornerTopLeft },
                                                      { 596, Shape::cornerBottomRight },
                                                      { 505, Shape::chevronLeft },
                                                      { 530, Shape::chevronRight },
                                                      { 555, Shape::roundedRectangle },
                                                      { 582, Shape::plus },
                                                      { 144, Shape::undo },
                                                      { 166, Shape::redo },
                                                      { 462, Shape::arrowRight } };
                EXPECT_EQ (dynamic_cast<Vandrell_ShapeButton&> (*child).getShape(), shapeAtX.at (e.bounds.getX()));
                break;
            }
            case Kind::canvas:
                EXPECT_EQ (child->findColour (canvasInputColourId), red);
                EXPECT_EQ (child->findColour (canvasWetColourId), blue);
                break;
        }
    }
}

TEST_F (EditorTest, OnlySwingHasACentreMarkAndDivisionsDrawsOnSteps)
{
    auto window = openEditor();
    auto& editor = inner (*window);

    for (const int x : { 100, 172, 244, 404, 520 })
    {
        auto& knob = childAt<Vandrell_Knob> (editor, { x, 216, 66, 66 });
        // Column 32 is at the middle of the 66-pixel knob and row 1 near its top edge, where the
        // mark is drawn. The comparison works both ways: Swing, at x 100, has to have the mark and
        // the others must not.
        EXPECT_EQ (snapshotOf (knob).getPixelAt (32, 1).getAlpha() > 150, x == 100) << x;
    }

    // Six pixels of drag stay below half a Divisions step: a stepped knob does not move.
    auto& divisions = childAt<Vandrell_Knob> (editor, { 244, 216, 66, 66 });
    // Taken before the press and compared while the button is still down, so neither the press nor
    // the small drag may change the drawing.
    const auto before = snapshotOf (divisions);
    SyntheticMouse mouse (divisions);
    mouse.press (33.0f, 33.0f);
    mouse.dragBy (6.0f, {}, 1.0f);
    EXPECT_TRUE (sameImages (snapshotOf (divisions), before));
    mouse.release();
}

TEST_F (EditorTest, TempoReadoutAppearsOnTheFirstTickAndChangesOnlyWithTheTempo)
{
    EditorOnDisplay shown (processor);
    auto& editor = shown.editor;
    auto& tempo = childAt<juce::Label> (editor, { 28, 291, 66, 20 });
    EXPECT_EQ (tempo.getText(), "");

    editor.timerCallback();
    EXPECT_EQ (tempo.getText(), "120.00 BPM");

    // A steady tempo leaves the label alone.
    tempo.setText ("untouched", juce::dontSendNotification);
    // A tick that wrote the same tempo again would wipe out the marker text. Its survival shows
    // that the editor compares against the tempo it last showed, not against what the label says.
    editor.timerCallback();
    EXPECT_EQ (tempo.getText(), "untouched");

    shown.display.tempo = 97.126f;
    editor.timerCallback();
    // Rounded to two decimals, not cut: 97.126 becomes 97.13.
    EXPECT_EQ (tempo.getText(), "97.13 BPM");

    shown.display.tempo = 1.0f;
    editor.timerCallback();
    EXPECT_EQ (tempo.getText(), "1.00 BPM");
}

TEST_F (EditorTest, EachTickCopiesTheDisplayStateIntoTheCanvas)
{
    EditorOnDisplay shown (processor);
    auto& editor = shown.editor;
    auto& canvas = childAt<Vandrell_Canvas> (editor, { 28, 60, 561, 140 });

    for (size_t i = 0; i < 1120; ++i)
    {
        // One ramp rises and the other falls, so swapped or shifted histories would show: entry
        // 280 is 0.25 for the input and 0.75 for the wet signal.
        shown.display.inputLevels[i] = (float) i / 1120.0f;
        shown.display.wetLevels[i] = 1.0f - (float) i / 1120.0f;
    }
    shown.display.head = 777;
    // The canvas still has its starting values here, so the copy is made by timerCallback and not
    // when the display state is written.
    EXPECT_EQ (canvas.displayHead, 0);
    EXPECT_EQ (canvas.inputLevelHistory[500], 0.0f);

    editor.timerCallback();
    EXPECT_EQ (canvas.displayHead, 777);
    for (size_t i = 0; i < 1120; ++i)
    {
        ASSERT_EQ (canvas.inputLevelHistory[i], (float) i / 1120.0f) << i;
        ASSERT_EQ (canvas.wetLevelHistory[i], 1.0f - (float) i / 1120.0f) << i;
    }
    EXPECT_TRUE (editor.isTimerRunning());
    EXPECT_EQ (editor.getTimerInterval(), 16);
}

TEST_F (EditorTest, ZoomStepsTheWindowBetween0Point8And2)
{
    auto window = openEditor();
    auto& editor = inner (*window);
    auto& zoomIn = childAt<Vandrell_ShapeButton> (editor, { 596, 316, 20, 20 });
    auto& zoomOut = childAt<Vandrell_ShapeButton> (editor, { 0, 0, 20, 20 });
    window->setTopLeftPosition (40, 30);

    struct Step
    {
        juce::Button* button;
        int width, height;
        float scale;
    };
    // Each click moves the factor by 0.2 within 0.8 to 2.0, and sizes are cut to whole pixels: 616
    // x 1.8 = 1108.8 gives 1108. The doubled rows click once more at a limit, where nothing may
    // change. The next opposite click then lands one full step inside, so surplus clicks are not
    // counted up. The rows build on each other and have to stay in order.
    const Step steps[] = {
        { &zoomIn, 739, 403, 1.2f },
        { &zoomIn, 862, 470, 1.4f },
        { &zoomIn, 985, 537, 1.6f },
        { &zoomIn, 1108, 604, 1.8f },
        { &zoomIn, 1232, 672, 2.0f },
        { &zoomIn, 1232, 672, 2.0f },
        { &zoomOut, 1108, 604, 1.8f },
        { &zoomOut, 985, 537, 1.6f },
        { &zoomOut, 862, 470, 1.4f },
        // Back at 1.0 exactly, not a float step below it (which would truncate to 615 by 335).
        { &zoomOut, 739, 403, 1.2f },
        { &zoomOut, 616, 336, 1.0f },
        { &zoomOut, 492, 268, 0.8f },
        { &zoomOut, 492, 268, 0.8f },
        { &zoomIn, 616, 336, 1.0f },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (juce::String (step.width) + " by " + juce::String (step.height));
        click (*step.button);
        EXPECT_EQ (window->getBounds(), juce::Rectangle<int> (40, 30, step.width, step.height));
        EXPECT_TRUE (window->isVisible());

        // The inner editor keeps its layout and is scaled as a whole.
        EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 616, 336));
        const auto transform = editor.getTransform();
        EXPECT_NEAR (transform.mat00, step.scale, 1.0e-5f);
        EXPECT_NEAR (transform.mat11, step.scale, 1.0e-5f);
        EXPECT_EQ (transform.mat01, 0.0f);
        EXPECT_EQ (transform.mat02, 0.0f);
        EXPECT_EQ (transform.mat12, 0.0f);

        // The zoom-in button stays in the bottom-right corner.
        const auto corner = window->getLocalArea (&zoomIn, zoomIn.getLocalBounds().toFloat());
        // The corner is measured before sizes are cut to whole pixels: at 1.2 the button ends at
        // 739.2 while the window is 739 wide, so a fraction of a pixel lies outside.
        EXPECT_NEAR (corner.getRight(), 616.0f * step.scale, 1.0e-3f);
        EXPECT_NEAR (corner.getBottom(), 336.0f * step.scale, 1.0e-3f);
    }
}

TEST_F (EditorTest, WindowPaintsTheBackgroundBehindTheControls)
{
    auto window = openEditor();
    const auto image = snapshotOf (*window);
    // Both points are clear of the children: (300, 330) lies below the labels, which end at y 311,
    // and (5, 100) lies left of the canvas, which starts at x 28.
    EXPECT_EQ (image.getPixelAt (300, 330), Colours::background);
    EXPECT_EQ (image.getPixelAt (5, 100), Colours::background);
    // The Swing knob's blue disc at its centre.
    EXPECT_EQ (image.getPixelAt (133, 255), Colours::blue);
}

namespace
{
juce::File settingsFile (const TemporaryHome& home)
{
    return home.getFolder().getChildFile ("Vandrell/Quobble v2/Quobble v2.settings");
}

void writeSettings (const TemporaryHome& home, const juce::String& content)
{
    const auto file = settingsFile (home);
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    // The last argument keeps line feeds as they are. By default replaceWithText writes CR LF, and
    // the tests that compare the file with the text they wrote would fail.
    ASSERT_TRUE (file.replaceWithText (content, false, false, "\n"));
}

juce::String storedScale (const TemporaryHome& home)
{
    const auto xml = juce::parseXML (settingsFile (home));
    if (xml == nullptr)
        return "(unreadable)";
    for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
        if (value->getStringAttribute ("name") == "EditorScale")
            return value->getStringAttribute ("val");
    return "(absent)";
}
} // namespace

TEST_F (EditorTest, ZoomIsStoredAndUsedByEveryEditorOpenedAfterwards)
{
    auto window = openEditor();
    EXPECT_FALSE (settingsFile (home).exists()); // opening alone writes nothing

    auto& zoomIn = childAt<Vandrell_ShapeButton> (inner (*window), { 596, 316, 20, 20 });
    click (zoomIn);
    click (zoomIn);
    EXPECT_EQ (window->getWidth(), 862);
    EXPECT_NEAR (storedScale (home).getDoubleValue(), 1.4, 1.0e-6);

    // An editor that is already open keeps its size.
    auto second = openEditor();
    EXPECT_EQ (second->getBounds().getWidth(), 862);
    click (childAt<Vandrell_ShapeButton> (inner (*second), { 0, 0, 20, 20 }));
    EXPECT_EQ (window->getWidth(), 862);
    second.reset();
    window.reset();

    // Another instance reads the file anew.
    VandrellTemplateAudioProcessor another;
    // The zoom-out in the second window was the last click, so the file holds 1.2 and not the
    // first window's 1.4. The fixture's processor is still alive, so the value was saved without
    // waiting for its destruction.
    VandrellTemplateAudioProcessorEditor reopened (another);
    EXPECT_EQ (reopened.getBounds(), juce::Rectangle<int> (0, 0, 739, 403));
    EXPECT_NEAR (inner (reopened).getTransform().mat00, 1.2f, 1.0e-6f);
}

TEST_F (EditorTest, StoredFactorIsClampedOnReadingAndTheFileKeepsIt)
{
    struct Case
    {
        const char* stored;
        int width, height;
    };
    // The factor is held between 0.8 and 2.0, so 5.0 opens at 2.0 and -3 at 0.8. NaN has a row of
    // its own because it fails every ordered comparison and would slip through a plain clamp; it
    // has to end at the lower limit too.
    const Case cases[] = {
        { "1.4", 862, 470 }, { "5.0", 1232, 672 }, { "2.0", 1232, 672 }, { "0.5", 492, 268 },
        { "0.8", 492, 268 }, { "-3", 492, 268 },   { "wide", 492, 268 }, // text reads as 0
        { "nan", 492, 268 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        const auto content =
            juce::String (
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"EditorScale\" val=\"")
            + c.stored + "\"/>\n</PROPERTIES>\n";
        writeSettings (home, content);

        VandrellTemplateAudioProcessor fresh;
        VandrellTemplateAudioProcessorEditor window (fresh);
        EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (0, 0, c.width, c.height));
        EXPECT_EQ (inner (window).getBounds(), juce::Rectangle<int> (0, 0, 616, 336));
        // The limits apply to the factor in use, not to the stored one: after opening at 2.0 the
        // file still says 5.0.
        EXPECT_EQ (settingsFile (home).loadFileAsString(), content);
    }
}

TEST_F (EditorTest, AnUnreadableSettingsFileOpensAt1AndIsNeverOverwritten)
{
    const juce::String garbage ("\x01\x02 not a settings file");
    writeSettings (home, garbage);

    VandrellTemplateAudioProcessor fresh;
    VandrellTemplateAudioProcessorEditor window (fresh);
    // A readable file with a senseless factor opens at 0.8, but one that cannot be parsed counts
    // as holding no factor and gives 1.0.
    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (0, 0, 616, 336));

    click (childAt<Vandrell_ShapeButton> (inner (window), { 596, 316, 20, 20 }));
    // Zooming still works in this window; only the saving is left out.
    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (0, 0, 739, 403));
    EXPECT_EQ (settingsFile (home).loadFileAsString(), garbage);
}

TEST_F (EditorTest, AtZoom2AKnobTakes800ScreenPixelsForFullTravel)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (scripts/test provides one with Xvfb)";

    writeSettings (home, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"EditorScale\" "
                         "val=\"2.0\"/>\n</PROPERTIES>\n");
    VandrellTemplateAudioProcessor fresh;
    fresh.parameters.getParameter (kParameter_Scatter)->setValueNotifyingHost (0.0f);
    VandrellTemplateAudioProcessorEditor window (fresh);
    ASSERT_EQ (window.getBounds(), juce::Rectangle<int> (0, 0, 1232, 672));
    window.addToDesktop (0);
    window.setVisible (true);
    // Events sent to the peer take JUCE's own path from window to component, including the
    // conversion through the editor's scale. Events handed straight to the knob would bypass the
    // step this test is about. A component has a peer only while it is on the desktop, hence the
    // need for a display.
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);

    // The Scatter knob's centre (437, 249) sits at (874, 498) on screen.
    const auto send = [&] (float y, juce::ModifierKeys modifiers)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, { 874.0f, y }, modifiers,
                                juce::MouseInputSource::defaultPressure, 0.0f, juce::Time::currentTimeMillis());
    };
    const juce::ModifierKeys held (juce::ModifierKeys::leftButtonModifier);
    // A move without buttons comes first, then the press at the same place. Twenty moves of 20
    // pixels lead from 498 up to 98, and the last call releases there, 400 pixels above the press.
    send (498.0f, {});
    send (498.0f, held);
    for (float y = 478.0f; y >= 98.0f; y -= 20.0f)
        send (y, held);
    send (98.0f, {});

    // 400 screen pixels are 200 of the editor's own: half the travel.
    EXPECT_NEAR (fresh.parameters.getParameter (kParameter_Scatter)->getValue(), 0.5f, 1.0e-4f);
    window.removeFromDesktop();
}

TEST_F (EditorTest, TicksRepaintNothingWhileTheDisplayStateStandsStill)
{
    EditorOnDisplay shown (processor);
    auto& editor = shown.editor;
    shown.display.head = 290;
    editor.timerCallback(); // the tempo readout appears, the playhead moves
    // Created after the settling tick, whose own repaints would otherwise be counted.
    const RepaintRecorder recorder (editor);

    // A second of ticks with nothing new from the engine.
    for (int tick = 0; tick < 63; ++tick)
        editor.timerCallback();
    // 63 ticks at 16 ms make 1008 ms.
    EXPECT_EQ (recorder.requests, 0);

    // A moved playhead and one new level repaint a strip of the display, nothing else.
    shown.display.head = 300;
    shown.display.wetLevels[299] = 0.8f;
    editor.timerCallback();
    EXPECT_GT (recorder.requests, 0);
    const auto canvasBounds = juce::Rectangle<int> (28, 60, 561, 140);
    // A repaint of the tempo readout or of a knob would stretch the bounds beyond the canvas and
    // fail here. The width limit, 30 of 561 pixels, rules out repainting the whole canvas.
    EXPECT_TRUE (canvasBounds.contains (recorder.areas.getBounds())) << recorder.areas.getBounds().toString();
    EXPECT_LT (recorder.areas.getBounds().getWidth(), 30);
}
