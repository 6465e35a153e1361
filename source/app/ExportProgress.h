#pragma once

#include "app/Exporter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vandrell
{
// An export on a thread of its own, with a progress bar and a cancel button.
class ExportProgress : public juce::ThreadWithProgressWindow
{
public:
    ExportProgress (std::unique_ptr<Exporter> exporter, juce::Component* centreAround);
    // Cancels an export under way and waits for its thread before the exporter goes (when the app
    // quits during an export).
    ~ExportProgress() override;

    // Message thread, once the thread has ended; the progress window may be deleted from it.
    std::function<void (Exporter::Outcome, const Exporter&)> onFinished;

    void run() override;
    void threadComplete (bool userPressedCancel) override;

private:
    // The export looks at cancel at least every few milliseconds; this is only a last resort.
    static constexpr int kStopTimeoutMs = 10000;

    std::unique_ptr<Exporter> exporter;
    Exporter::Outcome outcome = Exporter::Outcome::cancelled;
};
} // namespace vandrell
