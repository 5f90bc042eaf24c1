// Iterator methods: lazy start, stepping through the runtime as the engine
// does, exceptions, disposal.
#include <gtest/gtest.h>
#include "Platform/ScriptRuntime/GcHeap.h"
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "Platform/ScriptRuntime/Tests/RuntimeFixture.h"

using namespace Durnex;
using namespace TestScripts;

namespace
{
// Runs coroutine bodies that return Enumerator and checks when they start, stop, throw, restart
// and release their locals. Some tests call the Iterator directly from C++, others go through
// Step, which makes the same calls by reflection and receives exceptions through an out pointer.
// The bodies live in Blinker and report progress through its blinks field and two counters shared
// by the whole file. Those counters outlive a test, so SetUp zeroes them before each one.
int g_Started = 0;
int g_GuardsDestroyed = 0;

// Stands for a local variable inside a coroutine body. Its destructor raises the counter, so a
// test can tell the moment the frame gives up its locals.
struct Guard
{
    ~Guard() { ++g_GuardsDestroyed; }
};

class Blinker : public System::Object
{
public:
    // Count increments this without setting it first, so the tests rely on New<Blinker>() leaving
    // it at zero.
    int32_t blinks;

    Enumerator Count(int32_t upTo)
    {
        // Runs on the first MoveNext, not when Count is called. The counter therefore tells a
        // created iterator from a started one.
        ++g_Started;
        for (int32_t i = 0; i < upTo; ++i)
        {
            // Comes before the yield, so after the step that yields i the field holds i + 1. Below
            // the yield it would lag one step behind.
            ++blinks;
            co_yield Box(i);
        }
    }
    Enumerator FailAfterOne()
    {
        // A null value is still a full step: MoveNext gives true and Current is null.
        co_yield nullptr;
        // Reached on the second MoveNext, when the body resumes after its yield.
        ThrowInvalidOperationException("blink failed");
    }
    Enumerator Guarded()
    {
        // Constructed on the first step. It stays alive across both yields and dies when the body
        // ends or the iterator is disposed.
        Guard guard;
        co_yield nullptr;
        co_yield nullptr;
    }
    // Each run counts `blinks` up by `runLength`, one a step, then ends.
    Enumerator Runs(int32_t runLength)
    {
        // Sits outside the endless loop so that it spans all runs. If a restart built a new frame,
        // this object would be destroyed and the counter would show it.
        Guard guard;
        // The loop has no exit, so this body never ends by itself. `run` goes up when the body
        // resumes after EndOfRun.
        for (int32_t run = 0;; ++run)
        {
            for (int32_t i = 0; i < runLength; ++i)
            {
                // Gives each run its own range of values: with runLength 2, run 0 writes 1 and 2,
                // run 1 writes 101 and 102. The ranges stay apart as long as runLength is at most
                // 100.
                blinks = run * 100 + i + 1;
                co_yield nullptr;
            }
            // Makes MoveNext report false like a finished body, but leaves the frame suspended so
            // that Restart can go on from here.
            co_yield EndOfRun{};
        }
    }
    // Takes a pointer to the caller's Ref because the iterator does not exist yet when this is
    // called. The pointer is followed when the body runs, so the Ref must be filled by then and
    // must still be alive.
    Enumerator Reenter(Ref<Iterator>* self)
    {
        (*self)->MoveNext();
        // Makes this function a coroutine, since it has no other co_ keyword. Without it the body
        // would run at once as a plain function.
        co_return;
    }
};

class CoroutineTest : public RuntimeTest
{
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        // Count must be registered because the first test finds it by name. Guarded, Runs and
        // Reenter are left out, as the tests call them straight from C++.
        ClassBuilder<Blinker>(GameImage(), "", "Blinker")
            .Field("blinks", &Blinker::blinks)
            .Method<&Blinker::Count>("Count")
            .Method<&Blinker::FailAfterOne>("FailAfterOne")
            .Build();
        // These are the interface's own methods. Step maps them to the object's implementation
        // with ObjectVirtualMethod before it invokes them.
        moveNext = FindMethod(FindClass(Corlib(), "System.Collections", "IEnumerator"), "MoveNext", 0, 0);
        current = FindMethod(FindClass(Corlib(), "System.Collections", "IEnumerator"), "get_Current", 0, 0);
        g_Started = 0;
        g_GuardsDestroyed = 0;
    }

    // One step as the engine takes it: MoveNext, then Current.
    bool Step(System::Object* enumerator, System::Object** exception, System::Object** value = nullptr)
    {
        // An exception from the body arrives in *exception instead of being thrown through this
        // frame.
        System::Object* result = Invoke(ObjectVirtualMethod(enumerator, moveNext), enumerator, nullptr, exception);
        // The exception is tested first, so the result is not unboxed after a failed call. A false
        // return thus means either "ended" or "raised", and callers look at *exception to tell
        // which.
        if (*exception != nullptr || !Unbox<bool>(result))
            return false;
        if (value != nullptr)
            *value = Invoke(ObjectVirtualMethod(enumerator, current), enumerator, nullptr, exception);
        return true;
    }

    Method* moveNext = nullptr;
    Method* current = nullptr;
};
} // namespace

TEST_F(CoroutineTest, StepsThroughTheRuntimeLikeTheEngine)
{
    Ref<Blinker> blinker = New<Blinker>();
    Method* count = FindMethod(ClassOf<Blinker>(), "Count", 1, 0);
    // The metadata shows the interface as the return type, although the C++ method is declared to
    // return Enumerator.
    EXPECT_EQ(TypeKindOf(MethodReturnType(count)), kTypeClass);
    EXPECT_EQ(TypeClass(MethodReturnType(count)), FindClass(Corlib(), "System.Collections", "IEnumerator"));
    int32_t upTo = 3;
    // Arguments are passed by address, so upTo has to stay alive through the Invoke call.
    void* args[] = {&upTo};
    System::Object* exception = nullptr;
    System::Object* enumerator = Invoke(count, blinker.Get(), args, &exception);
    ASSERT_NE(enumerator, nullptr);
    EXPECT_EQ(g_Started, 0) << "calling the method runs none of its body";
    EXPECT_TRUE(IsInstance(enumerator, FindClass(Corlib(), "System.Collections", "IEnumerator")));
    EXPECT_EQ(MethodClass(ObjectVirtualMethod(enumerator, moveNext)), FindClass(Corlib(), "Durnex", "Iterator"));

    for (int32_t expected = 0; expected < 3; ++expected)
    {
        System::Object* value = nullptr;
        ASSERT_TRUE(Step(enumerator, &exception, &value));
        EXPECT_EQ(Unbox<int32_t>(value), expected);
        EXPECT_EQ(blinker->blinks, expected + 1) << "the body stops at each yield";
    }
    // The fourth step resumes the body, i becomes 3, the loop ends and MoveNext gives false
    // without an exception.
    EXPECT_FALSE(Step(enumerator, &exception));
    EXPECT_EQ(exception, nullptr);
    EXPECT_FALSE(Step(enumerator, &exception)) << "an ended iterator stays ended";
    // Still 1 after two steps past the end: those steps did not run the body again.
    EXPECT_EQ(g_Started, 1);
    EXPECT_EQ(blinker->blinks, 3);
}

TEST_F(CoroutineTest, YieldingNullAndEndingAtOnce)
{
    Ref<Blinker> blinker = New<Blinker>();
    // With upTo 0 the loop is never entered, so the very first MoveNext already reports the end.
    Ref<Iterator> none = blinker->Count(0).Get();
    EXPECT_FALSE(none->MoveNext());
    Ref<Iterator> fails = blinker->FailAfterOne().Get();
    EXPECT_TRUE(fails->MoveNext());
    EXPECT_EQ(fails->get_Current().Get(), nullptr);
}

TEST_F(CoroutineTest, ExceptionsComeOutOfMoveNextAndEndTheIterator)
{
    Ref<Blinker> blinker = New<Blinker>();
    System::Object* enumerator = blinker->FailAfterOne().Object();
    System::Object* exception = nullptr;
    EXPECT_TRUE(Step(enumerator, &exception));
    EXPECT_FALSE(Step(enumerator, &exception));
    ASSERT_NE(exception, nullptr);
    // Compares the exact class, so a base or derived exception type would fail here.
    EXPECT_EQ(ObjectClass(exception), ClassOf<System::InvalidOperationException>());
    EXPECT_EQ(StringToUtf8(static_cast<System::Exception*>(exception)->_message), "blink failed");
    EXPECT_FALSE(Step(enumerator, &exception));
    // The pointer still held the earlier exception before this step. Null here shows that the call
    // cleared it and that an ended iterator does not raise a second time.
    EXPECT_EQ(exception, nullptr);
}

TEST_F(CoroutineTest, DisposeDestroysTheLocals)
{
    Ref<Blinker> blinker = New<Blinker>();
    Ref<Iterator> guarded = blinker->Guarded().Get();
    EXPECT_TRUE(guarded->MoveNext());
    EXPECT_EQ(g_GuardsDestroyed, 0);
    guarded->Dispose();
    EXPECT_EQ(g_GuardsDestroyed, 1);
    EXPECT_FALSE(guarded->MoveNext());
    guarded->Dispose(); // twice is harmless
    EXPECT_EQ(g_GuardsDestroyed, 1);

    Ref<Iterator> finished = blinker->Guarded().Get();
    // Two steps return true at the two yields. The third runs off the end of the body and destroys
    // the second Guard, which brings the count to 2.
    while (finished->MoveNext())
    {
    }
    EXPECT_EQ(g_GuardsDestroyed, 2) << "an iterator that ends destroys its locals";
}

TEST_F(CoroutineTest, ResetAndReentryRaise)
{
    Ref<Blinker> blinker = New<Blinker>();
    Ref<Iterator> counting = blinker->Count(2).Get();
    // A direct C++ call throws the wrapper, where Step would have filled its out pointer.
    EXPECT_THROW(counting->Reset(), DurnexExceptionWrapper);
    // Declared empty before the call so that its address can be handed to the body. The assignment
    // below fills it before MoveNext reads it.
    Ref<Iterator> self;
    self = blinker->Reenter(&self).Get();
    try
    {
        self->MoveNext();
        ADD_FAILURE() << "running MoveNext from inside the body must raise";
    }
    catch (const DurnexExceptionWrapper& wrapper)
    {
        EXPECT_EQ(ObjectClass(wrapper.Exception()), ClassOf<System::InvalidOperationException>());
    }
    // The inner MoveNext raised inside the body and the exception left it uncaught, which ended
    // the iterator.
    EXPECT_FALSE(self->MoveNext());
}

TEST_F(CoroutineTest, ARunEndedByEndOfRunRestartsTheSameFrameWithoutAllocating)
{
    Ref<Blinker> blinker = New<Blinker>();
    Ref<Iterator> runs = blinker->Runs(2).Get();
    EXPECT_FALSE(runs->Restart()) << "not started";
    // The first run stepped through the runtime as the engine steps it: the
    // end of a run is an ended enumerator.
    System::Object* exception = nullptr;
    ASSERT_TRUE(Step(runs.Get(), &exception));
    EXPECT_FALSE(runs->Restart()) << "in the middle of a run";
    ASSERT_TRUE(Step(runs.Get(), &exception));
    // The third step resumes after the second yield of run 0 and reaches EndOfRun.
    EXPECT_FALSE(Step(runs.Get(), &exception));
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(blinker->blinks, 2);
    // For run 1 the field reads 2 before the first step, 101 after it and 102 once the run has
    // ended.
    for (int32_t run = 1; run < 4; ++run)
    {
        EXPECT_FALSE(runs->MoveNext()) << "an ended run stays ended until restarted";
        // Taken before Restart and compared after the run's end, so it covers the restart and all
        // steps between. Runs yields null, which needs no boxed value.
        const int64_t blocks = Gc::ThreadAllocationCount();
        ASSERT_TRUE(runs->Restart());
        EXPECT_FALSE(runs->Restart()) << "already restarted";
        EXPECT_EQ(blinker->blinks, (run - 1) * 100 + 2) << "a restart runs none of the body";
        EXPECT_TRUE(runs->MoveNext());
        EXPECT_EQ(blinker->blinks, run * 100 + 1) << "the next run goes on from the end of the last";
        EXPECT_TRUE(runs->MoveNext());
        EXPECT_FALSE(runs->MoveNext());
        EXPECT_EQ(runs->get_Current().Get(), nullptr);
        EXPECT_EQ(blinker->blinks, run * 100 + 2);
        EXPECT_EQ(Gc::ThreadAllocationCount(), blocks) << "run " << run << " allocated";
        EXPECT_EQ(g_GuardsDestroyed, 0) << "the frame and its locals are kept";
    }
    // The body loops for ever, so disposal is what finally destroys its Guard.
    runs->Dispose();
    EXPECT_EQ(g_GuardsDestroyed, 1);
    EXPECT_FALSE(runs->Restart()) << "a disposed iterator cannot restart";
    EXPECT_FALSE(runs->MoveNext());

    // An ordinary body that ended cannot restart either.
    Ref<Iterator> counting = blinker->Count(1).Get();
    EXPECT_TRUE(counting->MoveNext());
    EXPECT_FALSE(counting->MoveNext());
    EXPECT_FALSE(counting->Restart());
}
