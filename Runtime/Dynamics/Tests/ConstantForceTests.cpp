// ConstantForce in the fixed behaviour list over real Bullet: the pushes it
// gives, the message while the body is missing, kinematic bodies, its fields.
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/TestSupport/ObjectRoundTrip.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Dynamics/Tests/PhysicsTestFixture.h"

namespace
{
const char* const kConstantForceNoBody = "ConstantForce requires a Rigidbody component, but non is present.";

class ConstantForceTest : public PhysicsTest
{
protected:
    void FixedStep()
    {
        GetFixedBehaviourManager().Update();
        CallModuleLoopHook(GetModuleLoopHooks().physicsFixedStep);
    }
};
} // namespace

TEST_F(ConstantForceTest, ItPushesItsBodyEveryFixedStepInWorldAndBodyFrames)
{
    m_Manager->SetGravity(Vector3f(0, 0, 0));
    GameObject& crate = MakeObject("Crate", Vector3f(0, 0, 0));
    // Turned a quarter about y: the body's +z is the world's +x.
    TransformOf(crate).SetRotation(Quaternionf(0, 0.70710677F, 0, 0.70710677F));
    AddComponent<BoxCollider>(crate).SetSize(Vector3f(1, 1, 1));
    Rigidbody& body = AddComponent<Rigidbody>(crate);
    body.AwakeAfterLoad(kAwakeFromCode);
    ConstantForce& push = AddComponent<ConstantForce>(crate);
    push.SetForce(Vector3f(0, 10, 0));
    push.SetRelativeForce(Vector3f(0, 0, 5));
    push.AwakeAfterLoad(kAwakeFromCode);
    ASSERT_TRUE(push.IsInUpdateLists());
    for (int i = 0; i < 10; ++i)
        FixedStep();
    const Vector3f v = body.GetVelocity();
    EXPECT_GT(v.y, 0.5F) << "the world force";
    EXPECT_GT(v.x, 0.25F) << "the body-frame force along the body's z";
    EXPECT_NEAR(v.z, 0.0F, 1e-3F);
    EXPECT_NEAR(v.y, 2.0F * v.x, 0.05F) << "10 against 5, each for the same time";
    // Torque about the world y turns it.
    push.SetForce(Vector3f(0, 0, 0));
    push.SetRelativeForce(Vector3f(0, 0, 0));
    push.SetTorque(Vector3f(0, 3, 0));
    FixedStep();
    EXPECT_GT(body.GetAngularVelocity().y, 0.0F);
    EXPECT_EQ(CountLogged(kConstantForceNoBody), 0);
}

TEST_F(ConstantForceTest, WithoutABodyItSaysSoEveryFixedStepUntilOneIsAddedAndAKinematicBodyGetsNothing)
{
    m_Manager->SetGravity(Vector3f(0, 0, 0));
    GameObject& crate = MakeObject("Crate", Vector3f(0, 0, 0));
    ConstantForce& push = AddComponent<ConstantForce>(crate);
    push.SetForce(Vector3f(0, 10, 0));
    push.AwakeAfterLoad(kAwakeFromCode);
    FixedStep();
    FixedStep();
    EXPECT_EQ(CountLogged(kConstantForceNoBody), 2);
    AddComponent<BoxCollider>(crate).SetSize(Vector3f(1, 1, 1));
    Rigidbody& body = AddComponent<Rigidbody>(crate);
    body.SetIsKinematic(true);
    body.AwakeAfterLoad(kAwakeFromCode);
    FixedStep();
    FixedStep();
    EXPECT_EQ(CountLogged(kConstantForceNoBody), 2) << "none once the body is there";
    EXPECT_EQ(body.GetVelocity(), Vector3f(0, 0, 0));
    EXPECT_NEAR(TransformOf(crate).GetPosition().y, 0.0F, 1e-6F);
    // Disabled, it leaves the list.
    push.SetEnabled(false);
    EXPECT_FALSE(push.IsInUpdateLists());
}

TEST_F(ConstantForceTest, ItsFieldsAreFourVectorsAfterTheEnabledFlag)
{
    ConstantForce& push = Make<ConstantForce>();
    const TypeTree tree = BuildObjectTree(push, 0);
    for (const char* name : {"m_Enabled", "m_Force", "m_RelativeForce", "m_Torque", "m_RelativeTorque"})
        EXPECT_NE(tree.FindChild(name), nullptr) << name;
    EXPECT_EQ(std::string(tree.FindChild("m_Torque")->m_Type.c_str()), "Vector3f");
    push.SetTorque(Vector3f(1, 2, 3));
    push.ResetToDefaults();
    EXPECT_EQ(push.GetTorque(), Vector3f(0, 0, 0));
}
