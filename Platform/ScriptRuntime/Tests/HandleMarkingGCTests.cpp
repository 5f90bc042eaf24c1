// The handle table as the collector sees it: a live handle keeps its target
// through collections however the table's chunks have filled and emptied
// around it, a freed one lets its target go, and slots that hold nothing cost
// a collection nothing.
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>
#include "Platform/ScriptRuntime/Tests/GCTestSupport.h"
#include "Platform/ScriptRuntime/Tests/RuntimeFixture.h"

using namespace Durnex;
using namespace TestScripts;

// Named: the test files of this folder compile together.
namespace HandleMarkingCases
{
constexpr int kSlotsPerChunk = 4096; // the table's chunk size

// Ids from kKeptBase on belong to objects a test holds through handles, those
// from kFreedBase on to objects whose handles it freed.
constexpr int32_t kKeptBase = 1 << 20;
constexpr int32_t kFreedBase = 1 << 24;
std::atomic<int> g_FinalizedKept{0};
std::atomic<int> g_FinalizedFreed{0};

class Held : public System::Object
{
public:
    int32_t id;
    int32_t payload[5];
    void Finalize() override
    {
        if (id >= kFreedBase)
            ++g_FinalizedFreed;
        else if (id >= kKeptBase)
            ++g_FinalizedKept;
    }
};

// The same size without a finalizer: when collected, its memory goes straight
// back to the next objects of that size.
class Plain : public System::Object
{
public:
    int32_t id;
    int32_t payload[5];
};

void RegisterHandleImage(Image* image)
{
    ClassBuilder<Held>(image, "", "Held").Field("id", &Held::id).Build();
    ClassBuilder<Plain>(image, "", "Plain").Field("id", &Plain::id).Build();
}

template<class T = Held>
__attribute__((noinline)) void MakeGarbage(int count)
{
    for (int i = 0; i < count; ++i)
        New<T>()->id = i;
}

void FullCollection()
{
    ScrubStack();
    CollectGarbage();
    CollectGarbage();
}

class HandleMarkingTest : public RuntimeTest
{
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        DeclareImage("HandleMarkingTests.dll", RegisterHandleImage);
        ASSERT_NE(OpenImage("HandleMarkingTests.dll"), nullptr);
        FullCollection();
        RunPendingFinalizers();
        g_FinalizedKept = 0;
        g_FinalizedFreed = 0;
    }
    void TearDown() override
    {
        FullCollection();
        RunPendingFinalizers();
        RuntimeTest::TearDown();
    }
};

struct HeldHandle
{
    GCHandle handle;
    int32_t id;
};

// Handles to new objects with ids from `base`; the objects are reachable only
// through them once this returns.
template<class T = Held>
__attribute__((noinline)) std::vector<HeldHandle> MakeHeld(int count, int32_t base)
{
    std::vector<HeldHandle> held;
    held.reserve(count);
    for (int i = 0; i < count; ++i)
    {
        Ref<T> object = New<T>();
        object->id = base + i;
        held.push_back({NewHandle(object.Get()), base + i});
    }
    return held;
}

// A burst of handles, of which the case frees some (in the order it gives),
// then makes more that take freed slots again.
struct ChunkCase
{
    const char* name;
    int made;
    std::function<bool(int)> freed; // by position in the burst
    bool freeFromTheTop;
    int madeAfterwards;
};

TEST_F(HandleMarkingTest, LiveHandlesKeepTheirTargetsAndFreedOnesLetGoWhateverTheChunksHeld)
{
    const ChunkCase cases[] = {
        {"a burst over three chunks all freed, a few made after it", 3 * kSlotsPerChunk + 100, [](int) { return true; },
         false, 50},
        {"every other handle of two chunks freed", 2 * kSlotsPerChunk, [](int i) { return i % 2 == 1; }, false, 0},
        {"the top of each chunk freed from the top down, its lower slots live", 2 * kSlotsPerChunk + 64,
         [](int i) { return i % kSlotsPerChunk >= 64; }, true, 0},
        {"all but the last slot of a chunk freed", kSlotsPerChunk, [](int i) { return i != kSlotsPerChunk - 1; }, false,
         10},
        {"the first slot of the next chunk kept, the chunk below emptied", kSlotsPerChunk + 1,
         [](int i) { return i != kSlotsPerChunk; }, true, 0},
        {"freed around a live one, then refilled past where the table ended", kSlotsPerChunk + 500,
         [](int i) { return i != 2000; }, false, 2 * kSlotsPerChunk},
    };
    for (const ChunkCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_FinalizedKept = 0;
        g_FinalizedFreed = 0;
        std::vector<HeldHandle> burst = MakeHeld(c.made, kKeptBase);
        std::vector<HeldHandle> kept;
        std::vector<HeldHandle> freed;
        for (int i = 0; i < c.made; ++i)
            (c.freed(i) ? freed : kept).push_back(burst[i]);
        // Freed handles' objects get ids of their own, so their finalizers
        // are counted apart from the kept ones'.
        for (HeldHandle& entry : freed)
        {
            static_cast<Held*>(HandleTarget(entry.handle))->id += kFreedBase - kKeptBase;
            entry.id += kFreedBase - kKeptBase;
        }
        if (c.freeFromTheTop)
            std::reverse(freed.begin(), freed.end());
        for (const HeldHandle& entry : freed)
            FreeHandle(entry.handle);
        std::vector<HeldHandle> afterwards = MakeHeld(c.madeAfterwards, kKeptBase + c.made);
        kept.insert(kept.end(), afterwards.begin(), afterwards.end());

        FullCollection();
        MakeGarbage(20000); // takes whatever memory the collection freed
        FullCollection();
        RunPendingFinalizers();
        EXPECT_EQ(g_FinalizedKept.load(), 0) << "no live handle's target is collected";
        int intact = 0;
        for (const HeldHandle& entry : kept)
        {
            auto* object = static_cast<Held*>(HandleTarget(entry.handle));
            intact += object != nullptr && ObjectClass(object) == ClassOf<Held>() && object->id == entry.id ? 1 : 0;
        }
        EXPECT_EQ(intact, static_cast<int>(kept.size()));
        // A few may be kept by stale words on the stack.
        EXPECT_GE(g_FinalizedFreed.load(), static_cast<int>(freed.size()) - 4) << "freed handles' targets are collected";
        int stillGiven = 0;
        for (const HeldHandle& entry : freed)
            stillGiven += HandleTarget(entry.handle) != nullptr ? 1 : 0;
        EXPECT_EQ(stillGiven, 0) << "a freed handle stays dead when its slot is taken again";
        // Let go uncounted, so a later case's collections cannot pass them
        // for its own.
        for (const HeldHandle& entry : kept)
        {
            if (auto* object = static_cast<Held*>(HandleTarget(entry.handle)))
                object->id = 0;
            FreeHandle(entry.handle);
        }
        EXPECT_EQ(ErrorCount(), 0);
    }
}

// Threads make and free handles while the main thread collects: a handle is
// marked from the moment NewHandle stores its target until FreeHandle clears
// it, wherever a collection stops the thread. A target collected too early
// is taken again by the garbage made beside it and loses its id.
TEST_F(HandleMarkingTest, HandlesMadeAndFreedOnOtherThreadsKeepTheirTargetsWhileOthersCollect)
{
    constexpr int kThreads = 3;
    constexpr int kRounds = 60;
    constexpr int kPerRound = 300;
    std::atomic<int> lost{0};
    std::atomic<int> running{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([t, &lost, &running] {
            ThreadRecord* record = AttachThread(GetDomain());
            for (int round = 0; round < kRounds; ++round)
            {
                std::vector<HeldHandle> held = MakeHeld<Plain>(kPerRound, kKeptBase + t * 100000);
                ScrubStack();
                MakeGarbage<Plain>(1000);
                for (const HeldHandle& entry : held)
                {
                    auto* object = static_cast<Plain*>(HandleTarget(entry.handle));
                    if (object == nullptr || ObjectClass(object) != ClassOf<Plain>() || object->id != entry.id)
                        ++lost;
                }
                // Freed from the top, so the marked part of a chunk shrinks
                // while other threads' handles below and above it stay.
                for (auto entry = held.rbegin(); entry != held.rend(); ++entry)
                    FreeHandle(entry->handle);
            }
            DetachThread(record);
            --running;
        });
    }
    int collections = 0;
    while (running.load() != 0 || collections < 20)
    {
        CollectGarbage();
        ++collections;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(lost.load(), 0);
}

// What a collection of this heap takes: the least of three medians, as a
// busy machine only ever makes one slower.
double CollectionMicroseconds()
{
    double least = 0;
    for (int run = 0; run < 3; ++run)
    {
        std::vector<double> times;
        for (int i = 0; i < 11; ++i)
        {
            const auto start = std::chrono::steady_clock::now();
            CollectGarbage();
            times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        }
        std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
        least = run == 0 ? times[times.size() / 2] : std::min(least, times[times.size() / 2]);
    }
    return least;
}

// A burst of a million handles (256 chunks) that are all freed again leaves
// the table that size: a collection then must not read its 8 MB of empty
// slots, which would cost several times what the rest of it does.
TEST_F(HandleMarkingTest, SlotsThatHoldNothingCostACollectionNothing)
{
    Ref<Held> object = New<Held>();
    object->id = kKeptBase;
    GCHandle live = NewHandle(object.Get());
    const double before = CollectionMicroseconds();
    std::vector<GCHandle> burst(1 << 20);
    for (GCHandle& handle : burst)
        handle = NewHandle(object.Get());
    for (GCHandle handle : burst)
        FreeHandle(handle);
    const double after = CollectionMicroseconds();
    EXPECT_LT(after, 2 * before + 20) << "before the burst " << before << " us, after it " << after << " us";
    EXPECT_EQ(HandleTarget(live), object.Get());
    FreeHandle(live);
    EXPECT_EQ(ErrorCount(), 0);
}
} // namespace HandleMarkingCases
