// A game script written against the engine's script classes builds a scene,
// finds and destroys parts of it, run by the engine as a script message.
// Also: the engine image's start-up with these classes, and the manifest
// names of their calls.
#include <algorithm>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Durnex/ComponentSearch.h"
#include "Runtime/Durnex/InternalCallManifest.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "ScriptAPI/OrvelException.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"

namespace SceneBuildingScriptTests
{
using namespace SceneTest;

namespace
{
// The game's level script: everything below is script code.
class LevelBuilder : public E::DurnexBehaviour
{
public:
    // BuildLevel stores its counts in these two fields because a script message hands nothing back
    // to the test, which reads them from the component afterwards.
    int32_t foundEnemies;
    int32_t foundPingers;

    // Leaves a "World" object with the player and three enemies, then removes two enemies in
    // different ways. The children of the world go from 4 to 3 during this call and to 2 after the
    // next delayed pass. The test's expected numbers all follow from the steps here, so a change
    // to either needs the other.
    void BuildLevel()
    {
        Ref<E::GameObject> world = Durnex::New<E::GameObject>(S("World"));
        Ref<E::GameObject> player = Durnex::New<E::GameObject>(S("Player"));
        player->set_tag(S("Player"));
        player->set_layer(8);
        player->get_transform()->SetParent(world->get_transform());
        // Local to the world object, which still stands at the origin, so the player is at (0, 1,
        // 0) until the final move.
        player->get_transform()->set_localPosition(E::Vector3{0, 1, 0});
        player->AddComponent<Pinger>();
        for (int i = 0; i < 3; ++i)
        {
            Ref<E::GameObject> enemy = Durnex::New<E::GameObject>(S("Enemy"));
            enemy->set_tag(S("Respawn"));
            enemy->get_transform()->SetParent(world->get_transform(), false);
            // Places the enemies at x = 0, 2 and 4. The position is set after parenting, so it is
            // the final one whatever SetParent did to the transform.
            enemy->get_transform()->set_position(E::Vector3{static_cast<float>(i) * 2.0F, 0, 0});
            enemy->AddComponent<Pinger>();
        }
        // Taken before anything is destroyed, so the array has 3 entries; which enemy comes first
        // does not matter to the counts that follow.
        Ref<Durnex::Array<Ref<E::GameObject>>> enemies = E::GameObject::FindGameObjectsWithTag(S("Respawn"));
        foundEnemies = enemies->Length();
        // The first enemy goes at once, the second at the next pass.
        E::Object::DestroyImmediate((*enemies)[0]);
        // Only queues the destruction: this enemy is still in the scene for the search on the next
        // line, which therefore finds 3 pingers, the player's and two enemies'.
        E::Object::Destroy((*enemies)[1]);
        Ref<Durnex::Array<Ref<Pinger>>> pingers = E::Object::FindObjectsOfType<Pinger>();
        foundPingers = pingers->Length();
        Ref<E::GameObject> found = E::GameObject::FindGameObjectWithTag(S("Player"));
        // A direct call from script to script, with no message lookup; it raises the player's ping
        // count from 0 to 1.
        found->GetComponent<Pinger>()->OnPing(found);
        // Moves the parent, and the children follow: the player ends at (0, 1, 5) though its local
        // position stays (0, 1, 0).
        world->get_transform()->MoveBy(E::Vector3{0, 0, 5}, E::Space::World);
    }
};

void RegisterLevelScripts(Durnex::Image* image)
{
    using namespace Durnex;
    // Both images are opened before the class is built: the parent class lives in the engine
    // image, and the Pinger that BuildLevel adds and searches for lives in the game image.
    OpenImage("OrvelEngine.dll");
    OpenImage(kGameImage);
    ClassBuilder<LevelBuilder>(image, "Game", "LevelBuilder")
        .Parent<E::DurnexBehaviour>()
        .Field("foundEnemies", &LevelBuilder::foundEnemies)
        .Field("foundPingers", &LevelBuilder::foundPingers)
        .Method<&LevelBuilder::BuildLevel>("BuildLevel")
        .Build();
}

// Looked up in the OrvelEngine namespace and also searched for in the start-up log, so a name
// added here is covered by both checks.
const char* const kEngineObjectClasses[] = {"Object", "Component", "GameObject", "Transform", "Behaviour",
                                            "DurnexBehaviour", "RectTransform", "OrvelException", "HideFlags",
                                            "SendMessageOptions", "PrimitiveType", "Space", "TransformChildEnumerator"};

// The calls of these classes, as the manifest names them.
const char* const kSceneCalls[] = {
    "OrvelEngine.Object::CompareBaseObjectsInternal", "OrvelEngine.Object::Internal_CloneSingle",
    "OrvelEngine.Object::INTERNAL_CALL_Internal_InstantiateSingle", "OrvelEngine.Object::Destroy",
    "OrvelEngine.Object::DestroyImmediate", "OrvelEngine.Object::FindObjectsOfType", "OrvelEngine.Object::get_name",
    "OrvelEngine.Object::set_name", "OrvelEngine.Object::DontDestroyOnLoad", "OrvelEngine.Object::get_hideFlags",
    "OrvelEngine.Object::set_hideFlags", "OrvelEngine.Object::ToString",
    "OrvelEngine.Component::InternalGetTransform", "OrvelEngine.Component::get_camera",
    "OrvelEngine.Component::InternalGetGameObject", "OrvelEngine.Component::GetComponent",
    "OrvelEngine.Component::GetComponentsWithCorrectReturnType", "OrvelEngine.Component::GetComponentsForListInternal",
    "OrvelEngine.Component::CompareTag", "OrvelEngine.Component::SendMessage", "OrvelEngine.Component::BroadcastMessage",
    "OrvelEngine.GameObject::Internal_CreateGameObject", "OrvelEngine.GameObject::Internal_AddComponentWithType",
    "OrvelEngine.GameObject::CreatePrimitive", "OrvelEngine.GameObject::GetComponent",
    "OrvelEngine.GameObject::GetComponentByName", "OrvelEngine.GameObject::GetComponentsInternal",
    "OrvelEngine.GameObject::GetComponentsForListInternal", "OrvelEngine.GameObject::get_transform",
    "OrvelEngine.GameObject::get_camera", "OrvelEngine.GameObject::get_renderer", "OrvelEngine.GameObject::set_layer",
    "OrvelEngine.GameObject::get_layer", "OrvelEngine.GameObject::SetActive", "OrvelEngine.GameObject::get_activeSelf",
    "OrvelEngine.GameObject::get_activeInHierarchy", "OrvelEngine.GameObject::set_isStatic",
    "OrvelEngine.GameObject::get_tag", "OrvelEngine.GameObject::set_tag", "OrvelEngine.GameObject::FindGameObjectWithTag",
    "OrvelEngine.GameObject::FindGameObjectsWithTag", "OrvelEngine.GameObject::SendMessage",
    "OrvelEngine.GameObject::BroadcastMessage", "OrvelEngine.GameObject::Find",
    "OrvelEngine.Transform::INTERNAL_get_position", "OrvelEngine.Transform::INTERNAL_set_position",
    "OrvelEngine.Transform::INTERNAL_get_localPosition", "OrvelEngine.Transform::INTERNAL_set_localPosition",
    "OrvelEngine.Transform::INTERNAL_get_localEulerAngles", "OrvelEngine.Transform::INTERNAL_set_localEulerAngles",
    "OrvelEngine.Transform::INTERNAL_get_rotation", "OrvelEngine.Transform::INTERNAL_set_rotation",
    "OrvelEngine.Transform::INTERNAL_get_localRotation", "OrvelEngine.Transform::INTERNAL_set_localRotation",
    "OrvelEngine.Transform::INTERNAL_get_localScale", "OrvelEngine.Transform::INTERNAL_set_localScale",
    "OrvelEngine.Transform::INTERNAL_get_worldToLocalMatrix", "OrvelEngine.Transform::INTERNAL_get_localToWorldMatrix",
    "OrvelEngine.Transform::INTERNAL_CALL_TransformDirection", "OrvelEngine.Transform::INTERNAL_CALL_TransformPoint",
    "OrvelEngine.Transform::INTERNAL_CALL_InverseTransformPoint", "OrvelEngine.Transform::INTERNAL_get_lossyScale",
    "OrvelEngine.Transform::get_parentInternal", "OrvelEngine.Transform::set_parentInternal",
    "OrvelEngine.Transform::SetParent", "OrvelEngine.Transform::get_root", "OrvelEngine.Transform::get_childCount",
    "OrvelEngine.Transform::GetChild", "OrvelEngine.Transform::SetAsFirstSibling", "OrvelEngine.Transform::Find",
    "OrvelEngine.Transform::IsChildOf", "OrvelEngine.Behaviour::get_enabled", "OrvelEngine.Behaviour::set_enabled",
    "OrvelEngine.Behaviour::get_isActiveAndEnabled",
};

// Adds nothing to the shared fixture; the class exists so that these tests form a suite under
// their own name, as TEST_F takes the suite name from it.
class SceneBuildingScriptTest : public Fixture
{
};
} // namespace

TEST_F(SceneBuildingScriptTest, StartUpFindsEveryEngineObjectClassInTheImage)
{
    // First the direct check, that each class can be found in the open image. The loop after it
    // covers the engine's own lookups during start-up, which would show only as log messages.
    for (const char* name : kEngineObjectClasses)
        EXPECT_NE(Durnex::FindClass(Durnex::FindOpenImage("OrvelEngine.dll"), "OrvelEngine", name), nullptr) << name;
    // These are the messages saved before the fixture restarted its log capture; m_Log itself no
    // longer holds them.
    for (const std::string& message : m_StartupMessages)
    {
        for (const char* name : kEngineObjectClasses)
        {
            const std::string missing = std::string("Unable to find type [OrvelEngine.dll]OrvelEngine.") + name;
            // The name must end where the prefix ends. Without that test a message about
            // TransformChildEnumerator would also count against Transform, which is a prefix of
            // it. The character after the prefix is read only when the message is longer than the
            // prefix.
            const bool namesIt = message.compare(0, missing.size(), missing) == 0 &&
                                 (message.size() == missing.size() || message[missing.size()] == '\n' || message[missing.size()] == ' ');
            EXPECT_FALSE(namesIt) << message;
        }
    }
    const CommonScriptClasses& common = m_Manager->GetCommonClasses();
    // Pointer equality shows that the manager's cached classes are the very ones the C++ script
    // types are bound to, not others of the same name.
    EXPECT_EQ(common.engineObject, Durnex::ClassOf<E::Object>());
    EXPECT_EQ(common.component, Durnex::ClassOf<E::Component>());
    EXPECT_EQ(common.durnexBehaviour, Durnex::ClassOf<E::DurnexBehaviour>());
    EXPECT_EQ(m_Manager->GetClassForClassId(GameObject::kClassID), Durnex::ClassOf<E::GameObject>());
    EXPECT_EQ(m_Manager->GetClassForClassId(Transform::kClassID), Durnex::ClassOf<E::Transform>());
    EXPECT_EQ(m_Manager->GetClassForClassId(224), Durnex::ClassOf<E::RectTransform>());
    EXPECT_EQ(m_Manager->GetClassForClassId(Behaviour::kClassID), Durnex::ClassOf<E::Behaviour>());
}

TEST_F(SceneBuildingScriptTest, EverySceneCallIsRegisteredUnderItsManifestName)
{
    // Pins the length of the list, so that an entry dropped or added by accident is noticed;
    // whoever extends the list must change this number too.
    EXPECT_EQ(std::size(kSceneCalls), 74u);
    for (const char* name : kSceneCalls)
    {
        // Two separate conditions: the manifest must know the name, where a negative index means
        // it does not, and a native body must be registered under it.
        EXPECT_GE(FindInternalCallManifestIndex(name), 0) << name;
        EXPECT_NE(ResolveInternalCallEntry(name), nullptr) << name;
    }
}

TEST_F(SceneBuildingScriptTest, TheEngineRaisesItsOwnExceptionClass)
{
    System::Exception* raised = RaisedBy([] { ThrowOrvelException("with %d", 7); });
    EXPECT_EQ(ClassNameOf(raised), "OrvelEngine.OrvelException");
    EXPECT_EQ(MessageOf(raised), "with 7");
    Ref<E::OrvelException> made = Durnex::New<E::OrvelException>(S("made"));
    // 0x80004003 does not fit a positive int32_t, so the cast gives the negative value -2147467261
    // that the signed field holds.
    EXPECT_EQ(made->m_ResultCode, static_cast<int32_t>(0x80004003u));
    EXPECT_EQ(Durnex::StringToUtf8(made->get_Message()), "made");
}

TEST_F(SceneBuildingScriptTest, AGameScriptBuildsFindsAndDestroysASceneFromScriptCode)
{
    // The fixture started with SceneScripts.dll alone, so this second image must be declared and
    // opened before AddComponent can make a LevelBuilder.
    Durnex::DeclareImage("LevelScripts.dll", &RegisterLevelScripts);
    ASSERT_NE(Durnex::OpenImage("LevelScripts.dll"), nullptr);
    Ref<LevelBuilder> builder;
    Script([&] {
        Ref<E::GameObject> director = Durnex::New<E::GameObject>(S("Director"));
        builder = director->AddComponent<LevelBuilder>();
    });
    ASSERT_NE(builder.Get(), nullptr);
    // Leaves script code: from here the checks use the native objects, so they see the engine's
    // state and not only what the script classes report.
    GameObject* director = Native<GameObject>(builder->get_ownerGameObject());

    // The engine runs the game's script.
    EXPECT_TRUE(SendScriptMessage(*director, "BuildLevel", nullptr));
    // Looks at errors only, so other log lines are allowed; a failure prints all messages to give
    // the context.
    EXPECT_TRUE(m_Log->Errors().empty()) << ::testing::PrintToString(m_Log->Messages());
    EXPECT_EQ(builder->foundEnemies, 3);
    EXPECT_EQ(builder->foundPingers, 3) << "the player's and the two enemies left";

    GameObject* player = FindGameObjectWithTag(kPlayerTag);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(std::string(player->GetName()), "Player");
    EXPECT_EQ(player->GetLayer(), 8u);
    Transform* world = player->GetTransform()->GetParent();
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(std::string(world->GetGameObject().GetName()), "World");
    EXPECT_EQ(world->GetChildrenCount(), 3) << "the player and two enemies; one went at once";
    // The height comes from the player's own local position and the depth of 5 from moving its
    // parent, so together they show that the parent link is used for world positions.
    EXPECT_FLOAT_EQ(player->GetTransform()->GetPosition().y, 1.0F);
    EXPECT_FLOAT_EQ(player->GetTransform()->GetPosition().z, 5.0F);
    Ref<Pinger> playerPinger(static_cast<Pinger*>(GetComponentByClass(*player, Durnex::ClassOf<Pinger>())));
    ASSERT_NE(playerPinger.Get(), nullptr);
    // Exactly the one direct OnPing call made by BuildLevel.
    EXPECT_EQ(playerPinger->pings, 1);

    // One pass of the delayed calls carries out the queued Destroy. The check for 3 children must
    // stay before it and the check for 2 after it.
    RunDelayedCalls();
    EXPECT_EQ(world->GetChildrenCount(), 2) << "the second enemy went at the next pass";
    std::vector<GameObject*> enemies;
    FindGameObjectsWithTag(TagNameToId("Respawn"), enemies);
    // Of the three enemies only the one that was never destroyed is left, and the tag search must
    // no longer return the others.
    EXPECT_EQ(enemies.size(), 1u);
}
} // namespace SceneBuildingScriptTests
