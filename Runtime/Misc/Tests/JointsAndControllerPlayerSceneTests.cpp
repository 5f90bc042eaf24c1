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
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Dynamics/TestSupport/JointsAndControllerScene.h"
#include "Runtime/Misc/Tests/PlayerStartupTestSupport.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace
{
// One message as a probe received it. The meaning of value depends on the message: the x of the
// hit normal for a controller hit, the float parameter for a joint break, where other stays empty.
struct JointSceneHeard
{
    std::string receiver;
    std::string message;
    std::string other;
    float value;
};
// The message handlers are static and get no pointer to the test, so they record into this one
// shared list. TearDown empties it, or one test's messages would reach the next.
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
    // The parameter kind registered for each message has to agree with how its handler reads the
    // data: a pointer for the hit, a float for the break.
    static void InitializeClass()
    {
        RegisterMessageHandler(kClassID, kOnControllerColliderHit, &HitMessage, MessageIdentifier::kScriptObjectParameter);
        RegisterMessageHandler(kClassID, kOnJointBreak, &BreakMessage, MessageIdentifier::kFloatParameter);
    }
    static void RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, nullptr); }

private:
    // Gives "null" for a missing component or one without a game object, so the handlers can
    // always build a record.
    static std::string NameOf(const Component* component)
    {
        return component != nullptr && component->GetGameObjectPtr() != nullptr ? component->GetGameObjectPtr()->GetName() : "null";
    }
    // A message without a hit record is still journaled, with "null" as the other object and 0 as
    // the value.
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
    // The bundle is written and the probe's class callbacks are added before the launch, so both
    // are in place when the player starts.
    void SetUp() override
    {
        PlayerBundleTest::SetUp();
        WriteBundle();
        JointSceneProbe::RegisterClassCallbacks();
        LaunchQuietly();
    }
    void TearDown() override
    {
        // Swapping with an empty vector also frees the storage, which clear() would keep in the
        // static list.
        std::vector<JointSceneHeard>().swap(JointSceneJournal());
        ShutdownLaunchedPlayer();
        PlayerBundleTest::TearDown();
    }

    // Writes the scene over the level file that "Forest" resolves to, so it must run before
    // LoadLevel. Only the hero and the link get a probe, as the receivers of the two messages
    // under test.
    void WriteLevel()
    {
        std::string levelFile, sharedAssets;
        int32_t index = -1;
        ASSERT_TRUE(ResolveLevelFiles("Forest", -1, levelFile, sharedAssets, index));
        SceneFileBuilder file;
        const joints_scene::Listeners listeners = joints_scene::WriteObjects(file);
        file.AddComponent<JointSceneProbe>(*listeners.hero);
        file.AddComponent<JointSceneProbe>(*listeners.link);
        ASSERT_TRUE(file.Write(DataFolder() + "/" + levelFile));
    }

    void Frame()
    {
        // The virtual clock moves before the frame runs, so each frame sees 0.02 s pass, one fixed
        // step.
        m_Clock.Advance(0.02);
        EngineRunFrame();
    }

    // Returns the first game object with exactly this name, or null. It searches anew on each
    // call, so no pointer is kept between frames.
    static GameObject* Named(const char* name)
    {
        std::vector<Object*> gameObjects;
        FindAllObjectsOfClass(GameObject::kClassID, &gameObjects, true);
        for (Object* object : gameObjects)
            if (std::string(static_cast<GameObject*>(object)->GetName()) == name)
                return static_cast<GameObject*>(object);
        return nullptr;
    }
    // Dereferences the lookup without a check; the test asserts first that each name exists.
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
    // Subtracted at the end, so that speed gained before the counted frames does not matter.
    const float crateSpeedBefore = crate->GetVelocity().z;
    RootMotionRecord walk = joints_scene::HeroWalk();
    float widestDoor = -90.0F, shortest = 10.0F, longest = 0.0F;
    for (int frame = 0; frame < 150; ++frame)
    {
        Frame();
        // The same record is sent every frame, so the flag is cleared first; otherwise it could
        // still be set from the frame before.
        walk.handled = false;
        Named("Hero")->SendMessageToComponents(kOnAnimatorMoveBuiltin, MessageData(MessageIdentifier::kAnimatorMoveParameter,
                                                                                   reinterpret_cast<intptr_t>(&walk)));
        // The extremes are taken every frame because the final positions alone would hide a door
        // that swung past its limit and came back, or a spring that stretched too far for a
        // moment.
        widestDoor = std::max(widestDoor, joints_scene::DoorAngle(PositionOf("Door")));
        const float reach = Magnitude(PositionOf("Bob") - PositionOf("Anchor"));
        shortest = std::min(shortest, reach);
        longest = std::max(longest, reach);
    }
    EXPECT_NEAR(joints_scene::DoorAngle(PositionOf("Door")), 60.0F, 3.0F) << "at its upper limit";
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
            // The normal points along negative x, against the hero's way into the wall.
            EXPECT_NEAR(heard.value, -1.0F, 0.05F);
        }
        broke = broke || (heard.receiver == "Link" && heard.message == "OnJointBreak" && heard.value > 5.0F);
    }
    // The hero keeps pressing against the wall, so hits must repeat over the frames and not come
    // just once.
    EXPECT_GT(wallHits, 10);
    EXPECT_LT(PositionOf("Hero").x, 2.5F - 0.3F + 0.01F);
    // While x is held below 2.21 by the wall, z has to keep growing: the controller slides along
    // it and does not stop dead.
    EXPECT_GT(PositionOf("Hero").z, 2.5F);
    EXPECT_TRUE(broke);
    // The link itself must still exist, since the lookup is dereferenced; only its joint component
    // is removed.
    EXPECT_EQ(Named("Link")->FindComponent(FixedJoint::kClassID), nullptr) << "the broken joint is gone";
}
