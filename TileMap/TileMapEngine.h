#pragma once
// The engine services the tile runtime calls: whether the application plays
// or runs in the editor, and meshes and renderers, each answered by the
// engine's script API (ScriptApiTileMapEngine). The runtime reaches them
// only through the engine installed here; tests of the runtime's own
// uploads and of its editor-mode steps install a recording stand-in.
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "ScriptAPI/MathValues.h"

namespace OrvelEngine
{
class GameObject;
class Material;
class Object;
} // namespace OrvelEngine

class TileMapEngine
{
public:
    template<class T>
    using Ref = Durnex::Ref<T>;
    using ObjectRef = Ref<OrvelEngine::Object>;
    using MaterialArray = Durnex::Array<Ref<OrvelEngine::Material>>;

    virtual ~TileMapEngine() = default;

    // The installed engine; the script API's when none was installed.
    static TileMapEngine& Get();
    // Null puts the script API's engine back.
    static void Install(TileMapEngine* engine);

    // The application's state.
    virtual bool IsPlaying() = 0;
    virtual bool IsEditor() = 0;

    // Meshes. Clear(true) keeps the vertex layout, Clear(false) resets it.
    virtual ObjectRef NewMesh(Ref<System::String> name) = 0;
    virtual void MeshClear(ObjectRef mesh, bool keepVertexLayout) = 0;
    virtual void MeshMarkDynamic(ObjectRef mesh) = 0;
    virtual void MeshSetVertices(ObjectRef mesh, Ref<Durnex::Array<OrvelEngine::Vector3>> vertices) = 0;
    virtual void MeshSetNormals(ObjectRef mesh, Ref<Durnex::Array<OrvelEngine::Vector3>> normals) = 0;
    virtual void MeshSetUVs(ObjectRef mesh, Ref<Durnex::Array<OrvelEngine::Vector2>> uvs) = 0;
    virtual void MeshSetTriangles(ObjectRef mesh, Ref<Durnex::Array<int32_t>> triangles) = 0;
    virtual void MeshSetSubMeshCount(ObjectRef mesh, int32_t count) = 0;
    virtual void MeshSetSubMeshTriangles(ObjectRef mesh, Ref<Durnex::Array<int32_t>> triangles, int32_t subMesh) = 0;
    virtual void MeshRecalculateNormals(ObjectRef mesh) = 0;
    virtual void MeshRecalculateBounds(ObjectRef mesh) = 0;
    virtual void MeshOptimize(ObjectRef mesh) = 0;

    // Mesh filters and mesh renderers of a game object; null when missing.
    virtual ObjectRef GetMeshFilter(Ref<OrvelEngine::GameObject> owner) = 0;
    virtual ObjectRef AddMeshFilter(Ref<OrvelEngine::GameObject> owner) = 0;
    virtual void SetFilterMesh(ObjectRef filter, ObjectRef mesh) = 0;
    virtual ObjectRef GetMeshRenderer(Ref<OrvelEngine::GameObject> owner) = 0;
    virtual ObjectRef AddMeshRenderer(Ref<OrvelEngine::GameObject> owner) = 0;
    virtual int32_t SortingLayerID(ObjectRef renderer) = 0;
    virtual void SetSortingLayerID(ObjectRef renderer, int32_t id) = 0;
    virtual int32_t SortingOrder(ObjectRef renderer) = 0;
    virtual void SetSortingOrder(ObjectRef renderer, int32_t order) = 0;
    // A copy of the renderer's materials, one per sub-mesh.
    virtual Ref<MaterialArray> SharedMaterials(ObjectRef renderer) = 0;
    virtual void SetSharedMaterials(ObjectRef renderer, Ref<MaterialArray> materials) = 0;
};
