// Renders audio through the Quobble v2 processor as a playing host would, to a WAV file,
// and optionally draws the input and output waveforms to a PNG file.
#include "RenderOptions.h"

#include "editor/Editor.h"
#include "plugin/PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

namespace
{
struct RenderError
{
    juce::String message;
};

// A transport that plays from bar 1 at a fixed tempo and advances by each rendered block.
class PlayingTransport : public juce::AudioPlayHead
{
public:
    PlayingTransport (double bpm, double rate)
        : tempo (bpm),
          sampleRate (rate)
    {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (tempo);
        info.setIsPlaying (true);
        info.setTimeInSamples (samplePosition);
        info.setPpqPosition ((double) samplePosition * tempo / (60.0 * sampleRate));
        info.setTimeSignature (TimeSignature {});
        return info;
    }

    void advance (int numSamples) { samplePosition += numSamples; }

private:
    double tempo, sampleRate;
    juce::int64 samplePosition = 0;
};

// A plucked pattern of sixteenth notes with a kick on every beat: enough movement that
// captured slices and their repeats are easy to hear and to see.
juce::AudioBuffer<float> makeTestSignal (double seconds, double sampleRate, double tempo)
{
    const auto length = (int) std::ceil (seconds * sampleRate);
    juce::AudioBuffer<float> signal (2, length);
    signal.clear();

    const double sixteenth = 15.0 / tempo;
    const double notes[] = { 220.0, 329.63, 261.63, 392.0, 293.66, 440.0, 349.23, 523.25 };
    const auto count = (int) (seconds / sixteenth) + 1;

    for (int n = 0; n < count; ++n)
    {
        const auto start = (int) std::round (n * sixteenth * sampleRate);
        const auto frequency = notes[(n * 3) % 8];
        const auto pan = 0.5f + 0.3f * (float) std::sin (n * 0.7);
        const auto isBeat = n % 4 == 0;

        for (int i = 0; i < (int) (sixteenth * sampleRate * 2.0) && start + i < length; ++i)
        {
            const auto t = (double) i / sampleRate;
            auto pluck = 0.35 * std::exp (-t * 18.0)
                         * (std::sin (2.0 * juce::MathConstants<double>::pi * frequency * t)
                            + 0.3 * std::sin (4.0 * juce::MathConstants<double>::pi * frequency * t));
            if (isBeat)
                pluck += 0.5 * std::exp (-t * 25.0)
                         * std::sin (2.0 * juce::MathConstants<double>::pi * (50.0 + 90.0 * std::exp (-t * 40.0)) * t);

            signal.addSample (0, start + i, (float) pluck * (1.0f - pan) * 1.4f);
            signal.addSample (1, start + i, (float) pluck * pan * 1.4f);
        }
    }
    return signal;
}

juce::AudioBuffer<float> readInput (const juce::File& file, double& sampleRate)
{
    if (! file.existsAsFile())
        throw RenderError { "input file not found: " + file.getFullPathName() };

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        throw RenderError { "cannot read audio from " + file.getFullPathName() + " (WAV or AIFF expected)" };
    if (reader->numChannels < 1 || reader->numChannels > 2)
        throw RenderError { "input has " + juce::String (reader->numChannels) + " channels; mono or stereo expected" };
    if (reader->lengthInSamples <= 0 || reader->lengthInSamples > (juce::int64) std::numeric_limits<int>::max())
        throw RenderError { "input has no samples or is too long: " + file.getFullPathName() };

    if (const auto problem = sampleRateProblem ("the input's sample rate", reader->sampleRate); problem.isNotEmpty())
        throw RenderError { problem };

    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    sampleRate = reader->sampleRate;
    return buffer;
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

// Layout, parameters and seed, on the message thread.
void configure (VandrellTemplateAudioProcessor& processor, int ins, const RenderOptions& options, std::uint64_t seed,
                bool reportClamping)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (ins));
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    if (! processor.setBusesLayout (layout))
        throw RenderError { "the processor refused a " + juce::String (ins) + "-in, 2-out layout" };

    applyParameters (processor, options, reportClamping);
    processor.setSeed (seed);
}

// Plays the input through a configured processor; any thread may do it.
juce::AudioBuffer<float> render (VandrellTemplateAudioProcessor& processor, const juce::AudioBuffer<float>& input,
                                 double sampleRate, const RenderOptions& options)
{
    const auto ins = input.getNumChannels();

    PlayingTransport transport (options.tempo, sampleRate);
    processor.setPlayHead (&transport);
    processor.setRateAndBufferSizeDetails (sampleRate, options.blockSize);
    processor.prepareToPlay (sampleRate, options.blockSize);

    const auto length = input.getNumSamples();
    juce::AudioBuffer<float> output (2, length);
    juce::AudioBuffer<float> block (2, options.blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < length; start += options.blockSize)
    {
        const auto n = juce::jmin (options.blockSize, length - start);
        block.setSize (2, n, false, false, true);
        block.clear();
        for (int channel = 0; channel < ins; ++channel)
            block.copyFrom (channel, 0, input, channel, start, n);

        processor.processBlock (block, midi);
        transport.advance (n);

        for (int channel = 0; channel < 2; ++channel)
            output.copyFrom (channel, start, block, channel, 0, n);
    }

    processor.releaseResources();
    processor.setPlayHead (nullptr);
    return output;
}

// Writes through a temporary file beside the target, so a failure never leaves a partial file.
template <typename WriteFunction>
void writeAtomically (const juce::File& target, WriteFunction&& write)
{
    if (! target.getParentDirectory().isDirectory())
        throw RenderError { "folder does not exist: " + target.getParentDirectory().getFullPathName() };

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

void writeWav (const juce::File& target, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    writeAtomically (
        target,
        [&] (const juce::File& file)
        {
            auto stream = openForWriting (file, target);
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                wav.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), 24, {}, 0));
            if (writer == nullptr)
                throw RenderError { "cannot encode WAV at " + juce::String (sampleRate) + " Hz" };
            juce::ignoreUnused (stream.release()); // the writer owns and closes it

            if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()) || ! writer->flush())
                throw RenderError { "cannot write " + target.getFullPathName() };
        });
}

void drawLane (juce::Graphics& g, const juce::AudioBuffer<float>& audio, juce::Rectangle<float> area,
               juce::Colour colour)
{
    g.setColour (colour);
    const auto columns = (int) area.getWidth();
    const auto length = audio.getNumSamples();
    for (int x = 0; x < columns; ++x)
    {
        const auto from = (int) ((juce::int64) x * length / columns);
        const auto to = juce::jmax (from + 1, (int) ((juce::int64) (x + 1) * length / columns));
        float low = 0.0f, high = 0.0f;
        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (audio.getReadPointer (channel, from),
                                                                           to - from);
            low = juce::jmin (low, range.getStart());
            high = juce::jmax (high, range.getEnd());
        }
        const auto half = area.getHeight() * 0.5f;
        const auto centre = area.getCentreY();
        const auto top = centre - juce::jlimit (-1.0f, 1.0f, high) * half;
        const auto bottom = centre - juce::jlimit (-1.0f, 1.0f, low) * half;
        g.fillRect (area.getX() + (float) x, top, 1.0f, juce::jmax (1.0f, bottom - top));
    }
}

void writePng (const juce::File& target, const juce::Image& image)
{
    writeAtomically (target,
                     [&] (const juce::File& file)
                     {
                         auto stream = openForWriting (file, target);
                         juce::PNGImageFormat png;
                         if (! png.writeImageToStream (image, *stream))
                             throw RenderError { "cannot encode PNG" };
                         stream->flush();
                         if (stream->getStatus().failed())
                             throw RenderError { "cannot write " + target.getFullPathName() };
                     });
}

// The plug-in window after one tick of its display timer, drawn at zoom 1.0 whatever zoom the
// user's settings hold.
void writeEditorPicture (const juce::File& target, VandrellTemplateAudioProcessor& processor)
{
    const std::unique_ptr<juce::AudioProcessorEditor> window (processor.createEditor());
    auto* editor = dynamic_cast<vandrell::Vandrell_Editor*> (window->getChildComponent (0));
    if (editor == nullptr)
        throw RenderError { "the plug-in window has an unexpected structure" };
    editor->timerCallback();

    juce::Image image (juce::Image::RGB, editor->getWidth(), editor->getHeight(), true);
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (1.0f / editor->getTransform().mat00));
        window->paintEntireComponent (g, true);
    }
    writePng (target, image);
}

void writePlot (const juce::File& target, const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output,
                const RenderOptions& options, double sampleRate)
{
    constexpr int width = 1200, height = 420, margin = 16;
    juce::Image image (juce::Image::RGB, width, height, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff2a2a2a));

        const juce::Rectangle<float> inputLane (margin, 40, width - 2 * margin, 160);
        const juce::Rectangle<float> outputLane (margin, 240, width - 2 * margin, 160);

        // One line per beat, stronger at each bar.
        const auto beats = (double) input.getNumSamples() / sampleRate * options.tempo / 60.0;
        for (int beat = 0; beat <= (int) beats; ++beat)
        {
            const auto x = (float) margin + (float) (beat / beats) * inputLane.getWidth();
            g.setColour (juce::Colour (beat % 4 == 0 ? 0xff505050 : 0xff383838));
            g.drawVerticalLine ((int) x, 36.0f, (float) height - 16.0f);
        }

        drawLane (g, input, inputLane, juce::Colour (0xffe65758));
        drawLane (g, output, outputLane, juce::Colour (0xff52b4eb));

        g.setColour (juce::Colour (0xffdcdcdc));
        g.setFont (15.0f);
        g.drawText ("input", margin, 12, 300, 20, juce::Justification::left);
        g.drawText ("Quobble v2 output", margin, 212, 300, 20, juce::Justification::left);
        g.drawText (juce::String (options.tempo, 1) + " BPM, " + juce::String (input.getNumSamples() / sampleRate, 1)
                        + " s",
                    width - margin - 300, 12, 300, 20, juce::Justification::right);
    }

    writePng (target, image);
}
// Renders with consecutive seeds, as many at once as there are cores. The processors are made,
// configured and destroyed on this, the message thread; only their processing runs on the others.
void renderVariations (const juce::AudioBuffer<float>& input, double sampleRate, const RenderOptions& options)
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
        for (int k = 0; k < count; ++k)
            threads.emplace_back (
                [&, k] { outputs[(size_t) k] = render (*processors[(size_t) k], input, sampleRate, options); });
        for (auto& thread : threads)
            thread.join();

        for (int k = 0; k < count; ++k)
        {
            const auto file = variationFile (options.output, first + k + 1);
            writeWav (file, outputs[(size_t) k], sampleRate);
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
        auto sampleRate = options->sampleRate;
        const auto input = options->input == juce::File()
                               ? makeTestSignal (options->seconds, sampleRate, options->tempo)
                               : readInput (options->input, sampleRate);

        if (options->variations > 0)
        {
            renderVariations (input, sampleRate, *options);
            return 0;
        }

        VandrellTemplateAudioProcessor processor;
        configure (processor, input.getNumChannels(), *options, options->seed.value_or (processor.getSeed()), true);
        const auto output = render (processor, input, sampleRate, *options);
        writeWav (options->output, output, sampleRate);
        std::cout << "rendered " << options->output.getFullPathName() << " (seed " << processor.getSeed() << ")\n";

        if (options->plot != juce::File())
        {
            writePlot (options->plot, input, output, *options, sampleRate);
            std::cout << "plotted " << options->plot.getFullPathName() << "\n";
        }

        if (options->editor != juce::File())
        {
            writeEditorPicture (options->editor, processor);
            std::cout << "drew the plug-in window to " << options->editor.getFullPathName() << "\n";
        }
    }
    catch (const RenderError& error)
    {
        std::cerr << "quobble-render: " << error.message << "\n";
        return 1;
    }
    return 0;
}
