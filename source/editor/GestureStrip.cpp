/*
 * Plays and displays the twelve gesture keys and edits the settings of how notes play. Mouse,
 * computer keyboard and assistive technology each mark a key as held with a bit of their own; the
 * first holder makes the strip send a press to the GestureKeyboard and the last one to leave makes
 * it send the release. Light travels the other way: the strip's show() receives the engine's bits
 * and sets which keys and lane bars are lit, so a key can be held here before it lights. Settings
 * are written to the GestureKeyboard, read back and then spread over keys, buttons and legend from
 * the copy in `shown`.
 */
#include "editor/GestureStrip.h"

#include "editor/ColumnLayout.h"
#include "editor/GestureTexts.h"
#include "editor/SwitchKeys.h"
#include "editor/Theme.h"

namespace vandrell
{
namespace
{
// The rows stack without overlap: keys end at 60, lane bars cover 64 to 67, settings 76 to 98 and
// captions 98 to 116, inside the strip's height of 120.
constexpr int kSettingsTop = 76;
constexpr int kSettingsHeight = 22;
constexpr int kCaptionTop = 98;
constexpr int kCaptionHeight = 18;
constexpr int kLegendLeft = 318;

// Presents a key as a button that latches, since an assistive press is a single action with no
// release of its own.
class KeyAccessibility : public juce::AccessibilityHandler
{
public:
    explicit KeyAccessibility (Vandrell_GestureKey& keyToUse)
        : juce::AccessibilityHandler (
            keyToUse, juce::AccessibilityRole::button,
            juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press,
                                                    [&keyToUse]
                                                    {
                                                        // Only the assistant's bit is tested, so a key the
                                                        // mouse holds gains a second holder here and stays
                                                        // down when the mouse lets go.
                                                        if (keyToUse.isHeldBy (Vandrell_GestureKey::assistant))
                                                            keyToUse.letGo (Vandrell_GestureKey::assistant);
                                                        else
                                                            keyToUse.hold (Vandrell_GestureKey::assistant);
                                                    })),
          key (keyToUse)
    {}

    juce::String getDescription() const override { return "A press holds the key down until the next press"; }
    juce::String getHelp() const override { return key.getTooltip(); }

    juce::AccessibleState getCurrentState() const override
    {
        // The checked state reports the assistant's own latch, not whether the key is down for
        // another holder or lit by the engine.
        auto state = juce::AccessibilityHandler::getCurrentState().withCheckable();
        return key.isHeldBy (Vandrell_GestureKey::assistant) ? state.withChecked() : state;
    }

private:
    Vandrell_GestureKey& key;
};

// The range counts both ends: with twelve gestures, a base note of 36 gives 36 to 47.
juce::String legendText (int baseNote)
{
    const auto last = baseNote + kGestureCount - 1;
    const juce::String dash (juce::CharPointer_UTF8 ("\xe2\x80\x93"));
    return "Notes " + juce::String (baseNote) + dash + juce::String (last) + " (" + noteName (baseNote) + dash
           + noteName (last) + ") play the keys; " + kMiddleCText
           + ".\nVelocity sets the mix of Hold and the rolls, the chance of Rev, how far Pitch bends and how deep "
             "Tone sweeps.";
}
} // namespace

// Lanes other than Hold and the rolls fall to the default and share orange.
juce::Colour laneColour (int lane)
{
    switch (lane)
    {
        case GestureLanes::hold: return Colours::yellow;
        case GestureLanes::roll: return Colours::blue;
        default: return Colours::orange;
    }
}

Vandrell_GestureKey::Vandrell_GestureKey (Vandrell_GestureStrip& stripToPlay, int gestureToPlay)
    : strip (stripToPlay),
      gesture (gestureToPlay)
{
    // Gives the key a valid note and texts from the start; the strip replaces the default with the
    // instance's base note at the end of its constructor.
    setBaseNote (GestureSettings::kDefaultBaseNote);
}

// A press is sent only on the step from no holder to one. With the mouse (1) and Space (2) both
// holding, `holders` is 3, and the second to arrive sends nothing.
void Vandrell_GestureKey::hold (Holder holder)
{
    const auto wasUp = holders == 0;
    holders |= holder;
    if (wasUp)
    {
        strip.keyGoesDown (gesture);
        repaint();
    }
}

void Vandrell_GestureKey::letGo (Holder holder)
{
    // Letting go without holding does nothing, so callers such as focusLost need not check first
    // and no release goes out without its press.
    if ((holders & holder) == 0)
        return;
    holders &= ~(unsigned) holder;
    // From 3, the mouse's release leaves 2 and the key stays down; clearing that last bit sends
    // the release.
    if (holders == 0)
    {
        strip.keyGoesUp (gesture);
        repaint();
    }
}

void Vandrell_GestureKey::setLit (bool shouldBeLit)
{
    // The strip calls this for each key at every update, so an unchanged state must not cost a
    // repaint.
    if (lit == shouldBeLit)
        return;
    lit = shouldBeLit;
    repaint();
}

void Vandrell_GestureKey::setBaseNote (int baseNote)
{
    note = baseNote + gesture;
    refreshTexts();
}

void Vandrell_GestureKey::setLetter (const juce::String& newLetter)
{
    letter = newLetter;
    refreshTexts();
}

void Vandrell_GestureKey::refreshTexts()
{
    // The base note is not stored but worked back from the note: gesture 3 on note 39 gives 36.
    // This holds only once setBaseNote has run, which the constructor sees to.
    const auto baseNote = note - gesture;
    setTooltip (gestureHelp (gesture, baseNote) + (letter.isEmpty() ? "" : " (key " + letter + ")"));
    setTitle (gestureKeyTitle (gesture, baseNote));
    repaint();
}

void Vandrell_GestureKey::paint (juce::Graphics& g)
{
    const auto colour = laneColour (laneOf (gesture));
    // The inset of 1.5 leaves room for half of the thickest outline, 1.25 pixels, so its edge is
    // not clipped.
    const auto box = getLocalBounds().toFloat().reduced (1.5f);
    g.setColour (lit ? colour : colour.withAlpha (0.15f));
    g.fillRoundedRectangle (box, 4.0f);
    g.setColour (colour);
    g.drawRoundedRectangle (box, 4.0f, isHeld() ? 2.5f : 1.0f);

    const auto width = (float) getWidth();
    const auto& text = gestureText (gesture);
    const juce::String name (text.label);
    const auto& nameFont = Fonts::parameter();
    g.setFont (nameFont);
    g.setColour (lit ? Colours::background : colour);
    const auto isPitch = gesture == (int) Gesture::pitchDown || gesture == (int) Gesture::pitchUp;
    if (isPitch)
    {
        // The font has no arrows: the direction is drawn after the name.
        const auto nameWidth = nameFont.getStringWidthFloat (name);
        // The 8 pixels are a gap of 5 up to the arrow's axis and half its 6-pixel head, which
        // centres name and arrow as one. In a key 44 wide, a name of 20 starts at 8, the axis is
        // at 33 and the head ends at 36, leaving 8 on both sides.
        const auto left = (width - nameWidth - 8.0f) / 2.0f;
        g.drawText (name, juce::Rectangle<float> (left, 4.0f, nameWidth + 1.0f, 16.0f),
                    juce::Justification::centredLeft, false);
        const auto x = left + nameWidth + 5.0f;
        const auto down = gesture == (int) Gesture::pitchDown;
        juce::Path arrow;
        // The head sits at the line's end, so swapping the two heights turns the arrow round.
        arrow.addArrow ({ x, down ? 7.0f : 17.0f, x, down ? 17.0f : 7.0f }, 1.5f, 6.0f, 4.0f);
        g.fillPath (arrow);
    }
    else
    {
        g.drawText (name, juce::Rectangle<float> (0.0f, 4.0f, width, 16.0f), juce::Justification::centred, false);
    }

    g.setFont (Fonts::label());
    g.setColour (lit ? Colours::background : Colours::white);
    g.drawText (noteText (note), juce::Rectangle<float> (0.0f, 20.0f, width, 14.0f), juce::Justification::centred,
                false);

    if (letter.isNotEmpty())
    {
        g.setFont (Fonts::section());
        g.setColour (lit ? Colours::background : Colours::grey);
        g.drawText (letter, juce::Rectangle<float> (0.0f, 34.0f, width, 15.0f), juce::Justification::centred, false);
    }
}

// JUCE sends the drag and the release to the component where the press began, even over another
// key. The strip therefore keeps track of which key the mouse plays.
void Vandrell_GestureKey::mouseDown (const juce::MouseEvent&) { strip.pointerDown (*this); }

void Vandrell_GestureKey::mouseDrag (const juce::MouseEvent& event)
{
    // The event's position is relative to this key and has to be converted before the strip can
    // find the key under it.
    strip.pointerMoved (event.getEventRelativeTo (&strip).getPosition());
}

void Vandrell_GestureKey::mouseUp (const juce::MouseEvent&) { strip.pointerUp(); }

// Only the press arrives here; the release is noticed in keyStateChanged. Returning true keeps the
// key press from travelling on to the parent components.
bool Vandrell_GestureKey::keyPressed (const juce::KeyPress& key)
{
    if (! isToggleKey (key))
        return false;
    // A held key repeats its press: the key is down already.
    hold (keyboard);
    return true;
}

bool Vandrell_GestureKey::keyStateChanged (bool)
{
    // The callback does not say which key changed, so the current state is asked. With Space and
    // Return both down, releasing one keeps the gesture held.
    if (isHeldBy (keyboard) && ! juce::KeyPress::isKeyCurrentlyDown (juce::KeyPress::spaceKey)
        && ! juce::KeyPress::isKeyCurrentlyDown (juce::KeyPress::returnKey))
        letGo (keyboard);
    // Other keys' changes are left to the window.
    return false;
}

void Vandrell_GestureKey::focusLost (juce::Component::FocusChangeType cause)
{
    // Once the focus is elsewhere, this key is no longer told of Space or Return going up, and the
    // note would hang. Holds by the mouse or the assistant are unaffected.
    letGo (keyboard);
    WithFocusRing<juce::Component>::focusLost (cause);
}

std::unique_ptr<juce::AccessibilityHandler> Vandrell_GestureKey::createAccessibilityHandler()
{
    return std::make_unique<KeyAccessibility> (*this);
}

Vandrell_GestureStrip::Vandrell_GestureStrip (GestureKeyboard& keyboardToPlay, int width)
    : keyboard (keyboardToPlay),
      baseNote (0, GestureSettings::kHighestBaseNote, GestureSettings::kDefaultBaseNote)
{
    setSize (width, kHeight);

    for (int g = 0; g < kGestureCount; ++g)
    {
        auto& key = *(keys[(std::size_t) g] = std::make_unique<Vandrell_GestureKey> (*this, g));
        key.setBounds (kLeft + g * kKeyStep, kKeyTop, kKeyWidth, kKeyHeight);
        addAndMakeVisible (key);
    }

    baseNote.setTitle ("Base note");
    baseNote.setTooltip ("Base note: the note of Hold; the eleven notes above it play the other keys");
    baseNote.setBounds (kLeft, kSettingsTop, 112, kSettingsHeight);
    // The quantised flag is read when the note changes, not when the callback is made, so a step
    // of the base note keeps the current timing.
    baseNote.onChange = [this] (int note) { changeSettings ({ note, shown.quantised }); };
    addAndMakeVisible (baseNote);
    baseNoteLabel.setText ("Base note", juce::dontSendNotification);
    setUpLabel (baseNoteLabel, Fonts::parameter(), juce::Justification::centred, Colours::grey);
    baseNoteLabel.setBounds (kLeft, kCaptionTop, 112, kCaptionHeight);
    addAndMakeVisible (baseNoteLabel);

    // One pass sets up both timing buttons from a row of button, left edge, width, caption and
    // tip. The two tuples must have identical types for the braces to form one list.
    for (auto [button, x, buttonWidth, caption, tip] :
         { std::tuple (&quantisedButton, 150, 76, "Quantised",
                       "Quantised: a roll starts on the next step of its own grid; other gestures start, and every "
                       "gesture ends, on the next sub-step"),
           std::tuple (&atTheNoteButton, 226, 84, "At the note",
                       "At the note: gestures start and end at the note itself, and a sub-step starts there") })
    {
        button->setCaption (caption);
        button->setTitle (caption);
        button->setTooltip (tip);
        button->setToggleable (true);
        // Sharing a group id within the same parent makes the two exclusive: turning one on turns
        // the other off.
        button->setRadioGroupId (1, juce::dontSendNotification);
        button->setColour (buttonDownColourId, Colours::grey);
        button->setBounds (x, kSettingsTop, buttonWidth, kSettingsHeight);
        button->addListener (this);
        addAndMakeVisible (button);
    }
    timingLabel.setText ("Timing", juce::dontSendNotification);
    setUpLabel (timingLabel, Fonts::parameter(), juce::Justification::centred, Colours::grey);
    timingLabel.setBounds (150, kCaptionTop, 160, kCaptionHeight);
    addAndMakeVisible (timingLabel);

    setUpLabel (legend, Fonts::label(), juce::Justification::centredLeft, Colours::grey);
    // At a width of 616 the legend is 271 wide and ends at 589, flush with the right edge of the
    // last key; its bottom, at 116, matches the captions.
    legend.setBounds (kLegendLeft, kSettingsTop - 6, width - kLegendLeft - 27, 46);
    // Stops the label from squeezing its text horizontally to make it fit.
    legend.setMinimumHorizontalScale (1.0f);
    addAndMakeVisible (legend);

    // Comes last because it writes to the keys, the buttons and the legend, which must exist by
    // then. It only displays, so opening the strip does not count as a change of the settings.
    showSettings (keyboard.getSettings());
}

// Releases go straight to the GestureKeyboard, one per held key however many holders it has, so
// that object must outlive the strip.
Vandrell_GestureStrip::~Vandrell_GestureStrip()
{
    // A key held as the strip closes would otherwise stay down.
    for (auto& key : keys)
        if (key->isHeld())
            keyGoesUp (key->getGesture());
    quantisedButton.removeListener (this);
    atTheNoteButton.removeListener (this);
}

void Vandrell_GestureStrip::show (std::uint32_t keysDown, std::uint32_t lanesPlaying)
{
    for (auto& key : keys)
        key->setLit ((keysDown >> key->getGesture()) & 1u);

    // The exclusive or leaves the lanes that differ: going from 011 to 110 gives 101, so lanes 0
    // and 2 are repainted and lane 1 is not.
    const auto changed = lanesPlaying ^ lanesShown;
    lanesShown = lanesPlaying;
    for (int lane = 0; lane < GestureLanes::count; ++lane)
        if ((changed >> lane) & 1u)
            repaint (laneBar (lane));
}

void Vandrell_GestureStrip::refreshSettings()
{
    const auto settings = keyboard.getSettings();
    // Comparing with `shown` makes this cheap to call often. The new settings are displayed but
    // not written back to where they came from.
    if (settings.baseNote != shown.baseNote || settings.quantised != shown.quantised)
        showSettings (settings);
}

void Vandrell_GestureStrip::setKeyLetters (const juce::String& letters)
{
    // Past the end of the text, substring gives an empty string: with "qwe", key 1 shows w and key
    // 5 shows no letter.
    for (auto& key : keys)
        key->setLetter (letters.substring (key->getGesture(), key->getGesture() + 1));
}

void Vandrell_GestureStrip::paint (juce::Graphics& g)
{
    for (int lane = 0; lane < GestureLanes::count; ++lane)
    {
        const auto colour = laneColour (lane);
        g.setColour ((lanesShown >> lane) & 1u ? colour : colour.withAlpha (0.25f));
        g.fillRoundedRectangle (laneBar (lane).toFloat(), 1.5f);
    }
}

// Spans from the lane's first key to its last, one pixel in at each end. It relies on a lane
// having at least one key and on its keys being neighbours. Keys 2 to 4 would give a left of 123,
// a right of 259 and so a width of 136, at a top of 64.
juce::Rectangle<int> Vandrell_GestureStrip::laneBar (int lane) const
{
    int first = -1, last = -1;
    for (int g = 0; g < kGestureCount; ++g)
        if (laneOf (g) == lane)
        {
            if (first < 0)
                first = g;
            last = g;
        }
    const auto left = kLeft + first * kKeyStep + 1;
    const auto right = kLeft + last * kKeyStep + kKeyWidth - 1;
    return { left, kKeyTop + kKeyHeight + 4, right - left, 3 };
}

void Vandrell_GestureStrip::pointerDown (Vandrell_GestureKey& key)
{
    // The mouse plays one key at a time, so a key still held from an earlier press is let go
    // before the new one is taken.
    if (pointerKey != nullptr)
        pointerKey->letGo (Vandrell_GestureKey::pointer);
    pointerKey = &key;
    key.hold (Vandrell_GestureKey::pointer);
}

void Vandrell_GestureStrip::pointerMoved (juce::Point<int> position)
{
    if (pointerKey == nullptr)
        return;
    // The gaps between the keys belong to the key on their left, so a slide never drops a note.
    const auto index = (position.x - kLeft) / kKeyStep;
    // The left edge needs its own test because integer division rounds towards zero: at x 20, -8 /
    // 47 is 0 and would pass for the first key. At x 73, in the gap, 45 / 47 also gives key 0, and
    // key 1 begins at 75. Beyond either end the last key keeps sounding, and the height is not
    // looked at, so a drag may stray above or below the keys.
    if (position.x < kLeft || index >= kGestureCount || index == pointerKey->getGesture())
        return;
    // The old key's release goes out before the new key's press.
    pointerKey->letGo (Vandrell_GestureKey::pointer);
    pointerKey = keys[(std::size_t) index].get();
    pointerKey->hold (Vandrell_GestureKey::pointer);
}

void Vandrell_GestureStrip::pointerUp()
{
    if (pointerKey != nullptr)
        pointerKey->letGo (Vandrell_GestureKey::pointer);
    // Clearing the pointer makes later drags do nothing until the next press.
    pointerKey = nullptr;
}

void Vandrell_GestureStrip::buttonClicked (juce::Button* button)
{
    // Which button was clicked is itself the new flag; the base note is carried over unchanged.
    if (button == &quantisedButton || button == &atTheNoteButton)
        changeSettings ({ shown.baseNote, button == &quantisedButton });
}

void Vandrell_GestureStrip::changeSettings (const GestureSettings& settings)
{
    // A click on the timing already chosen ends here, since writing the settings would count as a
    // change of the instance.
    if (settings.baseNote == shown.baseNote && settings.quantised == shown.quantised)
        return;
    keyboard.setSettings (settings);
    // Reads the settings back, so the strip shows what the keyboard reports and not merely what
    // was asked for.
    showSettings (keyboard.getSettings());
}

void Vandrell_GestureStrip::showSettings (const GestureSettings& settings)
{
    // Stored before the controls are updated: should setting the note call onChange,
    // changeSettings would find nothing new and stop, instead of writing again.
    shown = settings;
    baseNote.setNote (settings.baseNote);
    for (auto& key : keys)
        key->setBaseNote (settings.baseNote);

    // The states are set without notification, as this follows the settings and must not act as a
    // click.
    quantisedButton.setToggleState (settings.quantised, juce::dontSendNotification);
    atTheNoteButton.setToggleState (! settings.quantised, juce::dontSendNotification);
    // The chosen timing is white and the other grey, set by hand along with the toggle states.
    quantisedButton.setColour (buttonColourId, settings.quantised ? Colours::white : Colours::grey);
    atTheNoteButton.setColour (buttonColourId, settings.quantised ? Colours::grey : Colours::white);
    quantisedButton.repaint();
    atTheNoteButton.repaint();

    legend.setText (legendText (settings.baseNote), juce::dontSendNotification);
}
} // namespace vandrell
