// Stepping a script coroutine: MoveNext, then the yielded value decides
// when the next step runs; the delayed-call passes, an operation's
// completion or another coroutine's end bring it back.
#include "Runtime/Durnex/Coroutine.h"
#include <atomic>
#include <mutex>
#include <new>
#include "Platform/ScriptRuntime/StaticDataExclusion.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Durnex/CommonScriptClasses.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/ScriptExceptionLogging.h"
#include "Runtime/Durnex/ScriptingRuntimeCoroutines.h"
#include "Runtime/Durnex/ScriptingInvocation.h"
#include "Runtime/Durnex/ScriptingManager.h"
#include "Runtime/Durnex/ScriptingManagerInternal.h"
#include "Runtime/BaseObject/Objects.h"

namespace
{
// After the Update pass of the next frame (or later, once due).
constexpr int32_t kNextFrameMode = NotBeforeNextFrame | RunAfterUpdate;
constexpr int32_t kFixedStepMode = RunAfterFixedStep;
constexpr int32_t kEndOfFrameMode = RunEndOfFrame;
// Due at once: the end of this frame.
constexpr float kEndOfFrameDelay = -1.0f;

// clang-format off
constexpr const char* kAlreadyWaitedFor = "Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can wait for another coroutine!";
constexpr const char* kOperationAlreadyYielded = "This asynchronous operation is already being yielded from another coroutine. An asynchronous operation can only be yielded once.";
// clang-format on

// The yield objects keep their one field right after the object header:
// the seconds of a wait, the native pointer of a handle or an operation.
template<class T>
T ReadFirstField(ScriptingObjectPtr object)
{
    T value;
    __builtin_memcpy(&value, reinterpret_cast<const uint8_t*>(object) + kScriptNativeRecordPtrOffset, sizeof(T));
    return value;
}

Coroutine::YieldedRequestWait g_YieldedRequestWait = nullptr;
DelayedCallback g_YieldedRequestPoll = nullptr;

bool IsOfClass(ScriptClass klass, ScriptClass expected)
{
    return expected != nullptr && ScriptClassDerivesFrom(klass, expected);
}

std::atomic<int32_t> s_LiveRecords{0};

// Records come from slabs of kSlabRecords that live as long as the process
// (a record may end while static storage is torn down), and an ended
// record waits for the next start: once the slabs cover the most
// coroutines alive at a time, starting one takes no heap block, so a script
// that starts coroutines now and then allocates nothing for their records in
// a steady frame. The first kReservedRecords sit in static storage: a done
// record stays while a script handle points at it, so a script that starts
// a coroutine at every animation holds a few dozen records until the
// collector finalizes their handles, and growing the first heap slab for
// them would fall into a frame of play. Past kMaxSlabs, records are single
// heap blocks. A spare record is marked unaddressable under the address
// sanitizer, which still sees a use of a record after it ended.
class RecordSlabs
{
public:
    // Raw memory for one record, or null when the heap has none.
    void* Take(bool& fromSlab)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (!m_ReserveHandedOut)
            AddReserve();
        if (m_SpareCount == 0 && m_SlabCount < kMaxSlabs)
            AddSlab();
        fromSlab = m_SpareCount != 0;
        if (!fromSlab)
            return ::operator new(sizeof(Coroutine), std::nothrow);
        void* record = m_Spares[--m_SpareCount];
        MarkInUse(record);
        return record;
    }

    // Takes back the raw memory of an ended record.
    void Give(void* record, bool fromSlab)
    {
        if (!fromSlab)
        {
            ::operator delete(record);
            return;
        }
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Spares[m_SpareCount++] = record;
        MarkSpare(record);
    }

private:
    static constexpr size_t kSlabRecords = 16;
    static constexpr size_t kMaxSlabs = 64;
    static constexpr size_t kReservedRecords = 64;

    // Handed out from the start of the records.
    void AddSpares(uint8_t* records, size_t count)
    {
        for (size_t i = count; i-- > 0;)
        {
            m_Spares[m_SpareCount++] = records + i * sizeof(Coroutine);
            MarkSpare(records + i * sizeof(Coroutine));
        }
    }

    void AddReserve()
    {
        m_ReserveHandedOut = true;
        AddSpares(m_Reserve, kReservedRecords);
    }

    void AddSlab()
    {
        auto* slab = static_cast<uint8_t*>(::operator new(kSlabRecords * sizeof(Coroutine), std::nothrow));
        if (slab == nullptr)
            return;
        m_Slabs[m_SlabCount++] = slab;
        AddSpares(slab, kSlabRecords);
    }

    static void MarkInUse(void* record) { UnpoisonMemoryRegion(record, sizeof(Coroutine)); }
    static void MarkSpare(void* record) { PoisonMemoryRegion(record, sizeof(Coroutine)); }

    std::mutex m_Lock;
    void* m_Slabs[kMaxSlabs] = {};
    size_t m_SlabCount = 0;
    void* m_Spares[kReservedRecords + kSlabRecords * kMaxSlabs] = {};
    size_t m_SpareCount = 0;
    bool m_ReserveHandedOut = false;
    alignas(Coroutine) uint8_t m_Reserve[kReservedRecords * sizeof(Coroutine)] = {};
};

constinit RecordSlabs s_RecordSlabs;
// The same records in the heap slabs are never scanned either: a record keeps
// its enumerator alive through enumeratorHandle, and the rest points at native
// records or at the slabs.
[[maybe_unused]] const bool s_RecordSlabsUnscanned =
    Durnex::ExcludeStaticDataFromCollection(&s_RecordSlabs, &s_RecordSlabs + 1);

InstanceID OwnerId(const Coroutine& coroutine)
{
    return coroutine.owner != nullptr ? coroutine.owner->GetInstanceID() : 0;
}
} // namespace

// ---- The list ------------------------------------------------------------------
void CoroutineListNode::RemoveFromList()
{
    if (next == nullptr)
        return;
    previous->next = next;
    next->previous = previous;
    previous = next = nullptr;
}

void CoroutineList::PushBack(Coroutine& coroutine)
{
    coroutine.RemoveFromList();
    coroutine.previous = m_Head.previous;
    coroutine.next = &m_Head;
    m_Head.previous->next = &coroutine;
    m_Head.previous = &coroutine;
}

Coroutine* CoroutineList::First() const
{
    return IsEmpty() ? nullptr : static_cast<Coroutine*>(m_Head.next);
}

Coroutine* CoroutineList::Next(const Coroutine& coroutine) const
{
    return coroutine.next == nullptr || coroutine.next == &m_Head ? nullptr : static_cast<Coroutine*>(coroutine.next);
}

size_t CoroutineList::Count() const
{
    size_t count = 0;
    for (const CoroutineListNode* node = m_Head.next; node != &m_Head; node = node->next)
        ++count;
    return count;
}

// ---- The record -------------------------------------------------------------------
Coroutine* Coroutine::Create(DurnexBehaviour* owner, ScriptingObjectPtr enumerator, ScriptMethodRef nameSource,
                             ScriptMethodRef moveNext, ScriptMethodRef current)
{
    bool fromSlab = false;
    void* memory = s_RecordSlabs.Take(fromSlab);
    if (memory == nullptr)
        return nullptr;
    Coroutine* coroutine = ::new (memory) Coroutine();
    coroutine->fromSlab = fromSlab ? 1 : 0;
    s_LiveRecords.fetch_add(1, std::memory_order_relaxed);
    coroutine->enumerator = enumerator;
    coroutine->enumeratorHandle = NewPinnedObjectHandle(enumerator);
    coroutine->nameSource = nameSource;
    coroutine->moveNext = moveNext;
    coroutine->current = current;
    coroutine->owner = owner;
    coroutine->referenceCount = 1;
    return coroutine;
}

void Coroutine::Free(Coroutine* coroutine)
{
    s_LiveRecords.fetch_sub(1, std::memory_order_relaxed);
    const bool fromSlab = coroutine->fromSlab != 0;
    coroutine->~Coroutine();
    s_RecordSlabs.Give(coroutine, fromSlab);
}

int32_t CountLiveCoroutineRecords()
{
    return s_LiveRecords.load(std::memory_order_relaxed);
}

const char* Coroutine::NameSourceName() const
{
    return nameSource.IsNull() ? nullptr : ScriptMethodName(nameSource);
}

void Coroutine::Run(Coroutine* coroutine)
{
    // A yield of a finished coroutine continues within this step: looped
    // rather than recursed, so that a long run of them keeps to one frame of
    // the stack.
    do
    {
        ++coroutine->referenceCount;
        bool more = false;
        bool raised = false;
        ScriptingExceptionPtr exception = nullptr;
        // Read before the step: a step that destroys or deactivates its
        // owner and then raises is still logged against that owner.
        const InstanceID ownerId = OwnerId(*coroutine);
        // An iterator method's enumerator answers unboxed: a coroutine
        // yielding null each frame then steps without allocating; any other
        // enumerator goes through the general call.
        if (MoveNextWithoutBoxing(coroutine->moveNext, coroutine->enumerator, &more, &exception))
        {
            raised = exception != nullptr;
            if (raised)
            {
                more = false;
                LogScriptException(exception, ownerId, nullptr);
            }
        }
        else
        {
            ScriptingInvocation moveNext(coroutine->moveNext);
            moveNext.target = coroutine->enumerator;
            moveNext.contextInstanceId = ownerId;
            moveNext.logException = true;
            more = moveNext.CallReturningBool();
            raised = moveNext.exception != nullptr;
        }

        const int32_t count = coroutine->referenceCount;
        Release(coroutine);
        // Nothing else held it (it is gone now), or it failed: it ends here.
        if (count == 1 || raised)
            return;

        if (!more)
        {
            if (Coroutine* waiter = coroutine->waiter)
            {
                waiter->waitingFor = nullptr;
                coroutine->waiter = nullptr;
                if (waiter->owner != nullptr)
                    Run(waiter);
                Release(waiter);
            }
            return;
        }
    } while (coroutine->owner != nullptr && coroutine->ProcessCurrent());
}

void Coroutine::SetYieldedRequestWait(YieldedRequestWait wait, DelayedCallback poll)
{
    g_YieldedRequestWait = wait;
    g_YieldedRequestPoll = poll;
}

DelayedCallback Coroutine::YieldedRequestPoll()
{
    return g_YieldedRequestPoll;
}

void Coroutine::QueueContinuation(int32_t mode, float delay)
{
    ScheduleDelayedCall(&Continue, OwnerId(*this), this, &Release, mode, delay, 0.0f);
}

bool Coroutine::ProcessCurrent()
{
    ScriptingInvocation getCurrent(current);
    getCurrent.target = enumerator;
    getCurrent.contextInstanceId = OwnerId(*this);
    getCurrent.logException = true;
    ScriptingObjectPtr yielded = getCurrent.Call();
    // A raising Current queues nothing: the coroutine ends with its last
    // reference.
    if (getCurrent.exception != nullptr)
        return false;

    const CommonScriptClasses* common = LoadedCommonScriptClasses();
    ScriptClass klass = ScriptObjectClass(yielded);
    if (yielded == nullptr || common == nullptr)
    {
        ++referenceCount;
        QueueContinuation(kNextFrameMode, 0.0f);
        return false;
    }

    if (IsOfClass(klass, common->waitForSeconds))
    {
        ++referenceCount;
        QueueContinuation(kNextFrameMode, ReadFirstField<float>(yielded));
        return false;
    }
    if (IsOfClass(klass, common->waitForFixedUpdate))
    {
        ++referenceCount;
        QueueContinuation(kFixedStepMode, 0.0f);
        return false;
    }
    if (IsOfClass(klass, common->waitForEndOfFrame))
    {
        ++referenceCount;
        QueueContinuation(kEndOfFrameMode, kEndOfFrameDelay);
        return false;
    }
    if (IsOfClass(klass, common->coroutine))
    {
        if (Coroutine* other = CoroutineFromHandle(yielded))
        {
            if (other->done)
                return true;
            if (other->waiter != nullptr)
            {
                LogMessage(kAlreadyWaitedFor, 0, "", 0, kLogModeLog, OwnerId(*this), 0);
                return false;
            }
            ++referenceCount;
            other->waiter = this;
            waitingFor = other;
            return false;
        }
    }
    else if (IsOfClass(klass, common->www) && g_YieldedRequestWait != nullptr)
    {
        ++referenceCount;
        if (g_YieldedRequestWait(yielded, &Continue, owner, this, &Release))
            return false;
        // A disposed request will never be done: nothing is queued, and the
        // coroutine ends with its last reference.
        --referenceCount;
        return false;
    }
    else if (IsOfClass(klass, common->asyncOperation))
    {
        if (AsyncOperation* yieldedOperation = ReadFirstField<AsyncOperation*>(yielded))
        {
            ++referenceCount;
            if (yieldedOperation->HasFinished())
            {
                QueueContinuation(kNextFrameMode, 0.0f);
            }
            else if (!yieldedOperation->HasCompletionCallback())
            {
                yieldedOperation->SetCompletionCallback(&Continue, owner, this, &Release);
                yieldedOperation->AddReference();
                // One kept at a time: an operation waited for earlier has
                // completed, and its reference would otherwise leak.
                if (operation != nullptr)
                    operation->RemoveReference();
                operation = yieldedOperation;
            }
            else
            {
                ErrorStringObject(kOperationAlreadyYielded, OwnerId(*this));
                QueueContinuation(kNextFrameMode, 0.0f);
            }
            return false;
        }
    }
    // Anything else, and handles or operations without a native side.
    ++referenceCount;
    QueueContinuation(kNextFrameMode, 0.0f);
    return false;
}

void Coroutine::Continue(Object* object, void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    if (coroutine != nullptr && coroutine->owner != nullptr && object == coroutine->owner)
        Run(coroutine);
    else
        ErrorString("Coroutine continue failure");
}

void Coroutine::Release(void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    if (coroutine == nullptr || --coroutine->referenceCount > 0)
        return;

    coroutine->done = 1;
    // A handle may outlive the behaviour; a done record never steps again.
    coroutine->owner = nullptr;
    // A waiter is released, not resumed: this one did not end normally.
    if (Coroutine* waiter = coroutine->waiter)
    {
        coroutine->waiter = nullptr;
        waiter->waitingFor = nullptr;
        Release(waiter);
    }
    if (Coroutine* awaited = coroutine->waitingFor)
    {
        awaited->waiter = nullptr;
        coroutine->waitingFor = nullptr;
    }
    coroutine->RemoveFromList();
    if (AsyncOperation* held = coroutine->operation)
    {
        if (held->GetCompletionUserData() == coroutine)
            held->ClearCompletionCallback();
        coroutine->operation = nullptr;
        held->RemoveReference();
    }
    FreeObjectHandle(coroutine->enumeratorHandle);
    coroutine->enumeratorHandle = 0;
    coroutine->enumerator = nullptr;
    if (!coroutine->handleHeld)
        Free(coroutine);
}

void Coroutine::Cleanup(Coroutine* coroutine)
{
    if (coroutine == nullptr)
        return;
    coroutine->RemoveFromList();
    coroutine->owner = nullptr;
    if (Coroutine* awaited = coroutine->waitingFor)
    {
        awaited->waiter = nullptr;
        coroutine->waitingFor = nullptr;
        Release(coroutine);
        return;
    }
    // Only a completion callback that is still set for this record holds a
    // reference; it is detached here so that the completion can neither
    // step the stopped coroutine nor drop that reference a second time. An
    // operation it waited for earlier holds none.
    if (AsyncOperation* held = coroutine->operation; held != nullptr && held->GetCompletionUserData() == coroutine)
    {
        held->ClearCompletionCallback();
        Release(coroutine);
    }
}

// ---- Script handles ------------------------------------------------------------------
ScriptingObjectPtr WrapCoroutineHandle(Coroutine* coroutine)
{
    if (coroutine == nullptr)
        return nullptr;
    const CommonScriptClasses* common = LoadedCommonScriptClasses();
    ScriptingObjectPtr handle = common != nullptr ? NewScriptObject(common->coroutine) : nullptr;
    if (handle == nullptr)
        return nullptr;
    coroutine->handleHeld = 1;
    __builtin_memcpy(reinterpret_cast<uint8_t*>(handle) + kScriptNativeRecordPtrOffset, &coroutine, sizeof(coroutine));
    return handle;
}

Coroutine* CoroutineFromHandle(ScriptingObjectPtr handle)
{
    return handle != nullptr ? ReadFirstField<Coroutine*>(handle) : nullptr;
}

void ReleaseCoroutineHandle(ScriptingObjectPtr handle)
{
    Coroutine* coroutine = CoroutineFromHandle(handle);
    if (coroutine == nullptr || !coroutine->handleHeld)
        return;
    // The handle no longer names the record: a running one frees itself
    // when it ends, a done one goes now.
    Coroutine* none = nullptr;
    __builtin_memcpy(reinterpret_cast<uint8_t*>(handle) + kScriptNativeRecordPtrOffset, &none, sizeof(none));
    if (coroutine->referenceCount > 0)
    {
        coroutine->handleHeld = 0;
        return;
    }
    if (coroutine->IsInList())
    {
        ErrorString("coroutine->IsInList()");
        coroutine->RemoveFromList();
    }
    Coroutine::Free(coroutine);
}
