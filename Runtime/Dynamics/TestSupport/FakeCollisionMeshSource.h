#pragma once
// Stand-in for the mesh data a Mesh will give 3D physics: tests set the
// positions, sub-meshes, texture-coordinate sets and readable flag of a Mesh
// by its instance id, and the reader answers them while this object lives.
#include <map>
#include "Runtime/Dynamics/CollisionMeshSource.h"
#include "Runtime/Graphics/Mesh/Mesh.h"

class FakeCollisionMeshSource
{
public:
    FakeCollisionMeshSource()
    {
        Instance() = this;
        SetCollisionMeshSourceReader(&Read);
    }
    ~FakeCollisionMeshSource()
    {
        SetCollisionMeshSourceReader(nullptr);
        Instance() = nullptr;
    }
    FakeCollisionMeshSource(const FakeCollisionMeshSource&) = delete;
    FakeCollisionMeshSource& operator=(const FakeCollisionMeshSource&) = delete;

    CollisionMeshSource& For(const Mesh& mesh) { return m_Data[mesh.GetInstanceID()]; }

    // A mesh of one triangle list.
    CollisionMeshSource& SetTriangles(const Mesh& mesh, std::vector<Vector3f> vertices, std::vector<uint32_t> indices)
    {
        CollisionMeshSource& data = For(mesh);
        data.vertices = std::move(vertices);
        data.subMeshes = {CollisionSubMesh{CollisionSubMesh::kTriangles, std::move(indices)}};
        return data;
    }

private:
    static FakeCollisionMeshSource*& Instance()
    {
        static FakeCollisionMeshSource* s_Instance = nullptr;
        return s_Instance;
    }
    static const CollisionMeshSource* Read(const Mesh& mesh)
    {
        FakeCollisionMeshSource* self = Instance();
        if (self == nullptr)
            return nullptr;
        auto found = self->m_Data.find(mesh.GetInstanceID());
        return found != self->m_Data.end() ? &found->second : nullptr;
    }

    std::map<InstanceID, CollisionMeshSource> m_Data;
};
