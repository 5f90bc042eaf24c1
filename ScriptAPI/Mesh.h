#pragma once
#include "ScriptAPI/Color.h"
#include "ScriptAPI/Component.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/Matrix4x4.h"
#include "ScriptAPI/Object.h"
#include "ScriptAPI/Bounds.h"
#include "ScriptAPI/Vector2.h"
#include "ScriptAPI/Vector3.h"

namespace OrvelEngine
{
// OrvelEngine.BoneWeight: the skinning influences of one vertex, four
// weights then four bone indices, laid out like the engine's bone influence.
// Equals compares the weights exactly (NaN equals NaN), == within the
// vector tolerance.
struct BoneWeight
{
    float m_Weight0, m_Weight1, m_Weight2, m_Weight3;
    int32_t m_BoneIndex0, m_BoneIndex1, m_BoneIndex2, m_BoneIndex3;

    float get_firstWeight() const { return m_Weight0; }
    void set_firstWeight(float value) { m_Weight0 = value; }
    float get_secondWeight() const { return m_Weight1; }
    void set_secondWeight(float value) { m_Weight1 = value; }
    float get_thirdWeight() const { return m_Weight2; }
    void set_thirdWeight(float value) { m_Weight2 = value; }
    float get_fourthWeight() const { return m_Weight3; }
    void set_fourthWeight(float value) { m_Weight3 = value; }
    int32_t get_firstBoneIndex() const { return m_BoneIndex0; }
    void set_firstBoneIndex(int32_t value) { m_BoneIndex0 = value; }
    int32_t get_secondBoneIndex() const { return m_BoneIndex1; }
    void set_secondBoneIndex(int32_t value) { m_BoneIndex1 = value; }
    int32_t get_thirdBoneIndex() const { return m_BoneIndex2; }
    void set_thirdBoneIndex(int32_t value) { m_BoneIndex2 = value; }
    int32_t get_fourthBoneIndex() const { return m_BoneIndex3; }
    void set_fourthBoneIndex(int32_t value) { m_BoneIndex3 = value; }

    int32_t GetHashCode() const;
    bool Equals(Ref<System::Object> other) const;
    static bool op_Equality(BoneWeight a, BoneWeight b);
    static bool op_Inequality(BoneWeight a, BoneWeight b) { return !op_Equality(a, b); }
};

// OrvelEngine.Mesh: vertices, vertex channels and triangles that filters
// and renderers draw. A mesh made by a script is empty and readable; the
// accessors of a mesh that is not readable only log.
class Mesh : public Object
{
public:
    void ctor();

    // Clear() keeps the vertex layout.
    void Clear();
    void Clear(bool keepVertexLayout);
    Ref<Durnex::Array<Vector3>> get_vertices();
    void set_vertices(Ref<Durnex::Array<Vector3>> vertices);
    void set_normals(Ref<Durnex::Array<Vector3>> normals);
    void set_uv(Ref<Durnex::Array<Vector2>> uv);
    void set_uv2(Ref<Durnex::Array<Vector2>> uv);
    void set_colors(Ref<Durnex::Array<Color>> colors);
    void RecalculateBounds();
    void RecalculateNormals();
    void Optimize();
    // One submesh holding these indices.
    void set_triangles(Ref<Durnex::Array<int32_t>> triangles);
    void SetTriangles(Ref<Durnex::Array<int32_t>> triangles, int32_t subMesh);
    void set_subMeshCount(int32_t count);
    void set_boneWeights(Ref<Durnex::Array<BoneWeight>> weights);
    void set_bindposes(Ref<Durnex::Array<Matrix4x4>> poses);
    // A hint that the mesh changes often.
    void MarkDynamic();

    static void Internal_Create(Ref<Mesh> mesh);
};

// OrvelEngine.MeshFilter: which mesh the renderer beside it draws.
class MeshFilter : public Component
{
public:
    Ref<Mesh> get_sharedMesh();
    void set_sharedMesh(Ref<Mesh> mesh);
};

// OrvelEngine.Renderer: what draws a game object, with its material slots
// and its place among the sorting layers.
class Renderer : public Component
{
public:
    bool get_enabled();
    void set_enabled(bool enabled);
    // The renderer's own copy of its first material, made on first use.
    Ref<Material> get_material();
    void set_material(Ref<Material> material);
    Ref<Material> get_sharedMaterial();
    void set_sharedMaterial(Ref<Material> material);
    Ref<Durnex::Array<Ref<Material>>> get_sharedMaterials();
    // A null array removes every slot.
    void set_sharedMaterials(Ref<Durnex::Array<Ref<Material>>> materials);
    int32_t get_sortingLayerID();
    void set_sortingLayerID(int32_t id);
    // Signed 16 bits: larger values wrap.
    int32_t get_sortingOrder();
    void set_sortingOrder(int32_t order);
    // The game object's world bounds: what the renderer draws while the
    // object is active and the renderer shown, else the mesh filter's mesh,
    // else the sprite, placed by the transform; all zero without any.
    Bounds get_bounds();
};

// OrvelEngine.MeshRenderer: a renderer drawing the mesh of the mesh filter
// beside it; everything it offers is the renderer's.
class MeshRenderer : public Renderer
{
};

// OrvelEngine.SkinnedMeshRenderer: a renderer whose mesh bends with bones.
class SkinnedMeshRenderer : public Renderer
{
public:
    // A null array gives an empty bone list.
    void set_bones(Ref<Durnex::Array<Ref<Transform>>> bones);
    Ref<Mesh> get_sharedMesh();
    void set_sharedMesh(Ref<Mesh> mesh);
};

// BoneWeight and Mesh (before the physics classes, which take meshes).
void RegisterMeshClasses(Durnex::Image* image);
// MeshFilter, Renderer, MeshRenderer and SkinnedMeshRenderer (after the
// material classes).
void RegisterRendererClasses(Durnex::Image* image);
} // namespace OrvelEngine
