/*
 * Loads a mono or stereo file whole into memory and writes a buffer out as WAV. Both work in
 * chunks of kAudioFileChunk samples, so that the optional KeepGoing callback can follow progress
 * and cancel between them. Failures come back as text, in the contents' error when reading and in
 * the Result when writing.
 */
#include "offline/AudioFiles.h"

#include <limits>
#include <memory>

namespace vandrell
{
juce::String numberText (double value)
{
    auto text = juce::String (value, 3);
    // 44100 is first "44100.000", then "44100." and "44100". Without the test for a point,
    // trimming zeros would turn a text like "100" into "1". A tiny negative such as -0.0001 ends
    // as "-0", which becomes "0".
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    return text == "-0" ? "0" : text;
}

juce::String sampleRateProblem (const juce::String& what, double sampleRate)
{
    // Both limits are allowed, and an empty result means no problem. A NaN fails the comparison
    // and is reported.
    if (sampleRate >= kLowestSampleRate && sampleRate <= kHighestSampleRate)
        return {};
    return what + " " + numberText (sampleRate) + " Hz is outside " + numberText (kLowestSampleRate) + " to "
           + numberText (kHighestSampleRate) + " Hz";
}

AudioFileContents readAudioFile (const juce::File& file, const KeepGoing& keepGoing)
{
    AudioFileContents contents;
    if (! file.existsAsFile())
    {
        contents.error = "input file not found: " + file.getFullPathName();
        return contents;
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // The checks below stop at the first failure, and the null test comes first because the others
    // use the reader. The length limit is int's, since the buffer counts samples in int.
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        contents.error = "cannot read audio from " + file.getFullPathName() + " (WAV or AIFF expected)";
    else if (reader->numChannels < 1 || reader->numChannels > 2)
        contents.error = "input has " + juce::String (reader->numChannels) + " channels; mono or stereo expected";
    else if (reader->lengthInSamples <= 0 || reader->lengthInSamples > (juce::int64) std::numeric_limits<int>::max())
        contents.error = "input has no samples or is too long: " + file.getFullPathName();
    else
        contents.error = sampleRateProblem ("the input's sample rate", reader->sampleRate);

    if (contents.error.isNotEmpty())
        return contents;

    contents.audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    const auto length = contents.audio.getNumSamples();
    for (int start = 0; start < length; start += kAudioFileChunk)
    {
        // The fraction is what is done before this chunk: it starts at 0 and does not reach 1.
        // With two and a half chunks it is 0, 0.4 and 0.8.
        if (keepGoing && ! keepGoing ((double) start / (double) length))
        {
            // Emptied so that a caller never receives half a file; the sample rate is also set
            // only on success.
            contents.audio.setSize (0, 0);
            contents.error = "cancelled";
            return contents;
        }
        if (! reader->read (&contents.audio, start, juce::jmin (kAudioFileChunk, length - start), start, true, true))
        {
            contents.audio.setSize (0, 0);
            contents.error = "cannot read audio from " + file.getFullPathName();
            return contents;
        }
    }
    contents.sampleRate = reader->sampleRate;
    return contents;
}

// The bytes go to file, while the messages name target. After a cancel or a failed write, what was
// written so far stays in file.
juce::Result writeWavFile (const juce::File& file, const juce::File& target, const juce::AudioBuffer<float>& audio,
                           double sampleRate, const KeepGoing& keepGoing, int bitsPerSample)
{
    jassert (bitsPerSample == 24 || bitsPerSample == 32);
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return juce::Result::fail ("cannot write " + target.getFullPathName() + ": "
                                   + stream->getStatus().getErrorMessage());

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), bitsPerSample, {}, 0));
    // With no writer the stream still belongs to its unique_ptr, which closes it; release is right
    // only once a writer has taken it over.
    if (writer == nullptr)
        return juce::Result::fail ("cannot encode WAV at " + juce::String (sampleRate) + " Hz");
    auto* output = stream.release(); // the writer owns and closes it

    const auto length = audio.getNumSamples();
    for (int start = 0; start < length; start += kAudioFileChunk)
    {
        if (keepGoing && ! keepGoing ((double) start / (double) length))
            return juce::Result::fail ("cancelled");
        if (! writer->writeFromAudioSampleBuffer (audio, start, juce::jmin (kAudioFileChunk, length - start)))
            return juce::Result::fail ("cannot write " + target.getFullPathName());
    }
    // Flushed here because the writer's destructor could not report an error. The output pointer
    // is still valid, as the writer lives until the return.
    if (! writer->flush() || output->getStatus().failed())
        return juce::Result::fail ("cannot write " + target.getFullPathName());
    return juce::Result::ok();
}
} // namespace vandrell
