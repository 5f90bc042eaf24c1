// The native bodies of the 3D physics script calls.
#include "Runtime/Dynamics/PhysicsScriptCalls.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include "Platform/ScriptRuntime/StaticDataExclusion.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptFieldOffsets.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptingManager.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "Runtime/Dynamics/Colliders/CapsuleCollider.h"
#include "Runtime/Dynamics/Colliders/Collider.h"
#include "Runtime/Dynamics/Colliders/MeshCollider.h"
#include "Runtime/Dynamics/Colliders/SphereCollider.h"
#include "Runtime/Dynamics/Colliders/TerrainCollider.h"
#include "Runtime/Dynamics/FiniteValues.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsQueries.h"
#include "Runtime/Dynamics/PhysicsReports.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Dynamics/Rigidbody.h"

namespace
{
// Shorter directions give no ray.
constexpr float kShortestDirection = 1e-5F;

// A finite direction whose squared length leaves the float range, scaled down
// by its largest part so that the kit can take its length; any other comes
// back as it is.
Vector3f WithinFloatRange(const Vector3f& direction)
{
    // Directions with an infinite or NaN part also come back unchanged; UnitDirection turns them
    // down by their length.
    if (std::isfinite(Magnitude(direction)) || !IsFiniteVector(direction))
        return direction;
    // Reached only when a finite vector has a length that is not finite, so the divisor cannot be
    // zero. For (3e20, 4e20, 0) the squares overflow a float; dividing by 4e20 gives (0.75, 1, 0)
    // with length 1.25.
    const float scale = std::max(std::fabs(direction.x), std::max(std::fabs(direction.y), std::fabs(direction.z)));
    return direction / scale;
}

// The unit direction of a script ray; false when the direction is not above
// the shortest or is not a number.
bool UnitDirection(const Vector3f& direction, Vector3f& unit)
{
    const Vector3f fitted = WithinFloatRange(direction);
    const float length = Magnitude(fitted);
    // Written as a negated comparison so that a NaN length fails as well. A length of 2e-5 passes
    // and 5e-6 does not; on failure `unit` is left untouched.
    if (!(length > kShortestDirection) || !std::isfinite(length))
        return false;
    unit = fitted / length;
    return true;
}

// Tries the pointer held by the script object first and falls back to a lookup by instance ID when
// that is null. The result can still be null, so callers have to check it.
Object* NativeOf(ScriptingObjectPtr self)
{
    Object* object = self != nullptr ? static_cast<Object*>(GetScriptObjectNativePtr(self)) : nullptr;
    if (object == nullptr && self != nullptr)
        object = ObjectFromInstanceId(GetScriptObjectInstanceId(self));
    return object;
}

// The engine object behind a script receiver when it is of class T or
// derived; else the script's null-reference exception.
template<class T>
T& Receiver(ScriptingObjectPtr self)
{
    Object* object = NativeOf(self);
    // The class test is what makes the cast below valid: a box collider passes for T = Collider,
    // while an object of an unrelated class is treated like a missing one. The code after it
    // relies on the throw not returning.
    if (object == nullptr || !IsClassDerivedFrom(object->GetClassID(), T::kClassID))
        ThrowNullReferenceForObject(self);
    return *static_cast<T*>(object);
}

// A null script reference becomes ID 0, which is how the setters below pass on an assignment of
// null.
InstanceID InstanceIdOf(ScriptingObjectPtr object)
{
    return object != nullptr ? GetScriptObjectInstanceId(object) : 0;
}

// The fields are filled by position, so their order here must follow ScriptRaycastHit. The script
// collider is passed in because one caller already holds it.
ScriptRaycastHit ToScript(const RaycastHitRecord& hit, ScriptingObjectPtr collider)
{
    return ScriptRaycastHit{hit.point, hit.normal, hit.faceIndex, hit.distance, hit.barycentric, collider};
}

// Looked up by name on each call and null when the class is missing; the callers check for that
// before using it.
ScriptClass EngineClassNamed(const char* name)
{
    return FindScriptClassInImage(GetEngineScriptImage(), "OrvelEngine", name);
}

bool Physics_Internal_Raycast(Vector3f* origin, Vector3f* direction, ScriptRaycastHit* hit, float distance, int32_t layerMask)
{
    // Cleared before any early return, so a miss never leaves the collider of an earlier hit
    // behind. The other fields keep their old values on a miss.
    RequireNonNull(hit)->collider = nullptr;
    Vector3f unit;
    // A direction that is too short or not finite is reported as a miss, not as an exception.
    if (!UnitDirection(*RequireNonNull(direction), unit))
        return false;
    RaycastHitRecord record;
    // The cast keeps the mask's bits: a script mask of -1 becomes 0xFFFFFFFF and selects all 32
    // layers.
    if (!RaycastClosest(*RequireNonNull(origin), unit, distance, static_cast<uint32_t>(layerMask), record))
        return false;
    *hit = ToScript(record, GetOrCreateScriptObject(record.collider));
    return true;
}

ScriptingArrayPtr Physics_RaycastAll(Vector3f* origin, Vector3f* direction, float distance, int32_t layerMask)
{
    ScriptClass hitClass = EngineClassNamed("RaycastHit");
    // Even an empty result needs the element class, so this is checked before the ray.
    if (hitClass == nullptr)
        ThrowNullReferenceException("The script class OrvelEngine.RaycastHit is missing");
    Vector3f unit;
    // An unusable direction gives an empty array, never null, so scripts can loop over the result
    // unchecked.
    if (!UnitDirection(*RequireNonNull(direction), unit))
        return NewScriptArray(hitClass, 0);
    // The list is shared between calls and emptied by the next one, so its hits are copied into a
    // new script array before returning.
    const std::vector<RaycastHitRecord>& hits =
        RaycastAll(*RequireNonNull(origin), unit, distance, static_cast<uint32_t>(layerMask));
    ScriptingArrayPtr array = NewScriptArray(hitClass, static_cast<int32_t>(hits.size()));
    for (size_t i = 0; i < hits.size(); ++i)
    {
        const ScriptRaycastHit element = ToScript(hits[i], GetOrCreateScriptObject(hits[i].collider));
        // The array holds values, not references, so each hit is copied in as bytes. This works
        // only while ScriptRaycastHit has the size and layout of the script type.
        std::memcpy(ScriptArrayElementAddress(array, static_cast<int32_t>(i), sizeof(ScriptRaycastHit)), &element, sizeof(element));
    }
    return array;
}

ScriptingArrayPtr Physics_OverlapSphere(Vector3f* position, float radius, int32_t layerMask)
{
    const ScriptingManager* scripting = ScriptingManagerInstance();
    // A missing scripting manager and a missing class end in the same exception below.
    ScriptClass colliderClass = scripting != nullptr ? scripting->GetClassForClassId(Collider::kClassID) : nullptr;
    if (colliderClass == nullptr)
        ThrowNullReferenceException("The script class of Collider is missing");
    const std::vector<Collider*>& found = OverlapSphere(*RequireNonNull(position), radius, static_cast<uint32_t>(layerMask));
    ScriptingArrayPtr array = NewScriptArray(colliderClass, static_cast<int32_t>(found.size()));
    // The elements are references here, so they go through SetScriptArrayRef and not through a
    // byte copy as in Physics_RaycastAll.
    for (size_t i = 0; i < found.size(); ++i)
        SetScriptArrayRef(array, static_cast<int32_t>(i), GetOrCreateScriptObject(found[i]));
    return array;
}

void Collider_set_enabled(ScriptingObjectPtr self, bool value)
{
    Receiver<Collider>(self).SetEnabled(value);
}

ScriptingObjectPtr Collider_get_attachedRigidbody(ScriptingObjectPtr self)
{
    return GetOrCreateScriptObject(Receiver<Collider>(self).GetAttachedRigidbody());
}

bool Collider_get_isTrigger(ScriptingObjectPtr self)
{
    return Receiver<Collider>(self).GetIsTrigger();
}

void Collider_set_isTrigger(ScriptingObjectPtr self, bool value)
{
    Receiver<Collider>(self).SetIsTrigger(value);
}

ScriptingObjectPtr Collider_get_sharedMaterial(ScriptingObjectPtr self)
{
    // The collider gives its material as an instance ID, which is resolved to an object before the
    // script object is fetched.
    return GetOrCreateScriptObject(PPtr<PhysicMaterial>::Dereference(Receiver<Collider>(self).GetMaterial()));
}

void Collider_set_sharedMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material)
{
    Receiver<Collider>(self).SetMaterial(InstanceIdOf(material));
}

bool Collider_Internal_Raycast(ScriptingObjectPtr self, ScriptRay* ray, ScriptRaycastHit* hit, float distance)
{
    // The receiver is checked first, so a destroyed collider throws before `hit` is written.
    Collider& collider = Receiver<Collider>(self);
    RequireNonNull(hit)->collider = nullptr;
    RequireNonNull(ray);
    RaycastHitRecord record;
    // Unlike the scene queries, this passes the direction on without making it unit length or
    // refusing short ones; it is only scaled down when its length would overflow.
    if (!collider.Raycast(ray->origin, WithinFloatRange(ray->direction), record, distance))
        return false;
    *hit = ToScript(record, self);
    return true;
}

// The member function is a template argument, so each property gets a plain function with its own
// address that the binding table can hold.
template<class T, const Vector3f& (T::*Get)() const>
void GetVector(ScriptingObjectPtr self, Vector3f* value)
{
    // The value is read before the output pointer is checked, so with both a dead receiver and a
    // null pointer the receiver's exception is the one thrown.
    const Vector3f& read = (Receiver<T>(self).*Get)();
    *RequireNonNull(value) = read;
}

template<class T, void (T::*Set)(const Vector3f&)>
void SetVector(ScriptingObjectPtr self, Vector3f* value)
{
    // Resolved in its own statement to keep the same order of checks as GetVector: receiver first,
    // then the value.
    T& receiver = Receiver<T>(self);
    (receiver.*Set)(*RequireNonNull(value));
}

// V must be the getter's exact return type, since the member pointer is matched against it at
// compile time; SetValue ties V to its setter's parameter in the same way.
template<class T, class V, V (T::*Get)() const>
V GetValue(ScriptingObjectPtr self)
{
    return (Receiver<T>(self).*Get)();
}

template<class T, class V, void (T::*Set)(V)>
void SetValue(ScriptingObjectPtr self, V value)
{
    (Receiver<T>(self).*Set)(value);
}

ScriptingObjectPtr MeshCollider_get_sharedMesh(ScriptingObjectPtr self)
{
    return GetOrCreateScriptObject(PPtr<Mesh>::Dereference(Receiver<MeshCollider>(self).GetSharedMesh()));
}

void MeshCollider_set_sharedMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    // The mesh is handed over by instance ID, so a script null arrives as 0.
    Receiver<MeshCollider>(self).SetSharedMesh(InstanceIdOf(mesh));
}

void RaycastHit_CalculateRaycastTexCoord(Vector2f* result, ScriptingObjectPtr collider, Vector2f* barycentric, Vector3f* point,
                                         int32_t faceIndex, int32_t channel)
{
    // No Receiver here: a null, destroyed or non-collider object is passed on as a null collider
    // and yields (0, 0) instead of an exception.
    Object* object = NativeOf(collider);
    const Collider* native =
        object != nullptr && IsClassDerivedFrom(object->GetClassID(), Collider::kClassID) ? static_cast<Collider*>(object) : nullptr;
    *RequireNonNull(result) = CalculateRaycastTexCoord(native, *RequireNonNull(barycentric), *RequireNonNull(point),
                                                       static_cast<uint32_t>(faceIndex), channel);
}

void TerrainCollider_set_terrainData(ScriptingObjectPtr self, ScriptingObjectPtr terrainData)
{
    Receiver<TerrainCollider>(self).SetTerrainData(InstanceIdOf(terrainData));
}

// Each name must match the script side's declaration exactly, because registration passes it on as
// a plain string. For shared templates the row alone decides which property is reached, so a
// getter and setter pair must name the same member.
const InternalCallBinding kPhysicsCalls[] = {
    {"OrvelEngine.Physics::INTERNAL_CALL_Internal_Raycast", &Physics_Internal_Raycast},
    {"OrvelEngine.Physics::INTERNAL_CALL_RaycastAll", &Physics_RaycastAll},
    {"OrvelEngine.Physics::INTERNAL_CALL_OverlapSphere", &Physics_OverlapSphere},
    {"OrvelEngine.Collider::set_enabled", &Collider_set_enabled},
    {"OrvelEngine.Collider::get_attachedRigidbody", &Collider_get_attachedRigidbody},
    {"OrvelEngine.Collider::get_isTrigger", &Collider_get_isTrigger},
    {"OrvelEngine.Collider::set_isTrigger", &Collider_set_isTrigger},
    {"OrvelEngine.Collider::get_sharedMaterial", &Collider_get_sharedMaterial},
    {"OrvelEngine.Collider::set_sharedMaterial", &Collider_set_sharedMaterial},
    {"OrvelEngine.Collider::INTERNAL_CALL_Internal_Raycast", &Collider_Internal_Raycast},
    {"OrvelEngine.BoxCollider::INTERNAL_get_center", &GetVector<BoxCollider, &BoxCollider::GetCenter>},
    {"OrvelEngine.BoxCollider::INTERNAL_set_center", &SetVector<BoxCollider, &BoxCollider::SetCenter>},
    {"OrvelEngine.BoxCollider::INTERNAL_get_size", &GetVector<BoxCollider, &BoxCollider::GetSize>},
    {"OrvelEngine.BoxCollider::INTERNAL_set_size", &SetVector<BoxCollider, &BoxCollider::SetSize>},
    {"OrvelEngine.SphereCollider::INTERNAL_get_center", &GetVector<SphereCollider, &SphereCollider::GetCenter>},
    {"OrvelEngine.SphereCollider::INTERNAL_set_center", &SetVector<SphereCollider, &SphereCollider::SetCenter>},
    {"OrvelEngine.SphereCollider::get_radius", &GetValue<SphereCollider, float, &SphereCollider::GetRadius>},
    {"OrvelEngine.SphereCollider::set_radius", &SetValue<SphereCollider, float, &SphereCollider::SetRadius>},
    {"OrvelEngine.CapsuleCollider::INTERNAL_get_center", &GetVector<CapsuleCollider, &CapsuleCollider::GetCenter>},
    {"OrvelEngine.CapsuleCollider::INTERNAL_set_center", &SetVector<CapsuleCollider, &CapsuleCollider::SetCenter>},
    {"OrvelEngine.CapsuleCollider::get_radius", &GetValue<CapsuleCollider, float, &CapsuleCollider::GetRadius>},
    {"OrvelEngine.CapsuleCollider::set_radius", &SetValue<CapsuleCollider, float, &CapsuleCollider::SetRadius>},
    {"OrvelEngine.CapsuleCollider::get_height", &GetValue<CapsuleCollider, float, &CapsuleCollider::GetHeight>},
    {"OrvelEngine.CapsuleCollider::set_height", &SetValue<CapsuleCollider, float, &CapsuleCollider::SetHeight>},
    {"OrvelEngine.CapsuleCollider::get_direction", &GetValue<CapsuleCollider, int, &CapsuleCollider::GetDirection>},
    {"OrvelEngine.CapsuleCollider::set_direction", &SetValue<CapsuleCollider, int, &CapsuleCollider::SetDirection>},
    {"OrvelEngine.MeshCollider::get_sharedMesh", &MeshCollider_get_sharedMesh},
    {"OrvelEngine.MeshCollider::set_sharedMesh", &MeshCollider_set_sharedMesh},
    {"OrvelEngine.MeshCollider::get_convex", &GetValue<MeshCollider, bool, &MeshCollider::GetConvex>},
    {"OrvelEngine.MeshCollider::set_convex", &SetValue<MeshCollider, bool, &MeshCollider::SetConvex>},
    {"OrvelEngine.MeshCollider::get_smoothSphereCollisions",
     &GetValue<MeshCollider, bool, &MeshCollider::GetSmoothSphereCollisions>},
    {"OrvelEngine.MeshCollider::set_smoothSphereCollisions",
     &SetValue<MeshCollider, bool, &MeshCollider::SetSmoothSphereCollisions>},
    {"OrvelEngine.RaycastHit::INTERNAL_CALL_CalculateRaycastTexCoord", &RaycastHit_CalculateRaycastTexCoord},
    {"OrvelEngine.TerrainCollider::set_terrainData", &TerrainCollider_set_terrainData},
};
// Names and native bodies only: addresses in the program, never a script object.
[[maybe_unused]] const bool s_PhysicsCallsUnscanned = Durnex::ExcludeStaticDataFromCollection(std::begin(kPhysicsCalls), std::end(kPhysicsCalls));
// Adding or removing a row breaks the build until this number is changed too.
static_assert(std::size(kPhysicsCalls) == 34, "3D physics binds 34 script calls");

// The fields of the script class Collision that a collision message fills in.
enum CollisionField : size_t
{
    kRelativeVelocity,
    kRigidbody,
    kCollider,
    kContacts
};
// Indexed by CollisionField, so both lists must keep the same order and length: kContacts is 3 and
// names "m_Contacts". The 4 in ScriptFieldOffsets below has to follow them.
const char* const kCollisionFieldNames[] = {"m_RelativeVelocity", "m_Rigidbody", "m_Collider", "m_Contacts"};
} // namespace

ScriptingObjectPtr MakeScriptCollision(void* contactRecord)
{
    // The pointer is the address DispatchContacts put into the message, so this must run while
    // that message is being handled; its side tells who is receiving.
    const ContactRecord* record = static_cast<const ContactRecord*>(contactRecord);
    if (record == nullptr)
        return nullptr;
    ScriptClass collisionClass = EngineClassNamed("Collision");
    ScriptClass contactClass = EngineClassNamed("ContactPoint");
    // Static, so the offsets object is shared by later calls. The null tests below come first so
    // that Resolve is never given a missing class.
    static ScriptFieldOffsets<4> s_Fields(kCollisionFieldNames);
    if (collisionClass == nullptr || contactClass == nullptr ||
        !s_Fields.Resolve(collisionClass, "Collision", "collision messages carry no collision"))
        return nullptr;
    ScriptingObjectPtr collision = NewScriptObject(collisionClass);
    if (collision == nullptr)
        return nullptr;

    // The side rules live in one place: the view the engine handlers get.
    const CollisionView view = MakeCollisionView(*record);
    // With no contact points the script gets an empty array rather than null.
    const int32_t count = static_cast<int32_t>(view.contacts.size());
    ScriptingArrayPtr contacts = NewScriptArray(contactClass, count);
    for (int32_t i = 0; i < count; ++i)
    {
        const ContactPointRecord& source = view.contacts[static_cast<size_t>(i)];
        // Colliders of shapes the kit reported as gone stay null.
        const ScriptContactPoint point{source.point, source.normal, GetOrCreateScriptObject(source.thisCollider),
                                       GetOrCreateScriptObject(source.otherCollider)};
        // Contact points are script values as well, so ScriptContactPoint must keep the script
        // type's layout for this byte copy.
        std::memcpy(ScriptArrayElementAddress(contacts, i, sizeof(ScriptContactPoint)), &point, sizeof(point));
    }
    s_Fields.Store(collision, kRelativeVelocity, view.relativeVelocity);
    // These describe the other side. A side without a rigid body has a null body here, and the
    // collider is then what identifies it.
    s_Fields.Store(collision, kRigidbody, GetOrCreateScriptObject(view.rigidbody));
    s_Fields.Store(collision, kCollider, GetOrCreateScriptObject(view.collider));
    // A script array is itself an object, so its pointer is stored like any other reference.
    s_Fields.Store(collision, kContacts, reinterpret_cast<ScriptingObjectPtr>(contacts));
    return collision;
}

std::span<const InternalCallBinding> PhysicsInternalCallBindings()
{
    // The span refers to the static table, so it stays valid for the program run.
    return kPhysicsCalls;
}

void RegisterPhysicsInternalCalls()
{
    // Goes through the same table that PhysicsInternalCallBindings exposes, so a new row needs no
    // further registration code.
    for (const InternalCallBinding& call : kPhysicsCalls)
        RegisterInternalCall(call.name, call.function);
}
