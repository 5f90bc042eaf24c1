#pragma once
// Stand-in for the mesh code's vertex data until meshes carry their own:
// each mesh's vertices and indices as a test sets them, handed to mesh
// emission through the particle mesh reader.
#include <cstdint>
#include <map>
#include <vector>
#include "Runtime/BaseObject/BaseObjectTypes.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Particles/ParticleMeshSource.h"

struct FakeMeshVertexData
{
    std::vector<Vector3f> positions;
    std::vector<Vector3f> normals;
    std::vector<PackedColorRGBA> colors;
    std::vector<uint16_t> indices;
    int32_t topology = ParticleMeshSource::kTriangles;
};

class FakeParticleMeshReader
{
public:
    // Installs the reader; every mesh starts without data.
    static void Install()
    {
        Meshes().clear();
        SetParticleMeshReader(&Read);
    }
    static void Uninstall()
    {
        SetParticleMeshReader(nullptr);
        Meshes().clear();
    }
    static void SetData(const Mesh& mesh, FakeMeshVertexData data) { Meshes()[mesh.GetInstanceID()] = std::move(data); }

private:
    static std::map<InstanceID, FakeMeshVertexData>& Meshes()
    {
        static std::map<InstanceID, FakeMeshVertexData> meshes;
        return meshes;
    }

    static bool Read(Mesh& mesh, ParticleMeshSource& out)
    {
        const auto found = Meshes().find(mesh.GetInstanceID());
        if (found == Meshes().end())
            return false;
        const FakeMeshVertexData& data = found->second;
        out.positions = data.positions.data();
        out.normals = data.normals.empty() ? nullptr : data.normals.data();
        out.colors = data.colors.empty() ? nullptr : data.colors.data();
        out.vertexCount = data.positions.size();
        out.indices = data.indices.data();
        out.indexCount = data.indices.size();
        out.topology = data.topology;
        return true;
    }
};
