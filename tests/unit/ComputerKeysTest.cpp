#include "app/ComputerKeys.h"
#include "support/FakeGestureKeyboard.h"

#include <gtest/gtest.h>

#include <set>

using namespace vandrell;

namespace
{
using Calls = std::vector<std::string>;

// The keys a test holds down, as the display's keyboard state would tell them.
struct HeldKeys
{
    std::set<int> codes;
    ComputerKeys::KeyIsDown asFunction()
    {
        return [this] (int code) { return codes.count (code) > 0; };
    }
};
} // namespace

TEST (ComputerKeys, TheLettersOfAPianoOctavePlayTheTwelveGesturesInOrder)
{
    struct Case
    {
        juce::KeyPress key;
        int gesture;
    };
    const auto shift = juce::ModifierKeys::shiftModifier;
    const Case cases[] = {
        { juce::KeyPress ('a'), 0 },
        { juce::KeyPress ('w'), 1 },
        { juce::KeyPress ('s'), 2 },
        { juce::KeyPress ('e'), 3 },
        { juce::KeyPress ('d'), 4 },
        { juce::KeyPress ('f'), 5 },
        { juce::KeyPress ('t'), 6 },
        { juce::KeyPress ('g'), 7 },
        { juce::KeyPress ('y'), 8 },
        { juce::KeyPress ('h'), 9 },
        { juce::KeyPress ('u'), 10 },
        { juce::KeyPress ('j'), 11 },
        // Caps Lock or Shift play as well.
        { juce::KeyPress ('J'), 11 },
        { juce::KeyPress ('A', shift, 'A'), 0 },
        // The rest of the keyboard, and the letters with the keys of shortcuts, play nothing.
        { juce::KeyPress ('k'), -1 },
        { juce::KeyPress ('z'), -1 },
        { juce::KeyPress ('1'), -1 },
        { juce::KeyPress (juce::KeyPress::spaceKey), -1 },
        { juce::KeyPress (juce::KeyPress::returnKey), -1 },
        { juce::KeyPress (juce::KeyPress::F1Key), -1 },
        { juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0), -1 },
        { juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0), -1 },
        { juce::KeyPress ('a', juce::ModifierKeys::altModifier, 0), -1 },
    };
    EXPECT_EQ (juce::String (ComputerKeys::kLetters).length(), kGestureCount);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key.getTextDescription());
        EXPECT_EQ (ComputerKeys::gestureOf (c.key), c.gesture);

        FakeGestureKeyboard keyboard;
        HeldKeys held;
        ComputerKeys keys (keyboard, held.asFunction());
        EXPECT_EQ (keys.keyPressed (c.key), c.gesture >= 0);
        EXPECT_EQ (keyboard.take(), c.gesture >= 0 ? Calls { "press " + std::to_string (c.gesture) } : Calls {});
    }
}

TEST (ComputerKeys, ALetterGoesDownOnceWhileHeldAndUpWhenLetGo)
{
    FakeGestureKeyboard keyboard;
    HeldKeys held;
    {
        ComputerKeys keys (keyboard, held.asFunction());

        struct Step
        {
            char pressed; // 0: none
            std::set<int> down; // afterwards
            Calls calls;
            std::uint32_t mask;
        };
        const Step steps[] = {
            { 'a', { 'a' }, { "press 0" }, 0x1 },
            // The system repeats a held key: nothing more.
            { 'a', { 'a' }, {}, 0x1 },
            { 'a', { 'a' }, {}, 0x1 },
            { 'd', { 'a', 'd' }, { "press 4" }, 0x11 },
            // Another key changing (Shift) lets go of nothing.
            { 0, { 'a', 'd' }, {}, 0x11 },
            { 0, { 'd' }, { "release 0" }, 0x10 },
            { 0, { 'd' }, {}, 0x10 },
            { 'j', { 'd', 'j' }, { "press 11" }, 0x810 },
            { 0, {}, { "release 4", "release 11" }, 0 },
            { 'a', { 'a' }, { "press 0" }, 0x1 },
        };
        for (size_t i = 0; i < std::size (steps); ++i)
        {
            const auto& step = steps[i];
            SCOPED_TRACE (i);
            held.codes = step.down;
            if (step.pressed != 0)
                EXPECT_TRUE (keys.keyPressed (juce::KeyPress (step.pressed)));
            else
                keys.keyStateChanged();
            EXPECT_EQ (keyboard.take(), step.calls);
            EXPECT_EQ (keys.heldMask(), step.mask);
        }

        // The window losing the keyboard lets go of what is held, once.
        keys.releaseAll();
        keys.releaseAll();
        EXPECT_EQ (keyboard.take(), Calls { "release 0" });
        keys.keyPressed (juce::KeyPress ('u'));
        keyboard.take();
    }
    // Nor does a letter held as the window closes stay down.
    EXPECT_EQ (keyboard.take(), Calls { "release 10" });
}
