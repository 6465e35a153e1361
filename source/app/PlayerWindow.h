#pragma once

#include "app/PlayerComponent.h"

namespace vandrell
{
// The app's main window; closing it quits the app.
class PlayerWindow : public juce::DocumentWindow
{
public:
    PlayerWindow (VandrellTemplateAudioProcessor& processor, AppSettings& settings);

    PlayerComponent& getPlayer() { return *player; }

    void closeButtonPressed() override;
    void activeWindowStatusChanged() override;

private:
    PlayerComponent* player; // the content component
};
} // namespace vandrell
