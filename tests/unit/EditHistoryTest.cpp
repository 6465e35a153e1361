#include "plugin/EditHistory.h"
#include "plugin/PluginProcessor.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <malloc.h>

using namespace vandrell;

namespace
{
// Settings told apart by one number.
InstanceSettings settingsNumbered (int n)
{
    InstanceSettings settings;
    settings.seed = (std::uint64_t) n;
    settings.parameters[(size_t) n % 15] = (float) (n % 7) / 7.0f;
    return settings;
}

// The bytes the heap holds for the program; 0 where the allocator does not say (the sanitizers').
std::size_t heapInUse() { return mallinfo2().uordblks; }
} // namespace

TEST (EditHistory, UndoesAndRedoesInOrderAndANewStepDropsWhatWasUndone)
{
    EditHistory history;
    EXPECT_EQ (history.undo(), nullptr);
    EXPECT_EQ (history.redo(), nullptr);

    for (int i = 0; i < 4; ++i)
        history.add (settingsNumbered (i), settingsNumbered (i + 1));
    // A step that changes nothing is none.
    history.add (settingsNumbered (4), settingsNumbered (4));
    EXPECT_EQ (history.undoSteps(), 4u);

    for (int i = 3; i >= 1; --i)
    {
        const auto* step = history.undo();
        ASSERT_NE (step, nullptr);
        EXPECT_EQ (step->before, settingsNumbered (i));
        EXPECT_EQ (step->after, settingsNumbered (i + 1));
    }
    EXPECT_EQ (history.undoSteps(), 1u);
    EXPECT_EQ (history.redoSteps(), 3u);

    const auto* again = history.redo();
    ASSERT_NE (again, nullptr);
    EXPECT_EQ (again->after, settingsNumbered (2));

    history.add (settingsNumbered (2), settingsNumbered (20));
    EXPECT_EQ (history.redoSteps(), 0u);
    EXPECT_EQ (history.redo(), nullptr);
    EXPECT_EQ (history.undo()->after, settingsNumbered (20));
    EXPECT_EQ (history.undo()->after, settingsNumbered (2));
}

TEST (EditHistory, KeepsTheNewestStepsUpToItsCapacity)
{
    EditHistory history;
    ASSERT_GE (history.getCapacity(), 100u);
    const auto total = (int) history.getCapacity() * 5 + 3;
    for (int i = 0; i < total; ++i)
        history.add (settingsNumbered (i), settingsNumbered (i + 1));

    EXPECT_EQ (history.undoSteps(), history.getCapacity());
    for (int i = total - 1; i >= total - (int) history.getCapacity(); --i)
    {
        const auto* step = history.undo();
        ASSERT_NE (step, nullptr);
        ASSERT_EQ (step->after, settingsNumbered (i + 1));
    }
    EXPECT_EQ (history.undo(), nullptr);
}

// Thousands of steps in the window keep the memory of a full history: the heap does not grow once
// the history is full.
TEST (EditHistory, MemoryStaysBoundedAfterThousandsOfSteps)
{
    const TemporaryHome home;
    VandrellTemplateAudioProcessor processor;
    auto& edits = processor.getEdits();
    auto& swing = *processor.parameters.getParameter ("Swing");
    const auto capacity = (int) edits.getHistory().getCapacity();
    int step = 0;
    const auto makeSteps = [&] (int count)
    {
        for (int i = 0; i < count; ++i, ++step)
        {
            swing.beginChangeGesture();
            swing.setValueNotifyingHost ((float) (step % 100) / 100.0f);
            swing.endChangeGesture();
            // Seeds and preset paths of their own, as a user may type or load them.
            edits.asOneStep ([&] { processor.setSeed ((std::uint64_t) step * 7919u); });
            edits.asOneStep (
                [&] { processor.presetManager.setPresetPath ("/presets/Preset " + juce::String (step) + ".qp"); });
        }
    };

    makeSteps (capacity);
    const auto full = heapInUse();
    makeSteps (5000);
    const auto later = heapInUse();
    processor.presetManager.dispatchPendingMessages();

    EXPECT_EQ (edits.getHistory().undoSteps(), (size_t) capacity);
    if (full == 0)
        GTEST_SKIP() << "the allocator does not tell its heap's size";
    // A full history of this kind holds several hundred kilobytes; a leak of a step each time, some
    // megabytes more.
    EXPECT_LT (later, full + 64 * 1024) << "grew from " << full << " to " << later << " bytes";
}
