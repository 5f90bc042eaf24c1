#pragma once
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
    // Mode 1 also marks the object's entry destroyed in its file. Clears
    // the object's persistent flag.
    virtual void DetachObjectFromFile(InstanceID id, int mode) = 0;
};

void SetPersistentObjectLoader(PersistentObjectLoader* loader);
PersistentObjectLoader* GetPersistentObjectLoader();
