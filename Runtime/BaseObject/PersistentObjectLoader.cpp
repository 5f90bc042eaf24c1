#include "Runtime/BaseObject/PersistentObjectLoader.h"
#include <atomic>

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
