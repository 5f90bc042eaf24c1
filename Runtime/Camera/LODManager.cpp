/*
 * Keeps one pointer to the manager, null until set, without owning it.
 */
#include "Runtime/Camera/LODManager.h"

namespace
{
LODManager* s_LODManager = nullptr;
} // namespace

LODManager* GetLODManagerPtr()
{
    return s_LODManager;
}

void SetLODManagerPtr(LODManager* manager)
{
    s_LODManager = manager;
}
