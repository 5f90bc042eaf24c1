// Refusals the 2D physics logs while it walks bodies, joints or colliders run
// the script log callback, and a script may destroy objects there: the walk
// must not touch what the handler destroyed, nor skip what it left.
#include <limits>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Physics2D/Tests/Collider2DTestSupport.h"
#include "Runtime/Physics2D/Tests/Physics2DTestValues.h"

namespace log_handler_lifetime_2d
{
// What the log callback destroys at the first logged error: a game object
// with all it holds, or one component.
GameObject* g_ObjectToDestroy = nullptr;
Component* g_ComponentToDestroy = nullptr;
int g_ErrorsSeen = 0;

void DestroyOnFirstError(const char*, const char*, LogKind kind)
{
    if (kind != kLogKindError)
        return;
    ++g_ErrorsSeen;
    GameObject* gameObject = g_ObjectToDestroy;
    Component* component = g_ComponentToDestroy;
    g_ObjectToDestroy = nullptr;
    g_ComponentToDestroy = nullptr;
    if (gameObject != nullptr)
        DestroyGameObjectHierarchyImmediate(*gameObject);
    if (component != nullptr)
        DestroyObjectImmediate(component);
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
            hinge.SetLimits({kNaN, 10.0f});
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
