/*
 * Checks what a plug-in instance writes into its host state and what it takes back from one.
 * Helpers wrap a text in the binary envelope a host keeps, and the tests restore such blocks into
 * an instance and then compare its parameters, preset path, seed and gesture settings. The
 * receiving instance is often first moved away from the values a new one has, so that a restore
 * which skipped something would show. Several tests then save again and restore into a further
 * instance, so that what was derived, limited or defaulted on loading is shown to persist. Preset
 * files go through the same checks where they share the format, and where they must leave
 * something alone.
 */
#include "plugin/PluginProcessor.h"
#include "support/ParameterValues.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

namespace
{
// The path a test's instance holds before a restore, or the one its state carries. It differs from
// a new instance's path, so finding it afterwards shows that the path was kept or restored and did
// not fall back to the default.
const juce::String currentPath { "/presets/User/Current.qp" };

// Builds the envelope byte by byte: four bytes of magic, the length as a little-endian integer,
// the text and a closing zero byte. The length is passed apart from the text so that a test can
// declare a wrong one. A text of n bytes gives a block of n + 9 bytes. The magic needs at least
// four characters, since four are read from it whatever its length.
juce::MemoryBlock blobWithLength (const std::string& magic, int declaredLength, const std::string& text)
{
    // The stream appends to the block and may allocate more than it has written; flush() trims the
    // block to the bytes written, so it has to come before the return or the block's size could be
    // too large.
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.write (magic.data(), 4);
    out.writeInt (declaredLength);
    out.write (text.data(), text.size());
    out.writeByte (0);
    out.flush();
    return block;
}

// The declared length counts the text's bytes without the closing zero, as in the blocks the
// processor writes itself. It takes a std::string so that bytes which are not valid UTF-8 get
// through unchanged.
juce::MemoryBlock blobOfBytes (const std::string& text) { return blobWithLength ("VC2!", (int) text.size(), text); }

// For texts that are valid: the length has to be counted in UTF-8 bytes, not in characters, which
// the conversion to std::string ensures.
juce::MemoryBlock blob (const juce::String& text) { return blobOfBytes (text.toStdString()); }

// The text with its first "#" replaced by a byte that cannot start a UTF-8 character.
std::string withInvalidByte (const juce::String& text)
{
    // The text must contain a "#": the position found is used as an index without a check. The
    // byte 0xff occurs nowhere in valid UTF-8, so this one replacement spoils the whole text and
    // leaves its length as it was.
    auto bytes = text.toStdString();
    bytes[bytes.find ('#')] = '\xff';
    return bytes;
}

// Attributes are joined directly to the root's name, so a non-empty rootAttributes has to begin
// with a space, as in " seed=\"0\"". Both arguments go in unescaped; that lets the tests write odd
// values exactly as they want them read.
juce::String document (const juce::String& rootAttributes, const juce::String& parameterElements)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Vandrell" + rootAttributes + "><Parameters>" + parameterElements
           + "</Parameters></Vandrell>";
}

// Goes through the same call a host uses, so the envelope is checked along with the document in
// it.
void restore (VandrellTemplateAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

// A processor whose every parameter and preset path differ from a new instance's.
struct ChangedProcessor
{
    // The order matters for tests that count changes: the new path leaves a change message
    // waiting, and dispatching it here delivers it before a ChangeCounter is attached. Otherwise a
    // restore that changes nothing could be counted as one change.
    ChangedProcessor()
    {
        setParameterValues (processor.parameters, otherParameterValues());
        processor.presetManager.setPresetPath (currentPath);
        processor.presetManager.dispatchPendingMessages();
    }

    VandrellTemplateAudioProcessor processor;
};
} // namespace

// Pins the format to the byte, since saved projects depend on it: the attributes of the root and
// their order, the parameters in alphabetical order of their ids, and numbers such as "8.0" with
// their decimal point.
TEST (PluginState, NewInstanceWritesTheExactBlob)
{
    VandrellTemplateAudioProcessor processor;
    // A new instance's seed differs from one to the next, so it has to be set for the text to be
    // predictable. This is the largest 64-bit value, which a detour through a signed integer or a
    // double would not keep.
    processor.setSeed (18446744073709551615ull);
    juce::MemoryBlock block;
    // The block is not empty when it is handed over: the state has to replace what is there. Were
    // it appended, the size would be nine bytes too large and the block would not start with the
    // magic.
    block.append ("left over", 9);
    processor.getStateInformation (block);

    const juce::String expectedText =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?> "
        "<Vandrell presetPath=\"~/.local/share/Vandrell/Quobble v2/Presets/Factory/Default.qp\" "
        "seed=\"18446744073709551615\" baseNote=\"36\" quantised=\"1\"><Parameters>"
        "<PARAM id=\"Decay\" value=\"0.0\"/>"
        "<PARAM id=\"Divisions\" value=\"8.0\"/><PARAM id=\"DryWetMix\" value=\"100.0\"/>"
        "<PARAM id=\"Hold\" value=\"0.0\"/><PARAM id=\"Pitch\" value=\"0.0\"/>"
        "<PARAM id=\"Probability\" value=\"100.0\"/><PARAM id=\"RateDenominator\" value=\"16.0\"/>"
        "<PARAM id=\"RateNumerator\" value=\"1.0\"/><PARAM id=\"Reverse\" value=\"0.0\"/>"
        "<PARAM id=\"Scatter\" value=\"0.0\"/>"
        "<PARAM id=\"Stereo\" value=\"0.0\"/><PARAM id=\"Swing\" value=\"50.0\"/>"
        "<PARAM id=\"Sync\" value=\"0.0\"/><PARAM id=\"Through\" value=\"0.0\"/>"
        "<PARAM id=\"Tone\" value=\"0.0\"/></Parameters></Vandrell>";

    const auto* bytes = static_cast<const char*> (block.getData());
    // Nine bytes surround the text: four of magic, four of length and the closing zero. This has
    // to be an ASSERT, because the lines below read at offsets worked out from the size.
    ASSERT_EQ (block.getSize(), expectedText.getNumBytesAsUTF8() + 9);
    EXPECT_EQ (std::string (bytes, 4), "VC2!");
    // The length sits at offset 4 and covers the text alone, so it is nine less than the block's
    // size.
    EXPECT_EQ ((size_t) juce::ByteOrder::littleEndianInt (bytes + 4), block.getSize() - 9);
    EXPECT_EQ (juce::String::fromUTF8 (bytes + 8, (int) block.getSize() - 9), expectedText);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);
}

TEST (PluginState, RoundTripRestoresEveryValueAndThePathInANewInstance)
{
    ChangedProcessor source;
    juce::MemoryBlock block;
    source.processor.getStateInformation (block);

    VandrellTemplateAudioProcessor restored;
    // Attached before the restore, so that it sees the path change. Exactly one message is
    // expected for the whole restore, however many parameters change with it.
    ChangeCounter changes (restored.presetManager);
    restore (restored, block);

    EXPECT_EQ (readParameterValues (restored.parameters), otherParameterValues());
    EXPECT_EQ (restored.presetManager.getPresetPath(), currentPath);
    EXPECT_EQ (changes.count(), 1);
}

// The elements of 2.0's parameter tree (its ten parameters, in the order it wrote them) with the
// values of otherParameterValues(), and those of 2.1's with all fifteen.
const juce::String otherElementsOf20 =
    "<PARAM id=\"Divisions\" value=\"12.0\"/><PARAM id=\"DryWetMix\" value=\"25.0\"/>"
    "<PARAM id=\"Probability\" value=\"50.0\"/><PARAM id=\"RateDenominator\" value=\"8.0\"/>"
    "<PARAM id=\"RateNumerator\" value=\"3.0\"/><PARAM id=\"Scatter\" value=\"75.0\"/>"
    "<PARAM id=\"Stereo\" value=\"1.0\"/><PARAM id=\"Swing\" value=\"62.5\"/>"
    "<PARAM id=\"Sync\" value=\"1.0\"/><PARAM id=\"Through\" value=\"1.0\"/>";
// Built from the string above, which is initialised first because it is defined first in the same
// file. The five later parameters are appended and so stand out of alphabetical order; a restore
// finds them by id, so that makes no difference.
const juce::String otherElementsOf21 = otherElementsOf20
                                       + "<PARAM id=\"Decay\" value=\"40.0\"/><PARAM id=\"Hold\" value=\"1.0\"/>"
                                         "<PARAM id=\"Pitch\" value=\"-3.0\"/><PARAM id=\"Reverse\" value=\"25.0\"/>"
                                         "<PARAM id=\"Tone\" value=\"-50.0\"/>";

// A state or preset of 2.0 holds only its ten parameters: loaded, it leaves the five of 2.1 at
// their defaults, whatever they were before, so it sounds as it did in 2.0. One of 2.1 loads exactly.
TEST (PluginState, StatesAndPresetsOf20LeaveTheNewParametersAtTheirDefaults)
{
    const TemporaryHome home;
    const auto presetFile = home.getFolder().getChildFile ("Loaded.qp");
    // The expected result for a state with ten parameters: the ten keep the changed values, and
    // the five it does not mention are put back to their defaults by hand. Looking the defaults up
    // keeps this right if one of them changes.
    auto of20 = otherParameterValues();
    for (const auto* id : { "Decay", "Pitch", "Reverse", "Tone", "Hold" })
        of20[id] = defaultParameterValues()[id];

    // The first and third cases expect the same values by different routes: in one the five
    // parameters are missing, in the other they are written out at their defaults. The second
    // shows that the five are read when they are there, so the first does not pass merely because
    // they are ignored.
    const struct
    {
        const char* name;
        juce::String rootAttributes, elements;
        ParameterValues expected;
    } cases[] = {
        { "2.0", " version=\"2.0.0\"", otherElementsOf20, of20 },
        { "2.1", " version=\"2.1.0\"", otherElementsOf21, otherParameterValues() },
        { "2.1 at the defaults", " version=\"2.1.0\"",
          otherElementsOf20
              + "<PARAM id=\"Decay\" value=\"0.0\"/><PARAM id=\"Hold\" value=\"0.0\"/>"
                "<PARAM id=\"Pitch\" value=\"0.0\"/><PARAM id=\"Reverse\" value=\"0.0\"/>"
                "<PARAM id=\"Tone\" value=\"0.0\"/>",
          of20 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Every parameter, the five of 2.1 included, starts away from its default.
        ChangedProcessor fromState;
        restore (fromState.processor, blob (document (c.rootAttributes, c.elements)));
        EXPECT_EQ (readParameterValues (fromState.processor.parameters), c.expected);

        // A preset holds the same document with a product attribute on its root, so each case can
        // serve as both a state and a file. The file is overwritten on each pass, and its path is
        // therefore the same in every case.
        ASSERT_TRUE (presetFile.replaceWithText (document (" product=\"Quobble v2\"" + c.rootAttributes, c.elements)));
        ChangedProcessor fromPreset;
        fromPreset.processor.presetManager.loadPreset (presetFile);
        EXPECT_EQ (fromPreset.processor.presetManager.getPresetPath(), presetFile.getFullPathName());
        EXPECT_EQ (readParameterValues (fromPreset.processor.parameters), c.expected);

        // Saved again, the state states all fifteen.
        juce::MemoryBlock saved;
        // The second save starts from an instance that has filled in what was missing. Restoring
        // it elsewhere has to give the same values, including the defaults that the first document
        // left out.
        fromState.processor.getStateInformation (saved);
        VandrellTemplateAudioProcessor next;
        restore (next, saved);
        EXPECT_EQ (readParameterValues (next.parameters), c.expected);
    }
}

namespace
{
// The seed an instance takes from a state, whatever seed it had before.
std::uint64_t seedAfterRestoring (const juce::MemoryBlock& block, std::uint64_t ownSeed)
{
    // Giving the instance a known seed first lets a caller tell a seed taken from the state from
    // one that was simply kept. Calling this twice with different own seeds shows whether the own
    // seed has any influence on the result.
    VandrellTemplateAudioProcessor processor;
    processor.setSeed (ownSeed);
    restore (processor, block);
    return processor.getSeed();
}
} // namespace

// The seed belongs to the instance: the host state keeps it exactly, one without a seed (as 2.0
// saved them) or with one that is not a plain decimal number that fits takes the seed derived from
// the state itself, and presets neither hold nor change it.
TEST (PluginState, TheSeedTravelsWithTheHostStateOnly)
{
    constexpr std::uint64_t own = 777;
    // Derived in an instance whose own seed is 778, while the cases below start from 777. Equal
    // results therefore show that the derived seed owes nothing to the instance. The document has
    // the same parameter as the cases and no seed, so it is the value each unreadable seed has to
    // end at.
    const auto derived = seedAfterRestoring (blob (document ("", "<PARAM id=\"Swing\" value=\"30\"/>")), own + 1);
    // The readable seeds include both ends of the range: zero is a seed like another and does not
    // mean absent. One more than the largest, 18446744073709551616, is not wrapped to 0 or held at
    // the largest but counts as unreadable. The others are spellings that a lenient number parser
    // would accept in part, such as "12a" as 12 or "1e3" as 1.
    const struct
    {
        const char* name;
        juce::String rootAttributes;
        std::uint64_t expected;
    } cases[] = {
        { "a seed", " seed=\"12345678901234567890\"", 12345678901234567890ull },
        { "zero", " seed=\"0\"", 0 },
        { "the largest", " seed=\"18446744073709551615\"", 18446744073709551615ull },
        { "none, as 2.0 saved", "", derived },
        { "empty", " seed=\"\"", derived },
        { "negative", " seed=\"-1\"", derived },
        { "too large", " seed=\"18446744073709551616\"", derived },
        { "not a number", " seed=\"12a\"", derived },
        { "spaces", " seed=\" 5\"", derived },
        { "hexadecimal", " seed=\"0x10\"", derived },
        { "exponent", " seed=\"1e3\"", derived },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VandrellTemplateAudioProcessor processor;
        processor.setSeed (own);
        restore (processor, blob (document (c.rootAttributes, "<PARAM id=\"Swing\" value=\"30\"/>")));
        EXPECT_EQ (processor.getSeed(), c.expected);
        EXPECT_EQ (processor.parameters.getRawParameterValue ("Swing")->load(), 30.0f);

        // Saved from then on.
        juce::MemoryBlock saved;
        // A derived seed is written out as a plain seed here, so the next instance reads it and
        // need not derive it. The project keeps its seed from then on, even if its parameters
        // change later.
        processor.getStateInformation (saved);
        VandrellTemplateAudioProcessor next;
        restore (next, saved);
        EXPECT_EQ (next.getSeed(), c.expected);
    }

    const TemporaryHome home;
    VandrellTemplateAudioProcessor processor;
    processor.setSeed (own);
    const auto preset = home.getFolder().getChildFile ("Mine.qp");
    processor.presetManager.savePreset (preset);
    ASSERT_TRUE (preset.existsAsFile());
    EXPECT_FALSE (preset.loadFileAsString().contains ("seed"));
    // The seed is moved from 777 to 778 between saving and loading. A preset that carried the seed
    // would bring back 777, and one that caused a seed to be derived would give some other number.
    processor.setSeed (own + 1);
    processor.presetManager.loadPreset (preset);
    EXPECT_EQ (processor.getSeed(), own + 1);
}

namespace
{
vandrell::GestureSettings gestureSettingsOf (VandrellTemplateAudioProcessor& processor)
{
    return processor.getGestureKeyboard().getSettings();
}

// Turns the settings into a text so that they can be compared with one check and a failure can be
// read at once, for example "base note 48, at the note". It covers both fields, so equal texts
// mean equal settings.
std::string describe (const vandrell::GestureSettings& settings)
{
    return "base note " + std::to_string (settings.baseNote) + (settings.quantised ? ", quantised" : ", at the note");
}
} // namespace

// How notes play belongs to the project: the host state keeps the base note and quantised exactly,
// one without them (as 2.2 saved) gives the defaults, and a value that cannot be played is held in
// range or, when it is no number, counts as absent.
TEST (PluginState, TheGestureSettingsTravelWithTheHostState)
{
    // The instance restoring each state plays otherwise than a new one, so that a state that left
    // the settings alone would show.
    const vandrell::GestureSettings own { 60, false };
    // Three rules meet here. A finite number is rounded and held between 0 and 116, so 40.5 gives
    // 41, 117 gives 116 and 1e300 gives 116 too. A text that is no finite number, such as "0x30"
    // or "1e999", which overflows a double, gives the default. For quantised, zero of either sign
    // is false and any other finite number true, so the word "false" gives the default, true. Each
    // attribute is judged alone: a missing one does not spoil the other.
    const struct
    {
        const char* name;
        juce::String rootAttributes;
        int baseNote;
        bool quantised;
    } cases[] = {
        { "none, as 2.2 saved", "", 36, true },
        { "both", " baseNote=\"48\" quantised=\"0\"", 48, false },
        { "quantised", " baseNote=\"24\" quantised=\"1\"", 24, true },
        { "only the base note", " baseNote=\"72\"", 72, true },
        { "only at the note", " quantised=\"0\"", 36, false },
        { "the lowest", " baseNote=\"0\"", 0, true },
        { "the highest", " baseNote=\"116\"", 116, true },
        { "one above the highest", " baseNote=\"117\"", 116, true },
        { "the highest MIDI note", " baseNote=\"127\"", 116, true },
        { "far above", " baseNote=\"1e300\"", 116, true },
        { "too large for an integer", " baseNote=\"99999999999999999999\"", 116, true },
        { "negative", " baseNote=\"-1\"", 0, true },
        { "far below", " baseNote=\"-1e300\"", 0, true },
        { "a fraction below the half", " baseNote=\"40.4\"", 40, true },
        { "a fraction from the half", " baseNote=\"40.5\"", 41, true },
        { "spaces around", " baseNote=\" 50 \"", 50, true },
        { "empty", " baseNote=\"\" quantised=\"\"", 36, true },
        { "not numbers", " baseNote=\"C2\" quantised=\"false\"", 36, true },
        { "hexadecimal", " baseNote=\"0x30\"", 36, true },
        { "not a number", " baseNote=\"nan\" quantised=\"nan\"", 36, true },
        { "infinite", " baseNote=\"inf\" quantised=\"-inf\"", 36, true },
        { "beyond a double", " baseNote=\"1e999\"", 36, true },
        { "negative zero at the note", " quantised=\"-0\"", 36, false },
        { "any other number quantised", " quantised=\"2.5\"", 36, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VandrellTemplateAudioProcessor processor;
        processor.getGestureKeyboard().setSettings (own);
        restore (processor, blob (document (c.rootAttributes, "<PARAM id=\"Swing\" value=\"30\"/>")));
        EXPECT_EQ (describe (gestureSettingsOf (processor)), describe ({ c.baseNote, c.quantised }));
        EXPECT_EQ (processor.parameters.getRawParameterValue ("Swing")->load(), 30.0f);

        // Saved from then on, as the numbers they are.
        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        // JUCE's own reader opens the block, so the saved form can be checked as text. What is
        // written is the value in use, not the spelling that was read: a base note of "117" is
        // saved as "116", and "-0" and "2.5" for quantised as "0" and "1".
        const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getStringAttribute ("baseNote"), juce::String (c.baseNote));
        EXPECT_EQ (xml->getStringAttribute ("quantised"), c.quantised ? "1" : "0");
        VandrellTemplateAudioProcessor next;
        // The second instance is moved away from the defaults as well. Without that, a save that
        // dropped the settings would go unnoticed wherever the expected ones are 36 and quantised.
        next.getGestureKeyboard().setSettings (own);
        restore (next, saved);
        EXPECT_EQ (describe (gestureSettingsOf (next)), describe ({ c.baseNote, c.quantised }));
    }
}

// Every base note and both modes come back exactly through a save and a restore.
TEST (PluginState, EveryGestureSettingComesBackFromTheHostState)
{
    for (int baseNote = 0; baseNote <= vandrell::GestureSettings::kHighestBaseNote; ++baseNote)
    {
        for (const auto quantised : { false, true })
        {
            const vandrell::GestureSettings settings { baseNote, quantised };
            SCOPED_TRACE (describe (settings));
            VandrellTemplateAudioProcessor source;
            source.getGestureKeyboard().setSettings (settings);
            juce::MemoryBlock saved;
            source.getStateInformation (saved);

            VandrellTemplateAudioProcessor restored;
            // Both fields start different from the ones to be restored, whatever these are: 36
            // quantised is restored over 37 at the note, and any other base note over 36. An
            // attribute that was not written or not read therefore shows in every pass.
            restored.getGestureKeyboard().setSettings ({ baseNote == 36 ? 37 : 36, ! quantised });
            restore (restored, saved);
            EXPECT_EQ (describe (gestureSettingsOf (restored)), describe (settings));
        }
    }
}

// Presets and A/B compare are about the sound's parameters: neither holds the gesture settings, and
// loading a preset or switching between A and B leaves them as they are.
TEST (PluginState, PresetsAndCompareLeaveTheGestureSettingsAlone)
{
    const TemporaryHome home;
    // The two settings differ in both fields, so it is clear which of them is in force after each
    // step.
    const vandrell::GestureSettings saved { 50, false }, later { 70, true };
    VandrellTemplateAudioProcessor processor;
    processor.getGestureKeyboard().setSettings (saved);
    const auto preset = home.getFolder().getChildFile ("Mine.qp");
    processor.presetManager.savePreset (preset);
    ASSERT_TRUE (preset.existsAsFile());
    EXPECT_FALSE (preset.loadFileAsString().contains ("baseNote"));
    EXPECT_FALSE (preset.loadFileAsString().contains ("quantised"));

    processor.getGestureKeyboard().setSettings (later);
    processor.presetManager.loadPreset (preset);
    // The new path shows that the preset really was loaded; without this check, a load that failed
    // would also leave the gesture settings alone and the test would pass for the wrong reason.
    EXPECT_EQ (processor.presetManager.getPresetPath(), preset.getFullPathName());
    EXPECT_EQ (describe (gestureSettingsOf (processor)), describe (later));

    auto& edits = processor.getEdits();
    // The settings are changed between two switches, while the other of A and B is in use. If each
    // side held its own copy, the second switch would bring back the settings from before the
    // change.
    edits.switchSetting();
    processor.getGestureKeyboard().setSettings (saved);
    edits.switchSetting();
    EXPECT_EQ (describe (gestureSettingsOf (processor)), describe (saved));
    // Copying in both directions covers the remaining ways in which one side's contents replace
    // the other's.
    edits.copyAToB();
    edits.copyBToA();
    EXPECT_EQ (describe (gestureSettingsOf (processor)), describe (saved));
}

namespace
{
// Counts only notices that something besides the parameters changed, since that flag is how the
// gesture settings, which are no parameters, reach a host. Changes of parameters and notices of
// other kinds, such as a new latency, are left out of the count.
struct StateChangeCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged)
            ++count;
    }
    int count = 0;
};
} // namespace

// A host saves a project it was told changed: a new base note or mode tells it, the same settings
// again do not.
TEST (PluginState, AChangeOfTheGestureSettingsTellsTheHost)
{
    VandrellTemplateAudioProcessor processor;
    StateChangeCounter changes;
    processor.addListener (&changes);
    auto& keyboard = processor.getGestureKeyboard();

    // The steps run on one instance, so each starts from the settings the one before it left. A
    // value is limited before it is compared: 200 becomes 116, which differs from 48 and is told
    // once, and asking for 116 after that is no change and tells nothing.
    const struct
    {
        vandrell::GestureSettings settings;
        int told;
    } steps[] = {
        { { 36, true }, 0 }, // a new instance's
        { { 48, true }, 1 },   { { 48, true }, 0 }, { { 48, false }, 1 }, { { 200, false }, 1 }, // held at the highest
        { { 116, false }, 0 }, { { 36, true }, 1 },
    };
    for (size_t i = 0; i < std::size (steps); ++i)
    {
        SCOPED_TRACE ("step " + std::to_string (i) + ": " + describe (steps[i].settings));
        // Cleared before each step, so that the count is that step's alone and an unexpected
        // notice is reported at the step that caused it.
        changes.count = 0;
        keyboard.setSettings (steps[i].settings);
        EXPECT_EQ (changes.count, steps[i].told);
    }
    // The listener is declared after the processor and so is destroyed before it. It has to be
    // taken off here, or the processor would keep a pointer to an object that is gone.
    processor.removeListener (&changes);
}

// A project of 2.0 plays the same stutters on every load: the seed of a state without one comes from
// its parameter values and preset path, not from the instance that loads it.
TEST (PluginState, ASeedlessStateGivesEveryInstanceTheSameSeed)
{
    const auto state = blob (document (" presetPath=\"" + currentPath + "\"", otherElementsOf20));
    const auto seed = seedAfterRestoring (state, 1);
    EXPECT_EQ (seedAfterRestoring (state, 2), seed);
    // The instance's own seed was 1, so a restore that left it alone would give 1 here.
    EXPECT_NE (seed, 1u);

    // These two keep the seeds they were created with, as in a host that loads the same project
    // twice, where the helper's instances had theirs set.
    VandrellTemplateAudioProcessor first, second;
    restore (first, state);
    restore (second, state);
    EXPECT_EQ (first.getSeed(), seed);
    EXPECT_EQ (second.getSeed(), seed);
}

// Only the values as numbers and the path count, not how a writer spelt or ordered them.
TEST (PluginState, TheDerivedSeedDependsOnTheValuesAndThePathOnly)
{
    const juce::String path = " presetPath=\"" + currentPath + "\"";
    const auto base = seedAfterRestoring (blob (document (path, otherElementsOf20)), 1);
    // Exchanges two pieces of text by way of a placeholder character that the documents do not
    // contain. Replacing a by b and then b by a directly would turn both into a, since the second
    // step would also catch what the first had just written.
    const auto swapped = [] (juce::String text, const juce::String& a, const juce::String& b)
    { return text.replace (a, "\x01").replace (b, a).replace ("\x01", b); };

    // Each case changes one thing about the base document. The seed follows the pairs of id and
    // number that the document states: " 6.25e1 " is still 62.5, and a value of "nan" counts as
    // not stated. Exchanging the numbers of two parameters does change it, although the same
    // numbers are present. So does adding Decay at its default of 0.0, because what is stated
    // counts and not the values the instance ends up with.
    const struct
    {
        const char* name;
        juce::String text;
        bool sameSeed;
    } cases[] = {
        { "elements in another order",
          document (path, swapped (otherElementsOf20, "<PARAM id=\"Divisions\" value=\"12.0\"/>",
                                   "<PARAM id=\"Through\" value=\"1.0\"/>")),
          true },
        { "value before id",
          document (path, otherElementsOf20.replace ("id=\"Swing\" value=\"62.5\"", "value=\"62.5\" id=\"Swing\"")),
          true },
        { "whole numbers without a decimal point",
          document (path, otherElementsOf20.replace ("value=\"12.0\"", "value=\"12\"")), true },
        { "the same number spelt otherwise",
          document (path, otherElementsOf20.replace ("value=\"62.5\"", "value=\" 6.25e1 \"")), true },
        { "other root attributes and their order",
          document (" version=\"2.0.0\" colour=\"red\"" + path + " seed=\"12a\"", otherElementsOf20), true },
        { "an element whose value counts as absent",
          document (path, otherElementsOf20 + "<PARAM id=\"Decay\" value=\"nan\"/>"), true },
        { "one value changed", document (path, otherElementsOf20.replace ("62.5", "62.25")), false },
        { "two values exchanged",
          document (path, otherElementsOf20.replace ("\"Scatter\" value=\"75.0\"", "\"Scatter\" value=\"25.0\"")
                              .replace ("\"DryWetMix\" value=\"25.0\"", "\"DryWetMix\" value=\"75.0\"")),
          false },
        { "one value fewer", document (path, otherElementsOf20.replace ("<PARAM id=\"Sync\" value=\"1.0\"/>", "")),
          false },
        { "a value more", document (path, otherElementsOf20 + "<PARAM id=\"Decay\" value=\"0.0\"/>"), false },
        { "an unknown value more", document (path, otherElementsOf20 + "<PARAM id=\"Wobble\" value=\"3\"/>"), false },
        { "another path", document (" presetPath=\"/presets/User/Other.qp\"", otherElementsOf20), false },
        { "no path", document ({}, otherElementsOf20), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto seed = seedAfterRestoring (blob (c.text), 1);
        EXPECT_EQ (seed == base, c.sameSeed) << seed << " against " << base;
        // Deriving again from another own seed has to give the same result, also in the cases
        // where the seed is expected to differ from the base.
        EXPECT_EQ (seedAfterRestoring (blob (c.text), 2), seed);
    }
}

// Pinned: a change of the derivation would change the stutters of every project of 2.0.
TEST (PluginState, DerivedSeedsOfStatesOf20AreThoseRecorded)
{
    const juce::String defaultElementsOf20 =
        "<PARAM id=\"Divisions\" value=\"8.0\"/><PARAM id=\"DryWetMix\" value=\"100.0\"/>"
        "<PARAM id=\"Probability\" value=\"100.0\"/><PARAM id=\"RateDenominator\" value=\"16.0\"/>"
        "<PARAM id=\"RateNumerator\" value=\"1.0\"/><PARAM id=\"Scatter\" value=\"0.0\"/>"
        "<PARAM id=\"Stereo\" value=\"0.0\"/><PARAM id=\"Swing\" value=\"50.0\"/>"
        "<PARAM id=\"Sync\" value=\"0.0\"/><PARAM id=\"Through\" value=\"0.0\"/>";
    const auto defaultState = document (" presetPath=\"~/.local/share/Vandrell/Quobble v2/Presets/Factory/Default.qp\"",
                                        defaultElementsOf20);
    // A second record with other values and another path, so that a derivation that overlooked
    // some of them could not match both numbers by accident of the defaults.
    const auto otherState = document (" presetPath=\"" + currentPath + "\"", otherElementsOf20);

    EXPECT_EQ (seedAfterRestoring (blob (defaultState), 1), 12386738823654894414ull);
    EXPECT_EQ (seedAfterRestoring (blob (otherState), 1), 16553315619654237592ull);

    // The state 2.0.0 saved in the Ardour session of tests/daw/fixtures/session20, as it wrote it.
    const juce::String savedBy200 =
        "<Vandrell presetPath=\"~/.local/share/Vandrell/Quobble v2/Presets/Factory/Default.qp\"><Parameters>"
        "<PARAM id=\"Divisions\" value=\"6.0\"/><PARAM id=\"DryWetMix\" value=\"87.5\"/>"
        "<PARAM id=\"Probability\" value=\"75.0\"/><PARAM id=\"RateDenominator\" value=\"8.0\"/>"
        "<PARAM id=\"RateNumerator\" value=\"1.0\"/><PARAM id=\"Scatter\" value=\"37.5\"/>"
        "<PARAM id=\"Stereo\" value=\"1.0\"/><PARAM id=\"Swing\" value=\"62.5\"/>"
        "<PARAM id=\"Sync\" value=\"0.0\"/><PARAM id=\"Through\" value=\"1.0\"/></Parameters></Vandrell>";
    // This text has no XML declaration before its root, unlike those that document() builds, and
    // it is accepted all the same.
    EXPECT_EQ (seedAfterRestoring (blob (savedBy200), 1), 12536759911974794645ull);
}

// The three instances have the same parameters and the same preset path, so their seeds cannot
// come from those as a restored state's may. All three pairs are compared, because two differing
// neighbours would not rule out that the first and third are equal.
TEST (PluginState, NewInstancesTakeDifferentSeeds)
{
    VandrellTemplateAudioProcessor first, second, third;
    EXPECT_NE (first.getSeed(), second.getSeed());
    EXPECT_NE (second.getSeed(), third.getSeed());
    EXPECT_NE (first.getSeed(), third.getSeed());
}

TEST (PluginState, BlobsThatAreNotAStateOfThisPluginChangeNothing)
{
    // A document that would be accepted as it stands, and whose path and Swing differ from those
    // of the target, so anything applied from a spoilt copy shows. The "#" in the path is there
    // for withInvalidByte to replace.
    const auto valid = document (" presetPath=\"/elsewhere/Other#.qp\"", "<PARAM id=\"Swing\" value=\"30\"/>");
    const auto cut = valid.substring (0, valid.length() / 2);

    // Each case spoils one thing and leaves the rest in order; with the other magic, for example,
    // the length and the text are right. Eight bytes are just the magic and a length of 1, with no
    // text behind them. The replaced roots change the opening and the closing tag alike, so these
    // documents remain well-formed and are refused for their name only.
    const struct
    {
        const char* name;
        juce::MemoryBlock block;
    } cases[] = {
        { "empty", {} },
        { "eight bytes", juce::MemoryBlock ("VC2!\x01\0\0\0", 8) },
        { "other magic", blobWithLength ("VC2?", (int) valid.getNumBytesAsUTF8(), valid.toStdString()) },
        { "length zero", blobWithLength ("VC2!", 0, valid.toStdString()) },
        { "negative length", blobWithLength ("VC2!", -20, valid.toStdString()) },
        { "length beyond a cut-off document",
          blobWithLength ("VC2!", (int) valid.getNumBytesAsUTF8(), cut.toStdString()) },
        { "not XML", blob ("Vandrell presetPath=/elsewhere/Other.qp Swing=30") },
        { "not UTF-8", blobOfBytes (withInvalidByte (valid)) },
        { "attribute given twice", blob (valid.replace ("value=\"30\"", "value=\"30\" value=\"70\"")) },
        { "processing instruction inside", blob (valid.replace ("<Parameters>", "<?pi?>text<Parameters>")) },
        { "processing instruction before the declaration", blob ("<?pi?>" + valid) },
        { "document type", blob (valid.replace ("?> <Vandrell", "?> <!DOCTYPE Vandrell> <Vandrell")) },
        { "root in other letter case", blob (valid.replace ("Vandrell", "vandrell")) },
        { "other root", blob (valid.replace ("Vandrell", "Quobble")) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ChangedProcessor target;
        // Counting starts once the target has its path and has sent its message for it. A refused
        // block has to leave the count at 0: listeners are not told even that something was tried.
        ChangeCounter changes (target.processor.presetManager);
        restore (target.processor, c.block);

        EXPECT_EQ (readParameterValues (target.processor.parameters), otherParameterValues());
        EXPECT_EQ (target.processor.presetManager.getPresetPath(), currentPath);
        EXPECT_EQ (changes.count(), 0);
    }
}

TEST (PluginState, RestoreAppliesTheDocumentAsGiven)
{
    const auto defaults = defaultParameterValues();
    const auto other = otherParameterValues();
    // Takes the values by copy, so the sets it starts from stay as they are, and lists only what a
    // case expects to differ from them.
    const auto with = [] (ParameterValues values, std::initializer_list<ParameterValues::value_type> changes)
    {
        for (const auto& [id, value] : changes)
            values[id] = value;
        return values;
    };

    // With a parameter tree, whatever it does not mention returns to its default; without one,
    // every value stays as it was. Numbers outside a range are held at its nearer end, so Swing at
    // 90 gives 75 and at 10 gives 25, while 12.25 within the range of Scatter is kept as it is. A
    // declared length of 100000 does no harm when the whole document is present; what a cut-off
    // document fails on is the missing text.
    const struct
    {
        const char* name;
        juce::MemoryBlock block;
        ParameterValues expectedValues;
        juce::String expectedPath;
    } cases[] = {
        { "only Rate N: the rest return to their defaults",
          blob (document ({}, "<PARAM id=\"RateNumerator\" value=\"4\"/>")),
          with (defaults, { { "RateNumerator", 4.0f } }), currentPath },
        { "values out of range are limited",
          blob (document ({}, "<PARAM id=\"Swing\" value=\"90\"/><PARAM id=\"Probability\" value=\"-5\"/>"
                              "<PARAM id=\"Divisions\" value=\"40\"/><PARAM id=\"Scatter\" value=\"12.25\"/>")),
          with (defaults,
                { { "Swing", 75.0f }, { "Probability", 0.0f }, { "Divisions", 32.0f }, { "Scatter", 12.25f } }),
          currentPath },
        { "Swing below its range", blob (document ({}, "<PARAM id=\"Swing\" value=\"10\"/>")),
          with (defaults, { { "Swing", 25.0f } }), currentPath },
        { "no parameter tree: only the path changes",
          blob ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Vandrell presetPath=\"/elsewhere/Other.qp\"/>"), other,
          "/elsewhere/Other.qp" },
        { "empty path keeps the current one", blob (document (" presetPath=\"\"", "<PARAM id=\"Sync\" value=\"1\"/>")),
          with (defaults, { { "Sync", 1.0f } }), currentPath },
        { "unknown parameters and attributes are ignored",
          blob (document (" colour=\"red\" presetPath=\"/p/Q.qp\"",
                          "<PARAM id=\"Wobble\" value=\"3\"/><PARAM id=\"Stereo\" value=\"1\"/>")),
          with (defaults, { { "Stereo", 1.0f } }), "/p/Q.qp" },
        { "version 1.0.0 is not consulted",
          blob (document (" version=\"1.0.0\"", "<PARAM id=\"Divisions\" value=\"3\"/>")),
          with (defaults, { { "Divisions", 3.0f } }), currentPath },
        { "version 1.0.1 is not consulted",
          blob (document (" version=\"1.0.1\"", "<PARAM id=\"Divisions\" value=\"3\"/>")),
          with (defaults, { { "Divisions", 3.0f } }), currentPath },
        { "a declared length beyond the block is cut to the bytes present",
          blobWithLength ("VC2!", 100000, document ({}, "<PARAM id=\"Through\" value=\"1\"/>").toStdString()),
          with (defaults, { { "Through", 1.0f } }), currentPath },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ChangedProcessor target;
        restore (target.processor, c.block);

        EXPECT_EQ (readParameterValues (target.processor.parameters), c.expectedValues);
        EXPECT_EQ (target.processor.presetManager.getPresetPath(), c.expectedPath);
    }
}

TEST (PluginState, AfterAPartialRestoreTheSavedStateStatesEveryValueAndKeepsUnknownOnes)
{
    VandrellTemplateAudioProcessor processor;
    // Sync is given the value it has by default, so the expected set is simply the defaults and
    // the unknown id is the only thing that sets this document apart.
    restore (processor, blob (document ({}, "<PARAM id=\"Wobble\" value=\"3\"/><PARAM id=\"Sync\" value=\"0\"/>")));

    juce::MemoryBlock block;
    processor.getStateInformation (block);
    const auto saved = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (saved, nullptr);
    const auto* tree = saved->getChildByName ("Parameters");
    ASSERT_NE (tree, nullptr);
    // The fifteen parameters and the unknown one. The count also catches a parameter that is
    // written twice, which the map below would merge into one entry.
    ASSERT_EQ (tree->getNumChildElements(), 16);

    ParameterValues written;
    // A missing value attribute is read as -1, which is no parameter's default, so it cannot pass
    // as a correct one. Comparing whole maps then finds missing ids as well as wrong numbers.
    for (const auto* element : tree->getChildIterator())
        if (element->getStringAttribute ("id") != "Wobble")
            written[element->getStringAttribute ("id").toStdString()] = (float) element->getDoubleAttribute ("value",
                                                                                                             -1.0);
    EXPECT_EQ (written, defaultParameterValues());
    // The unknown element is kept as the text it came with, "3", and not rewritten as "3.0" in the
    // manner of the known parameters.
    EXPECT_EQ (tree->getChildByAttribute ("id", "Wobble")->getStringAttribute ("value"), "3");
}

TEST (PluginState, APresetFileInTheEnvelopeIsAcceptedAndKeepsThePath)
{
    TemporaryHome home;
    const auto presetFile = home.getFolder().getChildFile ("Saved.qp");
    {
        // The instance that saves the preset lives only in this block, so what is restored below
        // can come only from the file.
        VandrellTemplateAudioProcessor author;
        setParameterValues (author.parameters, otherParameterValues());
        author.presetManager.savePreset (presetFile);
    }
    ASSERT_TRUE (presetFile.existsAsFile());

    VandrellTemplateAudioProcessor processor;
    // Set to something other than a new instance's path, so that keeping it can be told from
    // falling back to the default.
    processor.presetManager.setPresetPath (currentPath);
    restore (processor, blob (presetFile.loadFileAsString()));

    EXPECT_EQ (readParameterValues (processor.parameters), otherParameterValues());
    EXPECT_EQ (processor.presetManager.getPresetPath(), currentPath);
}

// Decision: a value that is not a finite number counts as absent, so the parameter returns to its
// default, both in a host state and in a preset file.
TEST (PluginState, NonFiniteValuesCountAsAbsentInStatesAndPresets)
{
    TemporaryHome home;
    const auto presetFile = home.getFolder().getChildFile ("Odd.qp");
    // Rate N has a readable value beside the unreadable ones and has to be applied: one bad value
    // puts only its own parameter back to the default and does not spoil the document.
    auto expected = defaultParameterValues();
    expected["RateNumerator"] = 4.0f;

    // The last one is finite as a double but far beyond the largest float, about 3.4e38, so as a
    // parameter value it counts as absent too. It is not held at the top of the range, unlike an
    // ordinary value that is too large, and unlike the base note, where 1e300 is limited.
    for (const auto* text : { "nan", "-nan", "inf", "-inf", "1e999", "-1e999", "1e300" })
    {
        SCOPED_TRACE (text);
        const auto elements = juce::String ("<PARAM id=\"RateNumerator\" value=\"4\"/>")
                              + "<PARAM id=\"Swing\" value=\"" + text + "\"/>" + "<PARAM id=\"Divisions\" value=\""
                              + text + "\"/>" + "<PARAM id=\"DryWetMix\" value=\"" + text + "\"/>";

        // The target starts with Swing, Divisions and the mix away from their defaults, so a
        // parameter that merely kept its value would be noticed.
        ChangedProcessor fromState;
        restore (fromState.processor, blob (document ({}, elements)));
        EXPECT_EQ (readParameterValues (fromState.processor.parameters), expected);

        ASSERT_TRUE (presetFile.replaceWithText (document (" product=\"Quobble v2\"", elements)));
        ChangedProcessor fromPreset;
        fromPreset.processor.presetManager.loadPreset (presetFile);
        EXPECT_EQ (readParameterValues (fromPreset.processor.parameters), expected);
        EXPECT_EQ (fromPreset.processor.presetManager.getPresetPath(), presetFile.getFullPathName());
    }
}

// Decision: a restored preset path is taken only when it starts from a root of this platform;
// otherwise the current path stays, and the rest of the state is restored as usual.
TEST (PluginState, OnlyAnAbsolutePathOfThisPlatformBecomesThePresetPath)
{
#if JUCE_WINDOWS
    // The same list serves both platforms; this constant turns the expectation round for the paths
    // that are absolute on only one of them.
    constexpr bool onWindows = true;
#else
    constexpr bool onWindows = false;
#endif
    // The last eight are refused on every platform. Among them are forms that look absolute but
    // depend on something else: "C:Mine.qp" on the current folder of that drive,
    // "\Presets\Mine.qp" on the current drive, and "~someone" on another user's home. A lone "C"
    // is shorter than any drive prefix and has to be handled without reading past its end.
    const struct
    {
        const char* path;
        bool taken;
    } cases[] = {
        { "/home/someone/Presets/User/Mine.qp", ! onWindows },
        { "~/.local/share/Vandrell/Quobble v2/Presets/Factory/Default.qp", ! onWindows },
        { "C:\\Users\\Someone\\Presets\\Mine.qp", onWindows },
        { "C:/Program Files/Common Files/Vandrell/Quobble v2/Presets/Factory/Default.qp", onWindows },
        { "\\\\server\\share\\Mine.qp", onWindows },
        { "Mine.qp", false },
        { "User/Mine.qp", false },
        { "./Mine.qp", false },
        { "../Presets/Mine.qp", false },
        { "~someone/Mine.qp", false },
        { "C:Mine.qp", false },
        { "\\Presets\\Mine.qp", false },
        { "C", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        ChangedProcessor target;
        restore (target.processor,
                 blob (document (" presetPath=\"" + juce::String (c.path) + "\"", "<PARAM id=\"Sync\" value=\"0\"/>")));

        EXPECT_EQ (target.processor.presetManager.getPresetPath(), c.taken ? juce::String (c.path) : currentPath);
        // Sync is stated as 0 and Swing is not mentioned, while the target starts with 1 and 62.5.
        // Finding 0 and the default 50 shows that the parameters were restored in full, also when
        // the path was refused.
        EXPECT_EQ (target.processor.parameters.getRawParameterValue ("Sync")->load(), 0.0f);
        EXPECT_EQ (target.processor.parameters.getRawParameterValue ("Swing")->load(), 50.0f);
    }
}
