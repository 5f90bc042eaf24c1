/*
 * Gathers tile quads into pooled arrays, sorts their triangles into one submesh per atlas
 * material, and uploads the result to a mesh. A build starts with Reset, adds quads with AddQuad,
 * and ends with UploadCompact or UploadDynamic, which also refresh MaterialArray in submesh order.
 * AddQuadUvs and SetMeshUvs form a shorter path that replaces only the UVs of an existing mesh.
 * The shared builder and the triangle pool are reused from build to build, so gathered data lasts
 * only until the next Reset.
 */
#include "TileMap/ChunkMeshBuilder.h"
#include <cstring>
#include "Platform/ScriptRuntime/ScriptException.h"
#include "ScriptAPI/RenderingClasses.h"
#include "TileMap/Brushes/Tileset.h"
#include "TileMap/TileData.h"
#include "TileMap/TileMapEngine.h"

using namespace OrvelEngine;
using Durnex::Ref;

namespace
{
Durnex::Ref<ChunkMeshBuilder> s_Shared;
// One pooled triangle array per size class, allocated on first use.
Durnex::Ref<Durnex::Array<Durnex::Ref<Durnex::Array<int32_t>>>> s_PooledTriangles;
} // namespace

void ChunkMeshBuilder::ctor()
{
    Materials = Durnex::New<List<MaterialRef>>();
    TriangleLists = Durnex::New<List<Ref<List<int32_t>>>>();
    CompactTriangles = Durnex::New<List<Ref<Durnex::Array<int32_t>>>>();
}

Durnex::Ref<ChunkMeshBuilder> ChunkMeshBuilder::get_Shared()
{
    if (s_Shared.Get() == nullptr)
        s_Shared = Durnex::New<ChunkMeshBuilder>();
    return s_Shared;
}

void ChunkMeshBuilder::ResetStatics()
{
    // Dropping both references makes the next use allocate a fresh builder and fresh triangle
    // arrays.
    s_Shared = nullptr;
    s_PooledTriangles = nullptr;
}

void ChunkMeshBuilder::Reset()
{
    if (Vertices.Get() == nullptr)
        Vertices = Durnex::Array<Vector3>::New(kPoolSize);
    if (Uvs.Get() == nullptr)
        Uvs = Durnex::Array<Vector2>::New(kPoolSize);
    // Vertex 0 is kept out of every quad. Unused slots in the pooled triangle arrays are zero, so
    // they form triangles with all three corners on vertex 0, which cover no area.
    VertexCount = 1;
    SubMeshCount = 0;
    // The triangle lists are not emptied here; GetMaterialIndex clears each one when a material of
    // the new build takes it over.
    Materials->Clear();
    // The material array is kept: the next upload refills it in place when
    // the count agrees, so rebuilding allocates nothing.
}

void ChunkMeshBuilder::WriteQuadUvs(Ref<Tileset> tileset, Ref<TileData> tile, int32_t first)
{
    const TilesetMetricValues& m = tileset->Metrics;
    const int32_t n = tile->tilesetIndex;
    // One division gives both the atlas row and column.
    const int32_t row = Durnex::Divide(n, m.TileColumns);
    // With 5 columns, tile 13 lies in row 2, and 13 - 2 * 5 gives column 3.
    const int32_t column = n - row * m.TileColumns;
    const float x0 = m.OffsetX + static_cast<float>(column) * m.StepX;
    const float y0 = m.OffsetY + static_cast<float>(row) * m.StepY;
    // Atlas rows are counted from the top while v grows upward, hence the 1 minus. The insets pull
    // each edge inward from the tile's border.
    const Vector2 corners[4] = {
        {x0 + m.InsetX, 1.0F - (y0 + m.SizeY - m.InsetY)},           // bottom-left of the image
        {x0 + m.InsetX, 1.0F - (y0 + m.InsetY)},                     // top-left
        {x0 + m.SizeX - m.InsetX, 1.0F - (y0 + m.InsetY)},           // top-right
        {x0 + m.SizeX - m.InsetX, 1.0F - (y0 + m.SizeY - m.InsetY)}, // bottom-right
    };
    // A rotation of r moves the image's first corner to vertex first + r.
    // The last vertex is tested against the pool once; the first is at least 1.
    Durnex::Array<Vector2>& uvs = *Uvs;
    (void)uvs[first + 3];
    Vector2* quad = uvs.Data() + first;
    const int32_t rotation = tile->get_Rotation();
    // With rotation 1, corner 0 goes to vertex 1 and corner 3 wraps round to vertex 0, because & 3
    // keeps the index within the quad.
    for (int32_t i = 0; i < 4; ++i)
        quad[(rotation + i) & 3] = corners[i];
}

// The point x, y is the quad's top-left corner, and the quad extends right and down from it. Its
// vertex order matches the corner order in WriteQuadUvs.
void ChunkMeshBuilder::AddQuad(Ref<Tileset> tileset, Ref<TileData> tile, float x, float y, float width, float height)
{
    const int32_t t = VertexCount;
    Durnex::Array<Vector3>& vertices = *Vertices;
    (void)vertices[t + 3]; // an overflow raises before anything is written
    Vector3* quad = vertices.Data() + t;
    quad[0] = Vector3{x, y - height, 0.0F};
    quad[1] = Vector3{x, y, 0.0F};
    quad[2] = Vector3{x + width, y, 0.0F};
    quad[3] = Vector3{x + width, y - height, 0.0F};
    WriteQuadUvs(tileset, tile, t);
    // The count moves only after both writes, so a raise in either leaves it at the last whole
    // quad.
    VertexCount += 4;
    // Two triangles share the diagonal from t to t + 2. The first quad, with t = 1, gives 1, 2, 3
    // and 3, 4, 1.
    const int32_t indices[6] = {t, t + 1, t + 2, t + 2, t + 3, t};
    TriangleLists->get_Item(GetMaterialIndex(tileset->AtlasMaterial))->AddRange(indices, 6);
}

// Writes no positions or triangles, so tiles must come in the same order as when the mesh was
// built, or the UVs land on other quads.
void ChunkMeshBuilder::AddQuadUvs(Ref<Tileset> tileset, Ref<TileData> tile)
{
    const int32_t t = VertexCount;
    WriteQuadUvs(tileset, tile, t); // raises before anything is written when the pool is full
    VertexCount += 4;
}

void ChunkMeshBuilder::SetMeshUvs(Ref<OrvelEngine::Object> mesh)
{
    // Sends the whole pool, not just the part in use. That is the length UploadDynamic gives its
    // vertices, whereas UploadCompact trims them to VertexCount.
    TileMapEngine::Get().MeshSetUVs(mesh, Uvs);
}

int32_t ChunkMeshBuilder::GetMaterialIndex(MaterialRef material)
{
    // Neighbouring tiles mostly share the last material met.
    const int32_t count = Materials->get_Count();
    if (count > 0 && Materials->_items->Data()[count - 1].Get() == material.Get())
        return count - 1;
    const int32_t found = Materials->IndexOf(material);
    if (found >= 0)
        return found;
    Materials->Add(material);
    // SubMeshCount equals the number of materials before this one was added, so it is also the new
    // material's index. Lists left from a larger build are cleared and reused; a new one is made
    // only when they run out.
    if (SubMeshCount == TriangleLists->get_Count())
        TriangleLists->Add(Durnex::New<List<int32_t>>());
    else
        TriangleLists->get_Item(SubMeshCount)->Clear();
    return SubMeshCount++;
}

// Takes the first class with room for the indexes, at six per quad: 60 indexes need a class of at
// least 10 quads. The result is the smallest fit only if the classes are listed in ascending
// order; -1 means none is large enough.
int32_t ChunkMeshBuilder::SizeClassFor(int32_t indexCount)
{
    for (int32_t c = 0; c < kSizeClassCount; ++c)
    {
        if (kSizeClassQuads[c] * 6 >= indexCount)
            return c;
    }
    return -1;
}

Durnex::Ref<Durnex::Array<int32_t>> ChunkMeshBuilder::GetPooledTriangles(Ref<List<int32_t>> list)
{
    if (s_PooledTriangles.Get() == nullptr)
        s_PooledTriangles = Durnex::Array<Ref<Durnex::Array<int32_t>>>::New(kSizeClassCount);
    const int32_t count = list->get_Count();
    const int32_t sizeClass = SizeClassFor(count);
    // Lists of the same size class share one array, so its contents hold only until the next call
    // for that class.
    Ref<Durnex::Array<int32_t>> pooled = (*s_PooledTriangles)[sizeClass];
    if (pooled.Get() == nullptr)
    {
        pooled = Durnex::Array<int32_t>::New(kSizeClassQuads[sizeClass] * 6);
        (*s_PooledTriangles)[sizeClass] = pooled;
    }
    if (count > 0)
        std::memcpy(pooled->Data(), list->_items->Data(), sizeof(int32_t) * static_cast<size_t>(count));
    // The tail still holds indexes from an earlier use; left in place, they would draw stale
    // triangles.
    std::memset(pooled->Data() + count, 0, sizeof(int32_t) * static_cast<size_t>(pooled->Length() - count));
    return pooled;
}

void ChunkMeshBuilder::RefreshMaterialArray()
{
    const int32_t count = Materials->get_Count();
    // When the count is unchanged the same array is refilled, so whoever holds it sees the new
    // materials.
    if (MaterialArray.Get() == nullptr || MaterialArray->Length() != count)
        MaterialArray = Durnex::Array<MaterialRef>::New(count);
    for (int32_t i = 0; i < count; ++i)
        (*MaterialArray)[i] = Materials->get_Item(i);
}

void ChunkMeshBuilder::UploadCompact(Ref<OrvelEngine::Object> mesh, bool normals)
{
    TileMapEngine& engine = TileMapEngine::Get();
    // The two compact arrays are always made together, so testing the vertex array covers the UVs
    // as well.
    if (CompactVertices.Get() == nullptr || CompactVertices->Length() != VertexCount)
    {
        CompactVertices = Durnex::Array<Vector3>::New(VertexCount);
        CompactUvs = Durnex::Array<Vector2>::New(VertexCount);
    }
    Ref<Durnex::Array<Vector3>> vertices = CompactVertices;
    Ref<Durnex::Array<Vector2>> uvs = CompactUvs;
    std::memcpy(vertices->Data(), Vertices->Data(), sizeof(Vector3) * static_cast<size_t>(VertexCount));
    std::memcpy(uvs->Data(), Uvs->Data(), sizeof(Vector2) * static_cast<size_t>(VertexCount));
    // The old contents go first, so that earlier triangles are not left pointing past a shorter
    // vertex array.
    engine.MeshClear(mesh, true);
    engine.MeshSetVertices(mesh, vertices);
    engine.MeshSetUVs(mesh, uvs);
    engine.MeshSetSubMeshCount(mesh, SubMeshCount);
    for (int32_t i = 0; i < SubMeshCount; ++i)
        engine.MeshSetSubMeshTriangles(mesh, CompactTrianglesOf(i), i);
    if (normals)
    {
        // The vertex array is reused to carry the normals, so this must come after
        // MeshSetVertices. The positions are copied in afresh on the next upload.
        for (Vector3& v : *vertices)
            v = Vector3{0.0F, 0.0F, -1.0F};
        engine.MeshSetNormals(mesh, vertices);
    }
    RefreshMaterialArray();
}

Durnex::Ref<Durnex::Array<int32_t>> ChunkMeshBuilder::CompactTrianglesOf(int32_t subMesh)
{
    Ref<List<int32_t>> list = TriangleLists->get_Item(subMesh);
    const int32_t count = list->get_Count();
    // Null slots are added up to this submesh so that it can be read and set by index.
    while (CompactTriangles->get_Count() <= subMesh)
        CompactTriangles->Add(nullptr);
    Ref<Durnex::Array<int32_t>> triangles = CompactTriangles->get_Item(subMesh);
    // The length must match exactly, as this array has no zero padding; an unchanged count reuses
    // it.
    if (triangles.Get() == nullptr || triangles->Length() != count)
    {
        triangles = Durnex::Array<int32_t>::New(count);
        CompactTriangles->set_Item(subMesh, triangles);
    }
    if (count > 0)
        std::memcpy(triangles->Data(), list->_items->Data(), sizeof(int32_t) * static_cast<size_t>(count));
    return triangles;
}

// Sends the full pool arrays whatever VertexCount is, which spares trimmed copies when a mesh is
// rebuilt often. Vertices beyond the last quad are in no triangle and so are not drawn.
void ChunkMeshBuilder::UploadDynamic(Ref<OrvelEngine::Object> mesh, bool normals)
{
    TileMapEngine& engine = TileMapEngine::Get();
    engine.MeshClear(mesh, true);
    engine.MeshMarkDynamic(mesh);
    engine.MeshSetVertices(mesh, Vertices);
    engine.MeshSetUVs(mesh, Uvs);
    engine.MeshSetSubMeshCount(mesh, SubMeshCount);
    for (int32_t i = 0; i < SubMeshCount; ++i)
        engine.MeshSetSubMeshTriangles(mesh, GetPooledTriangles(TriangleLists->get_Item(i)), i);
    if (normals)
    {
        // Each normal is the same, so the array is filled once and serves later uploads of any
        // size.
        if (Normals.Get() == nullptr)
        {
            Normals = Durnex::Array<Vector3>::New(kPoolSize);
            for (Vector3& n : *Normals)
                n = Vector3{0.0F, 0.0F, -1.0F};
        }
        engine.MeshSetNormals(mesh, Normals);
    }
    RefreshMaterialArray();
}
