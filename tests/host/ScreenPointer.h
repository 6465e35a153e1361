#pragma once

// A person's pointer on the X display that DISPLAY names, through the XTEST extension: what a test
// does here reaches the windows as real input would, whichever program (or plug-in) made them.
// Linux only; kept apart so that Xlib's macros stay out of the tests.
#include <vector>

namespace quobble::test
{
// Whether the display can be opened and has the XTEST extension.
bool canDriveThePointer();

// How many windows deep the visible window at (x, y) of the screen is: 1 for a top-level window,
// 0 for none but the root, -1 when the display cannot be opened.
int windowDepthAt (int x, int y);

// Moves the pointer to (x, y) and clicks the left button there. Returns whether the events were sent.
bool clickAt (int x, int y);

// Presses and releases the key with this X keysym (XK_Tab is 0xff09), with Shift held if asked;
// the key goes where the display's keyboard focus is. Returns whether the events were sent.
bool typeKey (unsigned long keysym, bool withShift = false);

struct ScreenArea
{
    int x = 0, y = 0, width = 0, height = 0;
};

// The screen area of the first top-level window with this title; width 0 when there is none.
ScreenArea findTopLevelWindow (const char* title);

// The pixels of an area of the screen, row by row; empty when it cannot be read.
std::vector<unsigned long> capture (const ScreenArea& area);
} // namespace quobble::test
