/*
 * Stands in for the engine by installing itself on construction and withdrawing on destruction.
 * Upload calls write into records keyed by the address of the handle's script object, and tests
 * read them back through MeshOf, RendererOf and the public maps. Handles all come from MakeHandle,
 * which lists each native object's instance id; the filter and renderer tables map an owner to
 * such an id and resolve it again at each lookup. A handle therefore has to come from NewMesh or
 * AddMeshRenderer before its record can be used.
 */
#pragma once
// A stand-in for the engine services the tile runtime calls, installed
// behind TileMapEngine by tests of the runtime's own uploads and of its
// editor-mode steps: it answers the application's state as told and keeps
// what the runtime uploads per mesh (vertices, UVs, normals, sub-mesh
// triangle arrays as handed over) and per renderer (sorting, materials, how
// often they were given). Meshes, filters and renderers are
// real engine objects (native meshes), so liveness tests behave as in the
// player; they are deleted with the stand-in.
#include <cstring>
#include <map>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptString.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/RenderingClasses.h"
#include "TileMap/TileMapEngine.h"

namespace TileMapTest
{
// The defaults describe a mesh nothing was uploaded to; MeshClear depends on that when it resets
// the whole record.
struct RecordedMesh
{
    std::string name;
    std::vector<OrvelEngine::Vector3> vertices;
    std::vector<OrvelEngine::Vector2> uvs;
    std::vector<OrvelEngine::Vector3> normals;
    int32_t subMeshCount = 0;
    // Keyed by sub-mesh index and filled independently of subMeshCount, so a test can compare the
    // two.
    std::map<int32_t, std::vector<int32_t>> subMeshTriangles;
    std::vector<int32_t> triangles;
    int clears = 0;
    // Counts the clears made with keep false, a subset of clears.
    int layoutResets = 0;
    bool dynamic = false;
    bool optimized = false;
    // Addresses for telling whether the runtime handed over the same array again. They do not keep
    // the array alive, so compare them and do not dereference them.
    const void* lastVertexArray = nullptr;
    const void* lastTriangleArray = nullptr;
};

struct RecordedRenderer
{
    int32_t sortingLayer = 0;
    int32_t sortingOrder = 0;
    std::vector<OrvelEngine::Material*> materials;
    // Counts assignments rather than changes: giving the same materials twice adds 2.
    int materialAssignments = 0;
};

class RecordingTileMapEngine final : public TileMapEngine
{
public:
    // There is one installed slot, so constructing a second recorder takes over from the first,
    // and destroying either one goes back to the default engine.
    RecordingTileMapEngine() { TileMapEngine::Install(this); }
    ~RecordingTileMapEngine() override
    {
        // Withdrawn first, so that Get no longer leads to this object while its handles are being
        // destroyed.
        TileMapEngine::Install(nullptr);
        // Going by id lets objects that a test or the runtime has already destroyed be skipped
        // instead of deleted twice.
        for (InstanceID id : m_Made)
            if (::Object* object = FindLiveObject(id))
                DestroyObjectImmediate(object);
    }

    std::map<const void*, RecordedMesh> meshes;
    std::map<const void*, RecordedRenderer> renderers;
    // Filter handle to the mesh last set on it; a filter that was never given one has no entry.
    std::map<const void*, const void*> filterMesh;
    int meshesMade = 0;

    // The player's answers unless a test switches them.
    bool playing = true;
    bool editor = false;
    bool IsPlaying() override { return playing; }
    bool IsEditor() override { return editor; }

    // at() throws std::out_of_range for a null or unrecorded handle, so a wrong handle shows up at
    // once instead of quietly gaining an empty record.
    RecordedMesh& MeshOf(const ObjectRef& mesh) { return meshes.at(mesh.Get()); }
    RecordedRenderer& RendererOf(const ObjectRef& renderer) { return renderers.at(renderer.Get()); }

    ObjectRef NewMesh(Ref<System::String> name) override
    {
        ObjectRef mesh = MakeHandle();
        // The subscript creates the record, which MeshOf needs to find from here on.
        meshes[mesh.Get()].name = Durnex::StringToUtf8(name);
        ++meshesMade;
        return mesh;
    }
    // Wipes what was uploaded, including the dynamic and optimized marks and the array addresses,
    // but carries over the name and the two counters. With clears 2 and layoutResets 1, a clear
    // with keep false leaves 3 and 2; with keep true it leaves 3 and 1.
    void MeshClear(ObjectRef mesh, bool keep) override
    {
        RecordedMesh& m = MeshOf(mesh);
        const std::string name = m.name;
        const int clears = m.clears + 1;
        const int resets = m.layoutResets + (keep ? 0 : 1);
        m = RecordedMesh{};
        m.name = name;
        m.clears = clears;
        m.layoutResets = resets;
    }
    void MeshMarkDynamic(ObjectRef mesh) override { MeshOf(mesh).dynamic = true; }
    void MeshSetVertices(ObjectRef mesh, Ref<Durnex::Array<OrvelEngine::Vector3>> v) override
    {
        // The values are copied because the runtime may refill the same array for its next upload.
        MeshOf(mesh).vertices.assign(v->begin(), v->end());
        MeshOf(mesh).lastVertexArray = v.Get();
    }
    void MeshSetNormals(ObjectRef mesh, Ref<Durnex::Array<OrvelEngine::Vector3>> n) override { MeshOf(mesh).normals.assign(n->begin(), n->end()); }
    void MeshSetUVs(ObjectRef mesh, Ref<Durnex::Array<OrvelEngine::Vector2>> uv) override { MeshOf(mesh).uvs.assign(uv->begin(), uv->end()); }
    void MeshSetTriangles(ObjectRef mesh, Ref<Durnex::Array<int32_t>> t) override { MeshOf(mesh).triangles.assign(t->begin(), t->end()); }
    void MeshSetSubMeshCount(ObjectRef mesh, int32_t count) override { MeshOf(mesh).subMeshCount = count; }
    void MeshSetSubMeshTriangles(ObjectRef mesh, Ref<Durnex::Array<int32_t>> t, int32_t sub) override
    {
        MeshOf(mesh).subMeshTriangles[sub].assign(t->begin(), t->end());
        // Set here and not in MeshSetTriangles, so it speaks for sub-mesh uploads only.
        MeshOf(mesh).lastTriangleArray = t.Get();
    }
    void MeshRecalculateNormals(ObjectRef) override {}
    void MeshRecalculateBounds(ObjectRef) override {}
    void MeshOptimize(ObjectRef mesh) override { MeshOf(mesh).optimized = true; }

    ObjectRef GetMeshFilter(Ref<OrvelEngine::GameObject> owner) override { return Find(m_Filters, owner); }
    ObjectRef AddMeshFilter(Ref<OrvelEngine::GameObject> owner) override { return Add(m_Filters, owner); }
    void SetFilterMesh(ObjectRef filter, ObjectRef mesh) override { filterMesh[filter.Get()] = mesh.Get(); }
    ObjectRef GetMeshRenderer(Ref<OrvelEngine::GameObject> owner) override { return Find(m_Renderers, owner); }
    ObjectRef AddMeshRenderer(Ref<OrvelEngine::GameObject> owner) override
    {
        ObjectRef renderer = Add(m_Renderers, owner);
        // Looks like a no-op, but the subscript creates the default record; without it the first
        // sorting or material call would throw.
        renderers[renderer.Get()];
        return renderer;
    }
    int32_t SortingLayerID(ObjectRef renderer) override { return RendererOf(renderer).sortingLayer; }
    void SetSortingLayerID(ObjectRef renderer, int32_t id) override { RendererOf(renderer).sortingLayer = id; }
    int32_t SortingOrder(ObjectRef renderer) override { return RendererOf(renderer).sortingOrder; }
    void SetSortingOrder(ObjectRef renderer, int32_t order) override { RendererOf(renderer).sortingOrder = order; }
    // Builds a new array on each call, so writing to the result leaves the record alone until it
    // is given back through SetSharedMaterials.
    Ref<MaterialArray> SharedMaterials(ObjectRef renderer) override
    {
        const std::vector<OrvelEngine::Material*>& kept = RendererOf(renderer).materials;
        Ref<MaterialArray> copy = MaterialArray::New(static_cast<int32_t>(kept.size()));
        for (size_t i = 0; i < kept.size(); ++i)
            (*copy)[static_cast<int32_t>(i)] = kept[i];
        return copy;
    }
    void SetSharedMaterials(ObjectRef renderer, Ref<MaterialArray> materials) override
    {
        RecordedRenderer& r = RendererOf(renderer);
        r.materials.clear();
        for (const Ref<OrvelEngine::Material>& material : *materials)
            r.materials.push_back(material.Get());
        ++r.materialAssignments;
    }

    // The renderer a game object was given, or null.
    ObjectRef RendererOn(Ref<OrvelEngine::GameObject> owner) { return Find(m_Renderers, owner); }
    ObjectRef FilterOn(Ref<OrvelEngine::GameObject> owner) { return Find(m_Filters, owner); }

    // A live engine object the runtime can hold as a mesh, filter or renderer.
    ObjectRef MakeHandle()
    {
        ::Object* native = CreateObjectOfClass(::Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
        // Add reads this id back as the last entry, so it has to be appended before returning.
        m_Made.push_back(native->GetInstanceID());
        return ObjectRef(reinterpret_cast<OrvelEngine::Object*>(GetOrCreateScriptObject(native)));
    }

private:
    // Keyed by the owner's instance id; a handle stays with its owner.
    ObjectRef Find(std::map<int32_t, InstanceID>& table, const Ref<OrvelEngine::GameObject>& owner)
    {
        auto found = table.find(owner->get_instanceIdValue());
        if (found == table.end())
            return nullptr;
        ::Object* native = FindLiveObject(found->second);
        // An owner whose object was destroyed gets null, the same answer as one that never had
        // any, so the runtime will add a new one.
        return native != nullptr ? ObjectRef(reinterpret_cast<OrvelEngine::Object*>(GetOrCreateScriptObject(native))) : nullptr;
    }
    ObjectRef Add(std::map<int32_t, InstanceID>& table, const Ref<OrvelEngine::GameObject>& owner)
    {
        ObjectRef handle = MakeHandle();
        // A second Add for the same owner replaces the table entry; the earlier object stays in
        // m_Made and is still deleted at the end.
        table[owner->get_instanceIdValue()] = m_Made.back();
        return handle;
    }

    // Everything MakeHandle created, in order of creation, including meshes that belong to no
    // owner.
    std::vector<InstanceID> m_Made;
    std::map<int32_t, InstanceID> m_Filters;
    std::map<int32_t, InstanceID> m_Renderers;
};
} // namespace TileMapTest
