#include "app/ExportProgress.h"

namespace vandrell
{
ExportProgress::ExportProgress (std::unique_ptr<Exporter> exporterToRun, juce::Component* centreAround)
    : juce::ThreadWithProgressWindow ("Exporting " + exporterToRun->getTarget().getFileName(), true, true,
                                      kStopTimeoutMs, "Cancel", centreAround),
      exporter (std::move (exporterToRun))
{}

ExportProgress::~ExportProgress() { stopThread (kStopTimeoutMs); }

void ExportProgress::run()
{
    outcome = exporter->run (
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
        onFinished (outcome, *exporter);
}
} // namespace vandrell
