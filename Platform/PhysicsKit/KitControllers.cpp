// Character controllers of our own over Bullet's convex sweeps: an upright
// capsule that collides and slides. A move lifts the capsule by the step
// offset (when it moves sideways), slides it sideways along what it meets,
// then lowers it by the lift and any downward part of the move; ground found
// on the way down lands it when its slope is walkable. Ground too steep to
// walk undoes the lift and the capsule moves without climbing. The capsule
// keeps its skin width away from every shape; a capsule that starts a move
// inside a shape is first pushed out of it. The filtered position follows the
// position at once sideways and eases towards it vertically by the move's
// sharpness (1 follows at once), so that steps climbed do not jolt a camera.
#include <algorithm>
#include <cmath>
#include <new>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include "Platform/PhysicsKit/KitInternal.h"

namespace
{
constexpr int kSlideIterations = 4;
// Moves end this far short of a contact, so that the next sweep starts clear.
constexpr float kContactGap = 1e-3F;

// The closest hit that the cast shape moves towards (normals point from the
// obstacle to the cast shape).
struct TowardsHitCallback final : public btCollisionWorld::ClosestConvexResultCallback
{
    TowardsHitCallback(const btVector3& from, const btVector3& to) : ClosestConvexResultCallback(from, to), m_Motion(to - from) {}
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override
    {
        const btVector3 normal = normalInWorldSpace ? result.m_hitNormalLocal
                                                    : result.m_hitCollisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        if (normal.dot(m_Motion) >= 0.0F)
            return m_closestHitFraction;
        return ClosestConvexResultCallback::addSingleResult(result, normalInWorldSpace);
    }
    btVector3 m_Motion;
};
} // namespace

template<class Visit>
void KitScene::VisitProbedShapes(const btVector3& mn, const btVector3& mx, uint32_t groups, const KitActor* ignore,
                                 const KitShapeSelector* select, Visit visit) const
{
    VisitBoxCandidates(mn, mx, [&](const btCollisionObject* object) {
        const KitActor* actor = static_cast<const KitActor*>(object->getUserPointer());
        if (actor == nullptr || actor == ignore)
            return;
        for (const std::unique_ptr<KitShape>& s : actor->m_Shapes)
        {
            if (select != nullptr ? !select->Selects(*s, groups) : !s->MeetsProbes(groups))
                continue;
            const btTransform world = s->GetWorldTransform() * s->m_BtOffset;
            btVector3 smn, smx;
            s->GetBtShape()->getAabb(world, smn, smx);
            if (TestAabbAgainstAabb2(mn, mx, smn, smx))
                visit(object, *s, world);
        }
    });
}

bool KitScene::SweepConvex(const btConvexShape& shape, const btTransform& from, const btTransform& to, uint32_t groups, const KitActor* ignore,
                           SweepHit& hit, const KitShapeSelector* select) const
{
    btVector3 mn0, mx0, mn1, mx1;
    shape.getAabb(from, mn0, mx0);
    shape.getAabb(to, mn1, mx1);
    btVector3 mn = mn0, mx = mx0;
    mn.setMin(mn1);
    mx.setMax(mx1);
    hit = SweepHit();
    VisitProbedShapes(mn, mx, groups, ignore, select, [&](const btCollisionObject* object, KitShape& s, const btTransform& world) {
        TowardsHitCallback callback(from.getOrigin(), to.getOrigin());
        callback.m_closestHitFraction = hit.fraction;
        btCollisionWorld::objectQuerySingle(&shape, from, to, const_cast<btCollisionObject*>(object), s.GetBtShape(), world, callback, 0.0F);
        if (callback.hasHit() && callback.m_closestHitFraction < hit.fraction)
        {
            hit.shape = &s;
            hit.fraction = callback.m_closestHitFraction;
            hit.point = callback.m_hitPointWorld;
            hit.normal = callback.m_hitNormalWorld.normalized();
        }
    });
    return hit.shape != nullptr;
}

namespace
{
// The deepest contact between the probe shape and another shape. Normals
// follow Bullet's rule (on the second shape, pointing towards the first); an
// algorithm that runs the pair the other way round is told by its manifold.
struct DeepestContactResult final : public btManifoldResult
{
    DeepestContactResult(const btCollisionObjectWrapper* probe, const btCollisionObjectWrapper* other) : btManifoldResult(probe, other) {}
    void addContactPoint(const btVector3& normalOnBInWorld, const btVector3&, btScalar depth) override
    {
        if (depth >= -m_Depth)
            return;
        const bool swapped = m_manifoldPtr != nullptr && m_manifoldPtr->getBody0() != m_body0Wrap->getCollisionObject();
        m_Depth = -depth;
        m_Normal = swapped ? -normalOnBInWorld : normalOnBInWorld;
    }
    btScalar m_Depth = 0.0F;
    btVector3 m_Normal{0, 0, 0};
};
} // namespace

bool KitScene::DeepestOverlap(const btConvexShape& shape, const btTransform& at, uint32_t groups, const KitActor* ignore, btVector3& normal,
                              float& depth, const KitShapeSelector* select) const
{
    btVector3 mn, mx;
    shape.getAabb(at, mn, mx);
    btCollisionObject probe;
    probe.setCollisionShape(const_cast<btConvexShape*>(&shape));
    probe.setWorldTransform(at);
    const btCollisionObjectWrapper probeWrap(nullptr, &shape, &probe, at, -1, -1);
    depth = 0.0F;
    VisitProbedShapes(mn, mx, groups, ignore, select, [&](const btCollisionObject* object, KitShape& s, const btTransform& world) {
        const btCollisionObjectWrapper otherWrap(nullptr, s.GetBtShape(), object, world, -1, -1);
        btCollisionAlgorithm* algorithm = m_Dispatcher->findAlgorithm(&probeWrap, &otherWrap, nullptr, BT_CLOSEST_POINT_ALGORITHMS);
        if (algorithm == nullptr)
            return;
        DeepestContactResult result(&probeWrap, &otherWrap);
        algorithm->processCollision(&probeWrap, &otherWrap, m_World->getDispatchInfo(), &result);
        algorithm->~btCollisionAlgorithm();
        m_Dispatcher->freeCollisionAlgorithm(algorithm);
        if (result.m_Depth > depth && result.m_Normal.length2() > 0.5F)
        {
            depth = result.m_Depth;
            normal = result.m_Normal;
        }
    });
    return depth > 0.0F;
}

namespace
{
class KitControllerManager;

class KitController final : public PhysicsKitController, private KitShapeSelector
{
public:
    KitController(KitControllerManager& manager, KitScene& scene, const PhysicsKitCapsuleControllerDesc& desc, KitActor& actor)
        : m_Manager(manager), m_Scene(scene), m_Actor(actor), m_Position(desc.position[0], desc.position[1], desc.position[2]),
          m_SlopeLimit(desc.slopeLimit), m_SkinWidth(desc.skinWidth), m_StepOffset(desc.stepOffset), m_Report(desc.callback),
          m_Radius(desc.radius), m_Height(desc.height), m_Filtered(m_Position), m_ClimbingMode(desc.climbingMode),
          m_InteractionFlag(desc.interactionFlag)
    {
        userData = desc.userData;
        BuildSweepShape();
    }

    uint32_t Move(const Vector3f& displacement, uint32_t activeGroups, float minDistance, float sharpness) override;
    void ReportSceneChanged() override {}
    bool SetPosition(const double position[3]) override
    {
        const btVector3 p((btScalar)position[0], (btScalar)position[1], (btScalar)position[2]);
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()) || !std::isfinite(p.z()))
            return false;
        m_Position = p;
        m_Filtered = p;
        PlaceActor();
        return true;
    }
    void GetPosition(double position[3]) const override
    {
        for (int i = 0; i < 3; ++i)
            position[i] = m_Position[i];
    }
    void GetFilteredPosition(double position[3]) const override
    {
        for (int i = 0; i < 3; ++i)
            position[i] = m_Filtered[i];
    }
    PhysicsKitActor* GetActor() const override { return &m_Actor; }
    void SetCollision(bool enabled) override
    {
        if (enabled == m_Collision)
            return;
        m_Collision = enabled;
        if (enabled)
            m_Actor.AddToWorld();
        else
            m_Actor.RemoveFromWorld();
    }
    bool SetRadius(float radius) override
    {
        if (!IsFinite(radius) || radius <= 0.0F)
            return false;
        m_Radius = radius;
        m_Actor.GetShape(0)->SetRadius(radius);
        BuildSweepShape();
        return true;
    }
    float GetRadius() const override { return m_Radius; }
    bool SetHeight(float height) override
    {
        if (!IsFinite(height) || height < 0.0F)
            return false;
        m_Height = height;
        m_Actor.GetShape(0)->SetHeight(height);
        BuildSweepShape();
        return true;
    }
    float GetHeight() const override { return m_Height; }
    float GetStepOffset() const override { return m_StepOffset; }
    float GetSlopeLimit() const override { return m_SlopeLimit; }

    KitControllerManager& m_Manager;
    KitScene& m_Scene;
    KitActor& m_Actor;

private:
    void BuildSweepShape() { m_SweepShape = std::make_unique<btCapsuleShape>(m_Radius + m_SkinWidth, m_Height); }
    void PlaceActor() { m_Actor.SetGlobalPosition(FromBt(m_Position)); }
    // Moves the capsule along `motion` until it meets something; answers the hit.
    bool SweepFrom(btVector3& position, const btVector3& motion, uint32_t groups, KitScene::SweepHit& hit) const;
    void ReportHit(const KitScene::SweepHit& hit, const btVector3& direction, float length);
    // Pushes the capsule out of the shapes it overlaps (more than its skin allows).
    void RecoverFromOverlaps(uint32_t groups);
    bool Selects(const KitShape& shape, uint32_t groups) const override;

    btVector3 m_Position;
    float m_SlopeLimit;
    float m_SkinWidth;
    float m_StepOffset;
    PhysicsKitControllerHitReport* m_Report;
    float m_Radius;
    float m_Height;
    btVector3 m_Filtered;
    bool m_Collision = true;
    // 1 constrained: what a lift lands on stands at most a step high; 0 easy:
    // the capsule keeps whatever its rounded bottom slid up onto.
    int32_t m_ClimbingMode;
    // With the other controllers: 0 always collides, 1 never, 2 by the groups like any shape.
    uint32_t m_InteractionFlag;
    std::unique_ptr<btCapsuleShape> m_SweepShape;
};

class KitControllerManager final : public PhysicsKitControllerManager
{
public:
    explicit KitControllerManager(PhysicsKitUserAllocator& allocator) : m_Allocator(allocator) {}
    ~KitControllerManager() override
    {
        while (!m_Controllers.empty())
            ReleaseController(*m_Controllers.back());
    }

    PhysicsKitController* CreateController(PhysicsKitScene& scene, const PhysicsKitCapsuleControllerDesc& desc) override
    {
        if (!desc.IsValid())
        {
            KIT_ERROR(kKitErrorInvalidParameter, "invalid controller description");
            return nullptr;
        }
        KitScene& kitScene = static_cast<KitScene&>(scene);
        PhysicsKitBodyDesc body;
        body.mass = 1.0F;
        body.massSpaceInertia = Vector3f(1.0F, 1.0F, 1.0F);
        body.flags = kKitBodyDefaultFlags | kKitBodyKinematic | kKitBodyDisableGravity;
        PhysicsKitActorDesc actorDesc;
        actorDesc.body = &body;
        actorDesc.globalPose.position = Vector3f((float)desc.position[0], (float)desc.position[1], (float)desc.position[2]);
        PhysicsKitShapeDesc capsule;
        capsule.type = kKitShapeCapsule;
        capsule.radius = desc.radius;
        capsule.height = desc.height;
        actorDesc.shapes.push_back(capsule);
        auto* actor = static_cast<KitActor*>(kitScene.CreateActor(actorDesc));
        if (actor == nullptr)
            return nullptr;
        void* memory = m_Allocator.Malloc(sizeof(KitController));
        if (memory == nullptr)
        {
            kitScene.ReleaseActor(*actor);
            return nullptr;
        }
        auto* controller = new (memory) KitController(*this, kitScene, desc, *actor);
        m_Controllers.push_back(controller);
        return controller;
    }

    void ReleaseController(PhysicsKitController& controller) override
    {
        auto it = std::find(m_Controllers.begin(), m_Controllers.end(), &controller);
        if (it == m_Controllers.end())
        {
            KIT_ERROR(kKitErrorInvalidOperation, "controller does not belong to this manager");
            return;
        }
        KitController* kit = *it;
        m_Controllers.erase(it);
        kit->SetCollision(true);
        kit->m_Scene.ReleaseActor(kit->m_Actor);
        kit->~KitController();
        m_Allocator.Free(kit);
    }

    uint32_t GetControllerCount() const override { return (uint32_t)m_Controllers.size(); }
    PhysicsKitUserAllocator& GetAllocator() const { return m_Allocator; }

    KitController* ControllerOf(const PhysicsKitActor& actor) const
    {
        for (KitController* c : m_Controllers)
        {
            if (&c->m_Actor == &actor)
                return c;
        }
        return nullptr;
    }

private:
    PhysicsKitUserAllocator& m_Allocator;
    std::vector<KitController*> m_Controllers;
};

// A motion's length in double: the float square of a component past 1.8e19 overflows.
double KitMotionLength(const btVector3& v)
{
    return std::sqrt(double(v.x()) * v.x() + double(v.y()) * v.y() + double(v.z()) * v.z());
}

bool KitController::SweepFrom(btVector3& position, const btVector3& motion, uint32_t groups, KitScene::SweepHit& hit) const
{
    const double length = KitMotionLength(motion);
    if (length <= 0.0)
        return false;
    const btTransform from(btQuaternion::getIdentity(), position);
    const btTransform to(btQuaternion::getIdentity(), position + motion);
    if (!m_Scene.SweepConvex(*m_SweepShape, from, to, groups, &m_Actor, hit, this))
    {
        position += motion;
        return false;
    }
    // In double: the travel of a long motion over its length is the hit's
    // fraction less the gap, which float lengths past 1.8e19 (their squares
    // overflow) turned into infinity over infinity.
    const double travel = std::max(0.0, double(hit.fraction) * length - double(kContactGap));
    position += motion * static_cast<float>(travel / length);
    return true;
}

bool KitController::Selects(const KitShape& shape, uint32_t groups) const
{
    if (m_Manager.ControllerOf(shape.m_Actor) != nullptr)
    {
        if (m_InteractionFlag == kKitControllerInteractionExclude)
            return false;
        if (m_InteractionFlag == kKitControllerInteractionInclude)
            return shape.MeetsProbes(0xFFFFFFFFU);
    }
    return shape.MeetsProbes(groups);
}

void KitController::ReportHit(const KitScene::SweepHit& hit, const btVector3& direction, float length)
{
    if (m_Report == nullptr)
        return;
    if (KitController* other = m_Manager.ControllerOf(hit.shape->m_Actor))
    {
        m_Report->OnControllerHit(*this, *other);
        return;
    }
    PhysicsKitControllerShapeHit report;
    report.controller = this;
    report.shape = hit.shape;
    for (int i = 0; i < 3; ++i)
        report.worldPosition[i] = hit.point[i];
    report.worldNormal = FromBt(hit.normal);
    report.motionDirection = FromBt(direction);
    report.motionLength = length;
    m_Report->OnShapeHit(report);
}

void KitController::RecoverFromOverlaps(uint32_t groups)
{
    // A few pushes settle a capsule caught between shapes; each takes it out
    // of the deepest overlap left.
    constexpr int kRecoveryPushes = 4;
    constexpr float kTolerance = 1e-4F;
    for (int i = 0; i < kRecoveryPushes; ++i)
    {
        btVector3 normal;
        float depth = 0.0F;
        if (!m_Scene.DeepestOverlap(*m_SweepShape, btTransform(btQuaternion::getIdentity(), m_Position), groups, &m_Actor, normal,
                                    depth, this) ||
            depth <= kTolerance)
            return;
        m_Position += normal * (depth + kContactGap);
    }
}

uint32_t KitController::Move(const Vector3f& displacement, uint32_t activeGroups, float minDistance, float sharpness)
{
    const btVector3 move = ToBt(displacement);
    const double exactLength = KitMotionLength(move);
    const float length = static_cast<float>(std::min(exactLength, double(kKitLargestFloat)));
    if (!IsFinite(displacement) || length < minDistance || length <= 0.0F)
        return 0;
    // A target beyond the float range would leave the capsule at infinity.
    if (!IsFinite(FromBt(m_Position + move)))
    {
        KIT_ERROR(kKitErrorInvalidParameter, "controller move would leave the float range");
        return 0;
    }
    RecoverFromOverlaps(activeGroups);
    const btVector3 direction(static_cast<float>(move.x() / exactLength), static_cast<float>(move.y() / exactLength),
                              static_cast<float>(move.z() / exactLength));
    const btVector3 up(0, 1, 0);
    const float vertical = move.dot(up);
    const btVector3 sideways = move - up * vertical;
    const btVector3 start = m_Position;
    // Hits are reported once the path is settled: a climb that is undone reports nothing of it.
    std::vector<KitScene::SweepHit> hits;

    auto attempt = [&](float lift, uint32_t& flags, bool& steepGround) {
        flags = 0;
        steepGround = false;
        hits.clear();
        btVector3 position = start;
        KitScene::SweepHit hit;
        const float rise = lift + std::max(0.0F, vertical);
        float risen = 0.0F;
        if (rise > 0.0F)
        {
            const btVector3 before = position;
            if (SweepFrom(position, up * rise, activeGroups, hit))
            {
                hits.push_back(hit);
                if (vertical > 0.0F)
                    flags |= kKitControllerCollisionUp;
            }
            risen = (position - before).dot(up);
        }
        btVector3 remaining = sideways;
        for (int i = 0; i < kSlideIterations && remaining.length2() > 1e-12F; ++i)
        {
            const btVector3 before = position;
            if (!SweepFrom(position, remaining, activeGroups, hit))
                break;
            hits.push_back(hit);
            flags |= kKitControllerCollisionSides;
            remaining -= position - before;
            // A walkable face is slid along, up it included; a wall or a steep
            // face turns the motion only about its horizontal face.
            if (hit.normal.dot(up) > 0.0F && (m_SlopeLimit <= 0.0F || hit.normal.dot(up) >= m_SlopeLimit))
            {
                remaining -= hit.normal * remaining.dot(hit.normal);
                continue;
            }
            btVector3 wall = hit.normal - up * hit.normal.dot(up);
            if (wall.length2() < 1e-8F)
                break;
            wall.normalize();
            remaining -= wall * remaining.dot(wall);
        }
        const float fall = std::min(lift, risen) + std::max(0.0F, -vertical);
        if (fall > 0.0F)
        {
            if (SweepFrom(position, -up * fall, activeGroups, hit))
            {
                hits.push_back(hit);
                const bool walkable = m_SlopeLimit <= 0.0F || hit.normal.dot(up) >= m_SlopeLimit;
                // What the capsule lands on after a lift may stand no higher than a step above where it stood.
                const float bottom = start.y() - (m_Height * 0.5F + m_Radius + m_SkinWidth);
                const bool tooHigh = m_ClimbingMode == kKitClimbConstrained && lift > 0.0F &&
                                     hit.point.y() - bottom > m_StepOffset + std::max(0.0F, vertical) + kContactGap;
                if (tooHigh)
                    steepGround = true;
                else if (walkable)
                    flags |= kKitControllerCollisionDown;
                else
                {
                    flags |= kKitControllerCollisionSides;
                    steepGround = true;
                }
            }
        }
        return position;
    };

    uint32_t flags = 0;
    bool steep = false;
    const float lift = sideways.length2() > 0.0F ? m_StepOffset : 0.0F;
    btVector3 end = attempt(lift, flags, steep);
    if (steep && lift > 0.0F)
        end = attempt(0.0F, flags, steep);
    m_Position = end;
    const float ease = IsFinite(sharpness) && sharpness > 0.0F && sharpness < 1.0F ? sharpness : 1.0F;
    const float filteredY = m_Filtered.y() + (end.y() - m_Filtered.y()) * ease;
    m_Filtered = btVector3(end.x(), ease < 1.0F ? filteredY : end.y(), end.z());
    PlaceActor();
    for (const KitScene::SweepHit& hit : hits)
        ReportHit(hit, direction, length);
    return flags;
}
} // namespace

bool PhysicsKitCapsuleControllerDesc::IsValid() const
{
    for (double p : position)
    {
        if (!std::isfinite(p))
            return false;
    }
    return upDirection == 1 && IsFinite(slopeLimit) && slopeLimit >= 0.0F && slopeLimit <= 1.0F && IsFinite(skinWidth) && skinWidth >= 0.0F &&
           IsFinite(stepOffset) && stepOffset >= 0.0F && IsFinite(radius) && radius > 0.0F && IsFinite(height) && height >= 0.0F;
}

PhysicsKitControllerManager* CreatePhysicsKitControllerManager(PhysicsKitUserAllocator& allocator)
{
    void* memory = allocator.Malloc(sizeof(KitControllerManager));
    if (memory == nullptr)
        return nullptr;
    return new (memory) KitControllerManager(allocator);
}

void ReleasePhysicsKitControllerManager(PhysicsKitControllerManager* manager)
{
    if (manager == nullptr)
        return;
    auto* kit = static_cast<KitControllerManager*>(manager);
    PhysicsKitUserAllocator& allocator = kit->GetAllocator();
    kit->~KitControllerManager();
    allocator.Free(kit);
}

