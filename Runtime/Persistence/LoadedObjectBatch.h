#pragma once
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>
#include "Runtime/BaseObject/Objects.h"

class AwakeAfterLoadQueue;
class Object;

// Objects read from a file are repaired before anything uses them: each gets
// its CheckConsistency once, after its read and once its references can
// resolve, and only when every object of its batch has been checked does the
// batch wake (AwakeAfterLoad). A check may follow a reference and so load
// another object; that object joins the batch being checked instead of waking
// in the middle of it, so no object wakes next to an unchecked neighbour (a
// transform whose hierarchy loops, say). Objects loaded by a wake-up form a
// batch of their own.
//
// Main thread only, like every AwakeAfterLoad of a loaded object.
class LoadedObjectBatch
{
public:
    LoadedObjectBatch() = default;
    LoadedObjectBatch(const LoadedObjectBatch&) = delete;
    LoadedObjectBatch& operator=(const LoadedObjectBatch&) = delete;

    // The object is live in the instance-id table. It is checked and woken
    // with `awakeMode` now, or, while a batch is being checked, with that batch.
    // Returns the object, or null when a check or wake-up of its batch
    // destroyed it (then nothing may use the reference the caller holds).
    Object* Add(Object& object, AwakeMode awakeMode);
    // The same for an object read again from its file into itself. A batch
    // under way that holds it already (or a queue that wakes it) keeps this
    // load only: the object wakes once, after a check of what was read last.
    Object* AddReread(Object& object, AwakeMode awakeMode);
    // The same for several objects at once: all are checked before any wakes.
    void Add(Object* const* objects, size_t count, AwakeMode awakeMode);
    // A batch of objects already entered in the instance-id table: the queue's
    // objects are checked in the order they then wake, with any object those
    // checks load; then the queue wakes with `awakeMode`, then those objects.
    void CheckAndAwake(AwakeAfterLoadQueue& queue, AwakeMode awakeMode);

private:
    // One load of an object, numbered. A check or wake-up may unload an
    // object of the batch and load it again under its id, and the heap may
    // put the new object at the old one's address: neither the id nor the
    // address tells them apart, the number does. The batch checks and wakes
    // an object for its latest load only.
    struct Loaded
    {
        InstanceID id;
        Object* object;
        AwakeMode awakeMode;
        uint64_t load;
    };

    // A reread is always noted while a pass is under way: its object stays
    // where it was, under its id, and only the number tells its loads apart.
    Loaded Enter(Object& object, AwakeMode awakeMode, bool reread = false);
    Object* AddEntered(const Loaded& loaded);
    // The object while it is live and this is its latest load; else null.
    Object* Current(const Loaded& loaded) const;
    void BeginPass();
    void EndPass();

    // Checks every added object, the ones those checks add included, and
    // hands them back for waking; the batch is empty again afterwards.
    std::vector<Loaded> CheckAdded();
    void Awake(const std::vector<Loaded>& objects) const;
    void KeepStorage(std::vector<Loaded>& checked);

    std::vector<Loaded> m_Added;
    bool m_Checking = false;
    uint64_t m_Loads = 0;
    // Passes (checks and wake-ups of batches) under way, nested ones included.
    int m_Passes = 0;
    // Objects that left the id table when the outermost pass began: until
    // that changes no object of a batch can have been loaded anew, and
    // nothing is noted.
    uint64_t m_WithdrawalsAtStart = 0;
    // The latest load of each id loaded after an object left the id table
    // during the outermost pass, or read again during it.
    std::unordered_map<InstanceID, uint64_t> m_Reloads;
};
