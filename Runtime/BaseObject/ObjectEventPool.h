#pragma once
#include "Runtime/BaseObject/Object.h"

// One entry of an object's event list, from the "EventManager" pool.
struct ObjectEventEntry
{
    void* userData;
    ObjectEventEntry* next;
    ObjectEventCallback callback;
};

static_assert(sizeof(ObjectEventEntry) == 24, "event entries fill the pool's 24-byte blocks");

// Null, with a logged error, before start-up or when the pool cannot grow.
ObjectEventEntry* AllocateObjectEventEntry();
void FreeObjectEventEntry(ObjectEventEntry* entry);
