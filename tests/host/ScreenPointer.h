#pragma once

// A person's pointer on the X display that DISPLAY names, through the XTEST extension: what a test
// does here reaches the windows as real input would, whichever program (or plug-in) made them.
// Linux only; kept apart so that Xlib's macros stay out of the tests.
#include <memory>
#include <optional>
#include <string>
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

// Presses the left button at (x, y), moves the pointer by (dx, dy) in the given number of steps
// and releases the button there. Returns whether the events were sent.
bool dragFrom (int x, int y, int dx, int dy, int steps);

// Presses and releases the key with this X keysym (XK_Tab is 0xff09), with Shift or Control held if
// asked; the key goes where the display's keyboard focus is. Returns whether the events were sent.
bool typeKey (unsigned long keysym, bool withShift = false, bool withControl = false);

struct ScreenArea
{
    int x = 0, y = 0, width = 0, height = 0;
};

// The screen area of the first top-level window with this title; width 0 when there is none.
ScreenArea findTopLevelWindow (const char* title);

// The pixels of an area of the screen, row by row; empty when it cannot be read.
std::vector<unsigned long> capture (const ScreenArea& area);

// The screen area of the deepest window at (x, y) of the screen; width 0 when there is none but the
// root.
ScreenArea innermostWindowAt (int x, int y);

// Gives the deepest window at (x, y) of the screen the keyboard focus, as a window manager or an
// embedding host does. Returns whether there was one.
bool focusInnermostWindowAt (int x, int y);

// Asks the owner of the X clipboard for its text as UTF-8. The owner answers when its program
// handles its events: a test whose own message loop runs that program keeps it running and polls.
class ClipboardRequest
{
public:
    ClipboardRequest();
    ~ClipboardRequest();

    // The text once the owner has answered, empty when it had none; nothing before.
    std::optional<std::string> poll();

private:
    struct Connection;
    std::unique_ptr<Connection> connection;
};
} // namespace quobble::test
