/*
 * Adds one entry per processed block to a public list, in call order, combining the play head's
 * report with the buffer's size and first sample. The buffer is only read, so what comes in goes
 * out unchanged. Nothing clears the list, not even preparing again; the test does so if it wants a
 * fresh start.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// A processor that keeps, for every block it is given, what its play head said and the block's
// first input sample; it passes its input through.
class PositionRecorder : public juce::AudioProcessor
{
public:
    // The defaults stand for what the host left unsaid: -1 for either position, since 0 is a real
    // song start, and 0 for the tempo.
    struct Block
    {
        int numSamples = 0;
        bool playing = false;
        juce::int64 timeInSamples = -1;
        double quarterNotes = -1.0;
        double tempo = 0.0;
        float firstInput = 0.0f;
    };

    PositionRecorder()
        : juce::AudioProcessor (BusesProperties()
                                    .withInput ("Input", juce::AudioChannelSet::stereo())
                                    .withOutput ("Output", juce::AudioChannelSet::stereo()))
    {}

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        Block block;
        block.numSamples = buffer.getNumSamples();
        // Needs at least one channel and one sample in the buffer; the next step needs a play head
        // already set.
        block.firstInput = buffer.getSample (0, 0);
        if (const auto position = getPlayHead()->getPosition())
        {
            block.playing = position->getIsPlaying();
            // Each value falls back on its own: a host that reports playing at 120 bpm without
            // positions gives playing true, tempo 120 and -1 for both positions.
            block.timeInSamples = position->getTimeInSamples().orFallback (-1);
            block.quarterNotes = position->getPpqPosition().orFallback (-1.0);
            block.tempo = position->getBpm().orFallback (0.0);
        }
        blocks.push_back (block);
    }

    std::vector<Block> blocks;

    const juce::String getName() const override { return "PositionRecorder"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};
