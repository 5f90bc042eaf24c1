// Coroutine handles the script dropped: the collector's finalizer releases
// their records. Runs outside the sanitizer build (the conservative
// collector cannot see through its fake stacks).
#include <gtest/gtest.h>
#include <algorithm>
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Durnex/Tests/CoroutineTestImage.h"

namespace
{
using namespace CoroutineTest;

class CoroutineHandleCollectionTest : public Fixture
{
protected:
    // In a frame of its own, so that no stack slot keeps the handles.
    __attribute__((noinline)) static void StartAndDrop(DurnexBehaviour* behaviour, int count)
    {
        for (int i = 0; i < count; ++i)
            EXPECT_NE(behaviour->StartCoroutineByName("YieldNull", nullptr), nullptr);
    }
    static void Collect()
    {
        for (int pass = 0; pass < 3; ++pass)
        {
            CollectScriptGarbage();
            Durnex::RunPendingFinalizers();
        }
    }
};

TEST_F(CoroutineHandleCollectionTest, DroppedHandlesReleaseRecordsWhetherRunningOrDone)
{
    constexpr int kCount = 8;
    DurnexBehaviour* behaviour = MakeScripted();

    // Collected while running: the records stay until the coroutines end.
    StartAndDrop(behaviour, kCount);
    Collect();
    EXPECT_EQ(behaviour->GetCoroutines().Count(), size_t(kCount));
    RunFrames(3);
    const int32_t leftAfterRunning = CountLiveCoroutineRecords();

    // Collected after they ended: the finalizer frees the records.
    StartAndDrop(behaviour, kCount);
    RunFrames(3);
    EXPECT_EQ(CountLiveCoroutineRecords(), leftAfterRunning + kCount);
    Collect();
    EXPECT_LT(CountLiveCoroutineRecords(), leftAfterRunning + kCount);
    // The conservative collector may keep one or two; never most of them.
    EXPECT_LE(CountLiveCoroutineRecords(), 4);
    const std::vector<std::string> names = StepNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "A2"), 2 * kCount);
}
} // namespace
