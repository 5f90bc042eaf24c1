#include "Runtime/Navigation/NavigationModule.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshLayers.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Navigation/OffMeshLink.h"
#include "Runtime/BaseObject/Managers.h"

namespace
{
void RegisterNavigationClasses()
{
    NavMeshLayers::RegisterClassCallbacks();
    NavMesh::RegisterClassCallbacks();
    NavMeshAgent::RegisterClassCallbacks();
    NavMeshSettings::RegisterClassCallbacks();
    OffMeshLink::RegisterClassCallbacks();
    NavMeshObstacle::RegisterClassCallbacks();
}
} // namespace

void RegisterNavigationModule()
{
    ModuleRegistry::AddModule(&RegisterNavigationClasses, nullptr);
}
