// The tile runtime's mesh and renderer services as the engine's script API
// answers them: one script call each, resolved once by its registered
// name. A call whose native body is not bound yet raises the missing-method
// exception naming it.
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptReflection.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/ScriptCall.h"
#include "TileMap/TileMapEngine.h"

using namespace OrvelEngine;

namespace
{
typedef System::Object* ObjectPtr;
typedef System::Array* ArrayPtr;

ScriptCall<ObjectPtr()> s_NewMesh("OrvelEngine.Mesh::Internal_Create(OrvelEngine.Mesh)");
ScriptCall<void(ObjectPtr, bool)> s_MeshClear("OrvelEngine.Mesh::Clear(bool)");
ScriptCall<void(ObjectPtr)> s_MarkDynamic("OrvelEngine.Mesh::MarkDynamic()");
ScriptCall<void(ObjectPtr, ArrayPtr)> s_SetVertices("OrvelEngine.Mesh::set_vertices(OrvelEngine.Vector3[])");
ScriptCall<void(ObjectPtr, ArrayPtr)> s_SetNormals("OrvelEngine.Mesh::set_normals(OrvelEngine.Vector3[])");
ScriptCall<void(ObjectPtr, ArrayPtr)> s_SetUV("OrvelEngine.Mesh::set_uv(OrvelEngine.Vector2[])");
ScriptCall<void(ObjectPtr, ArrayPtr)> s_SetTriangles("OrvelEngine.Mesh::set_triangles(int[])");
ScriptCall<void(ObjectPtr, int32_t)> s_SetSubMeshCount("OrvelEngine.Mesh::set_subMeshCount(int)");
ScriptCall<void(ObjectPtr, ArrayPtr, int32_t)> s_SetSubMeshTriangles("OrvelEngine.Mesh::SetTriangles(int[],int)");
ScriptCall<void(ObjectPtr)> s_RecalculateNormals("OrvelEngine.Mesh::RecalculateNormals()");
ScriptCall<void(ObjectPtr)> s_RecalculateBounds("OrvelEngine.Mesh::RecalculateBounds()");
ScriptCall<void(ObjectPtr)> s_Optimize("OrvelEngine.Mesh::Optimize()");
ScriptCall<void(ObjectPtr, ObjectPtr)> s_SetFilterMesh("OrvelEngine.MeshFilter::set_sharedMesh(OrvelEngine.Mesh)");
ScriptCall<int32_t(ObjectPtr)> s_SortingLayerID("OrvelEngine.Renderer::get_sortingLayerID()");
ScriptCall<void(ObjectPtr, int32_t)> s_SetSortingLayerID("OrvelEngine.Renderer::set_sortingLayerID(int)");
ScriptCall<int32_t(ObjectPtr)> s_SortingOrder("OrvelEngine.Renderer::get_sortingOrder()");
ScriptCall<void(ObjectPtr, int32_t)> s_SetSortingOrder("OrvelEngine.Renderer::set_sortingOrder(int)");
ScriptCall<ArrayPtr(ObjectPtr)> s_SharedMaterials("OrvelEngine.Renderer::get_sharedMaterials()");
ScriptCall<void(ObjectPtr, ArrayPtr)> s_SetSharedMaterials("OrvelEngine.Renderer::set_sharedMaterials(OrvelEngine.Material[])");

template<class T>
ObjectPtr Raw(const Durnex::Ref<T>& ref)
{
    return reinterpret_cast<ObjectPtr>(ref.Get());
}

Ref<Object> ComponentNamed(const Ref<GameObject>& owner, const char* typeName)
{
    return owner->GetComponent(Durnex::NewString(typeName));
}

Ref<Object> AddComponentNamed(const Ref<GameObject>& owner, const char* typeName)
{
    Durnex::Class* klass = Durnex::FindClass(Durnex::FindOpenImage("OrvelEngine.dll"), "OrvelEngine", typeName);
    Ref<System::Type> type(klass != nullptr ? Durnex::ClassTypeObject(klass) : nullptr);
    return owner->AddComponent(type);
}

class ScriptApiTileMapEngine final : public TileMapEngine
{
public:
    ObjectRef NewMesh(Ref<System::String> name) override
    {
        ObjectRef mesh(reinterpret_cast<Object*>(s_NewMesh()));
        mesh->set_name(name);
        return mesh;
    }
    void MeshClear(ObjectRef mesh, bool keep) override { s_MeshClear(Raw(mesh), keep); }
    void MeshMarkDynamic(ObjectRef mesh) override { s_MarkDynamic(Raw(mesh)); }
    void MeshSetVertices(ObjectRef mesh, Ref<Durnex::Array<Vector3>> v) override { s_SetVertices(Raw(mesh), v.Get()); }
    void MeshSetNormals(ObjectRef mesh, Ref<Durnex::Array<Vector3>> n) override { s_SetNormals(Raw(mesh), n.Get()); }
    void MeshSetUVs(ObjectRef mesh, Ref<Durnex::Array<Vector2>> uv) override { s_SetUV(Raw(mesh), uv.Get()); }
    void MeshSetTriangles(ObjectRef mesh, Ref<Durnex::Array<int32_t>> t) override { s_SetTriangles(Raw(mesh), t.Get()); }
    void MeshSetSubMeshCount(ObjectRef mesh, int32_t count) override { s_SetSubMeshCount(Raw(mesh), count); }
    void MeshSetSubMeshTriangles(ObjectRef mesh, Ref<Durnex::Array<int32_t>> t, int32_t sub) override
    {
        s_SetSubMeshTriangles(Raw(mesh), t.Get(), sub);
    }
    void MeshRecalculateNormals(ObjectRef mesh) override { s_RecalculateNormals(Raw(mesh)); }
    void MeshRecalculateBounds(ObjectRef mesh) override { s_RecalculateBounds(Raw(mesh)); }
    void MeshOptimize(ObjectRef mesh) override { s_Optimize(Raw(mesh)); }

    ObjectRef GetMeshFilter(Ref<GameObject> owner) override { return ComponentNamed(owner, "MeshFilter"); }
    ObjectRef AddMeshFilter(Ref<GameObject> owner) override { return AddComponentNamed(owner, "MeshFilter"); }
    void SetFilterMesh(ObjectRef filter, ObjectRef mesh) override { s_SetFilterMesh(Raw(filter), Raw(mesh)); }
    ObjectRef GetMeshRenderer(Ref<GameObject> owner) override { return ComponentNamed(owner, "MeshRenderer"); }
    ObjectRef AddMeshRenderer(Ref<GameObject> owner) override { return AddComponentNamed(owner, "MeshRenderer"); }
    int32_t SortingLayerID(ObjectRef renderer) override { return s_SortingLayerID(Raw(renderer)); }
    void SetSortingLayerID(ObjectRef renderer, int32_t id) override { s_SetSortingLayerID(Raw(renderer), id); }
    int32_t SortingOrder(ObjectRef renderer) override { return s_SortingOrder(Raw(renderer)); }
    void SetSortingOrder(ObjectRef renderer, int32_t order) override { s_SetSortingOrder(Raw(renderer), order); }
    Ref<MaterialArray> SharedMaterials(ObjectRef renderer) override
    {
        PrepareArrayOf<Material>();
        return ArrayOf<Material>(s_SharedMaterials(Raw(renderer)));
    }
    void SetSharedMaterials(ObjectRef renderer, Ref<MaterialArray> materials) override
    {
        s_SetSharedMaterials(Raw(renderer), materials.Get());
    }
};

ScriptApiTileMapEngine s_ScriptApiEngine;
TileMapEngine* s_Installed = nullptr;
} // namespace

TileMapEngine& TileMapEngine::Get()
{
    return s_Installed != nullptr ? *s_Installed : s_ScriptApiEngine;
}

void TileMapEngine::Install(TileMapEngine* engine)
{
    s_Installed = engine;
}
