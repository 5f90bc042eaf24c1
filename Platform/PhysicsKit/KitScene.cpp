#include <algorithm>
#include <bit>
#include <climits>
#include <mutex>
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/Gimpact/btGImpactCollisionAlgorithm.h>
#include <BulletSoftBody/btDefaultSoftBodySolver.h>
#include "Platform/PhysicsKit/KitInternal.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
KitShape* ShapeOfWrapper(const btCollisionObjectWrapper* w)
{
    for (; w != nullptr; w = w->m_parent)
        if (void* p = w->getCollisionShape()->getUserPointer())
            return static_cast<KitShape*>(p);
    return nullptr;
}

}

float KitCombine(int32_t mode, float a, float b)
{
    switch (mode)
    {
        case kKitCombineMin: return std::min(a, b);
        case kKitCombineMultiply: return a * b;
        case kKitCombineMax: return std::max(a, b);
        default: return 0.5F * (a + b);
    }
}

bool KitFrictionNeedsNoChoice(const PhysicsKitMaterialDesc& m0, const PhysicsKitMaterialDesc& m1)
{
    return !KitIsAnisotropic(m0) && !KitIsAnisotropic(m1) && m0.staticFriction == m0.dynamicFriction &&
           m1.staticFriction == m1.dynamicFriction;
}

bool KitIsAnisotropic(const PhysicsKitMaterialDesc& m)
{
    const Vector3f& d = m.directionOfAnisotropy;
    return (m.flags & kKitMaterialAnisotropic) != 0 && d.x * d.x + d.y * d.y + d.z * d.z > 1e-12F;
}

float KitCombinedFriction(const PhysicsKitMaterialDesc& m0, const PhysicsKitMaterialDesc& m1, bool useStatic)
{
    if (((m0.flags | m1.flags) & kKitMaterialDisableFriction) != 0)
        return 0.0F;
    const int32_t mode = std::max(m0.frictionCombineMode, m1.frictionCombineMode);
    return useStatic ? KitCombine(mode, m0.staticFriction, m1.staticFriction) : KitCombine(mode, m0.dynamicFriction, m1.dynamicFriction);
}

namespace
{
// A point the internal-edge utility turned to a face's normal (`onTriangle`
// its place on the triangle before) moves to where that face meets the sphere (or the capsule's nearest end of its core):
// beneath the centre along the new normal. Left at the edge, the point sits
// ahead of a rolling sphere, where its surface turns into the floor, and the
// solver lifts the sphere there.
void ReseatOnFace(btManifoldPoint& cp, const btVector3& onTriangle, const KitShape& round, const btCollisionObjectWrapper* roundWrap,
                  const btCollisionObjectWrapper* triangle)
{
    const btTransform& t = roundWrap->getWorldTransform();
    btVector3 centre = t.getOrigin();
    if (round.m_Type == kKitShapeCapsule)
    {
        const btVector3 half = t.getBasis().getColumn(1) * (round.m_Height * 0.5F);
        const btVector3 a = centre - half, ab = half * 2.0F;
        const float along = ab.length2() > 0.0F ? (cp.m_positionWorldOnA - a).dot(ab) / ab.length2() : 0.5F;
        centre = a + ab * std::min(1.0F, std::max(0.0F, along));
    }
    const btVector3& n = cp.m_normalWorldOnB;
    const btVector3 onA = centre - n * round.m_Radius;
    const float distance = (onA - onTriangle).dot(n);
    cp.m_positionWorldOnA = onA;
    cp.m_positionWorldOnB = onA - n * distance;
    cp.m_distance1 = distance;
    cp.m_localPointA = roundWrap->getCollisionObject()->getWorldTransform().invXform(cp.m_positionWorldOnA);
    cp.m_localPointB = triangle->getCollisionObject()->getWorldTransform().invXform(cp.m_positionWorldOnB);
}

// A sphere's or capsule's new point on a triangle of a static mesh shape with
// smooth sphere collisions: Bullet's internal-edge utility turns a normal
// made at an inner edge into the one the neighbouring face gives, so the
// seams do not bump. Bullet puts the triangle on the manifold's second side.
void SmoothInnerEdgeContact(btManifoldPoint& cp, const KitShape& mesh, const btCollisionObjectWrapper* triangle, const KitShape& round,
                            const btCollisionObjectWrapper* roundWrap, int partId, int index)
{
    if (triangle->getCollisionShape()->getShapeType() != TRIANGLE_SHAPE_PROXYTYPE || mesh.m_Type != kKitShapeTriangleMesh ||
        mesh.m_Actor.IsDynamic() || (mesh.m_MeshFlags & kKitMeshSmoothSphereCollisions) == 0 ||
        (round.m_Type != kKitShapeSphere && round.m_Type != kKitShapeCapsule))
        return;
    // The utility finds the edge angles on the object's own shape; the
    // actor's object may hold the mesh inside a compound, so it is shown the
    // mesh shape alone.
    btCollisionObject meshObject;
    meshObject.setCollisionShape(mesh.GetBtShape());
    meshObject.setWorldTransform(triangle->getWorldTransform());
    btCollisionObjectWrapper wrap(nullptr, triangle->getCollisionShape(), &meshObject, triangle->getWorldTransform(), partId, index);
    const btVector3 before = cp.m_normalWorldOnB;
    const btVector3 onTriangle = cp.m_positionWorldOnB;
    btAdjustInternalEdgeContacts(cp, &wrap, roundWrap, partId, index);
    if (before.dot(cp.m_normalWorldOnB) < 1.0F - 1e-6F)
        ReseatOnFace(cp, onTriangle, round, roundWrap, triangle);
}

// Friction and restitution of each contact point come from the two shapes'
// materials, combined by the higher-ranked mode of the two.
bool OnContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int, const btCollisionObjectWrapper* w1, int partId1, int index1)
{
    KitShape* s0 = ShapeOfWrapper(w0);
    KitShape* s1 = ShapeOfWrapper(w1);
    if (s0 == nullptr || s1 == nullptr)
    {
        // A point Bullet put in place of another keeps the word of the one it
        // replaced, not its friction: the next solve chooses it again.
        const uintptr_t word = reinterpret_cast<uintptr_t>(cp.m_userPersistentData);
        cp.m_userPersistentData =
            reinterpret_cast<void*>(KitPointWord::Make(KitPointWord::Shape0(word), KitPointWord::Shape1(word), 0, false));
        return false;
    }
    SmoothInnerEdgeContact(cp, *s1, w1, *s0, w0, partId1, index1);
    const KitScene::PairMaterial& pair = s0->m_Scene.MaterialsOfPair(s0->m_Material, s1->m_Material);
    cp.m_combinedFriction = pair.friction;
    cp.m_combinedRestitution = pair.restitution;
    cp.m_userPersistentData =
        reinterpret_cast<void*>(KitPointWord::Make(s0->m_IndexInActor + 1, s1->m_IndexInActor + 1, pair.revision, pair.settled));
    return true;
}

// Children of compounds pair only when their groups touch; triggers never make contacts.
bool ChildShapesMayTouch(const btCollisionShape* a, const btCollisionShape* b)
{
    const KitShape* s0 = static_cast<const KitShape*>(a->getUserPointer());
    const KitShape* s1 = static_cast<const KitShape*>(b->getUserPointer());
    if (s0 == nullptr || s1 == nullptr)
        return true;
    if (!s0->IsSolid() || !s1->IsSolid())
        return false;
    return s0->m_Actor.m_Scene.GroupsTouch(s0->m_Group, s1->m_Group);
}

struct KitPairFilter final : public btOverlapFilterCallback
{
    // A cloth meets a solid shape whose group its own group touches, and
    // another cloth when both collide and their groups touch.
    static bool ClothPair(const KitCloth* c0, const KitCloth* c1, const btCollisionObject* o0, const btCollisionObject* o1)
    {
        if (c0 != nullptr && c1 != nullptr)
            return c0->CollidesWithShapes() && c1->CollidesWithShapes() && c0->m_Scene.GroupsTouch(c0->GetGroup(), c1->GetGroup());
        const KitCloth* cloth = c0 != nullptr ? c0 : c1;
        const KitActor* actor = static_cast<const KitActor*>((c0 != nullptr ? o1 : o0)->getUserPointer());
        return actor != nullptr && cloth->CollidesWithShapes() && (cloth->m_Scene.GroupRow(cloth->GetGroup()) & actor->m_SolidGroups) != 0;
    }

    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override
    {
        const btCollisionObject* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
        const btCollisionObject* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
        const KitCloth* c0 = KitCloth::OfObject(o0);
        const KitCloth* c1 = KitCloth::OfObject(o1);
        if (c0 != nullptr || c1 != nullptr)
            return ClothPair(c0, c1, o0, o1);
        const KitActor* a0 = static_cast<const KitActor*>(static_cast<btCollisionObject*>(p0->m_clientObject)->getUserPointer());
        const KitActor* a1 = static_cast<const KitActor*>(static_cast<btCollisionObject*>(p1->m_clientObject)->getUserPointer());
        if (a0 == nullptr || a1 == nullptr)
            return false;
        if (!a0->IsSimulatedBody() && !a1->IsSimulatedBody())
            return false;
        return (a0->m_TouchableGroups & a1->m_SolidGroups) != 0;
    }
};

// Moving bounds up to this size on every side leave the broadphase's sums of
// corners, centres and predicted motion finite.
constexpr float kLargestMovingBound = 1.0e37F;

bool MovingBoundsInRange(const btVector3& lower, const btVector3& upper)
{
    for (int k = 0; k < 3; ++k)
    {
        if (!(std::fabs(lower[k]) <= kLargestMovingBound) || !(std::fabs(upper[k]) <= kLargestMovingBound))
            return false;
    }
    return true;
}

// Bullet's refresh of an object's bounds (for an awake body with its motion
// over the tick) without Bullet's size limit on moving objects: Bullet took
// a body whose bounds span 1e6 (a collider a million metres wide) out of the
// simulation for good and said nothing, so it hung in the air. Only bounds
// too far out for the broadphase still do.
void KitRefreshBounds(btCollisionWorld& world, btCollisionObject& object)
{
    btVector3 lower, upper;
    object.getCollisionShape()->getAabb(object.getWorldTransform(), lower, upper);
    const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
    lower -= threshold;
    upper += threshold;
    if (world.getDispatchInfo().m_useContinuous && object.getInternalType() == btCollisionObject::CO_RIGID_BODY &&
        !object.isStaticOrKinematicObject())
    {
        btVector3 lowerThen, upperThen;
        object.getCollisionShape()->getAabb(object.getInterpolationWorldTransform(), lowerThen, upperThen);
        lower.setMin(lowerThen - threshold);
        upper.setMax(upperThen + threshold);
    }
    if (object.isStaticObject() || MovingBoundsInRange(lower, upper))
        world.getBroadphase()->setAabb(object.getBroadphaseHandle(), lower, upper, world.getDispatcher());
    else
        object.setActivationState(DISABLE_SIMULATION);
}

// The world's soft-body solver, Bullet's default one, made before the world
// and gone after it, so the world's motion pass below can reach it.
struct KitSoftBodySolverHolder
{
    std::unique_ptr<btDefaultSoftBodySolver> m_SoftBodySolver = std::make_unique<btDefaultSoftBodySolver>();
};

// Bullet refreshes the bounds of every object before each tick. A sleeping
// body (dynamic or kinematic) keeps the bounds its last awake tick left it:
// it does not move, and every change made to it by hand (placing it, a
// kinematic target, a shape rebuilt) refreshes them where it is made. So
// does a static object, which the kit puts to sleep as Bullet puts its own
// static bodies: it moves only when placed, and placing it, rebuilding its
// shape or entering the world refreshes its bounds at once. Cloth and every
// other object are refreshed as Bullet does, in its order.
class KitWorld final : private KitSoftBodySolverHolder, public btSoftRigidDynamicsWorld
{
public:
    KitWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver, btCollisionConfiguration* configuration)
        : btSoftRigidDynamicsWorld(dispatcher, broadphase, solver, configuration, m_SoftBodySolver.get())
    {
    }

    // Every body in the world, dynamic and kinematic, in Bullet's order.
    const btAlignedObjectArray<btRigidBody*>& Bodies() const { return m_nonStaticRigidBodies; }

    // The length of the first tick stepSimulation(timeStep, maxSubSteps,
    // fixedTimeStep) is about to run, 0 when it runs none: Bullet's own
    // reckoning, made ahead with the same arithmetic.
    btScalar FirstTickOfStep(btScalar timeStep, int maxSubSteps, btScalar fixedTimeStep) const
    {
        if (maxSubSteps == 0)
            return btFuzzyZero(timeStep) ? 0.0F : timeStep;
        if (maxSubSteps < 0)
            return 0.0F;
        return m_localTime + timeStep >= fixedTimeStep ? fixedTimeStep : 0.0F;
    }

    void updateAabbs() override
    {
        for (int i = 0; i < m_collisionObjects.size(); ++i)
        {
            btCollisionObject* object = m_collisionObjects[i];
            // The activation state and the flags share a cache line: asked
            // first, they settle every awake object without the type.
            if (!object->isActive() && KeepsBounds(*object))
                continue;
            KitRefreshBounds(*this, *object);
        }
    }

    // Bullet's own pass, less its damping: the kit damps bodies in its tick
    // start and leaves Bullet's factors at zero, where Bullet would still
    // work out two powers per body per tick only to scale the speeds by 1.
    // A body given a damping of Bullet's own is still damped by Bullet.
    // A body asleep at rest is foreseen where it is, the same pose tick
    // after tick while it neither moves nor is placed: worked out once, it
    // stays until the body wakes, is placed, is put to sleep by hand, or the
    // tick's length changes (which renews the world's mark).
    void predictUnconstraintMotion(btScalar timeStep) override
    {
        if (timeStep != m_ForeseenTick)
        {
            m_ForeseenTick = timeStep;
            m_ForeseenMark = m_ForeseenMark == INT_MAX ? 0 : m_ForeseenMark + 1;
        }
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
        {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            if (body->isStaticOrKinematicObject())
                continue;
            const bool undamped = body->getLinearDamping() == 0.0F && body->getAngularDamping() == 0.0F;
            bool restingAsleep = false;
            if (body->getActivationState() == ISLAND_SLEEPING && undamped && AtRest(*body))
            {
                if (body->getUserIndex3() == m_ForeseenMark)
                    continue;
                restingAsleep = true;
            }
            if (!undamped)
                body->applyDamping(timeStep);
            body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
            if (restingAsleep)
                body->setUserIndex3(m_ForeseenMark);
            else if (body->getUserIndex3() != -1)
                KitForgetForeseenPose(*body);
        }
        m_SoftBodySolver->predictMotion(static_cast<float>(timeStep));
    }

private:
    // Both speeds exactly +0, as Bullet leaves a body it puts to sleep: the
    // foreseen pose then depends on the body's pose alone.
    static bool AtRest(const btRigidBody& body)
    {
        const btVector3& linear = body.getLinearVelocity();
        const btVector3& angular = body.getAngularVelocity();
        uint32_t bits = 0;
        for (int k = 0; k < 3; ++k)
            bits |= std::bit_cast<uint32_t>(linear[k]) | std::bit_cast<uint32_t>(angular[k]);
        return bits == 0;
    }

    btScalar m_ForeseenTick = -1.0F;
    int m_ForeseenMark = 0;

    // An object that is not active whose bounds stay: a sleeping static
    // object or body, or a sleeping dynamic body.
    static bool KeepsBounds(const btCollisionObject& object)
    {
        const int flags = object.getCollisionFlags();
        if ((flags & btCollisionObject::CF_STATIC_OBJECT) != 0)
            return object.getActivationState() == ISLAND_SLEEPING &&
                   (object.getInternalType() == btCollisionObject::CO_RIGID_BODY ||
                    object.getInternalType() == btCollisionObject::CO_COLLISION_OBJECT);
        return (flags & btCollisionObject::CF_KINEMATIC_OBJECT) == 0 && object.getInternalType() == btCollisionObject::CO_RIGID_BODY;
    }
};

void InstallGlobalCallbacks()
{
    static std::once_flag once;
    std::call_once(once, [] {
        gContactAddedCallback = OnContactAdded;
        gCompoundChildShapePairCallback = ChildShapesMayTouch;
        gCompoundCompoundChildShapePairCallback = ChildShapesMayTouch;
    });
}

// A body of Bullet's world whose actor the passes of a tick visit: one not
// asleep. Kinematic bodies never sleep; a sleeping body neither moves nor
// changes in a tick unless the tick wakes it, which the tick's end then sees.
bool MayMoveInTick(const btRigidBody* body)
{
    return body->getActivationState() != ISLAND_SLEEPING;
}
}

template<class Visit>
void KitScene::VisitStepBodies(Visit visit)
{
    const btAlignedObjectArray<btRigidBody*>& bodies = static_cast<const KitWorld&>(*m_World).Bodies();
    const int count = bodies.size();
    // The pass asks ahead for what it reads of each body: eight places
    // ahead the fields that say whether it is awake and where its actor is,
    // and four places ahead, for an awake one, its speeds and the first
    // three cache lines of its actor (what the passes of a tick read and
    // write there).
    for (int i = 0; i < count; ++i)
    {
        if (i + 8 < count)
        {
            __builtin_prefetch(&(bodies[i + 8]->*KitObjectFields::kActivation));
            __builtin_prefetch(&(bodies[i + 8]->*KitObjectFields::kUserPointer));
        }
        if (i + 4 < count && MayMoveInTick(bodies[i + 4]))
        {
            const btRigidBody* ahead = bodies[i + 4];
            __builtin_prefetch(&ahead->getLinearVelocity());
            __builtin_prefetch(&ahead->getAngularVelocity() + 1);
            const char* actor = static_cast<const char*>(ahead->getUserPointer());
            __builtin_prefetch(actor);
            __builtin_prefetch(actor + 64);
            __builtin_prefetch(actor + 128);
        }
        btRigidBody* body = bodies[i];
        if (!MayMoveInTick(body))
            continue;
        // A kinematic body comes from the list below, wherever Bullet keeps it.
        if (auto* actor = static_cast<KitActor*>(body->getUserPointer());
            actor != nullptr && actor->GetBody() == body && !actor->IsKinematic())
            visit(actor);
    }
    for (size_t i = 0; i < m_KinematicBodies.size(); ++i)
        visit(m_KinematicBodies[i]);
    for (size_t i = 0; i < m_BodiesOutOfWorld.size(); ++i)
        if (!m_BodiesOutOfWorld[i]->IsKinematic())
            visit(m_BodiesOutOfWorld[i]);
}

void KitScene::RefreshBounds(btCollisionObject& object)
{
    KitRefreshBounds(*m_World, object);
}

KitScene::KitScene(KitSDK& sdk, const PhysicsKitSceneDesc& desc)
    : m_SDK(sdk), m_Gravity(desc.gravity), m_MaxTimestep(desc.maxTimestep), m_MaxIterations(desc.maxIterations), m_TimeStepMethod(desc.timeStepMethod)
{
    InstallGlobalCallbacks();
    m_GroupRows.fill(0xFFFFFFFFU);
    m_SmallGroupPairs.fill(0);
    m_Configuration = std::make_unique<btSoftBodyRigidBodyCollisionConfiguration>();
    m_Dispatcher = std::make_unique<btCollisionDispatcher>(m_Configuration.get());
    btGImpactCollisionAlgorithm::registerAlgorithm(m_Dispatcher.get());
    m_Broadphase = std::make_unique<btDbvtBroadphase>();
    m_Solver = std::make_unique<KitSolver>(*this);
    m_World = std::make_unique<KitWorld>(m_Dispatcher.get(), m_Broadphase.get(), m_Solver.get(), m_Configuration.get());
    // Bullet's soft bodies would all fall with the world's gravity; each cloth
    // adds it itself when it uses gravity.
    m_World->getWorldInfo().m_gravity = btVector3(0, 0, 0);
    m_World->getWorldInfo().air_density = 0.0F;
    m_PairFilter = std::make_unique<KitPairFilter>();
    m_Broadphase->getOverlappingPairCache()->setOverlapFilterCallback(m_PairFilter.get());
    m_World->setGravity(ToBt(m_Gravity));
    m_World->setInternalTickCallback(PreTick, this, true);
    m_World->setInternalTickCallback(PostTick, this, false);
    m_World->setWorldUserInfo(this);
    PhysicsKitMaterialDesc defaultMaterial;
    defaultMaterial.dynamicFriction = 0.5F;
    defaultMaterial.staticFriction = 0.5F;
    m_Materials.push_back(std::make_unique<KitMaterial>(0, defaultMaterial));
}

KitScene::~KitScene()
{
    m_ClothList.clear();
    m_Cloths.clear();
    m_Joints.clear();
    m_FixedBody.reset();
    m_Actors.clear();
    m_World.reset();
}

bool KitScene::SetGravity(const Vector3f& gravity)
{
    if (!IsFinite(gravity))
    {
        KIT_ERROR(kKitErrorInvalidParameter, "gravity is not finite");
        return false;
    }
    m_Gravity = gravity;
    m_World->setGravity(ToBt(gravity));
    // Bullet gives the new gravity to awake bodies only; sleeping ones must not wake to the old one.
    for (const ActorOwner& a : m_Actors)
        a->ApplyGravity();
    return true;
}

bool KitScene::SetTiming(float maxTimestep, uint32_t maxIterations, int32_t method)
{
    if (!IsFinite(maxTimestep) || maxTimestep <= 0.0F || maxIterations == 0 || (method != kKitTimeStepFixed && method != kKitTimeStepVariable))
        return false;
    m_MaxTimestep = maxTimestep;
    m_MaxIterations = maxIterations;
    m_TimeStepMethod = method;
    return true;
}

void KitScene::PreTick(btDynamicsWorld* world, btScalar dt)
{
    KitScene* scene = static_cast<KitScene*>(world->getWorldUserInfo());
    scene->FlushTickScan();
    if (scene->m_TickStarted)
    {
        // The step's pass started every body but the kinematic ones, for a
        // tick it reckoned as Bullet does: a Bullet that reckons otherwise
        // would have the bodies start a tick of another length.
        ORVEL_ASSERT(dt == scene->m_StartedTickLength, "Bullet's first tick is not the one the step started");
        scene->m_TickStarted = false;
        for (KitActor* a : scene->m_KinematicBodies)
            scene->m_BodiesMoved = a->BeforeTick(dt) || scene->m_BodiesMoved;
    }
    else
    {
        // Sleeping bodies keep the speeds they have (see TickStartVelocityAt).
        ++scene->m_TickStamp;
        scene->VisitStepBodies([scene, dt](KitActor* a) { scene->m_BodiesMoved = a->BeforeTick(dt) || scene->m_BodiesMoved; });
    }
    scene->JointsBeforeTick(dt);
    scene->ProbeTick(dt);
}

void KitScene::PostTick(btDynamicsWorld* world, btScalar dt)
{
    KitScene* scene = static_cast<KitScene*>(world->getWorldUserInfo());
    // The moved list follows the last tick: the bodies it left awake.
    ++scene->m_TicksInStep;
    scene->ClearMovedActors();
    scene->VisitStepBodies([scene, dt](KitActor* a) {
        if (a->AfterTick(dt))
        {
            a->m_MovedIndex = (int32_t)scene->m_MovedActors.size();
            scene->m_MovedActors.push_back(a);
        }
    });
    // The touches of the tick are looked at before anything moves again:
    // by the next tick's start, or by the report scan after the last tick.
    // Cloth works on the bodies after the step, and joints may break just
    // below: with either, they are looked at now, in the order of old.
    scene->m_LastTickDt = dt;
    scene->m_TickScanPending = true;
    if (!scene->m_Cloths.empty() || !scene->m_Joints.empty())
        scene->FlushTickScan();
    scene->JointsAfterTick();
}

bool KitScene::Simulate(float dt)
{
    if (!IsFinite(dt) || dt < 0.0F)
    {
        KIT_ERROR(kKitErrorInvalidParameter, "simulate needs a finite time of 0 or more");
        return false;
    }
    RefreshFiltersIfDirty();
    m_Solver->NoteStepStart();
    // Contacts approaching slower than the bounce threshold do not bounce.
    m_World->getSolverInfo().m_restitutionVelocityThreshold = std::fabs(m_SDK.m_BounceThreshold);
    // The skin width is the penetration the solver leaves alone, so resting bodies sink by it.
    m_World->getSolverInfo().m_linearSlop = m_SDK.m_SkinWidth;
    m_BodiesMoved = false;
    bool continuous = m_SDK.m_ContinuousCollision != 0.0F;
    // A variable step is one tick of dt: its start is made in the same pass
    // over the actors, and the tick's own start skips it (see below).
    const bool oneTick = dt > 1e-6F && m_TimeStepMethod == kKitTimeStepVariable;
    // The moved list is made anew by each tick's end; a step without a tick clears it below.
    m_TicksInStep = 0;
    // The sweep settings wait on the bodies they changed for, asleep or
    // not; a change of the SDK's switch reaches every body.
    if (m_ContinuousSwitch != (continuous ? 1 : 0))
    {
        m_ContinuousSwitch = continuous ? 1 : 0;
        for (const ActorOwner& a : m_Actors)
            a->UpdateContinuousCollision(continuous);
    }
    if (!m_ContinuousPending.empty())
    {
        // Kinematic bodies wait in the list until they are simulated again.
        std::vector<KitActor*> waiting;
        for (KitActor* a : m_ContinuousPending)
        {
            a->UpdateContinuousCollision(continuous);
            a->m_InContinuousList = a->m_ContinuousDirty;
            if (a->m_InContinuousList)
                waiting.push_back(a);
        }
        m_ContinuousPending = std::move(waiting);
    }
    // A fixed step that runs a tick has its first tick's start made in the
    // same pass too. (Cloth's start of the step comes between the two, so a
    // scene with cloth keeps the tick's own start.) In either, the kinematic
    // bodies start at the tick itself: Bullet gives them their speeds
    // towards their targets after this pass, just before the tick.
    // Bullet counts a fixed step's ticks in an int, from the time left over
    // plus the step: past 2^31 ticks the count overflowed, no tick ran, and
    // its clock kept the step's time, so that no later step ran a tick either.
    // A step runs m_MaxIterations ticks at most and the rest of its time is
    // dropped anyway: a step of more than 2^20 ticks hands Bullet 2^20 ticks' time.
    constexpr float kMostTicksOfAStep = 1048576.0F;
    const float stepTime = m_TimeStepMethod == kKitTimeStepFixed ? std::min(dt, m_MaxTimestep * kMostTicksOfAStep) : dt;
    const float firstFixedTick = !oneTick && dt > 0.0F && m_TimeStepMethod == kKitTimeStepFixed && m_Cloths.empty()
                                     ? static_cast<const KitWorld&>(*m_World).FirstTickOfStep(stepTime, (int)m_MaxIterations, m_MaxTimestep)
                                     : 0.0F;
    const bool startsTick = oneTick || firstFixedTick > 0.0F;
    const float startedTick = oneTick ? dt : firstFixedTick;
    // Only awake and kinematic bodies move between steps or have targets to
    // reach (sleeping ones are placed by hand alone, which notes the pose).
    if (startsTick)
        ++m_TickStamp;
    VisitStepBodies([this, startsTick, startedTick](KitActor* a) {
        a->NoteStepStart();
        a->ApplyKinematicTarget();
        if (startsTick && !a->IsKinematic())
            m_BodiesMoved = a->BeforeTick(startedTick, false) || m_BodiesMoved;
    });
    m_TickStarted = startsTick;
    m_StartedTickLength = startedTick;
    // Cloth sees the step as one: its own forces and held particles before,
    // its constraints, tearing and sleep after Bullet's soft-body solve.
    if (dt > 0.0F)
    {
        for (const std::unique_ptr<KitCloth>& c : m_Cloths)
            c->BeforeTick(dt);
    }
    if (dt == 0.0F)
    {
        // No time passes, but contacts and overlaps of moved objects are found.
        m_World->performDiscreteCollisionDetection();
    }
    else if (m_TimeStepMethod == kKitTimeStepVariable)
        m_World->stepSimulation(dt, 0);
    else
        m_World->stepSimulation(stepTime, (int)m_MaxIterations, m_MaxTimestep);
    ORVEL_ASSERT(!m_TickStarted, "the step started a tick that Bullet did not run");
    if (m_TicksInStep == 0)
        ClearMovedActors();
    if (dt > 0.0F)
    {
        // Tearing may not touch the list itself, so an index walk suffices.
        for (size_t i = 0; i < m_Cloths.size(); ++i)
            m_Cloths[i]->AfterTick(dt);
    }
    CollectReports(dt);
    for (const std::unique_ptr<KitCloth>& c : m_Cloths)
        c->WriteResults();
    m_ResultsPending = true;
    return true;
}

bool KitScene::FetchResults(bool)
{
    bool had = m_ResultsPending;
    m_ResultsPending = false;
    if (had)
    {
        DeliverReports();
        DeliverJointBreaks();
    }
    return had;
}

void KitScene::SetGroupCollisionFlag(uint16_t group0, uint16_t group1, bool enable)
{
    if (group0 >= 32 || group1 >= 32)
        return;
    uint32_t before0 = m_GroupRows[group0], before1 = m_GroupRows[group1];
    if (enable)
    {
        m_GroupRows[group0] |= 1U << group1;
        m_GroupRows[group1] |= 1U << group0;
    }
    else
    {
        m_GroupRows[group0] &= ~(1U << group1);
        m_GroupRows[group1] &= ~(1U << group0);
    }
    if (before0 != m_GroupRows[group0] || before1 != m_GroupRows[group1])
        m_FiltersDirty = true;
}

bool KitScene::GetGroupCollisionFlag(uint16_t group0, uint16_t group1) const
{
    return group0 < 32 && group1 < 32 && GroupsTouch(group0, group1);
}

void KitScene::RefreshFiltersIfDirty() const
{
    if (!m_FiltersDirty)
        return;
    m_FiltersDirty = false;
    for (const ActorOwner& a : m_Actors)
        a->RefreshFilterMasks();
}

void KitScene::SetActorGroupPairFlags(uint16_t group0, uint16_t group1, uint32_t flags)
{
    m_WorldChanged = true;
    if (group0 < kSmallActorGroups && group1 < kSmallActorGroups)
    {
        m_SmallGroupPairs[group0 * kSmallActorGroups + group1] = flags;
        m_SmallGroupPairs[group1 * kSmallActorGroups + group0] = flags;
        return;
    }
    uint32_t key0 = (uint32_t)group0 << 16 | group1, key1 = (uint32_t)group1 << 16 | group0;
    for (uint32_t key : {key0, key1})
    {
        auto it = std::find_if(m_ActorGroupPairs.begin(), m_ActorGroupPairs.end(), [&](const auto& p) { return p.first == key; });
        if (it != m_ActorGroupPairs.end())
            it->second = flags;
        else
            m_ActorGroupPairs.emplace_back(key, flags);
    }
}

uint32_t KitScene::GetActorGroupPairFlags(uint16_t group0, uint16_t group1) const
{
    if (group0 < kSmallActorGroups && group1 < kSmallActorGroups)
        return m_SmallGroupPairs[group0 * kSmallActorGroups + group1];
    uint32_t key = (uint32_t)group0 << 16 | group1;
    for (const auto& p : m_ActorGroupPairs)
        if (p.first == key)
            return p.second;
    return 0;
}

PhysicsKitMaterial* KitScene::CreateMaterial(const PhysicsKitMaterialDesc& desc)
{
    if (!desc.IsValid())
    {
        KIT_ERROR(kKitErrorInvalidParameter, "invalid material description");
        return nullptr;
    }
    size_t index = 1;
    while (index < m_Materials.size() && m_Materials[index])
        ++index;
    if (index > 0xFFFF || PhysicsKitRefusesMaterials())
    {
        KIT_ERROR(kKitErrorOutOfMemory, "no material index left");
        return nullptr;
    }
    if (index == m_Materials.size())
        m_Materials.emplace_back();
    m_Materials[index] = std::make_unique<KitMaterial>((uint16_t)index, desc);
    KitNoteMaterialChange();
    return m_Materials[index].get();
}

void KitScene::ReleaseMaterial(PhysicsKitMaterial& material)
{
    uint16_t index = material.GetMaterialIndex();
    if (index == 0 || index >= m_Materials.size() || m_Materials[index].get() != &material)
    {
        KIT_ERROR(kKitErrorInvalidOperation, "material cannot be released");
        return;
    }
    m_Materials[index].reset();
    KitNoteMaterialChange();
}

PhysicsKitMaterial* KitScene::GetMaterialFromIndex(uint16_t index) const
{
    return const_cast<KitMaterial*>(&MaterialForIndex(index));
}

const KitScene::PairMaterial& KitScene::MaterialsOfPair(uint16_t material0, uint16_t material1) const
{
    // Every change to a material, and every shape given another, moves the
    // revision on: what was worked out under the present one still holds.
    const uint32_t revision = KitMaterialRevision();
    PairMaterial& last = m_LastPairMaterial;
    if (last.known && last.revision == revision && last.material0 == material0 && last.material1 == material1)
        return last;
    const PhysicsKitMaterialDesc& m0 = MaterialForIndex(material0).m_Desc;
    const PhysicsKitMaterialDesc& m1 = MaterialForIndex(material1).m_Desc;
    last.revision = revision;
    last.material0 = material0;
    last.material1 = material1;
    last.known = true;
    last.friction = KitCombinedFriction(m0, m1, false);
    last.restitution = KitCombine(std::max(m0.restitutionCombineMode, m1.restitutionCombineMode), m0.restitution, m1.restitution);
    last.settled = KitFrictionNeedsNoChoice(m0, m1);
    return last;
}

const KitMaterial& KitScene::MaterialForIndex(uint16_t index) const
{
    if (index < m_Materials.size() && m_Materials[index])
        return *m_Materials[index];
    return *m_Materials[0];
}

void KitScene::CountBodyIterations(uint32_t iterations, int change)
{
    auto it = std::find_if(m_BodiesByIterations.begin(), m_BodiesByIterations.end(),
                           [iterations](const std::pair<uint32_t, uint32_t>& entry) { return entry.first == iterations; });
    if (it == m_BodiesByIterations.end())
        it = m_BodiesByIterations.insert(it, {iterations, 0U});
    it->second = static_cast<uint32_t>(static_cast<int>(it->second) + change);
    if (it->second == 0)
        m_BodiesByIterations.erase(it);
    m_SharedIterations = m_BodiesByIterations.size() == 1 ? m_BodiesByIterations.front().first : 0U;
}

PhysicsKitActor* KitScene::CreateActor(const PhysicsKitActorDesc& desc)
{
    m_WorldChanged = true;
    bool fieldOnBody = false;
    for (const PhysicsKitShapeDesc& s : desc.shapes)
        fieldOnBody |= desc.body != nullptr && s.type == kKitShapeHeightField;
    if (!desc.IsValid() || fieldOnBody)
    {
        KIT_ERROR(kKitErrorInvalidParameter, "invalid actor description");
        return nullptr;
    }
    RefreshFiltersIfDirty();
    uint32_t place = 0;
    void* room = m_ActorStore.Take(place);
    m_Actors.push_back(ActorOwner(new (room) KitActor(*this, desc), KitStoreRelease<KitActor>{&m_ActorStore, place}));
    KitActor* actor = m_Actors.back().get();
    actor->m_ActorIndex = static_cast<uint32_t>(m_Actors.size() - 1);
    return actor;
}

KitActor* KitScene::FindOwnActor(const PhysicsKitActor* actor) const
{
    // Its own place says where to look, so releasing the actors of a large
    // level one by one stays linear; another scene's actor (or any other
    // object) is not at the place it names here.
    const auto* kitActor = dynamic_cast<const KitActor*>(actor);
    if (kitActor == nullptr || kitActor->m_ActorIndex >= m_Actors.size())
        return nullptr;
    KitActor* listed = m_Actors[kitActor->m_ActorIndex].get();
    return listed == kitActor ? listed : nullptr;
}

void KitScene::ReleaseActor(PhysicsKitActor& actor)
{
    m_WorldChanged = true;
    KitActor* own = FindOwnActor(&actor);
    if (own == nullptr)
    {
        KIT_ERROR(kKitErrorInvalidOperation, "actor does not belong to this scene");
        return;
    }
    const auto it = m_Actors.begin() + own->m_ActorIndex;
    ForgetActor(**it);
    // Its joints lose their constraint and stay broken until released.
    for (const std::unique_ptr<KitJoint>& j : m_Joints)
    {
        if (j->Uses(**it))
            j->Detach();
    }
    if (const int32_t moved = (*it)->m_MovedIndex; moved >= 0)
    {
        // Swap-remove from the moved list too, keeping the indices true.
        KitActor* last = static_cast<KitActor*>(m_MovedActors.back());
        m_MovedActors[moved] = last;
        last->m_MovedIndex = moved;
        m_MovedActors.pop_back();
    }
    // Swap-remove keeps release cheap; actor order carries no meaning.
    std::swap(*it, m_Actors.back());
    (*it)->m_ActorIndex = own->m_ActorIndex;
    m_Actors.pop_back();
}

void KitScene::ClearMovedActors()
{
    for (PhysicsKitActor* a : m_MovedActors)
        static_cast<KitActor*>(a)->m_MovedIndex = -1;
    m_MovedActors.clear();
}

uint32_t KitScene::GetStaticShapeCount() const
{
    uint32_t count = 0;
    for (const ActorOwner& a : m_Actors)
        if (!a->IsDynamic())
            count += a->GetShapeCount();
    return count;
}

void KitScene::GetContactPoints(std::vector<PhysicsKitContactPoint>& points) const
{
    points.clear();
    int manifolds = m_Dispatcher->getNumManifolds();
    for (int m = 0; m < manifolds; ++m)
    {
        const btPersistentManifold* manifold = m_Dispatcher->getManifoldByIndexInternal(m);
        const KitActor* a0 = static_cast<const KitActor*>(manifold->getBody0()->getUserPointer());
        const KitActor* a1 = static_cast<const KitActor*>(manifold->getBody1()->getUserPointer());
        if (a0 == nullptr || a1 == nullptr)
            continue;
        for (int i = 0; i < manifold->getNumContacts(); ++i)
        {
            const btManifoldPoint& cp = manifold->getContactPoint(i);
            if (cp.getDistance() > 0.0F)
                continue;
            const uintptr_t code = reinterpret_cast<uintptr_t>(cp.m_userPersistentData);
            const uint32_t i0 = KitPointWord::Shape0(code), i1 = KitPointWord::Shape1(code);
            if (i0 == 0 || i1 == 0 || i0 > a0->GetShapeCount() || i1 > a1->GetShapeCount())
                continue;
            PhysicsKitContactPoint p;
            p.shape0 = a0->GetShape(i0 - 1);
            p.shape1 = a1->GetShape(i1 - 1);
            p.point = FromBt(cp.getPositionWorldOnB());
            p.normal = FromBt(cp.m_normalWorldOnB);
            p.separation = cp.getDistance();
            p.friction = cp.m_combinedFriction;
            p.restitution = cp.m_combinedRestitution;
            points.push_back(p);
        }
    }
}
