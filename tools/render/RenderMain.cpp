// Renders audio through the Quobble v2 processor as a playing host (or one without a transport)
// would, to a WAV file, and optionally draws the input and output waveforms to a PNG file.
#include "MidiNotes.h"
#include "RenderOptions.h"
#include "SpectrumPlot.h"
#include "WaveformPlot.h"

#include "editor/Editor.h"
#include "offline/AudioFiles.h"
#include "offline/OfflineRender.h"
#include "offline/Resampler.h"
#include "offline/TestPattern.h"
#include "plugin/PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace
{
struct RenderError
{
    juce::String message;
};

// The input file, converted to `sampleRate` when one is given, otherwise at its own rate.
juce::AudioBuffer<float> readInput (const juce::File& file, std::optional<double>& sampleRate)
{
    auto contents = vandrell::readAudioFile (file);
    if (contents.error.isNotEmpty())
        throw RenderError { contents.error };
    if (! sampleRate.has_value())
        sampleRate = contents.sampleRate;
    auto audio = vandrell::resampleLoop (contents.audio, contents.sampleRate, *sampleRate);
    if (audio.getNumSamples() == 0)
        throw RenderError { "cannot convert the input to " + numberText (*sampleRate) + " Hz" };
    return audio;
}

void applyParameters (VandrellTemplateAudioProcessor& processor, const RenderOptions& options, bool reportClamping)
{
    for (const auto& [id, value] : options.parameterValues)
    {
        auto* parameter = processor.parameters.getParameter (id);
        if (parameter == nullptr)
        {
            juce::StringArray known;
            for (auto* p : processor.getParameters())
                if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                    known.add (ranged->getParameterID());
            throw RenderError { "unknown parameter '" + id + "'; known: " + known.joinIntoString (", ") };
        }

        // A value the parameter cannot take is clamped into its range and onto its steps, as a host
        // would; the user hears about it rather than getting a different render without a word.
        const auto range = parameter->getNormalisableRange();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (range.getRange().clipValue (value)));
        const auto used = parameter->convertFrom0to1 (parameter->getValue());
        if (reportClamping && std::abs (used - value) > 1.0e-4f * range.getRange().getLength())
        {
            const auto requested = id + "=" + numberText (value);
            std::cerr << "quobble-render: "
                      << (range.getRange().contains (value) || value == range.end
                              ? requested + " is not one of its steps"
                              : requested + " is outside " + numberText (range.start) + " to " + numberText (range.end))
                      << "; used " << numberText (used) << "\n";
        }
    }
}

// Layout, parameters, seed and the keys held, on the message thread.
void configure (VandrellTemplateAudioProcessor& processor, int ins, const RenderOptions& options, std::uint64_t seed,
                bool reportClamping)
{
    if (! vandrell::setRenderLayout (processor, ins))
        throw RenderError { "the processor refused a " + juce::String (ins) + "-in, 2-out layout" };

    applyParameters (processor, options, reportClamping);
    processor.setSeed (seed);
    auto& keyboard = processor.getGestureKeyboard();
    auto gestures = keyboard.getSettings();
    gestures.baseNote = options.baseNote.value_or (gestures.baseNote);
    gestures.quantised = ! options.atNote;
    keyboard.setSettings (gestures);
    // Pressed before the render, they go down at its first sample.
    for (const auto key : options.heldKeys)
        keyboard.pressKey (key);
}

// The notes of --midi, if any, placed on the song the processor hears.
juce::MidiBuffer readNotes (const RenderOptions& options, double sampleRate, int length)
{
    if (options.midi == juce::File())
        return {};
    // Without a transport the grid runs at the engine's own 120 BPM.
    const auto tempo = options.transport == vandrell::HostTransport::none ? 120.0 : options.tempo;
    auto notes = readMidiNotes (options.midi, sampleRate, tempo, length);
    if (notes.error.isNotEmpty())
        throw RenderError { notes.error };
    return std::move (notes.events);
}

// Plays the input through a configured processor; any thread may do it.
juce::AudioBuffer<float> render (VandrellTemplateAudioProcessor& processor, const juce::AudioBuffer<float>& input,
                                 double sampleRate, const RenderOptions& options, const juce::MidiBuffer& notes)
{
    return vandrell::renderOffline (processor, input, sampleRate, options.tempo, options.blockSize, {},
                                    options.transport, notes);
}

void requireFolder (const juce::File& target)
{
    if (! target.getParentDirectory().isDirectory())
        throw RenderError { "folder does not exist: " + target.getParentDirectory().getFullPathName() };
}

// Writes through a temporary file beside the target, so a failure never leaves a partial file.
template <typename WriteFunction>
void writeAtomically (const juce::File& target, WriteFunction&& write)
{
    requireFolder (target);
    const juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    write (temporary.getFile());
    if (! temporary.overwriteTargetFileWithTemporary())
        throw RenderError { "cannot write " + target.getFullPathName() };
}

std::unique_ptr<juce::FileOutputStream> openForWriting (const juce::File& file, const juce::File& target)
{
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        throw RenderError { "cannot write " + target.getFullPathName() + ": " + stream->getStatus().getErrorMessage() };
    return stream;
}

// Writes `file`, naming `target` in errors.
void writeWavTo (const juce::File& file, const juce::File& target, const juce::AudioBuffer<float>& audio,
                 double sampleRate, int bitsPerSample)
{
    if (const auto result = vandrell::writeWavFile (file, target, audio, sampleRate, {}, bitsPerSample);
        result.failed())
        throw RenderError { result.getErrorMessage() };
}

void writeWav (const juce::File& target, const juce::AudioBuffer<float>& audio, double sampleRate, int bitsPerSample)
{
    writeAtomically (target,
                     [&] (const juce::File& file) { writeWavTo (file, target, audio, sampleRate, bitsPerSample); });
}

void writePngTo (const juce::File& file, const juce::File& target, const juce::Image& image)
{
    auto stream = openForWriting (file, target);
    juce::PNGImageFormat png;
    if (! png.writeImageToStream (image, *stream))
        throw RenderError { "cannot encode PNG" };
    stream->flush();
    if (stream->getStatus().failed())
        throw RenderError { "cannot write " + target.getFullPathName() };
}

// The files of one render: each is written whole to a temporary file beside its target, and
// they take their names only once all are written, so an error leaves none of them behind.
class OutputFiles
{
public:
    template <typename WriteFunction>
    void add (const juce::File& target, WriteFunction&& write)
    {
        requireFolder (target);
        temporaries.push_back (std::make_unique<juce::TemporaryFile> (target, juce::TemporaryFile::useHiddenFile));
        write (temporaries.back()->getFile(), target);
    }

    void commit()
    {
        for (size_t i = 0; i < temporaries.size(); ++i)
        {
            if (! temporaries[i]->overwriteTargetFileWithTemporary())
            {
                for (size_t placed = 0; placed < i; ++placed)
                    temporaries[placed]->getTargetFile().deleteFile();
                throw RenderError { "cannot write " + temporaries[i]->getTargetFile().getFullPathName() };
            }
        }
    }

private:
    std::vector<std::unique_ptr<juce::TemporaryFile>> temporaries;
};

// The plug-in window after one tick of its display timer, drawn at zoom 1.0 and with the row of 2.1
// and the gesture keys as asked, whatever the user's settings hold.
juce::Image drawEditorPicture (VandrellTemplateAudioProcessor& processor, bool rowOpen, bool keysOpen)
{
    const std::unique_ptr<juce::AudioProcessorEditor> window (processor.createEditor());
    auto* editor = dynamic_cast<vandrell::Vandrell_Editor*> (window->getChildComponent (0));
    if (editor == nullptr)
        throw RenderError { "the plug-in window has an unexpected structure" };
    editor->setRowOpen (rowOpen);
    editor->setKeysOpen (keysOpen);
    editor->timerCallback();

    juce::Image image (juce::Image::RGB, editor->getWidth(), editor->getHeight(), true);
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (1.0f / editor->getTransform().mat00));
        window->paintEntireComponent (g, true);
    }
    return image;
}

// Renders with consecutive seeds, as many at once as there are cores. The processors are made,
// configured and destroyed on this, the message thread; only their processing runs on the others.
void renderVariations (const juce::AudioBuffer<float>& input, double sampleRate, const RenderOptions& options,
                       const juce::MidiBuffer& notes)
{
    const auto firstSeed = options.seed.value_or (VandrellTemplateAudioProcessor().getSeed());
    const auto atOnce = (int) std::max (1u, std::thread::hardware_concurrency());

    for (int first = 0; first < options.variations; first += atOnce)
    {
        const auto count = std::min (atOnce, options.variations - first);
        std::vector<std::unique_ptr<VandrellTemplateAudioProcessor>> processors;
        for (int k = 0; k < count; ++k)
        {
            processors.push_back (std::make_unique<VandrellTemplateAudioProcessor>());
            configure (*processors.back(), input.getNumChannels(), options, firstSeed + (std::uint64_t) (first + k),
                       first + k == 0);
        }

        std::vector<juce::AudioBuffer<float>> outputs ((size_t) count);
        std::vector<std::thread> threads;
        threads.reserve ((size_t) count);
        for (int k = 0; k < count; ++k)
            threads.emplace_back (
                [&, k] { outputs[(size_t) k] = render (*processors[(size_t) k], input, sampleRate, options, notes); });
        for (auto& thread : threads)
            thread.join();

        for (int k = 0; k < count; ++k)
        {
            const auto file = variationFile (options.output, first + k + 1);
            writeWav (file, outputs[(size_t) k], sampleRate, options.bitsPerSample);
            std::cout << "rendered " << file.getFullPathName() << " (seed " << processors[(size_t) k]->getSeed()
                      << ")\n";
        }
    }
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    if (arguments.contains ("--help") || arguments.contains ("-h"))
    {
        std::cout << renderUsage;
        return 0;
    }

    const auto [options, parseError] = parseRenderOptions (arguments);
    if (! options.has_value())
    {
        std::cerr << "quobble-render: " << parseError << "\n" << renderUsage;
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    try
    {
        auto rate = options->sampleRate;
        const auto input = options->input == juce::File() ? vandrell::makeTestPattern (
                               options->seconds, rate.value_or (kDefaultSampleRate), options->tempo)
                                                          : readInput (options->input, rate);
        const auto sampleRate = rate.value_or (kDefaultSampleRate);
        const auto notes = readNotes (*options, sampleRate, input.getNumSamples());

        if (options->variations > 0)
        {
            renderVariations (input, sampleRate, *options, notes);
            return 0;
        }

        // A missing folder is found before the render rather than after it.
        for (const auto& target : { options->output, options->plot, options->spectrum, options->editor })
            if (target != juce::File())
                requireFolder (target);

        VandrellTemplateAudioProcessor processor;
        configure (processor, input.getNumChannels(), *options, options->seed.value_or (processor.getSeed()), true);
        const auto output = render (processor, input, sampleRate, *options, notes);

        OutputFiles files;
        // A copy: a lambda may not name the structured binding itself (C++17).
        const auto bitsPerSample = options->bitsPerSample;
        files.add (options->output, [&] (const juce::File& file, const juce::File& target)
                   { writeWavTo (file, target, output, sampleRate, bitsPerSample); });
        if (options->plot != juce::File())
        {
            // Keys held from the start, then those the notes hold.
            const auto length = input.getNumSamples();
            std::vector<HeldKey> keys;
            for (const auto key : options->heldKeys)
                keys.push_back ({ key, 0, length });
            for (const auto& key : heldKeys (notes, processor.getGestureKeyboard().getSettings().baseNote, length))
                keys.push_back (key);
            const auto plot = WaveformPlot::draw (input, output, sampleRate, options->tempo, keys);
            files.add (options->plot,
                       [&] (const juce::File& file, const juce::File& target) { writePngTo (file, target, plot); });
        }
        if (options->spectrum != juce::File())
        {
            const auto picture = SpectrumPlot::draw (input, output, sampleRate);
            files.add (options->spectrum,
                       [&] (const juce::File& file, const juce::File& target) { writePngTo (file, target, picture); });
        }
        if (options->editor != juce::File())
        {
            const auto picture = drawEditorPicture (processor, options->editorRowOpen, options->editorKeysOpen);
            files.add (options->editor,
                       [&] (const juce::File& file, const juce::File& target) { writePngTo (file, target, picture); });
        }
        files.commit();

        std::cout << "rendered " << options->output.getFullPathName() << " (seed " << processor.getSeed() << ")\n";
        if (options->plot != juce::File())
            std::cout << "plotted " << options->plot.getFullPathName() << "\n";
        if (options->spectrum != juce::File())
            std::cout << "drew the spectrum to " << options->spectrum.getFullPathName() << "\n";
        if (options->editor != juce::File())
            std::cout << "drew the plug-in window to " << options->editor.getFullPathName() << "\n";
    }
    catch (const RenderError& error)
    {
        std::cerr << "quobble-render: " << error.message << "\n";
        return 1;
    }
    return 0;
}
