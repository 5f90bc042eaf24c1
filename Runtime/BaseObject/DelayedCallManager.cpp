#include "Runtime/BaseObject/DelayedCallManager.h"
#include <cmath>
#include <iterator>
#include <new>
#include <utility>
#include <vector>
#include "Runtime/BaseObject/ClassCallbacks.h"
#include "Runtime/BaseObject/GameObjectUtility.h"
#include "Runtime/BaseObject/InstanceIdTable.h"
#include "Runtime/BaseObject/TimeSource.h"
#include "Runtime/Core/Utilities.h"

namespace
{
// Where a call with no delay is due: before now, so that it runs at once.
constexpr double kDueAtOnceOffset = -1.0;

// The counters are signed 32-bit but must wrap rather than overflow.
int32_t WrappingIncrement(int32_t value)
{
    return static_cast<int32_t>(static_cast<uint32_t>(value) + 1u);
}

void RunCleanup(const DelayedCall& call)
{
    if (call.cleanup != nullptr && call.userData != nullptr)
        call.cleanup(call.userData);
}
} // namespace

DelayedCallManager::DelayedCallManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_WalkPosition(m_Queue.end()), m_PassCounter(0)
{
}

DelayedCallManager::~DelayedCallManager()
{
    ClearAll();
}

void DelayedCallManager::RegisterClass()
{
    RegisterObjectClass<DelayedCallManager>(&ProduceObject<DelayedCallManager>, false);
}

void DelayedCallManager::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &DelayedCallManager::RegisterClass, nullptr, nullptr, nullptr);
}

bool DelayedCallManager::Enqueue(const DelayedCall& call)
{
    try
    {
        if (m_SpareRecords.empty())
        {
            m_Queue.insert(call);
            return true;
        }
        // After every record of equal time, as a plain insert.
        Queue::node_type record = std::move(m_SpareRecords.back());
        m_SpareRecords.pop_back();
        record.value() = call;
        m_Queue.insert(std::move(record));
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

void DelayedCallManager::Remove(Queue::iterator record)
{
    if (record == m_WalkPosition)
        ++m_WalkPosition;
    for (Queue::iterator& outer : m_OuterWalkPositions)
    {
        if (outer == record)
            ++outer;
    }
    if (m_SpareRecords.size() < kSpareRecords)
        m_SpareRecords.push_back(m_Queue.extract(record));
    else
        m_Queue.erase(record);
}

void DelayedCallManager::ScheduleDelayedCall(DelayedCallback callback, InstanceID object, void* userData,
                                             DelayedCallCleanup cleanup, int32_t mode, float delay, float repeatRate)
{
    // A repeating call from further back than a call due at once would catch
    // up its whole backlog in its first run: two such calls taking turns run
    // tens of millions of times in one frame.
    double offset = delay == 0.0f ? kDueAtOnceOffset : static_cast<double>(delay);
    if (repeatRate != 0.0f && offset < kDueAtOnceOffset)
        offset = kDueAtOnceOffset;
    DelayedCall call;
    call.time = static_cast<float>(GetActiveClockTime() + offset);
    call.firstFrame = (mode & NotBeforeNextFrame) != 0 ? WrappingIncrement(GetActiveFrameCount()) : -1;
    call.repeatRate = repeatRate;
    call.repeat = repeatRate != 0.0f;
    call.userData = userData;
    call.callback = callback;
    call.cleanup = cleanup;
    call.object = object;
    call.mode = mode;
    call.passStamp = m_PassCounter;

    // A time that is not a number would break the queue's order, and so
    // would an infinite repeat rate added to an infinite time.
    const char* refusal = nullptr;
    if (callback == nullptr)
        refusal = "it has no callback";
    else if (std::isnan(call.time))
        refusal = "its due time is not a number";
    else if (!std::isfinite(repeatRate))
        refusal = "its repeat rate is not a finite number";
    if (refusal == nullptr && !Enqueue(call))
        refusal = "there is no memory for it";
    if (refusal != nullptr)
    {
        ErrorStringObject(FormatString("A delayed call was not queued: %s (delay %g, repeat rate %g).", refusal,
                                       static_cast<double>(delay), static_cast<double>(repeatRate)),
                          object);
        RunCleanup(call);
    }
}

void DelayedCallManager::Update(int32_t mask)
{
    // The clock stays as read for the whole run, whatever the callbacks do.
    const float now = static_cast<float>(GetActiveClockTime());
    const int32_t frameCount = GetActiveFrameCount();
    m_PassCounter = WrappingIncrement(m_PassCounter);
    const int32_t pass = m_PassCounter;

    // Run from a callback: the interrupted walk goes on where it was once
    // this one is done. Without room to keep its place it ends with this one.
    bool keptOuterWalk = false;
    if (m_RunDepth > 0)
    {
        try
        {
            m_OuterWalkPositions.push_back(m_WalkPosition);
            keptOuterWalk = true;
        }
        catch (const std::bad_alloc&)
        {
        }
    }
    ++m_RunDepth;

    Queue::iterator record = m_Queue.begin();
    while (record != m_Queue.end() && record->time <= now)
    {
        // Callbacks may cancel anything, this record and its successor
        // included; Remove keeps the walk position valid.
        m_WalkPosition = std::next(record);
        const DelayedCall& queued = *record;
        // Queued during this run, or during a run a callback of it made.
        const bool queuedInThisRun = static_cast<uint32_t>(queued.passStamp) - static_cast<uint32_t>(pass) <=
                                     static_cast<uint32_t>(m_PassCounter) - static_cast<uint32_t>(pass);
        if ((queued.mode & mask) == 0 || queuedInThisRun || queued.firstFrame > frameCount)
        {
            record = m_WalkPosition;
            continue;
        }

        const DelayedCall call = queued;
        Object* object = FindLiveObject(call.object);
        if (object == nullptr)
        {
            Remove(record);
            RunCleanup(call);
        }
        else if (call.repeat)
        {
            // The next occurrence is queued before the callback runs, so the
            // callback can cancel its own repetition.
            DelayedCall next = call;
            next.time = call.time + call.repeatRate;
            if ((call.mode & NotBeforeNextFrame) != 0)
                next.firstFrame = WrappingIncrement(frameCount);
            // A repetition that does not move the time (a rate below the
            // float's step at this time) would follow itself in this run
            // for ever; it waits for the next run instead.
            if (next.time == call.time)
                next.passStamp = m_PassCounter;
            const bool requeued = Enqueue(next);
            Remove(record);
            if (!requeued)
                ErrorStringObject("A repeating delayed call could not be queued again and runs for the last time.",
                                  call.object);
            call.callback(object, call.userData);
            if (!requeued)
                RunCleanup(call);
        }
        else
        {
            Remove(record);
            call.callback(object, call.userData);
            RunCleanup(call);
        }
        record = m_WalkPosition;
    }
    --m_RunDepth;
    if (keptOuterWalk)
    {
        m_WalkPosition = m_OuterWalkPositions.back();
        m_OuterWalkPositions.pop_back();
    }
    else
    {
        m_WalkPosition = m_Queue.end();
    }
}

void DelayedCallManager::RemoveMatching(InstanceID object, DelayedCallback callbackA, DelayedCallback callbackB,
                                        DelayedCallPredicate predicate, void* predicateArgument)
{
    // The cleanups run after the walk: a cleanup that cancels or queues
    // calls itself must not pull the walk's next record away.
    std::vector<DelayedCall> own;
    const bool shared = !m_RemovedInUse;
    std::vector<DelayedCall>& removed = shared ? m_Removed : own;
    m_RemovedInUse = true;
    for (Queue::iterator record = m_Queue.begin(); record != m_Queue.end();)
    {
        const DelayedCall& call = *record;
        const bool matches = call.object == object && (call.callback == callbackA || call.callback == callbackB) &&
                             (predicate == nullptr || predicate(call.userData, predicateArgument) != 0);
        Queue::iterator next = std::next(record);
        if (matches)
        {
            if (call.cleanup != nullptr && call.userData != nullptr)
                removed.push_back(call);
            Remove(record);
        }
        record = next;
    }
    // A clean-up that removes calls itself lists them apart: this list
    // stays as it is while its clean-ups run.
    for (const DelayedCall& call : removed)
        RunCleanup(call);
    removed.clear();
    if (shared)
        m_RemovedInUse = false;
}

void DelayedCallManager::CancelCalls(InstanceID object, DelayedCallback callback, DelayedCallPredicate predicate,
                                     void* predicateArgument)
{
    RemoveMatching(object, callback, callback, predicate, predicateArgument);
}

void DelayedCallManager::CancelCallsOfEither(InstanceID object, DelayedCallback callbackA, DelayedCallback callbackB)
{
    RemoveMatching(object, callbackA, callbackB, nullptr, nullptr);
}

void DelayedCallManager::ClearAll()
{
    // Taken out first: a cleanup may queue or cancel calls, which then meet
    // the (new, empty) queue instead of the one being cleared. A running
    // pass stops at once.
    Queue cleared;
    cleared.swap(m_Queue);
    m_WalkPosition = m_Queue.end();
    for (Queue::iterator& outer : m_OuterWalkPositions)
        outer = m_Queue.end();
    for (const DelayedCall& call : cleared)
        RunCleanup(call);
}

DelayedCallManager* GetDelayedCallManager()
{
    return static_cast<DelayedCallManager*>(ManagerSlotAt(kDelayedCallManagerSlot));
}

void ScheduleDelayedCall(DelayedCallback callback, InstanceID object, void* userData, DelayedCallCleanup cleanup,
                         int32_t mode, float delay, float repeatRate)
{
    DelayedCallManager* manager = GetDelayedCallManager();
    if (manager == nullptr)
    {
        ErrorStringObject("A delayed call was not queued: there is no DelayedCallManager.", object);
        if (cleanup != nullptr && userData != nullptr)
            cleanup(userData);
        return;
    }
    manager->ScheduleDelayedCall(callback, object, userData, cleanup, mode, delay, repeatRate);
}

void DestroyObjectDelayedCallback(Object* object, void* userData)
{
    // With the object model's rules: a game object takes its components and
    // children along, a component leaves its game object.
    DestroyObjectImmediate(object);
}

void DestroyObjectDelayed(Object* object, float delay)
{
    ORVEL_GUARD(object != nullptr, "DestroyObjectDelayed: the object is null.");
    ScheduleDelayedCall(&DestroyObjectDelayedCallback, object->GetInstanceID(), nullptr, nullptr,
                        RunAfterFixedStep | RunAfterUpdate, delay, 0.0f);
}
