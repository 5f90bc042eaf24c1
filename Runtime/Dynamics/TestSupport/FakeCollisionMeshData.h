#pragma once
// Stand-in for the mesh data a Mesh will give 3D physics: tests set the
// positions, sub-meshes, texture-coordinate sets and readable flag of a Mesh
// by its instance id, and the reader answers them while this object lives.
#include <map>
#include "Runtime/Dynamics/CollisionMeshData.h"
#include "Runtime/Graphics/Mesh/Mesh.h"

class FakeCollisionMeshData
{
public:
    FakeCollisionMeshData()
    {
        Instance() = this;
        SetCollisionMeshDataReader(&Read);
    }
    ~FakeCollisionMeshData()
    {
        SetCollisionMeshDataReader(nullptr);
        Instance() = nullptr;
    }
    FakeCollisionMeshData(const FakeCollisionMeshData&) = delete;
    FakeCollisionMeshData& operator=(const FakeCollisionMeshData&) = delete;

    CollisionMeshData& For(const Mesh& mesh) { return m_Data[mesh.GetInstanceID()]; }

    // A mesh of one triangle list.
    CollisionMeshData& SetTriangles(const Mesh& mesh, std::vector<Vector3f> vertices, std::vector<uint32_t> indices)
    {
        CollisionMeshData& data = For(mesh);
        data.vertices = std::move(vertices);
        data.subMeshes = {CollisionSubMesh{CollisionSubMesh::kTriangles, std::move(indices)}};
        return data;
    }

private:
    static FakeCollisionMeshData*& Instance()
    {
        static FakeCollisionMeshData* s_Instance = nullptr;
        return s_Instance;
    }
    static const CollisionMeshData* Read(const Mesh& mesh)
    {
        FakeCollisionMeshData* self = Instance();
        if (self == nullptr)
            return nullptr;
        auto found = self->m_Data.find(mesh.GetInstanceID());
        return found != self->m_Data.end() ? &found->second : nullptr;
    }

    std::map<InstanceID, CollisionMeshData> m_Data;
};
