#pragma once
// A baked navigation mesh: the serialized tile set and the terrains that give
// heights. Once loaded it builds its runtime mesh, a query over it and, when
// the mesh needs one, a height query.
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Containers.h"
#include "Runtime/Navigation/HeightMeshQuery.h"

class dtNavMesh;
class dtNavMeshQuery;

class NavMesh : public NamedObject
{
    ORVEL_OBJECT_CLASS(NavMesh, NamedObject, 194)
    ORVEL_OBJECT_TRANSFERS()
public:
    NavMesh(MemoryLabel label, ObjectCreationMode mode);
    ~NavMesh() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    void AwakeAfterLoad(AwakeMode mode) override;

    // Throws any old runtime away first; "Creating NavMesh failed" when the
    // tile set cannot be made into a mesh (then nothing is left).
    void CreateRuntime();
    void DestroyRuntime();

    dtNavMesh* GetRuntimeMesh() const { return m_Mesh; }
    dtNavMeshQuery* GetRuntimeQuery() const { return m_Query; }
    HeightMeshQuery* GetHeightQuery() const { return m_HeightQuery; }
    DynamicArray<uint8_t>& GetMeshData() { return m_MeshData; }
    DynamicArray<HeightmapData>& GetHeightmaps() { return m_Heightmaps; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    template<class TransferFunction>
    void ReadHeightmaps(TransferFunction& transfer, bool fromImage);

    DynamicArray<uint8_t> m_MeshData;
    DynamicArray<HeightmapData> m_Heightmaps;
    dtNavMesh* m_Mesh = nullptr;
    dtNavMeshQuery* m_Query = nullptr;
    HeightMeshQuery* m_HeightQuery = nullptr;
};
