#include "app/PlayerWindow.h"

#include "editor/Theme.h"

namespace vandrell
{
PlayerWindow::PlayerWindow (VandrellTemplateAudioProcessor& processor, AppSettings& settings)
    : juce::DocumentWindow (processor.getName(), Colours::background,
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton)
{
    setUsingNativeTitleBar (true);
    setContentOwned (new PlayerComponent (processor, settings), true);
    setResizable (false, false);
    centreWithSize (getWidth(), getHeight());
    setVisible (true);
}

void PlayerWindow::closeButtonPressed() { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }
} // namespace vandrell
