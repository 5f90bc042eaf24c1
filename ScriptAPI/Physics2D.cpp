/*
 * Gives script code 2D ray casts and overlap tests, and registers the 2D physics classes. The
 * shorter Raycast overloads fill in defaults and call the one with a depth range, which gets its
 * hit through Internal_Raycast and returns it by value. The remaining queries call the engine
 * directly, with an unbounded depth range where the engine call asks for one. Queries that return
 * an engine-made array bind its view first, while GetRayIntersectionNonAlloc works on an array the
 * caller supplies.
 */
#include "ScriptAPI/Physics2D.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/ScriptCall.h"

namespace OrvelEngine
{
namespace Physics2DCalls
{
// This call returns nothing, unlike its 3D counterpart, so a miss can show only in the hit record.
// The record also comes last, after the depth range.
SCRIPT_CALL_SLOT ScriptCall<void(Vector2*, Vector2*, float, int32_t, float, float, RaycastHit2D*)> s_InternalRaycast(
    "OrvelEngine.Physics2D::INTERNAL_CALL_Internal_Raycast(OrvelEngine.Vector2&,OrvelEngine.Vector2&,System.Single,System.Int32,"
    "System.Single,System.Single,OrvelEngine.RaycastHit2D&)");
SCRIPT_CALL_SLOT ScriptCall<System::Array*(Vector2*, Vector2*, float, int32_t, float, float)> s_RaycastAll(
    "OrvelEngine.Physics2D::INTERNAL_CALL_RaycastAll(OrvelEngine.Vector2&,OrvelEngine.Vector2&,System.Single,System.Int32,"
    "System.Single,System.Single)");
// The ray travels as one Ray pointer and there is no depth range, which sets this slot apart from
// the other four.
SCRIPT_CALL_SLOT ScriptCall<int32_t(Ray*, System::Array*, float, int32_t)> s_GetRayIntersectionNonAlloc(
    "OrvelEngine.Physics2D::INTERNAL_CALL_GetRayIntersectionNonAlloc(OrvelEngine.Ray&,OrvelEngine.RaycastHit2D[],System.Single,"
    "System.Int32)");
SCRIPT_CALL_SLOT ScriptCall<System::Object*(Vector2*, float, int32_t, float, float)> s_OverlapCircle(
    "OrvelEngine.Physics2D::INTERNAL_CALL_OverlapCircle(OrvelEngine.Vector2&,System.Single,System.Int32,System.Single,"
    "System.Single)");
SCRIPT_CALL_SLOT ScriptCall<System::Array*(Vector2*, Vector2*, int32_t, float, float)> s_OverlapAreaAll(
    "OrvelEngine.Physics2D::INTERNAL_CALL_OverlapAreaAll(OrvelEngine.Vector2&,OrvelEngine.Vector2&,System.Int32,System.Single,"
    "System.Single)");
} // namespace Physics2DCalls

// The same mask as in Physics: ~(1 << 2), so bit 2 is clear and the other 31 bits are set.
const int32_t Physics2D::DefaultRaycastLayers = -5;

void Physics2D::Internal_Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth,
                                 float maxDepth, RaycastHit2D& hit)
{
    Physics2DCalls::s_InternalRaycast(&origin, &direction, distance, layerMask, minDepth, maxDepth, &hit);
}

RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction)
{
    // Calls the six-argument overload directly. The distance is infinite, and the depth range from
    // minus to plus infinity rules out no finite depth.
    return Raycast(origin, direction, Mathf::Infinity, DefaultRaycastLayers, -Mathf::Infinity, Mathf::Infinity);
}

RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask)
{
    return Raycast(origin, direction, distance, layerMask, -Mathf::Infinity, Mathf::Infinity);
}

RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth,
                                float maxDepth)
{
    // The braces value-initialise the record before the engine sees it, so the returned hit does
    // not rely on the engine writing every field.
    RaycastHit2D hit{};
    Internal_Raycast(origin, direction, distance, layerMask, minDepth, maxDepth, hit);
    return hit;
}

Ref<Durnex::Array<RaycastHit2D>> Physics2D::RaycastAll(Vector2 origin, Vector2 direction, float distance, int32_t layerMask)
{
    // The engine's array takes this view's type once the view is bound.
    Durnex::ClassOf<Durnex::Array<RaycastHit2D>>();
    // Script callers of this overload cannot limit the depth, so the infinite bounds are supplied
    // here to fill the engine call's last two parameters.
    System::Array* hits = Physics2DCalls::s_RaycastAll(&origin, &direction, distance, layerMask, -Mathf::Infinity, Mathf::Infinity);
    return Durnex::Cast<Durnex::Array<RaycastHit2D>>(static_cast<System::Object*>(hits));
}

int32_t Physics2D::GetRayIntersectionNonAlloc(Ray ray, Ref<Durnex::Array<RaycastHit2D>> results, float distance,
                                              int32_t layerMask)
{
    // No array is made here, so no view has to be bound before the call. The caller's array is
    // passed as it is, and the engine's integer result is returned unchanged.
    return Physics2DCalls::s_GetRayIntersectionNonAlloc(&ray, results.Get(), distance, layerMask);
}

Ref<Collider2D> Physics2D::OverlapCircle(Vector2 point, float radius, int32_t layerMask)
{
    // The engine hands back an untyped object. A static_cast makes no runtime check, so this line
    // relies on the call returning a Collider2D or null; a null pointer stays null through the
    // cast.
    return Ref<Collider2D>(
        static_cast<Collider2D*>(Physics2DCalls::s_OverlapCircle(&point, radius, layerMask, -Mathf::Infinity, Mathf::Infinity)));
}

Ref<Durnex::Array<Ref<Collider2D>>> Physics2D::OverlapAreaAll(Vector2 pointA, Vector2 pointB, int32_t layerMask)
{
    // The Collider2D array view must be bound before the engine makes the array, or the typed read
    // in ArrayOf would have no matching class to rely on.
    PrepareArrayOf<Collider2D>();
    // The two points are passed in the order given; nothing here sorts them into lower and upper
    // corners.
    return ArrayOf<Collider2D>(Physics2DCalls::s_OverlapAreaAll(&pointA, &pointB, layerMask, -Mathf::Infinity, Mathf::Infinity));
}

void RegisterPhysics2DScriptClasses(Durnex::Image* image)
{
    using namespace Durnex;
    ClassBuilder<Rigidbody2D>(image, "OrvelEngine", "Rigidbody2D").Parent<Component>().Build();
    ClassBuilder<PhysicsMaterial2D>(image, "OrvelEngine", "PhysicsMaterial2D").Parent<Object>().Build();
    ClassBuilder<Collider2D> collider(image, "OrvelEngine", "Collider2D");
    collider.Parent<Behaviour>();
    DescribeCollider2DClass(collider);
    // Collider2D is complete before BoxCollider2D names it as parent. It derives from Behaviour,
    // whereas the 3D Collider derives directly from Component.
    collider.Build();
    ClassBuilder<BoxCollider2D> box(image, "OrvelEngine", "BoxCollider2D");
    box.Parent<Collider2D>();
    DescribeBoxCollider2DClass(box);
    box.Build();
    RegisterRaycastHit2DClass(image);

    using ShortRaycast = RaycastHit2D (*)(Vector2, Vector2);
    using MaskedRaycast = RaycastHit2D (*)(Vector2, Vector2, float, int32_t);
    using DepthRaycast = RaycastHit2D (*)(Vector2, Vector2, float, int32_t, float, float);
    using FullRaycastAll = Ref<Array<RaycastHit2D>> (*)(Vector2, Vector2, float, int32_t);
    using FullIntersection = int32_t (*)(Ray, Ref<Array<RaycastHit2D>>, float, int32_t);
    using FullOverlapCircle = Ref<Collider2D> (*)(Vector2, float, int32_t);
    using FullOverlapArea = Ref<Array<Ref<Collider2D>>> (*)(Vector2, Vector2, int32_t);
    // Three Raycast overloads share one script name, and the casts tell them apart by parameter
    // list. For the other queries the casts fix the exact signature that is bound, so changing a
    // C++ signature means changing its pointer type above as well.
    ClassBuilder<StaticClass>(image, "OrvelEngine", "Physics2D")
        .StaticField("DefaultRaycastLayers", &Physics2D::DefaultRaycastLayers)
        .Method<&Physics2D::Internal_Raycast>("Internal_Raycast")
        .Method<static_cast<ShortRaycast>(&Physics2D::Raycast)>("Raycast")
        .Method<static_cast<MaskedRaycast>(&Physics2D::Raycast)>("Raycast")
        .Method<static_cast<DepthRaycast>(&Physics2D::Raycast)>("Raycast")
        .Method<static_cast<FullRaycastAll>(&Physics2D::RaycastAll)>("RaycastAll")
        .Method<static_cast<FullIntersection>(&Physics2D::GetRayIntersectionNonAlloc)>("GetRayIntersectionNonAlloc")
        .Method<static_cast<FullOverlapCircle>(&Physics2D::OverlapCircle)>("OverlapCircle")
        .Method<static_cast<FullOverlapArea>(&Physics2D::OverlapAreaAll)>("OverlapAreaAll")
        .Build();
}
} // namespace OrvelEngine
