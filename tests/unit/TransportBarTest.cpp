// The app's transport bar in the plug-in's theme: its colours, fonts and controls, and the tempo
// worked as the plug-in's values are.
#include "app/TransportBar.h"
#include "editor/Theme.h"
#include "support/Display.h"
#include "support/MessagePump.h"
#include "support/MouseEvents.h"
#include "support/Pixels.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace vandrell;

namespace
{
// Whether a pixel is the background, or one of the theme's colours drawn over it at some coverage
// (the edges of text and rings).
bool isThemeColourOverBackground (juce::Colour pixel)
{
    const auto background = Colours::background;
    // Only these four colours are accepted, so a pixel in another of the theme's colours, such as
    // its red, counts as foreign to the bar.
    for (const auto& colour : { Colours::white, Colours::grey, Colours::dark, Colours::blue })
    {
        const int channels[3][2] = { { colour.getRed(), background.getRed() },
                                     { colour.getGreen(), background.getGreen() },
                                     { colour.getBlue(), background.getBlue() } };
        const int values[3] = { pixel.getRed(), pixel.getGreen(), pixel.getBlue() };
        // The coverage from the channel where the colour differs most from the background.
        int widest = 0;
        // The widest channel gives the least rounding error when dividing. With a background of 40
        // and a colour of 200 in that channel, a pixel value of 120 gives a coverage of 80 / 160 =
        // 0.5.
        for (int c = 1; c < 3; ++c)
            if (std::abs (channels[c][0] - channels[c][1]) > std::abs (channels[widest][0] - channels[widest][1]))
                widest = c;
        const auto span = channels[widest][0] - channels[widest][1];
        // A span of 0 means the colour equals the background in every channel. Coverage 0 avoids
        // the division and leaves only pixels near the background to match.
        const auto coverage = span == 0 ? 0.0 : (double) (values[widest] - channels[widest][1]) / span;
        // Coverage must lie between none and full, with 2% of slack for rounding. Without this
        // limit, a pixel beyond the colour on the same straight line would match too.
        if (coverage < -0.02 || coverage > 1.02)
            continue;
        auto matches = true;
        // All three channels must agree on the one coverage, within 4 levels of 255. This rejects
        // a pixel that fits in the widest channel but has another hue.
        for (int c = 0; c < 3; ++c)
            matches = matches
                      && std::abs (values[c] - (channels[c][1] + coverage * (channels[c][0] - channels[c][1]))) <= 4.0;
        if (matches)
            return true;
    }
    return false;
}

// A transport and the bar that drives it, laid out and filled with text but not yet on the
// desktop. Tests that need a real window add it themselves.
struct Bar
{
    Bar()
    {
        // The pixel checks use fixed positions, such as x = 610, so they depend on this width.
        bar.setSize (616, TransportBar::kHeight);
        bar.setSourceName ("Built-in pattern");
        // The status needs some text, or the check for grey pixels in its label would find none.
        bar.setStatus ("No audio output is available; export still works.");
    }

    // Declared before the bar, which is constructed with it: members are built in this order and
    // destroyed in reverse, so the transport exists for the bar's whole life.
    Transport transport;
    TransportBar bar { transport };
};
} // namespace

TEST (TransportBar, IsDrawnInTheColoursAndFontsOfThePluginsWindow)
{
    Bar fixture;
    auto& bar = fixture.bar;
    // Loop is on while Live input keeps its initial state, so one snapshot shows a switch both
    // ways. No notification is sent, as only the look matters here.
    bar.loopButton.setToggleState (true, juce::dontSendNotification);
    const auto image = snapshotOf (bar);

    EXPECT_EQ (image.getPixelAt (610, 10), Colours::background);
    EXPECT_EQ (image.getPixelAt (300, TransportBar::kHeight - 1), Colours::dark) << "the line above the window";

    int strange = 0;
    juce::String firstStrange;
    // Scans every pixel. The count rises only for foreign pixels, and the post-increment is 0 just
    // once, so the message names the first one met, row by row from the top.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (! isThemeColourOverBackground (image.getPixelAt (x, y)) && strange++ == 0)
                firstStrange = image.getPixelAt (x, y).toDisplayString (false) + " at " + juce::String (x) + ", "
                               + juce::String (y);
    EXPECT_EQ (strange, 0) << "pixels in colours the theme does not have, first " << firstStrange;

    // The captions in the theme's white, the loop's ring filled in its blue, the status in grey.
    const auto contains = [&] (juce::Rectangle<int> area, juce::Colour colour)
    {
        // One close pixel anywhere in the area is enough; the right and bottom edges are
        // exclusive.
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (closeColours (image.getPixelAt (x, y), colour))
                    return true;
        return false;
    };
    EXPECT_TRUE (contains (bar.playButton.getBounds(), Colours::white));
    EXPECT_TRUE (contains (bar.tempoField.getBounds(), Colours::white));
    EXPECT_TRUE (contains (bar.tempoField.getBounds(), Colours::dark)) << "the field's outline";
    EXPECT_TRUE (contains (bar.loopButton.getBounds(), Colours::blue));
    EXPECT_TRUE (contains (bar.statusLabel.getBounds(), Colours::grey));
    // A switch's ring is filled while on: Loop is, Live input is not.
    const auto dotCentre = [] (juce::Component& c)
    { return c.getPosition() + juce::Point<int> (13, c.getHeight() / 2); };
    // The centre lies 13 pixels from the button's left edge, at half its height. It is compared
    // exactly, since a filled ring has no blended edge there.
    EXPECT_EQ (image.getPixelAt (dotCentre (bar.loopButton).x, dotCentre (bar.loopButton).y), Colours::blue);
    EXPECT_EQ (image.getPixelAt (dotCentre (bar.liveInputButton).x, dotCentre (bar.liveInputButton).y),
               Colours::background);
    // The switch that is off still shows blue, in its outline, although its centre is plain
    // background.
    EXPECT_TRUE (contains (bar.liveInputButton.getBounds(), Colours::blue));

    EXPECT_EQ (bar.tempoField.getFont(), Fonts::title());
    EXPECT_EQ (bar.sourceLabel.getFont(), Fonts::title());
    EXPECT_EQ (bar.statusLabel.getFont(), Fonts::title());
    EXPECT_EQ (bar.positionLabel.getFont(), Fonts::time());
    for (auto* button : { &bar.playButton, &bar.openButton, &bar.exportButton, &bar.audioButton })
    {
        EXPECT_EQ (button->findColour (buttonColourId), Colours::white);
        // The buttons can be reached by keyboard, but a mouse click must not take the focus.
        EXPECT_TRUE (button->getWantsKeyboardFocus());
        EXPECT_FALSE (button->getMouseClickGrabsKeyboardFocus());
        EXPECT_TRUE (button->getTooltip().isNotEmpty());
    }
}

// The tempo as the plug-in's knobs work: 400 pixels for the whole range (Shift 20 times finer),
// Alt-click to the default, their keys; typed after a click, Return takes it and Escape does not.
TEST (TransportBar, TheTempoIsDraggedKeyedAndTypedAsThePluginsValues)
{
    // Builds a press of any key, not just Up. The text character is 0, so the field can go only by
    // key code and modifiers.
    const auto up = [] (int code, juce::ModifierKeys mods = {}) { return juce::KeyPress (code, mods, 0); };
    const auto shift = juce::ModifierKeys::shiftModifier;
    // One way of working the field: it starts at the first tempo, the action runs, and the field
    // and the transport must both end at the expected one.
    struct Case
    {
        const char* name;
        double from;
        std::function<void (TempoField&)> act;
        double expected;
    };
    // The range is 20 to 300 BPM, so 400 pixels cover 280 and one pixel is 0.7. From 120, 400
    // pixels up would reach 400 and is held at 300; 100 down gives 120 - 70 = 50; 20 up with Shift
    // gives 14 / 20 = 0.7, so 120.7.
    const Case cases[] = {
        { "a drag of 400 pixels up", 120.0, [] (TempoField& f) { SyntheticMouse (f).dragFrom (40.0f, 12.0f, 400.0f); },
          300.0 },
        { "a drag of 100 pixels down", 120.0,
          [] (TempoField& f) { SyntheticMouse (f).dragFrom (40.0f, 12.0f, -100.0f, {}, 7.0f); }, 50.0 },
        { "a drag of 20 pixels up with Shift", 120.0,
          [=] (TempoField& f) { SyntheticMouse (f).dragFrom (40.0f, 12.0f, 20.0f, shift); }, 120.7 },
        { "an Alt-click", 87.5,
          [] (TempoField& f)
          {
              SyntheticMouse mouse (f);
              // The reset to 120 must survive a drag in the same press: 50 pixels at 0.7 each
              // would otherwise move the tempo by 35.
              mouse.press (40.0f, 12.0f, juce::ModifierKeys::altModifier);
              mouse.dragBy (50.0f);
              mouse.release();
          },
          120.0 },
        { "Up", 120.0, [=] (TempoField& f) { f.keyPressed (up (juce::KeyPress::upKey)); }, 121.0 },
        { "Shift+Down", 120.0, [=] (TempoField& f) { f.keyPressed (up (juce::KeyPress::downKey, shift)); }, 119.9 },
        { "Page Up", 295.0, [=] (TempoField& f) { f.keyPressed (up (juce::KeyPress::pageUpKey)); }, 300.0 },
        { "Home", 120.0, [=] (TempoField& f) { f.keyPressed (up (juce::KeyPress::homeKey)); }, 20.0 },
        { "End", 120.0, [=] (TempoField& f) { f.keyPressed (up (juce::KeyPress::endKey)); }, 300.0 },
        { "Delete", 64.0, [=] (TempoField& f) { f.keyPressed (up (juce::KeyPress::deleteKey)); }, 120.0 },
        { "96.5 typed and Return", 120.0,
          [] (TempoField& f)
          {
              SyntheticMouse (f).dragFrom (40.0f, 12.0f, 0.0f); // a click
              auto* editor = f.getCurrentTextEditor();
              // A failed assert returns from this lambda only, so the checks after the action
              // still run for the case.
              ASSERT_NE (editor, nullptr);
              EXPECT_EQ (editor->getText(), "120.0");
              editor->setText ("96.5");
              editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
              // The editor may close only once messages are handled, so the loop is pumped until
              // it is gone and the value can be read.
              EXPECT_TRUE (pumpMessagesUntil ([&] { return f.getCurrentTextEditor() == nullptr; }));
          },
          96.5 },
        { "200 typed and Escape", 120.0,
          [] (TempoField& f)
          {
              // Return pressed on the field itself opens the editor, the keyboard's counterpart to
              // the click above.
              f.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
              auto* editor = f.getCurrentTextEditor();
              ASSERT_NE (editor, nullptr);
              editor->setText ("200");
              editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
              EXPECT_TRUE (pumpMessagesUntil ([&] { return f.getCurrentTextEditor() == nullptr; }));
          },
          120.0 },
        { "a screen reader's value", 120.0,
          [] (TempoField& f) { f.createAccessibilityHandler()->getValueInterface()->setValueAsString ("140"); },
          140.0 },
    };
    // Typing happens in a field on the screen.
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (scripts/test provides one with Xvfb)";
    // Each case gets a fresh bar on the desktop, so no tempo or open editor carries over to the
    // next.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Bar fixture;
        fixture.bar.addToDesktop (0);
        fixture.bar.setVisible (true);
        std::vector<double> told;
        fixture.bar.onTempoChanged = [&] (double bpm) { told.push_back (bpm); };
        fixture.bar.tempoField.setTempo (c.from, juce::sendNotificationSync);
        fixture.transport.setTempo (c.from);
        // Setting the starting tempo may itself notify, so those calls are dropped and the list
        // holds only what the action causes.
        told.clear();

        c.act (fixture.bar.tempoField);
        EXPECT_NEAR (fixture.bar.tempoField.getTempo(), c.expected, 1.0e-9);
        EXPECT_NEAR (fixture.transport.getTempo(), c.expected, 1.0e-9);
        EXPECT_EQ (fixture.bar.tempoField.getText(), tempoText (c.expected));
        // A drag can report several tempos on its way, so only the last one has to match. Where
        // the tempo ends as it began, as with Escape, no call at all is allowed: the typed 200
        // must not get out even briefly.
        if (c.expected != c.from)
        {
            ASSERT_FALSE (told.empty());
            EXPECT_NEAR (told.back(), c.expected, 1.0e-9);
        }
        else
            EXPECT_TRUE (told.empty());
        fixture.bar.removeFromDesktop();
    }

    // What assistive technology reads.
    Bar fixture;
    // The handler belongs to a new bar that no case has touched, so the value read below is the
    // initial tempo, with its unit.
    const auto handler = fixture.bar.tempoField.createAccessibilityHandler();
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::slider);
    EXPECT_EQ (handler->getTitle(), "Tempo");
    EXPECT_EQ (handler->getValueInterface()->getCurrentValueAsString(), "120.0 BPM");
    EXPECT_EQ (handler->getValueInterface()->getRange().getMinimumValue(), 20.0);
    EXPECT_EQ (handler->getValueInterface()->getRange().getMaximumValue(), 300.0);
}
