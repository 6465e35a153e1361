/*
 * Runs each request as a job on a one-thread pool and passes the result to onLoaded from the
 * message thread. Jobs run in the order they were asked for. Each carries a shared pointer to the
 * loader's address, which the destructor clears, so a late result finds no loader and is dropped.
 */
#include "app/SourceLoader.h"

#include "offline/AudioFiles.h"
#include "offline/Resampler.h"
#include "offline/TestPattern.h"

namespace vandrell
{
// At 120 BPM: 4 bars * 4 beats * 60 / 120 = 8 seconds.
double patternSeconds (double tempo) { return kPatternBars * 4 * 60.0 / tempo; }

SourceLoader::SourceLoader()
    : self (std::make_shared<SourceLoader*> (this))
{}

SourceLoader::~SourceLoader()
{
    *self = nullptr;
    // Waits up to a minute for a running job; queued ones are removed.
    pool.removeAllJobs (true, 60000);
}

void SourceLoader::loadFile (const juce::File& file, double playbackRate)
{
    start ([file, playbackRate] { return readFile (file, playbackRate); });
}

void SourceLoader::makePattern (double tempo, double playbackRate)
{
    start ([tempo, playbackRate] { return makePatternSource (tempo, playbackRate); });
}

LoadedSource SourceLoader::readFile (const juce::File& file, double playbackRate)
{
    LoadedSource loaded;
    loaded.file = file;
    auto contents = readAudioFile (file);
    if (contents.error.isNotEmpty())
    {
        loaded.error = contents.error;
        return loaded;
    }
    auto audio = resampleLoop (contents.audio, contents.sampleRate, playbackRate);
    // An empty buffer means the conversion failed, and a PlayerSource needs at least one sample.
    if (audio.getNumSamples() == 0)
    {
        loaded.error = "cannot convert " + file.getFullPathName() + " to " + numberText (playbackRate) + " Hz";
        return loaded;
    }
    loaded.source = std::make_unique<PlayerSource>();
    loaded.source->name = file.getFileNameWithoutExtension();
    loaded.source->audio = std::move (audio);
    return loaded;
}

LoadedSource SourceLoader::makePatternSource (double tempo, double playbackRate)
{
    LoadedSource loaded;
    loaded.source = std::make_unique<PlayerSource>();
    loaded.source->name = "Built-in pattern";
    loaded.source->audio = makeTestPattern (patternSeconds (tempo), playbackRate, tempo);
    return loaded;
}

void SourceLoader::start (std::function<LoadedSource()> job)
{
    pool.addJob (
        [job = std::move (job), owner = self]
        {
            // Shared because std::function must be copyable, while LoadedSource holds a
            // unique_ptr.
            auto result = std::make_shared<LoadedSource> (job());
            juce::MessageManager::callAsync (
                [owner, result]
                {
                    if (auto* loader = *owner; loader != nullptr && loader->onLoaded)
                        loader->onLoaded (std::move (*result));
                });
        });
}
} // namespace vandrell
