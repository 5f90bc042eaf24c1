#pragma once
#include "Runtime/BaseObject/BaseObjectTypes.h"

// The start-up steps a class hands to the registry: registration (enters its
// record, base first), init (before graphics), post-init (at graphics
// start-up) and cleanup (at shutdown). Null steps are skipped.
typedef void (*ClassCallback)();

struct ClassCallbacks
{
    ClassCallback registration;
    ClassCallback init;
    ClassCallback postInit;
    ClassCallback cleanup;
};

// Stores the four steps at the class id. A second call for an id logs
// "ClassID: %d is already registered. ClassID's have to be unique" and keeps
// the second set. Ids outside 0-235 are refused with a logged error.
void AddClassCallbacks(ClassID classId, ClassCallback registration, ClassCallback init, ClassCallback postInit,
                       ClassCallback cleanup);

// Each walks the entries in ascending class id; a step may add entries.
// The registrations end with building the derived-class matrix.
void CallAllClassRegistrations();
void CallAllClassInits();
void CallAllClassPostInits();
// Then forgets every entry: the next AddClassCallbacks starts afresh.
void CallAllClassCleanups();
