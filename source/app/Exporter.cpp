/*
 * Renders one source to a WAV file in stages: make or read the input, convert its rate, render it
 * through a processor of its own, write a temporary file and rename it over the target. Each stage
 * reports through a callback from stage(), which maps its progress into the whole and notes a
 * cancel in the shared `cancelled` flag. run() looks at that flag after each stage before it uses
 * the result, which may be incomplete. Failures leave their text in `error` by way of fail().
 */
#include "app/Exporter.h"

#include "app/SourceLoader.h"
#include "offline/AudioFiles.h"
#include "offline/OfflineRender.h"
#include "offline/Resampler.h"
#include "offline/TestPattern.h"

namespace vandrell
{
Exporter::Exporter (juce::AudioProcessor& settingsFrom, std::unique_ptr<juce::AudioProcessor> renderer,
                    const juce::File& source, double bpm, double rate, const juce::File& targetFile)
    : processor (std::move (renderer)),
      sourceFile (source),
      tempo (bpm),
      sampleRate (rate),
      target (targetFile)
{
    // The state is copied once, here, so settings changed later do not reach a running export.
    juce::MemoryBlock state;
    settingsFrom.getStateInformation (state);
    processor->setStateInformation (state.getData(), (int) state.getSize());
}

KeepGoing Exporter::stage (const KeepGoing& keepGoing, double from, double to)
{
    // Holds `keepGoing` by reference, so the result must not outlive the call to run() that made
    // it. Halfway through rendering it reports 0.2 + 0.7 * 0.5 = 0.55. Once set, `cancelled` stays
    // set for the rest of the run, whatever later answers say.
    return [this, &keepGoing, from, to] (double done)
    {
        if (keepGoing && ! keepGoing (from + (to - from) * done))
            cancelled = true;
        return ! cancelled;
    };
}

Exporter::Outcome Exporter::run (const KeepGoing& keepGoing)
{
    cancelled = false;
    // Checked before any work, so that a missing folder does not show up only after a long render.
    if (! target.getParentDirectory().isDirectory())
        return fail ("The folder " + target.getParentDirectory().getFullPathName() + " does not exist.");

    AudioFileContents input;
    if (sourceFile == juce::File())
    {
        input.audio = makeTestPattern (patternSeconds (tempo), sampleRate, tempo,
                                       stage (keepGoing, kReadingStarts, kConvertingStarts));
        if (cancelled)
            return Outcome::cancelled;
    }
    else
    {
        input = readAudioFile (sourceFile, stage (keepGoing, kReadingStarts, kConvertingStarts));
        // Cancel is looked at before the error, so that a read cut short by the user is not
        // reported as a failure.
        if (cancelled)
            return Outcome::cancelled;
        if (input.error.isNotEmpty())
            return fail ("Cannot read the loop: " + input.error);
        input.audio = resampleLoop (input.audio, input.sampleRate, sampleRate,
                                    stage (keepGoing, kConvertingStarts, kRenderingStarts));
        if (cancelled)
            return Outcome::cancelled;
        if (input.audio.getNumSamples() == 0)
            return fail ("Cannot convert the loop to " + numberText (sampleRate) + " Hz.");
    }

    // The layout follows the input's channel count and has to be set before rendering.
    if (! setRenderLayout (*processor, input.audio.getNumChannels()))
        return fail ("The effect cannot process " + juce::String (input.audio.getNumChannels()) + " channels.");

    const auto output = renderOffline (*processor, input.audio, sampleRate, tempo, kBlockSize,
                                       stage (keepGoing, kRenderingStarts, kWritingStarts));
    if (cancelled)
        return Outcome::cancelled;

    const auto writing = stage (keepGoing, kWritingStarts, 1.0);
    // Its destructor deletes the temporary file, which cleans up on each early return below.
    const juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    const auto written = writeWavFile (temporary.getFile(), target, output, sampleRate, writing);
    if (cancelled)
        return Outcome::cancelled;
    if (written.failed())
        return fail ("Cannot export: " + written.getErrorMessage()
                     + ". Is the folder writable and is there room on the disk?");
    // The last chance to cancel: after this the target is replaced.
    if (! writing (1.0))
        return Outcome::cancelled;
    if (! temporary.overwriteTargetFileWithTemporary())
        return fail ("Cannot export: cannot write " + target.getFullPathName());
    return Outcome::written;
}

Exporter::Outcome Exporter::fail (const juce::String& why)
{
    error = why;
    return Outcome::failed;
}
} // namespace vandrell
