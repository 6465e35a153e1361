/*
 * Connects the host to the engine. For each block, processBlock gathers the parameter values, the
 * play head's position and the notes of window keys and MIDI, and the engine works on the buffer
 * in place. Saving collects the parameters, preset path, seed, gesture settings and compare
 * setting into one blob; loading parses the whole blob first and then puts them back one after
 * another.
 */
#include "plugin/PluginProcessor.h"

#include "identity/ProductIdentity.h"
#include "parameters/ParameterFactory.h"
#include "parameters/ParameterIds.h"
#include "parameters/StateFormat.h"
#include "plugin/PluginEditor.h"

#include <algorithm>
#include <cmath>
#include <random>

using namespace vandrell;

namespace
{
bool isUsable (juce::Optional<double> value) { return value.hasValue() && std::isfinite (*value); }

} // namespace

std::uint64_t freshSeed()
{
    try
    {
        std::random_device device;
        // Each draw gives 32 bits. The cast widens the first before the shift, as shifting a
        // 32-bit value by 32 is undefined; draws 1 and 2 give 0x100000002.
        return ((std::uint64_t) device() << 32) ^ (std::uint64_t) device();
    }
    catch (...)
    {
        // No entropy source: the clock and this call's address still differ between instances.
        return (std::uint64_t) juce::Time::getHighResolutionTicks() ^ (std::uint64_t) (std::uintptr_t) &freshSeed;
    }
}

VandrellTemplateAudioProcessor::VandrellTemplateAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr),
      presetManager (parameters),
      engine (freshSeed())
{
    addPluginParameters (parameters);

    // The lookup finds only parameters already added, so addPluginParameters must run first. The
    // pointers stay valid as long as parameters lives.
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = parameters.getRawParameterValue (kParametersInHostOrder[i]);

    edits = std::make_unique<ProcessorEdits> (*this);
}

VandrellTemplateAudioProcessor::~VandrellTemplateAudioProcessor() = default;

const juce::String VandrellTemplateAudioProcessor::getName() const { return kProductName; }

void VandrellTemplateAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    engine.prepare ((float) sampleRate, maximumExpectedSamplesPerBlock);
}

void VandrellTemplateAudioProcessor::releaseResources()
{
    // Buffers stay until the next preparation or destruction.
}

void VandrellTemplateAudioProcessor::reset()
{
    engine.reset();
    gestureKeyboard.keys.pressHeldAgain();
}

// Gives nothing without a play head or a position. Call it only from within processBlock, where
// JUCE allows the play head to be asked.
std::optional<HostPosition> VandrellTemplateAudioProcessor::readHostPosition()
{
    auto* hostPlayHead = getPlayHead();
    if (hostPlayHead == nullptr)
        return std::nullopt;

    const auto info = hostPlayHead->getPosition();
    if (! info.hasValue())
        return std::nullopt;

    HostPosition position;
    // Non-finite values count as not supplied: they must never reach an integer conversion.
    // Nor may a tempo beyond the float range, which the engine keeps as a float.
    if (const auto bpm = info->getBpm(); isUsable (bpm) && std::isfinite ((float) *bpm))
        position.tempo = *bpm;
    // Without a usable PPQ position hasMusicalPosition keeps its default, while tempo and play
    // state still reach the engine.
    if (const auto ppq = info->getPpqPosition(); isUsable (ppq))
    {
        position.quarterNotes = *ppq;
        position.hasMusicalPosition = true;
    }
    position.playing = info->getIsPlaying();
    return position;
}

EngineParameters VandrellTemplateAudioProcessor::readParameters() const
{
    PlainValues values;
    // Each value is loaded on its own without a lock, in the order of kParametersInHostOrder, so a
    // change of several parameters may arrive spread over two blocks.
    for (size_t i = 0; i < raw.size(); ++i)
        values[i] = raw[i]->load();
    return engineParametersFrom (values);
}

void VandrellTemplateAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Input and output share the buffer's channels: mono to stereo passes the counts 1 and 2 with
    // the same pointers.
    const AudioChannels audio { buffer.getArrayOfWritePointers(), getTotalNumInputChannels(),
                                getTotalNumOutputChannels(), buffer.getNumSamples() };
    engine.process (audio, readParameters(), readHostPosition(), readNotes (midi, buffer.getNumSamples()));
}

void VandrellTemplateAudioProcessor::Keyboard::setSettings (const GestureSettings& settings)
{
    const auto before = engine.getGestureSettings();
    engine.setGestureSettings (settings);
    // Read back from the engine rather than taken from the argument, so the host is told only when
    // the settings actually held have changed.
    const auto after = engine.getGestureSettings();
    if (after.baseNote != before.baseNote || after.quantised != before.quantised)
        processor.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withNonParameterStateChanged (true));
}

NoteEvents VandrellTemplateAudioProcessor::readNotes (const juce::MidiBuffer& midi, int numSamples)
{
    // The window's keys first, at the block's start, then the host's notes at their samples.
    auto count = gestureKeyboard.keys.takeChanges (notes.data(), engine.getGestureSettings().baseNote);
    for (const auto metadata : midi)
    {
        // Window keys took their places first, so when the list is full the block's remaining host
        // notes are dropped rather than written past the end.
        if (count == kMaxNotes)
            break;
        if (auto note = noteOfMidi (metadata.data, metadata.numBytes))
        {
            // A 64-sample block allows 0 to 63. For an empty block the inner max keeps the upper
            // bound at 0, since clamp needs it no lower than the lower one.
            note->sample = std::clamp (metadata.samplePosition, 0, std::max (numSamples - 1, 0));
            notes[(size_t) count++] = *note;
        }
    }
    return { notes.data(), count };
}

double VandrellTemplateAudioProcessor::getTailLengthSeconds() const { return 300.0; }
// Notes play the gestures.
bool VandrellTemplateAudioProcessor::acceptsMidi() const { return true; }
bool VandrellTemplateAudioProcessor::producesMidi() const { return false; }
bool VandrellTemplateAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* VandrellTemplateAudioProcessor::createEditor()
{
    return new VandrellTemplateAudioProcessorEditor (*this);
}

bool VandrellTemplateAudioProcessor::hasEditor() const { return true; }
int VandrellTemplateAudioProcessor::getNumPrograms() { return 1; }
int VandrellTemplateAudioProcessor::getCurrentProgram() { return 0; }
void VandrellTemplateAudioProcessor::setCurrentProgram (int) {}

const juce::String VandrellTemplateAudioProcessor::getProgramName (int index)
{
    // VST3 validators reject a program list whose only entry has no name.
    return index == 0 ? juce::String ("Default") : juce::String();
}

void VandrellTemplateAudioProcessor::changeProgramName (int, const juce::String&) {}

void VandrellTemplateAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // This local must outlive the write, which gets a pointer into it, or null when there is no
    // compare setting.
    const auto compare = edits->getCompareSetting();
    writeHostState (parameters, presetManager.getPresetPath(), getSeed(), engine.getGestureSettings(), destData,
                    compare.has_value() ? &*compare : nullptr);
}

void VandrellTemplateAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Everything is parsed before anything changes, so an unreadable blob leaves the instance as
    // it was.
    const auto state = readHostState (data, sizeInBytes);
    if (! state.has_value())
        return;

    if (state->parameterTree.isValid())
        replaceParameterState (parameters, state->parameterTree);
    edits->restoreCompareSetting (state->compare);

    // An empty path, or one that is not absolute on this platform, leaves the current preset path
    // alone.
    if (isAbsolutePathOnThisPlatform (state->presetPath))
        presetManager.setPresetPath (state->presetPath);

    setSeed (state->seed);
    engine.setGestureSettings (state->gestures);
}

bool VandrellTemplateAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();

    // Stereo to mono is refused, as is any layout with a disabled main bus.
    return (in == mono && out == mono) || (in == mono && out == stereo) || (in == stereo && out == stereo);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new VandrellTemplateAudioProcessor(); }
