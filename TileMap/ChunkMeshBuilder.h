#pragma once
// The one shared builder that collects the quads of a chunk into large
// reusable arrays and writes them into the chunk's mesh, one sub-mesh per
// atlas material. Vertex 0 is a spare no quad uses, so the 40001-entry
// pools hold 10,000 quads; the dynamic upload reuses pooled triangle arrays
// of 16 size classes, padded with zeros (degenerate at vertex 0).
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptCollections.h"
#include "ScriptAPI/MathValues.h"

namespace OrvelEngine
{
class Material;
class Object;
} // namespace OrvelEngine
class Tileset;
class TileData;

class ChunkMeshBuilder : public System::Object
{
public:
    template<class T>
    using Ref = Durnex::Ref<T>;
    template<class T>
    using List = System::Collections::Generic::List<T>;
    using MaterialRef = Ref<OrvelEngine::Material>;

    static constexpr int32_t kPoolSize = 40001;
    static constexpr int32_t kMaxQuads = (kPoolSize - 1) / 4;
    static constexpr int32_t kSizeClassCount = 16;
    // Quads per sub-mesh of each size class; the largest bounds one material's quads in one chunk.
    static constexpr int32_t kSizeClassQuads[kSizeClassCount] = {1,   4,    16,   36,   64,   100,  196,  256,
                                                                 400, 576, 1024, 1600, 2500, 4096, 6400, 10000};

    Ref<Durnex::Array<OrvelEngine::Vector3>> Vertices;
    Ref<Durnex::Array<OrvelEngine::Vector2>> Uvs;
    Ref<Durnex::Array<OrvelEngine::Vector3>> Normals;
    int32_t VertexCount;
    Ref<List<MaterialRef>> Materials;
    Ref<List<Ref<List<int32_t>>>> TriangleLists;
    int32_t SubMeshCount;
    Ref<Durnex::Array<MaterialRef>> MaterialArray;
    // The exact-size arrays of the last compact upload, handed over again
    // while their lengths still fit (the mesh copies what it is given).
    Ref<Durnex::Array<OrvelEngine::Vector3>> CompactVertices;
    Ref<Durnex::Array<OrvelEngine::Vector2>> CompactUvs;
    Ref<List<Ref<Durnex::Array<int32_t>>>> CompactTriangles;

    void ctor();
    static Ref<ChunkMeshBuilder> get_Shared();
    static void ResetStatics();

    void Reset();
    // A quad of the tile with its top-left corner at (x, y); an index beyond
    // the pools raises the index-out-of-range exception.
    void AddQuad(Ref<Tileset> tileset, Ref<TileData> tile, float x, float y, float width, float height);
    void AddQuadUvs(Ref<Tileset> tileset, Ref<TileData> tile);
    void SetMeshUvs(Ref<OrvelEngine::Object> mesh);
    bool get_HasGeometry() const { return Materials->get_Count() > 0; }
    void UploadCompact(Ref<OrvelEngine::Object> mesh, bool normals);
    void UploadDynamic(Ref<OrvelEngine::Object> mesh, bool normals);
    int32_t GetMaterialIndex(MaterialRef material);
    static int32_t SizeClassFor(int32_t indexCount);
    Ref<Durnex::Array<int32_t>> GetPooledTriangles(Ref<List<int32_t>> list);

private:
    void WriteQuadUvs(Ref<Tileset> tileset, Ref<TileData> tile, int32_t first);
    Ref<Durnex::Array<int32_t>> CompactTrianglesOf(int32_t subMesh);
    void RefreshMaterialArray();
};
