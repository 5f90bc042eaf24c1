/*
 * Gives scripts their mesh, mesh filter and renderer classes as thin forwards to the engine. A
 * member passes its own object and its arguments through a ScriptCall slot from MeshCalls, and a
 * returned pointer is wrapped in a Ref on the way out. No mesh or renderer state is kept here, so
 * arguments reach the engine unchecked. BoneWeight is the exception: its hash and comparisons are
 * computed here without an engine call. The two register functions at the end describe the classes
 * to a script image, with each string there giving the name of a member.
 */
#include "ScriptAPI/Mesh.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/ScriptCall.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/ValueTypeSupport.h"
#include "ScriptAPI/Vector4.h"

namespace OrvelEngine
{
namespace
{
// The slots take and return raw pointers; Ref is unwrapped just before a call and put back just
// after it.
typedef System::Object* ObjectPtr;
typedef System::Array* ArrayPtr;

// Drops the element type so that one pointer type fits the array slots. From here on the compiler
// cannot tell a Vector2 array from a Vector3 array, so the slot chosen must be the one whose
// signature names the right element type.
template<class T>
ArrayPtr AsArray(const Ref<T>& array)
{
    // The cast climbs to System::Object and then descends to System::Array. Neither step is
    // checked at run time, and a null pointer stays null through both.
    return static_cast<ArrayPtr>(static_cast<System::Object*>(array.Get()));
}

// Wraps an object returned by the engine. The downcast is unchecked, so T has to agree with the
// return type of the called engine method.
template<class T>
Ref<T> AsRef(ObjectPtr object)
{
    return Ref<T>(static_cast<T*>(object));
}
} // namespace

namespace MeshCalls
{
// A slot pairs a C++ function type with the text of an engine method signature, and the two must
// be changed together. Internal_Create is static, so its mesh is listed in the text. Instance
// methods take their object as a leading ObjectPtr that the text leaves out: Clear(System.Boolean)
// becomes (ObjectPtr, bool).
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr)> s_MeshCreate("OrvelEngine.Mesh::Internal_Create(OrvelEngine.Mesh)");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, bool)> s_MeshClear("OrvelEngine.Mesh::Clear(System.Boolean)");
SCRIPT_CALL_SLOT ScriptCall<ArrayPtr(ObjectPtr)> s_GetVertices("OrvelEngine.Mesh::get_vertices()");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, ArrayPtr)> s_SetVertices("OrvelEngine.Mesh::set_vertices(OrvelEngine.Vector3[])");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, ArrayPtr)> s_SetNormals("OrvelEngine.Mesh::set_normals(OrvelEngine.Vector3[])");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, ArrayPtr)> s_SetUv("OrvelEngine.Mesh::set_uv(OrvelEngine.Vector2[])");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, ArrayPtr)> s_SetUv2("OrvelEngine.Mesh::set_uv2(OrvelEngine.Vector2[])");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, ArrayPtr)> s_SetColors("OrvelEngine.Mesh::set_colors(OrvelEngine.Color[])");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr)> s_RecalculateBounds("OrvelEngine.Mesh::RecalculateBounds()");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr)> s_RecalculateNormals("OrvelEngine.Mesh::RecalculateNormals()");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr)> s_Optimize("OrvelEngine.Mesh::Optimize()");
// The two triangle slots differ by one argument: this one takes the indices alone, the next also
// takes a submesh number.
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, ArrayPtr)> s_SetAllTriangles("OrvelEngine.Mesh::set_triangles(System.Int32[])");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, ArrayPtr, int32_t)> s_SetTriangles("OrvelEngine.Mesh::SetTriangles(System.Int32[],System.Int32)");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, int32_t)> s_SetSubMeshCount("OrvelEngine.Mesh::set_subMeshCount(System.Int32)");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, ArrayPtr)> s_SetBoneWeights("OrvelEngine.Mesh::set_boneWeights(OrvelEngine.BoneWeight[])");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, ArrayPtr)> s_SetBindposes("OrvelEngine.Mesh::set_bindposes(OrvelEngine.Matrix4x4[])");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr)> s_MarkDynamic("OrvelEngine.Mesh::MarkDynamic()");

SCRIPT_CALL_SLOT ScriptCall<ObjectPtr(ObjectPtr)> s_FilterMesh("OrvelEngine.MeshFilter::get_sharedMesh()");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, ObjectPtr)> s_SetFilterMesh("OrvelEngine.MeshFilter::set_sharedMesh(OrvelEngine.Mesh)");

SCRIPT_CALL_SLOT ScriptCall<bool(ObjectPtr)> s_GetEnabled("OrvelEngine.Renderer::get_enabled()");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, bool)> s_SetEnabled("OrvelEngine.Renderer::set_enabled(System.Boolean)");
SCRIPT_CALL_SLOT ScriptCall<ObjectPtr(ObjectPtr)> s_GetMaterial("OrvelEngine.Renderer::get_material()");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, ObjectPtr)> s_SetMaterial("OrvelEngine.Renderer::set_material(OrvelEngine.Material)");
SCRIPT_CALL_SLOT ScriptCall<ObjectPtr(ObjectPtr)> s_GetSharedMaterial("OrvelEngine.Renderer::get_sharedMaterial()");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, ObjectPtr)> s_SetSharedMaterial("OrvelEngine.Renderer::set_sharedMaterial(OrvelEngine.Material)");
SCRIPT_CALL_SLOT ScriptCall<ArrayPtr(ObjectPtr)> s_GetSharedMaterials("OrvelEngine.Renderer::get_sharedMaterials()");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, ArrayPtr)> s_SetSharedMaterials("OrvelEngine.Renderer::set_sharedMaterials(OrvelEngine.Material[])");
SCRIPT_CALL_SLOT ScriptCall<int32_t(ObjectPtr)> s_GetSortingLayerID("OrvelEngine.Renderer::get_sortingLayerID()");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, int32_t)> s_SetSortingLayerID("OrvelEngine.Renderer::set_sortingLayerID(System.Int32)");
SCRIPT_CALL_SLOT ScriptCall<int32_t(ObjectPtr)> s_GetSortingOrder("OrvelEngine.Renderer::get_sortingOrder()");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, int32_t)> s_SetSortingOrder("OrvelEngine.Renderer::set_sortingOrder(System.Int32)");
// The bounds come back through a pointer instead of a return value, and the renderer is named in
// the signature text, unlike in the other Renderer slots. get_bounds hides this difference from
// its callers.
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, Bounds*)> s_GetBounds("OrvelEngine.Renderer::INTERNAL_get_bounds(OrvelEngine.Renderer,OrvelEngine.Bounds&)");

SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, ArrayPtr)> s_SetBones("OrvelEngine.SkinnedMeshRenderer::set_bones(OrvelEngine.Transform[])");
SCRIPT_CALL_SLOT ScriptCall<ObjectPtr(ObjectPtr)> s_SkinnedMesh("OrvelEngine.SkinnedMeshRenderer::get_sharedMesh()");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, ObjectPtr)> s_SetSkinnedMesh("OrvelEngine.SkinnedMeshRenderer::set_sharedMesh(OrvelEngine.Mesh)");
} // namespace MeshCalls

namespace
{
// Packs the weights in slot order so that both equality tests can borrow the comparisons of
// Vector4.
Vector4 WeightsOf(const BoneWeight& weight)
{
    return Vector4{weight.m_Weight0, weight.m_Weight1, weight.m_Weight2, weight.m_Weight3};
}

// Compares slot by slot, so order counts: bones 1, 2, 0, 0 and bones 2, 1, 0, 0 are different even
// when the weights are swapped to match.
bool SameBones(const BoneWeight& a, const BoneWeight& b)
{
    return a.m_BoneIndex0 == b.m_BoneIndex0 && a.m_BoneIndex1 == b.m_BoneIndex1 && a.m_BoneIndex2 == b.m_BoneIndex2 &&
           a.m_BoneIndex3 == b.m_BoneIndex3;
}
} // namespace

// Mixes all eight fields, each shifted by its own amount except the first index, so that the same
// numbers in other slots tend to give another hash. It reads the exact weights, so two values that
// are == only within the tolerance can hash differently.
int32_t BoneWeight::GetHashCode() const
{
    // For bone indices 1, 2, 4 and 8 the index part is 1 ^ 8 ^ 1 ^ 4 = 12. The right shifts drop
    // low bits, so third indices 0 to 3 all contribute 0; unequal values may therefore share a
    // hash, and Equals has to settle such cases.
    return m_BoneIndex0 ^ ShiftLeft(m_BoneIndex1, 2) ^ ShiftRight(m_BoneIndex2, 2) ^ ShiftRight(m_BoneIndex3, 1) ^
           ShiftLeft(FloatHash(m_Weight0), 5) ^ ShiftLeft(FloatHash(m_Weight1), 4) ^ ShiftRight(FloatHash(m_Weight2), 4) ^
           ShiftRight(FloatHash(m_Weight3), 3);
}

bool BoneWeight::Equals(Ref<System::Object> other) const
{
    // The result is null when other does not hold a BoneWeight. That test must stay first in the
    // condition below, because SameBones dereferences the pointer.
    const BoneWeight* weight = UnboxedIfExactly<BoneWeight>(other);
    if (weight == nullptr || !SameBones(*this, *weight))
        return false;
    // Named copies are needed because the comparison takes the address of their first component.
    const Vector4 mine = WeightsOf(*this);
    const Vector4 theirs = WeightsOf(*weight);
    // Reads four floats in a row starting at x, which relies on Vector4 keeping its components
    // next to each other.
    return Vector4::FloatsEqual(&mine.x, &theirs.x, 4);
}

bool BoneWeight::op_Equality(BoneWeight a, BoneWeight b)
{
    // Indices must match exactly and are tested first, so differing bones skip the weight
    // comparison. Only the weights get the tolerance, which also means that a == b and b == c do
    // not guarantee a == c.
    return SameBones(a, b) && WeightsOf(a) == WeightsOf(b);
}

// Runs when a script makes a new mesh, and pairs the script object with an engine mesh.
void Mesh::ctor()
{
    // The base part is set up before the engine is handed this object.
    Object::ctor();
    // The other members pass this object straight to the engine, so creation has to happen here,
    // before any of them can be used.
    Internal_Create(Ref<Mesh>(this));
}

void Mesh::Internal_Create(Ref<Mesh> mesh) { MeshCalls::s_MeshCreate(mesh.Get()); }
// Only the form with the flag has a slot, so this one goes through it and both share one engine
// call.
void Mesh::Clear() { Clear(true); }
void Mesh::Clear(bool keepVertexLayout) { MeshCalls::s_MeshClear(this, keepVertexLayout); }
Ref<Durnex::Array<Vector3>> Mesh::get_vertices()
{
    // The engine hands back an untyped array, and the reinterpret_cast restores the element type
    // without a check. It holds because the slot is bound to the vertices getter.
    return Ref<Durnex::Array<Vector3>>(reinterpret_cast<Durnex::Array<Vector3>*>(MeshCalls::s_GetVertices(this)));
}
// As in the setters below, a null array is passed on as null and the length is not compared with
// the other channels.
void Mesh::set_vertices(Ref<Durnex::Array<Vector3>> vertices) { MeshCalls::s_SetVertices(this, AsArray(vertices)); }
void Mesh::set_normals(Ref<Durnex::Array<Vector3>> normals) { MeshCalls::s_SetNormals(this, AsArray(normals)); }
void Mesh::set_uv(Ref<Durnex::Array<Vector2>> uv) { MeshCalls::s_SetUv(this, AsArray(uv)); }
void Mesh::set_uv2(Ref<Durnex::Array<Vector2>> uv) { MeshCalls::s_SetUv2(this, AsArray(uv)); }
void Mesh::set_colors(Ref<Durnex::Array<Color>> colors) { MeshCalls::s_SetColors(this, AsArray(colors)); }
void Mesh::RecalculateBounds() { MeshCalls::s_RecalculateBounds(this); }
void Mesh::RecalculateNormals() { MeshCalls::s_RecalculateNormals(this); }
void Mesh::Optimize() { MeshCalls::s_Optimize(this); }
void Mesh::set_triangles(Ref<Durnex::Array<int32_t>> triangles) { MeshCalls::s_SetAllTriangles(this, AsArray(triangles)); }
// The submesh number is forwarded as given, with no range check on this side.
void Mesh::SetTriangles(Ref<Durnex::Array<int32_t>> triangles, int32_t subMesh) { MeshCalls::s_SetTriangles(this, AsArray(triangles), subMesh); }
void Mesh::set_subMeshCount(int32_t count) { MeshCalls::s_SetSubMeshCount(this, count); }
// The elements are BoneWeight structs, so the field order and sizes declared for that type are
// part of what this call hands over.
void Mesh::set_boneWeights(Ref<Durnex::Array<BoneWeight>> weights) { MeshCalls::s_SetBoneWeights(this, AsArray(weights)); }
void Mesh::set_bindposes(Ref<Durnex::Array<Matrix4x4>> poses) { MeshCalls::s_SetBindposes(this, AsArray(poses)); }
void Mesh::MarkDynamic() { MeshCalls::s_MarkDynamic(this); }

// A null pointer from the engine becomes a null Ref, so callers should be ready for a filter
// without a mesh.
Ref<Mesh> MeshFilter::get_sharedMesh() { return AsRef<Mesh>(MeshCalls::s_FilterMesh(this)); }
void MeshFilter::set_sharedMesh(Ref<Mesh> mesh) { MeshCalls::s_SetFilterMesh(this, mesh.Get()); }

bool Renderer::get_enabled() { return MeshCalls::s_GetEnabled(this); }
void Renderer::set_enabled(bool enabled) { MeshCalls::s_SetEnabled(this, enabled); }
// Not a plain read: the first call can give the renderer its own material copy. Code that only
// wants to look at the material should use get_sharedMaterial.
Ref<Material> Renderer::get_material() { return AsRef<Material>(MeshCalls::s_GetMaterial(this)); }
void Renderer::set_material(Ref<Material> material) { MeshCalls::s_SetMaterial(this, material.Get()); }
Ref<Material> Renderer::get_sharedMaterial() { return AsRef<Material>(MeshCalls::s_GetSharedMaterial(this)); }
void Renderer::set_sharedMaterial(Ref<Material> material) { MeshCalls::s_SetSharedMaterial(this, material.Get()); }
Ref<Durnex::Array<Ref<Material>>> Renderer::get_sharedMaterials()
{
    // Treats the untyped result as an array of Ref<Material>, which depends on a Ref element
    // having the same layout as a bare object reference.
    return Ref<Durnex::Array<Ref<Material>>>(reinterpret_cast<Durnex::Array<Ref<Material>>*>(MeshCalls::s_GetSharedMaterials(this)));
}
void Renderer::set_sharedMaterials(Ref<Durnex::Array<Ref<Material>>> materials) { MeshCalls::s_SetSharedMaterials(this, AsArray(materials)); }
int32_t Renderer::get_sortingLayerID() { return MeshCalls::s_GetSortingLayerID(this); }
void Renderer::set_sortingLayerID(int32_t id) { MeshCalls::s_SetSortingLayerID(this, id); }
int32_t Renderer::get_sortingOrder() { return MeshCalls::s_GetSortingOrder(this); }
// The full 32 bits are passed on and the narrowing to 16 bits happens beyond this call. An order
// of 40000 reads back as 40000 - 65536 = -25536.
void Renderer::set_sortingOrder(int32_t order) { MeshCalls::s_SetSortingOrder(this, order); }
// CallValueGetter turns the slot's pointer result into a returned Bounds. The explicit cast makes
// the argument type match the slot's first parameter exactly.
Bounds Renderer::get_bounds() { return CallValueGetter(MeshCalls::s_GetBounds, static_cast<ObjectPtr>(this)); }

// Each element is a reference to a Transform, and the array goes over in the caller's order.
void SkinnedMeshRenderer::set_bones(Ref<Durnex::Array<Ref<Transform>>> bones) { MeshCalls::s_SetBones(this, AsArray(bones)); }
// Uses its own slot and not the one of MeshFilter: a skinned renderer holds its mesh itself.
Ref<Mesh> SkinnedMeshRenderer::get_sharedMesh() { return AsRef<Mesh>(MeshCalls::s_SkinnedMesh(this)); }
void SkinnedMeshRenderer::set_sharedMesh(Ref<Mesh> mesh) { MeshCalls::s_SetSkinnedMesh(this, mesh.Get()); }

void RegisterMeshClasses(Durnex::Image* image)
{
    using namespace Durnex;
    // The fields are registered as private, so scripts work through the get and set pairs. The
    // strings are the names the script side sees, so renaming a C++ member does not rename them.
    ClassBuilder<BoneWeight>(image, "OrvelEngine", "BoneWeight")
        .Field("m_Weight0", &BoneWeight::m_Weight0, {.flags = kFieldPrivate})
        .Field("m_Weight1", &BoneWeight::m_Weight1, {.flags = kFieldPrivate})
        .Field("m_Weight2", &BoneWeight::m_Weight2, {.flags = kFieldPrivate})
        .Field("m_Weight3", &BoneWeight::m_Weight3, {.flags = kFieldPrivate})
        .Field("m_BoneIndex0", &BoneWeight::m_BoneIndex0, {.flags = kFieldPrivate})
        .Field("m_BoneIndex1", &BoneWeight::m_BoneIndex1, {.flags = kFieldPrivate})
        .Field("m_BoneIndex2", &BoneWeight::m_BoneIndex2, {.flags = kFieldPrivate})
        .Field("m_BoneIndex3", &BoneWeight::m_BoneIndex3, {.flags = kFieldPrivate})
        .Method<&BoneWeight::get_firstWeight>("get_firstWeight")
        .Method<&BoneWeight::set_firstWeight>("set_firstWeight")
        .Method<&BoneWeight::get_secondWeight>("get_secondWeight")
        .Method<&BoneWeight::set_secondWeight>("set_secondWeight")
        .Method<&BoneWeight::get_thirdWeight>("get_thirdWeight")
        .Method<&BoneWeight::set_thirdWeight>("set_thirdWeight")
        .Method<&BoneWeight::get_fourthWeight>("get_fourthWeight")
        .Method<&BoneWeight::set_fourthWeight>("set_fourthWeight")
        .Method<&BoneWeight::get_firstBoneIndex>("get_firstBoneIndex")
        .Method<&BoneWeight::set_firstBoneIndex>("set_firstBoneIndex")
        .Method<&BoneWeight::get_secondBoneIndex>("get_secondBoneIndex")
        .Method<&BoneWeight::set_secondBoneIndex>("set_secondBoneIndex")
        .Method<&BoneWeight::get_thirdBoneIndex>("get_thirdBoneIndex")
        .Method<&BoneWeight::set_thirdBoneIndex>("set_thirdBoneIndex")
        .Method<&BoneWeight::get_fourthBoneIndex>("get_fourthBoneIndex")
        .Method<&BoneWeight::set_fourthBoneIndex>("set_fourthBoneIndex")
        .Method<&BoneWeight::GetHashCode>("GetHashCode")
        .Method<&BoneWeight::Equals>("Equals")
        .Method<&BoneWeight::op_Equality>("op_Equality")
        .Method<&BoneWeight::op_Inequality>("op_Inequality")
        .Build();
    using ClearKeeping = void (Mesh::*)();
    using ClearWith = void (Mesh::*)(bool);
    // Marks Internal_Create as private, since scripts are meant to reach it only through the
    // constructor.
    const MemberOptions internal{.flags = kMethodPrivate};
    // Clear has two overloads under one name, so each is picked by a cast to its member pointer
    // type; &Mesh::Clear alone would be ambiguous as a template argument.
    ClassBuilder<Mesh>(image, "OrvelEngine", "Mesh")
        .Parent<Object>()
        .Constructor<&Mesh::ctor>()
        .Method<static_cast<ClearKeeping>(&Mesh::Clear)>("Clear")
        .Method<static_cast<ClearWith>(&Mesh::Clear)>("Clear")
        .Method<&Mesh::get_vertices>("get_vertices")
        .Method<&Mesh::set_vertices>("set_vertices")
        .Method<&Mesh::set_normals>("set_normals")
        .Method<&Mesh::set_uv>("set_uv")
        .Method<&Mesh::set_uv2>("set_uv2")
        .Method<&Mesh::set_colors>("set_colors")
        .Method<&Mesh::RecalculateBounds>("RecalculateBounds")
        .Method<&Mesh::RecalculateNormals>("RecalculateNormals")
        .Method<&Mesh::Optimize>("Optimize")
        .Method<&Mesh::set_triangles>("set_triangles")
        .Method<&Mesh::SetTriangles>("SetTriangles")
        .Method<&Mesh::set_subMeshCount>("set_subMeshCount")
        .Method<&Mesh::set_boneWeights>("set_boneWeights")
        .Method<&Mesh::set_bindposes>("set_bindposes")
        .Method<&Mesh::MarkDynamic>("MarkDynamic")
        .Method<&Mesh::Internal_Create>("Internal_Create", internal)
        .Build();
}

// Kept apart from RegisterMeshClasses because these classes have a different place in the
// registration order, after the materials that Renderer's methods use.
void RegisterRendererClasses(Durnex::Image* image)
{
    using namespace Durnex;
    ClassBuilder<MeshFilter>(image, "OrvelEngine", "MeshFilter")
        .Parent<Component>()
        .Method<&MeshFilter::get_sharedMesh>("get_sharedMesh")
        .Method<&MeshFilter::set_sharedMesh>("set_sharedMesh")
        .Build();
    // Described before MeshRenderer and SkinnedMeshRenderer, which both name it as their parent.
    ClassBuilder<Renderer>(image, "OrvelEngine", "Renderer")
        .Parent<Component>()
        .Method<&Renderer::get_enabled>("get_enabled")
        .Method<&Renderer::set_enabled>("set_enabled")
        .Method<&Renderer::get_material>("get_material")
        .Method<&Renderer::set_material>("set_material")
        .Method<&Renderer::get_sharedMaterial>("get_sharedMaterial")
        .Method<&Renderer::set_sharedMaterial>("set_sharedMaterial")
        .Method<&Renderer::get_sharedMaterials>("get_sharedMaterials")
        .Method<&Renderer::set_sharedMaterials>("set_sharedMaterials")
        .Method<&Renderer::get_sortingLayerID>("get_sortingLayerID")
        .Method<&Renderer::set_sortingLayerID>("set_sortingLayerID")
        .Method<&Renderer::get_sortingOrder>("get_sortingOrder")
        .Method<&Renderer::set_sortingOrder>("set_sortingOrder")
        .Method<&Renderer::get_bounds>("get_bounds")
        .Build();
    // Adds no members, but still needs an entry of its own so that scripts can tell the type from
    // Renderer.
    ClassBuilder<MeshRenderer>(image, "OrvelEngine", "MeshRenderer").Parent<Renderer>().Build();
    // Adds only the bones and the mesh; enabling, materials, sorting and bounds come from
    // Renderer.
    ClassBuilder<SkinnedMeshRenderer>(image, "OrvelEngine", "SkinnedMeshRenderer")
        .Parent<Renderer>()
        .Method<&SkinnedMeshRenderer::set_bones>("set_bones")
        .Method<&SkinnedMeshRenderer::get_sharedMesh>("get_sharedMesh")
        .Method<&SkinnedMeshRenderer::set_sharedMesh>("set_sharedMesh")
        .Build();
}
} // namespace OrvelEngine
