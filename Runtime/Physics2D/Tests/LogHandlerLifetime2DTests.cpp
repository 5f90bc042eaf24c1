// Refusals the 2D physics logs while it walks bodies, joints or colliders run
// the script log callback, and a script may destroy objects there: the walk
// must not touch what the handler destroyed, nor skip what it left.
#include <cstring>
#include <functional>
#include <limits>
#include <vector>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Physics2D/Tests/Collider2DTestSupport.h"
#include "Runtime/Physics2D/Tests/JointValuePlanting2D.h"
#include "Runtime/Physics2D/Tests/Physics2DTestValues.h"

namespace log_handler_lifetime_2d
{
// What the log callback destroys at the first logged error: a game object
// with all it holds, or one component.
GameObject* g_ObjectToDestroy = nullptr;
Component* g_ComponentToDestroy = nullptr;
// Or what it runs there, for objects made only after the handler is set.
std::function<void()> g_OnFirstError;
int g_ErrorsSeen = 0;

void DestroyOnFirstError(const char*, const char*, LogKind kind)
{
    if (kind != kLogKindError)
        return;
    ++g_ErrorsSeen;
    GameObject* gameObject = g_ObjectToDestroy;
    Component* component = g_ComponentToDestroy;
    std::function<void()> action = std::move(g_OnFirstError);
    g_ObjectToDestroy = nullptr;
    g_ComponentToDestroy = nullptr;
    g_OnFirstError = nullptr;
    if (gameObject != nullptr)
        DestroyGameObjectHierarchyImmediate(*gameObject);
    if (component != nullptr)
        DestroyObjectImmediate(component);
    if (action)
        action();
}

GameObject* LiveGameObjectNamed(const char* name)
{
    std::vector<Object*> gameObjects;
    FindAllObjectsOfClass(GameObject::kClassID, &gameObjects, true);
    for (Object* object : gameObjects)
    {
        if (std::strcmp(object->GetName(), name) == 0)
            return static_cast<GameObject*>(object);
    }
    return nullptr;
}

template<class T>
std::vector<T*> ComponentsOf(GameObject& gameObject)
{
    std::vector<T*> found;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (T* component = dynamic_cast<T*>(gameObject.GetComponentAtIndex(i)))
            found.push_back(component);
    }
    return found;
}

class LogHandlerLifetime2DTest : public Physics2DTest
{
protected:
    void SetUp() override
    {
        Physics2DTest::SetUp();
        m_Settings->SetGravity(Vector2f(0.0f, 0.0f));
        g_ErrorsSeen = 0;
        SetScriptLogCallback(&DestroyOnFirstError, false);
    }
    void TearDown() override
    {
        SetScriptLogCallback(nullptr, false);
        g_ObjectToDestroy = nullptr;
        g_ComponentToDestroy = nullptr;
        g_OnFirstError = nullptr;
        Physics2DTest::TearDown();
    }

    // A live hinge from `own` to `connected` whose limits then stop being
    // finite: the joint stays, but making it again is refused with an error.
    static HingeJoint2D& AddHinge(GameObject& own, Rigidbody2D& connected, bool spoiled)
    {
        HingeJoint2D& hinge = AddCollider<HingeJoint2D>(own);
        hinge.SetConnectedRigidBody(&connected);
        hinge.RecreateJoint();
        EXPECT_NE(hinge.GetJoint(), nullptr);
        if (spoiled)
        {
            hinge.SetUseLimits(true);
            // Only data holds such limits: the setter refuses them.
            hinge.SetLimits({kPlantMark, 10.0f});
            PlantJointValues(hinge, {{kPlantMark, kNaN}});
        }
        return hinge;
    }
    // Past the adapter, as a solver blow-up would: the step ends with the
    // body's pose not finite, and the write-back resets it.
    static void Blow(Rigidbody2D& body)
    {
        body.GetBody()->SetLinearVelocity(b2Vec2(std::numeric_limits<float>::infinity(), 0.0f));
    }
};
} // namespace log_handler_lifetime_2d

using log_handler_lifetime_2d::LogHandlerLifetime2DTest;

// The reset of a body that went non-finite makes its joints again; the one
// that cannot be made logs, and the handler takes away the body itself, or
// another joint of it that is still to be made again.
TEST_F(LogHandlerLifetime2DTest, AHandlerOfAResetsJointErrorMayDestroyTheBodyOrItsOtherJointsAndTheStepGoesOn)
{
    enum class Target
    {
        kTheBodysGameObject,
        kTheBodysOtherJoint,
    };
    const struct
    {
        const char* name;
        Target target;
    } cases[] = {
        {"the body's game object", Target::kTheBodysGameObject},
        {"the body's other joint", Target::kTheBodysOtherJoint},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rigidbody2D* runaway = nullptr;
        Rigidbody2D* partner = nullptr;
        Rigidbody2D* anchor = nullptr;
        Rigidbody2D* last = nullptr;
        GameObject* runawayObject = &MakeBodyObject("Runaway", Vector3f(0, 3, 0), &runaway);
        GameObject& partnerObject = MakeBodyObject("Partner", Vector3f(2, 3, 0), &partner);
        GameObject& anchorObject = MakeBodyObject("Anchor", Vector3f(-2, 3, 0), &anchor);
        GameObject& lastObject = MakeBodyObject("Last", Vector3f(10, 0, 0), &last);
        // The library lists a body's joints newest first: the spoiled one is
        // made again first, the sound ones after its error.
        HingeJoint2D& kept = AddHinge(*runawayObject, *partner, false);
        HingeJoint2D& sound = AddHinge(*runawayObject, *partner, false);
        AddHinge(*runawayObject, *anchor, true);
        ASSERT_EQ(World().GetJointCount(), 3);
        const InstanceID runawayId = runawayObject->GetInstanceID();
        const InstanceID soundId = sound.GetInstanceID();
        log_handler_lifetime_2d::g_ErrorsSeen = 0;
        if (c.target == Target::kTheBodysGameObject)
            log_handler_lifetime_2d::g_ObjectToDestroy = runawayObject;
        else
            log_handler_lifetime_2d::g_ComponentToDestroy = &sound;
        Blow(*runaway);
        last->GetBody()->SetLinearVelocity(b2Vec2(0.0f, 10.0f));

        {
            const TestSupport::LogCapture log;
            Step();
            EXPECT_EQ(log.Errors().size(), 1u);
        }
        EXPECT_EQ(log_handler_lifetime_2d::g_ErrorsSeen, 1);
        // The refused joint is not made, the destroyed ones not made again,
        // the one left made again.
        if (c.target == Target::kTheBodysGameObject)
        {
            EXPECT_EQ(FindLiveObject(runawayId), nullptr);
            runawayObject = nullptr;
            EXPECT_EQ(World().GetJointCount(), 0);
        }
        else
        {
            EXPECT_EQ(FindLiveObject(soundId), nullptr);
            EXPECT_EQ(runaway->GetBody()->GetPosition().x, 0.0f) << "reset";
            EXPECT_EQ(World().GetJointCount(), 1);
            ASSERT_NE(kept.GetJoint(), nullptr);
            EXPECT_EQ(kept.GetJoint()->GetBodyA(), runaway->GetBody());
            EXPECT_EQ(kept.GetJoint()->GetBodyB(), partner->GetBody());
        }
        EXPECT_FLOAT_EQ(TransformOf(lastObject).GetPosition().y, last->GetBody()->GetPosition().y)
            << "the bodies after it are still written";
        EXPECT_GT(TransformOf(lastObject).GetPosition().y, 0.1f);
        Step();
        EXPECT_EQ(World().GetJointCount(), c.target == Target::kTheBodysGameObject ? 0 : 1);

        if (runawayObject != nullptr)
            DestroyGameObjectHierarchyImmediate(*runawayObject);
        for (GameObject* gameObject : {&partnerObject, &anchorObject, &lastObject})
            DestroyGameObjectHierarchyImmediate(*gameObject);
        EXPECT_EQ(World().GetBodyCount(), 1) << "only the ground is left";
    }
}

// A rigid body removed from a game object that stays active hands its
// colliders to the ground body. Far from the origin the ground refuses each
// collider with an error; the handler of the first destroys a collider still
// to be moved, and the one after it is still moved.
TEST_F(LogHandlerLifetime2DTest, AHandlerOfAMovedCollidersErrorMayDestroyTheCollidersStillToBeMoved)
{
    Rigidbody2D* body = nullptr;
    GameObject& far = MakeBodyObject("Far", Vector3f(2000000.0f, 0, 0), &body);
    BoxCollider2D& first = AddCollider<BoxCollider2D>(far);
    BoxCollider2D& second = AddCollider<BoxCollider2D>(far);
    BoxCollider2D& third = AddCollider<BoxCollider2D>(far);
    for (const BoxCollider2D* box : {&first, &second, &third})
        ASSERT_EQ(box->GetFixtures().size(), 1u);
    // The library lists a body's fixtures newest first: the third collider is moved first.
    ASSERT_EQ(body->GetBody()->GetFixtureList()->GetUserData().pointer, reinterpret_cast<uintptr_t>(&third));
    const InstanceID secondId = second.GetInstanceID();
    log_handler_lifetime_2d::g_ComponentToDestroy = &second;

    {
        const TestSupport::LogCapture log;
        DestroyObjectImmediate(body);
        ASSERT_EQ(log.Errors().size(), 2u) << "the third and the first are refused";
        for (const std::string& error : log.Errors())
            EXPECT_NE(error.find("'Far'"), std::string::npos) << error;
    }
    EXPECT_EQ(FindLiveObject(secondId), nullptr);
    EXPECT_TRUE(first.GetFixtures().Empty()) << "refused on the ground";
    EXPECT_TRUE(third.GetFixtures().Empty());
    EXPECT_EQ(Physics2DModule::GetGroundBody()->GetFixtureList(), nullptr);
    EXPECT_EQ(World().GetBodyCount(), 1);
    Step();
    DestroyGameObjectHierarchyImmediate(far);
}

// A clone's rigid body builds its colliders again on its new body. Their
// offset puts them beyond the body's reach, so each is refused with an
// error; the handler of the first takes away the refused collider itself
// (its touching itself after the error only AddressSanitizer sees), or the
// whole clone.
TEST_F(LogHandlerLifetime2DTest, AHandlerOfARebuiltCollidersErrorMayDestroyItOrTheCloneAndTheRestAreStillRebuilt)
{
    enum class Target
    {
        kTheRefusedCollider,
        kTheClone,
    };
    const struct
    {
        const char* name;
        Target target;
    } cases[] = {
        {"the refused collider", Target::kTheRefusedCollider},
        {"the clone", Target::kTheClone},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rigidbody2D* body = nullptr;
        GameObject& far = MakeBodyObject("Far", Vector3f(2000000.0f, 0, 0), &body);
        {
            const TestSupport::LogCapture log;
            for (int i = 0; i < 3; ++i)
                AddCollider<BoxCollider2D>(far).SetCenter(Vector2f(-2000000.0f, 0.0f));
            EXPECT_EQ(log.Errors().size(), 3u) << "the source's own are refused too";
        }
        log_handler_lifetime_2d::g_ErrorsSeen = 0;
        InstanceID destroyedId = 0;
        log_handler_lifetime_2d::g_OnFirstError = [&destroyedId, &c] {
            GameObject* clone = log_handler_lifetime_2d::LiveGameObjectNamed("Far(Clone)");
            ASSERT_NE(clone, nullptr);
            if (c.target == Target::kTheClone)
            {
                destroyedId = clone->GetInstanceID();
                DestroyGameObjectHierarchyImmediate(*clone);
                return;
            }
            const std::vector<BoxCollider2D*> boxes = log_handler_lifetime_2d::ComponentsOf<BoxCollider2D>(*clone);
            ASSERT_EQ(boxes.size(), 3u);
            destroyedId = boxes[0]->GetInstanceID();
            DestroyObjectImmediate(boxes[0]);
        };

        size_t errors = 0;
        {
            const TestSupport::LogCapture log;
            CloneObject(&far);
            errors = log.Errors().size();
        }
        ASSERT_NE(destroyedId, 0);
        EXPECT_EQ(FindLiveObject(destroyedId), nullptr);
        GameObject* clone = log_handler_lifetime_2d::LiveGameObjectNamed("Far(Clone)");
        if (c.target == Target::kTheClone)
        {
            EXPECT_EQ(errors, 1u);
            EXPECT_EQ(clone, nullptr);
            EXPECT_EQ(World().GetBodyCount(), 2) << "the ground and the source's";
        }
        else
        {
            EXPECT_EQ(errors, 3u) << "the two left are refused on the body as well";
            ASSERT_NE(clone, nullptr);
            const std::vector<BoxCollider2D*> boxes = log_handler_lifetime_2d::ComponentsOf<BoxCollider2D>(*clone);
            ASSERT_EQ(boxes.size(), 2u);
            for (const BoxCollider2D* box : boxes)
                EXPECT_TRUE(box->GetFixtures().Empty()) << "none is left where it stood before";
        }
        EXPECT_EQ(Physics2DModule::GetGroundBody()->GetFixtureList(), nullptr);
        Step();

        if (clone != nullptr)
            DestroyGameObjectHierarchyImmediate(*clone);
        DestroyGameObjectHierarchyImmediate(far);
        EXPECT_EQ(World().GetBodyCount(), 1) << "only the ground is left";
    }
}

// A transform moved to a place that is not finite: its body refuses the pose
// with an error, and the handler takes away the rigid body or its game object.
// (Touching the body after that reads freed memory: AddressSanitizer sees it.)
TEST_F(LogHandlerLifetime2DTest, AHandlerOfARefusedMovesErrorMayDestroyTheMovedBody)
{
    for (const bool wholeObject : {false, true})
    {
        SCOPED_TRACE(wholeObject ? "the game object" : "the rigid body");
        Rigidbody2D* body = nullptr;
        Rigidbody2D* partner = nullptr;
        GameObject* moved = &MakeBodyObject("Moved", Vector3f(1, 0, 0), &body);
        GameObject& partnerObject = MakeBodyObject("Partner", Vector3f(3, 0, 0), &partner);
        // The partner's joint hangs on the moved body, which cannot be taken
        // away while a joint of its own needs it.
        AddHinge(partnerObject, *body, false);
        const InstanceID bodyId = body->GetInstanceID();
        const InstanceID movedId = moved->GetInstanceID();
        log_handler_lifetime_2d::g_ErrorsSeen = 0;
        if (wholeObject)
            log_handler_lifetime_2d::g_ObjectToDestroy = moved;
        else
            log_handler_lifetime_2d::g_ComponentToDestroy = body;

        {
            const TestSupport::LogCapture log;
            TransformOf(*moved).SetPosition(Vector3f(kNaN, 0, 0));
            EXPECT_EQ(log.Errors().size(), 1u);
        }
        EXPECT_EQ(FindLiveObject(bodyId), nullptr);
        EXPECT_EQ(World().GetJointCount(), 0);
        EXPECT_EQ(World().GetBodyCount(), 2) << "the ground and the partner's";
        Step();

        if (FindLiveObject(movedId) != nullptr)
            DestroyGameObjectHierarchyImmediate(*moved);
        DestroyGameObjectHierarchyImmediate(partnerObject);
    }
}

// Root motion the body cannot take (a move, a velocity or a gravity force
// that is not finite) is refused with an error; the handler takes away the
// rigid body or its game object, and the record is left to the Animator.
TEST_F(LogHandlerLifetime2DTest, AHandlerOfARefusedRootMotionsErrorMayDestroyTheBody)
{
    const struct
    {
        const char* name;
        bool kinematic;
        Vector3f delta;
        float gravityWeight;
    } cases[] = {
        {"a kinematic body's move", true, Vector3f(kNaN, 0, 0), 1.0f},
        {"a dynamic body's velocity", false, Vector3f(kNaN, 0, 0), 1.0f},
        {"a dynamic body's gravity force", false, Vector3f(0.1f, 0, 0), kNaN},
    };
    for (const auto& c : cases)
    {
        for (const bool wholeObject : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (wholeObject ? ", the game object" : ", the rigid body"));
            Rigidbody2D* body = nullptr;
            GameObject& ridden = MakeBodyObject("Ridden", Vector3f(0, 0, 0), &body);
            body->SetIsKinematic(c.kinematic);
            const InstanceID bodyId = body->GetInstanceID();
            const InstanceID riddenId = ridden.GetInstanceID();
            log_handler_lifetime_2d::g_ErrorsSeen = 0;
            if (wholeObject)
                log_handler_lifetime_2d::g_ObjectToDestroy = &ridden;
            else
                log_handler_lifetime_2d::g_ComponentToDestroy = body;

            RootMotionRecord record{c.delta, Quaternionf::Identity(), c.gravityWeight, false};
            {
                const TestSupport::LogCapture log;
                ridden.SendMessageToComponents(kOnAnimatorMoveBuiltin,
                                               MessageData(MessageIdentifier::kAnimatorMoveParameter,
                                                           reinterpret_cast<intptr_t>(&record)));
                EXPECT_EQ(log.Errors().size(), 1u);
            }
            EXPECT_EQ(log_handler_lifetime_2d::g_ErrorsSeen, 1);
            EXPECT_FALSE(record.handled);
            EXPECT_EQ(FindLiveObject(bodyId), nullptr);
            EXPECT_EQ(World().GetBodyCount(), 1);
            Step();

            if (FindLiveObject(riddenId) != nullptr)
                DestroyGameObjectHierarchyImmediate(ridden);
        }
    }
}

// A rigid body added at a place that is not finite starts at the origin with
// an error; the handler takes away the rigid body being added or its game
// object, and no body is left in the world naming it.
TEST_F(LogHandlerLifetime2DTest, AHandlerOfAMendedNewBodysErrorMayDestroyTheRigidBodyBeingAdded)
{
    for (const bool wholeObject : {false, true})
    {
        SCOPED_TRACE(wholeObject ? "the game object" : "the rigid body");
        GameObject& broken = MakeGameObject("Broken");
        TransformOf(broken).SetPosition(Vector3f(kNaN, 1, 0));
        const InstanceID brokenId = broken.GetInstanceID();
        InstanceID destroyedId = 0;
        log_handler_lifetime_2d::g_ErrorsSeen = 0;
        log_handler_lifetime_2d::g_OnFirstError = [&broken, &destroyedId, wholeObject] {
            if (wholeObject)
            {
                destroyedId = broken.GetInstanceID();
                DestroyGameObjectHierarchyImmediate(broken);
                return;
            }
            const std::vector<Rigidbody2D*> bodies = log_handler_lifetime_2d::ComponentsOf<Rigidbody2D>(broken);
            ASSERT_EQ(bodies.size(), 1u);
            destroyedId = bodies[0]->GetInstanceID();
            DestroyObjectImmediate(bodies[0]);
        };

        {
            const TestSupport::LogCapture log;
            std::string error;
            EXPECT_EQ(::AddComponent(broken, Rigidbody2D::kClassID, nullptr, &error), nullptr);
            EXPECT_EQ(log.Errors().size(), 1u);
        }
        ASSERT_NE(destroyedId, 0);
        EXPECT_EQ(FindLiveObject(destroyedId), nullptr);
        EXPECT_EQ(World().GetBodyCount(), 1) << "only the ground";
        Step();

        if (FindLiveObject(brokenId) != nullptr)
            DestroyGameObjectHierarchyImmediate(broken);
    }
}

// A box far out on its body leaves the body no rotational inertia, which the
// mass rule logs each time it runs. A trigger of the body rebuilding its
// shapes, or the body made dynamic again, runs it with an error; the handler
// takes away that collider, the rigid body or the game object.
TEST_F(LogHandlerLifetime2DTest, AHandlerOfALostInertiasErrorMayDestroyTheColliderWhoseShapesGo)
{
    enum class Target
    {
        kTheRebuiltCollider,
        kTheRigidBody,
        kTheGameObject,
    };
    const struct
    {
        const char* name;
        Target target;
        bool rebuild;
        int fixturesLeft;
    } cases[] = {
        {"the rebuilt collider", Target::kTheRebuiltCollider, true, 1},
        {"the rigid body", Target::kTheRigidBody, true, 2},
        {"the game object", Target::kTheGameObject, true, 0},
        {"the rigid body made dynamic again", Target::kTheRigidBody, false, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rigidbody2D* body = nullptr;
        GameObject& heavy = MakeBodyObject("Heavy", Vector3f(0, 0, 0), &body);
        // A trigger, which the mass rule leaves out.
        BoxCollider2D& rebuilt = AddCollider<BoxCollider2D>(heavy);
        rebuilt.SetIsTrigger(true);
        {
            const TestSupport::LogCapture log;
            AddCollider<BoxCollider2D>(heavy).SetCenter(Vector2f(100000.0f, 0.0f));
            ASSERT_GE(log.Errors().size(), 1u);
            EXPECT_NE(log.Errors()[0].find("rotational inertia"), std::string::npos) << log.Errors()[0];
        }
        const InstanceID heavyId = heavy.GetInstanceID();
        const InstanceID rebuiltId = rebuilt.GetInstanceID();
        log_handler_lifetime_2d::g_ErrorsSeen = 0;
        if (c.target == Target::kTheRebuiltCollider)
            log_handler_lifetime_2d::g_ComponentToDestroy = &rebuilt;
        else if (c.target == Target::kTheRigidBody)
            log_handler_lifetime_2d::g_ComponentToDestroy = body;
        else
            log_handler_lifetime_2d::g_ObjectToDestroy = &heavy;

        {
            const TestSupport::LogCapture log;
            if (c.rebuild)
                rebuilt.SetSize(Vector2f(2.0f, 2.0f));
            else
                body->SetIsKinematic(false);
            EXPECT_EQ(log_handler_lifetime_2d::g_ErrorsSeen, 1);
        }
        int fixtures = 0;
        for (const b2Body* b = World().GetBodyList(); b != nullptr; b = b->GetNext())
        {
            for (const b2Fixture* f = b->GetFixtureList(); f != nullptr; f = f->GetNext())
                ++fixtures;
        }
        EXPECT_EQ(fixtures, c.fixturesLeft);
        if (c.target == Target::kTheRigidBody)
        {
            ASSERT_NE(FindLiveObject(rebuiltId), nullptr);
            ASSERT_NE(OnlyFixture(rebuilt), nullptr);
            EXPECT_EQ(OnlyFixture(rebuilt)->GetBody(), Physics2DModule::GetGroundBody()) << "built again on the ground";
        }
        else
        {
            EXPECT_EQ(FindLiveObject(rebuiltId), nullptr);
        }
        Step();

        if (FindLiveObject(heavyId) != nullptr)
            DestroyGameObjectHierarchyImmediate(heavy);
        EXPECT_EQ(World().GetBodyCount(), 1);
    }
}

// A collider added to a game object far from the origin is refused on the
// ground body with an error while it wakes; the handler of that error takes
// away the collider being added, or its whole game object, and adding it
// touches it no more.
TEST_F(LogHandlerLifetime2DTest, AHandlerOfAnAddedCollidersRefusalMayDestroyTheColliderBeingAdded)
{
    const struct
    {
        const char* name;
        ClassID colliderClass;
        bool wholeObject;
    } cases[] = {
        {"a box, destroyed itself", BoxCollider2D::kClassID, false},
        {"a circle, destroyed itself", CircleCollider2D::kClassID, false},
        {"an edge, with its game object", EdgeCollider2D::kClassID, true},
        {"a box, with its game object", BoxCollider2D::kClassID, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject& far = MakeGameObject("FarAdded");
        TransformOf(far).SetPosition(Vector3f(2000000.0f, 0, 0));
        const InstanceID farId = far.GetInstanceID();
        InstanceID destroyedId = 0;
        log_handler_lifetime_2d::g_ErrorsSeen = 0;
        log_handler_lifetime_2d::g_OnFirstError = [&far, &destroyedId, &c] {
            if (c.wholeObject)
            {
                destroyedId = far.GetInstanceID();
                DestroyGameObjectHierarchyImmediate(far);
                return;
            }
            const std::vector<Collider2D*> colliders = log_handler_lifetime_2d::ComponentsOf<Collider2D>(far);
            ASSERT_EQ(colliders.size(), 1u);
            destroyedId = colliders[0]->GetInstanceID();
            DestroyObjectImmediate(colliders[0]);
        };

        {
            const TestSupport::LogCapture log;
            std::string error;
            EXPECT_EQ(::AddComponent(far, c.colliderClass, nullptr, &error), nullptr);
            EXPECT_EQ(log.Errors().size(), 1u);
        }
        EXPECT_EQ(log_handler_lifetime_2d::g_ErrorsSeen, 1);
        ASSERT_NE(destroyedId, 0);
        EXPECT_EQ(FindLiveObject(destroyedId), nullptr);
        EXPECT_EQ(Physics2DModule::GetGroundBody()->GetFixtureList(), nullptr);
        Step();

        if (FindLiveObject(farId) != nullptr)
            DestroyGameObjectHierarchyImmediate(far);
    }
}
