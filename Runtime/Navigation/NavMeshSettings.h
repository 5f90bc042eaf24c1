#pragma once
// A scene's navigation settings: the NavMesh asset the scene walks on. When
// the scene loads it activates that mesh in the navigation manager.
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Navigation/PathFinding/NavMeshTypes.h"

class NavMesh;
class dtNavMesh;

class NavMeshSettings : public LevelGameManager
{
    ORVEL_OBJECT_CLASS(NavMeshSettings, LevelGameManager, 196)
    ORVEL_OBJECT_TRANSFERS()
public:
    NavMeshSettings(MemoryLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}
    ~NavMeshSettings() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    void AwakeAfterLoad(AwakeMode mode) override;

    void SetNavMesh(NavMesh* navMesh);
    InstanceID GetNavMeshInstanceID() const { return m_NavMesh.GetInstanceID(); }

    // The asset the settings name, when it is loaded; null otherwise.
    NavMesh* GetNavMesh() const;
    // The active asset's runtime mesh; null (or false) while it has none.
    dtNavMesh* GetRuntimeMesh() const;
    bool SetOffMeshUserID(dtPolyId ref, uint32_t userId);
    void SetOffMeshCost(dtPolyId ref, float cost);
    void SetOffMeshActive(dtPolyId ref, bool active);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    PPtr<NavMesh> m_NavMesh;
};

// Scene manager slot 21; null while the scene has none.
NavMeshSettings* GetNavMeshSettings();
