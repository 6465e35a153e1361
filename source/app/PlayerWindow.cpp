#include "app/PlayerWindow.h"

#include "editor/Theme.h"

namespace vandrell
{
PlayerWindow::PlayerWindow (VandrellTemplateAudioProcessor& processor, AppSettings& settings)
    : juce::DocumentWindow (processor.getName(), Colours::background,
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton),
      player (new PlayerComponent (processor, settings))
{
    setUsingNativeTitleBar (true);
    setContentOwned (player, true); // the window owns it
    setResizable (false, false);
    centreWithSize (getWidth(), getHeight());
    setVisible (true);
    player->grabKeyboardFocus();
}

void PlayerWindow::activeWindowStatusChanged()
{
    // Keys let go while another window has the keyboard send this one nothing.
    if (! isActiveWindow())
        player->releaseComputerKeys();
}

void PlayerWindow::closeButtonPressed() { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }
} // namespace vandrell
