// Loads the built bundles through JUCE's own plug-in hosting, the way a DAW finds and opens them.
#include "host/BundlePaths.h"

#include "engine/Engine.h"
#include "engine/PlainValues.h"

#if ! JUCE_WINDOWS
#include "support/TemporaryHome.h"
#endif

#if JUCE_PLUGINHOST_LV2
#include "engine/Engine.h"
#endif

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <optional>
#include <random>

#include <cmath>
#include <functional>
#include <iterator>
#include <vector>

namespace
{
struct TextAt
{
    float normalised;
    const char* text;
};

struct ExpectedParameter
{
    const char* id;
    const char* name;
    juce::uint32 vst3Id; // the wrapper's hash of the ID with the top bit cleared
    int steps;
    float normalisedDefault;
    std::vector<TextAt> texts;
};

constexpr int continuous = 0x7fffffff; // what JUCE's host reports for a parameter without steps

const std::vector<ExpectedParameter> expectedParameters {
    { "RateNumerator", "Rate N", 0x087ab569, 8, 0.0f, { { 0.0f, "1" }, { 1.0f, "8" } } },
    { "RateDenominator",
      "Rate D",
      0x66f9e946,
      32,
      15.0f / 31.0f,
      { { 0.0f, "1" }, { 15.0f / 31.0f, "16" }, { 1.0f, "32" } } },
    { "Swing", "Swing", 0x04c94ede, continuous, 0.5f, { { 0.0f, "25.0 %" }, { 0.5f, "50.0 %" }, { 1.0f, "75.0 %" } } },
    { "Probability", "Probability", 0x167d4015, continuous, 1.0f, { { 0.0f, "0.0 %" }, { 1.0f, "100.0 %" } } },
    { "Through", "Through", 0x137e22a5, 2, 0.0f, { { 0.0f, "Off" }, { 1.0f, "On" } } },
    { "Divisions", "Divisions", 0x195b0546, 31, 0.2f, { { 0.0f, "2" }, { 0.2f, "8" }, { 1.0f, "32" } } },
    { "Sync", "Sync", 0x00278ebb, 2, 0.0f, { { 0.0f, "Off" }, { 1.0f, "On" } } },
    { "Stereo", "Stereo", 0x14348418, 2, 0.0f, { { 0.0f, "Off" }, { 1.0f, "On" } } },
    { "Scatter", "Scatter", 0x55225e9e, continuous, 0.0f, { { 0.0f, "0.0 %" }, { 0.333f, "33.3 %" } } },
    { "DryWetMix", "Dry/Wet Mix", 0x3f804681, continuous, 1.0f, { { 0.25f, "25.0 %" }, { 1.0f, "100.0 %" } } },
    { "Decay", "Decay", 0x03eda79a, continuous, 0.0f, { { 0.0f, "0.0 %" }, { 0.4f, "40.0 %" } } },
    { "Pitch",
      "Pitch",
      0x0498d320,
      continuous,
      0.5f,
      { { 0.0f, "\u221212.0 st" }, { 0.375f, "\u22123.0 st" }, { 0.5f, "0.0 st" }, { 1.0f, "+12.0 st" } } },
    { "Reverse", "Reverse", 0x24c6eac2, continuous, 0.0f, { { 0.0f, "0.0 %" }, { 1.0f, "100.0 %" } } },
    { "Tone",
      "Tone",
      0x0027dd92,
      continuous,
      0.5f,
      { { 0.0f, "LP 100 %" }, { 0.3f, "LP 40 %" }, { 0.5f, "Off" }, { 0.625f, "HP 25 %" } } },
    { "Hold", "Hold", 0x002268df, 2, 0.0f, { { 0.0f, "Off" }, { 1.0f, "On" } } },
};

constexpr juce::uint32 vst3BypassId = 0x62797073; // 'byps', the wrapper's own bypass parameter

std::unique_ptr<juce::AudioPluginInstance> instantiate (juce::AudioPluginFormat& format,
                                                        const juce::PluginDescription& description)
{
    juce::String error;
    auto instance = format.createInstanceFromDescription (description, 48000.0, 512, error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return instance;
}

void expectIdentity (const juce::PluginDescription& description)
{
    EXPECT_EQ (description.name, "Quobble v2");
    EXPECT_EQ (description.manufacturerName, "Vandrell");
    EXPECT_FALSE (description.isInstrument);
}

juce::StringArray parameterNames (juce::AudioPluginInstance& instance)
{
    juce::StringArray names;
    for (auto* parameter : instance.getParameters())
        names.add (parameter->getName (100));
    return names;
}

juce::AudioBuffer<float> sineBlock (int numChannels, int numSamples)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (channel, i, 0.5f * std::sin (0.05f * (float) (i + 7 * channel)));
    return buffer;
}

void processOneBlock (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    instance.processBlock (buffer, midi);
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (channel, i)))
                return false;
    return true;
}

// The state document of a host state blob: magic "VC2!", the text length n, n bytes of XML and a
// zero byte. Returns the XML text, or nothing when the block does not start with such a blob.
juce::String stateDocumentText (const juce::MemoryBlock& block)
{
    if (block.getSize() <= 8 || juce::ByteOrder::littleEndianInt (block.getData()) != 0x21324356)
        return {};

    const auto length = (size_t) juce::ByteOrder::littleEndianInt (block.begin() + 4);
    if (length == 0 || 8 + length >= block.getSize() || block[8 + length] != 0)
        return {};

    return juce::String::fromUTF8 (block.begin() + 8, (int) length);
}

juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (100) == name)
            return parameter;

    ADD_FAILURE() << "no parameter " << name;
    return nullptr;
}

#if JUCE_PLUGINHOST_LV2
// The text of `<URI#key> "..."` (or a long string in triple quotes) in a Turtle document, with its
// escapes undone.
juce::String turtleString (const juce::String& turtle, const juce::String& key)
{
    const auto at = turtle.indexOf ("<" QUOBBLE_LV2_URI "#" + key + ">");
    if (at < 0)
        return {};
    auto open = turtle.indexOf (at, "\"");
    const auto quotes = turtle.substring (open, open + 3) == "\"\"\"" ? 3 : 1;
    open += quotes;
    juce::String text;
    for (auto i = open; i < turtle.length(); ++i)
    {
        if (turtle.substring (i, i + quotes) == juce::String::repeatedString ("\"", quotes))
            break;
        text += juce::String::charToString (turtle[i] == '\\' ? turtle[++i] : turtle[i]);
    }
    return text;
}

// The value of the port with this symbol in a Turtle document: the pset:value in the same brackets.
std::optional<double> turtlePortValue (const juce::String& turtle, const juce::String& symbol)
{
    const auto at = turtle.indexOf ("lv2:symbol \"" + symbol + "\"");
    if (at < 0)
        return std::nullopt;
    const auto open = turtle.substring (0, at).lastIndexOfChar ('[');
    const auto close = turtle.indexOfChar (at, ']');
    const auto node = turtle.substring (open, close);
    const auto valueAt = node.indexOf ("pset:value");
    if (open < 0 || close < 0 || valueAt < 0)
        return std::nullopt;
    return node.substring (valueAt + 10).trim().getDoubleValue();
}

// The LV2 state JUCE's LV2 host saves (a Turtle document of the ports' values and the plug-in's
// state properties), written as the plug-in's own state document of the other formats, so that the
// tests of both read it alike.
juce::String pluginStateInLv2State (const juce::MemoryBlock& hostState)
{
    const auto turtle = hostState.toString();
    juce::XmlElement document ("Vandrell");
    if (const auto path = turtleString (turtle, "presetPath"); path.isNotEmpty())
        document.setAttribute ("presetPath", path);
    if (const auto seed = turtleString (turtle, "seed"); seed.isNotEmpty())
        document.setAttribute ("seed", seed);
    auto* tree = document.createNewChildElement ("Parameters");
    for (const auto& expected : expectedParameters)
    {
        const auto value = turtlePortValue (turtle, expected.id);
        if (! value.has_value())
            continue;
        auto* element = tree->createNewChildElement ("PARAM");
        element->setAttribute ("id", expected.id);
        element->setAttribute ("value", *value);
    }
    return document.toString (juce::XmlElement::TextFormat().singleLine());
}
#endif

// The value of one parameter in a plug-in state document, or -1.
double valueInStateDocument (const juce::String& text, const char* id)
{
    if (const auto document = juce::parseXML (text))
        if (auto* tree = document->getChildByName ("Parameters"))
            if (auto* element = tree->getChildByAttribute ("id", id))
                return element->getDoubleAttribute ("value", -1.0);
    return -1.0;
}

// The seed attribute of a plug-in state document, or an empty string.
juce::String seedInStateDocument (const juce::String& text)
{
    if (const auto document = juce::parseXML (text))
        return document->getStringAttribute ("seed");
    return {};
}

// How a host tells the song position while it plays.
struct HostKind
{
    const char* name;
    bool ticks; // quarter notes rounded to 1/1920, as Ardour counts them
    bool onlyWhenStarting; // a position in the first block only, as Ardour sends an LV2 plug-in
};

// A host playing the song at 120 BPM in 4/4, at the sample the test sets.
class PlayingHost : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (kind.onlyWhenStarting && sample != start)
            return {};

        PositionInfo info;
        const auto quarterNotes = (double) sample / 24000.0;
        info.setIsPlaying (true);
        info.setBpm (120.0);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setTimeInSamples (sample);
        info.setTimeInSeconds ((double) sample / 48000.0);
        info.setPpqPosition (kind.ticks ? std::round (quarterNotes * 1920.0) / 1920.0 : quarterNotes);
        info.setPpqPositionOfLastBarStart (4.0 * std::floor (quarterNotes / 4.0));
        info.setBarCount ((juce::int64) std::floor (quarterNotes / 4.0));
        return info;
    }

    HostKind kind {};
    juce::int64 start = 0, sample = 0;
};

constexpr juce::int64 samplesPerBar = 96000;

// Notes that change pitch and level every eighth, so that repeats differ from the input.
juce::AudioBuffer<float> songInput (juce::int64 start, int numSamples)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < numSamples; ++i)
        {
            const auto t = start + i;
            const auto note = (int) (t / 12000);
            const auto since = (float) (t % 12000) / 48000.0f;
            const auto pitch = 0.02f + 0.007f * (float) ((note * 3 + channel) % 5);
            buffer.setSample (channel, i, 0.6f * std::exp (-8.0f * since) * std::sin (pitch * (float) (t % 12000)));
        }
    return buffer;
}

// What an instance makes of the song from one sample to another while the host plays it, with
// the notes at their samples counted from `from`.
juce::AudioBuffer<float> playSong (juce::AudioPluginInstance& instance, juce::int64 from, juce::int64 to,
                                   int blockSize = 512, HostKind kind = {}, const juce::MidiBuffer& notes = {})
{
    PlayingHost host;
    host.kind = kind;
    host.start = from;
    instance.setPlayHead (&host);
    instance.prepareToPlay (48000.0, blockSize);
    juce::AudioBuffer<float> output (2, (int) (to - from));
    for (host.sample = from; host.sample < to; host.sample += blockSize)
    {
        const auto n = (int) std::min<juce::int64> (blockSize, to - host.sample);
        auto buffer = songInput (host.sample, n);
        const auto start = (int) (host.sample - from);
        juce::MidiBuffer midi;
        midi.addEvents (notes, start, n, -start);
        instance.processBlock (buffer, midi);
        for (int channel = 0; channel < 2; ++channel)
            output.copyFrom (channel, start, buffer, channel, 0, n);
    }
    instance.releaseResources();
    instance.setPlayHead (nullptr);
    return output;
}

juce::AudioBuffer<float> playTwoBars (juce::AudioPluginInstance& instance)
{
    return playSong (instance, 0, 2 * samplesPerBar);
}

int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int i = 0; i < a.getNumSamples(); ++i)
        for (int channel = 0; channel < 2; ++channel)
            if (a.getSample (channel, i) != b.getSample (channel, i))
                return i;
    return -1;
}

using InstanceFactory = std::function<std::unique_ptr<juce::AudioPluginInstance>()>;
// The plug-in's own state document inside a host state of the format.
using StateReader = std::function<juce::String (const juce::MemoryBlock&)>;

// An instance restored from another's state saves the other's seed; fresh instances draw their own.
void expectTheSeedTravelsWithTheState (const InstanceFactory& create, const StateReader& pluginState)
{
    const auto seedOf = [&] (const juce::MemoryBlock& state) { return seedInStateDocument (pluginState (state)); };
    auto first = create(), restored = create(), other = create();
    ASSERT_TRUE (first != nullptr && restored != nullptr && other != nullptr);

    juce::MemoryBlock firstState, otherState;
    first->getStateInformation (firstState);
    other->getStateInformation (otherState);
    const auto seed = seedOf (firstState);
    ASSERT_TRUE (seed.containsOnly ("0123456789") && seed.isNotEmpty()) << seed;
    EXPECT_NE (seedOf (otherState), seed);

    restored->setStateInformation (firstState.getData(), (int) firstState.getSize());
    juce::MemoryBlock restoredState;
    restored->getStateInformation (restoredState);
    EXPECT_EQ (seedOf (restoredState), seed);
}

// Two instances restored from one state play the song sample for sample alike, while a fresh one at
// the same settings, with a seed of its own, plays it otherwise: the draws matter at 50 %.
void expectRestoredInstancesPlayAlike (const InstanceFactory& create, const StateReader& pluginState,
                                       const juce::String& probabilityName)
{
    const auto atHalfProbability = [&]
    {
        auto instance = create();
        if (instance == nullptr)
            return instance;
        // JUCE's LV2 host hands a value to the ports with the next block, and each time it is
        // prepared it starts its plug-in again from the ports' values: a block in between keeps it.
        instance->prepareToPlay (48000.0, 512);
        if (auto* probability = parameterNamed (*instance, probabilityName))
            probability->setValueNotifyingHost (0.5f);
        auto buffer = sineBlock (2, 512);
        processOneBlock (*instance, buffer);
        instance->releaseResources();
        return instance;
    };

    auto original = atHalfProbability();
    ASSERT_NE (original, nullptr);
    playTwoBars (*original); // a hosted LV2 instance takes parameter values with its next block
    juce::MemoryBlock state;
    original->getStateInformation (state);
    ASSERT_DOUBLE_EQ (valueInStateDocument (pluginState (state), "Probability"), 50.0);

    auto first = create(), second = create();
    ASSERT_TRUE (first != nullptr && second != nullptr);
    first->setStateInformation (state.getData(), (int) state.getSize());
    second->setStateInformation (state.getData(), (int) state.getSize());
    const auto firstOutput = playTwoBars (*first);
    EXPECT_TRUE (allFinite (firstOutput));
    EXPECT_EQ (firstDifference (firstOutput, playTwoBars (*second)), -1);

    auto fresh = atHalfProbability();
    ASSERT_NE (fresh, nullptr);
    EXPECT_NE (firstDifference (firstOutput, playTwoBars (*fresh)), -1);
}

// An instance that starts playing at bar 3 plays as one that played the song from its start, from
// bar 4 on (within -100 dBFS), also when the host's blocks fall elsewhere in the song then.
void expectALaterStartPlaysAsTheWholeSong (const InstanceFactory& create, const HostKind& kind)
{
    SCOPED_TRACE (kind.name);
    auto original = create();
    ASSERT_NE (original, nullptr);
    for (const auto& [name, value] : { std::pair { "Probability", 0.5f }, { "Stereo", 1.0f }, { "Scatter", 0.4f } })
        parameterNamed (*original, name)->setValueNotifyingHost (value);
    playSong (*original, 0, 512); // a hosted LV2 instance takes parameter values with its next block
    juce::MemoryBlock state;
    original->getStateInformation (state);

    auto whole = create(), later = create();
    ASSERT_TRUE (whole != nullptr && later != nullptr);
    whole->setStateInformation (state.getData(), (int) state.getSize());
    later->setStateInformation (state.getData(), (int) state.getSize());
    // Blocks of 1024 from bar 3 start 512 samples off the whole song's grid.
    const auto end = 6 * samplesPerBar;
    const auto wholeOutput = playSong (*whole, 0, end, 1024, kind);
    const auto laterOutput = playSong (*later, 2 * samplesPerBar, end, 1024, kind);

    float largest = 0.0f;
    for (auto i = 3 * samplesPerBar; i < end; ++i)
        for (int channel = 0; channel < 2; ++channel)
            largest = std::max (largest, std::abs (wholeOutput.getSample (channel, (int) i)
                                                   - laterOutput.getSample (channel, (int) (i - 2 * samplesPerBar))));
    EXPECT_LT (largest, 1.0e-5f);
}

// pluginval's "Plugin state restoration": random values, save, other random values, restore; every
// parameter reads back the value it had when the state was saved.
void expectRandomValuesReadBackAfterARestore (const InstanceFactory& create)
{
    std::mt19937 random (2718);
    std::uniform_real_distribution<float> anyValue (0.0f, 1.0f);
    for (int round = 0; round < 5; ++round)
    {
        auto instance = create();
        ASSERT_NE (instance, nullptr);
        instance->prepareToPlay (48000.0, 512);
        std::vector<juce::AudioProcessorParameter*> parameters;
        for (const auto& expected : expectedParameters)
            parameters.push_back (parameterNamed (*instance, expected.name));
        // Values on the parameters' steps, which is all a stepped parameter holds.
        const auto onSteps = [&] (size_t i)
        {
            const auto steps = expectedParameters[i].steps;
            const auto value = anyValue (random);
            return steps == continuous ? value : std::round (value * (float) (steps - 1)) / (float) (steps - 1);
        };
        for (size_t i = 0; i < parameters.size(); ++i)
            parameters[i]->setValue (onSteps (i));
        // JUCE's LV2 host hands the ports their values with the next block and saves the ports.
        auto buffer = sineBlock (2, 512);
        processOneBlock (*instance, buffer);
        std::vector<float> saved;
        for (auto* parameter : parameters)
            saved.push_back (parameter->getValue());
        juce::MemoryBlock state;
        instance->getStateInformation (state);

        for (size_t i = 0; i < parameters.size(); ++i)
            parameters[i]->setValue (onSteps (i));
        instance->setStateInformation (state.getData(), (int) state.getSize());
        for (size_t i = 0; i < parameters.size(); ++i)
            EXPECT_NEAR (parameters[i]->getValue(), saved[i], 1.0e-6)
                << "round " << round << ", " << expectedParameters[i].name;
        instance->releaseResources();
    }
}

// A value the host sets between a save and a restore gives way to the restored one at once, and
// stays given way after the next block and in the next saved state.
void expectARestoreWinsOverAValueTheHostSetBeforeIt (const InstanceFactory& create, const StateReader& pluginState)
{
    auto instance = create();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (48000.0, 512);
    auto buffer = sineBlock (2, 512);
    processOneBlock (*instance, buffer);
    juce::MemoryBlock saved;
    instance->getStateInformation (saved);
    EXPECT_DOUBLE_EQ (valueInStateDocument (pluginState (saved), "Swing"), 50.0);

    auto* swing = parameterNamed (*instance, "Swing");
    swing->setValue (0.9f);
    instance->setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (swing->getValue(), 0.5f);

    buffer = sineBlock (2, 512);
    processOneBlock (*instance, buffer);
    EXPECT_EQ (swing->getValue(), 0.5f);
    juce::MemoryBlock after;
    instance->getStateInformation (after);
    EXPECT_DOUBLE_EQ (valueInStateDocument (pluginState (after), "Swing"), 50.0);

    instance->releaseResources();
}

// A host state blob written the way the plug-in writes one, for a document made by hand.
juce::MemoryBlock stateBlobOf (const juce::XmlElement& document)
{
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (document, blob);
    return blob;
}

// A host state of the format that holds the given plug-in blob, made from one the host saved.
using StateWriter =
    std::function<juce::MemoryBlock (const juce::MemoryBlock& savedHostState, const juce::MemoryBlock& blob)>;

// Both settings of A/B compare, and which one plays, come back through the format's host state: an
// instance restored from a state holding them saves them again as they were.
void expectBothCompareSettingsTravelWithTheState (const InstanceFactory& create, const StateReader& pluginState,
                                                  const StateWriter& withBlob)
{
    auto first = create(), restored = create();
    ASSERT_TRUE (first != nullptr && restored != nullptr);
    juce::MemoryBlock saved;
    first->getStateInformation (saved);
    const auto document = juce::parseXML (pluginState (saved));
    ASSERT_NE (document, nullptr);
    ASSERT_EQ (document->getChildByName ("Compare"), nullptr) << "a new instance's B is its A";

    // B plays at Swing 70 %; A, aside, at 30 %.
    document->getChildByName ("Parameters")->getChildByAttribute ("id", "Swing")->setAttribute ("value", 70.0);
    auto* compare = document->createNewChildElement ("Compare");
    compare->setAttribute ("shown", "B");
    for (auto* element : document->getChildByName ("Parameters")->getChildIterator())
        compare->addChildElement (new juce::XmlElement (*element));
    compare->getChildByAttribute ("id", "Swing")->setAttribute ("value", 30.0);

    const auto hostState = withBlob (saved, stateBlobOf (*document));
    restored->setStateInformation (hostState.getData(), (int) hostState.getSize());

    juce::MemoryBlock restoredState;
    restored->getStateInformation (restoredState);
    const auto again = juce::parseXML (pluginState (restoredState));
    ASSERT_NE (again, nullptr);
    EXPECT_DOUBLE_EQ (valueInStateDocument (pluginState (restoredState), "Swing"), 70.0);
    auto* compareAgain = again->getChildByName ("Compare");
    ASSERT_NE (compareAgain, nullptr);
    EXPECT_EQ (compareAgain->getStringAttribute ("shown"), "B");
    EXPECT_EQ (compareAgain->getNumChildElements(), 15);
    EXPECT_DOUBLE_EQ (compareAgain->getChildByAttribute ("id", "Swing")->getDoubleAttribute ("value"), 30.0);
    EXPECT_EQ (again->getStringAttribute ("seed"), document->getStringAttribute ("seed"));
}
} // namespace

//==============================================================================
class PluginHostVst3 : public testing::Test
{
protected:
    void SetUp() override
    {
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, quobble::test::vst3HostPath());
        ASSERT_EQ (types.size(), 1) << quobble::test::vst3HostPath();
        description = *types[0];
    }

    std::unique_ptr<juce::AudioPluginInstance> create() { return instantiate (format, description); }

    // The component state the VST3 host keeps for an instance (JUCE wraps it in its own XML).
    static juce::MemoryBlock componentState (const juce::MemoryBlock& hostState)
    {
        juce::MemoryBlock component;
        if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
            if (auto* child = xml->getChildByName ("IComponent"))
                component.fromBase64Encoding (child->getAllSubText());
        return component;
    }

    static juce::MemoryBlock hostStateWithComponent (const juce::MemoryBlock& component)
    {
        juce::XmlElement state ("VST3PluginState");
        state.createNewChildElement ("IComponent")->addTextElement (component.toBase64Encoding());
        juce::MemoryBlock hostState;
        juce::AudioProcessor::copyXmlToBinary (state, hostState);
        return hostState;
    }

#if ! JUCE_WINDOWS
    // Keeps the plug-in's settings and preset folders away from the real home.
    const TemporaryHome home;
#endif
    juce::VST3PluginFormat format;
    juce::PluginDescription description;
};

TEST_F (PluginHostVst3, ScanFindsOneStereoEffectWithItsIdentity)
{
    expectIdentity (description);
    EXPECT_EQ (description.version, QUOBBLE_VERSION);
    EXPECT_EQ (description.category, "Fx");
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);
}

TEST_F (PluginHostVst3, ParametersInOrderWithIdsStepsDefaultsAndTexts)
{
    auto instance = create();
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getName(), "Quobble v2");

    const auto& parameters = instance->getParameters();
    ASSERT_EQ (parameters.size(), (int) expectedParameters.size() + 1);

    for (size_t i = 0; i < expectedParameters.size(); ++i)
    {
        const auto& expected = expectedParameters[i];
        auto* parameter = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameters[(int) i]);
        ASSERT_NE (parameter, nullptr);
        SCOPED_TRACE (expected.id);

        EXPECT_EQ (parameter->getName (100), expected.name);
        EXPECT_EQ (parameter->getParameterID(), juce::String (expected.vst3Id));
        EXPECT_EQ (parameter->getNumSteps(), expected.steps);
        EXPECT_NEAR (parameter->getDefaultValue(), expected.normalisedDefault, 1.0e-6);
        EXPECT_NEAR (parameter->getValue(), expected.normalisedDefault, 1.0e-6);
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_EQ (parameter->getLabel(), "");
        for (const auto& text : expected.texts)
            EXPECT_EQ (parameter->getText (text.normalised, 100), juce::String (juce::CharPointer_UTF8 (text.text)))
                << text.normalised;
    }

    auto* bypass = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameters.getLast());
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass->getName (100), "Bypass");
    EXPECT_EQ (bypass->getParameterID(), juce::String (vst3BypassId));
    EXPECT_EQ (bypass->getNumSteps(), 2);
    EXPECT_EQ (instance->getBypassParameter(), bypass);
}

TEST_F (PluginHostVst3, TypedTextsReachTheParametersAsTheValuesTheyMean)
{
    auto instance = create();
    ASSERT_NE (instance, nullptr);
    const struct
    {
        const char* name;
        const char* text;
        float normalised;
    } cases[] = {
        { "Pitch", "\u22123.0 st", 0.375f },
        { "Pitch", "-3", 0.375f },
        { "Pitch", "+12 st", 1.0f },
        { "Tone", "LP 40 %", 0.3f },
        { "Tone", "HP 25", 0.625f },
        { "Tone", "Off", 0.5f },
        { "Decay", "40", 0.4f },
    };
    for (const auto& c : cases)
    {
        const auto text = juce::String (juce::CharPointer_UTF8 (c.text));
        SCOPED_TRACE (juce::String (c.name) + " '" + text + "'");
        auto* parameter = parameterNamed (*instance, c.name);
        ASSERT_NE (parameter, nullptr);
        EXPECT_NEAR (parameter->getValueForText (text), c.normalised, 1.0e-6);
    }
}

TEST_F (PluginHostVst3, AcceptsExactlyTheThreeLayouts)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out;
        bool accepted;
    };
    const Case cases[] {
        { Set::mono(), Set::mono(), true },
        { Set::mono(), Set::stereo(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::stereo(), Set::mono(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::stereo(), Set::create5point1(), false },
        { Set::createLCR(), Set::createLCR(), false },
        // VST3 lets a host switch buses on and off at will: JUCE's wrapper accepts it and keeps the
        // processor on the last layout the processor accepted.
        { Set::disabled(), Set::stereo(), true },
        { Set::stereo(), Set::disabled(), true },
    };

    auto instance = create();
    ASSERT_NE (instance, nullptr);
    ASSERT_EQ (instance->getBusCount (true), 1);
    ASSERT_EQ (instance->getBusCount (false), 1);
    EXPECT_EQ (instance->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (instance->getBus (false, 0)->getName(), "Output");

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (instance->checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST_F (PluginHostVst3, AnswersTailAndMidiQueries)
{
    auto instance = create();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (48000.0, 512);

    EXPECT_DOUBLE_EQ (instance->getTailLengthSeconds(), 300.0);
    // Notes play the gestures; the plug-in makes none.
    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_TRUE (instance->hasEditor());

    instance->releaseResources();
}

TEST_F (PluginHostVst3, ProcessesAudioAndTheWrapperBypassPassesTheInputThrough)
{
    auto instance = create();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (48000.0, 512);

    for (int block = 0; block < 20; ++block)
    {
        auto buffer = sineBlock (2, 512);
        processOneBlock (*instance, buffer);
        ASSERT_TRUE (allFinite (buffer)) << "block " << block;
    }

    instance->getBypassParameter()->setValueNotifyingHost (1.0f);
    const auto input = sineBlock (2, 512);
    auto buffer = input;
    processOneBlock (*instance, buffer);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_EQ (buffer.getSample (channel, i), input.getSample (channel, i)) << channel << ", " << i;

    instance->releaseResources();
}

TEST_F (PluginHostVst3, SavedStateIsThePluginsBlobAndRestoresIntoASecondInstance)
{
    auto first = create();
    ASSERT_NE (first, nullptr);
    first->prepareToPlay (48000.0, 512);

    const auto& parameters = first->getParameters();
    parameters[0]->setValueNotifyingHost (3.0f / 7.0f); // Rate N 4
    parameters[2]->setValueNotifyingHost (0.7f); // Swing 60
    parameters[4]->setValueNotifyingHost (1.0f); // Through on
    parameters[9]->setValueNotifyingHost (0.25f); // Dry/Wet Mix 25
    auto buffer = sineBlock (2, 512);
    processOneBlock (*first, buffer);

    juce::MemoryBlock hostState;
    first->getStateInformation (hostState);

    // The component state is the plug-in's own blob, followed by the wrapper's private data.
    const auto component = componentState (hostState);
    const auto text = stateDocumentText (component);
    ASSERT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Vandrell ")) << text;
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    const juce::String privateDataMark ("JUCEPrivateData");
    ASSERT_GT (component.getSize(), 9 + (size_t) text.getNumBytesAsUTF8() + (size_t) privateDataMark.length());
    EXPECT_EQ (juce::String::fromUTF8 (component.end() - privateDataMark.length(), privateDataMark.length()),
               privateDataMark);

    const auto document = juce::parseXML (text);
    ASSERT_NE (document, nullptr);
    EXPECT_TRUE (document->hasTagName ("Vandrell"));
    EXPECT_EQ (document->getNumAttributes(), 4);
    EXPECT_TRUE (document->hasAttribute ("presetPath"));
    EXPECT_TRUE (document->hasAttribute ("seed"));
    // How notes play, at a new instance's settings.
    EXPECT_EQ (document->getStringAttribute ("baseNote"), "36");
    EXPECT_EQ (document->getStringAttribute ("quantised"), "1");
    ASSERT_EQ (document->getNumChildElements(), 1);
    auto* tree = document->getChildByName ("Parameters");
    ASSERT_NE (tree, nullptr);
    EXPECT_EQ (tree->getNumChildElements(), 15);
    const auto valueOf = [tree] (const char* id)
    {
        auto* element = tree->getChildByAttribute ("id", id);
        return element != nullptr ? element->getDoubleAttribute ("value", -1.0) : -1.0;
    };
    EXPECT_DOUBLE_EQ (valueOf ("RateNumerator"), 4.0);
    EXPECT_DOUBLE_EQ (valueOf ("RateDenominator"), 16.0);
    EXPECT_NEAR (valueOf ("Swing"), 60.0, 1.0e-4);
    EXPECT_DOUBLE_EQ (valueOf ("Through"), 1.0);
    EXPECT_DOUBLE_EQ (valueOf ("DryWetMix"), 25.0);

    auto second = create();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (hostState.getData(), (int) hostState.getSize());
    for (int i = 0; i < parameters.size(); ++i)
        EXPECT_NEAR (second->getParameters()[i]->getValue(), parameters[i]->getValue(), 1.0e-6)
            << parameters[i]->getName (100);

    // Saved again, the restored instance writes the very same state.
    juce::MemoryBlock restoredState;
    second->getStateInformation (restoredState);
    EXPECT_EQ (componentState (restoredState), component);

    first->releaseResources();
}

TEST_F (PluginHostVst3, TheSeedTravelsWithTheHostState)
{
    expectTheSeedTravelsWithTheState ([this] { return create(); }, [] (const juce::MemoryBlock& state)
                                      { return stateDocumentText (componentState (state)); });
}

TEST_F (PluginHostVst3, BothCompareSettingsTravelWithTheHostState)
{
    expectBothCompareSettingsTravelWithTheState (
        [this] { return create(); },
        [] (const juce::MemoryBlock& state) { return stateDocumentText (componentState (state)); },
        [] (const juce::MemoryBlock&, const juce::MemoryBlock& blob) { return hostStateWithComponent (blob); });
}

TEST_F (PluginHostVst3, InstancesRestoredFromOneStatePlayTheSongAlike)
{
    expectRestoredInstancesPlayAlike (
        [this] { return create(); },
        [] (const juce::MemoryBlock& state) { return stateDocumentText (componentState (state)); }, "Probability");
}

TEST_F (PluginHostVst3, ALaterStartPlaysAsTheWholeSongFromTheNextBar)
{
    for (const auto& kind : { HostKind { "exact quarter notes", false, false }, HostKind { "ticks", true, false } })
        expectALaterStartPlaysAsTheWholeSong ([this] { return create(); }, kind);
}

TEST_F (PluginHostVst3, RestoresABlobSavedWithoutTheWrappersPrivateData)
{
    // What any build of the plug-in stores: one element here and a value out of range there.
    juce::XmlElement document ("Vandrell");
    document.setAttribute ("presetPath", "C:\\Users\\Someone\\Documents\\Vandrell\\Quobble v2\\User\\Mine.qp");
    auto* tree = document.createNewChildElement ("Parameters");
    auto* rate = tree->createNewChildElement ("PARAM");
    rate->setAttribute ("id", "RateNumerator");
    rate->setAttribute ("value", 4);
    auto* swing = tree->createNewChildElement ("PARAM");
    swing->setAttribute ("id", "Swing");
    swing->setAttribute ("value", 90);

    auto instance = create();
    ASSERT_NE (instance, nullptr);
    instance->getParameters()[3]->setValueNotifyingHost (0.0f); // Probability, returned to its default
    // The parameters of 2.1 as well, which a blob of 2.0 does not hold.
    for (const auto index : { 10, 11, 12, 13, 14 })
        instance->getParameters()[index]->setValueNotifyingHost (0.9f);

    const auto hostState = hostStateWithComponent (stateBlobOf (document));
    instance->setStateInformation (hostState.getData(), (int) hostState.getSize());

    const auto& parameters = instance->getParameters();
    EXPECT_EQ (parameters[0]->getCurrentValueAsText(), "4");
    EXPECT_EQ (parameters[2]->getCurrentValueAsText(), "75.0 %");
    for (size_t i = 3; i < expectedParameters.size(); ++i)
        EXPECT_NEAR (parameters[(int) i]->getValue(), expectedParameters[i].normalisedDefault, 1.0e-6)
            << expectedParameters[i].id;
}

TEST_F (PluginHostVst3, SwitchesReadBackExactlyTheRestoredValue)
{
    // A host that left a switch between its steps saves, moves it without crossing the middle and
    // restores: it must read the saved value back, not the one it set last.
    const struct
    {
        float beforeSave, afterSave, restored;
    } moves[] = { { 0.97f, 0.73f, 1.0f }, { 0.03f, 0.27f, 0.0f } };

    auto instance = create();
    ASSERT_NE (instance, nullptr);
    for (const auto index : { 4, 6, 7 }) // Through, Sync, Stereo
    {
        auto* parameter = instance->getParameters()[index];
        for (const auto& move : moves)
        {
            SCOPED_TRACE (parameter->getName (100) + " set to " + juce::String (move.beforeSave));
            parameter->setValueNotifyingHost (move.beforeSave);
            juce::MemoryBlock saved;
            instance->getStateInformation (saved);

            parameter->setValueNotifyingHost (move.afterSave);
            instance->setStateInformation (saved.getData(), (int) saved.getSize());
            EXPECT_EQ (parameter->getValue(), move.restored);
        }
    }
}

TEST_F (PluginHostVst3, RandomValuesReadBackAfterARestore)
{
    expectRandomValuesReadBackAfterARestore ([this] { return create(); });
}

TEST_F (PluginHostVst3, ARestoreWinsOverAValueTheHostSetBeforeIt)
{
    expectARestoreWinsOverAValueTheHostSetBeforeIt ([this] { return create(); }, [] (const juce::MemoryBlock& state)
                                                    { return stateDocumentText (componentState (state)); });
}

namespace
{
// A note the host plays, at its sample from the song's start; velocity 0 releases it.
struct SongNote
{
    juce::int64 sample;
    int note;
    int velocity;
};

// The notes from `from` up to `from + n`, as one block's MIDI buffer.
juce::MidiBuffer notesOfBlock (const std::vector<SongNote>& notes, juce::int64 from, int n)
{
    juce::MidiBuffer midi;
    for (const auto& note : notes)
        if (note.sample >= from && note.sample < from + n)
            midi.addEvent (note.velocity > 0 ? juce::MidiMessage::noteOn (1, note.note, (juce::uint8) note.velocity)
                                             : juce::MidiMessage::noteOff (1, note.note),
                           (int) (note.sample - from));
    return midi;
}

// What an instance makes of two bars of the song with these notes, in blocks of `blockSize`;
// counts the MIDI events the instance hands back.
juce::AudioBuffer<float> playSongWithNotes (juce::AudioPluginInstance& instance, const std::vector<SongNote>& notes,
                                            int blockSize, int& eventsMade)
{
    PlayingHost host;
    instance.setPlayHead (&host);
    instance.prepareToPlay (48000.0, blockSize);
    const auto length = 2 * samplesPerBar;
    juce::AudioBuffer<float> output (2, (int) length);
    for (host.sample = 0; host.sample < length; host.sample += blockSize)
    {
        const auto n = (int) std::min<juce::int64> (blockSize, length - host.sample);
        auto buffer = songInput (host.sample, n);
        auto midi = notesOfBlock (notes, host.sample, n);
        instance.processBlock (buffer, midi);
        eventsMade += midi.getNumEvents();
        for (int channel = 0; channel < 2; ++channel)
            output.copyFrom (channel, (int) host.sample, buffer, channel, 0, n);
    }
    instance.releaseResources();
    instance.setPlayHead (nullptr);
    return output;
}

// The same song and notes through the engine itself, block by block as the processor plays it.
juce::AudioBuffer<float> playSongThroughTheEngine (std::uint64_t seed, const vandrell::PlainValues& values,
                                                   const vandrell::GestureSettings& settings,
                                                   const std::vector<SongNote>& notes, int blockSize,
                                                   juce::int64 length = 2 * samplesPerBar)
{
    vandrell::Engine engine (seed);
    engine.setGestureSettings (settings);
    engine.prepare (48000.0f, blockSize);
    engine.reset();
    juce::AudioBuffer<float> output (2, (int) length);
    for (juce::int64 start = 0; start < length; start += blockSize)
    {
        const auto n = (int) std::min<juce::int64> (blockSize, length - start);
        auto buffer = songInput (start, n);
        std::vector<vandrell::NoteEvent> events;
        for (const auto& note : notes)
            if (note.sample >= start && note.sample < start + n)
                events.push_back ({ (int) (note.sample - start), note.note, note.velocity });
        engine.process ({ buffer.getArrayOfWritePointers(), 2, 2, n }, vandrell::engineParametersFrom (values),
                        vandrell::HostPosition { 120.0, (double) start / 24000.0, true, true },
                        { events.data(), (int) events.size() });
        for (int channel = 0; channel < 2; ++channel)
            output.copyFrom (channel, (int) start, buffer, channel, 0, n);
    }
    return output;
}
} // namespace

// Notes sent to the VST3 as a host sends a track's notes play the gestures exactly as they play on
// the engine at the same samples: the wrapper hands each note at its sample in the block. The base
// note and the mode come from a state saved by another instance, and the plug-in makes no notes.
TEST_F (PluginHostVst3, NotesPlayTheGesturesAsOnTheEngineAtTheirSamples)
{
    constexpr std::uint64_t seed = 8675309;
    // Probability 50 % (the draws decide as well), Stereo on, Scatter 25 %, the rest at their defaults.
    const vandrell::PlainValues values { 1.0f,  16.0f,  50.0f, 50.0f, 0.0f, 8.0f, 0.0f, 1.0f,
                                         25.0f, 100.0f, 0.0f,  0.0f,  0.0f, 0.0f, 0.0f };
    // Relative to the base note: one below the octave, two rolls over each other, Reverse, Hold, the
    // rise of Pitch and Tone, held to the end; none at the start of a block.
    const std::vector<SongNote> relative {
        { 3001, -3, 100 }, { 9017, -3, 0 },     { 10007, 4, 100 }, { 30011, 8, 127 },  { 50021, 6, 90 },
        { 58003, 4, 0 },   { 70009, 6, 0 },     { 90001, 8, 0 },   { 100003, 0, 110 }, { 120011, 10, 64 },
        { 130007, 0, 0 },  { 140021, 11, 127 }, { 180001, 10, 0 },
    };

    const struct
    {
        const char* name;
        int blockSize;
        vandrell::GestureSettings settings;
    } cases[] = {
        { "quantised, blocks of 64", 64, { 36, true } },
        { "quantised, blocks of 1000", 1000, { 36, true } },
        { "at the note, blocks of 64", 64, { 36, false } },
        { "at the note, blocks of 1000", 1000, { 36, false } },
        { "base note 48 at the note, blocks of 1000", 1000, { 48, false } },
        { "base note 0, quantised, blocks of 64", 64, { 0, true } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<SongNote> notes;
        for (const auto& note : relative)
            if (c.settings.baseNote + note.note >= 0)
                notes.push_back ({ note.sample, c.settings.baseNote + note.note, note.velocity });

        juce::XmlElement document ("Vandrell");
        document.setAttribute ("seed", juce::String (seed));
        document.setAttribute ("baseNote", c.settings.baseNote);
        document.setAttribute ("quantised", c.settings.quantised ? 1 : 0);
        auto* tree = document.createNewChildElement ("Parameters");
        for (size_t i = 0; i < values.size(); ++i)
        {
            auto* element = tree->createNewChildElement ("PARAM");
            element->setAttribute ("id", expectedParameters[i].id);
            element->setAttribute ("value", values[i]);
        }

        // One instance takes the settings and saves them; a new one restores what it saved.
        auto author = create();
        ASSERT_NE (author, nullptr);
        const auto handMade = hostStateWithComponent (stateBlobOf (document));
        author->setStateInformation (handMade.getData(), (int) handMade.getSize());
        juce::MemoryBlock saved;
        author->getStateInformation (saved);
        auto player = create(), quiet = create();
        ASSERT_TRUE (player != nullptr && quiet != nullptr);
        player->setStateInformation (saved.getData(), (int) saved.getSize());
        quiet->setStateInformation (saved.getData(), (int) saved.getSize());
        juce::MemoryBlock savedAgain;
        player->getStateInformation (savedAgain);
        const auto savedDocument = juce::parseXML (stateDocumentText (componentState (savedAgain)));
        ASSERT_NE (savedDocument, nullptr);
        EXPECT_EQ (savedDocument->getStringAttribute ("baseNote"), juce::String (c.settings.baseNote));
        EXPECT_EQ (savedDocument->getStringAttribute ("quantised"), c.settings.quantised ? "1" : "0");

        int eventsMade = 0;
        const auto withNotes = playSongWithNotes (*player, notes, c.blockSize, eventsMade);
        EXPECT_EQ (eventsMade, 0);
        EXPECT_TRUE (allFinite (withNotes));
        const auto onTheEngine = playSongThroughTheEngine (seed, values, c.settings, notes, c.blockSize);
        EXPECT_EQ (firstDifference (withNotes, onTheEngine), -1);

        const auto withoutNotes = playSongWithNotes (*quiet, {}, c.blockSize, eventsMade);
        EXPECT_NE (firstDifference (withNotes, withoutNotes), -1);
    }
}

//==============================================================================
#if JUCE_PLUGINHOST_LV2
class PluginHostLv2 : public testing::Test
{
protected:
    void SetUp() override
    {
        const auto bundle = quobble::test::lv2Bundle();
        ASSERT_TRUE (bundle.isDirectory());

        format.searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false,
                                      false);

        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, QUOBBLE_LV2_URI);
        ASSERT_EQ (types.size(), 1);
        description = *types[0];
        juce::OwnedArray<juce::PluginDescription> notesTypes;
        format.findAllTypesForFile (notesTypes, QUOBBLE_LV2_NOTES_URI);
        ASSERT_EQ (notesTypes.size(), 1);
        notesDescription = *notesTypes[0];
    }

    // The released plug-in, without a MIDI input, and the one that takes notes.
    std::unique_ptr<juce::AudioPluginInstance> create() { return instantiate (format, description); }
    std::unique_ptr<juce::AudioPluginInstance> createWithNotes() { return instantiate (format, notesDescription); }

    // The format searches ~/.lv2 first and lilv keeps the first bundle of a URI, so an installed
    // copy would hide the one under test; the plug-in's settings stay away from the real home too.
    const TemporaryHome home;
    juce::LV2PluginFormat format;
    juce::PluginDescription description, notesDescription;
};

TEST_F (PluginHostLv2, FindsThePluginUnderItsAbsoluteUri)
{
    expectIdentity (description);
    EXPECT_EQ (description.fileOrIdentifier, QUOBBLE_LV2_URI);

    EXPECT_EQ (notesDescription.fileOrIdentifier, QUOBBLE_LV2_NOTES_URI);
    EXPECT_EQ (notesDescription.name, "Quobble v2 Notes");

    const auto manifest = quobble::test::lv2Bundle().getChildFile ("manifest.ttl").loadFileAsString();
    EXPECT_TRUE (manifest.contains ("<" QUOBBLE_LV2_URI ">")) << manifest;
    EXPECT_TRUE (manifest.contains ("<" QUOBBLE_LV2_NOTES_URI ">")) << manifest;
}

// The fifteen control ports come first, in order, at their defaults, with the values' texts a
// host shows; the properties of the 2.1 interface follow under names of their own.
TEST_F (PluginHostLv2, TheHostListsEachParameterInOrderWithItsDefault)
{
    auto instance = create();
    ASSERT_NE (instance, nullptr);
    juce::StringArray ports;
    for (auto* parameter : instance->getParameters())
        if (parameter != instance->getBypassParameter() && ! parameter->getName (100).endsWith (" (2.1)"))
            ports.add (parameter->getName (100));
    ASSERT_EQ (ports.size(), (int) expectedParameters.size()) << ports.joinIntoString (", ").toStdString();
    for (size_t i = 0; i < expectedParameters.size(); ++i)
    {
        const auto& expected = expectedParameters[i];
        SCOPED_TRACE (expected.id);
        EXPECT_EQ (ports[(int) i], expected.name);
        auto* parameter = parameterNamed (*instance, expected.name);
        ASSERT_NE (parameter, nullptr);
        EXPECT_NEAR (parameter->getValue(), expected.normalisedDefault, 1.0e-6);
        EXPECT_NEAR (parameter->getDefaultValue(), expected.normalisedDefault, 1.0e-6);
        // The 2.1 interface's property of the same parameter, under a name of its own.
        EXPECT_NE (parameterNamed (*instance, juce::String (expected.name) + " (2.1)"), nullptr);
    }
}

TEST_F (PluginHostLv2, InstantiatesWithItsParametersAndProcesses)
{
    auto instance = create();
    ASSERT_NE (instance, nullptr);

    // JUCE's LV2 host lists the fifteen ports, the fifteen properties of the 2.1 interface and
    // the "enabled" port as its bypass.
    const auto names = parameterNames (*instance);
    for (const auto& expected : expectedParameters)
        EXPECT_TRUE (names.contains (expected.name)) << expected.name;
    EXPECT_EQ (names.size(), 31);
    ASSERT_NE (instance->getBypassParameter(), nullptr);

    instance->prepareToPlay (48000.0, 512);
    for (int block = 0; block < 20; ++block)
    {
        auto buffer = sineBlock (2, 512);
        processOneBlock (*instance, buffer);
        ASSERT_TRUE (allFinite (buffer)) << "block " << block;
    }
    instance->releaseResources();
}

TEST_F (PluginHostLv2, StateRestoresIntoASecondInstance)
{
    auto first = create();
    ASSERT_NE (first, nullptr);
    first->prepareToPlay (48000.0, 512);
    parameterNamed (*first, "Rate N")->setValueNotifyingHost (3.0f / 7.0f);
    parameterNamed (*first, "Stereo")->setValueNotifyingHost (1.0f);
    auto buffer = sineBlock (2, 512);
    processOneBlock (*first, buffer); // a hosted LV2 instance takes parameter changes with the next block

    juce::MemoryBlock state;
    first->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    auto second = create();
    ASSERT_NE (second, nullptr);
    second->prepareToPlay (48000.0, 512);
    second->setStateInformation (state.getData(), (int) state.getSize());
    buffer = sineBlock (2, 512);
    processOneBlock (*second, buffer);

    EXPECT_NEAR (parameterNamed (*second, "Rate N")->getValue(), 3.0f / 7.0f, 1.0e-6);
    EXPECT_EQ (parameterNamed (*second, "Stereo")->getValue(), 1.0f);
    EXPECT_EQ (parameterNamed (*second, "Swing")->getValue(), 0.5f);

    juce::MemoryBlock restoredState;
    second->getStateInformation (restoredState);
    EXPECT_EQ (restoredState, state);

    first->releaseResources();
    second->releaseResources();
}

TEST_F (PluginHostLv2, TheSeedTravelsWithTheHostState)
{
    expectTheSeedTravelsWithTheState ([this] { return create(); }, pluginStateInLv2State);
}

TEST_F (PluginHostLv2, TheCompareSettingAndThePresetPathTravelWithTheHostState)
{
    auto first = create(), restored = create();
    ASSERT_TRUE (first != nullptr && restored != nullptr);
    juce::MemoryBlock saved;
    first->getStateInformation (saved);
    auto turtle = saved.toString();
    EXPECT_EQ (turtleString (turtle, "compare"), "") << "a new instance compares nothing";

    // What the window keeps aside, and a preset path, added to the state beside the seed.
    const juce::String compare (
        "<Vandrell><Compare shown=\"B\"><PARAM id=\"Swing\" value=\"30.0\"/></Compare></Vandrell>");
    const juce::String path ("/home/someone/Vandrell/Quobble v2/Presets/User/Mine.qp");
    const auto seedKey = juce::String ("<" QUOBBLE_LV2_URI "#seed>");
    ASSERT_GE (turtle.indexOf (seedKey), 0) << turtle;
    turtle = turtle.replace (seedKey, "<" QUOBBLE_LV2_URI "#compare> \"" + compare.replace ("\"", "\\\"") + "\" ;\n"
                                          + "<" QUOBBLE_LV2_URI "#presetPath> \"" + path + "\" ;\n" + seedKey);
    const juce::MemoryBlock changed (turtle.toRawUTF8(), turtle.getNumBytesAsUTF8() + 1);
    restored->setStateInformation (changed.getData(), (int) changed.getSize());

    juce::MemoryBlock restoredState;
    restored->getStateInformation (restoredState);
    EXPECT_EQ (turtleString (restoredState.toString(), "compare"), compare);
    EXPECT_EQ (turtleString (restoredState.toString(), "presetPath"), path);
}

TEST_F (PluginHostLv2, InstancesRestoredFromOneStatePlayTheSongAlike)
{
    expectRestoredInstancesPlayAlike ([this] { return create(); }, pluginStateInLv2State, "Probability");
}

TEST_F (PluginHostLv2, ALaterStartPlaysAsTheWholeSongFromTheNextBar)
{
    for (const auto& kind : { HostKind { "exact quarter notes", false, false }, HostKind { "ticks", true, false },
                              HostKind { "a position when starting only", false, true } })
        expectALaterStartPlaysAsTheWholeSong ([this] { return create(); }, kind);
}

// What a host sees of a restored state through JUCE's LV2 host, the one pluginval uses: the
// parameters are control ports, whose values the saved state holds and the restore sets, so the
// host reads the restored values at once, and a value it set before the restore is replaced.
TEST_F (PluginHostLv2, HostReadsRestoredValuesAtOnce)
{
    auto first = create();
    ASSERT_NE (first, nullptr);
    first->prepareToPlay (48000.0, 512);
    parameterNamed (*first, "Rate N")->setValueNotifyingHost (3.0f / 7.0f); // 4
    parameterNamed (*first, "Swing")->setValueNotifyingHost (0.7f); // 60 %
    parameterNamed (*first, "Stereo")->setValueNotifyingHost (1.0f);
    // JUCE's LV2 host hands the ports their new values with the next block, and saves the ports.
    auto firstBuffer = sineBlock (2, 512);
    processOneBlock (*first, firstBuffer);
    juce::MemoryBlock state;
    first->getStateInformation (state);

    auto second = create();
    ASSERT_NE (second, nullptr);
    second->prepareToPlay (48000.0, 512);
    auto buffer = sineBlock (2, 512);
    processOneBlock (*second, buffer);
    second->setStateInformation (state.getData(), (int) state.getSize());

    EXPECT_NEAR (parameterNamed (*second, "Rate N")->getValue(), 3.0f / 7.0f, 1.0e-6);
    EXPECT_NEAR (parameterNamed (*second, "Swing")->getValue(), 0.7f, 1.0e-6);
    EXPECT_EQ (parameterNamed (*second, "Stereo")->getValue(), 1.0f);
    juce::MemoryBlock savedAgain;
    second->getStateInformation (savedAgain);
    EXPECT_EQ (savedAgain, state);

    first->releaseResources();
    second->releaseResources();
}

// What the engine itself makes of the song with these notes at the plug-in's defaults, in the
// blocks playSong plays.
juce::AudioBuffer<float> engineSong (std::uint64_t seed, int length, const std::vector<SongNote>& notes,
                                     const vandrell::GestureSettings& gestures)
{
    const vandrell::PlainValues defaults { 1.0f, 16.0f,  50.0f, 100.0f, 0.0f, 8.0f, 0.0f, 0.0f,
                                           0.0f, 100.0f, 0.0f,  0.0f,   0.0f, 0.0f, 0.0f };
    return playSongThroughTheEngine (seed, defaults, gestures, notes, 512, length);
}

std::uint64_t seedOfLv2State (const juce::MemoryBlock& state)
{
    return std::stoull (turtleString (state.toString(), "seed").toStdString());
}

// Notes through JUCE's LV2 host: the plug-in that takes notes says so, and they play at their
// samples as the engine plays them (a roll, Hold and a pitch bend, pressed and released). The
// released plug-in takes none: the same notes change nothing.
TEST_F (PluginHostLv2, NotesPlayAsTheEnginePlaysThem)
{
    auto instance = createWithNotes();
    ASSERT_NE (instance, nullptr);
    EXPECT_TRUE (instance->acceptsMidi());
    juce::MemoryBlock state;
    instance->getStateInformation (state);
    const auto seed = seedOfLv2State (state);

    constexpr int base = vandrell::GestureSettings::kDefaultBaseNote;
    const std::vector<SongNote> notes {
        { 700, base + (int) vandrell::Gesture::roll64, 110 }, { 20000, base + (int) vandrell::Gesture::hold, 90 },
        { 61111, base + (int) vandrell::Gesture::roll64, 0 }, { 70000, base + (int) vandrell::Gesture::pitchUp, 127 },
        { 130000, base + (int) vandrell::Gesture::hold, 0 },  { 150001, base + (int) vandrell::Gesture::pitchUp, 0 }
    };
    const auto length = 2 * (int) samplesPerBar;
    const auto withNotes = playSong (*instance, 0, length, 512, {}, notesOfBlock (notes, 0, length));
    const auto without = playSong (*instance, 0, length);
    EXPECT_GE (firstDifference (withNotes, without), 0) << "the notes changed nothing";
    EXPECT_EQ (firstDifference (withNotes, engineSong (seed, length, notes, {})), -1);

    auto released = create();
    ASSERT_NE (released, nullptr);
    EXPECT_FALSE (released->acceptsMidi());
    EXPECT_EQ (firstDifference (playSong (*released, 0, length, 512, {}, notesOfBlock (notes, 0, length)),
                                playSong (*released, 0, length)),
               -1);
}

// The text of the value of `<URI#key>` in a Turtle document, up to the end of its line.
juce::String turtleValue (const juce::String& turtle, const juce::String& key)
{
    return turtle.fromFirstOccurrenceOf ("<" QUOBBLE_LV2_URI "#" + key + ">", false, false)
        .upToFirstOccurrenceOf ("\n", false, false)
        .trimCharactersAtEnd (" ;")
        .trim();
}

// How notes play is kept in the host's state: a state with another base note, and gestures at the
// note, restores into an instance that plays its notes so, and saves it again.
TEST_F (PluginHostLv2, TheGestureSettingsTravelWithTheHostState)
{
    auto first = createWithNotes(), restored = createWithNotes();
    ASSERT_TRUE (first != nullptr && restored != nullptr);
    juce::MemoryBlock saved;
    first->getStateInformation (saved);
    auto turtle = saved.toString();
    // JUCE's host writes the state through sratom: an atom:Int as an xsd:int, an atom:Bool as a boolean.
    const juce::String baseNoteKey ("<" QUOBBLE_LV2_URI "#gestureBaseNote>"),
        quantisedKey ("<" QUOBBLE_LV2_URI "#gesturesQuantised>");
    ASSERT_EQ (turtleValue (turtle, "gestureBaseNote"), "\"36\"^^xsd:int") << turtle;
    ASSERT_EQ (turtleValue (turtle, "gesturesQuantised"), "true") << turtle;
    turtle = turtle.replace (baseNoteKey + " \"36\"^^xsd:int", baseNoteKey + " \"60\"^^xsd:int")
                 .replace (quantisedKey + " true", quantisedKey + " false");
    const juce::MemoryBlock changed (turtle.toRawUTF8(), turtle.getNumBytesAsUTF8() + 1);
    restored->setStateInformation (changed.getData(), (int) changed.getSize());

    const std::vector<SongNote> notes { { 3000, 60 + (int) vandrell::Gesture::roll32, 127 },
                                        { 40000, 60 + (int) vandrell::Gesture::roll32, 0 } };
    const auto length = (int) samplesPerBar;
    const auto played = playSong (*restored, 0, length, 512, {}, notesOfBlock (notes, 0, length));
    EXPECT_EQ (firstDifference (played, engineSong (seedOfLv2State (saved), length, notes, { 60, false })), -1);

    juce::MemoryBlock again;
    restored->getStateInformation (again);
    EXPECT_EQ (turtleValue (again.toString(), "gestureBaseNote"), "\"60\"^^xsd:int");
    EXPECT_EQ (turtleValue (again.toString(), "gesturesQuantised"), "false");
}

TEST_F (PluginHostLv2, RandomValuesReadBackAfterARestore)
{
    expectRandomValuesReadBackAfterARestore ([this] { return create(); });
}

TEST_F (PluginHostLv2, ARestoreWinsOverAValueTheHostSetBeforeIt)
{
    expectARestoreWinsOverAValueTheHostSetBeforeIt ([this] { return create(); }, pluginStateInLv2State);
}
#endif
