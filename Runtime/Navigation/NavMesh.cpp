/*
 * Turns an asset's stored tile bytes into a live navigation mesh with its query and, where needed,
 * a height query. Transfer fills the byte array and the heightmap list, AwakeAfterLoad then has
 * CreateRuntime build from them, and the result goes to the manager if the scene's settings name
 * this asset. The runtime objects are rebuilt and torn down together, and DestroyRuntime tells the
 * manager before anything is freed.
 */
#include "Runtime/Navigation/NavMesh.h"
#include <cstring>
#include <new>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Navigation/PathFinding/NavAlloc.h"
#include "Runtime/Navigation/PathFinding/NavMeshQuery.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(NavMesh, &ProduceObject<NavMesh>, false)

namespace
{
const int kNavMeshQueryNodes = 2048;
const float kHeightRangePerClimb = 1.05F;

// The object was built by placement new in a navAllocate block, so it takes an explicit destructor
// call and navFree instead of delete. The reference lets the caller's pointer be cleared, which
// makes a second call harmless.
void FreeHeightQuery(HeightMeshQuery*& query)
{
    if (query == nullptr)
        return;
    query->~HeightMeshQuery();
    navFree(query);
    query = nullptr;
}
} // namespace

NavMesh::NavMesh(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_MeshData(kMemDynamicArray), m_Heightmaps(kMemDynamicArray)
{
}

NavMesh::~NavMesh()
{
    DestroyRuntime();
}

void NavMesh::AwakeAfterLoad(AwakeMode)
{
    // Has to exist before CreateRuntime, since it must see a destruction that happens during that
    // call.
    const ObjectLifeCheck life(*this);
    CreateRuntime();
    // Script code run from the log of a failed creation may have destroyed it.
    if (!life.IsAlive())
        return;
    // Woken after the scene's settings that name it: rebuilding idled the
    // manager, so the new runtime is the scene's mesh again.
    NavMeshSettings* settings = GetNavMeshSettings();
    NavMeshManager* manager = GetNavMeshManager();
    if (settings != nullptr && manager != nullptr && settings->GetNavMesh() == this && m_Mesh != nullptr)
        manager->SetNavMesh(m_Mesh, m_HeightQuery);
}

void NavMesh::DestroyRuntime()
{
    // The manager has to let go of the mesh while the pointer is still valid.
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->ForgetNavMesh(m_Mesh);
    destroyNavMesh(m_Mesh);
    m_Mesh = nullptr;
    destroyNavMeshQuery(m_Query);
    m_Query = nullptr;
    // Freed after m_Query, which was given a pointer to it.
    FreeHeightQuery(m_HeightQuery);
}

void NavMesh::CreateRuntime()
{
    DestroyRuntime();
    // An asset without tile data is no error: it just ends up with no runtime, and nothing is
    // logged.
    if (m_MeshData.Size() == 0)
        return;
    bool failed = true;
    m_Mesh = createNavMesh();
    if (m_Mesh != nullptr &&
        !dtFailed(m_Mesh->initFromTileSet(m_MeshData.Data(), static_cast<int>(m_MeshData.Size()))))
    {
        // A tile set that loads but holds no tiles is treated the same way, silently.
        if (m_Mesh->tilesInUse() == 0)
        {
            DestroyRuntime();
            return;
        }
        m_Query = createNavMeshQuery(m_Mesh, kNavMeshQueryNodes);
        failed = m_Query == nullptr;
    }
    if (failed)
    {
        // Gone before the log, whose script callbacks must not find a half-made mesh.
        DestroyRuntime();
        ErrorString("Creating NavMesh failed");
        return;
    }
    const dtMeshTile* first = m_Mesh->tileAtIndex(0);
    // Without a header there is no flag or climb height to read; mesh and query stay in place
    // without a height query.
    if (first->header == nullptr)
        return;
    // The first tile speaks for the whole mesh, both for the flag here and for the climb height
    // below.
    if ((first->header->flags & kDtTileHeightMesh) != 0 || m_Heightmaps.Size() != 0)
    {
        if (m_HeightQuery == nullptr)
        {
            void* block = navAllocate(sizeof(HeightMeshQuery));
            m_HeightQuery = block != nullptr ? new (block) HeightMeshQuery() : nullptr;
        }
        if (m_HeightQuery != nullptr)
            m_HeightQuery->Init(&m_Heightmaps, kHeightRangePerClimb * first->header->agentClimb);
        // If the allocation failed this passes null, and the mesh still works without a height
        // query.
        m_Query->setHeightQuery(m_HeightQuery);
    }
    else
    {
        FreeHeightQuery(m_HeightQuery);
        m_Query->setHeightQuery(nullptr);
    }
}

template<class TransferFunction>
void NavMesh::ReadHeightmaps(TransferFunction& transfer, bool fromImage)
{
    if (!fromImage)
    {
        transfer.Transfer(m_Heightmaps, "m_Heightmaps");
        return;
    }
    // From a resource image: a count and an offset, and the entries are
    // borrowed in place (their terrain words used as stored).
    const uint8_t* image = nullptr;
    const int32_t count = transfer.ReadArrayCount(HeightmapData::kMinStreamedSize, &image, sizeof(HeightmapData));
    // A list borrowed by an earlier read is let go first, so that the new read does not build on
    // entries this object does not own.
    if (!m_Heightmaps.OwnsData())
        m_Heightmaps.Clear();
    if (image == nullptr || count == 0)
    {
        m_Heightmaps.Clear();
        return;
    }
    // Entries can be used in place only at a properly aligned address; otherwise they are copied
    // into memory of the list's own. Borrowed entries need the image to outlive their use.
    if (reinterpret_cast<uintptr_t>(image) % alignof(HeightmapData) == 0)
    {
        HeightmapData* first = const_cast<HeightmapData*>(reinterpret_cast<const HeightmapData*>(image));
        m_Heightmaps.Borrow(first, first + count);
        return;
    }
    m_Heightmaps.ResizeInitialized(static_cast<size_t>(count));
    // The size is checked again so that a resize that fell short is not followed by a copy past
    // its end.
    if (m_Heightmaps.Size() == static_cast<size_t>(count))
        std::memcpy(static_cast<void*>(m_Heightmaps.Data()), image, static_cast<size_t>(count) * sizeof(HeightmapData));
}

template<class TransferFunction>
void NavMesh::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::kIsReading)
    {
        // In resource-image mode the name still reads as a plain string; the
        // tile bytes take a range of the image and the heightmaps borrow
        // their entries from it, after which the mode ends.
        CacheStreamReader& reader = transfer.GetReader();
        // Remembers which slot the active image sits in, since the mode is switched off and on
        // again below; -1 means an ordinary stream.
        ResourceImage* active = reader.GetActiveResourceImage();
        int slot = -1;
        for (int i = 0; active != nullptr && i < kResourceImageSlotCount; ++i)
            if (reader.GetResourceImageGroup().m_Resources[i] == active)
                slot = i;
        reader.ClearActiveResourceImage();
        Super::Transfer(transfer);
        if (slot >= 0)
            reader.SetActiveResourceImage(static_cast<ResourceImageSlot>(slot));
        transfer.Transfer(m_MeshData, "m_MeshData");
        transfer.AlignTo4();
        // Set afresh before the second array, so that it does not depend on what reading the tile
        // bytes left active.
        if (slot >= 0)
            reader.SetActiveResourceImage(static_cast<ResourceImageSlot>(slot));
        ReadHeightmaps(transfer, slot >= 0);
        reader.ClearActiveResourceImage();
    }
    else
    {
        // Must keep the same order and alignment as the reading branch. The tile bytes can end at
        // any length, so 10 bytes are followed by 2 of padding before the heightmaps.
        Super::Transfer(transfer);
        transfer.Transfer(m_MeshData, "m_MeshData");
        transfer.AlignTo4();
        transfer.Transfer(m_Heightmaps, "m_Heightmaps");
    }
}
ORVEL_INSTANTIATE_TRANSFER(NavMesh);
