// The 3D physics settings end to end: a level written by our scene writer
// (materials with static, dynamic and anisotropic friction and bounce,
// bodies, a trigger pair) loaded by the launched player through its
// PersistentManager and stepped by its player loop, one fixed step a frame.
// A box on a 25 degree slope rests under static friction and, pushed, slides
// on under dynamic friction; boxes whose material has other friction along a
// direction slide along it and hold across it; two overlapping triggers give
// both sides one enter; a ball bouncing off a pad hears its enter and exit in
// one step.
#include <cmath>
#include <string>
#include <vector>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "Runtime/Dynamics/Colliders/SphereCollider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Misc/Tests/PlayerStartupTestSupport.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace
{
// One physics message a probe heard: in which fixed step, by whom, from whom.
struct PhysicsSceneHeard
{
    double fixedTime;
    std::string receiver;
    std::string message;
    std::string other;
};
std::vector<PhysicsSceneHeard>& PhysicsSceneJournal()
{
    static std::vector<PhysicsSceneHeard> s_Journal;
    return s_Journal;
}

// Stands in for a script with "OnTriggerEnter", "OnCollisionEnter" and
// "OnCollisionExit": it asks for the start and end of touches as such a
// script does, and notes what it hears.
class PhysicsSceneProbe : public Component
{
    ORVEL_OBJECT_CLASS(PhysicsSceneProbe, Component, 226)
public:
    PhysicsSceneProbe(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<PhysicsSceneProbe>(&ProduceObject<PhysicsSceneProbe>, false); }
    static void InitializeClass()
    {
        RegisterMessageHandler(kClassID, kOnTriggerEnter, &TriggerMessage, Collider::kClassID);
        for (const MessageIdentifier* message : {&kOnCollisionEnter, &kOnCollisionExit})
            RegisterMessageHandler(kClassID, *message, &CollisionMessage, MessageIdentifier::kCollisionParameter);
    }
    static void RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, nullptr); }
    // The interest bit of "OnCollisionEnter" and "OnCollisionExit".
    uint32_t GetMessageInterestMask() override { return 2; }

private:
    static std::string NameOf(const Component* component)
    {
        return component != nullptr && component->GetGameObjectPtr() != nullptr ? component->GetGameObjectPtr()->GetName() : "null";
    }
    static void Note(Object* receiver, int messageID, const Component* other)
    {
        const double fixedTime = TimeManager::Get() != nullptr ? TimeManager::Get()->GetFixedTime().curTime : -1.0;
        PhysicsSceneJournal().push_back(
            {fixedTime, NameOf(static_cast<Component*>(receiver)), GetMessageRegistry().MessageName(messageID), NameOf(other)});
    }
    static void TriggerMessage(Object* receiver, int messageID, MessageData& data) { Note(receiver, messageID, data.GetPointer<Collider>()); }
    // The collision's other side is not read here: the pad is all the ball can touch.
    static void CollisionMessage(Object* receiver, int messageID, MessageData&) { Note(receiver, messageID, nullptr); }
};

constexpr float kPhysicsSceneSlope = 25.0F * 3.14159265F / 180.0F;
constexpr double kPhysicsSceneStep = 0.02;

class PhysicsSettingsSceneIsolatedTest : public player_test::PlayerBundleTest
{
protected:
    void SetUp() override
    {
        PlayerBundleTest::SetUp();
        WriteBundle();
        PhysicsSceneProbe::RegisterClassCallbacks();
        LaunchQuietly();
    }
    void TearDown() override
    {
        std::vector<PhysicsSceneHeard>().swap(PhysicsSceneJournal());
        ShutdownLaunchedPlayer();
        PlayerBundleTest::TearDown();
    }

    // The level over the forest's file, written while the player runs.
    void WriteLevel()
    {
        std::string levelFile, sharedAssets;
        int32_t index = -1;
        ASSERT_TRUE(ResolveLevelFiles("Forest", -1, levelFile, sharedAssets, index));
        SceneFileBuilder file;
        auto material = [&](const char* name, float staticFriction, float dynamicFriction) -> PhysicMaterial& {
            auto& m = static_cast<PhysicMaterial&>(file.Keep(*SceneFileBuilder::Make<PhysicMaterial>()));
            m.SetName(name);
            m.SetStaticFriction(staticFriction);
            m.SetDynamicFriction(dynamicFriction);
            file.Add(m);
            return m;
        };
        PhysicMaterial& sticky = material("Sticky", 0.6F, 0.2F);
        // 0.1 along the direction, 0.8 across it; the minimum of the pair counts.
        PhysicMaterial& groovedAlong = material("GroovedAlong", 0.8F, 0.8F);
        PhysicMaterial& groovedAcross = material("GroovedAcross", 0.8F, 0.8F);
        for (PhysicMaterial* grooved : {&groovedAlong, &groovedAcross})
        {
            grooved->SetStaticFriction2(0.1F);
            grooved->SetDynamicFriction2(0.1F);
            grooved->SetFrictionCombine(1);
        }
        groovedAlong.SetFrictionDirection2(Vector3f(2, 0, 0));  // the box's x: down the slope
        groovedAcross.SetFrictionDirection2(Vector3f(0, 0, 3)); // its z: across the slope
        PhysicMaterial& rubber = material("Rubber", 0.5F, 0.5F);
        rubber.SetBounciness(1.0F);
        rubber.SetBounceCombine(3);

        // The slope falls along -x; the boxes rest on it, sunk by the skin width as they would rest.
        const Quaternionf tilt(0.0F, 0.0F, std::sin(kPhysicsSceneSlope * 0.5F), std::cos(kPhysicsSceneSlope * 0.5F));
        const Vector3f up(-std::sin(kPhysicsSceneSlope), std::cos(kPhysicsSceneSlope), 0.0F);
        const float skin = GetPhysicsSDK()->GetParameter(kKitParameterSkinWidth);
        GameObject& slope = file.MakeGameObject("Slope");
        slope.GetTransform()->SetLocalRotation(tilt);
        BoxCollider& slopeBox = file.AddComponent<BoxCollider>(slope);
        slopeBox.SetSize(Vector3f(40, 1, 30));
        slopeBox.SetMaterial(sticky.GetInstanceID());
        auto box = [&](const char* name, float z, PhysicMaterial& m) {
            GameObject& gameObject = file.MakeGameObject(name, up * (1.0F - skin) + Vector3f(0, 0, z));
            gameObject.GetTransform()->SetLocalRotation(tilt);
            file.AddComponent<BoxCollider>(gameObject).SetMaterial(m.GetInstanceID());
            file.AddComponent<Rigidbody>(gameObject);
        };
        box("StickyBox", -8.0F, sticky);
        box("AlongBox", 0.0F, groovedAlong);
        box("AcrossBox", 8.0F, groovedAcross);

        // A static trigger and a kinematic body's trigger, overlapping from the start.
        GameObject& gate = file.MakeGameObject("Gate", Vector3f(200, 0, 0));
        file.AddComponent<BoxCollider>(gate).SetIsTrigger(true);
        file.AddComponent<PhysicsSceneProbe>(gate);
        GameObject& sensor = file.MakeGameObject("Sensor", Vector3f(200.5F, 0, 0));
        file.AddComponent<BoxCollider>(sensor).SetIsTrigger(true);
        file.AddComponent<Rigidbody>(sensor).SetIsKinematic(true);
        file.AddComponent<PhysicsSceneProbe>(sensor);

        // A rubber ball dropped onto a rubber pad: it meets the pad at 4 units a
        // second and leaves it within the step.
        GameObject& pad = file.MakeGameObject("Pad", Vector3f(100, 0, 0));
        BoxCollider& padBox = file.AddComponent<BoxCollider>(pad);
        padBox.SetSize(Vector3f(4, 1, 4));
        padBox.SetMaterial(rubber.GetInstanceID());
        GameObject& ball = file.MakeGameObject("Ball", Vector3f(100, 1.5F, 0));
        file.AddComponent<SphereCollider>(ball).SetMaterial(rubber.GetInstanceID());
        file.AddComponent<Rigidbody>(ball);
        file.AddComponent<PhysicsSceneProbe>(ball);
        ASSERT_TRUE(file.Write(DataFolder() + "/" + levelFile));
    }

    void Frame()
    {
        m_Clock.Advance(kPhysicsSceneStep);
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

    std::vector<PhysicsSceneHeard> Heard(const std::string& receiver, const std::string& message) const
    {
        std::vector<PhysicsSceneHeard> found;
        for (const PhysicsSceneHeard& heard : PhysicsSceneJournal())
            if (heard.receiver == receiver && heard.message == message)
                found.push_back(heard);
        return found;
    }

    player_test::VirtualClock m_Clock;
};
} // namespace

TEST_F(PhysicsSettingsSceneIsolatedTest, TheWrittenLevelsFrictionTriggersAndBounceTakeEffectInThePlayer)
{
    WriteLevel();
    LoadLevel("Forest", LevelLoadMode::kReplace);
    for (const char* name : {"StickyBox", "AlongBox", "AcrossBox", "Gate", "Sensor", "Pad", "Ball"})
        ASSERT_NE(Named(name), nullptr) << name;
    const Vector3f down(-std::cos(kPhysicsSceneSlope), -std::sin(kPhysicsSceneSlope), 0.0F);
    const Vector3f stickyStart = PositionOf("StickyBox"), alongStart = PositionOf("AlongBox"), acrossStart = PositionOf("AcrossBox");
    for (int frame = 0; frame < 100; ++frame)
        Frame();

    // Static friction 0.6 holds the box on the slope (tan 25 degrees is 0.47).
    EXPECT_LT(std::fabs(Dot(PositionOf("StickyBox") - stickyStart, down)), 0.02F);
    // 0.1 along the slope lets the first grooved box slide; 0.8 across it holds the second.
    EXPECT_GT(Dot(PositionOf("AlongBox") - alongStart, down), 3.0F);
    EXPECT_LT(std::fabs(Dot(PositionOf("AcrossBox") - acrossStart, down)), 0.02F);
    EXPECT_NEAR(PositionOf("AlongBox").z, alongStart.z, 0.02F);

    // One record for the trigger pair, sent to both sides, once.
    const std::vector<PhysicsSceneHeard> gateEnters = Heard("Gate", "OnTriggerEnter");
    const std::vector<PhysicsSceneHeard> sensorEnters = Heard("Sensor", "OnTriggerEnter");
    ASSERT_EQ(gateEnters.size(), 1U);
    ASSERT_EQ(sensorEnters.size(), 1U);
    EXPECT_EQ(gateEnters[0].other, "Sensor");
    EXPECT_EQ(sensorEnters[0].other, "Gate");

    // Each bounce is a touch that began and ended within one step: enter, then exit, at the same fixed time.
    std::vector<PhysicsSceneHeard> ballHeard;
    for (const PhysicsSceneHeard& heard : PhysicsSceneJournal())
        if (heard.receiver == "Ball")
            ballHeard.push_back(heard);
    ASSERT_GE(ballHeard.size(), 2U);
    EXPECT_EQ(ballHeard[0].message, "OnCollisionEnter");
    EXPECT_EQ(ballHeard[1].message, "OnCollisionExit");
    EXPECT_EQ(ballHeard[1].fixedTime, ballHeard[0].fixedTime);
    EXPECT_GT(PositionOf("Ball").y, 1.0F) << "still bouncing";

    // Pushed down the slope, the sticky box slides on under dynamic friction 0.2 and speeds up.
    auto* sticky = static_cast<Rigidbody*>(Named("StickyBox")->FindComponent(Rigidbody::kClassID));
    ASSERT_NE(sticky, nullptr);
    sticky->SetVelocity(down * 2.0F);
    for (int frame = 0; frame < 25; ++frame)
        Frame();
    EXPECT_GT(Dot(sticky->GetVelocity(), down), 2.5F);
}
