// Behaviour that needs the conservative collector: handles keep objects
// through collections, unreferenced objects go, finalizers wait for the main
// thread, threads attach, and the reachability walk. "Collected" checks allow
// for a few objects kept by stale words on the stack.
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>
#include "Platform/ScriptRuntime/GcHeap.h"
#include "Platform/ScriptRuntime/Tests/GCTestSupport.h"
#include "Platform/ScriptRuntime/Tests/RuntimeFixture.h"
#include "Runtime/Core/TestSupport/LogCapture.h"

using namespace Durnex;
using namespace TestScripts;

namespace
{
std::atomic<int> g_Finalized{0};
std::atomic<int> g_FinalizedOffMain{0};
// Objects with ids from here on are ones a test holds through handles: their
// finalizations are counted apart, so that garbage an earlier test left behind
// (kept past its collections by a stale word on the stack) cannot pass for one.
constexpr int32_t kHeldIdBase = 1 << 20;
std::atomic<int> g_FinalizedHeld{0};
// Objects kept only by static tables, the scanned one and the excluded one.
constexpr int32_t kScannedTableIdBase = 1 << 22;
constexpr int32_t kUnscannedTableIdBase = 1 << 23;
std::atomic<int> g_FinalizedFromScannedTable{0};
std::atomic<int> g_FinalizedFromUnscannedTable{0};
// Objects kept only by thread-locals.
constexpr int32_t kThreadLocalIdBase = 1 << 24;
std::atomic<int> g_FinalizedFromThreadLocals{0};
// Objects kept only by native memory that a root marker hands over.
constexpr int32_t kNativeRangeIdBase = 1 << 25;
std::atomic<int> g_FinalizedFromNativeRange{0};
std::thread::id g_MainThread;

class Tracked : public System::Object
{
public:
    int32_t id;
    int32_t payload[6];
    void Finalize() override
    {
        ++g_Finalized;
        if (id >= kNativeRangeIdBase)
            ++g_FinalizedFromNativeRange;
        else if (id >= kThreadLocalIdBase)
            ++g_FinalizedFromThreadLocals;
        else if (id >= kUnscannedTableIdBase)
            ++g_FinalizedFromUnscannedTable;
        else if (id >= kScannedTableIdBase)
            ++g_FinalizedFromScannedTable;
        else if (id >= kHeldIdBase)
            ++g_FinalizedHeld;
        if (std::this_thread::get_id() != g_MainThread)
            ++g_FinalizedOffMain;
    }
};

class Leaf : public System::Object
{
public:
    int32_t id;
};

class Node : public System::Object
{
public:
    Ref<Node> next;
    Ref<Array<Ref<Node>>> children;
    Ref<Leaf> leaf;
    TaggedValue tagged;
    Ref<Array<TaggedValue>> taggedValues;
    Leaf* hidden; // not registered: the walk does not see it
    static inline Ref<Leaf> s_StaticLeaf;
};

class LinkedItem : public System::Object
{
public:
    Ref<LinkedItem> next;
    int32_t value;
};

class ValuesHolder : public System::Object
{
public:
    Ref<Array<int64_t>> values;
};

// Checks, when it is finalized, that its array still holds what was written.
std::atomic<int> g_WatchersFinalized{0};
std::atomic<int> g_WatchedArraysIntact{0};
class ArrayWatcher : public System::Object
{
public:
    Ref<Array<int64_t>> values;
    int64_t tag;
    void Finalize() override
    {
        ++g_WatchersFinalized;
        bool intact = values.Get() != nullptr;
        for (int32_t e = 0; intact && e < values->Length(); ++e)
            intact = (*values)[e] == tag * 1000 + e;
        g_WatchedArraysIntact += intact ? 1 : 0;
    }
};

void RegisterGcImage(Image* image)
{
    OpenImage("OrvelEngine.dll");
    ClassBuilder<Tracked>(image, "", "Tracked").Field("id", &Tracked::id).Build();
    ClassBuilder<Leaf>(image, "", "Leaf").Field("id", &Leaf::id).Build();
    ClassBuilder<Node>(image, "", "Node")
        .Field("next", &Node::next)
        .Field("children", &Node::children)
        .Field("leaf", &Node::leaf)
        .Field("tagged", &Node::tagged)
        .Field("taggedValues", &Node::taggedValues)
        .StaticField("s_StaticLeaf", &Node::s_StaticLeaf)
        .Build();
    ClassBuilder<ValuesHolder>(image, "", "ValuesHolder").Field("values", &ValuesHolder::values).Build();
    ClassBuilder<ArrayWatcher>(image, "", "ArrayWatcher").Field("values", &ArrayWatcher::values).Field("tag", &ArrayWatcher::tag).Build();
    ClassBuilder<LinkedItem>(image, "", "LinkedItem").Field("next", &LinkedItem::next).Field("value", &LinkedItem::value).Build();
}

void FullCollection();

class CollectorTest : public RuntimeTest
{
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        g_MainThread = std::this_thread::get_id();
        DeclareImage("GcTests.dll", RegisterGcImage);
        ASSERT_NE(OpenImage("GcTests.dll"), nullptr);
    }
    // The runtime lives on to the next test: what this one left unreferenced
    // is collected and finalized now, not counted by a later test.
    void TearDown() override
    {
        FullCollection();
        RunPendingFinalizers();
        RuntimeTest::TearDown();
    }
};

__attribute__((noinline)) void MakeGarbage(int count)
{
    for (int i = 0; i < count; ++i)
        New<Tracked>()->id = i;
}

__attribute__((noinline)) std::vector<GCHandle> MakeHeld(int count, int32_t base)
{
    std::vector<GCHandle> handles;
    for (int i = 0; i < count; ++i)
    {
        Ref<Tracked> tracked = New<Tracked>();
        tracked->id = base + i;
        handles.push_back(NewHandle(tracked.Get()));
    }
    return handles;
}

constexpr int kTableSlots = 256;
// Plain static storage of the program: the collector scans it like a stack.
Tracked* s_ScannedTable[kTableSlots];
// A native table that never holds script objects is declared so: what it
// happens to point at is no reason to keep an object.
Tracked* s_UnscannedTable[kTableSlots];
// Initialised, so it sits in the program's data and not in its zeroed part.
Tracked* s_ScannedDataSlot = reinterpret_cast<Tracked*>(&s_ScannedDataSlot);
// Storage the loader relocates at start (it begins with an address) sits
// beside the data it makes read-only once relocated; it is scanned all the same.
Tracked* s_RelocatedTable[kTableSlots] = {reinterpret_cast<Tracked*>(&s_RelocatedTable)};

__attribute__((noinline)) void FillStaticTables()
{
    for (int i = 0; i < kTableSlots; ++i)
    {
        Ref<Tracked> kept = New<Tracked>();
        kept->id = kScannedTableIdBase + i;
        s_ScannedTable[i] = kept.Get();
        Ref<Tracked> dropped = New<Tracked>();
        dropped->id = kUnscannedTableIdBase + i;
        s_UnscannedTable[i] = dropped.Get();
        if (i > 0)
        {
            Ref<Tracked> relocated = New<Tracked>();
            relocated->id = kScannedTableIdBase + kTableSlots + i;
            s_RelocatedTable[i] = relocated.Get();
        }
    }
    Ref<Tracked> kept = New<Tracked>();
    kept->id = kScannedTableIdBase + kTableSlots;
    s_ScannedDataSlot = kept.Get();
}

constexpr int kNativeSlots = 64;
// Native memory the collector never scans on its own; the marker below hands
// it the first s_NativeSlotsMarked slots.
Tracked** s_NativeRange = nullptr;
std::atomic<int> s_NativeSlotsMarked{0};

void MarkNativeRange()
{
    const int marked = s_NativeSlotsMarked.load(std::memory_order_acquire);
    if (marked > 0)
        Gc::MarkRange(s_NativeRange, s_NativeRange + marked);
}

__attribute__((noinline)) void FillNativeRange()
{
    for (int i = 0; i < kNativeSlots; ++i)
    {
        Ref<Tracked> kept = New<Tracked>();
        kept->id = kNativeRangeIdBase + i;
        s_NativeRange[i] = kept.Get();
    }
}

constexpr int kThreadLocalSlots = 64;
thread_local Tracked* t_KeptByThread[kThreadLocalSlots];

__attribute__((noinline)) void FillThreadLocals(int32_t base)
{
    for (int i = 0; i < kThreadLocalSlots; ++i)
    {
        Ref<Tracked> kept = New<Tracked>();
        kept->id = base + i;
        t_KeptByThread[i] = kept.Get();
    }
}

// How many of this thread's thread-local objects still carry their ids.
int IntactThreadLocals(int32_t base)
{
    int intact = 0;
    for (int i = 0; i < kThreadLocalSlots; ++i)
        intact += t_KeptByThread[i] != nullptr && t_KeptByThread[i]->id == base + i ? 1 : 0;
    return intact;
}

void FullCollection()
{
    ScrubStack();
    CollectGarbage();
    CollectGarbage();
}
} // namespace

TEST_F(CollectorTest, HandlesKeepTheirObjectsThroughCollections)
{
    // A few handles, and enough to fill more than two of the handle table's
    // blocks of 4,096 (the table that lists those blocks is not scanned).
    for (const int count : {500, 9000})
    {
        SCOPED_TRACE(count);
        std::vector<GCHandle> handles = MakeHeld(count, 1000);
        FullCollection();
        MakeGarbage(20000); // reuses whatever memory was freed
        FullCollection();
        RunPendingFinalizers();
        for (size_t i = 0; i < handles.size(); ++i)
        {
            auto* tracked = static_cast<Tracked*>(HandleTarget(handles[i]));
            ASSERT_NE(tracked, nullptr);
            EXPECT_EQ(ObjectClass(tracked), ClassOf<Tracked>());
            EXPECT_EQ(tracked->id, 1000 + static_cast<int32_t>(i)) << "held objects are neither freed nor moved";
        }
        for (GCHandle handle : handles)
            FreeHandle(handle);
    }
}

TEST_F(CollectorTest, UnreferencedObjectsAreCollectedAndFinalizedOnTheMainThread)
{
    g_Finalized = 0;
    MakeGarbage(2000);
    FullCollection();
    EXPECT_EQ(g_Finalized.load(), 0) << "finalizers wait to be drained";
    const int ran = RunPendingFinalizers();
    EXPECT_GE(ran, 1800);
    // The count is what ran: this test's objects, and at most a few an earlier
    // test left (a stale stack word kept them past its own collections; in a
    // shuffled run they may be of another class, which this counter misses).
    EXPECT_LE(g_Finalized.load(), ran);
    EXPECT_LE(ran - g_Finalized.load(), 4);
    EXPECT_EQ(g_FinalizedOffMain.load(), 0);
    EXPECT_EQ(RunPendingFinalizers(), 0) << "each finalizer runs once";
}

TEST_F(CollectorTest, StaticStorageKeepsObjectsUnlessDeclaredToHoldNone)
{
    ASSERT_TRUE(ExcludeStaticDataFromCollection(s_UnscannedTable, s_UnscannedTable + kTableSlots));
    FillStaticTables();
    g_FinalizedFromScannedTable = 0;
    g_FinalizedFromUnscannedTable = 0;
    FullCollection();
    RunPendingFinalizers();
    EXPECT_EQ(g_FinalizedFromScannedTable.load(), 0) << "the program's static data is scanned";
    for (int i = 0; i < kTableSlots; ++i)
        ASSERT_EQ(s_ScannedTable[i]->id, kScannedTableIdBase + i);
    EXPECT_EQ(s_ScannedDataSlot->id, kScannedTableIdBase + kTableSlots) << "initialised static data is scanned too";
    for (int i = 1; i < kTableSlots; ++i)
        ASSERT_EQ(s_RelocatedTable[i]->id, kScannedTableIdBase + kTableSlots + i);
    EXPECT_GE(g_FinalizedFromUnscannedTable.load(), kTableSlots - 4) << "the declared table is not";
    s_ScannedDataSlot = nullptr;
    std::fill(std::begin(s_ScannedTable), std::end(s_ScannedTable), nullptr);
    std::fill(std::begin(s_UnscannedTable), std::end(s_UnscannedTable), nullptr);
    std::fill(std::begin(s_RelocatedTable) + 1, std::end(s_RelocatedTable), nullptr);

    const TestSupport::LogCapture log;
    EXPECT_FALSE(ExcludeStaticDataFromCollection(nullptr, nullptr));
    EXPECT_FALSE(ExcludeStaticDataFromCollection(s_UnscannedTable + 1, s_UnscannedTable));
    EXPECT_EQ(log.CountContaining("an empty static range cannot be excluded"), 2u);
    // Declared again it stays excluded; a range across its end is refused.
    EXPECT_TRUE(ExcludeStaticDataFromCollection(s_UnscannedTable, s_UnscannedTable + kTableSlots));
    EXPECT_FALSE(ExcludeStaticDataFromCollection(s_UnscannedTable + 1, s_UnscannedTable + kTableSlots + 1));
    EXPECT_EQ(log.CountContaining("overlapping an excluded one"), 1u);
}

TEST_F(CollectorTest, RootMarkersKeepWhatTheRangesTheyHandOverPointAt)
{
    static Tracked** const s_Slots = new Tracked*[kNativeSlots]();
    s_NativeRange = s_Slots;
    ASSERT_TRUE(Gc::AddRootMarker(MarkNativeRange));
    EXPECT_TRUE(Gc::AddRootMarker(MarkNativeRange)) << "the same marker again is kept once";
    FillNativeRange();
    s_NativeSlotsMarked = kNativeSlots / 2;
    g_FinalizedFromNativeRange = 0;
    FullCollection();
    RunPendingFinalizers();
    for (int i = 0; i < kNativeSlots / 2; ++i)
        ASSERT_EQ(s_NativeRange[i]->id, kNativeRangeIdBase + i) << "the marked slots keep their objects";
    EXPECT_LE(g_FinalizedFromNativeRange.load(), kNativeSlots / 2);
    EXPECT_GE(g_FinalizedFromNativeRange.load(), kNativeSlots / 2 - 4) << "the slots past the marked ones do not";
    // Handed over no more, the rest go too.
    s_NativeSlotsMarked = 0;
    FullCollection();
    RunPendingFinalizers();
    EXPECT_GE(g_FinalizedFromNativeRange.load(), kNativeSlots - 8);
    std::fill(s_NativeRange, s_NativeRange + kNativeSlots, nullptr);

    const TestSupport::LogCapture log;
    EXPECT_FALSE(Gc::AddRootMarker(nullptr));
    EXPECT_EQ(log.CountContaining("a root marker cannot be null"), 1u);
}

// The main thread's thread-locals sit apart from its stack and from the
// program's data; an attached thread's sit at the top of its stack.
TEST_F(CollectorTest, ThreadLocalsKeepObjectsOnTheMainAndAnAttachedThread)
{
    g_FinalizedFromThreadLocals = 0;
    constexpr int32_t kMainBase = kThreadLocalIdBase;
    constexpr int32_t kAttachedBase = kThreadLocalIdBase + kThreadLocalSlots;
    FillThreadLocals(kMainBase);
    std::atomic<int> step{0};
    std::atomic<int> attachedIntact{-1};
    std::thread attached([&] {
        ThreadRecord* record = AttachThread(GetDomain());
        FillThreadLocals(kAttachedBase);
        ScrubStack();
        step = 1;
        while (step.load() != 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        attachedIntact = IntactThreadLocals(kAttachedBase);
        std::fill(std::begin(t_KeptByThread), std::end(t_KeptByThread), nullptr);
        DetachThread(record);
    });
    while (step.load() != 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    FullCollection();
    RunPendingFinalizers();
    EXPECT_EQ(g_FinalizedFromThreadLocals.load(), 0) << "objects held by thread-locals live on";
    EXPECT_EQ(IntactThreadLocals(kMainBase), kThreadLocalSlots);
    step = 2;
    attached.join();
    EXPECT_EQ(attachedIntact.load(), kThreadLocalSlots);

    // Dropped by both threads, they go: the thread-locals were all that held them.
    std::fill(std::begin(t_KeptByThread), std::end(t_KeptByThread), nullptr);
    FullCollection();
    RunPendingFinalizers();
    EXPECT_GE(g_FinalizedFromThreadLocals.load(), 2 * kThreadLocalSlots - 4);
}

__attribute__((noinline)) void LeaveFilledGarbage()
{
    for (int i = 0; i < 200; ++i)
    {
        Ref<Array<Ref<Leaf>>> references = Array<Ref<Leaf>>::New(64);
        for (int32_t e = 0; e < 64; ++e)
            (*references)[e] = New<Leaf>();
        Ref<Array<int64_t>> plain = Array<int64_t>::New(64);
        for (int32_t e = 0; e < 64; ++e)
            (*plain)[e] = -1;
    }
}

// Memory the collector hands out again after a collection held the old
// arrays' bytes: an array to fill still has no stale reference in it.
TEST_F(CollectorTest, ArraysToFillOverReusedMemoryHoldNoStaleReferences)
{
    LeaveFilledGarbage();
    FullCollection();
    RunPendingFinalizers();
    for (int i = 0; i < 200; ++i)
    {
        Ref<Array<Ref<Leaf>>> references = Array<Ref<Leaf>>::NewToFill(64);
        for (int32_t e = 0; e < 64; ++e)
            ASSERT_EQ((*references)[e].Get(), nullptr) << "array " << i << " element " << e;
        Ref<Array<int64_t>> plain = Array<int64_t>::NewToFill(64);
        ASSERT_EQ(plain->Length(), 64);
        for (int32_t e = 0; e < 64; ++e)
            (*plain)[e] = e;
        ASSERT_EQ((*plain)[63], 63);
    }
}

TEST_F(CollectorTest, FreedHandlesReleaseTheirObjects)
{
    std::vector<GCHandle> handles = MakeHeld(1000, kHeldIdBase);
    FullCollection();
    g_FinalizedHeld = 0;
    RunPendingFinalizers();
    EXPECT_EQ(g_FinalizedHeld.load(), 0) << "held objects are not finalized";
    for (GCHandle handle : handles)
        FreeHandle(handle);
    FullCollection();
    EXPECT_GE(RunPendingFinalizers(), 900);
}

TEST_F(CollectorTest, OnlyTheMainThreadRunsFinalizers)
{
    g_Finalized = 0;
    MakeGarbage(1000);
    FullCollection();
    int ranElsewhere = -1;
    std::thread worker([&] {
        ThreadRecord* record = AttachThread(GetDomain());
        ranElsewhere = RunPendingFinalizers();
        DetachThread(record);
    });
    worker.join();
    EXPECT_EQ(ranElsewhere, 0);
    EXPECT_EQ(g_Finalized.load(), 0);
    EXPECT_EQ(CountLogged(kLogKindError, "main thread"), 1);
    EXPECT_GE(RunPendingFinalizers(), 900);
    EXPECT_EQ(g_FinalizedOffMain.load(), 0);
}

namespace
{
__attribute__((noinline)) LinkedItem* BuildChain(int length, int32_t start)
{
    Ref<LinkedItem> head;
    for (int i = 0; i < length; ++i)
    {
        Ref<LinkedItem> item = New<LinkedItem>();
        item->value = start + i;
        item->next = head;
        head = item;
    }
    return head.Get();
}

int64_t SumChain(const LinkedItem* item)
{
    int64_t sum = 0;
    for (; item != nullptr; item = item->next.Get())
        sum += item->value;
    return sum;
}
} // namespace

TEST_F(CollectorTest, AttachedThreadsAllocateWhileOthersCollect)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 40;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([t, &failures] {
            ThreadRecord* record = AttachThread(GetDomain());
            EXPECT_NE(record, nullptr);
            EXPECT_EQ(AttachThread(GetDomain()), record) << "attaching twice gives the same record";
            EXPECT_EQ(CurrentThread(), record);
            EXPECT_FALSE(IsMainScriptThread());
            for (int round = 0; round < kRounds; ++round)
            {
                // The chain lives only on this thread's stack while others collect.
                LinkedItem* chain = BuildChain(500, t * 100000);
                MakeGarbage(200);
                const int64_t expected = 500LL * (t * 100000) + 500LL * 499 / 2;
                if (SumChain(chain) != expected)
                    ++failures;
            }
            DetachThread(record);
            EXPECT_EQ(CurrentThread(), nullptr);
        });
    }
    for (int i = 0; i < 20; ++i)
    {
        CollectGarbage();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    RunPendingFinalizers();
}

// Pointer-free arrays of a few hundred bytes to about 1 KB come from free
// blocks each thread keeps; a collection on another thread must never hand
// those blocks out again, nor free the ones in use. Arrays to fill of those
// sizes take a shorter path that writes only the header, so both ways of
// making them are checked, header included.
TEST_F(CollectorTest, PointerFreeArraysOfEveryThreadStayIntactWhileOthersCollect)
{
    constexpr int kThreads = 3;
    constexpr int kArrays = 3000;
    struct Kept
    {
        GCHandle handle;
        int64_t tag;
        int32_t length;
    };
    struct Maker
    {
        const char* name;
        Ref<Array<int64_t>> (*make)(int32_t length);
    };
    const Maker makers[] = {
        {"New", [](int32_t length) { return Array<int64_t>::New(length); }},
        {"NewToFill", [](int32_t length) { return Array<int64_t>::NewToFill(length); }},
    };
    auto fill = [](Array<int64_t>* array, int64_t tag) {
        for (int32_t e = 0; e < array->Length(); ++e)
            (*array)[e] = tag * 1000 + e;
    };
    auto intact = [](Array<int64_t>* array, const Kept& kept) {
        if (array->Length() != kept.length || ObjectClass(array) != ClassOf<Array<int64_t>>())
            return false;
        if (*reinterpret_cast<void* const*>(reinterpret_cast<const char*>(array) + System::Array::kBoundsOffset) != nullptr)
            return false;
        for (int32_t e = 0; e < array->Length(); ++e)
            if ((*array)[e] != kept.tag * 1000 + e)
                return false;
        return true;
    };
    for (const Maker& maker : makers)
    {
        SCOPED_TRACE(maker.name);
        // Lengths 40 to 135: 352 to 1112 bytes, across the kept sizes and past them.
        auto run = [&](int thread, std::vector<Kept>& kept) {
            for (int i = 0; i < kArrays; ++i)
            {
                const int64_t tag = static_cast<int64_t>(thread) * kArrays + i;
                const int32_t length = 40 + i % 96;
                Ref<Array<int64_t>> array = maker.make(length);
                fill(array.Get(), tag);
                if (i % 3 == 0)
                    kept.push_back({NewHandle(array.Get()), tag, length});
                if (i % 500 == 0)
                    CollectGarbage();
            }
        };
        std::vector<std::vector<Kept>> kept(kThreads + 1);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                ThreadRecord* record = AttachThread(GetDomain());
                ASSERT_NE(record, nullptr);
                run(t + 1, kept[t + 1]);
                DetachThread(record);
            });
        run(0, kept[0]);
        for (std::thread& thread : threads)
            thread.join();
        FullCollection();
        std::vector<const void*> addresses;
        int broken = 0;
        for (const std::vector<Kept>& list : kept)
            for (const Kept& entry : list)
            {
                auto* array = static_cast<Array<int64_t>*>(HandleTarget(entry.handle));
                addresses.push_back(array);
                broken += intact(array, entry) ? 0 : 1;
                FreeHandle(entry.handle);
            }
        EXPECT_EQ(broken, 0) << "kept arrays were overwritten by later ones";
        std::sort(addresses.begin(), addresses.end());
        EXPECT_EQ(std::adjacent_find(addresses.begin(), addresses.end()), addresses.end()) << "one block handed out twice";
        EXPECT_EQ(addresses.size(), static_cast<size_t>((kThreads + 1) * kArrays / 3));
    }
}

namespace
{
// Lengths of int64_t arrays of 408 to 1016 bytes: the sizes each thread keeps
// free objects (and blocks) for.
int32_t KeptSizeLength(int i)
{
    return 47 + i % 76;
}

// Zeroed arrays come off the kept free objects; arrays to fill are cut from
// the thread's chunk.
__attribute__((noinline)) void DropKeptSizeArrays(int count)
{
    for (int i = 0; i < count; ++i)
        (*Array<int64_t>::New(KeptSizeLength(i)))[0] = i;
}

__attribute__((noinline)) void DropKeptSizeArraysToFill(int count)
{
    for (int i = 0; i < count; ++i)
        (*Array<int64_t>::NewToFill(KeptSizeLength(i)))[0] = i;
}

// The bytes an array of bytes takes in the collector with the header and the
// byte past its end: one chunk's worth takes the memory of a freed chunk.
constexpr int32_t kChunkSizedBytesLength = static_cast<int32_t>(Gc::kArrayChunkBytes - System::Array::kElementsOffset) - 1;
} // namespace

// The blocks a stream of dropped arrays of those sizes empties stay blocks of
// their size, and the next refills sweep them in place: once a round takes
// no block, later rounds of the same arrays take (almost) none besides them,
// nor more heap. (In a fresh process the first round also takes blocks that
// were not whole, which are not kept; the second replaces them with kept
// ones. Objects an earlier test left to finalize free their blocks a few
// collections later, and rounds until then may take those too.) A stream
// whose blocks were never swept again would take a block per few arrays
// every round.
TEST_F(CollectorTest, BlocksOfTheThreadKeptSizesStayAndAreSweptAgainAfterEachCollection)
{
    constexpr int kPerRound = 3000;
    int64_t kept = Gc::KeptBlockCount();
    bool settled = false;
    for (int round = 0; round < 6 && !settled; ++round)
    {
        DropKeptSizeArrays(kPerRound);
        FullCollection();
        const int64_t now = Gc::KeptBlockCount();
        settled = round >= 1 && now == kept;
        kept = now;
    }
    ASSERT_TRUE(settled) << "every round took blocks: " << kept << " kept";
    // Each block holds 4 to 9 of them; a block of each size may have come
    // from an earlier test.
    EXPECT_GE(kept, kPerRound / 9 - 76) << "the blocks the arrays came from are kept";
    const int64_t heap = HeapSize();
    for (int round = 0; round < 6; ++round)
    {
        DropKeptSizeArrays(kPerRound);
        FullCollection();
    }
    EXPECT_LE(Gc::KeptBlockCount() - kept, 76) << "later rounds refill from the kept blocks";
    EXPECT_LE(HeapSize(), heap + (int64_t{1} << 20));
}

// Arrays to fill of those sizes are cut from chunks: a stream of dropped ones
// reuses the chunks the collections free and takes no more heap round after
// round, and no kept block either.
TEST_F(CollectorTest, ArraysToFillOfTheThreadKeptSizesReuseFreedChunksRoundAfterRound)
{
    constexpr int kPerRound = 20000; // about 14 MB of arrays a round
    DropKeptSizeArraysToFill(kPerRound);
    FullCollection();
    const int64_t heap = HeapSize();
    const int64_t kept = Gc::KeptBlockCount();
    const int64_t collections = CollectionCount();
    for (int round = 0; round < 6; ++round)
    {
        DropKeptSizeArraysToFill(kPerRound);
        FullCollection();
    }
    EXPECT_GE(CollectionCount() - collections, 12);
    EXPECT_LE(HeapSize(), heap + (int64_t{2} << 20)) << "dropped chunks are not reused";
    EXPECT_EQ(Gc::KeptBlockCount(), kept);
}

// The chunks arrays to fill are cut from start collections by volume as large
// arrays do: a stream of dropped touch-sized arrays collects about every
// 8 MB, not every 2 MB as the collector would on its own with so little
// live, and the heap stays the few chunks' worth each round reuses.
TEST_F(CollectorTest, ChunksOfArraysToFillStartCollectionsByVolume)
{
    constexpr int32_t kLength = 50; // 432 bytes: one of the cut sizes
    constexpr int kPerMegabyte = (1 << 20) / 448;
    auto dropMegabytes = [](int megabytes) {
        for (int i = 0; i < megabytes * kPerMegabyte; ++i)
            (*Array<int64_t>::NewToFill(kLength))[0] = i;
    };
    dropMegabytes(24);
    FullCollection();
    const int64_t heap = HeapSize();
    const int64_t before = CollectionCount();
    dropMegabytes(80);
    const int64_t collections = CollectionCount() - before;
    EXPECT_GE(collections, 8);
    EXPECT_LE(collections, 12) << "collected by the collector's own rule, not by the chunks' volume";
    // Within one collection's volume of where the warm-up left it: how far
    // the warm-up got depends on what earlier tests left in the heap, and
    // chunks never reused would have added the whole 80 MB.
    EXPECT_LE(HeapSize(), heap + (int64_t{8} << 20)) << "the chunks dropped are not reused";
}

// A chunk no array of which is referenced any more waits for the next cuts
// instead of going back to the collector: the collection after a few chunks'
// worth of dropped arrays keeps them, the cuts after it take them back
// before the next collection, and no more than 8 MB of them is kept.
TEST_F(CollectorTest, ChunksOfDroppedArraysWaitForTheNextCuts)
{
    constexpr int kArraysPerChunk = 64; // arrays of 408 to 1016 bytes
    DropKeptSizeArraysToFill(10 * kArraysPerChunk);
    MakeGarbage(100);
    FullCollection();
    const int64_t spare = Gc::SpareChunkCount();
    EXPECT_GE(spare, 5) << "the chunks of the dropped arrays went back to the collector";
    const int64_t collections = CollectionCount();
    DropKeptSizeArraysToFill(3 * kArraysPerChunk);
    if (CollectionCount() == collections)
    {
        EXPECT_LE(Gc::SpareChunkCount(), spare - 2) << "new chunks were taken while spare ones waited";
    }
    DropKeptSizeArraysToFill(40000); // about 28 MB
    MakeGarbage(100);
    FullCollection();
    EXPECT_LE(Gc::SpareChunkCount(), static_cast<int64_t>((size_t{8} << 20) / Gc::kArrayChunkBytes));
}

namespace
{
__attribute__((noinline)) void DropWatchedArrays(int count)
{
    for (int i = 0; i < count; ++i)
    {
        Ref<ArrayWatcher> watcher = New<ArrayWatcher>();
        watcher->tag = i;
        watcher->values = Array<int64_t>::NewToFill(50);
        for (int32_t e = 0; e < 50; ++e)
            (*watcher->values)[e] = i * 1000 + e;
        // The rest of the watched array's chunk holds only dropped arrays.
        DropKeptSizeArraysToFill(100);
    }
}
} // namespace

// An array only an object waiting for its finalizer reaches keeps its chunk
// from the cuts that follow the collection which queued the finalizer: the
// finalizer, run after them, still reads what was written.
TEST_F(CollectorTest, AnArrayOnlyAFinalizerReachesKeepsItsRecordsThroughLaterCuts)
{
    constexpr int kWatchers = 12;
    g_WatchersFinalized = 0;
    g_WatchedArraysIntact = 0;
    DropWatchedArrays(kWatchers);
    MakeGarbage(100);
    FullCollection();
    DropKeptSizeArraysToFill(4000); // several megabytes of cuts
    RunPendingFinalizers();
    FullCollection();
    RunPendingFinalizers();
    // The last watcher made may still sit in a register or a stack slot.
    EXPECT_GE(g_WatchersFinalized.load(), kWatchers - 2);
    EXPECT_EQ(g_WatchedArraysIntact.load(), g_WatchersFinalized.load()) << "a finalizer read an array cut over again";
}

// The rest of the chunk a thread is cutting from stays reserved through a
// collection that finds no array of it referenced: objects made after the
// collection, of the chunk's own size among them, never overlap the arrays
// cut from that rest later. And an array kept only by a pointer to its last
// element (as script code keeps one) keeps its records.
// An array cut from a chunk is no object of the collector's own: a finalizer
// asked for it is refused with an error, not registered on the chunk.
TEST_F(CollectorTest, AFinalizerForAnArrayCutFromAChunkIsRefused)
{
    Ref<Array<int64_t>> first = Array<int64_t>::NewToFill(50);
    Ref<Array<int64_t>> second = Array<int64_t>::NewToFill(50);
    const Array<int64_t>* inside = Gc::BlockStart(first.Get()) == first.Get() ? second.Get() : first.Get();
    ASSERT_NE(Gc::BlockStart(inside), inside) << "one of two arrays cut one after the other lies inside the chunk";
    const int64_t held = FinalizableObjectCount();
    const TestSupport::LogCapture log;
    RegisterFinalizer(const_cast<Array<int64_t>*>(inside));
    EXPECT_EQ(log.CountContaining("A finalizer is registered on an object the collector made on its own"), 1u);
    EXPECT_EQ(FinalizableObjectCount(), held);
}

TEST_F(CollectorTest, TheChunkBeingCutStaysReservedWhileNothingCutFromItIsReferenced)
{
    constexpr int kRounds = 8;
    constexpr int kLargePerRound = 4;
    constexpr int kCutPerRound = 40;
    constexpr int32_t kLength = 50; // 432 bytes: one of the cut sizes
    struct Held
    {
        GCHandle handle;
        int64_t tag;
    };
    std::vector<Held> large;
    std::vector<Held> cut;
    int64_t* volatile lastElements[kRounds] = {};
    auto fill = [](Array<int64_t>* array, int64_t tag) {
        for (int32_t e = 0; e < array->Length(); ++e)
            (*array)[e] = tag * 1000 + e;
    };
    auto intact = [](const Array<int64_t>* array, int64_t tag) {
        int32_t wrong = 0;
        for (int32_t e = 0; e < array->Length(); ++e)
            wrong += (*array)[e] != tag * 1000 + e;
        return wrong == 0;
    };
    for (int round = 0; round < kRounds; ++round)
    {
        // More than a chunk's worth: the thread is cutting from a chunk that
        // only dropped arrays came from.
        DropKeptSizeArraysToFill(80 + round * 7);
        MakeGarbage(100); // leaves no word of the cutting in the registers
        FullCollection();
        {
            Ref<Array<int64_t>> first = Array<int64_t>::NewToFill(kLength);
            fill(first.Get(), -1);
            EXPECT_NE(Gc::BlockStart(first.Get()), nullptr) << "round " << round << ": cut from memory the collector freed";
        }
        for (int i = 0; i < kLargePerRound; ++i)
        {
            Ref<Array<uint8_t>> bytes = Array<uint8_t>::New(kChunkSizedBytesLength);
            std::memset(bytes->Data(), 0x5A + round, static_cast<size_t>(bytes->Length()));
            large.push_back({NewHandle(bytes.Get()), 0x5A + round});
        }
        for (int i = 0; i < kCutPerRound; ++i)
        {
            const int64_t tag = round * kCutPerRound + i;
            Ref<Array<int64_t>> array = Array<int64_t>::NewToFill(kLength);
            fill(array.Get(), tag);
            if (i == kCutPerRound / 2)
                lastElements[round] = &(*array)[kLength - 1];
            else
                cut.push_back({NewHandle(array.Get()), tag});
        }
    }
    FullCollection();
    MakeGarbage(20000);
    FullCollection();
    std::vector<std::pair<const char*, const char*>> largeRanges;
    for (const Held& held : large)
    {
        auto* bytes = static_cast<Array<uint8_t>*>(HandleTarget(held.handle));
        ASSERT_NE(bytes, nullptr);
        const uint8_t* data = bytes->Data();
        EXPECT_EQ(std::count(data, data + bytes->Length(), static_cast<uint8_t>(held.tag)), bytes->Length())
            << "a large array was written by an array cut after it";
        largeRanges.emplace_back(reinterpret_cast<const char*>(bytes), reinterpret_cast<const char*>(data + bytes->Length()));
        FreeHandle(held.handle);
    }
    for (const Held& held : cut)
    {
        auto* array = static_cast<Array<int64_t>*>(HandleTarget(held.handle));
        ASSERT_NE(array, nullptr);
        EXPECT_TRUE(intact(array, held.tag)) << "cut array " << held.tag;
        const char* begin = reinterpret_cast<const char*>(array);
        for (const auto& range : largeRanges)
            EXPECT_FALSE(begin < range.second && begin + 432 > range.first) << "cut array " << held.tag << " inside a large one";
        FreeHandle(held.handle);
    }
    for (int round = 0; round < kRounds; ++round)
    {
        SCOPED_TRACE(testing::Message() << "kept by its last element, round " << round);
        int64_t* last = lastElements[round];
        ASSERT_NE(last, nullptr);
        const auto* array = reinterpret_cast<const Array<int64_t>*>(reinterpret_cast<const char*>(last + 1) - System::Array::kElementsOffset -
                                                                    sizeof(int64_t) * kLength);
        ASSERT_EQ(array->Length(), kLength);
        EXPECT_EQ(ObjectClass(array), ClassOf<Array<int64_t>>());
        EXPECT_TRUE(intact(array, round * kCutPerRound + kCutPerRound / 2));
    }
}

// Arrays of those sizes kept by one thing each (this frame's locals, a field
// of an object behind a handle, a handle of its own) live through many
// collections that empty the blocks around them: none changes or is handed
// out again, whatever round of refills its block came from.
TEST_F(CollectorTest, SmallPointerFreeArraysKeptByLocalsFieldsOrHandlesOutliveManyCollections)
{
    constexpr int kRounds = 12;
    constexpr int kPerRound = 1200;
    constexpr int kKeptPerRound = 3; // one of each kind
    struct Kept
    {
        const char* by;
        Array<int64_t>* array; // read after the last collection only
        int64_t tag;
        int32_t length;
    };
    Ref<Array<int64_t>> locals[kRounds];
    Ref<Array<Ref<ValuesHolder>>> holders = Array<Ref<ValuesHolder>>::New(kRounds);
    const GCHandle holdersHandle = NewHandle(holders.Get());
    holders = nullptr;
    std::vector<GCHandle> handles;
    std::vector<Kept> kept;
    auto fill = [](Array<int64_t>* array, int64_t tag) {
        for (int32_t e = 0; e < array->Length(); ++e)
            (*array)[e] = tag * 1000 + e;
    };
    for (int round = 0; round < kRounds; ++round)
    {
        for (int i = 0; i < kPerRound; ++i)
        {
            const int64_t tag = static_cast<int64_t>(round) * kPerRound + i;
            Ref<Array<int64_t>> array = Array<int64_t>::NewToFill(KeptSizeLength(i));
            fill(array.Get(), tag);
            const int slot = i * kKeptPerRound / kPerRound;
            if (i % (kPerRound / kKeptPerRound) != kPerRound / kKeptPerRound / 2)
                continue;
            if (slot == 0)
            {
                locals[round] = array;
                kept.push_back({"a local", nullptr, tag, array->Length()});
            }
            else if (slot == 1)
            {
                Ref<ValuesHolder> holder = New<ValuesHolder>();
                holder->values = array;
                (*static_cast<Array<Ref<ValuesHolder>>*>(HandleTarget(holdersHandle)))[round] = holder;
                kept.push_back({"a field", nullptr, tag, array->Length()});
            }
            else
            {
                handles.push_back(NewHandle(array.Get()));
                kept.push_back({"a handle", nullptr, tag, array->Length()});
            }
        }
        CollectGarbage();
    }
    FullCollection();
    FullCollection();
    auto* held = static_cast<Array<Ref<ValuesHolder>>*>(HandleTarget(holdersHandle));
    ASSERT_NE(held, nullptr);
    for (int round = 0; round < kRounds; ++round)
    {
        kept[round * kKeptPerRound].array = locals[round].Get();
        ASSERT_NE((*held)[round].Get(), nullptr);
        kept[round * kKeptPerRound + 1].array = (*held)[round]->values.Get();
        kept[round * kKeptPerRound + 2].array = static_cast<Array<int64_t>*>(HandleTarget(handles[round]));
    }
    std::vector<const void*> addresses;
    for (const Kept& entry : kept)
    {
        SCOPED_TRACE(testing::Message() << "kept by " << entry.by << ", tag " << entry.tag);
        ASSERT_NE(entry.array, nullptr);
        addresses.push_back(entry.array);
        EXPECT_EQ(ObjectClass(entry.array), ClassOf<Array<int64_t>>());
        ASSERT_EQ(entry.array->Length(), entry.length);
        int32_t wrong = 0;
        for (int32_t e = 0; e < entry.length; ++e)
            wrong += (*entry.array)[e] != entry.tag * 1000 + e;
        EXPECT_EQ(wrong, 0) << "overwritten by a later array";
    }
    std::sort(addresses.begin(), addresses.end());
    EXPECT_EQ(std::adjacent_find(addresses.begin(), addresses.end()), addresses.end()) << "one block handed out twice";
    for (GCHandle handle : handles)
        FreeHandle(handle);
    FreeHandle(holdersHandle);
}

// Each attached thread counts the blocks it is handed on its own; the
// process count adds up those of running threads and keeps those of threads
// that have detached, whichever way each block was made.
TEST_F(CollectorTest, TheProcessBlockCountHasRunningAndDetachedThreads)
{
    constexpr int kThreads = 3;
    constexpr int kRounds = 300;
    std::atomic<int> allocated{0};
    std::atomic<bool> counted{false};
    std::atomic<int64_t> made{0};
    const int64_t before = Gc::AllocationCount();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            ThreadRecord* record = AttachThread(GetDomain());
            ASSERT_NE(record, nullptr);
            const int64_t start = Gc::ThreadAllocationCount();
            for (int round = 0; round < kRounds; ++round)
            {
                // A pointer-free size the thread keeps blocks of, a smaller
                // and a larger one, and one the collector scans.
                static_cast<void>(Array<int64_t>::NewToFill(40));
                static_cast<void>(Array<int64_t>::New(2));
                static_cast<void>(Array<int64_t>::New(1000));
                static_cast<void>(Array<Ref<Leaf>>::New(4));
            }
            const int64_t own = Gc::ThreadAllocationCount() - start;
            EXPECT_EQ(own, 4 * kRounds);
            made += own;
            ++allocated;
            while (!counted.load())
                std::this_thread::yield();
            DetachThread(record);
        });
    while (allocated.load() < kThreads)
        std::this_thread::yield();
    EXPECT_EQ(Gc::AllocationCount() - before, made.load()) << "while the threads run";
    counted = true;
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(Gc::AllocationCount() - before, made.load()) << "after they detached";
    EXPECT_EQ(made.load(), int64_t{kThreads} * 4 * kRounds);
}

// Arrays above 1 KB start a collection once they add up to what the last
// collection left live (at least 8 MB), however much room the heap has, so
// new arrays keep coming from memory freed a moment ago; a big live heap is
// not marked every 8 MB, and what it holds stays intact.
TEST_F(CollectorTest, LargeArraysStartCollectionsByVolumeAndNotOnlyWhenTheHeapIsFull)
{
    constexpr int32_t kMegabyte = (1 << 20) / static_cast<int32_t>(sizeof(int64_t));
    auto makeHeld = [](int count, int64_t tag) {
        std::vector<GCHandle> held;
        for (int i = 0; i < count; ++i)
        {
            Ref<Array<int64_t>> array = Array<int64_t>::NewToFill(kMegabyte);
            (*array)[0] = tag + i;
            (*array)[kMegabyte - 1] = tag + i;
            held.push_back(NewHandle(array.Get()));
        }
        return held;
    };
    // 48 MB held and let go: the heap keeps the room.
    for (GCHandle handle : makeHeld(48, 0))
        FreeHandle(handle);
    FullCollection();
    ASSERT_GE(HeapSize(), int64_t{48} << 20);

    struct Case
    {
        const char* what;
        int heldMegabytes;
        int droppedMegabytes;
        int64_t fewestCollections;
        int64_t mostCollections;
    };
    const Case cases[] = {
        {"little live: about every 8 MB", 0, 80, 8, 12},
        {"24 MB live: about every 24 MB (or when the rest of the heap is used)", 24, 48, 1, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<GCHandle> held = makeHeld(c.heldMegabytes, 5000);
        FullCollection();
        const int64_t before = CollectionCount();
        for (int i = 0; i < c.droppedMegabytes; ++i)
        {
            Ref<Array<int64_t>> dropped = Array<int64_t>::NewToFill(kMegabyte);
            (*dropped)[0] = i;
        }
        const int64_t collections = CollectionCount() - before;
        EXPECT_GE(collections, c.fewestCollections);
        EXPECT_LE(collections, c.mostCollections);
        for (size_t i = 0; i < held.size(); ++i)
        {
            auto* array = static_cast<Array<int64_t>*>(HandleTarget(held[i]));
            ASSERT_NE(array, nullptr);
            EXPECT_EQ((*array)[0], 5000 + static_cast<int64_t>(i));
            EXPECT_EQ((*array)[kMegabyte - 1], 5000 + static_cast<int64_t>(i));
            FreeHandle(held[i]);
        }
    }
}

// Large pointer-free arrays reachable only through another script object
// (an array of them behind one handle) or only from this frame's Ref live
// through the collections a stream of dropped large arrays starts: their
// contents stay and no dropped array is handed one of their blocks.
TEST_F(CollectorTest, ReferencedLargeArraysOutliveTheCollectionsLargeArraysStart)
{
    constexpr int32_t kLength = 90000; // 720 KB of int64_t, like a mesh's positions
    constexpr int32_t kHeld = 4;
    Ref<Array<Ref<Array<int64_t>>>> holder = Array<Ref<Array<int64_t>>>::New(kHeld);
    GCHandle handle = NewHandle(holder.Get());
    for (int32_t i = 0; i < kHeld; ++i)
    {
        Ref<Array<int64_t>> array = Array<int64_t>::NewToFill(kLength);
        for (int32_t j = 0; j < kLength; ++j)
            (*array)[j] = i * 1000003LL + j;
        (*holder)[i] = array;
    }
    Ref<Array<int64_t>> onStack = Array<int64_t>::NewToFill(kLength);
    for (int32_t j = 0; j < kLength; ++j)
        (*onStack)[j] = -j;
    holder = nullptr;
    const int64_t before = CollectionCount();
    std::vector<const void*> dropped;
    for (int i = 0; i < 60; ++i)
    {
        Ref<Array<int64_t>> array = Array<int64_t>::NewToFill(kLength);
        (*array)[0] = i;
        dropped.push_back(array.Get());
    }
    EXPECT_GE(CollectionCount() - before, 2) << "43 MB of new arrays start collections by volume";
    auto* kept = static_cast<Array<Ref<Array<int64_t>>>*>(HandleTarget(handle));
    ASSERT_NE(kept, nullptr);
    for (int32_t i = 0; i < kHeld; ++i)
    {
        SCOPED_TRACE(testing::Message() << "held array " << i);
        Array<int64_t>* array = (*kept)[i].Get();
        ASSERT_NE(array, nullptr);
        int32_t wrong = 0;
        for (int32_t j = 0; j < kLength; ++j)
            wrong += (*array)[j] != i * 1000003LL + j;
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(std::find(dropped.begin(), dropped.end(), array), dropped.end()) << "its block was handed out again";
    }
    int32_t wrong = 0;
    for (int32_t j = 0; j < kLength; ++j)
        wrong += (*onStack)[j] != -j;
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(std::find(dropped.begin(), dropped.end(), onStack.Get()), dropped.end());
    FreeHandle(handle);
}

TEST_F(CollectorTest, ThreadAttachmentRules)
{
    EXPECT_TRUE(IsMainScriptThread());
    ThreadRecord* main = CurrentThread();
    ASSERT_NE(main, nullptr);
    DetachThread(main);
    EXPECT_EQ(CurrentThread(), main) << "the main thread stays attached";
    EXPECT_EQ(CountLogged(kLogKindError, "main thread"), 1);

    System::Object* madeOutside = reinterpret_cast<System::Object*>(1);
    ThreadRecord* otherRecord = nullptr;
    std::thread worker([&] {
        EXPECT_EQ(CurrentThread(), nullptr);
        madeOutside = NewObject(ClassOf<Counted>()); // not attached: refused
        otherRecord = AttachThread(GetDomain());
        DetachThread(main); // not this thread's record
        DetachThread(otherRecord);
    });
    worker.join();
    EXPECT_EQ(madeOutside, nullptr);
    EXPECT_EQ(CountLogged(kLogKindError, "not attached"), 1);
    EXPECT_EQ(CountLogged(kLogKindError, "must run on the thread"), 1);
    EXPECT_EQ(AttachThread(nullptr), nullptr);
}

TEST_F(CollectorTest, AThreadThatEndsAttachedIsDetached)
{
    std::thread worker([] {
        AttachThread(GetDomain());
        New<Counted>();
    });
    worker.join();
    EXPECT_EQ(CountLogged(kLogKindWarning, "ended while attached"), 1);
    // Collections after the thread is gone still work.
    FullCollection();
    SUCCEED();
}

// ---- Reachability ------------------------------------------------------------
namespace
{
struct WalkLog
{
    std::vector<std::vector<int32_t>> batches;
    std::vector<std::string> events;
};

WalkLog* g_Walk = nullptr;

void RecordBatch(System::Object** objects, int32_t count, void* userData)
{
    auto* log = static_cast<WalkLog*>(userData);
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < count; ++i)
        ids.push_back(static_cast<Leaf*>(objects[i])->id);
    log->batches.push_back(ids);
    log->events.push_back("report");
}

void OnStop()
{
    g_Walk->events.push_back("stop");
}

void OnRestart()
{
    g_Walk->events.push_back("restart");
}

Ref<Leaf> MakeLeaf(int32_t id)
{
    Ref<Leaf> leaf = New<Leaf>();
    leaf->id = id;
    return leaf;
}

std::vector<int32_t> AllIds(const WalkLog& log)
{
    std::vector<int32_t> ids;
    for (const auto& batch : log.batches)
        ids.insert(ids.end(), batch.begin(), batch.end());
    std::sort(ids.begin(), ids.end());
    return ids;
}
} // namespace

TEST_F(CollectorTest, ReachabilityReportsReachableObjectsOfTheFilterClass)
{
    // root -> next -> (cycle back to root); children array; leaves in fields,
    // in a structure field, in an array of structures.
    Ref<Node> root = New<Node>();
    Ref<Node> second = New<Node>();
    root->next = second;
    second->next = root;
    root->leaf = MakeLeaf(1);
    second->leaf = root->leaf; // reported once
    root->children = Array<Ref<Node>>::New(2);
    (*root->children)[1] = New<Node>();
    (*root->children)[1]->leaf = MakeLeaf(2);
    root->tagged.label = NewString("label"); // not a leaf
    second->taggedValues = Array<TaggedValue>::New(1);
    Ref<Leaf> unreachable = MakeLeaf(99);
    Ref<Leaf> hidden = MakeLeaf(98);
    root->hidden = hidden.Get();
    // A leaf that is also a node's subclass-free member of an object array.
    Ref<Array<Ref<System::Object>>> bag = Array<Ref<System::Object>>::New(2);
    (*bag)[0] = MakeLeaf(3);
    second->children = Array<Ref<Node>>::New(0);
    Node::s_StaticLeaf = MakeLeaf(4);

    WalkLog log;
    g_Walk = &log;
    ReachabilityPass* pass = BeginReachability(ClassOf<Leaf>(), 2, RecordBatch, &log, OnStop, OnRestart);
    ASSERT_NE(pass, nullptr);
    ReachabilityFromRoot(pass, root.Get());
    ReachabilityFromRoot(pass, bag.Get());
    ReachabilityFromRoot(pass, root.Get()); // nothing new
    ReachabilityFromStatics(pass);
    EndReachability(pass);
    g_Walk = nullptr;

    EXPECT_EQ(AllIds(log), (std::vector<int32_t>{1, 2, 3, 4})) << "each reachable leaf once; unregistered members are not followed";
    for (const auto& batch : log.batches)
        EXPECT_LE(batch.size(), 2u);
    ASSERT_GE(log.events.size(), 3u);
    EXPECT_EQ(log.events.front(), "stop");
    EXPECT_EQ(log.events.back(), "restart");
    (void)unreachable;
}

TEST_F(CollectorTest, ReachabilityStopsOtherScriptThreads)
{
    std::atomic<bool> quit{false};
    std::atomic<int64_t> spins{0};
    std::thread spinner([&] {
        ThreadRecord* record = AttachThread(GetDomain());
        while (!quit.load())
            spins.fetch_add(1);
        DetachThread(record);
    });
    while (spins.load() < 1000)
        std::this_thread::yield();
    WalkLog log;
    g_Walk = &log;
    ReachabilityPass* pass = BeginReachability(ClassOf<Leaf>(), 8, RecordBatch, &log, OnStop, OnRestart);
    const int64_t stopped = spins.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(spins.load(), stopped) << "the other script thread is stopped";
    EndReachability(pass);
    g_Walk = nullptr;
    const int64_t resumed = spins.load();
    while (spins.load() == resumed)
        std::this_thread::yield();
    quit = true;
    spinner.join();
    EXPECT_EQ(BeginReachability(nullptr, 0, RecordBatch, nullptr, nullptr, nullptr), nullptr);
}
