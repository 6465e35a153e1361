#include "app/SourceLoader.h"

#include "app/AudioFiles.h"
#include "app/TestPattern.h"

#include <cmath>

namespace vandrell
{
namespace
{
// Cubic (Catmull-Rom) interpolation without delay, reading round the end as the loop plays.
juce::AudioBuffer<float> convertRate (const juce::AudioBuffer<float>& audio, double fromRate, double toRate)
{
    if (fromRate == toRate)
        return audio;

    const auto ratio = fromRate / toRate;
    const auto inputLength = audio.getNumSamples();
    const auto length = juce::jmax (1, (int) std::ceil (inputLength / ratio));
    juce::AudioBuffer<float> converted (audio.getNumChannels(), length);
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
    {
        const auto* in = audio.getReadPointer (channel);
        auto at = [&] (int index) { return in[((index % inputLength) + inputLength) % inputLength]; };
        auto* out = converted.getWritePointer (channel);
        for (int i = 0; i < length; ++i)
        {
            const auto position = i * ratio;
            const auto index = (int) position;
            const auto t = (float) (position - index);
            const auto y0 = at (index - 1), y1 = at (index), y2 = at (index + 1), y3 = at (index + 2);
            out[i] = y1
                     + 0.5f * t
                           * (y2 - y0
                              + t * (2.0f * y0 - 5.0f * y1 + 4.0f * y2 - y3 + t * (3.0f * (y1 - y2) + y3 - y0)));
        }
    }
    return converted;
}
} // namespace

double patternSeconds (double tempo) { return kPatternBars * 4 * 60.0 / tempo; }

SourceLoader::SourceLoader()
    : self (std::make_shared<SourceLoader*> (this))
{}

SourceLoader::~SourceLoader()
{
    *self = nullptr;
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
    loaded.source = std::make_unique<PlayerSource>();
    loaded.source->name = file.getFileNameWithoutExtension();
    loaded.source->audio = convertRate (contents.audio, contents.sampleRate, playbackRate);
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
