#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>
#include "Runtime/BaseObject/BaseObjectTypes.h"
#include "Runtime/BaseObject/ScriptingObjectBridge.h"

class Object;

// Finding objects by id, loading them when they belong to a file, searching
// by class, and the identity rules of their managed twins.

// Null for ids of 0 or below; else the object loaded from its file (and
// awoken) when it is not loaded yet; null when the id belongs to no file.
// Off the main thread the object is read and parked for the main thread to
// take over and wake, as the loading thread reads objects.
Object* LoadPersistentObject(InstanceID id);

// The object with the id, from the table (under its lock) or else loaded:
// on the main thread as references resolve, on any other thread through
// the loading thread's load. Null for 0.
Object* ObjectFromInstanceId(InstanceID id);

// How many times objects have left the id table. While it stays the same,
// an object found under an id earlier is still the live object of that id:
// code that resolves the same reference again may keep what it found.
uint64_t CountObjectWithdrawals();

// True when the id names a live object or one that could be loaded.
bool IsObjectAvailable(InstanceID id);

// Every live object whose class is `classId` or derives from it. With a
// list the objects (or their ids) are appended in the table's order, and
// with `sortById` the whole list is then sorted by ascending id; without a
// list they are only counted.
size_t FindAllObjectsOfClass(ClassID classId, std::vector<Object*>* out, bool sortById);
size_t FindAllObjectIdsOfClass(ClassID classId, std::vector<InstanceID>* out, bool sortById);

// False for null; true while the managed object is bound to a native one;
// otherwise whether its instance id still resolves to an object that is not
// a script behaviour.
bool IsScriptObjectAlive(ScriptingObjectPtr object);

// Null and dead objects are equal to each other and to nothing else; live
// objects are equal when their instance ids are. So a destroyed object
// compares equal to null.
bool CompareBaseObjects(ScriptingObjectPtr left, ScriptingObjectPtr right);
