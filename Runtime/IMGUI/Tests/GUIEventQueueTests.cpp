// The GUI event record and the process's event queue, as the engine's
// start-up makes it.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/Core/TestSupport/RuntimeShutdown.h"
#include "Runtime/IMGUI/GUIEventQueue.h"

namespace
{
// Each test gets a runtime of its own: SetUp starts it, TearDown shuts it down, and m_Queue only
// borrows the queue that start-up made, so nothing queued in one test is meant to reach the next.
class GUIEventQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RuntimeInitialize();
        // A fatal failure here makes gtest skip the test body, which is why the bodies use m_Queue
        // without checking it.
        ASSERT_NE(GetGUIEventQueue(), nullptr);
        m_Queue = GetGUIEventQueue();
    }
    void TearDown() override { ShutdownRuntime(); }

    // The y is twice the x, so Press(3) sits at (3, 6) and the x alone is enough to tell queued
    // events apart.
    static NativeEvent Press(float x, int32_t button = 0)
    {
        NativeEvent event;
        event.type = kEventMouseDown;
        event.mousePosition = Vector2f(x, 2.0F * x);
        event.button = button;
        return event;
    }
    // Reads by position from the front without popping, so a test can look at the order and go on
    // using the same queue.
    std::vector<float> QueuedXs() const
    {
        std::vector<float> xs;
        for (int32_t i = 0; i < m_Queue->GetEventCount(); ++i)
            xs.push_back(m_Queue->GetEvent(i).mousePosition.x);
        return xs;
    }

    GUIEventQueue* m_Queue = nullptr;
};

TEST(GUIEventRecord, AFreshEventIsAnIgnoreEventWithNothingSet)
{
    const NativeEvent event;
    EXPECT_EQ(event.type, kEventIgnore);
    EXPECT_EQ(event.pressure, 0.0F);
    EXPECT_EQ(event.clickCount, 0);
    EXPECT_EQ(event.button, 0);
    EXPECT_EQ(event.modifiers, 0);
    EXPECT_EQ(event.character, 0);
    EXPECT_EQ(event.keyCode, 0);
    EXPECT_EQ(event.mousePosition.x, 0.0F);
    EXPECT_EQ(event.mouseDelta.y, 0.0F);
    EXPECT_EQ(event.GetCommandName(), nullptr);
}

TEST(GUIEventRecord, ACopyOwnsItsCommandNameAndNoneStaysNone)
{
    // The source lives on the heap so that it can be deleted while the copy is still in use; a
    // shared name block would then be gone for the copy.
    auto* source = new NativeEvent();
    source->type = kEventKeyDown;
    source->character = 9;
    source->modifiers = 1;
    source->SetCommandName("Copy");
    const NativeEvent copy(*source);
    EXPECT_NE(copy.GetCommandName(), source->GetCommandName()) << "a block of its own";
    delete source;
    ASSERT_NE(copy.GetCommandName(), nullptr);
    EXPECT_STREQ(copy.GetCommandName(), "Copy");
    EXPECT_EQ(copy.type, kEventKeyDown);
    EXPECT_EQ(copy.character, 9);
    EXPECT_EQ(copy.modifiers, 1);

    const NativeEvent nameless;
    const NativeEvent nothing(nameless);
    EXPECT_EQ(nothing.GetCommandName(), nullptr);
}

TEST(GUIEventRecord, AssigningAnEventWithoutANameDropsTheReceiversName)
{
    NativeEvent receiver;
    // The receiver is named first, so a null name after the assignment shows that the old one was
    // dropped and not merely never set.
    receiver.SetCommandName("Paste");
    NativeEvent source;
    source.type = kEventMouseUp;
    source.clickCount = 2;
    receiver = source;
    EXPECT_EQ(receiver.GetCommandName(), nullptr);
    EXPECT_EQ(receiver.type, kEventMouseUp);
    EXPECT_EQ(receiver.clickCount, 2);

    source.SetCommandName("Cut");
    receiver.CopyFrom(source);
    // Renaming the source after the copy shows that the receiver holds its own "Cut" and does not
    // follow the source.
    source.SetCommandName("Other");
    EXPECT_STREQ(receiver.GetCommandName(), "Cut");
    // Freeing the old name before reading the source's would lose it here, where both are the same
    // record.
    receiver.CopyFrom(receiver);
    EXPECT_STREQ(receiver.GetCommandName(), "Cut") << "assigning itself keeps the name";
}

TEST_F(GUIEventQueueTest, AnIgnoreEventIsNeverQueued)
{
    m_Queue->QueueEvent(NativeEvent());
    EXPECT_EQ(m_Queue->GetEventCount(), 0);
    m_Queue->QueueEvent(Press(1));
    // This event has a position like a real press and differs only in its type, so the type alone
    // must keep it out and the count stays at 1.
    NativeEvent ignored = Press(2);
    ignored.type = kEventIgnore;
    m_Queue->QueueEvent(ignored);
    EXPECT_EQ(m_Queue->GetEventCount(), 1);
}

TEST_F(GUIEventQueueTest, PopTakesTheOldestAndAfterClearThereIsNothingToPop)
{
    m_Queue->QueueEvent(Press(1));
    NativeEvent named = Press(2, 1);
    named.SetCommandName("SelectAll");
    m_Queue->QueueEvent(named);
    m_Queue->QueueEvent(Press(3));

    NativeEvent out;
    // The first popped event has no name, so the pop has to clear this one as well as copy the
    // fields.
    out.SetCommandName("stale");
    ASSERT_TRUE(m_Queue->PopEvent(out));
    EXPECT_EQ(out.mousePosition.x, 1.0F);
    EXPECT_EQ(out.GetCommandName(), nullptr) << "the popped event has no name";
    ASSERT_TRUE(m_Queue->PopEvent(out));
    EXPECT_EQ(out.button, 1);
    EXPECT_STREQ(out.GetCommandName(), "SelectAll");
    EXPECT_EQ(m_Queue->GetEventCount(), 1);

    m_Queue->Clear();
    EXPECT_EQ(m_Queue->GetEventCount(), 0);
    // No queued event has an x of 77, so finding it afterwards shows that a failed pop wrote
    // nothing.
    out.mousePosition = Vector2f(77.0F, 0.0F);
    EXPECT_FALSE(m_Queue->PopEvent(out));
    EXPECT_EQ(out.mousePosition.x, 77.0F) << "the out record is left as it was";
}

TEST_F(GUIEventQueueTest, RemovingOneAndThreeOfFiveLeavesZeroTwoAndFour)
{
    for (int i = 0; i < 5; ++i)
        m_Queue->QueueEvent(Press(static_cast<float>(i)));
    // The higher position goes first because a removal shifts the later events down. Removing 1
    // first would leave 0, 2, 3, 4, and position 3 would then hold event 4 instead of 3.
    m_Queue->RemoveEvent(3);
    m_Queue->RemoveEvent(1);
    EXPECT_EQ(QueuedXs(), (std::vector<float>{0, 2, 4}));
    // Three events are left at positions 0 to 2, so 3 is just past the end and -1 just before the
    // start.
    m_Queue->RemoveEvent(3);
    m_Queue->RemoveEvent(-1);
    EXPECT_EQ(QueuedXs(), (std::vector<float>{0, 2, 4})) << "positions outside the queue remove nothing";
}

TEST_F(GUIEventQueueTest, SerialsFindAnEventAgainAfterTheQueueChanged)
{
    for (int i = 0; i < 4; ++i)
        m_Queue->QueueEvent(Press(static_cast<float>(i)));
    // Both serials are taken while all four events are queued, because positions change with each
    // pop and serials do not.
    const uint64_t second = m_Queue->GetEventSerial(1);
    const uint64_t third = m_Queue->GetEventSerial(2);
    NativeEvent popped;
    ASSERT_TRUE(m_Queue->PopEvent(popped));
    EXPECT_EQ(m_Queue->FindEventWithSerial(third), 1);
    ASSERT_TRUE(m_Queue->PopEvent(popped));
    EXPECT_EQ(m_Queue->FindEventWithSerial(second), -1) << "popped";
    // A serial still works as a lower bound after its event has left: the queue now holds 2 and 3,
    // and the first event later than 1 is at position 0.
    EXPECT_EQ(m_Queue->FirstEventAfterSerial(second), 0) << "the third is first now";
    // With no later event the result is the event count, here 2, and not the -1 that
    // FindEventWithSerial gives for a missing serial.
    EXPECT_EQ(m_Queue->FirstEventAfterSerial(m_Queue->GetEventSerial(1)), 2) << "nothing after the last";
}
} // namespace
