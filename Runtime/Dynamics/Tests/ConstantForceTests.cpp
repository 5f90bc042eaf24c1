// ConstantForce in the fixed behaviour list over real Bullet: the pushes it
// gives, the message while the body is missing, kinematic bodies, its fields,
// and pushes that are not finite, from code and from a file.
#include <cstring>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/TestSupport/ObjectRoundTrip.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Dynamics/Tests/PhysicsTestFixture.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace
{
// This has to match the component's message letter for letter. With a different spelling the
// checks for a count of 0 would pass without testing anything.
const char* const kConstantForceNoBody = "ConstantForce requires a Rigidbody component, but non is present.";

// The behaviours run before the physics step, so a push given in Update is taken up by the step
// right after it. In the other order, a single call would give the push but not yet show its
// motion.
void FixedStep()
{
    GetFixedBehaviourManager().Update();
    CallModuleLoopHook(GetModuleLoopHooks().physicsFixedStep);
}

class ConstantForceTest : public PhysicsTest
{
};
} // namespace

TEST_F(ConstantForceTest, ItPushesItsBodyEveryFixedStepInWorldAndBodyFrames)
{
    // Without gravity, the velocity comes from the component's pushes alone.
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
    // Speed is force times time over mass, and both forces share the time and the mass. The ratio
    // of 10 to 5 therefore holds whatever the step length and the mass are.
    EXPECT_NEAR(v.y, 2.0F * v.x, 0.05F) << "10 against 5, each for the same time";
    // Torque about the world y turns it.
    push.SetForce(Vector3f(0, 0, 0));
    push.SetRelativeForce(Vector3f(0, 0, 0));
    push.SetTorque(Vector3f(0, 3, 0));
    FixedStep();
    // One step is enough, since the torque is given before the physics part of the same step.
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
    // Two steps, two messages: this one is repeated for as long as the body is missing, unlike the
    // one about a push that is not finite.
    EXPECT_EQ(CountLogged(kConstantForceNoBody), 2);
    AddComponent<BoxCollider>(crate).SetSize(Vector3f(1, 1, 1));
    // Nothing is called on the ConstantForce after this, so it has to find the new body by itself
    // at its next update.
    Rigidbody& body = AddComponent<Rigidbody>(crate);
    body.SetIsKinematic(true);
    body.AwakeAfterLoad(kAwakeFromCode);
    FixedStep();
    FixedStep();
    EXPECT_EQ(CountLogged(kConstantForceNoBody), 2) << "none once the body is there";
    // The force of 10 is still set, so it is the kinematic body that keeps the speed at zero.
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
    // These names are looked up in the type tree, so renaming a field breaks this check. It tests
    // that they are present, not their order.
    for (const char* name : {"m_Enabled", "m_Force", "m_RelativeForce", "m_Torque", "m_RelativeTorque"})
        EXPECT_NE(tree.FindChild(name), nullptr) << name;
    EXPECT_EQ(std::string(tree.FindChild("m_Torque")->m_Type.c_str()), "Vector3f");
    // A value other than zero goes in first, so that the zero afterwards can come from the reset
    // alone.
    push.SetTorque(Vector3f(1, 2, 3));
    push.ResetToDefaults();
    EXPECT_EQ(push.GetTorque(), Vector3f(0, 0, 0));
}

// The kit drops a push that is not finite at every step without a word: the
// component pushes with zero instead, says so once, and holds what the body gets.
TEST_F(PhysicsFileTest, APushThatIsNotFiniteFromItsFileBecomesZeroWithAMessage)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // All four differ and none is zero, so a swapped field is noticed and a zero vector can only
    // mean a replaced one.
    const Vector3f pushes[] = {Vector3f(0, 10, 0), Vector3f(0, 0, 5), Vector3f(0, 3, 0), Vector3f(2, 0, 0)};
    const struct
    {
        // The same index picks the entry in pushes, the place in the bytes and the entry in held,
        // so all three must keep this order.
        int field; // force, relative force, torque, relative torque
        int axis;
        float value;
        const char* message;
    } cases[] = {{0, 1, nan, "ConstantForce force must be a finite vector; (0, 0, 0) is used."},
                 {1, 0, -infinity, "ConstantForce relative force must be a finite vector; (0, 0, 0) is used."},
                 {2, 2, infinity, "ConstantForce torque must be a finite vector; (0, 0, 0) is used."},
                 {3, 0, nan, "ConstantForce relative torque must be a finite vector; (0, 0, 0) is used."}};
    m_Manager->SetGravity(Vector3f(0, 0, 0));
    int fileIndex = 0;
    for (const auto& c : cases)
    {
        const std::string file = "pushes" + std::to_string(fileIndex++) + ".scene";
        {
            SceneFileBuilder scene;
            GameObject& crate = scene.MakeGameObject("Crate", Vector3f(0, 10, 0));
            scene.AddComponent<BoxCollider>(crate).SetSize(Vector3f(1, 1, 1));
            scene.AddComponent<Rigidbody>(crate);
            auto* push = SceneFileBuilder::Make<ConstantForce>();
            // Finite values are set here because the setters turn a push that is not finite into
            // zero. The bad number has to be put into the written bytes instead.
            push->SetForce(pushes[0]);
            push->SetRelativeForce(pushes[1]);
            push->SetTorque(pushes[2]);
            push->SetRelativeTorque(pushes[3]);
            crate.AddComponentInternal(push);
            // Writing the component needs its object references mapped through this scene. The
            // mapper is global, so the previous one is put back right after the write.
            PersistentReferenceMapper* previous = GetPersistentReferenceMapper();
            SetPersistentReferenceMapper(&scene);
            std::vector<uint8_t> bytes = WriteObjectBody(*push);
            SetPersistentReferenceMapper(previous);
            // After the game object reference and the enabled flag: the four vectors.
            const size_t offset = 12 + 12 * static_cast<size_t>(c.field) + 4 * static_cast<size_t>(c.axis);
            ASSERT_GE(bytes.size(), offset + 4);
            float written;
            std::memcpy(&written, bytes.data() + offset, 4);
            // Reading the known value first checks the offset before anything is overwritten: for
            // field 0, axis 1 the bytes at 16 must hold 10.
            ASSERT_EQ(written, pushes[c.field][c.axis]) << c.field;
            std::memcpy(bytes.data() + offset, &c.value, 4);
            scene.AddWithBody(*push, bytes);
            ASSERT_TRUE(scene.Write(m_Folder.File(file)));
        }
        // Cleared before loading, so that the counts below cover the load and the steps after it.
        m_Log.Clear();
        ASSERT_TRUE(LoadAndAwake(file));
        std::vector<Object*> loaded;
        FindAllObjectsOfClass(ConstantForce::kClassID, &loaded, false);
        // This relies on the end of the loop destroying the object of the case before.
        ASSERT_EQ(loaded.size(), 1u) << c.field;
        auto& push = *static_cast<ConstantForce*>(loaded[0]);
        // One bad number costs the whole vector: relative force (-infinity, 0, 5) is held as (0,
        // 0, 0), its 5 included, while the other three stay as written.
        const Vector3f held[] = {push.GetForce(), push.GetRelativeForce(), push.GetTorque(), push.GetRelativeTorque()};
        for (int field = 0; field < 4; ++field)
            EXPECT_EQ(held[field], field == c.field ? Vector3f(0, 0, 0) : pushes[field]) << c.field << " " << field;
        EXPECT_EQ(CountLogged(c.message), 1) << c.field;
        ASSERT_TRUE(push.IsInUpdateLists()) << c.field;
        for (int step = 0; step < 5; ++step)
            FixedStep();
        // The bare class name also catches its other messages, such as the one about a missing
        // body.
        EXPECT_EQ(CountLogged("ConstantForce"), 1) << c.field << ": said once, not at every step";
        auto* body = static_cast<Rigidbody*>(push.GetGameObject().FindComponent(Rigidbody::kClassID));
        ASSERT_NE(body, nullptr);
        // Both speeds are added because the pushes left over are a mix of forces and torques. A
        // NaN speed fails here too, as no comparison with it is true.
        EXPECT_GT(Magnitude(body->GetVelocity()) + Magnitude(body->GetAngularVelocity()), 0.1F)
            << "the rest still push";
        m_Files->UnloadFile(file);
        // Without this the next case would find two ConstantForce objects and could read the wrong
        // one.
        DestroyObjectImmediate(&push.GetGameObject());
    }
}

TEST_F(ConstantForceTest, APushThatIsNotFiniteFromCodeBecomesZeroWithAMessage)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // It belongs to no game object and no step is run, so the setters alone must do the checking.
    ConstantForce& push = Make<ConstantForce>();
    push.SetForce(Vector3f(1, nan, 0));
    push.SetRelativeForce(Vector3f(0, 0, infinity));
    push.SetTorque(Vector3f(-infinity, 0, 0));
    push.SetRelativeTorque(Vector3f(nan, nan, nan));
    EXPECT_EQ(push.GetForce(), Vector3f(0, 0, 0));
    EXPECT_EQ(push.GetRelativeForce(), Vector3f(0, 0, 0));
    EXPECT_EQ(push.GetTorque(), Vector3f(0, 0, 0));
    EXPECT_EQ(push.GetRelativeTorque(), Vector3f(0, 0, 0));
    for (const char* what : {"force", "relative force", "torque", "relative torque"})
        EXPECT_TRUE(Logged(std::string("ConstantForce ") + what + " must be a finite vector; (0, 0, 0) is used."))
            << what;
    // One message for each setter call, even for the vector with three NaN components.
    EXPECT_EQ(m_Log.Messages().size(), 4u);
    push.SetForce(Vector3f(1, 2, 3));
    EXPECT_EQ(push.GetForce(), Vector3f(1, 2, 3));
    // The count stays at 4: a finite push after a refused one is taken without a message.
    EXPECT_EQ(m_Log.Messages().size(), 4u);
}
