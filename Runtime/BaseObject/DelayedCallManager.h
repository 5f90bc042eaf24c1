#pragma once
#include <cstdint>
#include <set>
#include "Runtime/BaseObject/GameManager.h"
#include "Runtime/Core/Containers.h"

// The points of the frame at which a delayed call may run. A run of the
// manager is given a mask; a call takes part when its mode shares a bit
// with it.
enum DelayedCallMode : int32_t
{
    // After each fixed step (script FixedUpdate and the physics steps).
    RunAfterFixedStep = 1,
    // After the script Update pass, and again after the LateUpdate pass.
    RunAfterUpdate = 2,
    // Once per frame, after time and input, before the fixed steps.
    RunBeforeFixedSteps = 4,
    // No run point: holds the call back until the next frame, when queued
    // and at each repetition.
    NotBeforeNextFrame = 8,
    // At the end of loading a level and of loading the main data.
    RunAfterLevelLoad = 16,
    // After the cameras have rendered, before the frame is presented.
    RunEndOfFrame = 32,
};

typedef void (*DelayedCallback)(Object* object, void* userData);
typedef void (*DelayedCallCleanup)(void* userData);
// Non-zero when the call with this user data is to be cancelled.
typedef int (*DelayedCallPredicate)(void* userData, void* predicateArgument);

// One queued call.
struct DelayedCall
{
    // Due time on the game clock.
    float time;
    // Not run while the frame count is below it; -1 = no frame condition.
    int32_t firstFrame;
    // Seconds added to the time at each repetition.
    float repeatRate;
    bool repeat;
    void* userData;
    DelayedCallback callback;
    DelayedCallCleanup cleanup;
    InstanceID object;
    int32_t mode;
    // The manager's pass counter when queued: a run never runs what it queued.
    int32_t passStamp;
};

// Every call the engine has to make later: script Invoke and
// InvokeRepeating, coroutine steps, deferred starts, delayed destruction and
// the per-frame polling of web requests. A call belongs to an object by
// instance id; when the object is gone at a due run, only its cleanup runs.
// Main thread only.
class DelayedCallManager : public GlobalGameManager
{
    ORVEL_OBJECT_CLASS(DelayedCallManager, GlobalGameManager, 98)
    ORVEL_OBJECT_TRANSFERS()
public:
    DelayedCallManager(MemoryLabel label, ObjectCreationMode mode);
    // Runs the pending cleanups (ClearAll).
    ~DelayedCallManager() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    // Queues a call due `delay` seconds from now (a delay of exactly 0 counts
    // as -1: due at once; a repeating call is never due further back). It
    // never runs in the run that queued it. A call that cannot be queued (no
    // callback, a time that is not a number, a repeat rate that is not
    // finite) is refused with a logged error and its cleanup runs.
    void ScheduleDelayedCall(DelayedCallback callback, InstanceID object, void* userData, DelayedCallCleanup cleanup,
                             int32_t mode, float delay, float repeatRate);

    // Runs the due calls whose mode shares a bit with the mask. A repeating
    // call is queued again before its callback runs; a repetition whose time
    // does not move (a rate below the float's step at that time) waits for
    // the next run instead of following itself in this one. A callback may
    // run the manager again: that run walks on its own (and runs nothing it
    // or this run queued), then this one goes on with the calls it has left.
    virtual void Update(int32_t mask);

    // Removes every call of the object with this callback (and, when a
    // predicate is given, for which it answers non-zero), running their
    // cleanups. Safe from inside a callback, also for the running call.
    void CancelCalls(InstanceID object, DelayedCallback callback, DelayedCallPredicate predicate = nullptr,
                     void* predicateArgument = nullptr);
    // The same for calls whose callback is either of the two.
    void CancelCallsOfEither(InstanceID object, DelayedCallback callbackA, DelayedCallback callbackB);
    // Runs every pending cleanup in queue order, then empties the queue.
    void ClearAll();

    // Ordered by due time; records of equal time in queuing order.
    struct EarlierTime
    {
        bool operator()(const DelayedCall& a, const DelayedCall& b) const { return a.time < b.time; }
    };
    typedef std::multiset<DelayedCall, EarlierTime, LabelledAllocator<DelayedCall, kMemManager>> Queue;

    const Queue& GetQueue() const { return m_Queue; }
    int32_t GetPassCounter() const { return m_PassCounter; }

    // No fields beyond the manager's: its transfer body serves.

private:
    // Inserts after every record of equal time (so equal times keep their
    // queuing order); false when out of memory.
    bool Enqueue(const DelayedCall& call);
    // Frees the record, first moving the walk position on when it is there.
    void Remove(Queue::iterator record);
    // Records taken off the queue keep their storage here for the next call
    // queued: a coroutine that waits a frame at a time takes no heap block.
    static constexpr size_t kSpareRecords = 32;
    std::vector<Queue::node_type> m_SpareRecords;
    void RemoveMatching(InstanceID object, DelayedCallback callbackA, DelayedCallback callbackB,
                        DelayedCallPredicate predicate, void* predicateArgument);
    // The calls a removal took out, whose clean-ups run after its walk: kept
    // from one removal to the next (a coroutine stopped and started again
    // each frame takes no heap block). A removal made by a clean-up while
    // the list is in use lists its own.
    std::vector<DelayedCall> m_Removed;
    bool m_RemovedInUse = false;

    Queue m_Queue;
    // Where the running pass continues; the queue's end when none runs.
    Queue::iterator m_WalkPosition;
    // Where the passes that a callback's own run interrupted continue,
    // innermost last; kept valid through removals like m_WalkPosition.
    std::vector<Queue::iterator> m_OuterWalkPositions;
    int m_RunDepth = 0;
    int32_t m_PassCounter;
};

// The manager in its manager slot; null before it is created.
DelayedCallManager* GetDelayedCallManager();

// Queues the call on the manager in its slot; without one the call is
// refused with a logged error and its cleanup runs.
void ScheduleDelayedCall(DelayedCallback callback, InstanceID object, void* userData, DelayedCallCleanup cleanup,
                         int32_t mode, float delay, float repeatRate);

// Destroys the object after the delay (at the first run after fixed steps or
// after Update once it is due).
void DestroyObjectDelayed(Object* object, float delay);
void DestroyObjectDelayedCallback(Object* object, void* userData);
