#include "app/ExportProgress.h"

namespace vandrell
{
ExportProgress::ExportProgress (VandrellTemplateAudioProcessor& settingsFrom, const juce::File& sourceFile,
                                double tempo, const juce::File& target, juce::Component* centreAround)
    : juce::ThreadWithProgressWindow ("Exporting " + target.getFileName(), true, true, 10000, "Cancel", centreAround),
      exporter (settingsFrom, sourceFile, tempo, target)
{}

void ExportProgress::run()
{
    outcome = exporter.run (
        [this] (double done)
        {
            setProgress (done);
            return ! threadShouldExit();
        });
}

void ExportProgress::threadComplete (bool)
{
    // The thread has ended, so what it did is the answer even if cancel came late.
    if (onFinished)
        onFinished (outcome, exporter);
}
} // namespace vandrell
