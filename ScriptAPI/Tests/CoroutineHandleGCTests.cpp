// The coroutine handle's finalizer under the real collector: a handle that
// script code drops keeps the engine's record of its ended coroutine until
// the collector has finalized the handle; a handle still held keeps it.
#include <optional>
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/BaseObject/TestSupport/FrameDriver.h"
#include "Runtime/Durnex/Coroutine.h"
#include "ScriptAPI/Coroutine.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"

namespace CoroutineHandleGCTests
{
using namespace SceneTest;

namespace
{
constexpr int kDropped = 40;
constexpr int kHeld = 5;

class CoroutineHandleCollectorTest : public Fixture
{
};

__attribute__((noinline)) void ScrubStack()
{
    volatile char area[64 * 1024];
    for (size_t i = 0; i < sizeof(area); i += 64)
        area[i] = 0;
}

// Starts coroutines of two frames; their handles are dropped at once,
// except the last few, which are kept by collector handles.
__attribute__((noinline)) std::vector<Durnex::GCHandle> StartCoroutines(const Ref<Invoker>& invoker)
{
    std::vector<Durnex::GCHandle> held;
    for (int i = 0; i < kDropped + kHeld; ++i)
    {
        Ref<System::Object> handle = invoker->StartCoroutine(S("Counting"));
        EXPECT_EQ(Durnex::ObjectClass(handle.Get()), Durnex::ClassOf<E::Coroutine>());
        if (i >= kDropped)
            held.push_back(Durnex::NewHandle(handle.Get()));
    }
    return held;
}
} // namespace

TEST_F(CoroutineHandleCollectorTest, ADroppedHandleIsReleasedByItsFinalizerNotEarlier)
{
    Ref<Invoker> invoker;
    Script([&] { invoker = Durnex::New<E::GameObject>(S("Runner"))->AddComponent<Invoker>(); });
    const int32_t before = CountLiveCoroutineRecords();
    std::vector<Durnex::GCHandle> held;
    Script([&] { held = StartCoroutines(invoker); });
    FrameDriver frames(*m_Clock);
    frames.RunFrames(3);
    EXPECT_EQ(invoker->steps, 3 * (kDropped + kHeld));
    // Every coroutine has ended; each record waits for its handle.
    EXPECT_EQ(CountLiveCoroutineRecords(), before + kDropped + kHeld);

    ScrubStack();
    Durnex::CollectGarbage();
    Durnex::CollectGarbage();
    EXPECT_EQ(CountLiveCoroutineRecords(), before + kDropped + kHeld) << "collected, but not finalized yet";

    Durnex::RunPendingFinalizers();
    const int32_t left = CountLiveCoroutineRecords() - before;
    // The collector scans conservatively: nearly all dropped ones go, no held one does.
    EXPECT_GE(left, kHeld);
    EXPECT_LE(left, kHeld + kDropped / 4);
    for (Durnex::GCHandle handle : held)
    {
        auto* coroutine = static_cast<E::Coroutine*>(Durnex::HandleTarget(handle));
        ASSERT_NE(coroutine, nullptr);
        EXPECT_NE(coroutine->m_Ptr, nullptr);
        Durnex::FreeHandle(handle);
    }
}
} // namespace CoroutineHandleGCTests
