#pragma once

#include "engine/Engine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

// Plays an engine through a take as a host does, block by block, and records its output and the
// sub-steps that started in it.
namespace take
{
constexpr int kLargestBlock = 4096;

// Block sizes: one size, or a new size from a seeded sequence every block.
struct BlockSizes
{
    int fixed = 0; // 0: changes every block
    std::uint64_t seed = 0;

    std::string name() const
    {
        return fixed > 0 ? "blocks of " + std::to_string (fixed) : "changing blocks, seed " + std::to_string (seed);
    }
};

struct StartedSubStep
{
    long long sample; // from the take's start
    std::int64_t songIndex;
    bool operator== (const StartedSubStep& other) const
    {
        return sample == other.sample && songIndex == other.songIndex;
    }
};

inline std::ostream& operator<< (std::ostream& os, const StartedSubStep& s)
{
    return os << "{ sample " << s.sample << ", sub-step " << s.songIndex << " }";
}

struct Take
{
    std::vector<float> output[2];
    std::vector<StartedSubStep> starts;
    std::vector<vandrell::SubStepDecision> decisions;
    // What the host reported at each block's first sample, if anything, and where that block began.
    std::vector<std::pair<long long, std::optional<vandrell::HostPosition>>> blocks;
};

// Deterministic, with detail in every sample, so that a shift of one sample shows.
inline float music (int channel, long long i)
{
    const auto x = (float) (i % 100003);
    return 0.45f * std::sin (0.0131f * x + (float) channel) + 0.25f * std::sin (0.291f * x)
           + 0.1f * (float) ((i * 7919 + channel * 31) % 201 - 100) / 100.0f;
}

struct TakeNote
{
    long long sample;
    int note;
    int velocity; // 0 ends the note
};

struct Setup
{
    std::uint64_t seed = 1;
    double sampleRate = 48000.0;
    int inputs = 2, outputs = 2;
    vandrell::EngineParameters values;
    long long length = 48000;
    // The host's report for the block that starts `done` samples into the take, given the size of
    // the block before; empty where it says nothing.
    std::function<std::optional<vandrell::HostPosition> (long long done, int previousBlock)> host;
    // The input's sample index for the take's sample `done`.
    long long inputOffset = 0;
    // Notes played, in order, at their samples from the take's start.
    std::vector<TakeNote> notes;
    vandrell::GestureSettings gestures;
};

inline Take record (const Setup& setup, const BlockSizes& sizes)
{
    vandrell::Engine engine (setup.seed);
    engine.prepare ((float) setup.sampleRate, kLargestBlock);
    engine.reset();
    engine.setGestureSettings (setup.gestures);
    std::vector<vandrell::NoteEvent> blockNotes;
    std::size_t nextNote = 0;

    std::mt19937_64 sizeDraws (sizes.seed);
    std::vector<float> channelData[2] = { std::vector<float> (kLargestBlock), std::vector<float> (kLargestBlock) };
    float* channels[2] = { channelData[0].data(), channelData[1].data() };

    Take take;
    int previousBlock = 0;
    for (long long done = 0; done < setup.length;)
    {
        const auto wanted = sizes.fixed > 0 ? sizes.fixed : 1 + (int) (sizeDraws() % kLargestBlock);
        const auto n = (int) std::min<long long> (wanted, setup.length - done);
        for (int ch = 0; ch < setup.inputs; ++ch)
            for (int i = 0; i < n; ++i)
                channels[ch][i] = music (ch, setup.inputOffset + done + i);

        const auto position = setup.host (done, previousBlock);
        take.blocks.emplace_back (done, position);

        blockNotes.clear();
        for (; nextNote < setup.notes.size() && setup.notes[nextNote].sample < done + n; ++nextNote)
        {
            const auto& note = setup.notes[nextNote];
            blockNotes.push_back ({ (int) (note.sample - done), note.note, note.velocity });
        }

        const auto before = engine.getDecisionCount();
        engine.process ({ channels, setup.inputs, setup.outputs, n }, setup.values, position,
                        { blockNotes.data(), (int) blockNotes.size() });
        for (auto d = before; d < engine.getDecisionCount(); ++d)
        {
            const auto& decision = engine.getRecentDecisions()[(size_t) (d % vandrell::Engine::kDecisionHistory)];
            take.decisions.push_back (decision);
            take.starts.push_back ({ done + decision.sample, decision.songIndex });
        }
        for (int ch = 0; ch < setup.outputs; ++ch)
            take.output[ch].insert (take.output[ch].end(), channels[ch], channels[ch] + n);
        done += n;
        previousBlock = n;
    }
    return take;
}

// A host that plays at one tempo from `startSample` of the song, reporting exact positions.
inline auto steadyHost (double bpm, double sampleRate, long long startSample)
{
    return [=] (long long done, int)
    {
        vandrell::HostPosition position;
        position.tempo = bpm;
        position.quarterNotes = (double) (startSample + done) * bpm / (60.0 * sampleRate);
        position.hasMusicalPosition = true;
        position.playing = true;
        return position;
    };
}
} // namespace take
