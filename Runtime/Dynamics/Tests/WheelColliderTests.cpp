// The wheel collider as the kit receives it, over real Bullet: its curves,
// mass, trigger flag, scale, the missing body, waking, and a cart on wheels.
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/TestSupport/ObjectRoundTrip.h"
#include "Runtime/Dynamics/Tests/PhysicsTestFixture.h"

namespace
{
class WheelColliderTest : public PhysicsTest
{
protected:
    static void ExpectCurve(const WheelFrictionCurve& c, float a, float b, float d, float e, float f)
    {
        EXPECT_EQ(c.extremumSlip, a);
        EXPECT_EQ(c.extremumValue, b);
        EXPECT_EQ(c.asymptoteSlip, d);
        EXPECT_EQ(c.asymptoteValue, e);
        EXPECT_EQ(c.stiffnessFactor, f);
    }
    GameObject& Cart(const Vector3f& position)
    {
        GameObject& cart = MakeObject("Cart", position);
        AddComponent<BoxCollider>(cart).SetSize(Vector3f(2, 0.5F, 4));
        Rigidbody& body = AddComponent<Rigidbody>(cart);
        body.SetMass(100.0F);
        body.AwakeAfterLoad(kAwakeFromCode);
        return cart;
    }
    WheelCollider& Wheel(GameObject& cart, const Vector3f& localPosition)
    {
        GameObject& wheelObject = MakeObject("Wheel", TransformOf(cart).TransformPoint(localPosition), &cart);
        WheelCollider& wheel = AddComponent<WheelCollider>(wheelObject);
        wheel.SetRadius(0.4F);
        wheel.SetSuspensionDistance(0.3F);
        wheel.SetSuspensionSpring(JointSpring{2000.0F, 200.0F, 0.0F});
        wheel.AwakeAfterLoad(kAwakeFromCode);
        return wheel;
    }
};
} // namespace

TEST_F(WheelColliderTest, AFreshWheelHoldsTheKitsCurveAndAResetOneTheEnginesAndMassZeroIsTheSmallest)
{
    Object* fresh = CreateObjectOfClass(WheelCollider::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(fresh, nullptr);
    auto& constructed = *static_cast<WheelCollider*>(fresh);
    ExpectCurve(constructed.GetForwardFriction(), 1, 0.02F, 2, 0.01F, 1000000);
    ExpectCurve(constructed.GetSidewaysFriction(), 1, 0.02F, 2, 0.01F, 1000000);
    constructed.ResetToDefaults();
    ExpectCurve(constructed.GetForwardFriction(), 1, 20000, 2, 10000, 1);
    ExpectCurve(constructed.GetSidewaysFriction(), 1, 20000, 2, 10000, 1);
    DeleteObject(fresh);

    GameObject& cart = Cart(Vector3f(0, 5, 0));
    WheelCollider& wheel = Wheel(cart, Vector3f(1, -0.25F, 1.5F));
    ASSERT_NE(wheel.GetShape(), nullptr);
    EXPECT_EQ(wheel.GetShape()->GetType(), kKitShapeWheel);
    EXPECT_EQ(wheel.GetShape()->GetWheelFlags(), 6u);
    EXPECT_EQ(wheel.GetShape()->GetMaterial(), 2);
    EXPECT_FLOAT_EQ(wheel.GetShape()->GetLateralTireForceFunction().extremumValue, 20000.0F);
    wheel.SetMass(0.0F);
    EXPECT_EQ(wheel.GetMass(), 1e-5F);
    EXPECT_FLOAT_EQ(wheel.GetShape()->GetInverseWheelMass(), 100000.0F);
    // The wheel stores no material and no trigger flag.
    const TypeTree tree = BuildObjectTree(wheel, 0);
    EXPECT_EQ(tree.FindChild("m_Material"), nullptr);
    EXPECT_EQ(tree.FindChild("m_IsTrigger"), nullptr);
    for (const char* name : {"m_Center", "m_Radius", "m_SuspensionDistance", "m_SuspensionSpring", "m_Mass", "m_ForwardFriction",
                             "m_SidewaysFriction", "m_Enabled"})
        EXPECT_NE(tree.FindChild(name), nullptr) << name;
}

TEST_F(WheelColliderTest, ATriggerFlagIsClearedAndWithoutABodyEveryAttemptSaysSo)
{
    GameObject& loose = MakeObject("Loose", Vector3f(0, 0, 0));
    WheelCollider& wheel = AddComponent<WheelCollider>(loose);
    const char* const noBody = "WheelCollider requires an attached Rigidbody to function.";
    const int before = CountLogged(noBody);
    wheel.AwakeAfterLoad(kAwakeFromCode);
    EXPECT_EQ(CountLogged(noBody), before + 1);
    wheel.OnForceRecreate();
    EXPECT_EQ(CountLogged(noBody), before + 2) << "at every attempt";
    EXPECT_EQ(wheel.GetShape(), nullptr);

    GameObject& cart = Cart(Vector3f(0, 5, 0));
    GameObject& wheelObject = MakeObject("Wheel", Vector3f(0, 4.75F, 0), &cart);
    WheelCollider& flagged = AddComponent<WheelCollider>(wheelObject);
    flagged.AwakeAfterLoad(kAwakeFromCode);
    flagged.SetIsTrigger(true);
    flagged.ReCreate();
    ASSERT_NE(flagged.GetShape(), nullptr);
    EXPECT_FALSE(flagged.GetIsTrigger());
    EXPECT_EQ(flagged.GetShape()->GetFlags() & kKitShapeTriggerFlags, 0u);
    // Setting a material is refused with its message.
    flagged.SetMaterial(0);
    EXPECT_EQ(CountLogged("Setting the Material property is not supported for Colliders of type WheelCollider."), 1);
}

TEST_F(WheelColliderTest, TheYScaleScalesTheRadiusWhateverItsSignAndSpringChangesWakeTheBody)
{
    for (float sy : {2.0F, -2.0F})
    {
        GameObject& cart = Cart(Vector3f(0, 5, 0));
        GameObject& wheelObject = MakeObject("Wheel", Vector3f(0, 4.75F, 0), &cart);
        TransformOf(wheelObject).SetLocalScale(Vector3f(1, sy, 1));
        WheelCollider& wheel = AddComponent<WheelCollider>(wheelObject);
        wheel.SetRadius(0.5F);
        wheel.SetSuspensionDistance(0.2F);
        wheel.AwakeAfterLoad(kAwakeFromCode);
        ASSERT_NE(wheel.GetShape(), nullptr);
        EXPECT_FLOAT_EQ(wheel.GetShape()->GetRadius(), 1.0F) << sy;
        EXPECT_FLOAT_EQ(wheel.GetShape()->GetSuspensionTravel(), 0.4F) << sy;

        PhysicsKitActor& actor = wheel.GetShape()->GetActor();
        actor.PutToSleep();
        ASSERT_TRUE(actor.IsSleeping());
        wheel.SetSuspensionSpring(JointSpring{500.0F, 50.0F, 0.5F});
        EXPECT_FALSE(actor.IsSleeping()) << sy;
        EXPECT_EQ(wheel.GetShape()->GetSuspension().spring, 500.0F);
        EXPECT_EQ(wheel.GetShape()->GetSuspension().targetValue, 0.5F);
    }
}

TEST_F(WheelColliderTest, ACartOnFourWheelsRestsOnItsSprings)
{
    GameObject& ground = MakeObject("Ground", Vector3f(0, -0.5F, 0));
    AddComponent<BoxCollider>(ground).SetSize(Vector3f(40, 1, 40));
    GameObject& cart = Cart(Vector3f(0, 1.5F, 0));
    std::vector<WheelCollider*> wheels;
    for (float x : {-1.0F, 1.0F})
    {
        for (float z : {-1.5F, 1.5F})
            wheels.push_back(&Wheel(cart, Vector3f(x, -0.25F, z)));
    }
    for (int i = 0; i < 200; ++i)
        CallModuleLoopHook(GetModuleLoopHooks().physicsFixedStep);
    const float y = TransformOf(cart).GetPosition().y;
    EXPECT_GT(y, 0.25F + 0.4F) << "the box hangs above the ground";
    EXPECT_NEAR(y, 0.25F + 0.4F + 0.3F - 100.0F * 9.81F / (4.0F * 2000.0F), 0.05F);
    for (WheelCollider* wheel : wheels)
        EXPECT_GT(wheel->GetShape()->GetSuspensionCompression(), 0.05F);
}
