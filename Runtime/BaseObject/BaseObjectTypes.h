#pragma once
#include <cstdint>

// Identity of every engine object: 0 = none, even negative = created at run
// time, even positive = read from a file. Bit 0 is never set in a real id.
typedef int32_t InstanceID;

// A registered class: 0 to 235 (kClassIdCount - 1).
typedef int32_t ClassID;

enum { kClassIdCount = 236 };

// The script component's class. The object model treats it apart (awake
// order, cloning, destruction, lookups, unused assets) without linking the
// scripting bridge that defines it.
constexpr ClassID kDurnexBehaviourClassID = 114;

// How CreateObjectOfClass enters the new object into the instance-id table.
enum ObjectCreationMode : int32_t
{
    // Inserted under the table lock.
    kCreateObjectDefault = 0,
    // Left out of the table; the loading thread's caller inserts it later.
    kCreateObjectFromNonMainThread = 1,
    // Inserted without taking the lock: the caller holds it.
    kCreateObjectDefaultNoLock = 2,
};

// Kinds passed to object event callbacks.
enum ObjectEventKind : int32_t
{
    kObjectBecameVisibleEvent = 0,
    kObjectBecameInvisibleEvent = 1,
    kObjectWillBeDestroyedEvent = 2,
    kObjectAnimatorEvent = 3,
};
