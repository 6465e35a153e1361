// Draws the app's window as a new user meets it, playing its built-in pattern, for the README's
// picture. It needs a display (scripts/lib/with-display gives it one):
//
//     quobble_app_picture docs/app.png

#include "app/PlayerWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>

namespace juce
{
// JUCE's own step of its message loop; the modal loop that wraps it is compiled out of plug-in builds.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
// Runs the message loop until the condition holds or the time is up.
bool runUntil (const std::function<bool()>& condition, int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
    return true;
}

int draw (const juce::File& output)
{
    vandrell::AppSettings settings;
    VandrellTemplateAudioProcessor processor;
    processor.setSeed (3);
    vandrell::PlayerWindow window (processor, settings);
    auto& player = window.getPlayer();
    auto& bar = player.getTransportBar();
    if (! runUntil ([&] { return bar.sourceLabel.getText().isNotEmpty(); }, 10000))
    {
        std::cerr << "the built-in pattern did not load\n";
        return 1;
    }

    bar.togglePlay();
    runUntil ([] { return false; }, 3400);
    const auto image = player.createComponentSnapshot (player.getLocalBounds(), true, 1.0f);

    // Whole under another name first, so that a failure leaves no half-written picture.
    const auto partial = output.getSiblingFile ("." + output.getFileName() + ".partial");
    {
        juce::FileOutputStream stream (partial);
        if (! stream.openedOk() || ! stream.setPosition (0) || ! stream.truncate().wasOk()
            || ! juce::PNGImageFormat().writeImageToStream (image, stream))
        {
            std::cerr << "cannot write " << output.getFullPathName() << "\n";
            return 1;
        }
    }
    if (! partial.moveFileTo (output))
    {
        partial.deleteFile();
        std::cerr << "cannot write " << output.getFullPathName() << "\n";
        return 1;
    }
    bar.togglePlay();
    window.removeFromDesktop();
    std::cout << "drew the app to " << output.getFullPathName() << "\n";
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2 || ! juce::String (argv[1]).endsWithIgnoreCase (".png"))
    {
        std::cerr << "usage: quobble_app_picture FILE.png\n";
        return 2;
    }
    const auto output = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);

    // A new user's home: no remembered loop, tempo or preset of the real one shows.
    const auto home = juce::File::createTempFile ("quobble-picture-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    // Without a window manager, Xlib would end the process on JUCE's window properties.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });

    int result = 1;
    {
        const juce::ScopedJuceInitialiser_GUI gui;
        result = draw (output);
    }
    home.deleteRecursively();
    return result;
}
