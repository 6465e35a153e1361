#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#if JUCE_LINUX
#include <X11/Xlib.h>
#endif

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

#if JUCE_LINUX
    // Hosts install an X error handler; without one, Xlib ends the process on the first error, such as
    // JUCE's window properties that a bare X server without a window manager does not know.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
#endif

    // Timers, async updaters and change broadcasters need JUCE's message manager.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
