// Joints, a constant force and a character controller in the launched
// player: a level written by our scene writer (a door on a motored hinge with
// limits, a bob on a spring joint under a kinematic anchor, a crate pushed by
// a ConstantForce, a character controller, a chain link on a weak fixed
// joint) loaded by the player's PersistentManager and stepped by its player
// loop, one fixed step a frame. The controller walks by root motion handed
// over after each frame, as an animator would.
#include <cmath>
#include <string>
#include <vector>
#include "Runtime/BaseObject/ObjectLookup.h"
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "Runtime/Dynamics/Colliders/CharacterController.h"
#include "Runtime/Dynamics/Colliders/SphereCollider.h"
#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/Dynamics/Joints/FixedJoint.h"
#include "Runtime/Dynamics/Joints/HingeJoint.h"
#include "Runtime/Dynamics/Joints/SpringJoint.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Misc/Tests/PlayerStartupTestSupport.h"
#include "tools/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace
{
struct JointSceneHeard
{
    std::string receiver;
    std::string message;
    std::string other;
    float value;
};
std::vector<JointSceneHeard>& JointSceneJournal()
{
    static std::vector<JointSceneHeard> s_Journal;
    return s_Journal;
}

// Stands in for the game scripts with "OnControllerColliderHit" and "OnJointBreak".
class JointSceneProbe : public Component
{
    ORVEL_OBJECT_CLASS(JointSceneProbe, Component, 227)
public:
    JointSceneProbe(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<JointSceneProbe>(&ProduceObject<JointSceneProbe>, false); }
    static void InitializeClass()
    {
        RegisterMessageHandler(kClassID, kOnControllerColliderHit, &HitMessage, MessageIdentifier::kScriptObjectParameter);
        RegisterMessageHandler(kClassID, kOnJointBreak, &BreakMessage, MessageIdentifier::kFloatParameter);
    }
    static void RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, nullptr); }

private:
    static std::string NameOf(const Component* component)
    {
        return component != nullptr && component->GetGameObjectPtr() != nullptr ? component->GetGameObjectPtr()->GetName() : "null";
    }
    static void HitMessage(Object* receiver, int, MessageData& data)
    {
        const ControllerHitRecord* hit = data.GetPointer<ControllerHitRecord>();
        JointSceneJournal().push_back({NameOf(static_cast<Component*>(receiver)), "OnControllerColliderHit",
                                       NameOf(hit != nullptr ? hit->collider : nullptr), hit != nullptr ? hit->normal.x : 0.0F});
    }
    static void BreakMessage(Object* receiver, int, MessageData& data)
    {
        JointSceneJournal().push_back({NameOf(static_cast<Component*>(receiver)), "OnJointBreak", "", data.GetFloat()});
    }
};

class JointsAndControllerSceneIsolatedTest : public player_test::PlayerBundleTest
{
protected:
    void SetUp() override
    {
        PlayerBundleTest::SetUp();
        WriteBundle();
        JointSceneProbe::RegisterClassCallbacks();
        LaunchQuietly();
    }
    void TearDown() override
    {
        std::vector<JointSceneHeard>().swap(JointSceneJournal());
        ShutdownLaunchedPlayer();
        PlayerBundleTest::TearDown();
    }

    void WriteLevel()
    {
        std::string levelFile, sharedAssets;
        int32_t index = -1;
        ASSERT_TRUE(ResolveLevelFiles("Forest", -1, levelFile, sharedAssets, index));
        SceneFileBuilder file;
        GameObject& floor = file.MakeGameObject("Floor", Vector3f(0, -0.5F, 0));
        file.AddComponent<BoxCollider>(floor).SetSize(Vector3f(200, 1, 200));
        GameObject& wall = file.MakeGameObject("Wall", Vector3f(3, 2, 0));
        file.AddComponent<BoxCollider>(wall).SetSize(Vector3f(1, 4, 40));

        GameObject& door = file.MakeGameObject("Door", Vector3f(20.5F, 1.5F, 0));
        file.AddComponent<BoxCollider>(door).SetSize(Vector3f(1, 2, 0.1F));
        file.AddComponent<Rigidbody>(door);
        HingeJoint& hinge = file.AddComponent<HingeJoint>(door);
        hinge.SetAnchor(Vector3f(-0.5F, 0, 0));
        hinge.SetAxis(Vector3f(0, 1, 0));
        JointLimits limits;
        limits.min = -30.0F;
        limits.max = 60.0F;
        hinge.SetLimits(limits);
        hinge.SetUseLimits(true);
        JointMotor motor;
        motor.targetVelocity = 90.0F;
        motor.force = 100.0F;
        hinge.SetMotor(motor);
        hinge.SetUseMotor(true);

        GameObject& anchor = file.MakeGameObject("Anchor", Vector3f(40, 6, 0));
        file.AddComponent<BoxCollider>(anchor).SetSize(Vector3f(0.5F, 0.5F, 0.5F));
        file.AddComponent<Rigidbody>(anchor).SetIsKinematic(true);
        GameObject& bob = file.MakeGameObject("Bob", Vector3f(40, 4, 0));
        file.AddComponent<SphereCollider>(bob).SetRadius(0.25F);
        file.AddComponent<Rigidbody>(bob);
        SpringJoint& spring = file.AddComponent<SpringJoint>(bob);
        spring.SetConnectedBody(anchor.FindComponent(Rigidbody::kClassID)->GetInstanceID());
        spring.SetAutoConfigureConnectedAnchor(false);
        spring.SetConnectedAnchor(Vector3f(0, 0, 0));
        spring.SetMinDistance(1.0F);
        spring.SetMaxDistance(2.0F);
        spring.SetSpring(400.0F);
        spring.SetDamper(20.0F);

        GameObject& crate = file.MakeGameObject("Crate", Vector3f(60, 5, 0));
        file.AddComponent<BoxCollider>(crate).SetSize(Vector3f(1, 1, 1));
        file.AddComponent<Rigidbody>(crate).SetUseGravity(false);
        file.AddComponent<ConstantForce>(crate).SetForce(Vector3f(0, 0, 20));

        GameObject& hero = file.MakeGameObject("Hero", Vector3f(0, 1.09F, 0));
        file.AddComponent<CharacterController>(hero);
        file.AddComponent<JointSceneProbe>(hero);

        GameObject& link = file.MakeGameObject("Link", Vector3f(80, 5, 0));
        file.AddComponent<BoxCollider>(link).SetSize(Vector3f(0.5F, 0.5F, 0.5F));
        file.AddComponent<Rigidbody>(link);
        file.AddComponent<FixedJoint>(link).SetBreakForce(5.0F);
        file.AddComponent<JointSceneProbe>(link);
        ASSERT_TRUE(file.Write(DataFolder() + "/" + levelFile));
    }

    void Frame()
    {
        m_Clock.Advance(0.02);
        EngineRunFrame();
    }

    static GameObject* Named(const char* name)
    {
        std::vector<Object*> gameObjects;
        FindAllObjectsOfClass(GameObject::kClassID, &gameObjects, true);
        for (Object* object : gameObjects)
            if (std::string(static_cast<GameObject*>(object)->GetName()) == name)
                return static_cast<GameObject*>(object);
        return nullptr;
    }
    static Vector3f PositionOf(const char* name) { return Named(name)->GetTransform()->GetPosition(); }

    player_test::VirtualClock m_Clock;
};
} // namespace

TEST_F(JointsAndControllerSceneIsolatedTest, TheWrittenLevelsJointsForceAndControllerWorkInThePlayer)
{
    WriteLevel();
    LoadLevel("Forest", LevelLoadMode::kReplace);
    for (const char* name : {"Floor", "Wall", "Door", "Anchor", "Bob", "Crate", "Hero", "Link"})
        ASSERT_NE(Named(name), nullptr) << name;
    auto* crate = static_cast<Rigidbody*>(Named("Crate")->FindComponent(Rigidbody::kClassID));
    ASSERT_NE(crate, nullptr);
    const float crateSpeedBefore = crate->GetVelocity().z;
    Rigidbody::RootMotionRecord walk{Vector3f(0.1F, 0, 0.02F), Quaternionf::Identity(), 1.0F, 0};
    float widestDoor = -90.0F, shortest = 10.0F, longest = 0.0F;
    for (int frame = 0; frame < 150; ++frame)
    {
        Frame();
        walk.consumed = 0;
        Named("Hero")->SendMessageToComponents(kOnAnimatorMoveBuiltin, MessageData(MessageIdentifier::kAnimatorMoveParameter,
                                                                                   reinterpret_cast<intptr_t>(&walk)));
        const Vector3f door = PositionOf("Door");
        widestDoor = std::max(widestDoor, std::atan2(-door.z, door.x - 20.0F) * 180.0F / 3.1415927F);
        const float reach = Magnitude(PositionOf("Bob") - PositionOf("Anchor"));
        shortest = std::min(shortest, reach);
        longest = std::max(longest, reach);
    }
    const Vector3f door = PositionOf("Door");
    EXPECT_NEAR(std::atan2(-door.z, door.x - 20.0F) * 180.0F / 3.1415927F, 60.0F, 3.0F) << "at its upper limit";
    EXPECT_LT(widestDoor, 64.0F);
    EXPECT_GT(shortest, 1.7F);
    EXPECT_LT(longest, 2.25F);
    // 150 fixed steps of 20 newtons on the unit crate.
    EXPECT_NEAR(crate->GetVelocity().z - crateSpeedBefore, 60.0F, 3.0F);
    int wallHits = 0;
    bool broke = false;
    for (const JointSceneHeard& heard : JointSceneJournal())
    {
        if (heard.receiver == "Hero" && heard.message == "OnControllerColliderHit" && heard.other == "Wall")
        {
            ++wallHits;
            EXPECT_NEAR(heard.value, -1.0F, 0.05F);
        }
        broke = broke || (heard.receiver == "Link" && heard.message == "OnJointBreak" && heard.value > 5.0F);
    }
    EXPECT_GT(wallHits, 10);
    EXPECT_LT(PositionOf("Hero").x, 2.5F - 0.3F + 0.01F);
    EXPECT_GT(PositionOf("Hero").z, 2.5F);
    EXPECT_TRUE(broke);
    EXPECT_EQ(Named("Link")->FindComponent(FixedJoint::kClassID), nullptr) << "the broken joint is gone";
}
