// The native bodies of the 2D physics script calls: the queries of
// OrvelEngine.Physics2D and the properties of Collider2D and BoxCollider2D,
// and the Collision2D objects of the collision messages.
#include "Runtime/Physics2D/Physics2DScriptCalls.h"
#include <algorithm>
#include <cstring>
#include <vector>
#include "Platform/ScriptRuntime/StaticDataExclusion.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptFieldOffsets.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptingManager.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

struct Ray;
namespace
{
// The script's 3D ray: origin, then direction.
struct ScriptRay
{
    // Keyed in call signatures as the engine's ray it is laid out like.
    typedef ::Ray NativeValueType;

    Vector3f origin;
    Vector3f direction;
};

ScriptClass EngineClassNamed(const char* name)
{
    return FindScriptClassInImage(GetEngineScriptImage(), "OrvelEngine", name);
}

// The engine object behind a script receiver when it is of class `classId`
// or derived; else the script's null-reference exception.
template<class T>
T& Receiver(ScriptingObjectPtr self)
{
    Object* object = self != nullptr ? static_cast<Object*>(GetScriptObjectNativePtr(self)) : nullptr;
    if (object == nullptr && self != nullptr)
        object = ObjectFromInstanceId(GetScriptObjectInstanceId(self));
    if (object == nullptr || !IsClassDerivedFrom(object->GetClassID(), T::kClassID))
        ThrowNullReferenceForObject(self);
    return *static_cast<T*>(object);
}

Physics2DManager& Manager()
{
    Physics2DManager* manager = Physics2DModule::GetManager();
    return *static_cast<Physics2DManager*>(RequireNonNull(manager));
}

ScriptRaycastHit2D ToScript(const RaycastHit2D& hit)
{
    return ScriptRaycastHit2D{hit.centroid, hit.point,    hit.normal,
                              hit.distance, hit.fraction, GetOrCreateScriptObject(hit.collider)};
}

ScriptingArrayPtr NewHitArray(const std::vector<RaycastHit2D>& hits)
{
    ScriptClass hitClass = EngineClassNamed("RaycastHit2D");
    if (hitClass == nullptr)
        ThrowNullReferenceException("The script class OrvelEngine.RaycastHit2D is missing");
    ScriptingArrayPtr array = NewScriptArray(hitClass, static_cast<int32_t>(hits.size()));
    for (size_t i = 0; i < hits.size(); ++i)
    {
        const ScriptRaycastHit2D element = ToScript(hits[i]);
        std::memcpy(ScriptArrayElementAddress(array, static_cast<int32_t>(i), sizeof(ScriptRaycastHit2D)), &element,
                    sizeof(element));
    }
    return array;
}

void Physics2D_Internal_Raycast(Vector2f* origin, Vector2f* direction, float distance, int32_t layerMask,
                                float minDepth, float maxDepth, ScriptRaycastHit2D* hit)
{
    RaycastHit2D found;
    if (Manager().RaycastToBuffer(*RequireNonNull(origin), *RequireNonNull(direction), distance, layerMask, &found, 1, minDepth,
                                  maxDepth) == 1)
        *RequireNonNull(hit) = ToScript(found);
}

ScriptingArrayPtr Physics2D_RaycastAll(Vector2f* origin, Vector2f* direction, float distance, int32_t layerMask,
                                       float minDepth, float maxDepth)
{
    std::vector<RaycastHit2D> hits;
    Manager().RaycastAll(*RequireNonNull(origin), *RequireNonNull(direction), distance, layerMask, hits, minDepth, maxDepth);
    return NewHitArray(hits);
}

int32_t Physics2D_GetRayIntersectionNonAlloc(ScriptRay* ray, ScriptingArrayPtr results, float distance, int32_t layerMask)
{
    const int32_t capacity = ScriptArrayLength(results);
    if (capacity == 0)
        return 0;
    RequireNonNull(ray);
    // The hits themselves, as many as the ray meets: the array's length only
    // bounds how many are copied out, never what is set aside for them.
    std::vector<RaycastHit2D> hits;
    const int found = Manager().GetRayIntersectionAll(ray->origin, ray->direction, distance, layerMask, hits);
    const int32_t count = std::min(capacity, static_cast<int32_t>(found));
    for (int32_t i = 0; i < count; ++i)
    {
        const ScriptRaycastHit2D element = ToScript(hits[static_cast<size_t>(i)]);
        std::memcpy(ScriptArrayElementAddress(results, i, sizeof(ScriptRaycastHit2D)), &element, sizeof(element));
    }
    return count;
}

ScriptingObjectPtr Physics2D_OverlapCircle(Vector2f* point, float radius, int32_t layerMask, float minDepth, float maxDepth)
{
    return GetOrCreateScriptObject(Manager().OverlapCircle(*RequireNonNull(point), radius, layerMask, minDepth, maxDepth));
}

ScriptingArrayPtr Physics2D_OverlapAreaAll(Vector2f* a, Vector2f* b, int32_t layerMask, float minDepth, float maxDepth)
{
    std::vector<Collider2D*> found;
    Manager().OverlapAreaAll(*RequireNonNull(a), *RequireNonNull(b), layerMask, found, minDepth, maxDepth);
    const ScriptingManager* scripting = ScriptingManagerInstance();
    ScriptClass colliderClass = scripting != nullptr ? scripting->GetClassForClassId(Collider2D::kClassID) : nullptr;
    if (colliderClass == nullptr)
        ThrowNullReferenceException("The script class of Collider2D is missing");
    ScriptingArrayPtr array = NewScriptArray(colliderClass, static_cast<int32_t>(found.size()));
    for (size_t i = 0; i < found.size(); ++i)
        SetScriptArrayRef(array, static_cast<int32_t>(i), GetOrCreateScriptObject(found[i]));
    return array;
}

bool Collider2D_get_isTrigger(ScriptingObjectPtr self)
{
    return Receiver<Collider2D>(self).GetIsTrigger();
}

void Collider2D_set_isTrigger(ScriptingObjectPtr self, bool value)
{
    Receiver<Collider2D>(self).SetIsTrigger(value);
}

ScriptingObjectPtr Collider2D_get_attachedRigidbody(ScriptingObjectPtr self)
{
    return GetOrCreateScriptObject(Receiver<Collider2D>(self).GetAttachedRigidbody());
}

ScriptingObjectPtr Collider2D_get_sharedMaterial(ScriptingObjectPtr self)
{
    return GetOrCreateScriptObject(PPtr<PhysicsMaterial2D>::Dereference(Receiver<Collider2D>(self).GetMaterial()));
}

void Collider2D_set_sharedMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material)
{
    Receiver<Collider2D>(self).SetMaterial(material != nullptr ? GetScriptObjectInstanceId(material) : 0);
}

void BoxCollider2D_INTERNAL_get_center(ScriptingObjectPtr self, Vector2f* value)
{
    *RequireNonNull(value) = Receiver<BoxCollider2D>(self).GetCenter();
}

void BoxCollider2D_INTERNAL_set_center(ScriptingObjectPtr self, Vector2f* value)
{
    Receiver<BoxCollider2D>(self).SetCenter(*RequireNonNull(value));
}

void BoxCollider2D_INTERNAL_get_size(ScriptingObjectPtr self, Vector2f* value)
{
    *RequireNonNull(value) = Receiver<BoxCollider2D>(self).GetSize();
}

void BoxCollider2D_INTERNAL_set_size(ScriptingObjectPtr self, Vector2f* value)
{
    Receiver<BoxCollider2D>(self).SetSize(*RequireNonNull(value));
}

const InternalCallBinding kPhysics2DCalls[] = {
    {"OrvelEngine.Physics2D::INTERNAL_CALL_Internal_Raycast", &Physics2D_Internal_Raycast},
    {"OrvelEngine.Physics2D::INTERNAL_CALL_RaycastAll", &Physics2D_RaycastAll},
    {"OrvelEngine.Physics2D::INTERNAL_CALL_GetRayIntersectionNonAlloc",
     &Physics2D_GetRayIntersectionNonAlloc},
    {"OrvelEngine.Physics2D::INTERNAL_CALL_OverlapCircle", &Physics2D_OverlapCircle},
    {"OrvelEngine.Physics2D::INTERNAL_CALL_OverlapAreaAll", &Physics2D_OverlapAreaAll},
    {"OrvelEngine.Collider2D::get_isTrigger", &Collider2D_get_isTrigger},
    {"OrvelEngine.Collider2D::set_isTrigger", &Collider2D_set_isTrigger},
    {"OrvelEngine.Collider2D::get_attachedRigidbody", &Collider2D_get_attachedRigidbody},
    {"OrvelEngine.Collider2D::get_sharedMaterial", &Collider2D_get_sharedMaterial},
    {"OrvelEngine.Collider2D::set_sharedMaterial", &Collider2D_set_sharedMaterial},
    {"OrvelEngine.BoxCollider2D::INTERNAL_get_center", &BoxCollider2D_INTERNAL_get_center},
    {"OrvelEngine.BoxCollider2D::INTERNAL_set_center", &BoxCollider2D_INTERNAL_set_center},
    {"OrvelEngine.BoxCollider2D::INTERNAL_get_size", &BoxCollider2D_INTERNAL_get_size},
    {"OrvelEngine.BoxCollider2D::INTERNAL_set_size", &BoxCollider2D_INTERNAL_set_size},
};
// Names and native bodies only: addresses in the program, never a script object.
[[maybe_unused]] const bool s_Physics2DCallsUnscanned = Durnex::ExcludeStaticDataFromCollection(std::begin(kPhysics2DCalls), std::end(kPhysics2DCalls));

// The fields of the script class Collision2D that a collision message fills in.
enum Collision2DField : size_t
{
    kRigidbody,
    kCollider,
    kContacts,
    kRelativeVelocity
};
const char* const kCollision2DFieldNames[] = {"m_Rigidbody", "m_Collider", "m_Contacts", "m_RelativeVelocity"};
} // namespace

std::span<const InternalCallBinding> Physics2DInternalCallBindings()
{
    return kPhysics2DCalls;
}

void RegisterPhysics2DInternalCalls()
{
    for (const InternalCallBinding& call : kPhysics2DCalls)
        RegisterInternalCall(call.name, call.function);
}

ScriptingObjectPtr MakeScriptCollision2D(void* collisionRecord)
{
    const ContactPair2D* record = static_cast<const ContactPair2D*>(collisionRecord);
    if (record == nullptr)
        return nullptr;
    ScriptClass collisionClass = EngineClassNamed("Collision2D");
    ScriptClass contactClass = EngineClassNamed("ContactPoint2D");
    static ScriptFieldOffsets<4> s_Fields(kCollision2DFieldNames);
    if (collisionClass == nullptr || contactClass == nullptr ||
        !s_Fields.Resolve(collisionClass, "Collision2D", "collision messages carry no collision"))
        return nullptr;
    ScriptingObjectPtr collision = NewScriptObject(collisionClass);
    if (collision == nullptr)
        return nullptr;

    // The receiver's view: the other side's objects, and for the A side the
    // normal and the relative velocity turned round.
    const bool sideA = record->perspective != 0;
    Rigidbody2D* otherBody = sideA ? record->rigidbodyB : record->rigidbodyA;
    Collider2D* otherCollider = sideA ? record->colliderB : record->colliderA;
    Collider2D* ownCollider = sideA ? record->colliderA : record->colliderB;
    const float sign = sideA ? -1.0f : 1.0f;
    const Vector2f normal(record->normal.x * sign, record->normal.y * sign);
    const Vector2f relative(record->relativeVelocity.x * sign, record->relativeVelocity.y * sign);

    ScriptingObjectPtr otherColliderObject = GetOrCreateScriptObject(otherCollider);
    ScriptingObjectPtr ownColliderObject = GetOrCreateScriptObject(ownCollider);
    const int32_t count = std::max(0, std::min(record->pointCount, 2));
    ScriptingArrayPtr contacts = NewScriptArray(contactClass, count);
    for (int32_t i = 0; i < count; ++i)
    {
        const ScriptContactPoint2D point{record->points[i], normal, otherColliderObject, ownColliderObject};
        std::memcpy(ScriptArrayElementAddress(contacts, i, sizeof(ScriptContactPoint2D)), &point, sizeof(point));
    }
    s_Fields.Store(collision, kRigidbody, GetOrCreateScriptObject(otherBody));
    s_Fields.Store(collision, kCollider, otherColliderObject);
    s_Fields.Store(collision, kContacts, reinterpret_cast<ScriptingObjectPtr>(contacts));
    s_Fields.Store(collision, kRelativeVelocity, relative);
    return collision;
}
