/*
 * Checks the two-way path between a control and a processor parameter. A control's normalised
 * value goes through the attachment to the parameter, which a host recorder watches, and the
 * resulting real value comes back to the attachment's listener. Changes made on another thread are
 * held until the message loop runs, so those tests pump messages before they look for a delivery.
 * The fixture owns the processor and a listener, and both outlive the attachments, which the tests
 * create as locals.
 */
#include "editor/ParameterAttachment.h"
#include "parameters/ParameterIds.h"
#include "plugin/PluginProcessor.h"
#include "support/MessagePump.h"
#include "support/ParameterRecorder.h"

#include <gtest/gtest.h>

#include <thread>

using namespace vandrell;

namespace
{
struct Delivery
{
    juce::String parameterID;
    float value;
    bool onMessageThread;
};

// Notes the thread at the moment of the call, since it can't be told afterwards from the stored
// value. The values are real ones, such as 8 divisions, not normalised.
struct RecordingListener : Vandrell_ParameterListener
{
    void parameterChanged (juce::RangedAudioParameter* parameter, float newValue) override
    {
        deliveries.push_back (
            { parameter->getParameterID(), newValue, juce::MessageManager::getInstance()->isThisTheMessageThread() });
    }

    std::vector<Delivery> deliveries;
};

class ParameterAttachmentTest : public ::testing::Test
{
protected:
    VandrellTemplateAudioProcessor processor;
    RecordingListener listener;

    // The identifier must exist, because the pointer is dereferenced unchecked.
    juce::RangedAudioParameter& parameter (const juce::String& id) { return *processor.parameters.getParameter (id); }
};
} // namespace

TEST_F (ParameterAttachmentTest, SettingTheListenerDeliversTheCurrentValueAtOnce)
{
    Vandrell_ParameterAttachment attachment (processor.parameters, kParameter_Divisions);
    ASSERT_TRUE (attachment.isBound());
    EXPECT_TRUE (listener.deliveries.empty());

    attachment.setListener (&listener);
    // No messages are pumped before this check, so the first update has to come from within
    // setListener itself.
    ASSERT_EQ (listener.deliveries.size(), 1u);
    EXPECT_EQ (listener.deliveries[0].parameterID, kParameter_Divisions);
    EXPECT_FLOAT_EQ (listener.deliveries[0].value, 8.0f);
}

TEST_F (ParameterAttachmentTest, NormalisedValuesReachTheHostAndComeBackSnapped)
{
    Vandrell_ParameterAttachment attachment (processor.parameters, kParameter_Divisions);
    attachment.setListener (&listener);
    // Attached after the listener is set, so it counts just what the call below sends.
    ParameterRecorder host (&parameter (kParameter_Divisions));

    // Between the steps 17 (0.5) and 18: the parameter rounds to its step.
    attachment.setNormalisedValue (0.51f);
    ASSERT_EQ (host.values.size(), 1u);
    // The first delivery is the initial update and the second the echo of the set value. On 2..32,
    // 0.51 gives 2 + 0.51 * 30 = 17.3, which rounds to 17, so the control hears the snapped value
    // and not the one it sent.
    ASSERT_EQ (listener.deliveries.size(), 2u);
    EXPECT_FLOAT_EQ (listener.deliveries[1].value, 17.0f);
    EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue (kParameter_Divisions)->load(), 17.0f);
}

TEST_F (ParameterAttachmentTest, AValueEqualToTheCurrentOneSendsNothing)
{
    struct Case
    {
        juce::String id;
        float normalised;
    };
    // The comparison has to be made after snapping: 0.21 gives 2 + 0.21 * 30 = 8.3, which rounds
    // to the current 8, although 0.21 itself differs from the stored 0.2.
    const Case cases[] = {
        { kParameter_Swing, 0.5f }, // the default, exactly
        { kParameter_Divisions, 0.2f }, // 8 is 0.2 of 2..32
        { kParameter_Divisions, 0.21f }, // snaps to the current step
        { kParameter_Sync, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((c.id + " " + juce::String (c.normalised)).toStdString());
        // A fresh listener for each case, so the count below starts from zero.
        RecordingListener control;
        Vandrell_ParameterAttachment attachment (processor.parameters, c.id);
        attachment.setListener (&control);
        ParameterRecorder host (&parameter (c.id));

        attachment.setNormalisedValue (c.normalised);
        EXPECT_TRUE (host.values.empty());
        EXPECT_EQ (control.deliveries.size(), 1u); // only the initial update
    }
}

TEST_F (ParameterAttachmentTest, GesturesReachTheParameter)
{
    Vandrell_ParameterAttachment attachment (processor.parameters, kParameter_Scatter);
    ParameterRecorder host (&parameter (kParameter_Scatter));

    // A host expects the change between the begin and the end of the gesture, as when a user drags
    // a control.
    attachment.beginGesture();
    attachment.setNormalisedValue (0.25f);
    attachment.endGesture();

    EXPECT_EQ (host.gestureBegins, 1);
    EXPECT_EQ (host.gestureEnds, 1);
    ASSERT_EQ (host.values.size(), 1u);
    EXPECT_FLOAT_EQ (host.values[0], 0.25f);
}

TEST_F (ParameterAttachmentTest, AnUnknownIdentifierLeavesTheAttachmentInert)
{
    // Every parameter gets a recorder, so a write that lands on the wrong one is noticed too.
    std::vector<std::unique_ptr<ParameterRecorder>> hosts;
    std::vector<float> before;
    for (auto* p : processor.getParameters())
    {
        hosts.push_back (std::make_unique<ParameterRecorder> (p));
        before.push_back (p->getValue());
    }

    Vandrell_ParameterAttachment attachment (processor.parameters, "Swingg");
    EXPECT_FALSE (attachment.isBound());
    EXPECT_EQ (attachment.getParameter(), nullptr);

    attachment.setListener (&listener);
    attachment.beginGesture();
    attachment.setNormalisedValue (0.9f);
    attachment.endGesture();
    // Gives a queued delivery the chance to arrive before its absence is checked.
    pumpMessagesFor (20);

    EXPECT_TRUE (listener.deliveries.empty());
    for (size_t i = 0; i < hosts.size(); ++i)
    {
        EXPECT_TRUE (hosts[i]->values.empty());
        EXPECT_EQ (hosts[i]->gestureBegins + hosts[i]->gestureEnds, 0);
        EXPECT_EQ (processor.getParameters()[(int) i]->getValue(), before[i]);
    }
}

TEST_F (ParameterAttachmentTest, AValueSetOnAnotherThreadArrivesOnTheMessageThread)
{
    Vandrell_ParameterAttachment attachment (processor.parameters, kParameter_Probability);
    attachment.setListener (&listener);
    // Drops the initial update, so that what remains comes from the other thread.
    listener.deliveries.clear();

    std::thread host (
        [this]
        {
            parameter (kParameter_Probability).setValueNotifyingHost (0.1f);
            parameter (kParameter_Probability).setValueNotifyingHost (0.3f);
        });
    // Both values are set once join returns, and no message has been pumped yet.
    host.join();
    EXPECT_TRUE (listener.deliveries.empty()); // nothing is delivered on the host's thread

    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! listener.deliveries.empty(); }));
    // Pumps on after the first delivery, so that a second one, for the older value 0.1, would show
    // up in the count.
    pumpMessagesFor (20);

    // Only the latest value is delivered.
    ASSERT_EQ (listener.deliveries.size(), 1u);
    EXPECT_TRUE (listener.deliveries[0].onMessageThread);
    EXPECT_NEAR (listener.deliveries[0].value, 30.0f, 1.0e-4f);
}

TEST_F (ParameterAttachmentTest, DestroyingTheAttachmentDropsAPendingDelivery)
{
    auto attachment = std::make_unique<Vandrell_ParameterAttachment> (processor.parameters, kParameter_Probability);
    attachment->setListener (&listener);
    listener.deliveries.clear();

    std::thread host ([this] { parameter (kParameter_Probability).setValueNotifyingHost (0.4f); });
    host.join();
    // Destroyed after the value was set but before the message loop runs, which is the moment when
    // a delivery can still be pending. A call arriving later would go through a destroyed
    // attachment.
    attachment.reset();
    pumpMessagesFor (50);

    EXPECT_TRUE (listener.deliveries.empty());
}
