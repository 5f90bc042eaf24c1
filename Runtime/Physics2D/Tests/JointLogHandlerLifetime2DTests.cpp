// Making a 2D joint may be refused with an error. The error runs the script
// log callback, and a script may destroy the joint or its game object there:
// the joint must not go on with what the handler destroyed.
#include <functional>
#include <string>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Physics2D/Tests/Collider2DTestSupport.h"
#include "Runtime/Physics2D/Tests/Physics2DTestValues.h"

namespace joint_log_handler_lifetime_2d
{
// What the log callback runs at the first logged error.
std::function<void()> g_OnFirstJointError;

void RunOnFirstJointError(const char*, const char*, LogKind kind)
{
    if (kind != kLogKindError)
        return;
    std::function<void()> action = std::move(g_OnFirstJointError);
    g_OnFirstJointError = nullptr;
    if (action)
        action();
}

using JointMaker = std::function<Joint2D&(GameObject&)>;

struct JointKindCase
{
    const char* name;
    JointMaker make;
};

class JointLogHandlerLifetime2DTest : public Physics2DTest
{
protected:
    void SetUp() override
    {
        Physics2DTest::SetUp();
        m_Settings->SetGravity(Vector2f(0.0f, 0.0f));
        SetScriptLogCallback(&RunOnFirstJointError, false);
    }
    void TearDown() override
    {
        SetScriptLogCallback(nullptr, false);
        g_OnFirstJointError = nullptr;
        Physics2DTest::TearDown();
    }
    // The handler takes away the joint, or the whole game object holding it.
    static void DestroyAtFirstError(Joint2D& joint, GameObject& holder, bool wholeObject, InstanceID& destroyedId)
    {
        g_OnFirstJointError = [&joint, &holder, wholeObject, &destroyedId] {
            if (wholeObject)
            {
                destroyedId = holder.GetInstanceID();
                DestroyGameObjectHierarchyImmediate(holder);
            }
            else
            {
                destroyedId = joint.GetInstanceID();
                DestroyObjectImmediate(&joint);
            }
        };
    }
};
} // namespace joint_log_handler_lifetime_2d

using joint_log_handler_lifetime_2d::JointLogHandlerLifetime2DTest;

// An anchor that is finite but lies beyond the float range once scaled by a
// huge transform scale is refused with an error when the spring or wheel is
// enabled; the handler takes away the joint being made, or its game object.
TEST_F(JointLogHandlerLifetime2DTest, AHandlerOfARefusedSpringOrWheelMayDestroyTheJointBeingMade)
{
    const joint_log_handler_lifetime_2d::JointKindCase cases[] = {
        {"spring", [](GameObject& g) -> Joint2D& { return AddCollider<SpringJoint2D>(g); }},
        {"wheel", [](GameObject& g) -> Joint2D& { return AddCollider<WheelJoint2D>(g); }},
    };
    for (const auto& c : cases)
    {
        for (const bool wholeObject : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (wholeObject ? ", the game object" : ", the joint"));
            Rigidbody2D* ownBody = nullptr;
            GameObject& own = MakeBodyObject("Own", Vector3f(0.0f, 0.0f, 0.0f), &ownBody);
            Rigidbody2D* connectedBody = nullptr;
            GameObject& connected = MakeBodyObject("Connected", Vector3f(2.0f, 0.0f, 0.0f), &connectedBody);
            AnchoredJoint2D& joint = static_cast<AnchoredJoint2D&>(c.make(own));
            joint.SetEnabled(false);
            joint.SetConnectedRigidBody(connectedBody);
            joint.SetAnchor(Vector2f(1e10f, 0.0f));
            TransformOf(own).SetLocalScale(Vector3f(1e30f, 1.0f, 1.0f));

            InstanceID destroyedId = 0;
            DestroyAtFirstError(joint, own, wholeObject, destroyedId);
            {
                const TestSupport::LogCapture log;
                joint.SetEnabled(true);
                ASSERT_EQ(log.Errors().size(), 1u);
                EXPECT_NE(log.Errors()[0].find("not finite"), std::string::npos) << log.Errors()[0];
            }
            ASSERT_NE(destroyedId, 0);
            EXPECT_EQ(FindLiveObject(destroyedId), nullptr);
            EXPECT_EQ(World().GetJointCount(), 0);
            Step();
            if (!wholeObject)
                DestroyGameObjectHierarchyImmediate(own);
            DestroyGameObjectHierarchyImmediate(connected);
        }
    }
}
