/*
 * Turns the render tool's command line into one options record or one error text, and derives the
 * names of numbered renders. The parser walks the arguments once: one without a leading "--" is
 * the output path, any other is an option that takes the argument after it as its value. The
 * option's branch stores the value or sets an error, and a shared check after the branches returns
 * that error at once, so a half-checked record does not leave the loop. Rules that involve several
 * options wait until the loop is done, which lets options come in any order.
 */
#include "RenderOptions.h"

#include "engine/Gestures.h"

#include <charconv>

// The defaults and limits in this text are typed by hand. They repeat the initial values in
// RenderOptions and the checks in parseRenderOptions, such as kMostVariations for "K up to 1000",
// so a change to one needs a change to the other.
const char* const renderUsage =
    "usage: quobble-render [options] OUTPUT.wav\n"
    "  --input FILE.wav       process this file instead of the built-in test signal\n"
    "  --seconds S            length of the built-in signal (default 8)\n"
    "  --tempo BPM            host tempo while playing (default 120)\n"
    "  --sample-rate HZ       rate to render at, 8000 to 384000: the built-in signal is made at it\n"
    "                         (default 48000), an input converted to it (default: its own rate)\n"
    "  --block N              host block size (default 512)\n"
    "  --transport T          the host's transport: playing (the default), a song playing from bar 1\n"
    "                         at --tempo; or none, a host without one, whose play head reports nothing:\n"
    "                         the grid runs freely at 120 BPM from the first sample, as the LV2 plays\n"
    "                         in a host without urid:map (lv2apply)\n"
    "  --bits B               the output's samples: 24-bit integers (24, the default) or 32-bit\n"
    "                         floats (32)\n"
    "  --set ID=VALUE         set a parameter to a real value, e.g. --set Probability=75\n"
    "  --seed N               the instance's seed, 0 to 18446744073709551615: the same seed gives\n"
    "                         the same file on every machine and at every block size\n"
    "  --variations K         write K renders, OUTPUT-1.wav to OUTPUT-K.wav, with K consecutive\n"
    "                         seeds from --seed (or from a fresh one), on all cores (K up to 1000)\n"
    "  --plot FILE.png        also draw the output over the input (fainter), left and right channel\n"
    "                         in two lanes over time, 800 by 200 pixels\n"
    "  --spectrum FILE.png    also draw the left channel's spectrum, output over input (fainter),\n"
    "                         after the first half second, 0 Hz to half the rate, 800 by 200 pixels\n"
    "  --editor FILE.png      also draw the plug-in window, unzoomed, as it shows the end of the render\n"
    "  --editor-row R         the window --editor draws: closed (the default) or open, with the row\n"
    "                         of Decay, Pitch, Reverse, Tone, Hold and the seed below\n"
    "  --editor-keys K        the window --editor draws: closed (the default) or open, with the\n"
    "                         gesture keys at its bottom\n"
    "  --hold-keys LIST       hold gesture keys through the whole render, as the window's keys are\n"
    "                         held: their numbers from 0 (Hold) to 11 (Tone sweep), e.g. 4,8\n";

namespace
{
// Reads a finite number, or returns nothing, so that callers can tell a typed 0 from text that is
// no number.
std::optional<double> numberFrom (const juce::String& text)
{
    const auto trimmed = text.trim();
    // getDoubleValue gives 0 for text it cannot read and ignores what follows a number, so "abc"
    // and "12abc" have to be turned away by their characters first.
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789.-+eE"))
        return {};
    const auto value = trimmed.getDoubleValue();
    // Text of allowed characters can still be too large for a double, such as 1e999.
    if (! std::isfinite (value))
        return {};
    return value;
}

// The tool writes only what a file's extension names.
juce::String extensionProblem (const juce::String& option, const juce::String& path, const char* extension)
{
    // An empty result means no problem. The comparison ignores case, so OUT.WAV passes for ".wav".
    if (juce::File::getCurrentWorkingDirectory().getChildFile (path).hasFileExtension (extension))
        return {};
    return option + " must name a " + extension + " file, not '" + path + "'";
}
} // namespace

// On success the options are set and the text is empty; on failure the options are empty and the
// text names the first problem met. Callers can test either half.
std::pair<std::optional<RenderOptions>, juce::String> parseRenderOptions (const juce::StringArray& arguments)
{
    RenderOptions options;
    juce::String outputPath;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        // A value never reaches this test, because its option has already consumed it. A single
        // dash does not make an option: "-h" is taken as the output path and then fails the .wav
        // check.
        if (! argument.startsWith ("--"))
        {
            if (outputPath.isNotEmpty())
                return { {}, "more than one output file given: " + outputPath + ", " + argument };
            outputPath = argument;
            continue;
        }

        // Comes before the option's name is looked at, so an unknown option in last place is
        // reported as lacking a value.
        if (i + 1 >= arguments.size())
            return { {}, argument + " needs a value" };
        // Steps past the value, so the loop does not read it as an argument of its own, even if it
        // begins with "--".
        const auto& value = arguments[++i];
        // Read for each option, whatever its kind. A file name simply gives no number here, which
        // matters only to the branches that ask for one.
        const auto number = numberFrom (value);

        // Returns an empty text on success. On failure the target keeps its former value; zero is
        // refused like a negative number.
        auto requirePositive = [&] (double& target) -> juce::String
        {
            if (! number.has_value() || *number <= 0.0)
                return argument + " needs a positive number, not '" + value + "'";
            target = *number;
            return {};
        };

        juce::String error;
        if (argument == "--input")
            options.input = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (argument == "--plot")
        {
            error = extensionProblem (argument, value, ".png");
            options.plot = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        }
        else if (argument == "--spectrum")
        {
            error = extensionProblem (argument, value, ".png");
            options.spectrum = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        }
        else if (argument == "--editor")
        {
            error = extensionProblem (argument, value, ".png");
            options.editor = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        }
        else if (argument == "--editor-row")
        {
            // The words must match exactly, case included. The assignment below also runs for a
            // wrong word, but the error check after the branches then discards the whole record.
            if (value != "open" && value != "closed")
                error = "--editor-row needs open or closed, not '" + value + "'";
            options.editorRowOpen = value == "open";
        }
        else if (argument == "--editor-keys")
        {
            if (value != "open" && value != "closed")
                error = "--editor-keys needs open or closed, not '" + value + "'";
            options.editorKeysOpen = value == "open";
        }
        else if (argument == "--hold-keys")
        {
            // A repeated --hold-keys replaces the earlier list instead of adding to it.
            options.heldKeys.clear();
            const auto items = juce::StringArray::fromTokens (value, ",", "");
            // An empty value gives no items, so the loop below would accept it without a word.
            if (items.isEmpty())
                error = "--hold-keys needs key numbers from 0 to 11 separated by commas, not '" + value + "'";
            for (const auto& item : items)
            {
                const auto trimmed = item.trim();
                // "4, 8" gives 4 and 8 after trimming, while "4,,8" fails on its empty middle
                // item. Digits alone rule out signs, and two of them at most keep getIntValue far
                // from overflow. The message spells out 11, so it has to follow kGestureCount.
                if (trimmed.isEmpty() || trimmed.length() > 2 || ! trimmed.containsOnly ("0123456789")
                    || trimmed.getIntValue() >= vandrell::kGestureCount)
                {
                    error = "--hold-keys needs key numbers from 0 to 11 separated by commas, not '" + value + "'";
                    break;
                }
                options.heldKeys.push_back (trimmed.getIntValue());
            }
        }
        else if (argument == "--seconds")
            error = requirePositive (options.seconds);
        else if (argument == "--tempo")
            error = requirePositive (options.tempo);
        else if (argument == "--sample-rate")
        {
            double rate = 0.0;
            error = requirePositive (rate);
            // The range is checked only for a value already known to be a positive number, so the
            // first error text is not overwritten.
            if (error.isEmpty())
                error = sampleRateProblem (argument, rate);
            options.sampleRate = rate;
        }
        else if (argument == "--block")
        {
            double block = 0.0;
            error = requirePositive (block);
            // Reading the size as a double lets a fraction show: 512.5 differs from its floor,
            // 512, and is refused, while 512.0 is accepted.
            if (error.isEmpty() && (block != std::floor (block) || block > 65536.0))
                error = "--block needs a whole number of samples up to 65536, not '" + value + "'";
            options.blockSize = (int) block;
        }
        else if (argument == "--transport")
        {
            if (value != "playing" && value != "none")
                error = "--transport needs playing or none, not '" + value + "'";
            options.transport = value == "none" ? vandrell::HostTransport::none
                                                : vandrell::HostTransport::playingFromBarOne;
        }
        else if (argument == "--bits")
        {
            if (value != "24" && value != "32")
                error = "--bits needs 24 or 32, not '" + value + "'";
            options.bitsPerSample = value == "32" ? 32 : 24;
        }
        else if (argument == "--seed")
        {
            const auto digits = value.trim().toStdString();
            std::uint64_t seed = 0;
            // A double holds whole numbers exactly only up to 2^53, so a large seed read through
            // numberFrom could change. from_chars keeps all 64 bits, reports overflow and takes no
            // minus sign for an unsigned type. It stops at the first foreign character, so "12x"
            // is caught by comparing the end pointer.
            const auto [end, problem] = std::from_chars (digits.data(), digits.data() + digits.size(), seed);
            if (digits.empty() || problem != std::errc() || end != digits.data() + digits.size())
                error = "--seed needs a whole number from 0 to 18446744073709551615, not '" + value + "'";
            else
                options.seed = seed;
        }
        else if (argument == "--variations")
        {
            // 0 is refused because a count of 0 in the options stands for an ordinary single
            // render.
            if (! number.has_value() || *number < 1.0 || *number > (double) kMostVariations
                || *number != std::floor (*number))
                error = "--variations needs a whole number from 1 to " + juce::String (kMostVariations) + ", not '"
                        + value + "'";
            else
                options.variations = (int) *number;
        }
        else if (argument == "--set")
        {
            // Splits at the first "=": "Pitch=-5" gives the ID Pitch and -5. Whether such a
            // parameter exists is not checked here. Repeated settings are all kept, in the order
            // given.
            const auto id = value.upToFirstOccurrenceOf ("=", false, false).trim();
            const auto parameterValue = numberFrom (value.fromFirstOccurrenceOf ("=", false, false));
            if (id.isEmpty() || ! value.contains ("=") || ! parameterValue.has_value())
                error = "--set needs ID=NUMBER, not '" + value + "'";
            else
                options.parameterValues.emplace_back (id, (float) *parameterValue);
        }
        else
            error = "unknown option " + argument;

        if (error.isNotEmpty())
            return { {}, error };
    }

    if (outputPath.isEmpty())
        return { {}, "no output file given" };
    if (const auto problem = extensionProblem ("the output file", outputPath, ".wav"); problem.isNotEmpty())
        return { {}, problem };

    // A default-constructed File marks a picture that was not asked for. Even --variations 1
    // excludes pictures.
    if (options.variations > 0
        && (options.plot != juce::File() || options.spectrum != juce::File() || options.editor != juce::File()))
        return { {}, "--variations writes audio only; leave out --plot, --spectrum and --editor" };

    const std::pair<const char*, juce::File> pictures[] = { { "--plot", options.plot },
                                                            { "--spectrum", options.spectrum },
                                                            { "--editor", options.editor } };
    // Compares each pair once: 0 with 1, 0 with 2, 1 with 2. Two unset files are equal too, hence
    // the test that the first is set. The output needs no place here, since it ends in .wav and
    // the pictures in .png.
    for (size_t a = 0; a < 3; ++a)
        for (size_t b = a + 1; b < 3; ++b)
            if (pictures[a].second != juce::File() && pictures[a].second == pictures[b].second)
                return { {}, juce::String (pictures[a].first) + " and " + pictures[b].first + " name the same file" };

    options.output = juce::File::getCurrentWorkingDirectory().getChildFile (outputPath);
    return { options, {} };
}

// Keeps the folder and replaces only the last extension: number 3 of takes/a.b.wav is
// takes/a.b-3.wav.
juce::File variationFile (const juce::File& output, int number)
{
    return output.getSiblingFile (output.getFileNameWithoutExtension() + "-" + juce::String (number) + ".wav");
}
