#include "Runtime/Dynamics/MeshCollisionSource.h"
#include <memory>
#include "Runtime/Dynamics/CollisionMeshSource.h"
#include "Runtime/Graphics/Mesh/Mesh.h"

namespace
{
// Each thread reads into its own record: segment queries on worker threads
// may ask for texture coordinates while the main thread cooks.
const CollisionMeshSource* ReadMesh(const Mesh& mesh)
{
    thread_local std::unique_ptr<CollisionMeshSource> t_Source;
    if (!t_Source)
        t_Source = std::make_unique<CollisionMeshSource>();
    CollisionMeshSource& source = *t_Source;
    source.readable = mesh.IsReadable();
    const uint32_t vertexCount = mesh.GetVertexCount();
    const uint32_t channels = mesh.GetPresentChannels();
    source.vertices.resize(vertexCount);
    if (vertexCount != 0)
        mesh.GetVertices(source.vertices.data());
    source.uv0.clear();
    source.uv1.clear();
    if ((channels & (1u << kShaderChannelTexCoord0)) != 0)
    {
        source.uv0.resize(vertexCount);
        mesh.CopyUvChannel(0, source.uv0.data());
    }
    if ((channels & (1u << kShaderChannelTexCoord1)) != 0)
    {
        source.uv1.resize(vertexCount);
        mesh.CopyUvChannel(1, source.uv1.data());
    }
    source.subMeshes.resize(mesh.GetSubMeshCount());
    for (size_t s = 0; s < mesh.GetSubMeshCount(); ++s)
    {
        const SubMesh& subMesh = mesh.GetSubMesh(s);
        CollisionSubMesh& out = source.subMeshes[s];
        // The mesh's topology numbers are the collision source's; quads and
        // line strips keep theirs and are refused as non-triangles.
        out.topology = subMesh.topology;
        out.indices.clear();
        const uint16_t* indices = mesh.GetSubMeshIndexPointer(s);
        if (indices == nullptr ||
            static_cast<uint64_t>(subMesh.firstByte) + 2ull * subMesh.indexCount > mesh.GetIndexBuffer().size())
            continue;
        out.indices.assign(indices, indices + subMesh.indexCount);
    }
    return &source;
}

} // namespace

void InstallMeshCollisionSource()
{
    if (GetCollisionMeshSourceReader() == nullptr)
        SetCollisionMeshSourceReader(&ReadMesh);
}

void RemoveMeshCollisionSource()
{
    if (GetCollisionMeshSourceReader() == &ReadMesh)
        SetCollisionMeshSourceReader(nullptr);
}
