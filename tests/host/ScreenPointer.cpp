/*
 * Drives and inspects an X11 screen from outside the toolkit: it moves and clicks the pointer,
 * types keys, finds windows, reads pixels and asks for the clipboard. Apart from ClipboardRequest,
 * each public function opens a display connection of its own and closes it on return, so nothing
 * is shared between calls except the state of the X server itself, such as pointer position and
 * input focus. Window lookups by position really move the pointer, because they ask the server
 * which child lies under it. Without a display the functions return a failure value (false, -1 or
 * something empty) instead of aborting.
 */
#include "host/ScreenPointer.h"

#ifdef __linux__
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <X11/Xutil.h>

#include <cstring>
#include <memory>

namespace quobble::test
{
namespace
{
struct DisplayCloser
{
    void operator() (::Display* display) const { XCloseDisplay (display); }
};

// Holds null when no display can be opened. unique_ptr does not call its deleter on null, so
// callers need only test the result before using it.
std::unique_ptr<::Display, DisplayCloser> openDisplay()
{
    return std::unique_ptr<::Display, DisplayCloser> (XOpenDisplay (nullptr));
}
// The deepest window at (x, y) of the screen, the root when there is none.
Window innermostWindow (::Display* display, int x, int y)
{
    // XQueryPointer answers only for the pointer's present position, so the pointer has to be
    // moved to the point first.
    XTestFakeMotionEvent (display, -1, x, y, CurrentTime);
    XSync (display, False);

    // Each round asks for the child of the current window that holds the pointer and descends into
    // it. The walk ends at a window with no such child, which is the innermost one.
    auto innermost = DefaultRootWindow (display);
    for (;;)
    {
        Window rootReturn = 0, child = 0;
        int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
        unsigned int mask = 0;
        if (XQueryPointer (display, innermost, &rootReturn, &child, &rootX, &rootY, &windowX, &windowY, &mask) == False
            || child == 0)
            return innermost;
        innermost = child;
    }
}
} // namespace

bool canDriveThePointer()
{
    const auto display = openDisplay();
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    return display != nullptr && XTestQueryExtension (display.get(), &eventBase, &errorBase, &major, &minor) == True;
}

// Counts the windows nested under the point, with the root as 0: a host window holding a child
// that holds another gives 3. Returns -1 without a display, so a wait for a minimum depth just
// goes on failing.
int windowDepthAt (int x, int y)
{
    const auto display = openDisplay();
    if (display == nullptr)
        return -1;

    const auto root = DefaultRootWindow (display.get());
    XTestFakeMotionEvent (display.get(), -1, x, y, CurrentTime);
    XSync (display.get(), False);

    // Down through the children that hold the pointer, as far as they go.
    auto depth = 0;
    for (auto window = root;;)
    {
        Window rootReturn = 0, child = 0;
        int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
        unsigned int mask = 0;
        if (XQueryPointer (display.get(), window, &rootReturn, &child, &rootX, &rootY, &windowX, &windowY, &mask)
                == False
            || child == 0)
            return depth;
        window = child;
        ++depth;
    }
}

bool clickAt (int x, int y)
{
    const auto display = openDisplay();
    if (display == nullptr)
        return false;

    // The && chain stops at the first request that fails. A nonzero result means only that the
    // request was issued, not that a window has reacted, so callers must wait for the effect
    // themselves.
    const auto sent = XTestFakeMotionEvent (display.get(), -1, x, y, CurrentTime) != 0
                      && XTestFakeButtonEvent (display.get(), 1, True, CurrentTime) != 0
                      && XTestFakeButtonEvent (display.get(), 1, False, CurrentTime) != 0;
    // Sends the buffered requests and waits until the server has processed them, before the
    // connection closes.
    XSync (display.get(), False);
    return sent;
}

bool dragFrom (int x, int y, int dx, int dy, int steps)
{
    const auto display = openDisplay();
    if (display == nullptr || steps < 1)
        return false;

    auto sent = XTestFakeMotionEvent (display.get(), -1, x, y, CurrentTime) != 0
                && XTestFakeButtonEvent (display.get(), 1, True, CurrentTime) != 0;
    // Multiplying before dividing keeps rounding errors from adding up and makes the last step
    // land exactly on the target: dx = 10 in 4 steps gives offsets 2, 5, 7 and 10.
    for (int step = 1; step <= steps && sent; ++step)
        sent = XTestFakeMotionEvent (display.get(), -1, x + dx * step / steps, y + dy * step / steps, CurrentTime) != 0;
    // The release stands left of && so that it is issued even after a failed move; otherwise the
    // button would stay pressed for whatever uses the screen next.
    sent = XTestFakeButtonEvent (display.get(), 1, False, CurrentTime) != 0 && sent;
    XSync (display.get(), False);
    return sent;
}

bool typeKey (unsigned long keysym, bool withShift, bool withControl)
{
    const auto display = openDisplay();
    if (display == nullptr)
        return false;

    // A keycode names a physical key, not a character, so a keysym that needs Shift must be passed
    // with withShift set. Zero means the keyboard map has no such key, and nothing is pressed
    // then.
    const auto key = XKeysymToKeycode (display.get(), (KeySym) keysym);
    const auto shift = XKeysymToKeycode (display.get(), XK_Shift_L);
    const auto control = XKeysymToKeycode (display.get(), XK_Control_L);
    if (key == 0 || shift == 0 || control == 0)
        return false;

    auto sent = ! withShift || XTestFakeKeyEvent (display.get(), shift, True, CurrentTime) != 0;
    sent = sent && (! withControl || XTestFakeKeyEvent (display.get(), control, True, CurrentTime) != 0);
    sent = sent && XTestFakeKeyEvent (display.get(), key, True, CurrentTime) != 0
           && XTestFakeKeyEvent (display.get(), key, False, CurrentTime) != 0;
    // Modifiers are released even if an earlier event failed, since a held Control or Shift would
    // alter later input.
    if (withControl)
        sent = XTestFakeKeyEvent (display.get(), control, False, CurrentTime) != 0 && sent;
    if (withShift)
        sent = XTestFakeKeyEvent (display.get(), shift, False, CurrentTime) != 0 && sent;
    XSync (display.get(), False);
    return sent;
}

// Looks only at direct children of the root and takes the first viewable one whose title matches
// byte for byte. A width of 0 in the result means none was found, which is also what keeps the
// loop going.
ScreenArea findTopLevelWindow (const char* title)
{
    const auto display = openDisplay();
    if (display == nullptr)
        return {};

    const auto root = DefaultRootWindow (display.get());
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display.get(), root, &rootReturn, &parent, &children, &count) == 0)
        return {};

    // JUCE names its windows in UTF-8, which XFetchName does not return.
    ScreenArea found;
    for (unsigned int i = 0; i < count && found.width == 0; ++i)
    {
        XTextProperty name {};
        XWindowAttributes attributes {};
        if (XGetWMName (display.get(), children[i], &name) != 0 && name.value != nullptr)
        {
            // The lengths are compared first, so memcmp never reads past the end of title.
            const auto matches = std::strlen (title) == name.nitems
                                 && std::memcmp (name.value, title, name.nitems) == 0;
            if (matches && XGetWindowAttributes (display.get(), children[i], &attributes) != 0
                && attributes.map_state == IsViewable)
            {
                Window child = 0;
                // Gives the position of the window's inner corner in root coordinates, the same
                // system the pointer functions and capture use.
                XTranslateCoordinates (display.get(), children[i], root, 0, 0, &found.x, &found.y, &child);
                found.width = attributes.width;
                found.height = attributes.height;
            }
            XFree (name.value);
        }
    }
    if (children != nullptr)
        XFree (children);
    return found;
}

// Returns the pixels row by row, so (x, y) within the area is at index y * area.width + x. The
// values are raw server pixels, and the area must lie within the screen.
std::vector<unsigned long> capture (const ScreenArea& area)
{
    const auto display = openDisplay();
    if (display == nullptr)
        return {};

    auto* image = XGetImage (display.get(), DefaultRootWindow (display.get()), area.x, area.y,
                             (unsigned int) area.width, (unsigned int) area.height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};
    std::vector<unsigned long> pixels;
    pixels.reserve ((size_t) (area.width * area.height));
    for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x)
            pixels.push_back (XGetPixel (image, x, y));
    XDestroyImage (image);
    return pixels;
}

ScreenArea innermostWindowAt (int x, int y)
{
    const auto display = openDisplay();
    if (display == nullptr)
        return {};

    const auto root = DefaultRootWindow (display.get());
    const auto innermost = innermostWindow (display.get(), x, y);

    ScreenArea found;
    XWindowAttributes attributes {};
    Window child = 0;
    // The root counts as no window, so a point over bare screen gives an empty area.
    if (innermost != root && XGetWindowAttributes (display.get(), innermost, &attributes) != 0
        && XTranslateCoordinates (display.get(), innermost, root, 0, 0, &found.x, &found.y, &child) != 0)
    {
        found.width = attributes.width;
        found.height = attributes.height;
    }
    return found;
}

bool focusInnermostWindowAt (int x, int y)
{
    const auto display = openDisplay();
    if (display == nullptr)
        return false;

    const auto root = DefaultRootWindow (display.get());
    const auto innermost = innermostWindow (display.get(), x, y);
    if (innermost == root)
        return false;
    XSetInputFocus (display.get(), innermost, RevertToParent, CurrentTime);
    XSync (display.get(), False);
    return true;
}

// The connection must stay open between the request and its answer, because the server destroys
// the requestor window and drops its events when the connection closes.
struct ClipboardRequest::Connection
{
    std::unique_ptr<::Display, DisplayCloser> display = openDisplay();
    Window requestor = 0;
    Atom property = None;
};

ClipboardRequest::ClipboardRequest()
    : connection (std::make_unique<Connection>())
{
    auto* display = connection->display.get();
    if (display == nullptr)
        return;

    connection->requestor = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1, 1, 0, 0, 0);
    connection->property = XInternAtom (display, "QUOBBLE_TEST_CLIPBOARD", False);
    // The selection's owner answers later by storing the text in the property and sending
    // SelectionNotify. Flushing without waiting for that lets the caller run its message loop
    // meanwhile, which is needed when the owner lives in the same process.
    XConvertSelection (display, XInternAtom (display, "CLIPBOARD", False), XInternAtom (display, "UTF8_STRING", False),
                       connection->property, connection->requestor, CurrentTime);
    XFlush (display);
}

ClipboardRequest::~ClipboardRequest()
{
    // Runs before the connection member is destroyed, so the display is still open here. A nonzero
    // requestor implies that the display was opened.
    if (connection->requestor != 0)
        XDestroyWindow (connection->display.get(), connection->requestor);
}

// Never waits for the answer. No value means that none has arrived or that there is no display; an
// empty string can mean that the owner refused or that there is none. The event is taken off the
// queue, so an answer is reported once.
std::optional<std::string> ClipboardRequest::poll()
{
    auto* display = connection->display.get();
    XEvent event {};
    if (display == nullptr || connection->requestor == 0
        || XCheckTypedWindowEvent (display, connection->requestor, SelectionNotify, &event) == False)
        return {};
    if (event.xselection.property == None)
        return std::string();

    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::string text;
    // The length is in 32-bit units, so one read covers up to 262144 bytes. True deletes the
    // property once it has been read to its end.
    if (XGetWindowProperty (display, connection->requestor, connection->property, 0, 1 << 16, True, AnyPropertyType,
                            &type, &format, &count, &remaining, &data)
            == Success
        && data != nullptr)
    {
        if (format == 8)
            text.assign (reinterpret_cast<const char*> (data), count);
        XFree (data);
    }
    return text;
}
} // namespace quobble::test
#endif
