#include "engine/PluginProcessor.h"

#include "editor/PluginEditor.h"
#include "parameters/ParameterFactory.h"
#include "parameters/ParameterIds.h"
#include "parameters/StateFormat.h"
#include "plugin/ProductIdentity.h"

#include <cmath>

using namespace vandrell;

namespace
{
bool isUsable (juce::Optional<double> value)
{
    return value.hasValue() && std::isfinite (*value);
}
} // namespace

VandrellTemplateAudioProcessor::VandrellTemplateAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr),
      presetManager (parameters)
{
    addPluginParameters (parameters);

    raw.rateNumerator = parameters.getRawParameterValue (kParameter_RateN);
    raw.rateDenominator = parameters.getRawParameterValue (kParameter_RateD);
    raw.swing = parameters.getRawParameterValue (kParameter_Swing);
    raw.probability = parameters.getRawParameterValue (kParameter_Probability);
    raw.through = parameters.getRawParameterValue (kParameter_Through);
    raw.divisions = parameters.getRawParameterValue (kParameter_Divisions);
    raw.sync = parameters.getRawParameterValue (kParameter_Sync);
    raw.stereo = parameters.getRawParameterValue (kParameter_Stereo);
    raw.scatter = parameters.getRawParameterValue (kParameter_Scatter);
    raw.mix = parameters.getRawParameterValue (kParameter_DryWetMix);

    displayHead.store (0);
    for (int i = 0; i < kDisplayLength; ++i)
    {
        inputLevelHistory[(size_t) i].store (0.0f);
        wetLevelHistory[(size_t) i].store (0.0f);
    }
}

VandrellTemplateAudioProcessor::~VandrellTemplateAudioProcessor() = default;

const juce::String VandrellTemplateAudioProcessor::getName() const
{
    return kProductName;
}

void VandrellTemplateAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    juce::ignoreUnused (sampleRate);
    work.allocate (maximumExpectedSamplesPerBlock);
}

void VandrellTemplateAudioProcessor::releaseResources()
{
    // Buffers stay until the next preparation or destruction.
}

void VandrellTemplateAudioProcessor::reset()
{
    for (int i = 0; i < kDisplayLength; ++i)
    {
        inputLevelHistory[(size_t) i].store (0.0f);
        wetLevelHistory[(size_t) i].store (0.0f);
    }
}

HostPosition VandrellTemplateAudioProcessor::readHostPosition()
{
    HostPosition position;

    if (auto* hostPlayHead = getPlayHead())
    {
        if (const auto info = hostPlayHead->getPosition())
        {
            // Non-finite values count as not supplied: they must never reach an integer conversion.
            if (const auto bpm = info->getBpm(); isUsable (bpm))
                position.tempo = *bpm;
            if (const auto ppq = info->getPpqPosition(); isUsable (ppq))
                position.quarterNotes = *ppq;
            position.playing = info->getIsPlaying();
        }
    }

    currentTempo.store (juce::jmax (1.0f, (float) position.tempo));
    return position;
}

EngineParameters VandrellTemplateAudioProcessor::readParameters() const
{
    EngineParameters values;
    values.rateNumerator = (int) raw.rateNumerator->load();
    values.rateDenominator = (int) raw.rateDenominator->load();
    values.swing = raw.swing->load() * 0.01f;
    values.probability = raw.probability->load() * 0.01f;
    values.through = raw.through->load() != 0.0f;
    values.divisions = (int) raw.divisions->load();
    values.sync = raw.sync->load() != 0.0f;
    values.stereo = raw.stereo->load() != 0.0f;
    values.scatter = raw.scatter->load() * 0.01f;
    values.mix = raw.mix->load() * 0.01f;
    return values;
}

void VandrellTemplateAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();
    const auto ins = getTotalNumInputChannels();
    const auto outs = getTotalNumOutputChannels();

    for (int channel = ins; channel < outs; ++channel)
        buffer.clear (channel, 0, numSamples);

    if (work.size == 0)
        return;

    const auto position = readHostPosition();
    const auto values = readParameters();

    // A block longer than the prepared maximum runs in pieces that fit the work buffers.
    for (int start = 0; start < numSamples; start += work.size)
        processChunk (buffer, start, juce::jmin (work.size, numSamples - start), position, values);
}

void VandrellTemplateAudioProcessor::processChunk (juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                                                   const HostPosition& position, const EngineParameters& values)
{
    juce::ignoreUnused (position, values);

    const auto ins = getTotalNumInputChannels();
    const auto outs = getTotalNumOutputChannels();
    const auto n = (size_t) numSamples;

    std::copy_n (buffer.getReadPointer (0, startSample), n, work.inputLeft.get());
    if (ins > 1)
        std::copy_n (buffer.getReadPointer (1, startSample), n, work.inputRight.get());
    else if (outs > 1)
        std::copy_n (work.inputLeft.get(), n, work.inputRight.get());

    std::copy_n (work.inputLeft.get(), n, work.outputLeft.get());
    if (outs > 1)
        std::copy_n (work.inputRight.get(), n, work.outputRight.get());

    std::copy_n (work.outputLeft.get(), n, buffer.getWritePointer (0, startSample));
    if (outs > 1)
        std::copy_n (work.outputRight.get(), n, buffer.getWritePointer (1, startSample));
}

double VandrellTemplateAudioProcessor::getTailLengthSeconds() const { return 300.0; }
bool VandrellTemplateAudioProcessor::acceptsMidi() const { return false; }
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

const juce::String VandrellTemplateAudioProcessor::getProgramName (int)
{
    return {};
}

void VandrellTemplateAudioProcessor::changeProgramName (int, const juce::String&) {}

void VandrellTemplateAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    writeHostState (parameters, presetManager.getPresetPath(), destData);
}

void VandrellTemplateAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto state = readHostState (data, sizeInBytes);
    if (! state.has_value())
        return;

    if (state->parameterTree.isValid())
        parameters.replaceState (state->parameterTree);

    if (state->presetPath.isNotEmpty())
        presetManager.setPresetPath (state->presetPath);
}

bool VandrellTemplateAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();

    return (in == mono && out == mono) || (in == mono && out == stereo) || (in == stereo && out == stereo);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VandrellTemplateAudioProcessor();
}
