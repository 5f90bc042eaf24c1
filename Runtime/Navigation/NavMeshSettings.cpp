#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/PathFinding/NavMeshTiles.h"
#include "Runtime/Serialize/SerializeTraits.h"

void NavMeshSettings::RegisterClass()
{
    RegisterObjectClass<NavMeshSettings>(&ProduceObject<NavMeshSettings>, false);
}

void NavMeshSettings::RegisterClassCallbacks()
{
    // The navigation manager lives from class initialisation to shutdown.
    AddClassCallbacks(kClassID, &RegisterClass, &CreateNavMeshManager, nullptr, &DestroyNavMeshManager);
}

namespace
{
NavMesh* AsNavMesh(Object* object)
{
    if (object == nullptr || !IsClassDerivedFrom(object->GetClassID(), NavMesh::kClassID))
        return nullptr;
    return static_cast<NavMesh*>(object);
}

NavMesh* ResolveNavMesh(const PPtr<NavMesh>& reference)
{
    if (reference.GetInstanceID() == 0)
        return nullptr;
    return AsNavMesh(ObjectFromInstanceId(reference.GetInstanceID()));
}
} // namespace

NavMeshSettings* GetNavMeshSettings()
{
    Object* manager = ManagerSlotAt(kNavMeshSettingsSlot);
    if (manager == nullptr || !IsClassDerivedFrom(manager->GetClassID(), NavMeshSettings::kClassID))
        return nullptr;
    return static_cast<NavMeshSettings*>(manager);
}

NavMeshSettings::~NavMeshSettings()
{
    // Only the crowd on this scene's own mesh: the settings of a scene
    // replaced by another may go after the new scene has woken. Only a mesh
    // alive now can be the active one, and going must load nothing (the
    // reference may name an object an unload has not reached yet, or one it
    // has just freed, whose reload would link to those about to go).
    NavMeshManager* manager = GetNavMeshManager();
    if (manager == nullptr)
        return;
    NavMesh* navMesh = AsNavMesh(FindLiveObject(m_NavMesh.GetInstanceID()));
    if (manager->GetActiveMesh() == (navMesh != nullptr ? navMesh->GetRuntimeMesh() : nullptr))
        manager->DestroyCrowd();
}

void NavMeshSettings::SetNavMesh(NavMesh* navMesh)
{
    m_NavMesh = navMesh;
}

void NavMeshSettings::AwakeAfterLoad(AwakeMode)
{
    NavMeshManager* manager = GetNavMeshManager();
    NavMesh* navMesh = ResolveNavMesh(m_NavMesh);
    if (navMesh != nullptr)
    {
        const ObjectLifeCheck life(*navMesh);
        navMesh->CreateRuntime();
        // Script code run from the log of a failed creation may have destroyed it.
        const bool alive = life.IsAlive();
        if (manager != nullptr)
            manager->SetNavMesh(alive ? navMesh->GetRuntimeMesh() : nullptr,
                                alive ? navMesh->GetHeightQuery() : nullptr);
        return;
    }
    if (manager == nullptr)
        return;
    manager->DestroyCrowd();
    manager->SetNavMesh(nullptr, nullptr);
}

NavMesh* NavMeshSettings::GetNavMesh() const
{
    return ResolveNavMesh(m_NavMesh);
}

dtNavMesh* NavMeshSettings::GetRuntimeMesh() const
{
    NavMesh* navMesh = ResolveNavMesh(m_NavMesh);
    return navMesh != nullptr ? navMesh->GetRuntimeMesh() : nullptr;
}

bool NavMeshSettings::SetOffMeshUserID(dtPolyId ref, uint32_t userId)
{
    dtNavMesh* mesh = GetRuntimeMesh();
    return mesh != nullptr && mesh->setOffMeshUserId(ref, userId) == kDtSuccess;
}

void NavMeshSettings::SetOffMeshCost(dtPolyId ref, float cost)
{
    if (dtNavMesh* mesh = GetRuntimeMesh())
        mesh->setOffMeshCost(ref, cost);
}

void NavMeshSettings::SetOffMeshActive(dtPolyId ref, bool active)
{
    if (dtNavMesh* mesh = GetRuntimeMesh())
        mesh->setOffMeshActive(ref, active);
}

template<class TransferFunction>
void NavMeshSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_NavMesh, "m_NavMesh");
}
ORVEL_INSTANTIATE_TRANSFER(NavMeshSettings);
