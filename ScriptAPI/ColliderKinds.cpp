/*
 * Gives each 3D collider shape its script properties by forwarding them to engine calls, with no
 * value stored or checked on this side. Floats, flags, integers and object references go directly
 * through a slot, while Vector3 values go by address through CallValueGetter and CallValueSetter.
 * The slots are grouped by shape in one namespace, and the typedefs keep the signatures of like
 * properties the same. A separate describe function for each shape lists its members on a builder
 * supplied by the caller.
 */
#include "ScriptAPI/ColliderKinds.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/ScriptCall.h"

namespace OrvelEngine
{
namespace ColliderKindCalls
{
// One type serves both directions: the call returns void and takes a Vector3 pointer, so a
// getter's result comes back through that pointer and a setter's value is read through it. Only
// the slot's string tells the two apart.
typedef ScriptCall<void(System::Object*, Vector3*)> VectorProperty;
// Scalars need no pointer, so getter and setter have different C++ types here, and swapping the
// two slots of a property fails to compile.
typedef ScriptCall<float(System::Object*)> FloatGetter;
typedef ScriptCall<void(System::Object*, float)> FloatSetter;
typedef ScriptCall<bool(System::Object*)> FlagGetter;
typedef ScriptCall<void(System::Object*, bool)> FlagSetter;

// The vector slots bind to the INTERNAL_ forms, whose parameter is a Vector3 by reference; the
// plain get_center and set_center names are the ones published to scripts further down.
SCRIPT_CALL_SLOT VectorProperty s_BoxGetCenter("OrvelEngine.BoxCollider::INTERNAL_get_center(OrvelEngine.Vector3&)");
SCRIPT_CALL_SLOT VectorProperty s_BoxSetCenter("OrvelEngine.BoxCollider::INTERNAL_set_center(OrvelEngine.Vector3&)");
SCRIPT_CALL_SLOT VectorProperty s_BoxGetSize("OrvelEngine.BoxCollider::INTERNAL_get_size(OrvelEngine.Vector3&)");
SCRIPT_CALL_SLOT VectorProperty s_BoxSetSize("OrvelEngine.BoxCollider::INTERNAL_set_size(OrvelEngine.Vector3&)");

SCRIPT_CALL_SLOT VectorProperty s_SphereGetCenter("OrvelEngine.SphereCollider::INTERNAL_get_center(OrvelEngine.Vector3&)");
SCRIPT_CALL_SLOT VectorProperty s_SphereSetCenter("OrvelEngine.SphereCollider::INTERNAL_set_center(OrvelEngine.Vector3&)");
SCRIPT_CALL_SLOT FloatGetter s_SphereGetRadius("OrvelEngine.SphereCollider::get_radius()");
SCRIPT_CALL_SLOT FloatSetter s_SphereSetRadius("OrvelEngine.SphereCollider::set_radius(System.Single)");

SCRIPT_CALL_SLOT VectorProperty s_CapsuleGetCenter("OrvelEngine.CapsuleCollider::INTERNAL_get_center(OrvelEngine.Vector3&)");
SCRIPT_CALL_SLOT VectorProperty s_CapsuleSetCenter("OrvelEngine.CapsuleCollider::INTERNAL_set_center(OrvelEngine.Vector3&)");
SCRIPT_CALL_SLOT FloatGetter s_CapsuleGetRadius("OrvelEngine.CapsuleCollider::get_radius()");
SCRIPT_CALL_SLOT FloatSetter s_CapsuleSetRadius("OrvelEngine.CapsuleCollider::set_radius(System.Single)");
SCRIPT_CALL_SLOT FloatGetter s_CapsuleGetHeight("OrvelEngine.CapsuleCollider::get_height()");
SCRIPT_CALL_SLOT FloatSetter s_CapsuleSetHeight("OrvelEngine.CapsuleCollider::set_height(System.Single)");
// The axis travels as a plain 32-bit integer, so the slot type is spelled out instead of using one
// of the float or flag typedefs.
SCRIPT_CALL_SLOT ScriptCall<int32_t(System::Object*)> s_CapsuleGetDirection("OrvelEngine.CapsuleCollider::get_direction()");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, int32_t)> s_CapsuleSetDirection("OrvelEngine.CapsuleCollider::set_direction(System.Int32)");

SCRIPT_CALL_SLOT ScriptCall<System::Object*(System::Object*)> s_MeshGetSharedMesh("OrvelEngine.MeshCollider::get_sharedMesh()");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, System::Object*)> s_MeshSetSharedMesh("OrvelEngine.MeshCollider::set_sharedMesh(OrvelEngine.Mesh)");
SCRIPT_CALL_SLOT FlagGetter s_MeshGetConvex("OrvelEngine.MeshCollider::get_convex()");
SCRIPT_CALL_SLOT FlagSetter s_MeshSetConvex("OrvelEngine.MeshCollider::set_convex(System.Boolean)");
SCRIPT_CALL_SLOT FlagGetter s_MeshGetSmoothSphereCollisions("OrvelEngine.MeshCollider::get_smoothSphereCollisions()");
SCRIPT_CALL_SLOT FlagSetter s_MeshSetSmoothSphereCollisions("OrvelEngine.MeshCollider::set_smoothSphereCollisions(System.Boolean)");

// The terrain collider has this one slot, for writing; its data is not read back through this
// class.
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, System::Object*)> s_TerrainSetTerrainData(
    "OrvelEngine.TerrainCollider::set_terrainData(OrvelEngine.TerrainData)");
} // namespace ColliderKindCalls

namespace
{
// Upcasts any of the shapes to the receiver type the slots declare. The Vector3 helpers are given
// this explicit System::Object pointer, while direct slot calls pass this and let the compiler
// convert it.
System::Object* Self(Collider* collider)
{
    return static_cast<System::Object*>(collider);
}
} // namespace

// The helper turns the out-parameter call into a return by value, so the caller gets its own
// Vector3. Changing that copy does not move the collider; it has to be handed back through
// set_center.
Vector3 BoxCollider::get_center() { return CallValueGetter(ColliderKindCalls::s_BoxGetCenter, Self(this)); }
// value is a by-value parameter, so the helper works on a copy and the caller's vector stays out
// of the engine's reach.
void BoxCollider::set_center(Vector3 value) { CallValueSetter(ColliderKindCalls::s_BoxSetCenter, Self(this), value); }
Vector3 BoxCollider::get_size() { return CallValueGetter(ColliderKindCalls::s_BoxGetSize, Self(this)); }
// No range check is made here, so zero or negative extents go to the engine as given.
void BoxCollider::set_size(Vector3 value) { CallValueSetter(ColliderKindCalls::s_BoxSetSize, Self(this), value); }

Vector3 SphereCollider::get_center() { return CallValueGetter(ColliderKindCalls::s_SphereGetCenter, Self(this)); }
void SphereCollider::set_center(Vector3 value) { CallValueSetter(ColliderKindCalls::s_SphereSetCenter, Self(this), value); }
// The float comes back directly as the call's return value, without the by-address helper.
float SphereCollider::get_radius() { return ColliderKindCalls::s_SphereGetRadius(this); }
void SphereCollider::set_radius(float value) { ColliderKindCalls::s_SphereSetRadius(this, value); }

Vector3 CapsuleCollider::get_center() { return CallValueGetter(ColliderKindCalls::s_CapsuleGetCenter, Self(this)); }
void CapsuleCollider::set_center(Vector3 value) { CallValueSetter(ColliderKindCalls::s_CapsuleSetCenter, Self(this), value); }
float CapsuleCollider::get_radius() { return ColliderKindCalls::s_CapsuleGetRadius(this); }
// Radius and height are sent separately, so changing both takes two engine calls and the capsule
// has one new and one old value in between.
void CapsuleCollider::set_radius(float value) { ColliderKindCalls::s_CapsuleSetRadius(this, value); }
float CapsuleCollider::get_height() { return ColliderKindCalls::s_CapsuleGetHeight(this); }
void CapsuleCollider::set_height(float value) { ColliderKindCalls::s_CapsuleSetHeight(this, value); }
int32_t CapsuleCollider::get_direction() { return ColliderKindCalls::s_CapsuleGetDirection(this); }
// The number is passed on as it is: 2 selects the z axis, and a value outside 0 to 2 is not caught
// on this side.
void CapsuleCollider::set_direction(int32_t value) { ColliderKindCalls::s_CapsuleSetDirection(this, value); }

// The engine returns an untyped object; the unchecked cast holds because the slot names the mesh
// getter, whose counterpart accepts a Mesh.
Ref<Mesh> MeshCollider::get_sharedMesh() { return Ref<Mesh>(static_cast<Mesh*>(ColliderKindCalls::s_MeshGetSharedMesh(this))); }
// A null reference is passed on as a null pointer; nothing here replaces it with another mesh.
void MeshCollider::set_sharedMesh(Ref<Mesh> mesh) { ColliderKindCalls::s_MeshSetSharedMesh(this, mesh.Get()); }
bool MeshCollider::get_convex() { return ColliderKindCalls::s_MeshGetConvex(this); }
void MeshCollider::set_convex(bool value) { ColliderKindCalls::s_MeshSetConvex(this, value); }
bool MeshCollider::get_smoothSphereCollisions() { return ColliderKindCalls::s_MeshGetSmoothSphereCollisions(this); }
void MeshCollider::set_smoothSphereCollisions(bool value) { ColliderKindCalls::s_MeshSetSmoothSphereCollisions(this, value); }

// Only the pointer to the data object is handed over, not its contents.
void TerrainCollider::set_terrainData(Ref<TerrainData> data) { ColliderKindCalls::s_TerrainSetTerrainData(this, data.Get()); }

void DescribeBoxColliderClass(Durnex::ClassBuilder<BoxCollider>& builder)
{
    // The strings are the names scripts bind to and must stay as they are even if the C++ methods
    // are renamed. Inherited members such as isTrigger are described with Collider, not here.
    builder.Method<&BoxCollider::get_center>("get_center")
        .Method<&BoxCollider::set_center>("set_center")
        .Method<&BoxCollider::get_size>("get_size")
        .Method<&BoxCollider::set_size>("set_size");
}

void DescribeSphereColliderClass(Durnex::ClassBuilder<SphereCollider>& builder)
{
    builder.Method<&SphereCollider::get_center>("get_center")
        .Method<&SphereCollider::set_center>("set_center")
        .Method<&SphereCollider::get_radius>("get_radius")
        .Method<&SphereCollider::set_radius>("set_radius");
}

void DescribeCapsuleColliderClass(Durnex::ClassBuilder<CapsuleCollider>& builder)
{
    // Each property appears as a get_ and set_ pair of methods; a new one needs a slot, a
    // forwarding method and an entry here.
    builder.Method<&CapsuleCollider::get_center>("get_center")
        .Method<&CapsuleCollider::set_center>("set_center")
        .Method<&CapsuleCollider::get_radius>("get_radius")
        .Method<&CapsuleCollider::set_radius>("set_radius")
        .Method<&CapsuleCollider::get_height>("get_height")
        .Method<&CapsuleCollider::set_height>("set_height")
        .Method<&CapsuleCollider::get_direction>("get_direction")
        .Method<&CapsuleCollider::set_direction>("set_direction");
}

void DescribeMeshColliderClass(Durnex::ClassBuilder<MeshCollider>& builder)
{
    // The mesh methods take and return typed references, so the script side sees Mesh although the
    // slot itself handles plain objects.
    builder.Method<&MeshCollider::get_sharedMesh>("get_sharedMesh")
        .Method<&MeshCollider::set_sharedMesh>("set_sharedMesh")
        .Method<&MeshCollider::get_convex>("get_convex")
        .Method<&MeshCollider::set_convex>("set_convex")
        .Method<&MeshCollider::get_smoothSphereCollisions>("get_smoothSphereCollisions")
        .Method<&MeshCollider::set_smoothSphereCollisions>("set_smoothSphereCollisions");
}

void DescribeTerrainColliderClass(Durnex::ClassBuilder<TerrainCollider>& builder)
{
    builder.Method<&TerrainCollider::set_terrainData>("set_terrainData");
}
} // namespace OrvelEngine
