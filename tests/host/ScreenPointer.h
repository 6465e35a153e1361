#pragma once

// A person's pointer on the X display that DISPLAY names, through the XTEST extension: what a test
// does here reaches the windows as real input would, whichever program (or plug-in) made them.
// Linux only; kept apart so that Xlib's macros stay out of the tests.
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
} // namespace quobble::test
