/*
 * Answers the questions about a hit that need more than a stored field: texture coordinate, rigid
 * body and transform. The first hands the stored fields to an engine call; the other two start
 * from the collider and test it when they are called, so their answers can change after the query.
 * The class description is added to a builder that the caller passes in.
 */
#include "ScriptAPI/RaycastHit.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/ScriptCall.h"
#include "ScriptAPI/Transform.h"

namespace OrvelEngine
{
namespace
{
SCRIPT_CALL_SLOT ScriptCall<void(Vector2*, System::Object*, Vector2*, Vector3*, int32_t, int32_t)> s_CalculateRaycastTexCoord(
    "OrvelEngine.RaycastHit::INTERNAL_CALL_CalculateRaycastTexCoord(OrvelEngine.Vector2&,OrvelEngine.Collider,"
    "OrvelEngine.Vector2&,OrvelEngine.Vector3&,System.Int32,System.Int32)");
} // namespace

Vector2 RaycastHit::CalculateRaycastTexCoord(Ref<Collider> collider, Vector2 barycentric, Vector3 point, int32_t faceIndex,
                                             int32_t channel)
{
    // The call is void and writes its answer through this address.
    Vector2 result{};
    s_CalculateRaycastTexCoord(&result, collider.Get(), &barycentric, &point, faceIndex, channel);
    return result;
}

Vector2 RaycastHit::get_hitTextureCoord() const
{
    // The collider goes to the call as it is: the engine answers (0, 0) for
    // a null or destroyed one.
    return CalculateRaycastTexCoord(m_Collider, m_UV, m_Point, m_FaceID, 0);
}

Ref<Rigidbody> RaycastHit::get_hitRigidbody() const
{
    // The test comes before the dereference below because a record can outlive the collider it
    // names.
    if (!Object::op_Implicit(m_Collider))
        return nullptr;
    return m_Collider->get_attachedRigidbody();
}

Ref<Transform> RaycastHit::get_hitTransform() const
{
    // The body is asked first, so a hit on a child object's collider reports the transform of the
    // attached body, not the child's. A null body can mean no body or no live collider, which is
    // why the collider is tested again before its own transform is used.
    Ref<Rigidbody> body = get_hitRigidbody();
    if (Object::op_Implicit(body))
        return body->get_transform();
    if (Object::op_Implicit(m_Collider))
        return m_Collider->get_transform();
    return nullptr;
}

// Adds members without calling Build, which is left to the holder of the builder.
void DescribeRaycastHitClass(Durnex::ClassBuilder<RaycastHit>& builder)
{
    using namespace Durnex;
    // The collider is a declared reference field, so the collector finds it
    // in records held by arrays, fields and boxes.
    builder.Field("m_Point", &RaycastHit::m_Point, {.flags = kFieldPrivate})
        .Field("m_Normal", &RaycastHit::m_Normal, {.flags = kFieldPrivate})
        .Field("m_FaceID", &RaycastHit::m_FaceID, {.flags = kFieldPrivate})
        .Field("m_Distance", &RaycastHit::m_Distance, {.flags = kFieldPrivate})
        .Field("m_UV", &RaycastHit::m_UV, {.flags = kFieldPrivate})
        .Field("m_Collider", &RaycastHit::m_Collider, {.flags = kFieldPrivate})
        .Method<&RaycastHit::get_hitPoint>("get_hitPoint")
        .Method<&RaycastHit::get_hitNormal>("get_hitNormal")
        .Method<&RaycastHit::get_hitDistance>("get_hitDistance")
        .Method<&RaycastHit::set_hitDistance>("set_hitDistance")
        .Method<&RaycastHit::get_hitCollider>("get_hitCollider")
        .Method<&RaycastHit::get_hitTextureCoord>("get_hitTextureCoord")
        .Method<&RaycastHit::get_hitRigidbody>("get_hitRigidbody")
        .Method<&RaycastHit::get_hitTransform>("get_hitTransform")
        .Method<&RaycastHit::CalculateRaycastTexCoord>("CalculateRaycastTexCoord");
}
} // namespace OrvelEngine
