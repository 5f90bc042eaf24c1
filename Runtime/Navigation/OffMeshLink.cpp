/*
 * Keeps a link between two transforms present in the active navigation mesh. A link with no baked
 * reference, or with automatic position updates, registers with the manager and owns a run-time
 * connection, which it removes and adds again when an update is pending or an end has moved. Any
 * other link only applies its user id, cost and activation to the stored connection. That
 * connection's reference is looked up again before each use, because it changes when its tile is
 * rebuilt.
 */
#include "Runtime/Navigation/OffMeshLink.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Navigation/PathFinding/NavMeshTiles.h"
#include "Runtime/Serialize/SerializeTraits.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(OffMeshLink, &ProduceObject<OffMeshLink>, false)

namespace
{
dtNavMesh* LinkRuntimeMesh()
{
    NavMeshSettings* settings = GetNavMeshSettings();
    return settings != nullptr ? settings->GetRuntimeMesh() : nullptr;
}

float SquaredDistance(const Vector3f& a, const float* b)
{
    const float dx = a.x - b[0], dy = a.y - b[1], dz = a.z - b[2];
    return dx * dx + dy * dy + dz * dz;
}
} // namespace

OffMeshLink::OffMeshLink(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
}

OffMeshLink::~OffMeshLink()
{
    // The manager was given the address of m_ManagerIndex, a field of this object, so the
    // registration has to end before the object does.
    RemoveConnection(true);
}

template<class TransferFunction>
void OffMeshLink::Transfer(TransferFunction& transfer)
{
    transfer.SetLayoutVersion(2);
    Super::Transfer(transfer);
    transfer.Transfer(m_NavMeshLayer, "m_NavMeshLayer");
    transfer.Transfer(m_Start, "m_Start");
    transfer.Transfer(m_End, "m_End");
    transfer.Transfer(m_DtPolyRef, "m_DtPolyRef", 1);
    transfer.Transfer(m_CostOverride, "m_CostOverride");
    transfer.AlignTo4();
    transfer.Transfer(m_BiDirectional, "m_BiDirectional");
    transfer.Transfer(m_Activated, "m_Activated");
    transfer.Transfer(m_AutoUpdatePositions, "m_AutoUpdatePositions");
}
ORVEL_INSTANTIATE_TRANSFER(OffMeshLink);

void OffMeshLink::SetStart(Transform* start)
{
    // Only stores the transform. The connection in the mesh follows at the next UpdateConnection.
    m_Start = start;
}

void OffMeshLink::SetEnd(Transform* end)
{
    m_End = end;
}

void OffMeshLink::Register()
{
    NavMeshManager* manager = GetNavMeshManager();
    // An index of -1 means not registered, so the repeated calls from CreateConnection register
    // the link once.
    if (manager != nullptr && m_ManagerIndex == -1)
        manager->RegisterOffMeshLink(this, &m_ManagerIndex);
}

// A rebuilt tile gives its polygons new references, so m_DtPolyRef stops
// naming the connection once carving touched its tile; the connection keeps
// its slot and its place among the tile's stored connections.
dtPolyId OffMeshLink::StoredConnectionRef()
{
    const dtNavMesh* mesh = LinkRuntimeMesh();
    if (mesh == nullptr || m_DtPolyRef == 0)
        return m_DtPolyRef;
    const int index = mesh->offMeshIndexOfRef(m_DtPolyRef);
    if (index >= 0)
    {
        m_StoredMesh = mesh;
        // The slot is the tile bits just above the polygon bits; anything higher is masked off.
        // With 12 polygon bits and 6 tile bits, 0x5003 gives slot 5.
        m_StoredSlot = static_cast<int32_t>((m_DtPolyRef >> mesh->polygonBits()) & ((1u << mesh->tileBits()) - 1u));
        m_StoredIndex = index;
        return m_DtPolyRef;
    }
    // Only in the mesh where it was found: another scene's mesh has other connections there.
    if (mesh != m_StoredMesh || m_StoredSlot < 0 || m_StoredSlot >= mesh->slotCount())
        return m_DtPolyRef;
    const dtTileHeader* header = mesh->tileAtIndex(m_StoredSlot)->header;
    // The slot may be empty now, or hold a tile with fewer stored connections than before; the
    // saved reference is then returned unchanged.
    if (header == nullptr || m_StoredIndex >= header->offMeshCount)
        return m_DtPolyRef;
    return mesh->offMeshRefOf(m_StoredSlot, m_StoredIndex);
}

void OffMeshLink::AwakeAfterLoad(AwakeMode mode)
{
    Behaviour::AwakeAfterLoad(mode);
    // A baked link that follows its transforms takes this way too: UpdateConnection later switches
    // its stored connection off and adds a run-time one.
    if (m_DtPolyRef == 0 || m_AutoUpdatePositions)
    {
        m_NeedsUpdate = true;
        Register();
        return;
    }
    RemoveConnection(true);
    const dtPolyId stored = StoredConnectionRef();
    if (NavMeshSettings* settings = GetNavMeshSettings())
        if (settings->SetOffMeshUserID(stored, static_cast<uint32_t>(GetInstanceID())))
        {
            settings->SetOffMeshCost(stored, m_CostOverride);
            settings->SetOffMeshActive(stored, m_Activated);
        }
}

void OffMeshLink::JoinUpdateLists()
{
    if (m_DtPolyRef == 0)
    {
        UpdateConnection();
        return;
    }
    if (NavMeshSettings* settings = GetNavMeshSettings())
        settings->SetOffMeshActive(StoredConnectionRef(), m_Activated);
}

void OffMeshLink::LeaveUpdateLists()
{
    if (m_DtPolyRef != 0)
        if (NavMeshSettings* settings = GetNavMeshSettings())
            settings->SetOffMeshActive(StoredConnectionRef(), m_Activated);
    RemoveConnection(true);
}

void OffMeshLink::Update()
{
    if (m_NeedsUpdate)
    {
        UpdateConnection();
        return;
    }
    if (m_AutoUpdatePositions)
    {
        m_NeedsUpdate = EndPointsMoved();
        if (m_NeedsUpdate)
            UpdateConnection();
    }
}

void OffMeshLink::InvalidateConnection()
{
    m_Connection = 0;
    m_NeedsUpdate = true;
}

void OffMeshLink::UpdateConnection()
{
    GameObject* gameObject = GetGameObjectPtr();
    // Leaves m_NeedsUpdate as it is, so an update wanted while the object is inactive stays
    // pending.
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    // The stored connection goes off first, so that it is not open beside the run-time one.
    if (NavMeshSettings* settings = GetNavMeshSettings())
        settings->SetOffMeshActive(StoredConnectionRef(), false);
    // Must come before CreateConnection, which does nothing while m_Connection is set. The
    // registration is kept, since the link still needs its updates.
    RemoveConnection(false);
    CreateConnection();
    m_NeedsUpdate = false;
}

void OffMeshLink::CreateConnection()
{
    Register();
    if (m_Connection != 0 || !m_Activated)
        return;
    Transform* start = m_Start;
    Transform* end = m_End;
    if (start == nullptr || end == nullptr || m_NavMeshLayer == 1)
        return;
    dtNavMesh* mesh = LinkRuntimeMesh();
    if (mesh == nullptr)
        return;
    const Vector3f from = start->GetPosition();
    const Vector3f to = end->GetPosition();
    // Only the low 8 bits of the layer are passed on: 259 arrives as 3.
    m_Connection = mesh->addRuntimeOffMeshLink(from.GetPtr(), to.GetPtr(), static_cast<uint32_t>(GetInstanceID()),
                                               m_BiDirectional, static_cast<int>(m_NavMeshLayer & 0xFFu));
    if (m_Connection != 0)
        GetNavMeshSettings()->SetOffMeshCost(m_Connection, m_CostOverride);
}

void OffMeshLink::RemoveConnection(bool unregister)
{
    NavMeshManager* manager = GetNavMeshManager();
    if (unregister && manager != nullptr && m_ManagerIndex != -1)
        manager->UnregisterOffMeshLink(&m_ManagerIndex);
    if (m_Connection != 0)
        if (dtNavMesh* mesh = LinkRuntimeMesh())
            mesh->removeRuntimeOffMeshLink(m_Connection);
    m_Connection = 0;
}

bool OffMeshLink::EndPointsMoved() const
{
    Transform* start = m_Start;
    Transform* end = m_End;
    if (start == nullptr || end == nullptr)
        return false;
    // With both ends set but no connection, the link counts as moved, so an automatic link tries
    // again at each Update.
    if (m_Connection == 0)
        return true;
    const dtNavMesh* mesh = LinkRuntimeMesh();
    if (mesh == nullptr)
        return false;
    const dtRuntimeOffMeshLink* link = mesh->runtimeLinkOfRef(m_Connection);
    if (link == nullptr)
        return true;
    const float r2 = link->record.radius * link->record.radius;
    // Each end may drift by less than the link's radius. With radius 0.5 the limit is 0.25
    // squared: a shift of 0.4 (0.16) keeps the connection, a shift of 0.5 rebuilds it.
    return !(SquaredDistance(start->GetPosition(), link->record.start) < r2 &&
             SquaredDistance(end->GetPosition(), link->record.end) < r2);
}
