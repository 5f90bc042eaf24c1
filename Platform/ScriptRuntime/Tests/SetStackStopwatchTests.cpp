// The hash set with and without a comparer, the stack, the stopwatch on a
// hand-stepped clock, and events published by compare-exchange.
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "Platform/ScriptRuntime/ScriptHashSet.h"
#include "Platform/ScriptRuntime/ScriptStack.h"
#include "Platform/ScriptRuntime/ScriptStopwatch.h"
#include "Platform/ScriptRuntime/Tests/RuntimeFixture.h"

using namespace Durnex;
using namespace TestScripts;
using System::Collections::Generic::EqualityComparer;
using System::Collections::Generic::HashSet;
using System::Collections::Generic::Stack;
using System::Diagnostics::Stopwatch;

namespace
{
// Equal when the values agree modulo 10; every value hashes alike, so all
// of them share one chain.
class ModuloTenComparer : public EqualityComparer<int32_t>
{
public:
    using EqualityComparer<int32_t>::Equals;
    using EqualityComparer<int32_t>::GetHashCode;
    // The remainder keeps the sign of its operand, so -7 and 3 would differ. The test uses
    // positive values only: 3, 13, 23 and 33 are all equal here.
    bool Equals(int32_t a, int32_t b) override { return a % 10 == b % 10; }
    // Equal values must hash alike, which a constant guarantees. It also makes unequal values such
    // as 3 and 4 collide, so Equals has to tell them apart.
    int32_t GetHashCode(int32_t) override { return 7; }
};

class SetStackStopwatchTest : public RuntimeTest
{
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        // The runtime and its classes live on between tests, so the class is built only when an
        // earlier test has not done so.
        if (ClassOf<ModuloTenComparer>() == nullptr)
            ClassBuilder<ModuloTenComparer>(GameImage(), "Collections", "ModuloTenComparer").Parent<EqualityComparer<int32_t>>().Build();
        ASSERT_NE(ClassOf<ModuloTenComparer>(), nullptr);
    }
    void TearDown() override
    {
        // Done in TearDown so that the hand-stepped clock is removed even when a test stops early
        // at a failed assertion.
        Stopwatch::SetClock(nullptr);
        RuntimeTest::TearDown();
    }
};

// The time HandClock reports, in stopwatch ticks. It moves only when a test changes it.
std::atomic<int64_t> s_Now{0};
int64_t HandClock()
{
    return s_Now.load();
}
} // namespace

TEST_F(SetStackStopwatchTest, AHashSetKeepsDistinctValuesAndSurvivesGrowthAndRemoval)
{
    Ref<HashSet<int32_t>> set = New<HashSet<int32_t>>();
    // Adds 0, 3, ... 117, forty distinct values, so each Add must report a new entry.
    for (int32_t i = 0; i < 40; ++i)
        EXPECT_TRUE(set->Add(i * 3));
    EXPECT_FALSE(set->Add(9)) << "already there";
    EXPECT_EQ(set->get_Count(), 40);
    EXPECT_TRUE(set->Remove(9));
    EXPECT_FALSE(set->Remove(9));
    EXPECT_FALSE(set->Contains(9));
    EXPECT_TRUE(set->Contains(117));
    EXPECT_TRUE(set->Add(1000)) << "reuses the freed slot";
    int64_t sum = 0;
    int32_t count = 0;
    for (int32_t value : *set)
    {
        sum += value;
        ++count;
    }
    EXPECT_EQ(count, 40);
    // The multiples of 3 add up to 3 * 780 = 2340; taking out 9 and putting in 1000 gives 3331.
    EXPECT_EQ(sum, 3 * (39 * 40 / 2) - 9 + 1000);
    // No value in the set exceeds 1000, so value + 5000 is new and really changes the set. Going
    // on with the enumeration after that must raise.
    EXPECT_EQ(RaisedClass([&] {
                  for (int32_t value : *set)
                      set->Add(value + 5000);
              }),
              FindClass(Corlib(), "System", "InvalidOperationException"));
    set->Clear();
    EXPECT_EQ(set->get_Count(), 0);
    EXPECT_FALSE(set->Contains(0));
}

TEST_F(SetStackStopwatchTest, AHashSetWithAComparerAsksItForEqualityAndHashes)
{
    // The set stores the value first added and finds it through any equal one, so looking up 23
    // finds 3.
    Ref<HashSet<int32_t>> set = New<HashSet<int32_t>>(Ref<EqualityComparer<int32_t>>(New<ModuloTenComparer>()));
    EXPECT_TRUE(set->Add(3));
    EXPECT_FALSE(set->Add(13)) << "13 equals 3 for the comparer";
    EXPECT_TRUE(set->Contains(23));
    EXPECT_TRUE(set->Add(4));
    // Takes out the stored 3. Since 4 shares its chain, the lookup of 14 below shows that removal
    // left the rest of the chain linked.
    EXPECT_TRUE(set->Remove(33));
    EXPECT_FALSE(set->Contains(3));
    EXPECT_TRUE(set->Contains(14));
    EXPECT_EQ(set->get_Count(), 1);
    Class* setClass = ObjectClass(set.Get());
    // The suffix is the runtime's notation for a generic class with one type parameter.
    EXPECT_STREQ(ClassName(setClass), "HashSet`1");
}

TEST_F(SetStackStopwatchTest, AStackPopsInReverseOrderAndRaisesWhenEmpty)
{
    Ref<Stack<int32_t>> stack = New<Stack<int32_t>>();
    for (int32_t i = 0; i < 9; ++i)
        stack->Push(i);
    EXPECT_EQ(stack->get_Count(), 9);
    // Peek must leave the value in place, as the first Pop below expects 8 again.
    EXPECT_EQ(stack->Peek(), 8);
    for (int32_t i = 8; i >= 0; --i)
        EXPECT_EQ(stack->Pop(), i);
    Class* invalid = FindClass(Corlib(), "System", "InvalidOperationException");
    EXPECT_EQ(RaisedClass([&] { stack->Pop(); }), invalid);
    EXPECT_EQ(RaisedClass([&] { stack->Peek(); }), invalid);
}

TEST_F(SetStackStopwatchTest, TheStackOfObjectsStartsAtItsCapacityAndGrowsByDoubling)
{
    using ObjectsStack = System::Collections::Stack;
    Ref<ObjectsStack> stack = New<ObjectsStack>();
    Class* stackClass = ClassOf<ObjectsStack>();
    ASSERT_NE(stackClass, nullptr);
    EXPECT_STREQ(ClassNamespace(stackClass), "System.Collections");
    EXPECT_STREQ(ClassName(stackClass), "Stack");
    // Reads the backing array itself, because the count would not reveal how much room was
    // reserved.
    EXPECT_EQ(ArrayLength(stack->_array.Get()), ObjectsStack::kDefaultCapacity);
    std::vector<Ref<System::Object>> pushed;
    // Eleven pushes must cause exactly one doubling for the check below, which holds for a default
    // capacity from 6 to 10.
    for (int32_t i = 0; i < 11; ++i)
    {
        // Any object would do as an element. What matters is that each is distinct, since the
        // checks compare addresses and not contents.
        pushed.push_back(New<ObjectsStack>());
        stack->Push(pushed.back());
    }
    EXPECT_EQ(ArrayLength(stack->_array.Get()), 2 * ObjectsStack::kDefaultCapacity);
    EXPECT_EQ(stack->Peek().Get(), pushed.back().Get());
    for (int32_t i = 10; i >= 0; --i)
        EXPECT_EQ(stack->Pop().Get(), pushed[static_cast<size_t>(i)].Get());
    EXPECT_EQ(RaisedClass([&] { stack->Pop(); }), FindClass(Corlib(), "System", "InvalidOperationException"));
    // A negative capacity is refused by the constructor, before there is a stack to use.
    EXPECT_EQ(RaisedClass([&] { New<ObjectsStack>(-1); }), FindClass(Corlib(), "System", "ArgumentOutOfRangeException"));
}

TEST_F(SetStackStopwatchTest, AStopwatchAddsItsRunningIntervals)
{
    // The clock must be in place before StartNew, so that the starting time and the later readings
    // come from the same source.
    Stopwatch::SetClock(&HandClock);
    // A start other than zero shows that elapsed time is a difference and not the bare clock
    // reading.
    s_Now = 1000;
    Ref<Stopwatch> watch = Stopwatch::StartNew();
    s_Now += 50 * Stopwatch::TicksPerMillisecond;
    EXPECT_EQ(watch->get_ElapsedMilliseconds(), 50);
    watch->Stop();
    s_Now += 999 * Stopwatch::TicksPerMillisecond;
    EXPECT_EQ(watch->get_ElapsedMilliseconds(), 50) << "stopped time does not count";
    // Start continues from the 50 ms already gathered, so 25 more make 75; the 999 ms spent
    // stopped stay out.
    watch->Start();
    s_Now += 25 * Stopwatch::TicksPerMillisecond;
    EXPECT_EQ(watch->get_ElapsedMilliseconds(), 75);
    watch->Restart();
    // The clock has not moved since Restart, so the earlier 75 ms must be gone and exactly 0 ticks
    // remain.
    EXPECT_EQ(watch->get_ElapsedTicks(), 0);
    watch->Reset();
    EXPECT_FALSE(watch->get_IsRunning());
    EXPECT_NE(FindClass(Corlib(), "System.Diagnostics", "Stopwatch"), nullptr);
}

namespace
{
std::atomic<int32_t> s_Calls{0};
void CountCall(int32_t)
{
    s_Calls.fetch_add(1);
}
// Shared by the threads and alive beyond the test, so the test clears it both before and after
// use.
Event<void(int32_t)> s_Shared;
} // namespace

TEST_F(SetStackStopwatchTest, HandlersJoiningFromManyThreadsAreAllKept)
{
    using Handler = Delegate<void(int32_t)>;
    ASSERT_NE(ClassOf<Handler>(), nullptr);
    s_Shared.Clear();
    s_Calls = 0;
    // Delegates are made on this thread; the threads only publish them.
    constexpr int kThreads = 4;
    constexpr int kEach = 50;
    // Kept in a script array: the collector does not scan the C++ heap.
    Ref<Array<Ref<Handler>>> handlers = Array<Ref<Handler>>::New(kThreads * kEach);
    // All 200 delegates wrap the same function, so the event must keep equal handlers separately
    // and not merge them.
    for (int i = 0; i < kThreads * kEach; ++i)
        (*handlers)[i] = Handler::Create<&CountCall>();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Each thread attaches itself to the domain before it touches script objects and
            // detaches as its last step.
            ThreadRecord* record = AttachThread(GetDomain());
            // An exception leaving a thread function would end the whole process. Caught here, it
            // becomes a test failure and the thread still detaches.
            try
            {
                // Each thread publishes its own slots, thread 2 those from 100 to 149, so the
                // threads compete only for the event.
                for (int i = 0; i < kEach; ++i)
                    s_Shared.Add((*handlers)[t * kEach + i]);
            }
            catch (const DurnexExceptionWrapper& wrapper)
            {
                ADD_FAILURE() << StringToUtf8(wrapper.Exception()->get_Message().Get());
            }
            DetachThread(record);
        });
    // Raising waits for all joins; otherwise handlers still being added could be missing from the
    // count.
    for (std::thread& thread : threads)
        thread.join();
    // One raise calls each kept handler once, so an update lost between threads would leave the
    // count below 200.
    s_Shared.Raise(1);
    EXPECT_EQ(s_Calls.load(), kThreads * kEach);
    s_Shared.Clear();
}

TEST_F(SetStackStopwatchTest, AListAppendsARangeWithOneGrowth)
{
    using System::Collections::Generic::List;
    Ref<List<int32_t>> list = New<List<int32_t>>();
    list->Add(1);
    const int32_t more[6] = {2, 3, 4, 5, 6, 7};
    list->AddRange(more, 6);
    // Stops the test on a wrong count, so the loop below does not read past the end.
    ASSERT_EQ(list->get_Count(), 7);
    for (int32_t i = 0; i < 7; ++i)
        EXPECT_EQ(list->get_Item(i), i + 1);
    // One item was there and six follow. Seven fit into 8, so a single doubling from 4 is enough.
    EXPECT_EQ(list->get_Capacity(), 8) << "doubled once, as Add grows";
    EXPECT_EQ(RaisedClass([&] { list->AddRange(more, -1); }), FindClass(Corlib(), "System", "ArgumentOutOfRangeException"));

    // An empty range on a list that never had an item array appends nothing and raises nothing.
    Ref<List<int32_t>> empty = New<List<int32_t>>();
    // A null source is accepted when the count is 0. A null result from RaisedClass means that
    // nothing was raised.
    EXPECT_EQ(RaisedClass([&] { empty->AddRange(nullptr, 0); }), nullptr);
    EXPECT_EQ(empty->get_Count(), 0);
    EXPECT_EQ(empty->get_Capacity(), 0);
    // The list must still be able to create its first item array after the empty append.
    empty->Add(9);
    EXPECT_EQ(empty->get_Item(0), 9);
}
