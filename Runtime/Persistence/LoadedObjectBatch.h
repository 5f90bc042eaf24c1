#pragma once
#include <cstddef>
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
    // The same for several objects at once: all are checked before any wakes.
    void Add(Object* const* objects, size_t count, AwakeMode awakeMode);
    // A batch of objects already entered in the instance-id table: the queue's
    // objects are checked in the order they then wake, with any object those
    // checks load; then the queue wakes with `awakeMode`, then those objects.
    void CheckAndAwake(AwakeAfterLoadQueue& queue, AwakeMode awakeMode);

private:
    struct Loaded
    {
        InstanceID id;
        Object* object;
        AwakeMode awakeMode;
    };

    // Checks every added object, the ones those checks add included, and
    // hands them back for waking; the batch is empty again afterwards.
    std::vector<Loaded> CheckAdded();
    static void Awake(const std::vector<Loaded>& objects);
    void KeepStorage(std::vector<Loaded>& checked);

    std::vector<Loaded> m_Added;
    bool m_Checking = false;
};
