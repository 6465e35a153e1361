// What the window costs: painting the activity display, headless into an image, and how often
// the editor's 16 ms timer repaints.

#include "editor/Canvas.h"
#include "editor/Editor.h"
#include "plugin/PluginEditor.h"
#include "support/ProcessorHarness.h"
#include "support/RepaintRecorder.h"
#include "support/TemporaryHome.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace vandrell;

namespace
{
// One whole frame of the display with every column at some level, at zoom range(0) / 10.
void canvasPaint (benchmark::State& state)
{
    const auto zoom = (float) state.range (0) / 10.0f;
    Vandrell_Canvas canvas;
    canvas.setBounds (0, 0, 561, 140);
    std::array<float, Vandrell_Canvas::kColumns> inputs {}, wets {};
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        inputs[i] = 0.5f + 0.4f * std::sin (0.05f * (float) i);
        wets[i] = 0.3f + 0.3f * std::sin (0.031f * (float) i);
    }
    canvas.show (600, inputs, wets);

    juce::Image image (juce::Image::ARGB, (int) (561.0f * zoom), (int) (140.0f * zoom), true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (zoom));
        canvas.paintEntireComponent (g, true);
    }
}

// Repaint requests per second of timer ticks (62.5 of them), in the whole window: with the
// engine idle, and with the transport stopped while the host keeps processing, where the free-
// running playhead and the levels move on. range(0) is 1 while the host processes.
void editorRepaints (benchmark::State& state)
{
    const TemporaryHome home; // the editor reads its zoom from the user's settings
    const auto processing = state.range (0) != 0;
    ProcessorHarness harness (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), 48000.0, 512);
    harness.stop (120.0);
    // 16 ms of audio between ticks: 768 samples.
    juce::AudioBuffer<float> buffer (2, 768);
    const auto music = [] (int ch, long long i) { return 0.4f * std::sin (0.02f * (float) i + (float) ch); };
    harness.process (buffer, music);

    VandrellTemplateAudioProcessorEditor window (harness.processor);
    auto& editor = dynamic_cast<Vandrell_Editor&> (*window.getChildComponent (0));
    editor.timerCallback();

    RepaintRecorder recorder (window);
    int ticksThatRepainted = 0;
    double areaRepainted = 0.0;
    for (auto _ : state)
    {
        for (int tick = 0; tick < 1000; ++tick)
        {
            if (processing)
                harness.process (buffer, music);

            recorder.clear();
            editor.timerCallback();
            if (recorder.requests > 0)
                ++ticksThatRepainted;
            for (const auto& area : recorder.areas)
                areaRepainted += area.getWidth() * area.getHeight();
        }
    }

    const auto ticks = (double) state.iterations() * 1000.0;
    state.counters["repaints_per_s"] = ticksThatRepainted / ticks * 62.5;
    state.counters["area_share_per_tick"] = areaRepainted / ticks / (window.getWidth() * window.getHeight());
}
} // namespace

BENCHMARK (canvasPaint)->Arg (10)->Arg (20)->Unit (benchmark::kMicrosecond);
BENCHMARK (editorRepaints)->Arg (0)->Arg (1)->Iterations (1)->Unit (benchmark::kMillisecond);
