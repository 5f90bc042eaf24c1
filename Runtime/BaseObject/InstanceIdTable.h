#pragma once
#include <cstddef>
#include "Runtime/BaseObject/BaseObjectTypes.h"
#include "Runtime/Core/Threads.h"

class Object;

// The table from instance id to live object, guarded by one recursive lock.
// The loading thread creates objects while it reads files, and an insertion
// may grow the table, so every thread takes the lock to change or walk it.
// Lookups by id need no lock: they read a copy kept for them, which every
// change updates under the lock. Functions named ...Unlocked are for callers
// that already hold it.
namespace InstanceIdTableDetail
{
// Exists from static initialisation on, before the table itself. Writers
// and walks of the table take it; lookups read the live-object pages, which
// writers keep equal to the table under it. Taken once per object created
// or destroyed: inline, so that costs no call.
extern constinit LightMutex g_TableMutex;
}

inline void LockInstanceIdTable()
{
    InstanceIdTableDetail::g_TableMutex.Lock();
}

inline void UnlockInstanceIdTable()
{
    InstanceIdTableDetail::g_TableMutex.Unlock();
}

class InstanceIdTableLock
{
public:
    InstanceIdTableLock() { LockInstanceIdTable(); }
    ~InstanceIdTableLock() { UnlockInstanceIdTable(); }
    InstanceIdTableLock(const InstanceIdTableLock&) = delete;
    InstanceIdTableLock& operator=(const InstanceIdTableLock&) = delete;
};

class InstanceIdTable
{
public:
    // The caller holds the lock. Enters the object under its id, growing the
    // table when needed. Refused, with a logged error, for ids that cannot be
    // real (0, odd, the reserved keys) and for an id that is already taken,
    // which keeps the object it had.
    static bool Insert(Object* object);
    static bool InsertLocked(Object* object);
    // The caller holds the lock. Removes the object's id when the table maps
    // it to this object.
    static void Erase(Object* object);

    // The caller holds the lock. Visits every live object in bucket order.
    typedef void (*Visitor)(Object* object, void* userData);
    static void ForEach(Visitor visit, void* userData);

    static size_t Size();
    static size_t BucketCount();
};

// Never loads. Null for 0, the reserved keys and ids that are not alive.
Object* FindLiveObject(InstanceID id);
Object* FindLiveObjectUnlocked(InstanceID id);

// Starts fetching the table's bucket for the id, for an insertion coming
// soon (any thread; a hint only, nothing is read or changed).
void PrefetchInstanceIdSlot(InstanceID id);

// Once the global managers are loaded: run-time ids continue below -10000.
void RaiseInstanceIdCounterBarrier();

// The caller holds the lock. Sets to 0 every id of the array that is alive.
void ClearLiveInstanceIds(InstanceID* ids, size_t count);
