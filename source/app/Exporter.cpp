#include "app/Exporter.h"

#include "app/AudioFiles.h"
#include "app/OfflineRender.h"
#include "app/SourceLoader.h"
#include "app/TestPattern.h"

namespace vandrell
{
Exporter::Exporter (VandrellTemplateAudioProcessor& settingsFrom, const juce::File& source, double bpm,
                    const juce::File& targetFile)
    : sourceFile (source),
      tempo (bpm),
      target (targetFile)
{
    juce::MemoryBlock state;
    settingsFrom.getStateInformation (state);
    processor.setStateInformation (state.getData(), (int) state.getSize());
}

Exporter::Outcome Exporter::run (const std::function<bool (double)>& keepGoing)
{
    if (! target.getParentDirectory().isDirectory())
        return fail ("The folder " + target.getParentDirectory().getFullPathName() + " does not exist.");

    AudioFileContents input;
    if (sourceFile == juce::File())
    {
        input.sampleRate = kPatternSampleRate;
        input.audio = makeTestPattern (patternSeconds (tempo), kPatternSampleRate, tempo);
    }
    else
    {
        input = readAudioFile (sourceFile);
        if (input.error.isNotEmpty())
            return fail ("Cannot read the loop: " + input.error);
    }

    if (! setRenderLayout (processor, input.audio.getNumChannels()))
        return fail ("The effect cannot process " + juce::String (input.audio.getNumChannels()) + " channels.");

    const auto output = renderOffline (processor, input.audio, input.sampleRate, tempo, kBlockSize, keepGoing);
    if (output.getNumSamples() == 0)
        return Outcome::cancelled;

    const juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    if (const auto written = writeWavFile (temporary.getFile(), target, output, input.sampleRate); written.failed())
        return fail ("Cannot export: " + written.getErrorMessage()
                     + ". Is the folder writable and is there room on the disk?");
    if (keepGoing && ! keepGoing (1.0))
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
