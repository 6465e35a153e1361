#pragma once

#include "app/Player.h"

#include <functional>
#include <memory>

namespace vandrell
{
// What a loader delivers: a source ready to play, or why a file could not be read.
struct LoadedSource
{
    std::unique_ptr<PlayerSource> source;
    juce::File file; // empty for the built-in pattern
    juce::String error; // empty when loaded
};

// The built-in pattern is this many bars long at the tempo it is made for.
constexpr int kPatternBars = 4;
double patternSeconds (double tempo);

// Makes sources away from the message thread: files are read and converted to the playback rate
// on a thread of its own, and each result comes back on the message thread through onLoaded.
// Destroying the loader waits for a read under way and drops its result.
class SourceLoader
{
public:
    SourceLoader();
    ~SourceLoader();

    std::function<void (LoadedSource)> onLoaded;

    void loadFile (const juce::File& file, double playbackRate);
    void makePattern (double tempo, double playbackRate);

    // Also for tests: what a background job makes, on the calling thread.
    static LoadedSource readFile (const juce::File& file, double playbackRate);
    static LoadedSource makePatternSource (double tempo, double playbackRate);

private:
    void start (std::function<LoadedSource()> job);

    juce::ThreadPool pool { 1 };
    std::shared_ptr<SourceLoader*> self;
};
} // namespace vandrell
