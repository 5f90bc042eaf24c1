// Level files whose game objects and components disagree about each other,
// as single flipped bits leave them, loaded by the launched player along
// each load path and then put through what the game does with a scene:
// messages, unused-asset collection, cloning every root, a replacing load
// of another level and destruction. Each damage is logged; afterwards every
// game object's list and every component's game object agree, and nothing
// touches freed memory (the sanitizers would stop the run).
#include <algorithm>
#include <functional>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Misc/LoadedLevel.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerStartup.h"
#include "Runtime/Misc/Tests/PlayerStartupTestSupport.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Streaming/PreloadLevelOperation.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace
{
// The level the damaged scene replaces, and the one loaded over it after.
constexpr const char* kDamagedLevel = "Forest";
constexpr const char* kNextLevel = "Menu";
// A component's game object starts its body; entry i of a game object's list
// has its reference 8 + 12 * i bytes in.
constexpr size_t kComponentGameObject = 0;
size_t ComponentEntryReference(int index)
{
    return 8 + 12 * static_cast<size_t>(index);
}

// Two behaviours of the player's classes, made by name.
Component* AddComponentNamed(SceneFileBuilder& file, GameObject& gameObject, const char* className)
{
    auto* component = static_cast<Component*>(SceneFileBuilder::Make(ClassNameToId(className)));
    EXPECT_NE(component, nullptr) << className;
    if (component == nullptr)
        return nullptr;
    gameObject.AddComponentInternal(component);
    file.Add(*component);
    return component;
}

// The objects of the written scene: "Holder" (transform, flare layer) with a
// child, and "Other" (transform, halo).
struct DamagedScene
{
    SceneFileBuilder file;
    GameObject* holder = nullptr;
    GameObject* child = nullptr;
    GameObject* other = nullptr;
    Component* behaviour = nullptr;
    Component* othersComponent = nullptr;
};

struct DamageCase
{
    const char* name;
    std::function<void(DamagedScene&)> damage;
    // Logged by the load (a part of one error).
    const char* logged;
};

const DamageCase kDamageCases[] = {
    {"a behaviour names another game object",
     [](DamagedScene& scene) {
         scene.file.RedirectReference(*scene.behaviour, kComponentGameObject, scene.file.PathIdOf(*scene.other));
     },
     "lists a FlareLayer on game object 'Holder' that names game object 'Other', which does not list it"},
    {"a game object lists another's component",
     [](DamagedScene& scene) {
         scene.file.RedirectReference(*scene.holder, ComponentEntryReference(1), scene.file.PathIdOf(*scene.othersComponent));
     },
     "Failed to load component (Halo)! Removing it!"},
    {"a transform names another game object",
     [](DamagedScene& scene) {
         scene.file.RedirectReference(*scene.holder->GetTransform(), kComponentGameObject, scene.file.PathIdOf(*scene.other));
     },
     "lists a Transform on game object 'Holder' that names game object 'Other', which does not list it"},
    {"a game object lists an object the reader cannot make",
     [](DamagedScene& scene) {
         const int32_t unmakeable = scene.file.AddUnmakeable(Behaviour::kClassID, std::vector<uint8_t>(8, 0));
         scene.file.RedirectReference(*scene.holder, ComponentEntryReference(1), unmakeable);
     },
     "could not be loaded when loading game object. Cleaning up!"},
    // Found by the scene-load fuzz target (its corpus keeps the input): with
    // both entries on the transform, keeping the first transform freed the
    // second, the same one, while the first entry still named it.
    {"a game object lists its transform twice",
     [](DamagedScene& scene) {
         scene.file.RedirectReference(*scene.holder, ComponentEntryReference(1),
                                      scene.file.PathIdOf(*scene.holder->GetTransform()));
     },
     "Game object 'Holder' lists its Transform twice; the second entry is dropped"},
};

enum class LoadPath
{
    kReplacing,
    kAdditive,
    kOnDemand,
};

const char* LoadPathName(LoadPath path)
{
    switch (path)
    {
        case LoadPath::kReplacing: return "replacing";
        case LoadPath::kAdditive: return "additive";
        case LoadPath::kOnDemand: return "on demand";
    }
    return "";
}

// Every disagreement left among live objects, described.
std::vector<std::string> DisagreeingLinks()
{
    std::vector<std::string> found;
    std::vector<Object*> gameObjects;
    FindAllObjectsOfClass(GameObject::kClassID, &gameObjects, true);
    for (Object* object : gameObjects)
    {
        auto& gameObject = *static_cast<GameObject*>(object);
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            Component* component = gameObject.GetComponentAtIndex(i);
            if (component == nullptr || component->GetGameObjectPtr() != &gameObject)
                found.push_back(std::string(gameObject.GetName()) + " lists a component that names another");
        }
    }
    std::vector<Object*> components;
    FindAllObjectsOfClass(Component::kClassID, &components, true);
    for (Object* object : components)
    {
        auto& component = *static_cast<Component*>(object);
        GameObject* gameObject = component.GetGameObjectPtr();
        if (gameObject != nullptr && gameObject->IndexOfComponent(&component) == -1)
            found.push_back(std::string(ClassIdToName(component.GetClassID())) + " names " + gameObject->GetName() +
                            ", which does not list it");
    }
    return found;
}

std::vector<InstanceID> LiveGameObjectIds()
{
    std::vector<InstanceID> ids;
    FindAllObjectIdsOfClass(GameObject::kClassID, &ids, true);
    return ids;
}

class DamagedSceneLinksTest : public player_test::PlayerBundleTest,
                              public ::testing::WithParamInterface<std::tuple<int, LoadPath>>
{
protected:
    void SetUp() override
    {
        PlayerBundleTest::SetUp();
        WriteBundle();
        LaunchQuietly();
    }
    void TearDown() override
    {
        ShutdownLaunchedPlayer();
        PlayerBundleTest::TearDown();
    }

    // The damaged scene over the level's file; its path ids by name.
    std::string WriteDamagedLevel(const DamageCase& damage)
    {
        std::string levelFile, sharedAssets;
        int32_t index = -1;
        EXPECT_TRUE(ResolveLevelFiles(kDamagedLevel, -1, levelFile, sharedAssets, index));
        DamagedScene scene;
        scene.holder = &scene.file.MakeGameObject("Holder");
        scene.behaviour = AddComponentNamed(scene.file, *scene.holder, "FlareLayer");
        scene.child = &scene.file.MakeGameObject("Child", Vector3f(1, 0, 0));
        SceneFileBuilder::SetParent(*scene.child, *scene.holder);
        scene.other = &scene.file.MakeGameObject("Other", Vector3f(2, 0, 0));
        scene.othersComponent = AddComponentNamed(scene.file, *scene.other, "Halo");
        m_HolderPathId = scene.file.PathIdOf(*scene.holder);
        m_OtherPathId = scene.file.PathIdOf(*scene.other);
        damage.damage(scene);
        EXPECT_TRUE(scene.file.Write(DataFolder() + "/" + levelFile));
        return levelFile;
    }

    void LoadOnDemand(const std::string& levelFile)
    {
        PersistentManager& manager = *PersistentManagerInstance();
        for (int32_t pathId : {m_HolderPathId, m_OtherPathId})
            PPtr<Object>::Dereference(manager.InstanceIdFromPathAndPathId(levelFile, pathId));
    }

    int32_t m_HolderPathId = 0;
    int32_t m_OtherPathId = 0;
};

TEST_P(DamagedSceneLinksTest, LoadsWithTheDamageLoggedAndSurvivesWhatTheGameDoesWithAScene)
{
    const auto [caseIndex, path] = GetParam();
    const DamageCase& damage = kDamageCases[caseIndex];
    SCOPED_TRACE(std::string(damage.name) + ", loaded " + LoadPathName(path));
    const std::string levelFile = WriteDamagedLevel(damage);

    TestSupport::LogCapture log;
    if (path == LoadPath::kOnDemand)
        LoadOnDemand(levelFile);
    else
        LoadLevel(kDamagedLevel, path == LoadPath::kReplacing ? LevelLoadMode::kReplace : LevelLoadMode::kAdditive);
    const std::vector<std::string> errors = log.Errors();
    EXPECT_TRUE(std::any_of(errors.begin(), errors.end(),
                            [&](const std::string& error) { return error.find(damage.logged) != std::string::npos; }))
        << ::testing::PrintToString(errors);
    if (std::string(damage.logged).find("names game object") != std::string::npos)
    {
        EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [&](const std::string& error) {
            return error.find("The data file '") != std::string::npos && error.find(levelFile) != std::string::npos;
        })) << "the error names the file: " << ::testing::PrintToString(errors);
    }
    EXPECT_EQ(DisagreeingLinks(), std::vector<std::string>());

    SendMessageToAllActiveGameObjects(kOnLevelWasLoaded, MessageData::FromInt(1));
    UnloadUnusedAssets(true);
    EXPECT_EQ(DisagreeingLinks(), std::vector<std::string>());
    for (InstanceID id : LiveGameObjectIds())
    {
        auto* gameObject = static_cast<GameObject*>(FindLiveObject(id));
        Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
        if (transform != nullptr && transform->GetParent() == nullptr)
            CloneObject(gameObject);
    }
    EXPECT_EQ(DisagreeingLinks(), std::vector<std::string>());
    EngineRunFrame();
    LoadLevel(kNextLevel, LevelLoadMode::kReplace);
    UnloadUnusedAssets(true);
    EXPECT_EQ(DisagreeingLinks(), std::vector<std::string>());
    for (InstanceID id : LiveGameObjectIds())
    {
        if (Object* object = FindLiveObject(id))
            DestroyObjectImmediate(object);
    }
    UnloadUnusedAssets(true);
    EXPECT_EQ(DisagreeingLinks(), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(EveryDamageAndLoadPath, DamagedSceneLinksTest,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kDamageCases))),
                                            ::testing::Values(LoadPath::kReplacing, LoadPath::kAdditive, LoadPath::kOnDemand)),
                         [](const ::testing::TestParamInfo<std::tuple<int, LoadPath>>& info) {
                             std::string name = std::string(kDamageCases[std::get<0>(info.param)].name) + "_" +
                                                LoadPathName(std::get<1>(info.param));
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             name.erase(std::unique(name.begin(), name.end(), [](char a, char b) { return a == '_' && b == '_'; }),
                                        name.end());
                             return name;
                         });
} // namespace
