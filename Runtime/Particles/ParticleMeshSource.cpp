/*
 * Gives mesh emission direct access to a mesh's first sub-mesh. ReadParticleMeshSource first
 * checks that positions and colours have a form that can be read in place, then hands out pointers
 * to them and to the indices without copying.
 */
#include "Runtime/Particles/ParticleMeshSource.h"
#include "Runtime/Graphics/Mesh/Mesh.h"

namespace
{
// A channel emission reads as it stands: absent, or in the given form.
bool ChannelReadable(const VertexData& vertices, int channel, int format, int dimension)
{
    // Absence passes because colours are optional; the caller tests separately that positions
    // exist.
    if (!vertices.HasChannel(channel))
        return true;
    const ChannelInfo& info = vertices.GetChannel(channel);
    return info.format == format && info.dimension >= dimension;
}

template<class T>
StridedPointer<const T> ReadOnly(const StridedPointer<T>& pointer)
{
    StridedPointer<const T> result;
    result.address = pointer.address;
    result.stride = pointer.stride;
    return result;
}
} // namespace

bool ReadParticleMeshSource(const Mesh& mesh, ParticleMeshSource& out)
{
    // Reset first, so a false return leaves an empty source and nothing from an earlier mesh.
    out = ParticleMeshSource();
    if (mesh.GetSubMeshCount() == 0)
        return false;
    const VertexData& vertices = mesh.GetVertexData();
    if (!vertices.HasChannel(kShaderChannelVertex) ||
        !ChannelReadable(vertices, kShaderChannelVertex, kVertexFormatFloat, 3) ||
        !ChannelReadable(vertices, kShaderChannelColor, kVertexFormatColor, 1))
        return false;
    const SubMesh& subMesh = mesh.GetSubMesh(0);
    out.positions = ReadOnly(vertices.ChannelPointer<Vector3f>(kShaderChannelVertex));
    // Compressed meshes keep their normals as halves or bytes; any other form reads as none.
    out.normals = MeshNormalReader(vertices);
    out.colors = ReadOnly(vertices.ChannelPointer<PackedColorRGBA>(kShaderChannelColor));
    out.vertexCount = vertices.GetVertexCount();
    out.indices = mesh.GetSubMeshIndexPointer(0);
    // Without an index pointer the count is 0, so a loop over the indices never touches null.
    out.indexCount = out.indices != nullptr ? subMesh.indexCount : 0;
    out.topology = subMesh.topology;
    return true;
}
