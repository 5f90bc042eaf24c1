#pragma once
#include "Runtime/BaseObject/BaseObjectTypes.h"
#include "Runtime/BaseObject/InstanceIdMap.h"

// The class registry's start-up and shutdown create and destroy the table.
void CreateInstanceIdTable();
void DestroyInstanceIdTable();

// The caller holds the lock. The next free run-time id: the counter moves
// down by 2; at the bottom of the int32 range it starts again from the top
// of the run-time range, skipping ids that are still alive, so it never
// turns positive. 0 only when no run-time id at all is free.
InstanceID TakeRuntimeInstanceIdUnlocked();

// The caller holds the lock. Gives the object the next run-time id, stamps
// its class id and enters it; false when that fails (logged).
bool AssignRuntimeIdAndInsertUnlocked(Object* object);

// The counter itself (the last id handed out), under the lock.
InstanceID GetRuntimeInstanceIdCounter();
void SetRuntimeInstanceIdCounter(InstanceID counter);

// Null before start-up and after shutdown; the caller holds the lock.
const InstanceIdMap* GetInstanceIdMap();
