// OrvelEngine.DurnexBehaviour through script code: delayed calls by name
// (once, repeating, cancelled) and the checks of the coroutine calls.
#include <cmath>
#include <functional>
#include <limits>
#include "Runtime/Core/Memory.h"
#include "Runtime/Durnex/ScriptExceptionLogging.h"
#include "Runtime/Durnex/ScriptInvoke.h"
#include "ScriptAPI/ScriptCall.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"

namespace DurnexBehaviourScriptCallTests
{
using namespace SceneTest;

namespace
{
// Script exception entries: message and context object.
std::vector<std::pair<std::string, InstanceID>> s_ExceptionEntries;
// The parameter list has to match the writer that the engine accepts; just the message and the
// instance id are kept. A null message becomes an empty string, since a std::string must not be
// built from null.
void RecordExceptionEntry(const char* message, const char*, const char*, int, const char*, int, int, int instanceId, int)
{
    s_ExceptionEntries.emplace_back(message != nullptr ? message : "", instanceId);
}

class DurnexBehaviourScriptCallTest : public Fixture
{
protected:
    // A game object with an Invoker, made by script code.
    static Ref<Invoker> NewInvoker(const char* name)
    {
        Ref<Invoker> invoker;
        Script([&] { invoker = Durnex::New<E::GameObject>(S(name))->AddComponent<Invoker>(); });
        return invoker;
    }
    // Counts the entries of all behaviours whose callback is the one for delayed invokes. Other
    // kinds of delayed calls may stand in the same queue and are left out.
    static size_t QueuedInvokes()
    {
        size_t count = 0;
        for (const DelayedCall& call : GetDelayedCallManager()->GetQueue())
            count += call.callback == &InvokeDelayedCallback ? 1 : 0;
        return count;
    }
    static InstanceID IdOf(const Ref<Invoker>& invoker) { return Native(invoker)->GetInstanceID(); }
    // Moves the clock only. Calls that have become due run when RunDelayedCalls is next called.
    void SetTime(double seconds) { m_Clock->SetTime(seconds); }
};
} // namespace

TEST_F(DurnexBehaviourScriptCallTest, EveryCallResolvesToItsNativeBody)
{
    Ref<Invoker> invoker = NewInvoker("Calls");
    ASSERT_NE(invoker.Get(), nullptr);
    // Each member reaches the engine: no missing-method exception.
    Script([&] {
        // The two schedules share the name "Tick", so the single CancelInvoke takes both away.
        // This is why the count at the end of the test is 0.
        invoker->ctor();
        invoker->Invoke(S("Tick"), 5.0F);
        invoker->InvokeRepeating(S("Tick"), 5.0F, 1.0F);
        invoker->CancelInvoke(S("Tick"));
        // Each call to Counting() makes a new enumerator. The one handed to StopCoroutine a few
        // lines down was therefore never started and matches no running coroutine.
        invoker->StartCoroutine(invoker->Counting().Object());
        invoker->StartCoroutine(S("Counting"), Ref<System::Object>());
        invoker->StopCoroutine(S("Counting"));
        invoker->StopCoroutine(Ref<System::Object>(invoker->Counting().Object()));
        invoker->StartCoroutine(S("Counting"));
        invoker->StopAllCoroutines();
    });
    System::Exception* raised = RaisedBy([&] { invoker->StopCoroutine(Ref<E::Coroutine>()); });
    EXPECT_EQ(ClassNameOf(raised), "System.NullReferenceException") << MessageOf(raised);
    EXPECT_EQ(MessageOf(raised), "(null)");
    EXPECT_EQ(QueuedInvokes(), 0u);
}

TEST_F(DurnexBehaviourScriptCallTest, AnInvokeWithoutDelayRunsOnceInTheNextPass)
{
    Ref<Invoker> invoker = NewInvoker("Once");
    // A repeat rate of exactly 0 means a single run and is accepted, although other rates this
    // small are refused, as the next test shows.
    Script([&] { invoker->InvokeRepeating(S("Tick"), 0.0F, 0.0F); });
    EXPECT_EQ(invoker->ticks, 0) << "nothing runs while scheduling";
    RunDelayedCalls();
    EXPECT_EQ(invoker->ticks, 1);
    RunDelayedCalls();
    // The jump to 10 s would bring up any repeat that was still scheduled.
    SetTime(10.0);
    RunDelayedCalls();
    EXPECT_EQ(invoker->ticks, 1);
    EXPECT_EQ(QueuedInvokes(), 0u);
}

TEST_F(DurnexBehaviourScriptCallTest, RepeatRatesTooSmallNegativeOrNaNRaiseAndScheduleNothing)
{
    Ref<Invoker> invoker = NewInvoker("Rates");
    // The limit itself, 0.00001, is refused as well. NaN needs its own case because every ordered
    // comparison with it is false, so a plain "rate below limit" test would let it through. Zero
    // is missing here since it stands for a single run.
    for (float rate : {0.000005F, 0.00001F, -1.0F, std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity()})
    {
        System::Exception* raised = RaisedBy([&] { invoker->InvokeRepeating(S("Tick"), 0.0F, rate); });
        EXPECT_EQ(ClassNameOf(raised), "OrvelEngine.OrvelException") << rate;
        EXPECT_EQ(MessageOf(raised), "Invoke repeat rate has to be larger than 0.00001F)") << rate;
    }
    // The check comes before scheduling, so a refused rate leaves no entry behind.
    EXPECT_EQ(QueuedInvokes(), 0u);
    Script([&] { invoker->InvokeRepeating(S("Tick"), 0.0F, 0.00002F); });
    EXPECT_EQ(QueuedInvokes(), 1u) << "a rate just above the limit is taken";
}

TEST_F(DurnexBehaviourScriptCallTest, CancelInvokeRemovesOnlyThatNameOnThatBehaviour)
{
    Ref<Invoker> first = NewInvoker("First");
    Ref<Invoker> second = NewInvoker("Second");
    Script([&] {
        // Three schedules on the first behaviour and one on the second. Cancelling "Tick" on the
        // first removes both its plain and its repeating call, which leaves "Other" there and
        // "Tick" on the second: 2 entries.
        first->Invoke(S("Tick"), 0.0F);
        first->InvokeRepeating(S("Tick"), 0.5F, 1.0F);
        first->Invoke(S("Other"), 0.0F);
        second->Invoke(S("Tick"), 0.0F);
        first->CancelInvoke(S("Tick"));
        // A name that was never scheduled and a null name both remove nothing.
        first->CancelInvoke(S("Nothing"));
        first->CancelInvoke(Ref<System::String>());
    });
    EXPECT_EQ(QueuedInvokes(), 2u);
    // Late enough for the repeat due at 0.5 s, so `ticks` would show it had it survived the
    // cancel.
    SetTime(1.0);
    RunDelayedCalls();
    EXPECT_EQ(first->ticks, 0);
    EXPECT_EQ(first->others, 1);
    EXPECT_EQ(second->ticks, 1);
}

TEST_F(DurnexBehaviourScriptCallTest, OnlyParameterlessMethodsAreInvokedAndTheirResultIsIgnored)
{
    Ref<Invoker> invoker = NewInvoker("Methods");
    Script([&] {
        invoker->Invoke(S("TakesArgument"), 0.0F);
        invoker->Invoke(S("Missing"), 0.0F);
        // Counting takes no parameter and is called, but the enumerator it returns is dropped. No
        // coroutine comes of it, as the checks below confirm.
        invoker->Invoke(S("Counting"), 0.0F);
        invoker->Invoke(Ref<System::String>(), 0.0F);
    });
    // Two passes, so that a call put back into the queue by the first would run in the second.
    RunDelayedCalls();
    RunDelayedCalls();
    EXPECT_EQ(invoker->argumentCalls, 0);
    // An iterator method's body runs only when its enumerator is stepped.
    EXPECT_EQ(invoker->steps, 0);
    EXPECT_TRUE(Native<::DurnexBehaviour>(invoker)->GetCoroutines().IsEmpty());
    EXPECT_EQ(m_Log->Count(), 0u) << "a missing method is silent";
    EXPECT_EQ(QueuedInvokes(), 0u);
}

TEST_F(DurnexBehaviourScriptCallTest, ADisabledBehavioursInvokeStillRuns)
{
    Ref<Invoker> invoker = NewInvoker("Disabled");
    Script([&] {
        // Disabled before the call is scheduled, so neither scheduling nor running may depend on
        // the enabled state.
        invoker->set_enabled(false);
        invoker->Invoke(S("Tick"), 0.0F);
    });
    RunDelayedCalls();
    EXPECT_EQ(invoker->ticks, 1);
}

TEST_F(DurnexBehaviourScriptCallTest, ARepeatingCallThatFellBehindCatchesUpPassByPass)
{
    Ref<Invoker> invoker = NewInvoker("Behind");
    Script([&] { invoker->InvokeRepeating(S("Tick"), 0.5F, 1.0F); });
    SetTime(3.0);
    // Due at 0.5, 1.5 and 2.5: one run per pass, then it waits for 3.5.
    std::vector<int32_t> afterEachPass;
    // The clock stands still during the loop, so the count can rise only through the runs owed:
    // three passes catch up and the last two have nothing due.
    for (int pass = 0; pass < 5; ++pass)
    {
        RunDelayedCalls();
        afterEachPass.push_back(invoker->ticks);
    }
    EXPECT_EQ(afterEachPass, (std::vector<int32_t>{1, 2, 3, 3, 3}));
    // Exactly the due time of the fourth run: a call is due once the clock reaches its time and
    // need not pass it.
    SetTime(3.5);
    RunDelayedCalls();
    EXPECT_EQ(invoker->ticks, 4);
}

TEST_F(DurnexBehaviourScriptCallTest, RepeatingInvokesFromLongAgoCatchUpAtMostASecondInTheFirstPass)
{
    // Two repeating invokes due together requeue after each other while due:
    // from 250 seconds back they would take tens of millions of calls.
    Ref<Invoker> first = NewInvoker("LongAgoFirst");
    Ref<Invoker> second = NewInvoker("LongAgoSecond");
    // Just above the smallest accepted rate, which gives the largest possible number of repeats
    // per second, about 50000.
    const float rate = 0.00002F;
    SetTime(10.0);
    Script([&] {
        // Taken as it stands, the delay would put the first run at 10 - 250 = -240 s. At this rate
        // each behaviour would then owe 250 / 0.00002 = 12.5 million runs.
        first->InvokeRepeating(S("Tick"), -250.0F, rate);
        second->InvokeRepeating(S("Tick"), -250.0F, rate);
    });
    ASSERT_EQ(QueuedInvokes(), 2u);
    for (const DelayedCall& call : GetDelayedCallManager()->GetQueue())
    {
        // The expected time is the clock's 10 s less one second, so however negative the delay is,
        // a repeat starts at most one second behind.
        ASSERT_EQ(call.time, 9.0F) << "due at once, as with no delay";
    }
    RunDelayedCalls();
    // One second at this rate is about 50000 runs. The 2 extra leave room for a run at each end of
    // the second and for float rounding.
    const int32_t bound = static_cast<int32_t>(1.0F / rate) + 2;
    EXPECT_GT(first->ticks, 0);
    EXPECT_LE(first->ticks, bound);
    EXPECT_LE(second->ticks, bound);
    // Catching up does not use up the schedules: both repeats are still queued for their next run.
    EXPECT_EQ(QueuedInvokes(), 2u);
}

TEST_F(DurnexBehaviourScriptCallTest, AnExceptionIsLoggedAgainstTheBehaviourAndTheScheduleStays)
{
    Ref<Invoker> invoker = NewInvoker("Failing");
    s_ExceptionEntries.clear();
    // The writer is shared state outside the fixture. It is installed before the failing call runs
    // and taken out again at the end, so later tests do not write into this list.
    SetScriptExceptionEntryWriter(&RecordExceptionEntry);
    Script([&] { invoker->InvokeRepeating(S("Fails"), 0.5F, 1.0F); });
    const InstanceID id = IdOf(invoker);
    SetTime(0.5);
    RunDelayedCalls();
    EXPECT_EQ(invoker->failures, 1);
    // One script exception entry, with the behaviour as its context.
    const bool loggedWithContext = s_ExceptionEntries.size() == 1 && s_ExceptionEntries[0].second == id;
    // The size is tested first in the condition, so entry 0 is read only when there is exactly
    // one.
    EXPECT_TRUE(loggedWithContext);
    // The exception ends that run, not the repeat: the entry is queued again and fails a second
    // time at 1.5 s.
    EXPECT_EQ(QueuedInvokes(), 1u);
    SetTime(1.5);
    RunDelayedCalls();
    EXPECT_EQ(invoker->failures, 2);
    // Removed before the list gives up its memory, so that no entry can arrive afterwards.
    SetScriptExceptionEntryWriter(nullptr);
    std::vector<std::pair<std::string, InstanceID>>().swap(s_ExceptionEntries);
}

TEST_F(DurnexBehaviourScriptCallTest, ADestroyedBehavioursInvokeIsDroppedAtItsDueTime)
{
    Ref<Invoker> invoker = NewInvoker("Doomed");
    Script([&] {
        invoker->InvokeRepeating(S("Tick"), 1.0F, 1.0F);
        E::Object::DestroyImmediate(invoker);
    });
    // Destroying the behaviour does not search the queue. The entry stays until it comes up, finds
    // no target and goes, without being queued again although it repeats.
    EXPECT_EQ(QueuedInvokes(), 1u) << "kept until its due time";
    SetTime(1.0);
    RunDelayedCalls();
    // The name was freed with the call (the leak check of sanitizer runs sees it).
    EXPECT_EQ(QueuedInvokes(), 0u);
    // The script object is still held by the reference, so its field can be read after the native
    // behaviour is gone.
    EXPECT_EQ(invoker->ticks, 0);
}

TEST_F(DurnexBehaviourScriptCallTest, NullArgumentsAreReportedBeforeTheReceiverIsLookedAt)
{
    Ref<Invoker> invoker = NewInvoker("Gone");
    // Made while the behaviour still exists, so that the calls below have a valid enumerator and
    // only the receiver is at fault.
    Ref<System::Object> enumerator(invoker->Counting().Object());
    Script([&] { E::Object::DestroyImmediate(invoker); });
    // Here both the argument and the receiver are unusable, and the message tells which was
    // noticed first: "(null)" stands for the argument, an empty text for the destroyed receiver.
    const std::vector<std::function<void()>> nullArgumentCalls = {
        [&] { invoker->StartCoroutine(Ref<System::Object>()); },
        [&] { invoker->StartCoroutine(Ref<System::String>(), enumerator); },
        [&] { invoker->StartCoroutine(Ref<System::String>()); },
        [&] { invoker->StopCoroutine(Ref<System::Object>()); },
        [&] { invoker->StopCoroutine(Ref<E::Coroutine>()); },
    };
    for (size_t i = 0; i < nullArgumentCalls.size(); ++i)
    {
        System::Exception* raised = RaisedBy(nullArgumentCalls[i]);
        EXPECT_EQ(ClassNameOf(raised), "System.NullReferenceException") << i;
        EXPECT_EQ(MessageOf(raised), "(null)") << i;
    }
    // With arguments, the destroyed receiver raises the empty null reference.
    const std::vector<std::function<void()>> receiverCalls = {
        [&] { invoker->Invoke(S("Tick"), 0.0F); },
        [&] { invoker->InvokeRepeating(S("Tick"), 0.0F, 1.0F); },
        [&] { invoker->CancelInvoke(S("Tick")); },
        [&] { invoker->StartCoroutine(enumerator); },
        [&] { invoker->StartCoroutine(S("Counting"), enumerator); },
        [&] { invoker->StopCoroutine(S("Counting")); },
        [&] { invoker->StopCoroutine(Ref<System::String>()); },
        [&] { invoker->StopCoroutine(enumerator); },
        [&] { invoker->StopAllCoroutines(); },
    };
    // The list includes StopCoroutine with a null name. It belongs here and not above because a
    // null name is no argument error for that call, so the receiver's empty message is expected.
    for (size_t i = 0; i < receiverCalls.size(); ++i)
    {
        System::Exception* raised = RaisedBy(receiverCalls[i]);
        EXPECT_EQ(ClassNameOf(raised), "System.NullReferenceException") << i;
        EXPECT_EQ(MessageOf(raised), "") << i;
    }
    Script([&] { invoker->ctor(); });
    // Neither Invoke nor InvokeRepeating may leave an entry when the receiver is refused.
    EXPECT_EQ(QueuedInvokes(), 0u);
}

TEST_F(DurnexBehaviourScriptCallTest, AReceiverThatIsNoScriptComponentFailsTheClassTest)
{
    Ref<Invoker> invoker = NewInvoker("Owner");
    Ref<E::Transform> transform;
    Script([&] { transform = invoker->get_transform(); });
    // Script code making the behaviour's calls with a transform as receiver.
    static ScriptCall<System::Object*(System::Object*, System::Object*)> startFromEnumerator(
        "OrvelEngine.DurnexBehaviour::StartCoroutine_Auto(System.Collections.IEnumerator)");
    // Bound by the full script signature and taking the receiver as a plain object, these calls go
    // round the typed wrappers, which would not accept a transform as receiver. A changed
    // signature in the engine has to be changed here too.
    static ScriptCall<System::Object*(System::Object*, System::String*, System::Object*)> startByName(
        "OrvelEngine.DurnexBehaviour::StartCoroutine(System.String,System.Object)");
    static ScriptCall<void(System::Object*, System::Object*)> stopByEnumerator(
        "OrvelEngine.DurnexBehaviour::StopCoroutineViaEnumerator_Auto(System.Collections.IEnumerator)");
    System::Object* wrong = transform.Get();
    Ref<System::Object> enumerator(invoker->Counting().Object());
    // The calls are stored and run later through RaisedBy. The string from S("Counting") is made
    // inside the lambda and lives until its call returns, so the raw pointer taken from it stays
    // valid.
    const std::vector<std::pair<std::function<void()>, const char*>> cases = {
        {[&] { startFromEnumerator(wrong, enumerator.Get()); }, "Coroutines can only be started from a DurnexBehaviour"},
        {[&] { startByName(wrong, S("Counting").Get(), nullptr); }, "Coroutines can only be started from a DurnexBehaviour"},
        {[&] { stopByEnumerator(wrong, enumerator.Get()); }, "Coroutines can only be stopped on a DurnexBehaviour"},
    };
    for (const auto& [call, message] : cases)
    {
        System::Exception* raised = RaisedBy(call);
        EXPECT_EQ(ClassNameOf(raised), "System.ArgumentException") << message;
        EXPECT_EQ(MessageOf(raised), message);
    }
    // Calls without the class test never treat the transform as a behaviour.
    static ScriptCall<void(System::Object*, System::String*, float)> invoke("OrvelEngine.DurnexBehaviour::Invoke(System.String,System.Single)");
    // No ArgumentException here: the transform is treated like a missing behaviour and gives the
    // same empty null reference as a destroyed receiver.
    System::Exception* raised = RaisedBy([&] { invoke(wrong, S("Tick").Get(), 0.0F); });
    EXPECT_EQ(ClassNameOf(raised), "System.NullReferenceException");
    EXPECT_EQ(MessageOf(raised), "");
    EXPECT_EQ(QueuedInvokes(), 0u);
}

TEST_F(DurnexBehaviourScriptCallTest, CoroutinesByNameTakeNullForTheOneArgumentFormAndStopByName)
{
    Ref<Invoker> invoker = NewInvoker("Runner");
    // The one-argument form passes null: like an explicit null, it cannot
    // start a method that takes a parameter (logged, no handle), while a
    // value can.
    Script([&] { invoker->StartCoroutine(S("WithValue")); });
    EXPECT_EQ(invoker->valueStarts, 0);
    // Read between the two refused starts, so that each can be seen to log once: the count is 1
    // here and 2 after the second.
    const size_t refusalsOfNameOnly = m_Log->CountMessage("Coroutine 'WithValue' couldn't be started!");
    Script([&] { invoker->StartCoroutine(S("WithValue"), Ref<System::Object>()); });
    EXPECT_EQ(invoker->valueStarts, 0);
    EXPECT_EQ(refusalsOfNameOnly, 1u);
    EXPECT_EQ(m_Log->CountMessage("Coroutine 'WithValue' couldn't be started!"), 2u);
    Script([&] { invoker->StartCoroutine(S("WithValue"), S("given")); });
    EXPECT_EQ(invoker->valueStarts, 1);
    // The value arrives in the method as a plain object and is cast back to a string to be
    // compared.
    EXPECT_EQ(Durnex::StringToUtf8(Durnex::As<System::String>(invoker->lastValue)), "given");

    Script([&] {
        // Ends the WithValue coroutine started above, so that the single coroutine counted below
        // can only be Counting.
        invoker->StopAllCoroutines();
        invoker->StartCoroutine(S("Counting"));
        // Unknown, null and empty names stop nothing; an empty name starts nothing.
        invoker->StopCoroutine(S("Nope"));
        invoker->StopCoroutine(Ref<System::String>());
        invoker->StopCoroutine(S(""));
        invoker->StartCoroutine(S(""));
    });
    const ::DurnexBehaviour* native = Native<::DurnexBehaviour>(invoker);
    EXPECT_EQ(native->GetCoroutines().Count(), 1u);
    // The first step ran during StartCoroutine itself; no pass of delayed calls has happened yet.
    EXPECT_EQ(invoker->steps, 1);
    Script([&] { invoker->StopCoroutine(S("Counting")); });
    EXPECT_TRUE(native->GetCoroutines().IsEmpty());
    // Runs whatever the stopped coroutine may have left in the queue, so a forgotten continuation
    // would raise `steps` to 2.
    RunDelayedCalls();
    EXPECT_EQ(invoker->steps, 1) << "a stopped coroutine takes no further step";

    Ref<System::Object> enumerator(invoker->Counting().Object());
    Script([&] {
        // The very same enumerator object is passed to start and stop, which is how the coroutine
        // is found when no name was given.
        invoker->StartCoroutine(enumerator);
        invoker->StopCoroutine(enumerator);
    });
    EXPECT_TRUE(native->GetCoroutines().IsEmpty());
}
// A coroutine started and stopped by its name reads the name where it
// stands: once the first start has filled the caches, doing it again takes
// no engine heap block.
TEST_F(DurnexBehaviourScriptCallTest, StartingAndStoppingByNameTakesNoEngineHeapBlock)
{
    Ref<Invoker> invoker = NewInvoker("Runner");
    const ::DurnexBehaviour* native = Native<::DurnexBehaviour>(invoker);
    // Created once before measuring, since a new string for each call could add to the cost.
    Ref<System::String> name = S("Counting");
    Script([&] {
        // This first round fills the caches. The readings below must come after it, or the blocks
        // taken once for the caches would count as well.
        invoker->StartCoroutine(name);
        invoker->StopCoroutine(name);
    });
    ASSERT_TRUE(native->GetCoroutines().IsEmpty());
    const int stepsBefore = invoker->steps;
    const uint64_t blocksBefore = GetThreadHeapAllocationCount();
    // Start and stop both lie between the two readings of the counter, and so does everything else
    // placed there: a line added in between must take no engine heap block either.
    Script([&] { invoker->StartCoroutine(name); });
    EXPECT_EQ(native->GetCoroutines().Count(), 1u);
    Script([&] { invoker->StopCoroutine(name); });
    EXPECT_EQ(GetThreadHeapAllocationCount(), blocksBefore);
    EXPECT_TRUE(native->GetCoroutines().IsEmpty());
    // One more step proves that the measured start really ran the body, so the unchanged block
    // count is not that of a start that did nothing.
    EXPECT_EQ(invoker->steps, stepsBefore + 1);
}
} // namespace DurnexBehaviourScriptCallTests
