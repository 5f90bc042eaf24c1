#pragma once
// The component on a child object of each chunk that owns the chunk's mesh,
// its mesh filter and its mesh renderer, and builds the mesh from the
// chunk's procedural tiles: once when it starts, again whenever painting
// marks the chunk dirty, and on request of the tile system at start.
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "ScriptAPI/SceneClasses.h"

namespace OrvelEngine
{
class Material;
}
class Chunk;
class ChunkMeshBuilder;

class ProceduralMesh : public OrvelEngine::DurnexBehaviour
{
public:
    template<class T>
    using Ref = Durnex::Ref<T>;
    using MaterialArray = Durnex::Array<Ref<OrvelEngine::Material>>;

    static const char* const kMeshName;
    static const char* const kTooManyQuadsText;

    Ref<::Chunk> m_Chunk;
    Ref<OrvelEngine::Object> Mesh;
    Ref<OrvelEngine::Object> Renderer;
    Ref<OrvelEngine::Object> Filter;
    bool IsBuilt;
    bool CompactUpload;
    bool SaveMesh;
    bool HasNormals;

    bool get_IsBuilt() const { return IsBuilt; }
    void Build(bool saveMesh);
    void RefreshUvs();
    void InitComponents(bool saveMesh);
    void Upload(Ref<ChunkMeshBuilder> builder, bool normals);
    static bool MaterialsEqual(Ref<MaterialArray> a, Ref<MaterialArray> b);
    static void ResetStatics();

    // Engine messages.
    void Start();
    void OnDestroy();
};
