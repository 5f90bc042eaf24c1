// Reading objects on the loading thread and handing them to the main thread.
#include <algorithm>
#include <chrono>
#include <thread>
#include "Platform/System/PlatformSystem.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Persistence/PersistentManager.h"

namespace
{
constexpr auto kIntegrationPollInterval = std::chrono::milliseconds(100);
// How long the waiting loading thread polls before it sleeps: a main thread
// that integrates a file in one step empties the list within about this,
// and a sleeping thread takes tens of microseconds to wake.
constexpr double kIntegrationSpinSeconds = 0.002;

thread_local PersistentManager::IntegrationRequestListener t_IntegrationRequestListener = nullptr;
thread_local void* t_IntegrationRequestContext = nullptr;

// How far ahead of the entry being integrated its object and its bucket in
// the instance-id table are sent for: they were written on the loading
// thread's processor (or not touched for a while), and arrive while the
// entries before them are integrated.
constexpr size_t kObjectFetchAhead = 16;

// A block takes an id for every path id up to the highest, used or not, and
// its ids are never given out again: one damaged path id far past the rest
// would spend the ids every later file needs. Path ids run without gaps in
// the files the engine writes; a block with more unused ids than this is
// not made.
constexpr int64_t kMostUnusedIdsInBlock = 65536;

void FetchEntryTargets(const ThreadLoadedEntry& entry)
{
    if (entry.object != nullptr)
        PrefetchForWrite(entry.object);
    PrefetchInstanceIdSlot(entry.id);
}

// Reading the clock costs about as much as integrating a small object, so
// the step reads it only as often as the budget needs: it goes on unchecked
// for as many objects as, at the average so far, fill a quarter of what is
// left (at most 32: one hold of the locks enters them all), and checks
// after every object near the end.
size_t ObjectsToIntegrateUnchecked(double elapsed, size_t integrated, float budget)
{
    constexpr size_t kMostUnchecked = 32;
    const double perObject = elapsed / static_cast<double>(integrated);
    const double left = static_cast<double>(budget) - elapsed;
    if (perObject <= 0 || left <= 0)
        return perObject <= 0 && left > 0 ? 1 : 0;
    const double fitting = left / perObject / 4;
    return fitting >= static_cast<double>(kMostUnchecked) ? kMostUnchecked : static_cast<size_t>(fitting);
}
} // namespace

bool PersistentManager::ResolveFileOfId(InstanceID id, int& fileIndex, int32_t& pathId)
{
    return m_Remapper->InstanceIdToFileAndPathId(id, fileIndex, pathId) && OpenFileRecord(fileIndex) != nullptr;
}

void PersistentManager::RaiseThreadLoadsPending()
{
    // Stored only when it changes: its cache line is read by every frame's step.
    if (!m_ThreadLoadsPending.load(std::memory_order_relaxed))
        m_ThreadLoadsPending.store(true, std::memory_order_relaxed);
}

ThreadLoadedEntry* PersistentManager::AddThreadLoadedEntryLocked(InstanceID id)
{
    MutexLock integration(m_IntegrationLock);
    RaiseThreadLoadsPending();
    return &m_IntegrationList.Add(id);
}

namespace
{
Object* ReadOnLoadingThread(SerializedFile& file, int32_t pathId, InstanceID id, bool persistent, bool& typeTreeChanged)
{
    Object* object = nullptr;
    typeTreeChanged = false;
    // What the read logs reaches a script handler (one that takes any
    // thread) only once the reader is done writing into the object. The
    // object is in no id table yet: a handler cannot destroy it.
    ScriptLogCallbackHold readMayLog;
    file.ReadObject(pathId, id, kCreateOnLoadingThread, persistent, &typeTreeChanged, &object);
    if (object != nullptr)
        object->AfterRead();
    return object;
}

// The caller holds the integration lock. Once complete the main thread may
// take the entry over at any time.
void CompleteEntry(ThreadLoadedEntry& entry, Object* object, bool typeTreeChanged)
{
    entry.object = object;
    entry.typeTreeChanged = typeTreeChanged;
    entry.complete = true;
}
} // namespace

Object* PersistentManager::ReadIntoEntry(SerializedFile& file, int32_t pathId, InstanceID id, bool persistent,
                                         ThreadLoadedEntry& entry)
{
    // The entry's fields are written only by the thread that holds the main
    // lock; the integration lock makes them visible to the main thread.
    bool typeTreeChanged = false;
    Object* object = ReadOnLoadingThread(file, pathId, id, persistent, typeTreeChanged);
    MutexLock integration(m_IntegrationLock);
    CompleteEntry(entry, object, typeTreeChanged);
    return object;
}

bool PersistentManager::IsInLoadingSet(InstanceID id)
{
    // Only a holder of the main lock changes the set, and the caller holds it.
    // Asked for every object of a file loaded whole, while the set is mostly
    // empty: that answer needs no hash.
    return !m_LoadingSet.empty() && m_LoadingSet.count(id) != 0;
}

void PersistentManager::ClearLoadingSet()
{
    MutexLock integration(m_IntegrationLock);
    m_LoadingSet.clear();
    NotifyIfIntegrationEmpty();
}

Object* PersistentManager::LoadObjectOnLoadingThread(InstanceID id)
{
    MutexLock lock(m_MainLock);
    {
        MutexLock integration(m_IntegrationLock);
        if (const ThreadLoadedEntry* parked = m_IntegrationList.Find(id))
            return parked->object;
        // The caller looked in the id table before it got here; the main
        // thread may have taken the parked object over since (off the list
        // and into the table under this lock). A second copy read now would
        // be destroyed at its integration while the caller still holds it.
        if (Object* live = FindLiveObject(id))
            return live;
    }
    int fileIndex = -1;
    int32_t pathId = 0;
    if (!ResolveFileOfId(id, fileIndex, pathId))
        return nullptr;
    SerializedFile& file = *OpenFileRecord(fileIndex);
    const bool persistent = !m_Remapper->IsInPreallocatedRange(id);

    m_ActiveFiles.push_back(fileIndex);
    ThreadLoadedEntry* entry = AddThreadLoadedEntryLocked(id);
    {
        MutexLock integration(m_IntegrationLock);
        m_LoadingSet.insert(id);
        RaiseThreadLoadsPending();
    }
    Object* object = ReadIntoEntry(file, pathId, id, persistent, *entry);
    m_ActiveFiles.pop_back();
    return object;
}

void PersistentManager::LoadObjectsOnLoadingThread(const InstanceID* ids, int count, LoadProgress* progress)
{
    if (count <= 0 || ids == nullptr)
        return;
    MutexLock lock(m_MainLock);
    std::vector<InstanceID> wanted(ids, ids + count);
    FilterAlreadyLoaded(wanted.data(), count);
    for (InstanceID id : wanted)
    {
        int fileIndex = -1;
        int32_t pathId = 0;
        // The list comes from file data and may name an object twice: a
        // second copy would be refused (and freed) when the batch integrates.
        if (id == 0 || IsInLoadingSet(id) || IsParked(id) || !ResolveFileOfId(id, fileIndex, pathId))
        {
            StepProgress(progress);
            continue;
        }
        SerializedFile& file = *OpenFileRecord(fileIndex);
        m_ActiveFiles.push_back(fileIndex);
        ThreadLoadedEntry* entry = AddThreadLoadedEntryLocked(id);
        ReadIntoEntry(file, pathId, id, true, *entry);
        m_ActiveFiles.pop_back();
        StepProgress(progress);
    }
    ClearLoadingSet();
}

bool PersistentManager::LoadFileOnLoadingThread(const std::string& path, std::vector<int32_t>& pathIds,
                                                std::vector<InstanceID>& ids, int count, bool preallocate,
                                                LoadProgress* progress)
{
    MutexLock lock(m_MainLock);
    const int fileIndex = PathToIndex(path, true);
    SerializedFile* file = fileIndex == -1 ? nullptr : GetFileRecord(fileIndex);
    if (file == nullptr)
        return true;

    if (count == -1)
    {
        pathIds.clear();
        file->ListLoadablePathIds(pathIds);
        count = static_cast<int>(pathIds.size());
        if (progress != nullptr)
            progress->total += static_cast<float>(count);
    }
    count = std::clamp(count, 0, static_cast<int>(pathIds.size()));
    ids.assign(static_cast<size_t>(count), 0);

    if (preallocate)
    {
        int32_t highest = 0;
        bool negative = false;
        for (int i = 0; i < count; ++i)
        {
            highest = std::max(highest, pathIds[static_cast<size_t>(i)]);
            negative = negative || pathIds[static_cast<size_t>(i)] < 0;
        }
        // A block running past the largest id would wrap into ids that name
        // other objects; such a file, or one whose path ids lie far apart,
        // gets its ids one by one instead.
        const bool sparse = static_cast<int64_t>(highest) - count > kMostUnusedIdsInBlock;
        if (negative || sparse || !m_Remapper->SetPreallocatedRange(fileIndex, highest))
        {
            ErrorString(FormatString("The path ids of '%s' (up to %d, for %d objects) do not fit one block of instance "
                                     "ids; its objects get their ids one by one",
                                     path.c_str(), highest, count));
            preallocate = false;
            // A script handler of the message (one that takes any thread)
            // may have unloaded the file: it is looked up again, opened anew
            // if need be.
            file = OpenFileRecord(fileIndex);
            if (file == nullptr)
                return true;
        }
    }
    m_Remapper->FileAndPathIdsToInstanceIds(fileIndex, pathIds.data(), ids.data(), static_cast<size_t>(count));
    if (!preallocate)
        FilterAlreadyLoaded(ids.data(), count);

    {
        MutexLock integration(m_IntegrationLock);
        m_IntegrationList.Reserve(static_cast<size_t>(count));
        RaiseThreadLoadsPending();
    }
    // The next object to read at or after `from`: ids that are 0 or already
    // being loaded (a reference read meanwhile may have loaded one) only
    // count as done. Asked after the read before it, as those reads decide.
    const auto nextToRead = [&](int from) {
        while (from < count && (ids[static_cast<size_t>(from)] == 0 || IsInLoadingSet(ids[static_cast<size_t>(from)])))
        {
            StepProgress(progress);
            ++from;
        }
        return from;
    };
    m_ActiveFiles.push_back(fileIndex);
    int i = nextToRead(0);
    ThreadLoadedEntry* entry = i < count ? AddThreadLoadedEntryLocked(ids[static_cast<size_t>(i)]) : nullptr;
    while (entry != nullptr)
    {
        bool typeTreeChanged = false;
        Object* object =
            ReadOnLoadingThread(*file, pathIds[static_cast<size_t>(i)], ids[static_cast<size_t>(i)], !preallocate, typeTreeChanged);
        StepProgress(progress);
        const int next = nextToRead(i + 1);
        {
            // One hold of the lock both completes this object and parks the
            // next, before its read starts.
            MutexLock integration(m_IntegrationLock);
            CompleteEntry(*entry, object, typeTreeChanged);
            entry = next < count ? &m_IntegrationList.Add(ids[static_cast<size_t>(next)]) : nullptr;
        }
        i = next;
    }
    m_ActiveFiles.pop_back();
    ClearLoadingSet();
    if (preallocate)
        m_Remapper->ClearPreallocatedRange();
    return false;
}

void PersistentManager::NotifyIfIntegrationEmpty()
{
    if (!m_IntegrationList.Empty())
        return;
    if (m_LoadingSet.empty())
        m_ThreadLoadsPending.store(false, std::memory_order_release);
    std::lock_guard<std::mutex> guard(m_EmptiedMutex);
    m_Emptied.notify_all();
}

void PersistentManager::SetIntegrationRequestListener(IntegrationRequestListener listener, void* context)
{
    t_IntegrationRequestListener = listener;
    t_IntegrationRequestContext = context;
}

bool PersistentManager::PollUntilThreadLoadsDone(double seconds)
{
    if (!SpinningHelps())
        return false;
    const double end = GetMonotonicSeconds() + seconds;
    do
    {
        if (!m_ThreadLoadsPending.load(std::memory_order_acquire))
            return true;
        PauseBetweenPolls();
        // The main thread may be waiting for this processor (a busy machine).
        std::this_thread::yield();
    } while (GetMonotonicSeconds() < end);
    return false;
}

void PersistentManager::WaitForIntegration()
{
    bool first = true;
    for (;;)
    {
        std::unique_lock<std::mutex> guard;
        {
            MutexLock integration(m_IntegrationLock);
            if (m_IntegrationList.Empty())
            {
                m_IntegrationAllowed = false;
                return;
            }
            // Taken before the integration lock is let go: the main thread
            // signals an emptied list under both, so the signal cannot fall
            // between this look and the wait (which would sleep a whole poll).
            guard = std::unique_lock<std::mutex>(m_EmptiedMutex);
        }
        if (first)
        {
            // Raised once this thread has let go of the lock the main
            // thread's integration step tries to take (and gives up on when
            // busy). Every later look at the list is made under that lock,
            // with the signal's mutex taken before it is let go, so an
            // emptied list is either seen or signalled to the wait.
            m_IntegrationAllowed = true;
            // Told while the signal's mutex is held: the step needs only the
            // integration lock until the list is empty.
            if (t_IntegrationRequestListener != nullptr)
                t_IntegrationRequestListener(t_IntegrationRequestContext);
            first = false;
            // Polled without the signal's mutex, which the main thread
            // takes to signal; the next look under the lock decides. (The
            // flag stays up while another thread's read is in the loading
            // set: then the poll runs out and the wait below takes over.)
            guard.unlock();
            PollUntilThreadLoadsDone(kIntegrationSpinSeconds);
            continue;
        }
        m_Emptied.wait_for(guard, kIntegrationPollInterval);
    }
}

bool PersistentManager::EnterIntoIdTable(Object* object, std::vector<Object*>& refused)
{
    if (object == nullptr || InstanceIdTable::InsertLocked(object))
        return object != nullptr;
    // Another object took the id meanwhile (or damaged data listed the same
    // object twice): two objects must never share one. The table has logged
    // the refusal.
    refused.push_back(object);
    return false;
}

void PersistentManager::FreeRefusedObjects(const std::vector<Object*>& refused)
{
    // The object read last has no other owner. Its destructor runs outside
    // the locks, as any code that may destroy a file's object must.
    for (Object* object : refused)
        Object::DestructAndFree(object);
}

Object* PersistentManager::FinishEntryAndUnlock(ThreadLoadedEntry entry)
{
    std::vector<Object*> refused;
    bool entered;
    {
        // What the table logs reaches a script handler once the lock is let go.
        ScriptLogCallbackHold refusalMayLog;
        entered = EnterIntoIdTable(entry.object, refused);
        NotifyIfIntegrationEmpty();
        m_IntegrationLock.Unlock();
    }
    FreeRefusedObjects(refused);
    // Outside the integration lock: a check may load objects, which takes the main lock.
    return entered ? m_LoadedObjects.Add(*entry.object, kAwakeIntegrated) : nullptr;
}

Object* PersistentManager::ActivateThreadLoadedObject(InstanceID id)
{
    m_IntegrationLock.Lock();
    ThreadLoadedEntry* found = m_IntegrationList.Find(id);
    if (found == nullptr)
    {
        m_IntegrationLock.Unlock();
        return nullptr;
    }
    if (!found->complete)
    {
        // Said once the lock is let go: the loading thread reading the object
        // holds the main lock and waits for this one, and a script handler
        // of the message may destroy a file's object, which takes the main lock.
        m_IntegrationLock.Unlock();
        ErrorString("Internal thread activation error. Activating object that has not been fully thread loaded.");
        return nullptr;
    }
    const ThreadLoadedEntry entry = *found;
    m_IntegrationList.Take(id);
    return FinishEntryAndUnlock(entry);
}

void PersistentManager::FinishBatchAndUnlock()
{
    m_IntegratedObjects.clear();
    std::vector<Object*> refused;
    {
        // What the table logs of a refusal reaches a script handler once
        // both locks are let go: a handler may destroy a file's object, which
        // takes the main lock, and a loading thread holding that may be
        // waiting for either of them.
        ScriptLogCallbackHold refusalMayLog;
        // The objects and their buckets in the table were sent for as the
        // entries came near the front (see IntegrateThreadedObjects).
        {
            // One hold of the table's lock enters the whole batch.
            InstanceIdTableLock table;
            for (const ThreadLoadedEntry& entry : m_IntegrationBatch)
            {
                if (entry.object == nullptr)
                    continue;
                if (InstanceIdTable::Insert(entry.object))
                    m_IntegratedObjects.push_back(entry.object);
                else
                    refused.push_back(entry.object);
            }
        }
        NotifyIfIntegrationEmpty();
        m_IntegrationLock.Unlock();
    }
    // As EnterIntoIdTable: the table has logged the refusal.
    FreeRefusedObjects(refused);
    // Outside the integration lock: a check may load objects, which takes the
    // main lock. The batch is checked as a whole before any of it wakes.
    m_LoadedObjects.Add(m_IntegratedObjects.data(), m_IntegratedObjects.size(), kAwakeIntegrated);
}

bool PersistentManager::NothingParkedOrBeingRead() const
{
    // Raised under the integration lock before the first entry is parked,
    // and before a waiting loading thread raises the allowed flag.
    return !m_ThreadLoadsPending.load(std::memory_order_acquire);
}

void PersistentManager::IntegrateThreadedObjects(float seconds)
{
    // Once the list has emptied the flag stays up until the waiting thread
    // looks again, under the lock: steps that keep taking the lock meanwhile
    // only delay that look.
    if (!m_IntegrationAllowed || NothingParkedOrBeingRead() || !m_IntegrationLock.TryLock())
        return;
    if (m_IntegrationList.Empty())
    {
        m_IntegrationLock.Unlock();
        return;
    }
    // The objects of the first entries, before the first of them is taken.
    for (size_t place = 0; place < kObjectFetchAhead; ++place)
    {
        if (const ThreadLoadedEntry* ahead = m_IntegrationList.EntryAhead(place))
            FetchEntryTargets(*ahead);
    }
    const double start = GetMonotonicSeconds();
    size_t integrated = 0;
    // Objects integrated before the clock is read again: the first alone,
    // then as many as the budget left allows, in one hold of the locks.
    size_t batchSize = 1;
    for (;;)
    {
        ThreadLoadedEntry& first = m_IntegrationList.Front();
        if (!first.complete)
        {
            // Said once the lock is let go, as in ActivateThreadLoadedObject.
            m_IntegrationLock.Unlock();
            ErrorString("Stalling Integration because ThreadAwake for object is not completed");
            return;
        }
        // Taken in list order, up to the first entry still being read (which
        // the next look at the front reports).
        m_IntegrationBatch.clear();
        const size_t taken = m_IntegrationList.TakeCompleteFront(
            batchSize, [this](const ThreadLoadedEntry& entry) { m_IntegrationBatch.push_back(entry); });
        // The entries that have moved up into the window sent for ahead (read
        // under the integration lock, which every write to an entry holds).
        const size_t firstMovedUp = taken < kObjectFetchAhead ? kObjectFetchAhead - taken : 0;
        for (size_t place = firstMovedUp; place < kObjectFetchAhead; ++place)
        {
            if (const ThreadLoadedEntry* ahead = m_IntegrationList.EntryAhead(place))
                FetchEntryTargets(*ahead);
        }
        integrated += m_IntegrationBatch.size();
        FinishBatchAndUnlock();

        if (!m_IntegrationAllowed || !m_IntegrationLock.TryLock())
            return;
        if (m_IntegrationList.Empty())
        {
            m_IntegrationLock.Unlock();
            return;
        }
        const double elapsed = GetMonotonicSeconds() - start;
        if (elapsed > static_cast<double>(seconds))
        {
            m_IntegrationLock.Unlock();
            return;
        }
        batchSize = 1 + ObjectsToIntegrateUnchecked(elapsed, integrated, seconds);
    }
}

void PersistentManager::ExtractIntegrationQueue(AwakeAfterLoadQueue& queue)
{
    ExtractIntegrationQueue(queue, true);
}

void PersistentManager::ExtractIntegrationQueueUnregistered(AwakeAfterLoadQueue& queue)
{
    ExtractIntegrationQueue(queue, false);
}

void PersistentManager::ExtractIntegrationQueue(AwakeAfterLoadQueue& queue, bool enterIntoIdTable)
{
    std::vector<Object*> refused;
    {
        // Let go of after the lock (declared first): what the table logs of
        // a refusal reaches a script handler then, as in FinishBatchAndUnlock.
        ScriptLogCallbackHold refusalMayLog;
        MutexLock integration(m_IntegrationLock);
        queue.Reserve(m_IntegrationList.Size());
        m_IntegrationList.TakeWhere([&](ThreadLoadedEntry& entry) {
            // An entry still being read belongs to the loading thread, which
            // writes to it when the read ends: it stays for a later pass.
            if (!entry.complete)
                return false;
            // An object the file names but that could not be made or read
            // has no entry to wake: it was reported when its read failed.
            if (entry.object == nullptr)
                return true;
            if (!enterIntoIdTable || EnterIntoIdTable(entry.object, refused))
                queue.Add(*entry.object);
            return true;
        });
        NotifyIfIntegrationEmpty();
    }
    FreeRefusedObjects(refused);
}

void PersistentManager::AwakeIntegrationQueue(AwakeAfterLoadQueue& queue)
{
    m_LoadedObjects.CheckAndAwake(queue, kAwakeIntegrated);
}

void PersistentManager::IntegrateAllThreadedObjects()
{
    AwakeAfterLoadQueue queue(kMemTempAlloc);
    ExtractIntegrationQueue(queue);
    queue.RegisterAllObjects();
    AwakeIntegrationQueue(queue);
}

bool PersistentManager::HasPendingIntegration()
{
    if (NothingParkedOrBeingRead())
        return false;
    MutexLock integration(m_IntegrationLock);
    return !m_IntegrationList.Empty();
}

Object* PersistentManager::FindThreadLoadedObject(InstanceID id)
{
    MutexLock integration(m_IntegrationLock);
    const ThreadLoadedEntry* found = m_IntegrationList.Find(id);
    return found != nullptr ? found->object : nullptr;
}

bool PersistentManager::IsParked(InstanceID id)
{
    MutexLock integration(m_IntegrationLock);
    return m_IntegrationList.Contains(id);
}

bool PersistentManager::IsThreadLoadingObject(InstanceID id)
{
    MutexLock integration(m_IntegrationLock);
    return m_IntegrationList.Contains(id) || m_LoadingSet.count(id) != 0;
}

void PersistentManager::FilterAlreadyLoaded(InstanceID* ids, int count)
{
    if (ids == nullptr || count <= 0)
        return;
    {
        MutexLock integration(m_IntegrationLock);
        for (int i = 0; i < count; ++i)
        {
            if (m_IntegrationList.Contains(ids[i]))
                ids[i] = 0;
        }
    }
    InstanceIdTableLock table;
    ClearLiveInstanceIds(ids, static_cast<size_t>(count));
}
