#include "Runtime/Physics2D/Physics2DManager.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Physics2D/Box2DAdapter.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Physics2D/KinematicPairTracker2D.h"
#include "Runtime/Physics2D/KinematicStepGuard2D.h"
#include "Runtime/Physics2D/LayerSleep2D.h"
#include "Runtime/Physics2D/Physics2DClock.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DModulePrivate.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace
{
Quaternionf RotationAboutZ(float radians)
{
    return Quaternionf(0.0f, 0.0f, std::sin(radians * 0.5f), std::cos(radians * 0.5f));
}

// The twist of the body's angle, made again only when the angle's bits
// changed (so -0 and +0 keep their own twists). Handed back by value, so
// that a twist just made is not read back from the rigid body it went to.
Quaternionf TwistOf(float radians, float& cachedAngle, Quaternionf& cachedTwist)
{
    uint32_t now;
    uint32_t before;
    std::memcpy(&now, &radians, sizeof now);
    std::memcpy(&before, &cachedAngle, sizeof before);
    if (now == before)
        return cachedTwist;
    const Quaternionf twist = RotationAboutZ(radians);
    cachedTwist = twist;
    cachedAngle = radians;
    return twist;
}

// Kept for one step only, so one for every manager and world there is.
KinematicStepGuard2D& StepGuard()
{
    static KinematicStepGuard2D guard;
    return guard;
}

void UnlinkAll(Physics2DManager::BodyList& list)
{
    while (Physics2DManager::BodyList::Node* node = list.First())
        node->RemoveFromList();
}
} // namespace

Physics2DManager::Physics2DManager() : m_TransformChangeHandling(true), m_ListsDirty(true)
{
    CollectDerivedClassIds(Collider2D::kClassID, m_ColliderClassIds, true);
}

Physics2DManager::~Physics2DManager()
{
    for (BodyList& list : m_DepthLists)
        UnlinkAll(list);
    UnlinkAll(m_InterpolationList);
}

void Physics2DManager::ForgetEveryBody()
{
    for (BodyList& list : m_DepthLists)
    {
        while (BodyList::Node* node = list.First())
        {
            node->GetOwner()->ForgetBodyOfDestroyedWorld();
            node->GetOwner()->m_InterpolationNode.RemoveFromList();
            node->RemoveFromList();
        }
    }
    m_ListsDirty = true;
}

void Physics2DManager::RegisterBody(Rigidbody2D& body)
{
    int depth = 0;
    if (GameObject* gameObject = body.GetGameObjectPtr())
    {
        if (Transform* transform = gameObject->GetTransform())
            depth = std::min(transform->GetDepth(), static_cast<int>(kDepthListCount) - 1);
    }
    body.m_DepthNode.RemoveFromList();
    m_DepthLists[depth].PushBack(body.m_DepthNode);
    m_ListsDirty = true;
}

void Physics2DManager::UnregisterBody(Rigidbody2D& body)
{
    // A body taken away while its own pose is written (it may live on,
    // deactivated) hears transform changes again.
    if (&body == m_BodyBeingWritten)
    {
        body.m_WritingTransform = false;
        m_BodyBeingWritten = nullptr;
    }
    if (m_InterpolationCursor == &body.m_InterpolationNode)
        m_InterpolationCursor = m_InterpolationList.Next(m_InterpolationCursor);
    if (m_WritingPoses)
    {
        for (PoseWrite& write : m_WriteOrder)
        {
            if (write.body == &body)
                write.body = nullptr;
        }
    }
    body.m_DepthNode.RemoveFromList();
    body.m_InterpolationNode.RemoveFromList();
    m_ListsDirty = true;
}

bool Physics2DManager::WritePose(Rigidbody2D& body, Transform& transform, const Vector3f& position,
                                 const Quaternionf& rotation)
{
    if (body.WriteTransformPoseQuietly(transform, position, rotation))
        return true;
    m_BodyBeingWritten = &body;
    body.m_WritingTransform = true;
    transform.SetPositionAndRotation(position, rotation);
    if (m_BodyBeingWritten == nullptr)
        return false;
    m_BodyBeingWritten = nullptr;
    body.m_WritingTransform = false;
    return true;
}

void Physics2DManager::SetTransformChangeHandling(bool on)
{
    MessageRegistry& registry = GetMessageRegistry();
    for (ClassID classId : m_ColliderClassIds)
        registry.SetHandlerEnabled(classId, kOnTransformChanged.messageID, on);
    m_TransformChangeHandling = on;
}

void Physics2DManager::InvalidateColliderContacts(Collider2D& collider)
{
    physics2d_module::GetCollisionListener().InvalidateColliderContacts(collider);
}

void Physics2DManager::ForgetColliderContacts(Collider2D& collider)
{
    physics2d_module::GetCollisionListener().ForgetColliderContacts(collider);
}

void Physics2DManager::ForgetRigidbodyContacts(Rigidbody2D& body)
{
    physics2d_module::GetCollisionListener().ForgetRigidbodyContacts(body);
}

void Physics2DManager::FixedUpdate()
{
    b2World* world = Physics2DModule::GetWorld();
    if (world == nullptr)
        return;

    for (BodyList::Node* node = m_InterpolationList.First(); node != nullptr; node = m_InterpolationList.Next(node))
    {
        Rigidbody2D& body = *node->GetOwner();
        if (!body.HasActiveBody())
            continue;
        if (body.m_Interpolate != Rigidbody2D::kNoInterpolation)
        {
            body.m_PreviousPosition = body.m_CurrentPosition;
            body.m_PreviousRotation = body.m_CurrentRotation;
            body.m_PreviousPoseValid = true;
        }
        else
            body.m_PreviousPoseValid = false;
    }

    int32_t velocityIterations = 8;
    int32_t positionIterations = 3;
    if (const Physics2DSettings* settings = Physics2DSettings::Get())
    {
        velocityIterations = settings->GetVelocityIterations();
        positionIterations = settings->GetPositionIterations();
    }
    KinematicPairTracker2D& tracker = physics2d_module::GetKinematicTracker();
    tracker.Update(*world, physics2d_module::GetCollisionListener());
    // Springs are soft constraints whose stiffness follows the bodies' pose.
    for (b2Joint* joint = world->GetJointList(); joint != nullptr; joint = joint->GetNext())
    {
        if (Joint2D* component = reinterpret_cast<Joint2D*>(joint->GetUserData().pointer))
            component->PrepareStep();
    }
    const float step = physics2d_clock::FixedDeltaTime();
    const Physics2DTuning& tuning = physics2d_module::GetTuning();
    LayerSleep2D& sleep = physics2d_module::GetLayerSleep();
    sleep.BeforeStep(*world, tuning, step);
    KinematicStepGuard2D& guard = StepGuard();
    guard.BeforeStep(*world, tracker.GetKinematicBodyCount());
    world->Step(step, velocityIterations, positionIterations);
    guard.AfterStep();
    if (b2Body* ground = Physics2DModule::GetGroundBody())
        box2d_adapter::RestoreNonFiniteGround(*ground);

    SetTransformChangeHandling(false);
    // A body registered while the poses are written is in the lists for the next step.
    const bool listsChanged = m_ListsDirty;
    m_ListsDirty = false;
    if (listsChanged)
    {
        UnlinkAll(m_InterpolationList);
        m_WriteOrder.clear();
        for (BodyList& list : m_DepthLists)
        {
            for (BodyList::Node* node = list.First(); node != nullptr; node = list.Next(node))
            {
                Rigidbody2D* body = node->GetOwner();
                GameObject* gameObject = body->GetGameObjectPtr();
                m_WriteOrder.push_back(PoseWrite{body, gameObject != nullptr ? gameObject->GetTransform() : nullptr});
            }
        }
    }
    // The write loop asks the cache ahead for what it reads, in three steps
    // whose misses overlap and whose lines stay few however many bodies
    // there are: kPoseAhead bodies ahead the rigid body's pose fields and its
    // transform's local pose, flags and links; kLinksAhead ahead its body and,
    // unless it knows that only it hears its pose write, its game object;
    // kListAhead ahead that game object's component list. Once a handler has
    // changed the lists (and with them perhaps a transform) nothing more is
    // asked for. Asking changes nothing.
    constexpr size_t kPoseAhead = 16;
    constexpr size_t kLinksAhead = 8;
    constexpr size_t kListAhead = 4;
    const size_t writeCount = m_WriteOrder.size();
    auto prefetchPose = [this, writeCount](size_t i) {
        if (i >= writeCount || m_WriteOrder[i].body == nullptr)
            return;
        m_WriteOrder[i].body->PrefetchPoseFields();
        if (const Transform* transform = m_WriteOrder[i].transform)
        {
            __builtin_prefetch(&transform->GetLocalRotation());
            transform->PrefetchWalkFields();
        }
    };
    auto prefetchLinks = [this, writeCount](size_t i) {
        const Rigidbody2D* body = i < writeCount ? m_WriteOrder[i].body : nullptr;
        if (body == nullptr)
            return;
        __builtin_prefetch(body->m_Body);
        if (body->NeedsComponentListForPoseWrite())
            if (const GameObject* gameObject = body->GetGameObjectLink().AddressIfResolved())
                gameObject->PrefetchOwnFields();
    };
    auto prefetchList = [this, writeCount](size_t i) {
        const Rigidbody2D* body = i < writeCount ? m_WriteOrder[i].body : nullptr;
        if (body != nullptr && body->NeedsComponentListForPoseWrite() && body->m_Body != nullptr &&
            body->m_Body->IsAwake())
            if (const GameObject* gameObject = body->GetGameObjectLink().AddressIfResolved())
                gameObject->PrefetchComponentList();
    };
    for (size_t i = 0; i < kPoseAhead; ++i)
        prefetchPose(i);
    for (size_t i = 0; i < kLinksAhead; ++i)
        prefetchLinks(i);
    for (size_t i = 0; i < kListAhead; ++i)
        prefetchList(i);

    m_WritingPoses = true;
    for (size_t i = 0; i < m_WriteOrder.size(); ++i)
    {
        if (!m_ListsDirty)
        {
            prefetchPose(i + kPoseAhead);
            prefetchLinks(i + kLinksAhead);
            prefetchList(i + kListAhead);
        }
        Rigidbody2D* entry = m_WriteOrder[i].body;
        if (entry == nullptr)
            continue; // its body went during this write-back
        Rigidbody2D& body = *entry;
        if (body.m_Body == nullptr || !body.m_Body->IsEnabled())
            continue;
        // What these two refuse is logged, and a handler of the log may take
        // the body away: then its entry is gone and its memory may be too.
        if (body.IsRotationMovePending())
        {
            body.EndRotationMove();
            if (m_WriteOrder[i].body == nullptr)
                continue;
        }
        if (listsChanged && body.m_Interpolate != Rigidbody2D::kNoInterpolation)
            m_InterpolationList.PushBack(body.m_InterpolationNode);
        b2Body& simulated = *body.m_Body;
        if (!simulated.IsAwake())
            continue;

        b2Vec2 position = simulated.GetPosition();
        float angle = simulated.GetAngle();
        if (!box2d_adapter::IsFinite(position) || !box2d_adapter::IsFinite(angle))
        {
            body.ResetNonFiniteBody();
            if (m_WriteOrder[i].body == nullptr)
                continue;
            position = simulated.GetPosition();
            angle = simulated.GetAngle();
        }

        // A handler reached by an earlier write may have changed the lists,
        // and with them a transform: then the game object is asked.
        Transform* transform = m_WriteOrder[i].transform;
        if (m_ListsDirty)
        {
            GameObject* gameObject = body.GetGameObjectPtr();
            transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
        }
        if (transform == nullptr)
            continue;
        Vector3f worldPosition;
        Quaternionf worldRotation;
        transform->GetPositionAndRotation(worldPosition, worldRotation);
        // Only the twist about z follows the body: a tilted sprite stays
        // tilted. A rotation that is all twist (the usual 2D case) simply
        // becomes the body's.
        const Quaternionf rotation = worldRotation.x == 0.0f && worldRotation.y == 0.0f
                                         ? TwistOf(angle, body.m_TwistAngle, body.m_Twist)
                                         : NormalizeSafe(RotationAboutZ(angle - TwistAngleOf(worldRotation)) * worldRotation);
        const Vector3f newPosition(position.x, position.y, worldPosition.z);
        if (!WritePose(body, *transform, newPosition, rotation))
            continue;
        body.m_CurrentPosition = newPosition;
        body.m_CurrentRotation = rotation;
        body.m_LastWrittenPosition = newPosition;
        body.m_LastWrittenRotation = rotation;
    }
    m_WritingPoses = false;

    SetTransformChangeHandling(true);
    // After the poses are written, so that a body put to sleep shows where it stopped.
    sleep.AfterStep(*world, tuning, step);

    const bool wasForbidden = IsDestroyImmediateForbidden();
    SetDestroyImmediateForbidden(true);
    physics2d_module::GetCollisionListener().ReportContacts();
    SetDestroyImmediateForbidden(wasForbidden);
}

void Physics2DManager::Interpolate()
{
    if (m_InterpolationList.IsEmpty())
        return;
    MessageRegistry& registry = GetMessageRegistry();
    SetTransformChangeHandling(false);
    registry.SetHandlerEnabled(Rigidbody2D::kClassID, kOnTransformChanged.messageID, false);

    const float elapsed = static_cast<float>(physics2d_clock::CurrentTime()) - static_cast<float>(physics2d_clock::LastFixedStepTime());
    const float fixedDelta = physics2d_clock::FixedDeltaTime();
    float fraction = fixedDelta > 0.0f ? elapsed / fixedDelta : 1.0f;
    fraction = std::isfinite(fraction) ? std::clamp(fraction, 0.0f, 1.0f) : 1.0f;

    // Walked through a cursor: a listener of a write may take later bodies away.
    for (BodyList::Node* node = m_InterpolationList.First(); node != nullptr; node = m_InterpolationCursor)
    {
        m_InterpolationCursor = m_InterpolationList.Next(node);
        Rigidbody2D& body = *node->GetOwner();
        if (!body.HasActiveBody() || body.m_Interpolate == Rigidbody2D::kNoInterpolation || !body.m_PreviousPoseValid ||
            !body.m_Body->IsAwake())
            continue;
        GameObject* gameObject = body.GetGameObjectPtr();
        Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
        if (transform == nullptr)
            continue;

        Vector3f position;
        Quaternionf rotation;
        if (body.m_Interpolate == Rigidbody2D::kInterpolate)
        {
            position = body.m_PreviousPosition * (1.0f - fraction) + body.m_CurrentPosition * fraction;
            rotation = Slerp(body.m_PreviousRotation, body.m_CurrentRotation, fraction);
        }
        else
        {
            const Vector2f velocity = body.GetVelocity();
            position = Vector3f(body.m_CurrentPosition.x + elapsed * velocity.x, body.m_CurrentPosition.y + elapsed * velocity.y,
                                body.m_CurrentPosition.z);
            const float degreesPerSecond = body.GetAngularVelocityDegrees();
            rotation = body.m_CurrentRotation;
            if (std::fabs(degreesPerSecond) >= 1e-6f)
                rotation = RotationAboutZ(degreesPerSecond * elapsed * box2d_adapter::kDegreesToRadians) * rotation;
        }
        if (!WritePose(body, *transform, position, rotation))
            continue;
        body.m_LastWrittenPosition = position;
        body.m_LastWrittenRotation = rotation;
    }
    m_InterpolationCursor = nullptr;

    registry.SetHandlerEnabled(Rigidbody2D::kClassID, kOnTransformChanged.messageID, true);
    SetTransformChangeHandling(true);
}
