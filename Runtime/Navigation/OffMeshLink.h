#pragma once
// A connection between two places of the navigation mesh that walking does
// not join (a jump, a ladder, a door), between a start and an end transform.
// It either adds a run-time connection to the active mesh between the two
// transforms' positions, or, when the mesh was baked with it, configures the
// stored connection the bake made.
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Navigation/PathFinding/NavMeshTypes.h"

class Transform;
class dtNavMesh;

class OffMeshLink : public Behaviour
{
    ORVEL_OBJECT_CLASS(OffMeshLink, Behaviour, 191)
    ORVEL_OBJECT_TRANSFERS()
public:
    OffMeshLink(MemoryLabel label, ObjectCreationMode mode);
    ~OffMeshLink() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    void AwakeAfterLoad(AwakeMode mode) override;

    // Enabled and active: a baked link re-applies its activation to the
    // stored connection, any other makes its run-time connection.
    void JoinUpdateLists() override;
    void LeaveUpdateLists() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Called by the navigation manager.
    void Update();
    void InvalidateConnection();
    void ClearConnection() { m_Connection = 0; }
    dtPolyId GetConnection() const { return m_Connection; }

    void UpdateConnection();
    bool EndPointsMoved() const;

    void SetStart(Transform* start);
    void SetEnd(Transform* end);
    bool NeedsUpdate() const { return m_NeedsUpdate; }
    int32_t GetManagerIndex() const { return m_ManagerIndex; }
    int32_t* ManagerIndexField() { return &m_ManagerIndex; }

    uint32_t m_NavMeshLayer = 0;
    bool m_AutoUpdatePositions = false;
    uint32_t m_DtPolyRef = 0;
    float m_CostOverride = -1.0F;
    bool m_BiDirectional = true;
    bool m_Activated = true;

private:
    void CreateConnection();
    void RemoveConnection(bool unregister);
    void Register();
    dtPolyId StoredConnectionRef();

    PPtr<Transform> m_Start;
    PPtr<Transform> m_End;
    bool m_NeedsUpdate = false;
    dtPolyId m_Connection = 0;
    int32_t m_ManagerIndex = -1;
    // Where the stored connection stands in the mesh (tile slot, place among
    // the tile's stored connections), taken while m_DtPolyRef names it.
    const dtNavMesh* m_StoredMesh = nullptr;
    int32_t m_StoredSlot = -1;
    int32_t m_StoredIndex = -1;
};
