// Script GUI events and their records under the real collector: a record an
// event makes goes with the event and costs the collector no finalizer; an
// event whose record owns native memory (a command name, a record taken over
// from the engine, the current and master events the GUI copies names into)
// is finalized, which frees that memory; a record lives, its data intact, as
// long as its event does. "Collected" checks allow for a few events kept by
// stale words on the stack.
#include <cstdint>
#include <vector>
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/IMGUI/GUIEventQueue.h"
#include "Runtime/IMGUI/GUIState.h"
#include "ScriptAPI/Event.h"
#include "ScriptAPI/Tests/GUIEventFixture.h"

namespace GUIEventRecordGCTests
{
using namespace SceneTest;
using E::EventModifiers;
using E::EventType;
using E::KeyCode;

namespace
{
using EventArray = Durnex::Array<Ref<E::Event>>;

constexpr int kDroppedEvents = 10000;
constexpr int kNamedEvents = 64;
constexpr int kKeptEvents = 256;

using GUIEventRecordCollection = GUIEventFixture;

__attribute__((noinline)) void ScrubStack()
{
    volatile char area[64 * 1024];
    for (size_t i = 0; i < sizeof(area); i += 64)
        area[i] = 0;
}

void FullCollection()
{
    ScrubStack();
    Durnex::CollectGarbage();
    Durnex::CollectGarbage();
    Durnex::RunPendingFinalizers();
}

// Each way a script makes an event: new, copied, from a key description.
__attribute__((noinline)) void MakeAndDropEvents(int count)
{
    for (int i = 0; i < count; ++i)
    {
        Ref<E::Event> made = Durnex::New<E::Event>();
        made->set_type(EventType::MouseDown);
        made->set_mousePosition(E::Vector2{static_cast<float>(i), 1.0F});
        [[maybe_unused]] Ref<E::Event> copy = Durnex::New<E::Event>(made);
        [[maybe_unused]] Ref<E::Event> key = E::Event::FromKeyDescription(Durnex::NewString("^f3"));
    }
}

NativeEvent NamedRecord(int i)
{
    NativeEvent record;
    record.type = 14;
    record.SetCommandName(i % 2 == 0 ? "Copy" : "Paste");
    return record;
}

// Named events popped from the queue, and copies of them; none is kept.
__attribute__((noinline)) void PopAndDropNamedEvents(int count)
{
    for (int i = 0; i < count; ++i)
        GetGUIEventQueue()->QueueEvent(NamedRecord(i));
    for (int i = 0; i < count; ++i)
    {
        Ref<E::Event> popped = Durnex::New<E::Event>();
        ASSERT_TRUE(E::Event::PopEvent(popped));
        Ref<E::Event> copy = Durnex::New<E::Event>(popped);
        ASSERT_EQ(Durnex::StringToUtf8(copy->get_commandName()), i % 2 == 0 ? "Copy" : "Paste");
    }
}

// Events made around records of the engine's, and events without one.
__attribute__((noinline)) void TakeOverAndDropRecords(int count)
{
    for (int i = 0; i < count; ++i)
    {
        auto* record = new NativeEvent(NamedRecord(i));
        Ref<E::Event> event = Durnex::New<E::Event>(static_cast<void*>(record));
        ASSERT_EQ(event->m_Ptr, record);
        ASSERT_FALSE(Durnex::IsOwnedData(event->m_Ptr)) << "the engine's record stays where it was";
        [[maybe_unused]] Ref<E::Event> empty = Durnex::New<E::Event>(static_cast<void*>(nullptr));
    }
}

// Events only the array holds, each with data of its own; every eighth is a
// named one from the queue.
__attribute__((noinline)) Durnex::GCHandle MakeKeptEvents()
{
    Ref<EventArray> kept = EventArray::New(kKeptEvents);
    for (int i = 0; i < kKeptEvents; ++i)
    {
        Ref<E::Event> event = Durnex::New<E::Event>();
        if (i % 8 == 0)
        {
            GetGUIEventQueue()->QueueEvent(NamedRecord(i));
            E::Event::PopEvent(event);
        }
        else
        {
            event->set_type(EventType::MouseDrag);
            event->set_mousePosition(E::Vector2{static_cast<float>(i), -static_cast<float>(i)});
            event->set_moveDelta(E::Vector2{0.5F, static_cast<float>(i) * 2.0F});
            event->set_button(i % 3);
            event->set_modifiers(static_cast<EventModifiers>(i % 128));
            event->set_clickCount(i);
            event->set_character(static_cast<char16_t>(u'a' + i % 26));
            event->set_keyCode(static_cast<KeyCode>(32 + i % 64));
        }
        (*kept)[i] = event;
    }
    return Durnex::NewHandle(kept.Get());
}

// Events of other data that take the memory dropped records leave.
__attribute__((noinline)) void ChurnRecords(int count)
{
    for (int i = 0; i < count; ++i)
    {
        Ref<E::Event> other = Durnex::New<E::Event>();
        other->set_type(EventType::KeyUp);
        other->set_mousePosition(E::Vector2{-7.0F, 7.0F});
        other->set_clickCount(-1);
        other->set_keyCode(KeyCode::Escape);
    }
}
} // namespace

TEST_F(GUIEventRecordCollection, EventsMadeByTheThousandRegisterNoFinalizer)
{
    const int64_t before = Durnex::FinalizableObjectCount();
    Script([] { MakeAndDropEvents(kDroppedEvents); });
    EXPECT_EQ(Durnex::FinalizableObjectCount(), before) << "a record the event made goes with the event";
    // Unnamed events popped from the queue need none either.
    Script([] {
        NativeEvent press;
        press.type = kEventMouseDown;
        for (int i = 0; i < kNamedEvents; ++i)
            GetGUIEventQueue()->QueueEvent(press);
        for (int i = 0; i < kNamedEvents; ++i)
            E::Event::PopEvent(Durnex::New<E::Event>());
    });
    EXPECT_EQ(Durnex::FinalizableObjectCount(), before);
    FullCollection();
    EXPECT_EQ(Durnex::FinalizableObjectCount(), before);
}

TEST_F(GUIEventRecordCollection, EventsWhoseRecordsOwnNamesAreFinalizedAndTheNamesFreed)
{
    const int64_t before = Durnex::FinalizableObjectCount();
    Script([] { PopAndDropNamedEvents(kNamedEvents); });
    EXPECT_EQ(Durnex::FinalizableObjectCount(), before + 2 * kNamedEvents) << "every popped event and its copy own a name";
    FullCollection();
    // Their finalizers ran (the leak checker sees any name they left).
    EXPECT_GE(Durnex::FinalizableObjectCount(), before);
    EXPECT_LE(Durnex::FinalizableObjectCount(), before + kNamedEvents / 4);
}

TEST_F(GUIEventRecordCollection, ARecordTakenOverFromTheEngineIsFinalizedWithItsEvent)
{
    const int64_t before = Durnex::FinalizableObjectCount();
    Script([] { TakeOverAndDropRecords(kNamedEvents); });
    EXPECT_EQ(Durnex::FinalizableObjectCount(), before + kNamedEvents) << "an event without a record owns nothing";
    FullCollection();
    EXPECT_GE(Durnex::FinalizableObjectCount(), before);
    EXPECT_LE(Durnex::FinalizableObjectCount(), before + kNamedEvents / 4);
}

TEST_F(GUIEventRecordCollection, AnEventKeptOnlyByAScriptArrayKeepsItsRecordThroughCollections)
{
    Durnex::GCHandle kept = 0;
    Script([&] { kept = MakeKeptEvents(); });
    ASSERT_NE(kept, 0u);
    for (int round = 0; round < 3; ++round)
    {
        FullCollection();
        Script([] { ChurnRecords(kDroppedEvents); });
    }
    FullCollection();
    auto* events = static_cast<EventArray*>(Durnex::HandleTarget(kept));
    ASSERT_NE(events, nullptr);
    Script([&] {
        for (int i = 0; i < kKeptEvents; ++i)
        {
            SCOPED_TRACE(i);
            E::Event* event = (*events)[i].Get();
            ASSERT_NE(event, nullptr);
            ASSERT_NE(event->m_Ptr, nullptr);
            EXPECT_TRUE(Durnex::IsOwnedData(event->m_Ptr));
            if (i % 8 == 0)
            {
                EXPECT_EQ(event->get_rawType(), static_cast<EventType>(14));
                EXPECT_EQ(Durnex::StringToUtf8(event->get_commandName()), i % 2 == 0 ? "Copy" : "Paste");
                continue;
            }
            EXPECT_EQ(event->get_rawType(), EventType::MouseDrag);
            EXPECT_EQ(event->get_mousePosition().x, static_cast<float>(i));
            EXPECT_EQ(event->get_mousePosition().y, -static_cast<float>(i));
            EXPECT_EQ(event->get_moveDelta().y, static_cast<float>(i) * 2.0F);
            EXPECT_EQ(event->get_button(), i % 3);
            EXPECT_EQ(static_cast<int32_t>(event->get_modifiers()), i % 128);
            EXPECT_EQ(event->get_clickCount(), i);
            EXPECT_EQ(event->get_character(), static_cast<char16_t>(u'a' + i % 26));
            EXPECT_EQ(static_cast<int32_t>(event->get_keyCode()), 32 + i % 64);
        }
    });
    Durnex::FreeHandle(kept);
}

TEST_F(GUIEventRecordCollection, TheCurrentAndMasterEventsAreFinalizedAsTheGUICopiesNamesIntoThem)
{
    const int64_t before = Durnex::FinalizableObjectCount();
    const int64_t master = E::Event::masterEvent.Get() != nullptr ? 0 : 1;
    Script([&] {
        Ref<E::Event> mine = Durnex::New<E::Event>();
        E::Event::set_current(mine);
        EXPECT_EQ(Durnex::FinalizableObjectCount(), before + 1);
        E::Event::set_current(mine);
        EXPECT_EQ(Durnex::FinalizableObjectCount(), before + 1) << "made current again, it keeps one finalizer";
        // The GUI's dispatch makes the master event current and copies the
        // input event, its name too, into the master's record.
        GetGUIState().SetEvent(NamedRecord(0));
        ASSERT_NE(E::Event::masterEvent.Get(), nullptr);
        EXPECT_EQ(E::Event::get_current().Get(), E::Event::masterEvent.Get());
        EXPECT_EQ(Durnex::StringToUtf8(E::Event::masterEvent->get_commandName()), "Copy");
        EXPECT_EQ(Durnex::FinalizableObjectCount(), before + 1 + master);
    });
    // The runtime's stop finalizes the master event, which frees the name.
}
} // namespace GUIEventRecordGCTests
