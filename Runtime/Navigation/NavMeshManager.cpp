#include "Runtime/Navigation/NavMeshManager.h"

NavMeshManager& GetNavMeshManager()
{
    static NavMeshManager manager;
    return manager;
}
