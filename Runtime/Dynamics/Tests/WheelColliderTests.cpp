// The wheel collider as the kit receives it, over real Bullet: its curves,
// mass, trigger flag, scale, the missing body, waking, a cart on wheels, and
// values the kit would refuse, from code and from a file.
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/TestSupport/ObjectRoundTrip.h"
#include "Runtime/Dynamics/Tests/PhysicsTestFixture.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace
{
class WheelColliderTest : public PhysicsTest
{
protected:
    // The arguments follow the order of the curve's fields: extremum slip and value, asymptote
    // slip and value, stiffness. The comparison is exact because the tests expect stored
    // constants, not computed results.
    static void ExpectCurve(const WheelFrictionCurve& c, float a, float b, float d, float e, float f)
    {
        EXPECT_EQ(c.extremumSlip, a);
        EXPECT_EQ(c.extremumValue, b);
        EXPECT_EQ(c.asymptoteSlip, d);
        EXPECT_EQ(c.asymptoteValue, e);
        EXPECT_EQ(c.stiffnessFactor, f);
    }
    // A box 2 x 0.5 x 4 on a body of mass 100. The half height of 0.25 and the mass both enter the
    // rest height worked out in the four-wheel test, so changing them here moves that expectation.
    // The cart has to exist before its wheels, since a wheel gets no shape without a body.
    GameObject& Cart(const Vector3f& position)
    {
        GameObject& cart = MakeObject("Cart", position);
        AddComponent<BoxCollider>(cart).SetSize(Vector3f(2, 0.5F, 4));
        Rigidbody& body = AddComponent<Rigidbody>(cart);
        body.SetMass(100.0F);
        body.AwakeAfterLoad(kAwakeFromCode);
        return cart;
    }
    // MakeObject takes a world position even when a parent is given, so the local place is
    // converted first: on a cart at (0, 5, 0) the place (1, -0.25, 1.5) becomes (1, 4.75, 1.5).
    // The radius of 0.4, the travel of 0.3 and the spring of 2000 are also terms of the rest
    // height expected further down.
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
    // This wheel belongs to no game object, so nothing else destroys it and the test deletes it by
    // hand below.
    Object* fresh = CreateObjectOfClass(WheelCollider::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(fresh, nullptr);
    auto& constructed = *static_cast<WheelCollider*>(fresh);
    // The two sets of defaults differ in their fields but multiply out alike: 0.02 * 1000000 is
    // 20000 and 0.01 * 1000000 is 10000, the values that the reset curve holds with a stiffness of
    // 1.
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
    // A mass of zero has no finite inverse, and the shape stores the inverse. The wheel therefore
    // holds 1e-5 instead, which gives 1 / 1e-5 = 100000.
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
    // Counted after the component was added, so that the checks below measure only what each
    // explicit attempt logs, whatever adding it has logged already.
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
    // The flag is set on a wheel that has been awakened, and the shape is then built anew. Both
    // sides are checked afterwards: the collider's own flag and the flag bits of the new shape.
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
    // Both signs must give the same positive sizes: a radius of 0.5 becomes 1.0 and a travel of
    // 0.2 becomes 0.4. Multiplying by the signed scale would give -1.0 and -0.4 in the second
    // pass. The first pass leaves its cart in place, which does not matter because no physics step
    // is run here.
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
        // Asserted first, since the check after the spring change proves a wake-up only if the
        // actor really was asleep.
        ASSERT_TRUE(actor.IsSleeping());
        wheel.SetSuspensionSpring(JointSpring{500.0F, 50.0F, 0.5F});
        EXPECT_FALSE(actor.IsSleeping()) << sy;
        EXPECT_EQ(wheel.GetShape()->GetSuspension().spring, 500.0F);
        EXPECT_EQ(wheel.GetShape()->GetSuspension().targetValue, 0.5F);
    }
}

TEST_F(WheelColliderTest, ACartOnFourWheelsRestsOnItsSprings)
{
    // The box is 1 high with its centre at -0.5, so the ground's surface lies at y = 0 and the
    // cart's height can be compared directly with the sums below.
    GameObject& ground = MakeObject("Ground", Vector3f(0, -0.5F, 0));
    AddComponent<BoxCollider>(ground).SetSize(Vector3f(40, 1, 40));
    GameObject& cart = Cart(Vector3f(0, 1.5F, 0));
    std::vector<WheelCollider*> wheels;
    for (float x : {-1.0F, 1.0F})
    {
        for (float z : {-1.5F, 1.5F})
            wheels.push_back(&Wheel(cart, Vector3f(x, -0.25F, z)));
    }
    // The cart is dropped from above its rest height, so the springs and dampers need these steps
    // to settle before the height is read.
    for (int i = 0; i < 200; ++i)
        CallModuleLoopHook(GetModuleLoopHooks().physicsFixedStep);
    const float y = TransformOf(cart).GetPosition().y;
    // The wheels hang 0.25 below the cart's centre and have a radius of 0.4. At a height of 0.65
    // the springs would be pressed together completely, so a resting cart has to stay above that.
    EXPECT_GT(y, 0.25F + 0.4F) << "the box hangs above the ground";
    // With the springs fully extended the centre would be at 0.25 + 0.4 + 0.3 = 0.95. The weight
    // of 100 * 9.81 = 981 rests on four springs of 2000 each, which gives in by 981 / 8000, about
    // 0.123, and leaves a height of about 0.827.
    EXPECT_NEAR(y, 0.25F + 0.4F + 0.3F - 100.0F * 9.81F / (4.0F * 2000.0F), 0.05F);
    // An even share of the load presses each spring in by about 0.123. The lower limit of 0.05
    // allows for some unevenness but still fails if one wheel carries next to nothing.
    for (WheelCollider* wheel : wheels)
        EXPECT_GT(wheel->GetShape()->GetSuspensionCompression(), 0.05F);
}

// The kit keeps its old value for one it refuses: the wheel refuses it too, so
// that what it holds is what its shape simulates.
TEST_F(WheelColliderTest, AValueTheKitWouldRefuseIsRefusedWithAMessageAndTheShapeAgrees)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const std::string curveRule = "friction needs finite numbers, an extremum slip above 0 and below the asymptote "
                                  "slip, extremum and asymptote values above 0 and a stiffness factor of 0 or more; "
                                  "the old curve is kept.";
    const std::string forward = "WheelCollider forward " + curveRule;
    const std::string sideways = "WheelCollider sideways " + curveRule;
    const std::string radius = "WheelCollider radius must be a finite number; the old radius is kept.";
    const std::string spring = "WheelCollider suspension spring and damper must be finite numbers of 0 or more and its "
                               "target position a finite number; the old spring is kept.";
    // Each of the three curves breaks one clause of the rule and keeps the rest valid: the
    // extremum slip of 2 lies past the asymptote slip of 1, the extremum value is NaN, or the
    // asymptote value is 0.
    const WheelFrictionCurve slipsSwapped{2.0F, 20000.0F, 1.0F, 10000.0F, 1.0F};
    const WheelFrictionCurve valueNaN{1.0F, nan, 2.0F, 10000.0F, 1.0F};
    const WheelFrictionCurve asymptoteZero{1.0F, 20000.0F, 2.0F, 0.0F, 1.0F};
    // Each row holds a label for failure output, the setter call with the bad value, and the
    // message it must log. The spring rows spoil one field at a time, so a single bad field has to
    // refuse the whole spring.
    const struct
    {
        const char* what;
        std::function<void(WheelCollider&)> spoil;
        std::string message;
    } cases[] = {
        {"radius", [nan](WheelCollider& w) { w.SetRadius(nan); }, radius},
        {"radius", [infinity](WheelCollider& w) { w.SetRadius(-infinity); }, radius},
        {"distance", [infinity](WheelCollider& w) { w.SetSuspensionDistance(infinity); },
         "WheelCollider suspension distance must be a finite number; the old distance is kept."},
        {"center", [nan](WheelCollider& w) { w.SetCenter(Vector3f(0, nan, 0)); },
         "WheelCollider center must be a finite vector; the old center is kept."},
        {"spring", [](WheelCollider& w) { w.SetSuspensionSpring(JointSpring{-1.0F, 200.0F, 0.0F}); }, spring},
        {"damper", [nan](WheelCollider& w) { w.SetSuspensionSpring(JointSpring{2000.0F, nan, 0.0F}); }, spring},
        {"target", [infinity](WheelCollider& w) { w.SetSuspensionSpring(JointSpring{2000.0F, 200.0F, infinity}); },
         spring},
        {"forward", [slipsSwapped](WheelCollider& w) { w.SetForwardFriction(slipsSwapped); }, forward},
        {"sideways", [valueNaN](WheelCollider& w) { w.SetSidewaysFriction(valueNaN); }, sideways},
        {"sideways", [asymptoteZero](WheelCollider& w) { w.SetSidewaysFriction(asymptoteZero); }, sideways},
    };
    for (const auto& c : cases)
    {
        GameObject& cart = Cart(Vector3f(0, 5, 0));
        WheelCollider& wheel = Wheel(cart, Vector3f(1, -0.25F, 1.5F));
        ASSERT_NE(wheel.GetShape(), nullptr);
        // The serialized bytes stand for the wheel's whole stored state, so a change to a field
        // other than the one being set would show as well. The log is cleared only after the cart
        // and wheel are built, which leaves the setter's own messages to count.
        const std::vector<uint8_t> before = WriteObjectBody(wheel);
        m_Log.Clear();
        c.spoil(wheel);
        EXPECT_EQ(CountLogged(c.message), 1) << c.what;
        EXPECT_EQ(m_Log.Messages().size(), 1u) << c.what;
        EXPECT_EQ(WriteObjectBody(wheel), before) << c.what << ": the wheel keeps what it had";
        // Unchanged bytes say nothing about the shape, which holds its own copies of the values.
        // The radius and the travel are compared with the scaled getters, because the shape takes
        // them after scaling.
        const PhysicsKitShape& shape = *wheel.GetShape();
        EXPECT_EQ(shape.GetRadius(), wheel.GetScaledRadius()) << c.what;
        EXPECT_EQ(shape.GetSuspensionTravel(), wheel.GetScaledSuspensionDistance()) << c.what;
        EXPECT_EQ(shape.GetSuspension().spring, wheel.GetSuspensionSpring().spring) << c.what;
        EXPECT_EQ(shape.GetSuspension().damper, wheel.GetSuspensionSpring().damper) << c.what;
        EXPECT_EQ(shape.GetSuspension().targetValue, wheel.GetSuspensionSpring().targetPosition) << c.what;
        const PhysicsKitTireFunction along = shape.GetLongitudalTireForceFunction();
        const PhysicsKitTireFunction across = shape.GetLateralTireForceFunction();
        EXPECT_EQ(along.extremumSlip, wheel.GetForwardFriction().extremumSlip) << c.what;
        EXPECT_EQ(along.asymptoteSlip, wheel.GetForwardFriction().asymptoteSlip) << c.what;
        EXPECT_EQ(across.extremumValue, wheel.GetSidewaysFriction().extremumValue) << c.what;
        EXPECT_EQ(across.asymptoteValue, wheel.GetSidewaysFriction().asymptoteValue) << c.what;
        // The next row builds its cart at the same place, so this one goes first, and its wheel, a
        // child object, goes with it.
        DestroyObjectImmediate(&cart);
    }

    // The mass is repaired instead: a NaN is raised to the smallest, an infinite one becomes 1.
    GameObject& cart = Cart(Vector3f(0, 5, 0));
    WheelCollider& wheel = Wheel(cart, Vector3f(1, -0.25F, 1.5F));
    ASSERT_NE(wheel.GetShape(), nullptr);
    m_Log.Clear();
    // Raising a NaN to the minimum is silent, while replacing infinity logs a message. The log
    // therefore needs no second clear before the count of 1 at the end.
    wheel.SetMass(nan);
    EXPECT_EQ(wheel.GetMass(), 1e-5F);
    EXPECT_FLOAT_EQ(wheel.GetShape()->GetInverseWheelMass(), 100000.0F);
    EXPECT_TRUE(m_Log.Messages().empty());
    wheel.SetMass(infinity);
    EXPECT_EQ(wheel.GetMass(), 1.0F);
    EXPECT_FLOAT_EQ(wheel.GetShape()->GetInverseWheelMass(), 1.0F);
    EXPECT_EQ(CountLogged("WheelCollider mass must be a finite number; 1 is used."), 1);
}

// A mass from a file that is not a finite number: the wheel still gets its
// shape, and holds the mass the shape has.
TEST_F(PhysicsFileTest, AWheelWithAMassThatIsNotFiniteFromItsFileIsRepairedAndGetsItsShape)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // Each row gives the mass put into the file, the mass kept after loading and the number of
    // messages. Negative infinity lies below the minimum and is raised to it silently like a NaN;
    // only positive infinity is replaced by 1 with a message.
    const struct
    {
        float value;
        float kept;
        int messages;
    } cases[] = {{nan, 1e-5F, 0}, {-nan, 1e-5F, 0}, {infinity, 1.0F, 1}, {-infinity, 1e-5F, 0}};
    int fileIndex = 0;
    for (const auto& c : cases)
    {
        const std::string file = "wheels" + std::to_string(fileIndex++) + ".scene";
        {
            // The builder lives only in this block, so it is gone before the file is loaded. The
            // search below expects to find the loaded wheel and no other.
            SceneFileBuilder scene;
            GameObject& cart = scene.MakeGameObject("Cart", Vector3f(0, 5, 0));
            scene.AddComponent<BoxCollider>(cart).SetSize(Vector3f(2, 0.5F, 4));
            scene.AddComponent<Rigidbody>(cart);
            auto* wheel = SceneFileBuilder::Make<WheelCollider>();
            cart.AddComponentInternal(wheel);
            // Writing the wheel's body includes its reference to the game object, which has to be
            // mapped by the scene being built. The previous mapper is put back right after the
            // write, so that nothing later resolves references through a builder that is gone.
            PersistentReferenceMapper* previous = GetPersistentReferenceMapper();
            SetPersistentReferenceMapper(&scene);
            std::vector<uint8_t> bytes = WriteObjectBody(*wheel);
            SetPersistentReferenceMapper(previous);
            // After the game object reference: centre, radius, suspension distance, spring, mass.
            const size_t massOffset = 8 + 12 + 4 + 4 + 12;
            // The offset adds up to 40, so the four bytes of the mass need a body of at least 44
            // bytes.
            ASSERT_GE(bytes.size(), massOffset + 4);
            float written;
            std::memcpy(&written, bytes.data() + massOffset, 4);
            // Reading the default mass of 1 here proves that the offset points at the mass. If the
            // field order changes, the test stops at this line instead of spoiling some other
            // field.
            ASSERT_EQ(written, 1.0F);
            std::memcpy(bytes.data() + massOffset, &c.value, 4);
            // The bad mass goes in as raw bytes, because SetMass would repair it before it ever
            // reached the file.
            scene.AddWithBody(*wheel, bytes);
            ASSERT_TRUE(scene.Write(m_Folder.File(file)));
        }
        m_Log.Clear();
        ASSERT_TRUE(LoadAndAwake(file));
        std::vector<Object*> wheels;
        FindAllObjectsOfClass(WheelCollider::kClassID, &wheels, false);
        ASSERT_EQ(wheels.size(), 1u) << c.value;
        auto& wheel = *static_cast<WheelCollider*>(wheels[0]);
        EXPECT_EQ(wheel.GetMass(), c.kept) << c.value;
        ASSERT_NE(wheel.GetShape(), nullptr) << c.value;
        // The shape has to be built from the repaired mass: a kept mass of 1e-5 gives an inverse
        // of 100000, and a kept mass of 1 gives 1.
        EXPECT_FLOAT_EQ(wheel.GetShape()->GetInverseWheelMass(), 1.0F / c.kept) << c.value;
        EXPECT_EQ(CountLogged("WheelCollider mass must be a finite number; 1 is used."), c.messages) << c.value;
        EXPECT_EQ(static_cast<int>(m_Log.Messages().size()), c.messages) << c.value;
        // The file is unloaded and the cart destroyed before the next row, which again expects
        // exactly one wheel among all loaded objects.
        m_Files->UnloadFile(file);
        DestroyObjectImmediate(&wheel.GetGameObject());
    }
}
