// Script-made animation events under the real collector: a dropped event's
// finalizer frees its native record once, on the main thread at the
// runtime's safe point, never on the collection itself; an event still held
// keeps its record.
#include <algorithm>
#include <vector>
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Core/Threads.h"
#include "ScriptAPI/AnimationEvent.h"
#include "ScriptAPI/TestSupport/SwitchedInternalCall.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"

namespace AnimationEventGCTests
{
using namespace SceneTest;

namespace
{
constexpr int kDropped = 40;
constexpr int kHeld = 5;

// Every Destroy the finalizers make, and whether each ran on the main thread.
int32_t s_Destroys = 0;
int32_t s_DestroysOffMainThread = 0;
std::vector<void*> s_FreedRecords;
bool CountingDestroys() { return true; }
// Declared ahead of its body because the switch type takes its address as template argument, while
// the body itself calls back through that switch.
void CountDestroy(ScriptingObjectPtr self);
using DestroySwitch = SwitchedInternalCall<&CountDestroy>;
void CountDestroy(ScriptingObjectPtr self)
{
    ++s_Destroys;
    if (!CurrentThreadIsMainThread())
        ++s_DestroysOffMainThread;
    // The record's address is noted before the call is passed on, while the event still holds it.
    s_FreedRecords.push_back(static_cast<E::AnimationEvent*>(self)->m_Ptr);
    // Goes to the replaced body so that the record is really freed. Going through Call instead
    // would recurse without end, since the switch is on for every call.
    DestroySwitch::CallReplaced(self);
}
void InstallDestroyCounter() { DestroySwitch::Install("OrvelEngine.AnimationEvent::Destroy", &CountingDestroys); }
// Runs at load, so the step is already listed when an engine start installs the switches.
const bool s_DestroyCounterAdded = InternalCallSwitches::Add(&InstallDestroyCounter);

class AnimationEventCollectorTest : public Fixture
{
protected:
    void SetUp() override
    {
        // The counters are statics and outlive a test, so each test starts them from zero.
        s_Destroys = 0;
        s_DestroysOffMainThread = 0;
        s_FreedRecords.clear();
        Fixture::SetUp();
    }
};

// Writes into stack space that earlier calls used, so that fewer stale references to dropped
// events are left for the conservative scan. Kept out of line to have a frame of its own.
__attribute__((noinline)) void ScrubStack()
{
    // Volatile, or the compiler could drop writes to an array that is never read.
    volatile char area[64 * 1024];
    for (size_t i = 0; i < sizeof(area); i += 64)
        area[i] = 0;
}

// Makes events; all are dropped at once but the last few, kept by collector handles.
__attribute__((noinline)) std::vector<Durnex::GCHandle> MakeEvents()
{
    std::vector<Durnex::GCHandle> held;
    for (int i = 0; i < kDropped + kHeld; ++i)
    {
        Ref<E::AnimationEvent> event = Durnex::New<E::AnimationEvent>();
        // The number identifies the event later: held handle 0 belongs to event 40, handle 4 to
        // event 44.
        event->set_intParameter(i);
        if (i >= kDropped)
            held.push_back(Durnex::NewHandle(event.Get()));
    }
    return held;
}
} // namespace

TEST_F(AnimationEventCollectorTest, ADroppedEventFreesItsRecordOnceInItsFinalizerAtTheSafePoint)
{
    std::vector<Durnex::GCHandle> held;
    Script([&] { held = MakeEvents(); });
    ScrubStack();
    Durnex::CollectGarbage();
    Durnex::CollectGarbage();
    EXPECT_EQ(s_Destroys, 0) << "collected, but finalized only at the safe point";

    Durnex::RunPendingFinalizers();
    // With 40 dropped, at least 30 must have been finalized by now.
    EXPECT_GE(s_Destroys, kDropped * 3 / 4) << "the collector scans conservatively: nearly all dropped ones go";
    EXPECT_LE(s_Destroys, kDropped);
    EXPECT_EQ(s_DestroysOffMainThread, 0);
    const int32_t afterFirst = s_Destroys;

    // A second round may pick up dropped events the first one missed, so the count may rise, but
    // not above 40.
    ScrubStack();
    Durnex::CollectGarbage();
    Durnex::RunPendingFinalizers();
    EXPECT_LE(s_Destroys, kDropped) << "no event is finalized twice";
    EXPECT_GE(s_Destroys, afterFirst);
    // Sorting puts equal addresses side by side. All events were made before the first record was
    // freed, so a repeat cannot come from a reused address.
    std::vector<void*> freed = s_FreedRecords;
    std::sort(freed.begin(), freed.end());
    EXPECT_EQ(std::adjacent_find(freed.begin(), freed.end()), freed.end()) << "each record freed once";
    EXPECT_EQ(std::count(freed.begin(), freed.end(), nullptr), 0) << "every finalized event still had its record";

    for (int i = 0; i < kHeld; ++i)
    {
        auto* event = static_cast<E::AnimationEvent*>(Durnex::HandleTarget(held[static_cast<size_t>(i)]));
        ASSERT_NE(event, nullptr);
        EXPECT_NE(event->m_Ptr, nullptr) << "a held event keeps its record";
        int32_t value = -1;
        Script([&] { value = event->get_intParameter(); });
        EXPECT_EQ(value, kDropped + i);
        // Released only after the value is read, as the handle is what keeps the event alive.
        Durnex::FreeHandle(held[static_cast<size_t>(i)]);
    }
}
} // namespace AnimationEventGCTests
