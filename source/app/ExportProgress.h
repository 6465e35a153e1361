#pragma once

#include "app/Exporter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vandrell
{
// An export on a thread of its own, with a progress bar and a cancel button.
class ExportProgress : public juce::ThreadWithProgressWindow
{
public:
    ExportProgress (VandrellTemplateAudioProcessor& settingsFrom, const juce::File& sourceFile, double tempo,
                    const juce::File& target, juce::Component* centreAround);

    // Message thread, once the thread has ended; the progress window may be deleted from it.
    std::function<void (Exporter::Outcome, const Exporter&)> onFinished;

    void run() override;
    void threadComplete (bool userPressedCancel) override;

private:
    Exporter exporter;
    Exporter::Outcome outcome = Exporter::Outcome::cancelled;
};
} // namespace vandrell
