#include "Runtime/BaseObject/PersistentObjectLoader.h"
#include <atomic>
#include "Runtime/BaseObject/InstanceIdTable.h"

namespace
{
// Installed once at start-up, read by the main and loading threads.
std::atomic<PersistentObjectLoader*> s_Loader{nullptr};
}

void SetPersistentObjectLoader(PersistentObjectLoader* loader)
{
    s_Loader.store(loader);
}

PersistentObjectLoader* GetPersistentObjectLoader()
{
    return s_Loader.load();
}

void PersistentObjectLoader::RaiseInstanceIdCounters()
{
    RaiseInstanceIdCounterBarrier();
}
