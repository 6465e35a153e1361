// The plug-in as hosts run it: the VST3 and the LV2 bundles of this build, each loaded through
// JUCE's own hosting (the LV2 through lilv), stereo, 48 kHz, 512-sample blocks, the host playing at
// 120 BPM, Probability 70 %, Scatter 40 %, Divisions 12. Each case reports `realtime`, seconds of
// audio per second of CPU; at the end the program prints the median of each and the LV2's real-time
// factor over the VST3's, measured in this run.

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

class PlayingHead : public juce::AudioPlayHead
{
public:
    // Position and tempo are derived from sample alone, so a block sees the transport move only
    // because runHosted advances that count after the block before. At 120 BPM a quarter note
    // lasts sampleRate / 2 = 24000 samples, so sample 48000 gives PPQ 2.0. The tempo and that
    // divisor have to change together.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (120.0);
        info.setTimeInSamples (sample);
        info.setPpqPosition ((double) sample / (sampleRate / 2.0));
        return info;
    }
    juce::int64 sample = 0;
};

// Returns null both when the identifier yields no plug-in type and when creating the instance
// fails; the error text is dropped, so the caller can't tell the two apart. If a bundle holds
// several types, the first is taken.
std::unique_ptr<juce::AudioPluginInstance> load (juce::AudioPluginFormat& format, const juce::String& identifier)
{
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, identifier);
    if (types.isEmpty())
        return nullptr;
    juce::String error;
    return format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
}

std::map<std::string, std::vector<double>> realtimeFactors;

void runHosted (benchmark::State& state, juce::AudioPluginFormat& format, const juce::String& identifier,
                const char* name)
{
    auto instance = load (format, identifier);
    if (instance == nullptr)
    {
        // Returning here also keeps the case out of realtimeFactors, and median turns an empty
        // list into 0.0.
        state.SkipWithError ("the bundle did not load");
        return;
    }
    PlayingHead head;
    instance->setPlayHead (&head);
    instance->prepareToPlay (sampleRate, blockSize);
    for (auto* parameter : instance->getParameters())
    {
        // Parameters are matched by their displayed name, so one that was renamed would silently
        // keep its current value. The values set are normalized to 0 to 1: 10/30 stands for 12
        // Divisions on a range from 2 to 32, as 2 + 10 = 12.
        const auto parameterName = parameter->getName (100);
        if (parameterName == "Probability")
            parameter->setValueNotifyingHost (0.7f);
        else if (parameterName == "Scatter")
            parameter->setValueNotifyingHost (0.4f);
        else if (parameterName == "Divisions")
            parameter->setValueNotifyingHost (10.0f / 30.0f);
    }

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    // The plug-in writes its output over the buffer, so the input has to be filled in again before
    // every block. Its phase comes from head.sample, which keeps the sine continuous across block
    // borders; the second channel runs one radian ahead.
    const auto fill = [&]
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, 0.5f * std::sin (0.013f * (float) (head.sample + i) + (float) ch));
    };
    // Two seconds of warm-up, as the engine's own benchmark has.
    for (int block = 0; block < (int) (2.0 * sampleRate) / blockSize; ++block, head.sample += blockSize)
    {
        // 96000 / 512 is cut to 187 whole blocks, just under the two seconds.
        fill();
        instance->processBlock (buffer, midi);
    }
    for (auto _ : state)
    {
        // Synthesizing the input costs a sine per sample, so it stays outside the measured time.
        state.PauseTiming();
        fill();
        state.ResumeTiming();
        instance->processBlock (buffer, midi);
        head.sample += blockSize;
    }
    // Each iteration stands for 512 / 48000 s, about 10.67 ms of audio. With kIsRate the library
    // divides the total by the measured time when it reports: 1000 iterations are 10.67 s of
    // audio, and 0.1 s of CPU would show as about 107.
    state.counters["realtime"] = benchmark::Counter ((double) blockSize / sampleRate * (double) state.iterations(),
                                                     benchmark::Counter::kIsRate);
    realtimeFactors[name].push_back (state.counters["realtime"]);
    instance->releaseResources();
}

void vst3 (benchmark::State& state)
{
    // The format lives here so that it outlasts the instance, which runHosted destroys before it
    // returns.
    juce::VST3PluginFormat format;
    runHosted (state, format, QUOBBLE_VST3_BUNDLE, "vst3");
}

void lv2 (benchmark::State& state)
{
    juce::LV2PluginFormat format;
    // An LV2 is asked for by URI and not by path, so the folder that holds the bundle has to be
    // searched before load can find it.
    format.searchPathsForPlugins (
        juce::FileSearchPath (juce::File (QUOBBLE_LV2_BUNDLE).getParentDirectory().getFullPathName()), false, false);
    runHosted (state, format, QUOBBLE_LV2_URI, "lv2");
}

// Takes a copy, so the caller's order survives the sort. An even count gives the upper of the two
// middle values.
double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}
} // namespace

BENCHMARK (vst3)->Unit (benchmark::kMicrosecond);
BENCHMARK (lv2)->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    // Plug-in hosting needs JUCE's message manager, so this has to exist before the first case
    // runs and last until all are done.
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A case excluded by a benchmark filter has no entry; the lookup then creates an empty one and
    // the factor is 0.0, which the division below guards against.
    const auto vst3Factor = median (realtimeFactors["vst3"]);
    const auto lv2Factor = median (realtimeFactors["lv2"]);
    std::printf ("median real-time factor: VST3 %.1f, LV2 %.1f; LV2 / VST3 = %.3f\n", vst3Factor, lv2Factor,
                 vst3Factor > 0.0 ? lv2Factor / vst3Factor : 0.0);
    return 0;
}
