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

// The mode word AwakeAfterLoad is given: how the object came to be woken.
// Classes test its bits; the loader's modes carry bit 0 (read from a file).
enum AwakeMode : int32_t
{
    // Created from code, or added to an inactive game object.
    kAwakeFromCode = 0,
    // Read from a serialized file (alone: on demand, on the main thread).
    kAwakeLoadedFromFile = 1,
    // Read by the loading thread; the script class is resolved later.
    kAwakeLoadedThreaded = 2,
    // Read from a file and integrated on the main thread; also managers
    // found after a level load.
    kAwakeIntegrated = kAwakeLoadedFromFile | kAwakeLoadedThreaded,
    // Cloned, or created and added through AddComponent.
    kAwakeInstantiated = 4,
    // Activated with its game object.
    kAwakeActivated = 8,
    // The animation system applied animated values.
    kAwakeAfterAnimation = 16,
};

// Why a component's (or game object's) Deactivate runs.
enum DeactivateMode : int32_t
{
    // Its game object was deactivated.
    kDeactivateWithGameObject = 0,
    // The behaviour alone was disabled; its game object stays active.
    kDeactivateBehaviourOnly = 1,
    // Right before the component is destroyed.
    kDeactivateBeforeDestroyingComponent = 2,
    // Right before the game object is destroyed.
    kDeactivateBeforeDestroyingGameObject = 3,
};

// Kinds passed to object event callbacks.
enum ObjectEventKind : int32_t
{
    kObjectBecameVisibleEvent = 0,
    kObjectBecameInvisibleEvent = 1,
    kObjectWillBeDestroyedEvent = 2,
    kObjectAnimatorEvent = 3,
};
