// Script-code features that rely on the collector: coroutine frames keep
// their locals alive and are finalized when unreachable; collections and
// delegates keep what they hold; the reachability walk sees through lists.
#include <gtest/gtest.h>
#include <algorithm>
#include "Platform/ScriptRuntime/ScriptCollections.h"
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "Platform/ScriptRuntime/Tests/GCTestSupport.h"
#include "Platform/ScriptRuntime/Tests/RuntimeFixture.h"

using namespace Durnex;
using namespace TestScripts;
using System::Collections::Generic::Dictionary;
using System::Collections::Generic::List;

namespace
{
// Counts destroyed coroutine frames through FrameGuard. SetUp zeroes it, so a test can compare it
// with the number of walks it started.
int g_FramesDestroyed = 0;

// Lives as a local of a coroutine body. Its destructor runs both when the body ends normally and
// when a suspended frame is destroyed, so either way counts once.
struct FrameGuard
{
    ~FrameGuard() { ++g_FramesDestroyed; }
};

// A linked node whose tail is held only by next. The collector has to follow each link; a node
// lost on the way would show as a wrong Sum.
class Chain : public System::Object
{
public:
    Ref<Chain> next;
    int32_t value;
};

// Holds chains through a list and a table. The static event outlives a single test, so tests call
// Clear on it before they subscribe.
class Holder : public System::Object
{
public:
    Ref<List<Ref<Chain>>> list;
    Ref<Dictionary<int32_t, Ref<Chain>>> table;
    int32_t seen;
    void Note(int32_t value) { seen += value; }
    static inline Event<void(int32_t)> s_Changed;
};

// Prepends, so MakeChain(3, 1) yields 3 -> 2 -> 1, and a length of 0 yields null. Keeping the call
// out of line gives its locals a stack frame of their own, apart from the caller's.
__attribute__((noinline)) Ref<Chain> MakeChain(int length, int32_t start)
{
    Ref<Chain> head;
    for (int i = 0; i < length; ++i)
    {
        Ref<Chain> item = New<Chain>();
        item->value = start + i;
        item->next = head;
        head = item;
    }
    return head;
}

int64_t Sum(const Chain* item)
{
    int64_t sum = 0;
    for (; item != nullptr; item = item->next.Get())
        sum += item->value;
    return sum;
}

// Finalizers do not run here. Code that needs their effect must call RunPendingFinalizers
// afterwards, as TearDown does.
void Collect()
{
    ScrubStack();
    CollectGarbage();
    CollectGarbage();
}

// Locals of the body live in the frame between steps.
Enumerator Walk(int32_t length)
{
    FrameGuard guard;
    // This local is the only reference to the nodes while the body is suspended. With length 300
    // each step yields 300 * 301 / 2 = 45150.
    Ref<Chain> chain = MakeChain(length, 1);
    for (int step = 0; step < 3; ++step)
    {
        co_yield Box(Sum(chain.Get()));
        MakeChain(2000, 0); // garbage between steps
    }
}

// The reachability test depends on these fields: it expects to arrive at Chain objects through
// list, table and the static event.
void RegisterImage(Image* image)
{
    ClassBuilder<Chain>(image, "", "Chain").Field("next", &Chain::next).Field("value", &Chain::value).Build();
    ClassBuilder<Holder>(image, "", "Holder")
        .Field("list", &Holder::list)
        .Field("table", &Holder::table)
        .Field("seen", &Holder::seen)
        .StaticField("s_Changed", &Holder::s_Changed)
        .Build();
}

class ScriptCodeCollectorTest : public RuntimeTest
{
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        DeclareImage("GcScriptCode.dll", RegisterImage);
        ASSERT_NE(OpenImage("GcScriptCode.dll"), nullptr);
        // Zeroed last, so frames destroyed during the set-up above are not counted.
        g_FramesDestroyed = 0;
    }
    // The runtime lives on to the next test: what this one left unreferenced
    // is collected and finalized now, not counted by a later test.
    void TearDown() override
    {
        Collect();
        RunPendingFinalizers();
        RuntimeTest::TearDown();
    }
};

// The local Enumerator ends with this call, which leaves the returned handle to keep the iterator
// alive. The caller must free that handle.
__attribute__((noinline)) GCHandle StartWalk(int32_t length)
{
    Enumerator walk = Walk(length);
    return NewHandle(walk.Object());
}

__attribute__((noinline)) void AbandonWalks(int count)
{
    for (int i = 0; i < count; ++i)
    {
        // One step is needed to enter the body, so that the guard exists before the iterator is
        // dropped.
        Ref<Iterator> walk = Walk(10).Get();
        walk->MoveNext();
    }
}
} // namespace

TEST_F(ScriptCodeCollectorTest, CoroutineLocalsSurviveCollectionsBetweenSteps)
{
    GCHandle handle = StartWalk(300);
    const int64_t expected = 300LL * 301 / 2;
    for (int step = 0; step < 3; ++step)
    {
        Collect();
        // The target is fetched from the handle again after each collection rather than kept
        // across it.
        auto* walk = static_cast<Iterator*>(HandleTarget(handle));
        ASSERT_TRUE(walk->MoveNext());
        EXPECT_EQ(Unbox<int64_t>(walk->get_Current()), expected);
    }
    // The fourth call resumes after the last yield, leaves the loop and ends the body. The guard
    // is therefore counted while the handle still holds the iterator.
    EXPECT_FALSE(static_cast<Iterator*>(HandleTarget(handle))->MoveNext());
    EXPECT_EQ(g_FramesDestroyed, 1);
    FreeHandle(handle);
}

TEST_F(ScriptCodeCollectorTest, UnreachableIteratorsDestroyTheirFramesWhenFinalized)
{
    AbandonWalks(200);
    EXPECT_EQ(g_FramesDestroyed, 0);
    Collect();
    EXPECT_EQ(g_FramesDestroyed, 0) << "nothing runs until the main thread drains";
    RunPendingFinalizers();
    // The bound tolerates up to 20 of the 200 iterators being still reachable, for instance
    // through a stale value on the stack.
    EXPECT_GE(g_FramesDestroyed, 180);
}

TEST_F(ScriptCodeCollectorTest, CollectionsAndDelegatesKeepWhatTheyHold)
{
    Ref<Holder> holder = New<Holder>();
    GCHandle keep = NewHandle(holder.Get());
    holder->list = New<List<Ref<Chain>>>();
    holder->table = New<Dictionary<int32_t, Ref<Chain>>>();
    for (int32_t i = 0; i < 50; ++i)
    {
        holder->list->Add(MakeChain(20, i));
        holder->table->Add(i, MakeChain(10, i));
    }
    Holder::s_Changed.Clear();
    // The listener is created in place, so after this statement only the delegate in the static
    // event refers to it.
    Holder::s_Changed += Delegate<void(int32_t)>::Create<&Holder::Note>(Ref<Holder>(New<Holder>()));
    // From here the handle alone stands for the holder, and everything in its list and table hangs
    // on that handle.
    holder = nullptr;
    Collect();
    // Allocates enough new nodes to reuse memory that the first collection freed wrongly, which
    // would spoil the sums below.
    MakeChain(20000, 0);
    Collect();
    auto* kept = static_cast<Holder*>(HandleTarget(keep));
    for (int32_t i = 0; i < 50; ++i)
    {
        // Twenty values from i on add up to 20 * i + (0 + ... + 19), so i = 3 gives 60 + 190 =
        // 250. The table's ten give 30 + 45 = 75.
        EXPECT_EQ(Sum(kept->list->get_Item(i).Get()), 20LL * i + 190);
        EXPECT_EQ(Sum(kept->table->get_Item(i).Get()), 10LL * i + 45);
    }
    Holder::s_Changed.Raise(5); // the handler's target lives in the static event
    auto* target = static_cast<Holder*>(Holder::s_Changed.Handlers()->m_target.Get());
    EXPECT_EQ(target->seen, 5);
    FreeHandle(keep);
}

namespace
{
// The cast is unchecked and relies on the pass being begun for the Chain class. Values are
// appended, so repeated calls add up in the same vector.
void CollectIds(System::Object** objects, int32_t count, void* userData)
{
    auto* ids = static_cast<std::vector<int32_t>*>(userData);
    for (int32_t i = 0; i < count; ++i)
        ids->push_back(static_cast<Chain*>(objects[i])->value);
}
} // namespace

TEST_F(ScriptCodeCollectorTest, ReachabilityFollowsListsDictionariesAndEvents)
{
    Ref<Holder> holder = New<Holder>();
    holder->list = New<List<Ref<Chain>>>();
    holder->list->Add(MakeChain(1, 100));
    holder->table = New<Dictionary<int32_t, Ref<Chain>>>();
    holder->table->Add(1, MakeChain(1, 200));
    Ref<Holder> listener = New<Holder>();
    listener->list = New<List<Ref<Chain>>>();
    listener->list->Add(MakeChain(1, 300));
    Holder::s_Changed.Clear();
    // The listener hangs on the event and not on holder, so 300 must be missing from the walk that
    // starts at holder.
    Holder::s_Changed += Delegate<void(int32_t)>::Create<&Holder::Note>(listener);

    std::vector<int32_t> fromRoot;
    ReachabilityPass* pass = BeginReachability(ClassOf<Chain>(), 16, CollectIds, &fromRoot, nullptr, nullptr);
    ReachabilityFromRoot(pass, holder.Get());
    EndReachability(pass);
    // The order in which objects are reported is not part of the expectation, so the ids are
    // sorted first.
    std::sort(fromRoot.begin(), fromRoot.end());
    EXPECT_EQ(fromRoot, (std::vector<int32_t>{100, 200}));

    std::vector<int32_t> fromStatics;
    pass = BeginReachability(ClassOf<Chain>(), 16, CollectIds, &fromStatics, nullptr, nullptr);
    // The chains 100 and 200 are held only through a local here, so a walk from the statics must
    // not report them.
    ReachabilityFromStatics(pass);
    EndReachability(pass);
    EXPECT_EQ(fromStatics, (std::vector<int32_t>{300})) << "static event -> delegate -> target -> list -> item";
}
