// The tile runtime's mesh and renderer services as the engine's script
// classes answer them: meshes are OrvelEngine.Mesh objects, filters and
// renderers the OrvelEngine.MeshFilter and OrvelEngine.MeshRenderer
// components of the game object.
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/RenderingClasses.h"
#include "TileMap/TileMapEngine.h"

using namespace OrvelEngine;

namespace
{
// The handles the runtime holds are the engine objects themselves.
template<class T>
Ref<T> As(const TileMapEngine::ObjectRef& object)
{
    // The cast is unchecked, so T has to match what the handle really is: a handle from NewMesh
    // belongs with As<Mesh>, one from AddMeshFilter with As<MeshFilter>. A mismatch would not be
    // caught here.
    return Ref<T>(static_cast<T*>(object.Get()));
}

// Holds no state of its own: each handle is turned back into its engine class and the call
// forwarded, so one static instance can serve all callers.
class ScriptApiTileMapEngine final : public TileMapEngine
{
public:
    bool IsPlaying() override { return Application::get_isPlaying(); }
    bool IsEditor() override { return Application::get_isEditor(); }

    ObjectRef NewMesh(Ref<System::String> name) override
    {
        // The mesh leaves as a plain object handle; the Mesh methods below recover its type
        // through As<Mesh> when the caller passes it back.
        Ref<Mesh> mesh = Durnex::New<Mesh>();
        mesh->set_name(name);
        return mesh;
    }
    void MeshClear(ObjectRef mesh, bool keep) override { As<Mesh>(mesh)->Clear(keep); }
    void MeshMarkDynamic(ObjectRef mesh) override { As<Mesh>(mesh)->MarkDynamic(); }
    void MeshSetVertices(ObjectRef mesh, Ref<Durnex::Array<Vector3>> v) override { As<Mesh>(mesh)->set_vertices(v); }
    void MeshSetNormals(ObjectRef mesh, Ref<Durnex::Array<Vector3>> n) override { As<Mesh>(mesh)->set_normals(n); }
    void MeshSetUVs(ObjectRef mesh, Ref<Durnex::Array<Vector2>> uv) override { As<Mesh>(mesh)->set_uv(uv); }
    void MeshSetTriangles(ObjectRef mesh, Ref<Durnex::Array<int32_t>> t) override { As<Mesh>(mesh)->set_triangles(t); }
    void MeshSetSubMeshCount(ObjectRef mesh, int32_t count) override { As<Mesh>(mesh)->set_subMeshCount(count); }
    void MeshSetSubMeshTriangles(ObjectRef mesh, Ref<Durnex::Array<int32_t>> t, int32_t sub) override
    {
        As<Mesh>(mesh)->SetTriangles(t, sub);
    }
    void MeshRecalculateNormals(ObjectRef mesh) override { As<Mesh>(mesh)->RecalculateNormals(); }
    void MeshRecalculateBounds(ObjectRef mesh) override { As<Mesh>(mesh)->RecalculateBounds(); }
    void MeshOptimize(ObjectRef mesh) override { As<Mesh>(mesh)->Optimize(); }

    ObjectRef GetMeshFilter(Ref<GameObject> owner) override { return owner->GetComponent<MeshFilter>(); }
    ObjectRef AddMeshFilter(Ref<GameObject> owner) override { return owner->AddComponent<MeshFilter>(); }
    void SetFilterMesh(ObjectRef filter, ObjectRef mesh) override { As<MeshFilter>(filter)->set_sharedMesh(As<Mesh>(mesh)); }
    ObjectRef GetMeshRenderer(Ref<GameObject> owner) override { return owner->GetComponent<MeshRenderer>(); }
    ObjectRef AddMeshRenderer(Ref<GameObject> owner) override { return owner->AddComponent<MeshRenderer>(); }
    // Sorting and materials go through the Renderer base class, so these accessors need no more of
    // the handle than that it is a renderer.
    int32_t SortingLayerID(ObjectRef renderer) override { return As<Renderer>(renderer)->get_sortingLayerID(); }
    void SetSortingLayerID(ObjectRef renderer, int32_t id) override { As<Renderer>(renderer)->set_sortingLayerID(id); }
    int32_t SortingOrder(ObjectRef renderer) override { return As<Renderer>(renderer)->get_sortingOrder(); }
    void SetSortingOrder(ObjectRef renderer, int32_t order) override { As<Renderer>(renderer)->set_sortingOrder(order); }
    Ref<MaterialArray> SharedMaterials(ObjectRef renderer) override { return As<Renderer>(renderer)->get_sharedMaterials(); }
    void SetSharedMaterials(ObjectRef renderer, Ref<MaterialArray> materials) override
    {
        As<Renderer>(renderer)->set_sharedMaterials(materials);
    }
};

ScriptApiTileMapEngine s_ScriptApiEngine;
// Not owned. Null selects the engine above, so Get has an engine to return even when nothing was
// installed.
TileMapEngine* s_Installed = nullptr;
} // namespace

// The choice is made on each call, so a swap shows at the next Get; a reference kept from before
// the swap still leads to the earlier engine.
TileMapEngine& TileMapEngine::Get()
{
    return s_Installed != nullptr ? *s_Installed : s_ScriptApiEngine;
}

// Null goes back to the script API engine. Whoever installs an engine must keep it alive until it
// is replaced or withdrawn, as RecordingTileMapEngine does by installing null in its destructor.
void TileMapEngine::Install(TileMapEngine* engine)
{
    s_Installed = engine;
}
