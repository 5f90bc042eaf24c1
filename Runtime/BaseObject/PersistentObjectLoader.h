#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/BaseObject/BaseObjectTypes.h"

class Object;

// The loading services the object model asks of the PersistentManager,
// which implements this and installs itself for the life of the engine.
// Without one installed no id belongs to a file: nothing loads, nothing is
// loadable, and deleting a persistent object only clears its flag.
class PersistentObjectLoader
{
public:
    virtual ~PersistentObjectLoader() = default;
    // Main thread: the object, read from its file and awoken when needed;
    // null when the id belongs to no file.
    virtual Object* LoadObject(InstanceID id) = 0;
    // Any other thread: the same, recorded for integration on the main thread.
    virtual Object* LoadObjectOnLoadingThread(InstanceID id) = 0;
    virtual bool IsObjectLoadable(InstanceID id) = 0;
    // Forgets where the object came from and clears its persistent flag;
    // kDetachMarkingDestroyed also marks its entry destroyed in its file.
    enum DetachMode : int32_t
    {
        kDetachKeepingFileEntry = 0,
        kDetachMarkingDestroyed = 1,
    };
    virtual void DetachObjectFromFile(InstanceID id, DetachMode mode) = 0;

    // Listing the objects of a file, as the global managers are found. A
    // caller that makes several calls as one step holds Lock around them.
    struct LoadableObject
    {
        int32_t localId;
        ClassID classId;
    };
    virtual void Lock() {}
    virtual void Unlock() {}
    // False when the file cannot be had. Appends, in file order, the objects
    // that are not destroyed and whose class can be made (a factory, not abstract).
    virtual bool ListLoadableObjects(const char* path, std::vector<LoadableObject>& out) { return false; }
    // Registers the (path, local id) pair when new; even positive ids.
    virtual InstanceID InstanceIdFromPathAndPathId(const char* path, int32_t localId) { return 0; }
    // The path of the file the object was read from; empty for none.
    virtual std::string PathOfObject(InstanceID id) { return std::string(); }
    // Once the global managers are loaded: file ids continue from 10000 and
    // run-time ids below -10000.
    virtual void RaiseInstanceIdCounters();
};

void SetPersistentObjectLoader(PersistentObjectLoader* loader);
PersistentObjectLoader* GetPersistentObjectLoader();
