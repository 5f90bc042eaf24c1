// Joints, a constant force and a character controller end to end: a scene
// written by our scene writer (a door on a motored hinge with limits, a bob
// on a spring joint under a kinematic anchor, a crate pushed by a
// ConstantForce, a character controller with a game script, a chain link on
// a weak fixed joint with a game script) loaded through the PersistentManager
// and awoken from its load queue, then stepped as the player loop's fixed
// step runs: scripts' FixedUpdate (the fixed behaviour list), then the
// physics hook. The controller walks by root motion, as an animator drives it.
#include <cmath>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/TestSupport/FakeTimeManager.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Dynamics/Colliders/CharacterController.h"
#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/Dynamics/Joints/FixedJoint.h"
#include "Runtime/Dynamics/Joints/HingeJoint.h"
#include "Runtime/Dynamics/Joints/SpringJoint.h"
#include "Runtime/Dynamics/TestSupport/JointsAndControllerScene.h"
#include "Runtime/Dynamics/Tests/PhysicsScriptTestImage.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace
{
// OrvelEngine.ControllerColliderHit as the engine fills it in.
struct SceneHitLayout : public System::Object
{
    Durnex::Ref<System::Object> m_Controller;
    Durnex::Ref<System::Object> m_Collider;
    float m_PointX, m_PointY, m_PointZ;
    float m_NormalX, m_NormalY, m_NormalZ;
    float m_MoveX, m_MoveY, m_MoveZ;
    float m_MoveLength;
    int32_t m_Push;
};

struct SceneScriptHeard
{
    std::string message;
    int32_t otherInstanceId;
    float value;
};
std::vector<SceneScriptHeard>& SceneScriptJournal()
{
    static std::vector<SceneScriptHeard> s_Journal;
    return s_Journal;
}

// The hero's game script: notes the collider of every controller hit.
class SceneHeroScript : public CommonClassesTest::EngineObjectLayout
{
public:
    void OnControllerColliderHit(Durnex::Ref<SceneHitLayout> hit)
    {
        auto* collider = static_cast<CommonClassesTest::EngineObjectLayout*>(hit.Get() != nullptr ? hit->m_Collider.Get() : nullptr);
        SceneScriptJournal().push_back({"OnControllerColliderHit", collider != nullptr ? collider->m_InstanceID : 0,
                                        hit.Get() != nullptr ? hit->m_NormalX : 0.0F});
    }
};

// The chain link's game script: notes the force that broke its joint.
class SceneChainScript : public CommonClassesTest::EngineObjectLayout
{
public:
    void OnJointBreak(float force) { SceneScriptJournal().push_back({"OnJointBreak", 0, force}); }
};

void RegisterSceneImagePart(Durnex::Image* image)
{
    using namespace Durnex;
    Class* collider = FindClass(image, "OrvelEngine", "Collider");
    CommonClassesTest::EngineClass(image, "OrvelEngine", "CharacterController", collider);
    ClassBuilder<SceneHitLayout>(image, "OrvelEngine", "ControllerColliderHit")
        .Field("m_Controller", &SceneHitLayout::m_Controller, {.flags = kFieldPrivate})
        .Field("m_Collider", &SceneHitLayout::m_Collider, {.flags = kFieldPrivate})
        .Field("m_Point", &SceneHitLayout::m_PointX, {.flags = kFieldPrivate})
        .Field("m_Normal", &SceneHitLayout::m_NormalX, {.flags = kFieldPrivate})
        .Field("m_MoveDirection", &SceneHitLayout::m_MoveX, {.flags = kFieldPrivate})
        .Field("m_MoveLength", &SceneHitLayout::m_MoveLength, {.flags = kFieldPrivate})
        .Field("m_Push", &SceneHitLayout::m_Push, {.flags = kFieldPrivate})
        .Build();
    Class* behaviour = FindClass(image, "OrvelEngine", "DurnexBehaviour");
    ClassBuilder<SceneHeroScript>(image, "", "SceneHeroScript")
        .Parent(behaviour)
        .Method<&SceneHeroScript::OnControllerColliderHit>("OnControllerColliderHit")
        .Build();
    ClassBuilder<SceneChainScript>(image, "", "SceneChainScript").Parent(behaviour).Method<&SceneChainScript::OnJointBreak>("OnJointBreak").Build();
}

class JointsAndControllerSceneTest : public PhysicsScriptTest::Fixture
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        Joint::RegisterClassCallbacks();
        HingeJoint::RegisterClassCallbacks();
        SpringJoint::RegisterClassCallbacks();
        FixedJoint::RegisterClassCallbacks();
        ConstantForce::RegisterClassCallbacks();
        CharacterController::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        PhysicsScriptTest::ExtraImageParts().push_back(&RegisterSceneImagePart);
        SceneScriptJournal().clear();
        PhysicsScriptTest::Fixture::SetUp();
        if (HasFatalFailure())
            return;
        SetBaseDirectory(m_Folder.Path());
        m_Files = CreatePathNamePersistentManager();
        ASSERT_NE(m_Files, nullptr);
    }
    void TearDown() override
    {
        DestroyPersistentManager();
        ClearBaseDirectory();
        PhysicsScriptTest::Fixture::TearDown();
        PhysicsScriptTest::ExtraImageParts().clear();
        std::vector<SceneScriptHeard>().swap(SceneScriptJournal());
    }

    DurnexScript* ScriptFor(const char* className)
    {
        ScriptClass klass = FindScriptClassInImage(Durnex::FindOpenImage("OrvelEngine.dll"), "", className);
        EXPECT_NE(klass, nullptr) << className;
        return klass != nullptr ? CreateDurnexScriptForClass(klass) : nullptr;
    }

    void WriteScene()
    {
        SceneFileBuilder scene;
        const joints_scene::Listeners listeners = joints_scene::WriteObjects(scene);
        // Each listener gets its game script, the script asset written with the scene.
        for (auto [gameObject, className] : {std::pair{listeners.hero, "SceneHeroScript"}, std::pair{listeners.link, "SceneChainScript"}})
        {
            DurnexScript* script = ScriptFor(className);
            ASSERT_NE(script, nullptr);
            scene.Keep(*script);
            scene.Add(*script);
            auto& behaviour = scene.AddComponent<DurnexBehaviour>(*gameObject);
            behaviour.SetScript(script->GetInstanceID());
            behaviour.SetEnabled(true);
        }
        ASSERT_TRUE(scene.Write(m_Folder.File("joints.scene")));
    }

    void LoadScene()
    {
        std::vector<int32_t> pathIds;
        std::vector<InstanceID> ids;
        ASSERT_FALSE(m_Files->LoadFileOnLoadingThread("joints.scene", pathIds, ids, -1, true, nullptr));
        AwakeAfterLoadQueue queue(kMemTempAlloc);
        m_Files->ExtractIntegrationQueue(queue);
        m_Files->AwakeIntegrationQueue(queue);
        m_Files->UnloadFile("joints.scene");
    }

    // One fixed step as the player loop runs it.
    void FixedStep()
    {
        m_Clock.SetInFixedStep(true);
        GetFixedBehaviourManager().Update();
        CallModuleLoopHook(GetModuleLoopHooks().physicsFixedStep);
        m_Clock.SetFixedTime(m_Clock.GetFixedTime() + 0.02);
        m_Clock.SetInFixedStep(false);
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
    template<class T>
    static T* On(const char* name)
    {
        GameObject* gameObject = Named(name);
        return gameObject != nullptr ? static_cast<T*>(gameObject->FindComponent(T::kClassID)) : nullptr;
    }

    FakeTimeManager m_Clock;
    TestSupport::TempDirectory m_Folder{"joints-scene"};
    PersistentManager* m_Files = nullptr;
};
} // namespace

TEST_F(JointsAndControllerSceneTest, TheLoadedSceneHoldsItsJointsPushesItsCrateAndTellsItsScripts)
{
    ASSERT_NO_FATAL_FAILURE(WriteScene());
    ASSERT_NO_FATAL_FAILURE(LoadScene());
    for (const char* name : {"Floor", "Wall", "Door", "Anchor", "Bob", "Crate", "Hero", "Link"})
        ASSERT_NE(Named(name), nullptr) << name;
    HingeJoint* hinge = On<HingeJoint>("Door");
    SpringJoint* spring = On<SpringJoint>("Bob");
    FixedJoint* chain = On<FixedJoint>("Link");
    CharacterController* hero = On<CharacterController>("Hero");
    Rigidbody* crate = On<Rigidbody>("Crate");
    ASSERT_TRUE(hinge != nullptr && spring != nullptr && chain != nullptr && hero != nullptr && crate != nullptr);
    ASSERT_NE(hinge->GetKitJoint(), nullptr) << "made when the door woke";
    ASSERT_NE(spring->GetKitJoint(), nullptr);
    ASSERT_NE(chain->GetKitJoint(), nullptr);
    ASSERT_NE(hero->GetKitController(), nullptr);
    const InstanceID chainId = chain->GetInstanceID();
    const InstanceID wallCollider = Named("Wall")->FindComponent(Collider::kClassID)->GetInstanceID();

    float widestDoor = -10.0F, shortestSpring = 10.0F, longestSpring = 0.0F;
    float crateSpeedAtOneSecond = 0.0F;
    RootMotionRecord walk = joints_scene::HeroWalk();
    for (int step = 0; step < 150; ++step)
    {
        FixedStep();
        walk.handled = false;
        Named("Hero")->SendMessageToComponents(kOnAnimatorMoveBuiltin, MessageData(MessageIdentifier::kAnimatorMoveParameter,
                                                                                   reinterpret_cast<intptr_t>(&walk)));
        widestDoor = std::max(widestDoor, joints_scene::DoorAngle(Named("Door")->GetTransform()->GetPosition()));
        const float reach = Magnitude(Named("Bob")->GetTransform()->GetPosition() - Named("Anchor")->GetTransform()->GetPosition());
        shortestSpring = std::min(shortestSpring, reach);
        longestSpring = std::max(longestSpring, reach);
        if (step == 49)
            crateSpeedAtOneSecond = crate->GetVelocity().z;
    }

    // The motor turns the door to its upper limit and holds it there.
    const Vector3f doorCentre = Named("Door")->GetTransform()->GetPosition();
    EXPECT_NEAR(joints_scene::DoorAngle(doorCentre), 60.0F, 3.0F);
    EXPECT_LT(widestDoor, 64.0F);
    EXPECT_NEAR(doorCentre.y, 1.5F, 0.05F) << "the hinge holds the edge up";
    // The spring keeps the bob inside its range (its softness lets it past a little).
    EXPECT_GT(shortestSpring, 1.7F);
    EXPECT_LT(longestSpring, 2.25F);
    // 20 newtons on the unit crate: 20 units a second more every second.
    EXPECT_NEAR(crateSpeedAtOneSecond, 20.0F, 1.0F);
    EXPECT_NEAR(crate->GetVelocity().z, 60.0F, 3.0F);
    // The hero walked into the wall and along it; its script heard the wall.
    int wallHits = 0;
    bool broke = false;
    for (const SceneScriptHeard& heard : SceneScriptJournal())
    {
        if (heard.message == "OnControllerColliderHit" && heard.otherInstanceId == wallCollider)
        {
            ++wallHits;
            EXPECT_NEAR(heard.value, -1.0F, 0.05F) << "the wall's normal faces the hero";
        }
        if (heard.message == "OnJointBreak")
        {
            broke = true;
            EXPECT_GT(heard.value, 5.0F);
        }
    }
    EXPECT_GT(wallHits, 10);
    const Vector3f heroAt = Named("Hero")->GetTransform()->GetPosition();
    EXPECT_LT(heroAt.x, 2.5F - 0.3F + 0.01F);
    EXPECT_GT(heroAt.z, 2.5F);
    EXPECT_NEAR(heroAt.y, 1.08F, 0.05F) << "on the floor";
    // The weak joint broke, its script heard it, and it is gone.
    EXPECT_TRUE(broke);
    EXPECT_EQ(ObjectFromInstanceId(chainId), nullptr);
    EXPECT_LT(Named("Link")->GetTransform()->GetPosition().y, 4.0F) << "the link fell once free";
}
