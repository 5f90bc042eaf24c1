// The bundle held to the game's code: the writer writes it into a fresh
// folder, the player's start loads its global managers from "mainData"
// through the PersistentManager and every scene of the build settings is
// loaded by the player's own level load, one after the other. Each check
// runs over every scene of the bundle, so levels added later are held to
// the same rules. Where only levels not yet in the bundle bring a class or
// a name, the check says so in its output instead of passing unseen.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>
#include "Game/Core.h"
#include "Game/GameNames.h"
#include "Game/GameScriptImage.h"
#include "Game/Menus.h"
#include "Game/Player.h"
#include "Platform/Foundation/TestSupport/PrivatePreferencesFolder.h"
#include "Game/View.h"
#include "Game/World/Enemies.h"
#include "Game/World/Level.h"
#include "Platform/AudioKit/AudioKit.h"
#include "Platform/GameServicePackage/GameServicePackage.h"
#include "Platform/SocialKit/SocialKit.h"
#include "TouchUI/Panels/UIPanelBase.h"
#include "TouchUI/Text/BitmapText.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/BaseObject/ScriptingObjectBridge.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "Runtime/Misc/InputManager.h"
#include "Runtime/Misc/LoadedLevel.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerStartup.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Persistence/TestSupport/FileObjectBytes.h"
#include "Runtime/Serialize/PersistentReference.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Streaming/BuildSettings.h"
#include "Runtime/Streaming/PreloadLevelOperation.h"
#include "Runtime/Streaming/PreloadManager.h"
#include "Runtime/Streaming/ResourceManager.h"
#include "Runtime/Streaming/ResourceScriptCalls.h"
#include "Runtime/Navigation/NavMeshLayers.h"
#include "tools/GameDataWriter/GameBundleWriter.h"
#include "tools/GameDataWriter/GameDataNames.h"
#include "tools/GameDataWriter/LevelSprites.h"
#include "tools/GameDataWriter/ResourcesWriter.h"
#include "tools/GameDataWriter/WriterScriptStartup.h"

namespace
{
namespace N = GameNames;

// The script instance behind a loaded script component.
template<class T>
T* InstanceOf(DurnexBehaviour& behaviour)
{
    return static_cast<T*>(static_cast<System::Object*>(behaviour.GetInstance()));
}

std::string ClassNameOf(const DurnexBehaviour& behaviour)
{
    ScriptClass klass = behaviour.GetScriptClass();
    return klass != nullptr ? std::string(ScriptClassName(klass)) : std::string();
}

// The native object behind a script reference; null when the reference is.
::Object* NativeOf(const Durnex::Ref<OrvelEngine::Object>& reference)
{
    if (reference.Get() == nullptr)
        return nullptr;
    return FindLiveObject(GetScriptObjectInstanceId(static_cast<System::Object*>(reference.Get())));
}

// What one loaded scene holds, taken right after its load.
struct LoadedScene
{
    std::string name;
    bool isLevel = false;
    // Every script component of the scene's own objects, prefabs under
    // inactive holders included, by class name.
    std::map<std::string, std::vector<DurnexBehaviour*>> scripts;
    std::vector<GameObject*> gameObjects;
};

class GameBundleData : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The global managers' start reads the preferences: the process's own folder.
        TestSupport::UsePrivatePreferencesFolder();
        // Clips decode into the audio kit's capture sink, as on a machine without sound.
        AudioManager::SetRequestedOutput(kAudioKitOutputCapture);
        ASSERT_TRUE(m_Engine.Start());
        PlayerPrefs::DeleteAll();
        // Written once per process, by the first case's engine; the later
        // cases read the same files (a case that damages one puts it back).
        if (!s_BundleWritten)
        {
            ASSERT_TRUE(WriteGameBundle(m_Bundle.Path(), GameBundleOptions{}));
            s_BundleWritten = true;
        }
        // Only the engine's own tags and layers: the game's must come from the
        // data, as the script manager and its images do.
        RegisterDefaultTagsAndLayers();
        m_Engine.ReleaseScriptManager();

        // The player's start: the data folder, then the global managers of "mainData".
        const std::string data = m_Bundle.Path() + "/Data";
        if (PersistentManagerInstance() == nullptr)
        {
            ASSERT_NE(CreatePathNamePersistentManager(), nullptr);
        }
        SetBaseDirectory(data);
        RegisterDefaultResourcePaths(m_Bundle.Path());
        SetCompleteLevelLoadFunction(&CompleteLevelLoad);
        m_Started = true;
        {
            const TestSupport::LogCapture log;
            ASSERT_EQ(PreloadGlobalManagers("mainData"), "");
            ASSERT_EQ(PlayerLoadGlobalManagers("mainData"), "");
            for (const TestSupport::LoggedEntry& entry : log.Entries())
                m_GlobalManagerLog.push_back(entry.message);
        }
        ASSERT_NE(BuildSettingsIfPresent(), nullptr);
        ASSERT_NE(ResourceManagerInstance(), nullptr);
    }
    void TearDown() override
    {
        // The achievement reporter of the levels asks the game service
        // package whether the player is signed in: its state goes with the test.
        SocialKit::Get().Reset();
        ResetGameServicePackage();
        if (m_Started)
        {
            SetCompleteLevelLoadFunction(nullptr);
            StopPreloadManager();
            DestroyPreloadManager();
        }
        // What the game's scripts saved stays in the process's store: it goes
        // with the test, while the engine that made the entries still runs.
        PlayerPrefs::DeleteAll();
        m_Engine.Stop();
        if (m_Started)
            ClearBaseDirectory();
        AudioManager::SetRequestedOutput(kAudioKitOutputAutoDetect);
    }

    // Loaded with the global managers (SetUp fails without it).
    static const BuildSettings& Build() { return *BuildSettingsIfPresent(); }

    // Loads scene `index` as the player does: the first from "mainData"
    // with the first shared assets, the others by the replacing load the
    // scripts' level loads queue; waits for it.
    void LoadScene(int32_t index)
    {
        GetLoadedLevelState().Reset(index);
        std::string levelFile;
        std::string sharedAssets;
        int32_t resolved = -1;
        ASSERT_TRUE(ResolveLevelFiles("", index, levelFile, sharedAssets, resolved)) << index;
        PreloadLevelOperation* operation = PreloadLevelOperation::CreateAndQueue(
            levelFile, sharedAssets, index, index == 0 ? LevelLoadMode::kFirstScene : LevelLoadMode::kReplace, true);
        ASSERT_NE(operation, nullptr);
        PreloadManager& preload = PreloadManagerInstance();
        for (int step = 0; step < 20000 && (!operation->HasFinished() || preload.IsBusy()); ++step)
        {
            preload.UpdateOnMainThread();
            SleepSeconds(0.001);
        }
        const bool finished = operation->HasFinished();
        operation->RemoveReference();
        ASSERT_TRUE(finished) << levelFile;
    }

    // Every scene of the build settings, loaded in turn; `check` sees each right after its load.
    void ForEachScene(const std::function<void(const LoadedScene&)>& check)
    {
        const int32_t count = Build().GetSceneCount();
        ASSERT_GT(count, 0);
        for (int32_t index = 0; index < count; ++index)
        {
            ASSERT_NO_FATAL_FAILURE(LoadScene(index));
            LoadedScene scene;
            scene.name = Build().GetSceneName(index).c_str();
            std::string area;
            int32_t number = 0;
            scene.isLevel = LevelSession::ParseLevelName(scene.name, area, number);
            std::vector<::Object*> found;
            FindAllObjectsOfClass(DurnexBehaviour::kClassID, &found, true);
            for (::Object* object : found)
            {
                auto* behaviour = static_cast<DurnexBehaviour*>(object);
                if (!object->IsPersistent() && behaviour->GetScriptClass() != nullptr)
                    scene.scripts[ClassNameOf(*behaviour)].push_back(behaviour);
            }
            found.clear();
            FindAllObjectsOfClass(GameObject::kClassID, &found, true);
            for (::Object* object : found)
                if (!object->IsPersistent())
                    scene.gameObjects.push_back(static_cast<GameObject*>(object));
            SCOPED_TRACE(scene.name);
            check(scene);
        }
    }

    template<class T>
    static std::vector<T*> All(const LoadedScene& scene, const char* className)
    {
        std::vector<T*> instances;
        auto found = scene.scripts.find(className);
        if (found != scene.scripts.end())
            for (DurnexBehaviour* behaviour : found->second)
                instances.push_back(InstanceOf<T>(*behaviour));
        return instances;
    }
    static const std::vector<DurnexBehaviour*>& Scripts(const LoadedScene& scene, const char* className)
    {
        static const std::vector<DurnexBehaviour*> none;
        auto found = scene.scripts.find(className);
        return found == scene.scripts.end() ? none : found->second;
    }

    // The asset the game's scripts get for the path, through the engine's resource call.
    static ::Object* LoadResource(const std::string& path, const char* typeName)
    {
        ScriptClass klass = FindScriptClassInImage(OpenScriptImage("OrvelEngine.dll"), "OrvelEngine", typeName);
        EXPECT_NE(klass, nullptr) << typeName;
        if (klass == nullptr)
            return nullptr;
        ScriptingObjectPtr found = LoadResourceForScript(path, ScriptClassTypeObject(klass));
        return found != nullptr ? FindLiveObject(GetScriptObjectInstanceId(found)) : nullptr;
    }

    // A note in the test's output for a check no instance of the current data exercises.
    static void NotInThisBundle(const std::string& what)
    {
        std::printf("[ note ] not in this bundle yet: %s\n", what.c_str());
    }

    WriterScriptStartup m_Engine;
    static TestSupport::TempDirectory& SharedBundle()
    {
        static TestSupport::TempDirectory folder{"game-bundle-data"};
        return folder;
    }
    static inline bool s_BundleWritten = false;
    TestSupport::TempDirectory& m_Bundle = SharedBundle();
    bool m_Started = false;
    // What loading the global managers logged.
    std::vector<std::string> m_GlobalManagerLog;
};

TEST_F(GameBundleData, EveryTagLayerAndSceneTheCodeNamesIsInTheData)
{
    for (const char* tag : {N::kManagersTag, N::kSoundHolderTag, N::kPlayerTag, N::kUIRootTag, N::kUICameraTag,
                            N::kLevelBoundsRootTag, N::kLandingSurfaceTag, N::kDropHolderTag, N::kPlayerSpawnTag,
                            N::kCameraRigTag, N::kAreaCoverTag, N::kSpawnContainerTag})
        EXPECT_NE(TagNameToId(tag), -1) << "tag " << tag;
    for (const char* layer : {N::kHitTargetLayer, N::kTouchButtonsLayer})
        EXPECT_NE(LayerNameToIndex(layer), -1) << "layer " << layer;
    // The results screen puts its item models on a layer by number: a named one.
    EXPECT_NE(LayerIndexToName(N::kItemModelLayer).size(), 0u);
    // The hero's five inputs, each under the player's suffix the input mapper adds.
    ASSERT_NE(InputManager::Get(), nullptr);
    const InputManager::Axes& axes = static_cast<const InputManager*>(InputManager::Get())->GetAxes();
    for (const char* base : {N::kHorizontalInput, N::kVerticalInput, N::kJumpInput, N::kMeleeInput, N::kShootInput})
    {
        const std::string name = std::string(base) + N::kPlayerInputSuffix;
        EXPECT_TRUE(std::any_of(axes.begin(), axes.end(), [&](const InputAxis& axis) { return axis.m_Name == name; }))
            << "input " << name;
    }

    // The product's name titles the player's window.
    ASSERT_NE(PlayerSettings::Get(), nullptr);
    EXPECT_STREQ(PlayerSettings::Get()->GetProductName().c_str(), "Orvel");
    // The engine's version: the player sends the game's scripts focus changes.
    EXPECT_EQ(static_cast<uint32_t>(Build().GetVersionNumber()), VersionStringToNumber(kDataBehaviourVersionString));

    std::set<std::string> scenes;
    for (int32_t i = 0; i < Build().GetSceneCount(); ++i)
        scenes.insert(Build().GetSceneName(i).c_str());
    for (const char* scene : {N::kStartupScene, N::kIntroScene, N::kMainMenuScene, N::kIntroGuardedScene})
        EXPECT_EQ(scenes.count(scene), 1u) << "scene " << scene;
    EXPECT_EQ(scenes.count(N::kEndingScene), 1u) << "scene " << N::kEndingScene;
    // Every level scene of the list is named area + "_" + number with an area the code knows.
    for (const std::string& scene : scenes)
    {
        std::string area;
        int32_t number = 0;
        if (!LevelSession::ParseLevelName(scene, area, number))
            continue;
        const std::set<std::string> areas = {N::kFirstArea, N::kSecondArea, N::kThirdArea, N::kFourthArea, N::kFinalArea};
        EXPECT_EQ(areas.count(area), 1u) << scene;
        EXPECT_GE(number, 1) << scene;
    }
}

// The canvas's two shaders have no built-in resource row: the bundle's global
// managers carry them, named in the script mapper, and the canvas's shared
// materials are made from them.
TEST_F(GameBundleData, TheGlobalManagersCarryTheNavigationLayersAtTheirDefaultsAndLoadWithoutALineAboutThem)
{
    // The load's other lines belong to the script images; none is about the layers.
    for (const std::string& line : m_GlobalManagerLog)
    {
        EXPECT_EQ(line.find("NavMesh"), std::string::npos) << line;
        EXPECT_EQ(line.find("manager"), std::string::npos) << line;
        EXPECT_EQ(line.find("Index out of bounds"), std::string::npos) << line;
    }
    NavMeshLayers* layers = GetNavMeshLayers();
    ASSERT_NE(layers, nullptr);
    EXPECT_TRUE(layers->IsPersistent());
    EXPECT_STREQ(layers->GetLayer(0).name.c_str(), "Default");
    EXPECT_STREQ(layers->GetLayer(1).name.c_str(), "Not Walkable");
    EXPECT_STREQ(layers->GetLayer(2).name.c_str(), "Jump");
    EXPECT_EQ(layers->GetLayerCost(2), 2.0F);
    for (int i = 3; i < NavMeshLayers::kLayerCount; ++i)
    {
        EXPECT_EQ(layers->GetLayerCost(i), 1.0F) << i;
        EXPECT_EQ(layers->GetLayer(i).editType, 3) << i;
    }
}

TEST_F(GameBundleData, TheCanvasShadersAreInTheBundleUnderTheirNames)
{
    ScriptMapper* mapper = ScriptMapper::Get();
    ASSERT_NE(mapper, nullptr);
    for (const char* name : {"UI/Default", "UI/Default Font"})
    {
        Shader* shader = mapper->FindShader(name);
        ASSERT_NE(shader, nullptr) << name;
        EXPECT_TRUE(shader->IsPersistent()) << name << " came from the bundle";
    }
    Material* material = GetDefaultCanvasMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetShader(), mapper->FindShader("UI/Default"));
    Material* text = GetDefaultCanvasTextMaterial();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetShader(), mapper->FindShader("UI/Default Font"));
}

// Every scene a menu grid, a results screen's next button or the closing
// sequences can load: the level grids' names as the director builds them,
// the bonus entries' as the menu scene's entry carries its prefix, each
// level's next level as its own loaded session computes it, the boss
// level's ending and the ending's menu. Each is in the build settings and
// resolves to a level file, as the player's loads resolve it; and a run
// that takes every next button from the first level reaches the boss
// level and then the menu.
TEST_F(GameBundleData, EverySceneTheMenusAndTheResultsCanLoadIsInTheBundle)
{
    std::set<std::string> listed;
    for (int32_t i = 0; i < Build().GetSceneCount(); ++i)
        listed.insert(Build().GetSceneName(i).c_str());
    std::set<std::string> offered = {N::kIntroScene, N::kMainMenuScene, N::kIntroGuardedScene, N::kEndingScene};
    for (int32_t area = 1; area <= MenuDirector::kLevelSelectAreas; ++area)
        for (int32_t number = 1; number <= MenuDirector::kLevelsPerArea; ++number)
            offered.insert(MenuDirector::AreaLevelStem(area) + std::to_string(number));
    std::map<std::string, std::string> next;
    int32_t bonusEntries = 0;
    int32_t areaButtons = 0;
    std::vector<std::string> areaScenes;
    ForEachScene([&](const LoadedScene& scene) {
        for (BonusLevelButton* entry : All<BonusLevelButton>(scene, "BonusLevelButton"))
        {
            ++bonusEntries;
            ASSERT_NE(entry->scenePrefix.Get(), nullptr);
            for (int32_t number = 1; number <= MenuDirector::kBonusEntries; ++number)
                offered.insert(Durnex::StringToUtf8(entry->scenePrefix) + std::to_string(number));
        }
        // Each level grid's area button loads its prefix and the grid's area number.
        for (AreaButton* button : All<AreaButton>(scene, "AreaButton"))
        {
            ++areaButtons;
            ASSERT_NE(button->scenePrefix.Get(), nullptr);
            for (int32_t area = 1; area <= MenuDirector::kLevelSelectAreas; ++area)
            {
                const std::string areaScene = Durnex::StringToUtf8(button->scenePrefix) + std::to_string(area);
                offered.insert(areaScene);
                areaScenes.push_back(areaScene);
            }
        }
        if (!scene.isLevel)
            return;
        std::vector<LevelSession*> sessions = All<LevelSession>(scene, "LevelSession");
        ASSERT_EQ(sessions.size(), 1u);
        // What the session's Start takes from the scene's name.
        std::string area;
        int32_t number = 0;
        LevelSession::ParseLevelName(scene.name, area, number);
        sessions.front()->set_AreaName(Durnex::NewString(area.c_str()));
        sessions.front()->levelNumber = number;
        next[scene.name] = sessions.front()->GetNextLevelName();
    });
    EXPECT_GT(bonusEntries, 0) << "the menu's bonus entry";
    EXPECT_GT(areaButtons, 0) << "the menu's area button";
    for (const auto& [scene, following] : next)
        if (!following.empty())
            offered.insert(following);
    for (const std::string& scene : offered)
    {
        EXPECT_EQ(listed.count(scene), 1u) << scene << " is offered and not in the bundle";
        std::string levelFile;
        std::string sharedAssets;
        int32_t index = -1;
        EXPECT_TRUE(ResolveLevelFiles(scene, -1, levelFile, sharedAssets, index)) << scene;
    }
    // Next from the first level on: every area's levels, the fourth area's, the boss's, then the menu.
    std::vector<std::string> run = {N::kIntroGuardedScene};
    while (run.back() != N::kMainMenuScene && run.size() < 100)
    {
        auto found = next.find(run.back());
        ASSERT_NE(found, next.end()) << run.back() << " is not a level of the bundle";
        ASSERT_FALSE(found->second.empty()) << run.back() << " leads nowhere";
        run.push_back(found->second);
    }
    ASSERT_EQ(run.back(), N::kMainMenuScene);
    EXPECT_EQ(run.size(), 3u * MenuDirector::kLevelsPerArea + 3u + 1u);
    EXPECT_EQ(run[run.size() - 2], std::string(N::kFourthArea) + "_3");
    // The area buttons open scenes the run reaches: unlocked by the level
    // before each, as the session stores the next level's name.
    for (const std::string& areaScene : areaScenes)
        EXPECT_NE(std::find(run.begin() + 1, run.end() - 1, areaScene), run.end() - 1) << areaScene << " is not a level of the run";
}

TEST_F(GameBundleData, EveryResourceTheCodeLoadsIsFoundByPathAsItsType)
{
    struct Prefab
    {
        std::string path;
        const char* component;
    };
    std::vector<Prefab> prefabs = {{N::kLevelSetupResource, nullptr},
                                   {N::kFinalLevelSetupResource, nullptr},
                                   {N::kHealthBarPrefab, "HealthBar"},
                                   {N::kBossHealthBarPrefab, "StepHealthBar"}};
    // Each level's three collectible displays, for every level of the bundle.
    int levels = 0;
    for (int32_t i = 0; i < Build().GetSceneCount(); ++i)
    {
        std::string area;
        int32_t number = 0;
        if (!LevelSession::ParseLevelName(Build().GetSceneName(i).c_str(), area, number))
            continue;
        ++levels;
        for (int item = 0; item < 3; ++item)
            prefabs.push_back({std::string(N::kItemPrefabPrefix) + area + N::kItemPrefabLevelSeparator + std::to_string(number) +
                                   N::kResultsItemInfix + std::to_string(item),
                               "CollectibleDisplay"});
    }
    EXPECT_GE(levels, 1);
    for (const Prefab& prefab : prefabs)
    {
        SCOPED_TRACE(prefab.path);
        auto* gameObject = dynamic_cast<GameObject*>(LoadResource(prefab.path, "GameObject"));
        ASSERT_NE(gameObject, nullptr);
        EXPECT_TRUE(gameObject->IsPersistent()) << "an asset of the shared assets file, not a scene object";
        EXPECT_FALSE(gameObject->IsActiveInHierarchy()) << "a prefab never wakes itself";
        if (prefab.component == nullptr)
            continue;
        bool found = false;
        for (int c = 0; c < gameObject->GetComponentCount(); ++c)
            if (auto* behaviour = dynamic_cast<DurnexBehaviour*>(gameObject->GetComponentAtIndex(c)))
                found = found || ClassNameOf(*behaviour) == prefab.component;
        EXPECT_TRUE(found) << prefab.component;
        if (std::string(prefab.component) == "CollectibleDisplay")
        {
            // The display's set-up turns its sprite child.
            bool hasGraphics = false;
            Transform* transform = gameObject->GetTransform();
            for (int c = 0; transform != nullptr && c < transform->GetChildrenCount(); ++c)
                hasGraphics = hasGraphics || std::string(transform->GetChild(c)->GetGameObject().GetName()) == N::kGraphicsChild;
            EXPECT_TRUE(hasGraphics);
        }
    }
    // The clips the HUD and the results screens load by path (the code's names, not the writer's list).
    for (const char* clip : {N::kHudClickResource, N::kFanfareResource, N::kStarClipResource0, N::kStarClipResource1,
                             N::kStarClipResource2, N::kCompletionClipResource, N::kItemClipResource,
                             N::kSecretClipResource, N::kFinalClipResource})
        EXPECT_NE(dynamic_cast<AudioClip*>(LoadResource(clip, "AudioClip")), nullptr) << clip;
    EXPECT_EQ(LoadResource("Sounds/NoSuchClip", "AudioClip"), nullptr);
}

TEST_F(GameBundleData, TheMusicDecodesToTheLengthItWasWrittenWith)
{
    const std::vector<GameMusicClip>& music = GameResources::MusicClips();
    ASSERT_EQ(music.size(), 4u);
    std::set<std::string> paths;
    for (const GameMusicClip& written : music)
    {
        SCOPED_TRACE(written.path);
        paths.insert(written.path);
        auto* clip = dynamic_cast<AudioClip*>(LoadResource(written.path, "AudioClip"));
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->GetLoadState(), AudioClip::kLoaded);
        EXPECT_EQ(clip->GetType(), kAudioKitSoundTypeOggVorbis);
        EXPECT_NEAR(clip->GetLength(), written.seconds, 0.010);
    }
    EXPECT_EQ(paths, (std::set<std::string>{N::kFirstAreaMusic, N::kSecondAreaMusic, N::kThirdAreaMusic, N::kFourthAreaMusic}));
}

TEST_F(GameBundleData, ACutLevelFileIsNamedWithWhatIsWrongAndLoadsNothing)
{
    // Each scene after the first has a file of its own ("level" + index - 1):
    // cut to nothing, a tenth, a half and nine tenths, its load ends, says
    // which file cannot be read and why, and brings none of its objects.
    const int32_t count = Build().GetSceneCount();
    ASSERT_GT(count, 1);
    for (int32_t index = 1; index < count; ++index)
    {
        const std::string path = m_Bundle.Path() + "/Data/level" + std::to_string(index - 1);
        std::string whole;
        ASSERT_TRUE(ReadWholeFileToString(whole, path)) << path;
        // The whole file comes back however the case ends: the later cases read it.
        struct WholeFileBack
        {
            const std::string& path;
            const std::string& whole;
            ~WholeFileBack() { EXPECT_TRUE(WriteBufferToNewFile(whole.data(), whole.size(), path)) << path; }
        } const back{path, whole};
        for (const double cut : {0.0, 0.1, 0.5, 0.9})
        {
            SCOPED_TRACE(path + " cut to " + std::to_string(cut));
            const std::string part = whole.substr(0, static_cast<size_t>(static_cast<double>(whole.size()) * cut));
            ASSERT_TRUE(WriteBufferToNewFile(part.data(), part.size(), path));
            size_t said = 0;
            size_t loaded = 0;
            {
                const TestSupport::LogCapture log;
                ASSERT_NO_FATAL_FAILURE(LoadScene(index));
                const std::string expected = "The data file '" + path + "' cannot be read: it is cut short: ";
                for (const TestSupport::LoggedEntry& entry : log.Entries())
                    said += std::string(entry.message).rfind(expected, 0) == 0 ? 1 : 0;
                std::vector<::Object*> found;
                FindAllObjectsOfClass(GameObject::kClassID, &found, true);
                for (::Object* object : found)
                    loaded += object->IsPersistent() ? 0 : 1;
            }
            EXPECT_EQ(said, 1u);
            EXPECT_EQ(loaded, 0u) << "a file that cannot be read brings no objects";
        }
    }
}

TEST_F(GameBundleData, EveryLevelSetsItselfUpAsTheCodeExpects)
{
    int levels = 0;
    int collectibles = 0;
    ForEachScene([&](const LoadedScene& scene) {
        if (!scene.isLevel)
            return;
        ++levels;
        std::string area;
        int32_t number = 0;
        LevelSession::ParseLevelName(scene.name, area, number);
        // The session sits in the scene, so the spawner finds it when it wakes.
        std::vector<LevelSession*> sessions = All<LevelSession>(scene, "LevelSession");
        EXPECT_EQ(sessions.size(), 1u);
        for (DurnexBehaviour* behaviour : Scripts(scene, "LevelSession"))
            EXPECT_NE(std::string(behaviour->GetGameObject().GetName()), std::string("LevelSession") + N::kSingletonSuffix)
                << "made on first access, not loaded";

        // The bootstrap with every slot set, the music prefab a game object with the music player.
        std::vector<SceneBootstrap*> bootstraps = All<SceneBootstrap>(scene, "SceneBootstrap");
        ASSERT_EQ(bootstraps.size(), 1u);
        SceneBootstrap& bootstrap = *bootstraps.front();
        const Durnex::Ref<OrvelEngine::Object> slots[] = {
            bootstrap.managerPrefab1, bootstrap.managerPrefab2, bootstrap.managerPrefab3, bootstrap.managerPrefab4,
            bootstrap.managerPrefab5, bootstrap.managerPrefab6, bootstrap.managerPrefab7, bootstrap.managerPrefab8,
            bootstrap.managerPrefab9, bootstrap.managerPrefab10};
        std::set<::Object*> distinct;
        for (const Durnex::Ref<OrvelEngine::Object>& slot : slots)
        {
            ::Object* prefab = NativeOf(slot);
            EXPECT_NE(dynamic_cast<GameObject*>(prefab), nullptr) << "slot " << distinct.size() + 1;
            distinct.insert(prefab);
        }
        EXPECT_EQ(distinct.size(), 10u) << "ten different managers";
        auto* music = dynamic_cast<GameObject*>(NativeOf(bootstrap.musicPrefab));
        ASSERT_NE(music, nullptr);
        bool hasPlayer = false;
        for (int c = 0; c < music->GetComponentCount(); ++c)
            if (auto* behaviour = dynamic_cast<DurnexBehaviour*>(music->GetComponentAtIndex(c)))
                hasPlayer = hasPlayer || ClassNameOf(*behaviour) == "MusicPlayer";
        EXPECT_TRUE(hasPlayer);
        // Its wake cloned the managers and the area's setup prefab from the resources.
        std::set<std::string> names;
        for (GameObject* gameObject : scene.gameObjects)
            names.insert(gameObject->GetName());
        for (const Durnex::Ref<OrvelEngine::Object>& slot : slots)
            if (auto* prefab = dynamic_cast<GameObject*>(NativeOf(slot)))
            {
                EXPECT_EQ(names.count(std::string(prefab->GetName()) + N::kCloneSuffix), 1u) << prefab->GetName();
            }
        if (const char* setup = SceneBootstrap::SetupResourceFor(area.c_str()))
        {
            EXPECT_EQ(names.count(std::string(setup) + N::kCloneSuffix), 1u) << setup;
        }

        // The effects the code spawns by name are pooled in every level.
        std::vector<EffectPool*> pools = All<EffectPool>(scene, "EffectPool");
        ASSERT_EQ(pools.size(), 1u);
        std::set<std::string> effects;
        if (pools.front()->entries.Get() != nullptr)
            for (const Durnex::Ref<EffectPoolEntry>& entry : *pools.front()->entries)
                if (entry.Get() != nullptr && entry->name.Get() != nullptr)
                {
                    effects.insert(Durnex::StringToUtf8(entry->name));
                    EXPECT_GT(entry->poolSize, 0) << Durnex::StringToUtf8(entry->name);
                    EXPECT_NE(NativeOf(entry->prefab), nullptr) << Durnex::StringToUtf8(entry->name);
                }
        for (const char* effect : {N::kCoinCollectEffect, N::kKeyCollectEffect, N::kHeroHurtEffect, N::kHitSparkEffect, N::kBlastEffect})
            EXPECT_EQ(effects.count(effect), 1u) << "effect " << effect;
        // And so is every effect the level's objects name in their fields.
        auto pooled = [&](const Durnex::Ref<System::String>& name, const char* owner) {
            if (name.Get() != nullptr && name->get_Length() > 0)
            {
                EXPECT_EQ(effects.count(Durnex::StringToUtf8(name)), 1u) << owner << " names " << Durnex::StringToUtf8(name);
            }
        };
        for (HitPoints* hitPoints : All<HitPoints>(scene, "HitPoints"))
        {
            pooled(hitPoints->hitEffect, "HitPoints");
            pooled(hitPoints->deathEffect, "HitPoints");
        }
        for (BallisticProjectile* projectile : All<BallisticProjectile>(scene, "BallisticProjectile"))
            pooled(projectile->detonateEffect, "BallisticProjectile");
        for (HomingShot* shot : All<HomingShot>(scene, "HomingShot"))
            pooled(shot->hitEffect, "HomingShot");

        // The area's music and the displays of the collectibles the level places.
        EXPECT_NE(dynamic_cast<AudioClip*>(LoadResource(MusicPlayer::MusicResourceFor(area, number), "AudioClip")), nullptr)
            << MusicPlayer::MusicResourceFor(area, number);
        // The final area's HUD has no row of found items (a collected one
        // would have no icon to show it), so its levels place none.
        const std::vector<NumberedCollectible*> placed = All<NumberedCollectible>(scene, "NumberedCollectible");
        if (area == N::kFinalArea)
        {
            EXPECT_TRUE(placed.empty()) << scene.name << " places " << placed.size() << " numbered collectibles";
        }
        for (NumberedCollectible* collectible : placed)
        {
            ++collectibles;
            // The item number as the collectible reads it from its object's name.
            const std::string path = std::string(N::kItemPrefabPrefix) + area + N::kItemPrefabLevelSeparator +
                                     std::to_string(number) + "_" + std::to_string(collectible->ParseIndex());
            EXPECT_NE(dynamic_cast<GameObject*>(LoadResource(path, "GameObject")), nullptr) << path;
        }
    });
    if (collectibles == 0)
        NotInThisBundle("a NumberedCollectible in a level");
    EXPECT_GE(levels, 1);
}

TEST_F(GameBundleData, AnimatedObjectsCarryTheAnimationsTheirScriptsPlay)
{
    // The script class next to an animator, and the names it plays.
    const std::map<std::string, std::vector<const char*>> played = {
        {"PlayerAnimationDriver",
         {N::kIdleAnimation, N::kSprintAnimation, N::kFallAnimation, N::kJumpInput, N::kAirJumpAnimation, N::kStrikeAnimation,
          N::kShootInput, N::kDeathAnimation}},
        {"PatternBoss", {N::kBossWalkAnimation, N::kBossHoverAnimation, N::kBossRecoverAnimation}},
        {"HoppingShooter", {N::kHopperHopAnimation, N::kHopperFireAnimation, N::kHopperAimAnimation}},
        {"BomberFlyer", {N::kBomberFlyAnimation, N::kBomberFlyBackAnimation, N::kBomberSweepTurnAnimation}},
        {"JumpingAttacker", {N::kIdleAnimation, N::kReadyAnimation, N::kAttackAnimation}},
        {"MeleeWalker", {N::kIdleAnimation, N::kReadyAnimation, N::kAttackAnimation, N::kAttack2Animation, N::kAttack3Animation}},
        {"ChargingWalker", {N::kIdleAnimation, N::kReadyAnimation, N::kAttackAnimation, N::kRunAnimation}}};
    std::set<std::string> seen;
    ForEachScene([&](const LoadedScene& scene) {
        for (DurnexBehaviour* behaviour : Scripts(scene, "SpriteAnimator"))
        {
            SpriteAnimator& animator = *InstanceOf<SpriteAnimator>(*behaviour);
            std::set<std::string> names;
            if (animator.animations.Get() != nullptr)
                for (const Durnex::Ref<SpriteFrameAnimation>& animation : *animator.animations)
                {
                    ASSERT_NE(animation.Get(), nullptr) << behaviour->GetGameObject().GetName();
                    ASSERT_NE(animation->name.Get(), nullptr);
                    const std::string name = Durnex::StringToUtf8(animation->name);
                    EXPECT_TRUE(names.insert(name).second) << "two animations named " << name;
                    EXPECT_GT(animation->frames.Get() != nullptr ? animation->frames->Length() : 0, 0) << name;
                }
            GameObject& owner = behaviour->GetGameObject();
            for (int c = 0; c < owner.GetComponentCount(); ++c)
            {
                auto* sibling = dynamic_cast<DurnexBehaviour*>(owner.GetComponentAtIndex(c));
                auto wanted = sibling != nullptr ? played.find(ClassNameOf(*sibling)) : played.end();
                if (wanted == played.end())
                    continue;
                seen.insert(wanted->first);
                for (const char* name : wanted->second)
                    EXPECT_EQ(names.count(name), 1u) << owner.GetName() << " (" << wanted->first << ") lacks " << name;
            }
        }
    });
    EXPECT_EQ(seen.count("PlayerAnimationDriver"), 1u) << "the hero's animations";
    for (const auto& [className, names] : played)
        if (seen.count(className) == 0)
            NotInThisBundle("an animated " + className);
}

TEST_F(GameBundleData, BodiesTracksBossPatternsAndDropListsHoldToTheCode)
{
    ScriptImage game = OpenScriptImage(kGameImageName);
    // Script classes that move their object, and so its collider.
    std::vector<ScriptClass> movers;
    for (const char* name : {"RaycastMover2D", "PhysicsBody2D", "CurveMover", "CurveMoverGroup", "HomingFlyer", "HomingShot",
                             "SeekingShot", "BomberFlyer", "HoppingShooter", "PatternBoss", "TestOscillator"})
        if (ScriptClass klass = FindScriptClassInImage(game, "", name))
            movers.push_back(klass);
    ASSERT_EQ(movers.size(), 11u) << "a mover class was renamed";
    int heroes = 0, movingBodies = 0, tracks = 0, bosses = 0, dropTables = 0;
    ForEachScene([&](const LoadedScene& scene) {
        // The hero's own layer is outside both masks it casts against.
        for (DurnexBehaviour* behaviour : Scripts(scene, "RaycastMover2D"))
        {
            ++heroes;
            RaycastMover2D& mover = *InstanceOf<RaycastMover2D>(*behaviour);
            const int32_t own = 1 << behaviour->GetGameObject().GetLayer();
            EXPECT_EQ(mover.solidMask.m_Mask & own, 0) << behaviour->GetGameObject().GetName();
            EXPECT_EQ(mover.oneWayMask.m_Mask & own, 0) << behaviour->GetGameObject().GetName();
            EXPECT_NE(mover.solidMask.m_Mask, 0) << "it stands on something";
        }
        // Every collider a script moves has a kinematic body.
        for (GameObject* gameObject : scene.gameObjects)
        {
            if (gameObject->FindComponent(Collider2D::kClassID) == nullptr)
                continue;
            bool moved = false;
            for (int c = 0; c < gameObject->GetComponentCount(); ++c)
                if (auto* behaviour = dynamic_cast<DurnexBehaviour*>(gameObject->GetComponentAtIndex(c)))
                    for (ScriptClass mover : movers)
                        moved = moved || (behaviour->GetScriptClass() != nullptr && ScriptClassDerivesFrom(behaviour->GetScriptClass(), mover));
            if (!moved)
                continue;
            ++movingBodies;
            auto* body = static_cast<Rigidbody2D*>(gameObject->FindComponent(Rigidbody2D::kClassID));
            if (body == nullptr)
                ADD_FAILURE() << gameObject->GetName() << " moves its collider without a 2D body";
            else
                EXPECT_TRUE(body->GetIsKinematic()) << gameObject->GetName();
        }
        for (CurveMover* mover : All<CurveMover>(scene, "CurveMover"))
        {
            ++tracks;
            EXPECT_GE(mover->length, 1) << "a track of at least one unit";
        }
        // Each hover attack comes after a stalk and before a dive (the list is walked cyclically).
        for (PatternBoss* boss : All<PatternBoss>(scene, "PatternBoss"))
        {
            ++bosses;
            ASSERT_NE(boss->attackPattern.Get(), nullptr);
            const int32_t length = boss->attackPattern->Length();
            ASSERT_GT(length, 0);
            for (int32_t i = 0; i < length; ++i)
            {
                const auto state = static_cast<BossState>((*boss->attackPattern)[i]);
                if (state != BossState::Spiral && state != BossState::Diagonal && state != BossState::Summon)
                    continue;
                EXPECT_EQ(static_cast<BossState>((*boss->attackPattern)[(i + length - 1) % length]), BossState::Stalk) << "before entry " << i;
                EXPECT_EQ(static_cast<BossState>((*boss->attackPattern)[(i + 1) % length]), BossState::Dive) << "after entry " << i;
            }
        }
        // An owned upgrade switches a drop list for one of the same length, entry for entry set.
        for (DropTable* table : All<DropTable>(scene, "DropTable"))
        {
            ++dropTables;
            const std::pair<const DropTable::Prefabs*, const DropTable::Prefabs*> pairs[] = {
                {&table->listA, &table->listAUpgraded}, {&table->listC, &table->listCUpgraded}, {&table->listD, &table->listDUpgraded}};
            for (const auto& [normal, upgraded] : pairs)
            {
                ASSERT_NE(normal->Get(), nullptr);
                ASSERT_NE(upgraded->Get(), nullptr);
                EXPECT_EQ((*normal)->Length(), (*upgraded)->Length());
                for (const DropTable::Prefabs* list : {normal, upgraded})
                    for (const Durnex::Ref<OrvelEngine::GameObject>& drop : **list)
                        EXPECT_NE(NativeOf(drop), nullptr) << "an empty drop entry";
            }
        }
    });
    EXPECT_GE(heroes, 1);
    EXPECT_GE(movingBodies, 2) << "the hero and the walker at least";
    EXPECT_GE(dropTables, 1);
    // The boss level's moving ledge and its boss.
    EXPECT_GE(tracks, 1) << "a CurveMover track";
    EXPECT_GE(bosses, 1) << "a PatternBoss";
}
// Every clip slot the bundle's objects fill where the game plays a sound:
// the hero's, the coins', the enemies' and the boss's, the shots', the
// moving ledge's, the targets' and the menu navigator's. Each clip loads
// with its scene as a decoded Ogg Vorbis clip of a fraction of a second.
TEST_F(GameBundleData, EveryClipSlotOfTheLevelsAndTheMenuHoldsAShortLoadedClip)
{
    using Ref = Durnex::Ref<OrvelEngine::AudioClip>;
    using Slots = std::vector<std::pair<std::string, Ref>>;
    auto array = [](Slots& slots, const char* name, const Durnex::Ref<Durnex::Array<Ref>>& clips, int32_t count) {
        const int32_t length = clips ? clips->Length() : 0;
        EXPECT_EQ(length, count) << name;
        for (int32_t i = 0; i < length; ++i)
            slots.emplace_back(std::string(name) + "[" + std::to_string(i) + "]", (*clips)[i]);
    };
    const std::map<std::string, std::function<Slots(DurnexBehaviour&)>> classes = {
        {"PlayerController",
         [&](DurnexBehaviour& b) {
             auto* hero = InstanceOf<PlayerController>(b);
             Slots slots = {{"footstepClip", hero->footstepClip}, {"jumpClip", hero->jumpClip},
                            {"doubleJumpClip", hero->doubleJumpClip}, {"landClip", hero->landClip}};
             array(slots, "strikeClips", hero->strikeClips, 3);
             array(slots, "areaClips", hero->areaClips, 1);
             array(slots, "voiceClips", hero->voiceClips, 1);
             return slots;
         }},
        {"PlayerDamage", [](DurnexBehaviour& b) { return Slots{{"hurtClip", InstanceOf<PlayerDamage>(b)->hurtClip}}; }},
        {"CoinPickup", [](DurnexBehaviour& b) { return Slots{{"collectSound", InstanceOf<CoinPickup>(b)->collectSound}}; }},
        {"HitPoints",
         [](DurnexBehaviour& b) {
             auto* points = InstanceOf<HitPoints>(b);
             return Slots{{"hitSound", points->hitSound}, {"deathSound", points->deathSound}};
         }},
        {"BossHitPoints",
         [](DurnexBehaviour& b) {
             auto* points = InstanceOf<HitPoints>(b);
             return Slots{{"hitSound", points->hitSound}, {"deathSound", points->deathSound}};
         }},
        {"ShatterObject",
         [](DurnexBehaviour& b) {
             auto* target = InstanceOf<ShatterObject>(b);
             return Slots{{"sound", target->sound}, {"secondSound", target->secondSound}};
         }},
        {"BallisticProjectile",
         [](DurnexBehaviour& b) {
             auto* shot = InstanceOf<BallisticProjectile>(b);
             return Slots{{"launchSound", shot->launchSound}, {"detonateSound", shot->detonateSound}};
         }},
        {"SeekingShot",
         [](DurnexBehaviour& b) {
             auto* shot = InstanceOf<SeekingShot>(b);
             return Slots{{"launchSound", shot->launchSound}, {"hitSound", shot->hitSound}};
         }},
        {"CurveMover", [](DurnexBehaviour& b) { return Slots{{"travelSound", InstanceOf<CurveMover>(b)->travelSound}}; }},
        {"JumpingAttacker", [](DurnexBehaviour& b) { return Slots{{"leapSound", InstanceOf<JumpingAttacker>(b)->leapSound}}; }},
        {"MeleeWalker", [](DurnexBehaviour& b) { return Slots{{"strikeSound", InstanceOf<MeleeWalker>(b)->strikeSound}}; }},
        {"ChargingWalker", [](DurnexBehaviour& b) { return Slots{{"chargeSound", InstanceOf<ChargingWalker>(b)->chargeSound}}; }},
        {"SceneNavigator",
         [&](DurnexBehaviour& b) {
             auto* navigator = InstanceOf<SceneNavigator>(b);
             Slots slots = {{"clickClip", navigator->clickClip}, {"deniedClip", navigator->deniedClip},
                            {"purchaseClip", navigator->purchaseClip}, {"selectClip", navigator->selectClip}};
             array(slots, "upgradeClips", navigator->upgradeClips, 10);
             return slots;
         }},
    };
    std::set<std::string> seen;
    ForEachScene([&](const LoadedScene& scene) {
        for (const auto& [className, slotsOf] : classes)
            for (DurnexBehaviour* behaviour : Scripts(scene, className.c_str()))
            {
                seen.insert(className);
                for (const auto& [field, reference] : slotsOf(*behaviour))
                {
                    SCOPED_TRACE(className + "::" + field + " on " + behaviour->GetGameObject().GetName());
                    auto* clip = dynamic_cast<AudioClip*>(
                        reference.Get() != nullptr
                            ? FindLiveObject(GetScriptObjectInstanceId(static_cast<System::Object*>(reference.Get())))
                            : nullptr);
                    if (clip == nullptr)
                    {
                        ADD_FAILURE() << "the slot is empty";
                        continue;
                    }
                    EXPECT_EQ(clip->GetLoadState(), AudioClip::kLoaded);
                    EXPECT_EQ(clip->GetType(), kAudioKitSoundTypeOggVorbis);
                    EXPECT_GT(clip->GetLength(), 0.0F);
                    EXPECT_LE(clip->GetLength(), 1.0F);
                }
            }
    });
    for (const auto& entry : classes)
        EXPECT_EQ(seen.count(entry.first), 1U) << "no scene holds a " << entry.first;
}

// A level of each area plays its area's music from the resources (a
// bonus level its third of the grid's); the intro, the menu and the
// ending, where no level's music player stays, their own, a looping clip
// of their scene's file that the music volume plays as it wakes.
TEST_F(GameBundleData, EachKindOfScenePlaysItsMusic)
{
    struct Row
    {
        const char* scene;
        const char* resource; // null: the scene's own clip
    };
    const Row rows[] = {{N::kIntroGuardedScene, N::kFirstAreaMusic}, {"SecondArea_4", N::kSecondAreaMusic},
                        {"ThirdArea_7", N::kThirdAreaMusic},         {"FourthArea_3", N::kFourthAreaMusic},
                        {"FinalArea_5", N::kSecondAreaMusic},        {N::kIntroScene, nullptr},
                        {N::kMainMenuScene, nullptr},                {N::kEndingScene, nullptr}};
    std::string menuClip;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.scene);
        int32_t index = -1;
        for (int32_t i = 0; i < Build().GetSceneCount() && index == -1; ++i)
            if (std::string(Build().GetSceneName(i).c_str()) == row.scene)
                index = i;
        ASSERT_NE(index, -1);
        ASSERT_NO_FATAL_FAILURE(LoadScene(index));
        // A level's bootstrap makes the music object as the level starts; the music player picks its clip then.
        for (int frame = 0; frame < 3; ++frame)
            ASSERT_TRUE(PlayerLoop());
        std::vector<::Object*> sources;
        FindAllObjectsOfClass(AudioSource::kClassID, &sources, true);
        const AudioSource* music = nullptr;
        for (::Object* object : sources)
        {
            // The clone, not the prefab under the level's inactive holder.
            GameObject& owner = static_cast<AudioSource*>(object)->GetGameObject();
            if (std::string(owner.GetName()) == N::kMusicObjectName && owner.IsActiveInHierarchy())
                music = static_cast<AudioSource*>(object);
        }
        ASSERT_NE(music, nullptr) << "no music object";
        ASSERT_NE(music->GetClip(), nullptr);
        if (row.resource != nullptr)
            EXPECT_EQ(music->GetClip(), LoadResource(row.resource, "AudioClip"));
        else
            EXPECT_GE(music->GetClip()->GetLength(), 1.0F) << "a music's length, not a sound's";
        if (std::string(row.scene) == N::kMainMenuScene)
            menuClip = music->GetClip()->GetName();
        else if (std::string(row.scene) == N::kEndingScene)
        {
            EXPECT_NE(std::string(music->GetClip()->GetName()), menuClip) << "the ending's music is its own";
        }
        EXPECT_TRUE(music->GetLoop());
        EXPECT_TRUE(const_cast<AudioSource*>(music)->IsPlaying());
    }
}

// The script component of the class on the object, or null.
DurnexBehaviour* ScriptOn(GameObject& object, const char* className)
{
    for (int c = 0; c < object.GetComponentCount(); ++c)
        if (auto* behaviour = dynamic_cast<DurnexBehaviour*>(object.GetComponentAtIndex(c)))
            if (ClassNameOf(*behaviour) == className)
                return behaviour;
    return nullptr;
}

// Whether the loaded object hangs (at any depth) under the transform.
bool Under(::Object* object, ::Object* root)
{
    auto* gameObject = dynamic_cast<GameObject*>(object);
    auto* top = dynamic_cast<Transform*>(root);
    if (gameObject == nullptr || top == nullptr)
        return false;
    for (Transform* at = gameObject->GetTransform(); at != nullptr; at = at->GetParent())
        if (at == top)
            return true;
    return false;
}

template<class T>
::Object* PanelObject(const Durnex::Ref<T>& panel)
{
    if (panel.Get() == nullptr)
        return nullptr;
    auto* behaviour = dynamic_cast<Component*>(NativeOf(Durnex::Ref<OrvelEngine::Object>(panel.Get())));
    return behaviour != nullptr ? &behaviour->GetGameObject() : nullptr;
}

TEST_F(GameBundleData, EverySceneDrawsFromTheOneSheetOfTheSharedAssets)
{
    // The sheet's texture and its material are stored once, in the shared
    // assets file that stays loaded: every scene's sprite renderers draw
    // with those same two objects, none with a copy of its own scene's. The
    // areas' backdrops alone draw from a flat texture of their opaque
    // colour, with its own opaque material, stored there once as well.
    std::set<int32_t> textures;
    std::set<int32_t> materials;
    std::set<int32_t> flatTextures;
    std::set<int32_t> flatMaterials;
    int32_t renderers = 0;
    ForEachScene([&](const LoadedScene& scene) {
        std::vector<::Object*> found;
        FindAllObjectsOfClass(SpriteRenderer::kClassID, &found, true);
        for (::Object* object : found)
        {
            auto* renderer = static_cast<SpriteRenderer*>(object);
            if (object->IsPersistent() || renderer->GetSprite() == nullptr)
                continue;
            ++renderers;
            ::Object* texture = FindLiveObject(renderer->GetSprite()->GetRenderData().texture.GetInstanceID());
            ASSERT_NE(texture, nullptr) << scene.name;
            EXPECT_TRUE(texture->IsPersistent()) << scene.name << " draws with a sheet of its own file";
            const bool flat = std::string(texture->GetName()).find(" flat") != std::string::npos;
            if (flat)
            {
                EXPECT_STREQ(renderer->GetGameObject().GetName(), "Backdrop") << scene.name;
            }
            (flat ? flatTextures : textures).insert(texture->GetInstanceID());
            // The menus' scripts make renderers of their own, which get their
            // material as they draw. Loaded as a draw loads it: the arena's
            // backdrop is the one level object drawing with its material.
            if (::Object* material = static_cast<Material*>(renderer->GetMaterial(0)))
            {
                EXPECT_TRUE(material->IsPersistent()) << scene.name << " draws with a material of its own file";
                (flat ? flatMaterials : materials).insert(material->GetInstanceID());
            }
        }
    });
    EXPECT_GT(renderers, 100);
    EXPECT_EQ(textures.size(), 1u);
    EXPECT_EQ(materials.size(), 1u);
    // The one backdrop still drawn: the arena's, below the others' reach.
    EXPECT_EQ(flatTextures.size(), 1u);
    EXPECT_EQ(flatMaterials.size(), 1u);
}

TEST_F(GameBundleData, AreaLevelsClearToTheirBackdropWhereverTheCameraCanLook)
{
    // A level of an area with a backdrop clears its camera to the backdrop's
    // colour, in its 8-bit values, and draws no backdrop: the follow rig
    // keeps the view inside the level bounds, and a view centred anywhere
    // in them (five units high, up to 2.4 : 1) lies inside the backdrop's
    // reach. A level whose bounds reach past it draws the quad itself.
    const float reachMinX = GameData::kLevelMinX - 12.0F;
    const float reachMaxX = GameData::kLevelMaxX + 12.0F;
    const float reachMinY = GameData::kLevelMinY - 7.0F;
    const float reachMaxY = GameData::kLevelMaxY + 7.0F;
    auto bytes = [](const ColorRGBA& colour) {
        return std::vector<int>{static_cast<int>(std::lround(colour.r * 255.0F)),
                                static_cast<int>(std::lround(colour.g * 255.0F)),
                                static_cast<int>(std::lround(colour.b * 255.0F))};
    };
    int cleared = 0;
    int drawn = 0;
    ForEachScene([&](const LoadedScene& scene) {
        if (!scene.isLevel)
            return;
        std::string area;
        int32_t number = 0;
        LevelSession::ParseLevelName(scene.name, area, number);
        const char* setup = SceneBootstrap::SetupResourceFor(area.c_str());
        const char* cell = setup == nullptr ? nullptr
                           : std::string(setup) == N::kLevelSetupResource ? "Backdrop"
                                                                          : "FinalBackdrop";
        Camera* camera = nullptr;
        std::vector<Vector3f> corners;
        SpriteRenderer* quad = nullptr;
        for (GameObject* gameObject : scene.gameObjects)
        {
            if (gameObject->GetTag() == kMainCameraTag)
                camera = static_cast<Camera*>(gameObject->FindComponent(Camera::kClassID));
            const std::string name = gameObject->GetName();
            if (name == N::kBoundsMin || name == N::kBoundsMax)
                corners.push_back(gameObject->GetTransform()->GetPosition());
            if (name == "Backdrop")
                quad = static_cast<SpriteRenderer*>(gameObject->FindComponent(SpriteRenderer::kClassID));
        }
        ASSERT_NE(camera, nullptr) << scene.name;
        ASSERT_FALSE(corners.empty()) << scene.name;
        if (cell == nullptr)
        {
            EXPECT_EQ(quad, nullptr) << scene.name;
            return;
        }
        bool inside = true;
        for (const Vector3f& corner : corners)
            inside = inside && corner.x - 12.0F >= reachMinX && corner.x + 12.0F <= reachMaxX &&
                     corner.y - 5.0F >= reachMinY && corner.y + 5.0F <= reachMaxY;
        if (inside)
        {
            ++cleared;
            EXPECT_EQ(quad, nullptr) << scene.name;
            ColorRGBA colour;
            ASSERT_TRUE(LevelSprites::OpaqueColour(cell, colour));
            EXPECT_EQ(bytes(camera->GetBackgroundColor()), bytes(colour)) << scene.name;
            EXPECT_EQ(camera->GetBackgroundColor().r, colour.r) << scene.name;
            EXPECT_EQ(camera->GetBackgroundColor().g, colour.g) << scene.name;
            EXPECT_EQ(camera->GetBackgroundColor().b, colour.b) << scene.name;
        }
        else
        {
            ++drawn;
            EXPECT_NE(quad, nullptr) << scene.name << " shows past its backdrop's reach without the quad";
        }
    });
    EXPECT_GT(cleared, 20);
    // The third area's arena, twenty units down.
    EXPECT_EQ(drawn, 1);
}

TEST_F(GameBundleData, EveryLevelCarriesTheHudAndTheEndScreenItsCompletionNeeds)
{
    int timed = 0;
    int collection = 0;
    int faded = 0;
    ForEachScene([&](const LoadedScene& scene) {
        if (!scene.isLevel)
            return;
        std::vector<HudRoot*> huds = All<HudRoot>(scene, "HudRoot");
        ASSERT_EQ(huds.size(), 1u);
        HudRoot& hud = *huds.front();
        const Durnex::Ref<OrvelEngine::GameObject> slots[] = {
            hud.spawnPrefab, hud.sharedPrefab, hud.hitPointIconPrefab, hud.hitPointSlotPrefab, hud.shieldIconPrefab,
            hud.chargeIconPrefab, hud.chargeSlotPrefab, hud.carriedItemIconPrefab, hud.itemFoundIconPrefab, hud.itemSlotPrefab,
            hud.secretSlotPrefab, hud.secretFoundIconPrefab, hud.counterPrefabRight, hud.counterPrefabLeft, hud.cornerPrefab,
            hud.firstAreaTopPrefab, hud.firstAreaCornerPrefab, hud.centerPrefab, hud.columnItem1, hud.columnItem2,
            hud.columnItem3, hud.columnItem4, hud.columnRoot, hud.columnHeader, hud.pairUpper, hud.pairLower, hud.pairRoot,
            hud.overlayPrefabA, hud.overlayPrefabB, hud.overlayCornerPrefab};
        for (size_t i = 0; i < sizeof(slots) / sizeof(slots[0]); ++i)
            EXPECT_NE(dynamic_cast<GameObject*>(NativeOf(slots[i])), nullptr) << "HUD slot " << i;
        // The hit points are icons the HUD can switch off, the coin count a
        // text in the bundle's font that follows the coins.
        if (auto* icon = dynamic_cast<GameObject*>(NativeOf(hud.hitPointIconPrefab)))
        {
            bool drawn = false;
            for (int c = 0; c < icon->GetTransform()->GetChildrenCount(); ++c)
                if (Transform* child = icon->GetTransform()->GetChild(c))
                    drawn = drawn || child->GetGameObject().FindComponent(SpriteRenderer::kClassID) != nullptr;
            EXPECT_TRUE(drawn) << "the hit-point icon draws nothing";
        }
        if (auto* number = dynamic_cast<GameObject*>(NativeOf(hud.counterPrefabRight)))
        {
            EXPECT_NE(ScriptOn(*number, "TotalCoinsLabel"), nullptr);
            DurnexBehaviour* text = ScriptOn(*number, "BitmapText");
            ASSERT_NE(text, nullptr) << "the coin count has no kit text";
            EXPECT_NE(InstanceOf<BitmapText>(*text)->sceneFontAsset.Get(), nullptr) << "the coin count has no font";
        }

        // The level's completion: the timed levels rate the time, the boss
        // level ends by its fader, the others show what was collected.
        const bool timer = !Scripts(scene, "LevelTimer").empty();
        const bool fader = !Scripts(scene, "ScreenFader").empty();
        std::vector<TimeResultsScreen*> times = All<TimeResultsScreen>(scene, "TimeResultsScreen");
        std::vector<CollectionResultsScreen*> collections = All<CollectionResultsScreen>(scene, "CollectionResultsScreen");
        EXPECT_EQ(times.size(), timer ? 1u : 0u);
        EXPECT_EQ(collections.size(), timer || fader ? 0u : 1u);
        faded += fader ? 1 : 0;
        // Woken with the scene, each screen found its anchors and built its
        // panels under the HUD's UI root, out of view.
        ::Object* uiRoot = NativeOf(Durnex::Ref<OrvelEngine::Object>(hud.uiRoot.Get()));
        ASSERT_NE(uiRoot, nullptr) << "the HUD made no UI root";
        for (TimeResultsScreen* screen : times)
        {
            ++timed;
            for (int32_t k = 0; k < 3; ++k)
                EXPECT_NE(NativeOf(Durnex::Ref<OrvelEngine::Object>((*screen->starAnchors)[k].Get())), nullptr) << "star " << k;
            for (::Object* panel : {PanelObject(screen->resultsPanel), PanelObject(screen->backdropPanel),
                                    PanelObject(screen->buttonBarPanel), PanelObject(screen->timeUpPanel)})
                EXPECT_TRUE(Under(panel, uiRoot)) << "a time results panel is missing or outside the UI root";
        }
        for (CollectionResultsScreen* screen : collections)
        {
            ++collection;
            for (int32_t i = 0; i < 3; ++i)
                EXPECT_NE(NativeOf(Durnex::Ref<OrvelEngine::Object>((*screen->itemModels)[i].Get())), nullptr) << "item " << i;
            for (::Object* panel : {PanelObject(screen->resultsPanel), PanelObject(screen->backdropPanel),
                                    PanelObject(screen->anchoredPanel), PanelObject(screen->buttonBarPanel),
                                    PanelObject(screen->hintPanel)})
                EXPECT_TRUE(Under(panel, uiRoot)) << "a collection results panel is missing or outside the UI root";
        }
    });
    EXPECT_EQ(timed, 1) << "FirstArea_2";
    EXPECT_GE(collection, 1) << "FirstArea_1";
    EXPECT_EQ(faded, 1) << "the boss level";
}
} // namespace

// The shop's ten upgrades under player-facing names with a line each saying
// what they do, never their preference keys; every view asks the price the
// shop takes, and the levels' coins pay for them: the first area's for one,
// all the levels' together for all ten.
TEST_F(GameBundleData, TheShopNamesAndDescribesItsUpgradesAndTheLevelsPayForThem)
{
    constexpr int32_t kPrice = 1500;
    auto texts = [](GameObject& root) {
        std::vector<std::string> found;
        std::vector<Transform*> open = {root.GetTransform()};
        while (!open.empty())
        {
            Transform* at = open.back();
            open.pop_back();
            if (DurnexBehaviour* text = ScriptOn(at->GetGameObject(), "BitmapText"))
            {
                // As the scene gives it; the text takes it over when it wakes.
                BitmapText& label = *InstanceOf<BitmapText>(*text);
                found.push_back(label.sceneText.Get() != nullptr ? Durnex::StringToUtf8(label.sceneText)
                                                                 : std::string(label.text.begin(), label.text.end()));
            }
            for (int c = 0; c < at->GetChildrenCount(); ++c)
                open.push_back(at->GetChild(c));
        }
        return found;
    };
    int views = 0;
    int32_t firstAreaPay = 0;
    int32_t allPay = 0;
    ForEachScene([&](const LoadedScene& scene) {
        for (GameObject* object : scene.gameObjects)
        {
            const std::string name = object->GetName();
            const std::string prefix = "UpgradeViewPrefab_";
            if (name.compare(0, prefix.size(), prefix) != 0)
                continue;
            ++views;
            const int32_t index = std::stoi(name.substr(prefix.size()));
            const std::string key = Durnex::StringToUtf8(UpgradeShopItem::UpgradeKey(index));
            const std::vector<std::string> shown = texts(*object);
            SCOPED_TRACE(name);
            ASSERT_GE(shown.size(), 3u) << "a name, a description and the price at least";
            EXPECT_EQ(std::count(shown.begin(), shown.end(), "Price " + std::to_string(kPrice) + " coins"), 1);
            for (const std::string& text : shown)
            {
                EXPECT_EQ(text.find(key), std::string::npos) << "the key " << key << " shows in " << text;
                EXPECT_EQ(text.find("Upgrade"), std::string::npos) << text;
            }
            EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const std::string& text) {
                return std::count(text.begin(), text.end(), ' ') >= 3 && text.find("coins") == std::string::npos;
            })) << "a line saying what the upgrade does";
            if (DurnexBehaviour* item = ScriptOn(*object, "UpgradeShopItem"))
            {
                EXPECT_EQ(InstanceOf<UpgradeShopItem>(*item)->price, kPrice);
            }
        }
        if (!scene.isLevel)
            return;
        int32_t pay = 0;
        for (CoinPickup* coin : All<CoinPickup>(scene, "CoinPickup"))
            pay += coin->coinValue;
        allPay += pay;
        if (scene.name.rfind("FirstArea_", 0) == 0)
            firstAreaPay += pay;
    });
    if (views == 0)
        NotInThisBundle("the shop's purchase views");
    EXPECT_EQ(views, 10);
    EXPECT_GE(firstAreaPay, kPrice) << "the first area's coins buy one upgrade";
    EXPECT_GE(allPay, 10 * kPrice) << "all the levels' coins buy the ten";
}

namespace
{
// Maps the loaded objects back to references as the file being written
// back names them: its own objects by file id 0, those of the files it
// refers to by their place in its list of other files.
class GameBundleWriteBackMapper : public PersistentReferenceMapper
{
public:
    GameBundleWriteBackMapper(PersistentManager& manager, int fileIndex, const std::vector<int>& externalIndices)
        : m_Manager(manager), m_FileIndex(fileIndex), m_ExternalIndices(externalIndices)
    {
    }
    PersistentReference InstanceIdToReference(int32_t instanceId) override
    {
        PersistentReference reference;
        int fileIndex = -1;
        int32_t pathId = 0;
        m_Manager.Lock();
        const bool known = m_Manager.GetInstanceIdRemapper().InstanceIdToFileAndPathId(instanceId, fileIndex, pathId);
        m_Manager.Unlock();
        if (!known)
            return reference;
        if (fileIndex == m_FileIndex)
        {
            reference.m_PathID = pathId;
            return reference;
        }
        for (size_t i = 0; i < m_ExternalIndices.size(); ++i)
        {
            if (m_ExternalIndices[i] == fileIndex)
            {
                reference.m_FileID = static_cast<int32_t>(i + 1);
                reference.m_PathID = pathId;
                break;
            }
        }
        return reference;
    }
    int32_t ReferenceToInstanceId(const PersistentReference&) override { return 0; }

private:
    PersistentManager& m_Manager;
    int m_FileIndex;
    std::vector<int> m_ExternalIndices;
};
} // namespace

// Every engine object of every scene file, loaded through the persistent
// manager, writes back the very bytes it was read from: the streamed form of
// each class is what the written files hold. Script components and the
// global managers are left out (their loading may change their fields).
TEST_F(GameBundleData, EachEngineObjectOfTheScenesWritesBackTheBytesItWasReadFrom)
{
    PersistentManager& manager = *PersistentManagerInstance();
    size_t compared = 0;
    std::map<std::string, size_t> comparedClasses;
    const int32_t count = Build().GetSceneCount();
    for (int32_t index = 0; index < count; ++index)
    {
        const std::string levelFile = LevelFileForIndex(index);
        SCOPED_TRACE(levelFile);
        std::vector<TestSupport::FileObjectBytes> objects;
        std::vector<int> externalIndices;
        ASSERT_TRUE(TestSupport::ReadFileObjectBytes(manager, levelFile, objects, externalIndices));
        GameBundleWriteBackMapper mapper(manager, manager.PathToIndex(levelFile, false), externalIndices);
        for (const TestSupport::FileObjectBytes& entry : objects)
        {
            if (IsClassDerivedFrom(entry.classId, DurnexBehaviour::kClassID) ||
                IsClassDerivedFrom(entry.classId, GlobalGameManager::kClassID))
                continue;
            ::Object* object = manager.LoadObject(manager.InstanceIdFromPathAndPathId(levelFile, entry.pathId));
            ASSERT_NE(object, nullptr) << "path id " << entry.pathId;
            PersistentReferenceMapper* previous = GetPersistentReferenceMapper();
            SetPersistentReferenceMapper(&mapper);
            const std::vector<uint8_t> written = WriteObjectBody(*object);
            SetPersistentReferenceMapper(previous);
            EXPECT_EQ(written, entry.bytes) << std::string(object->GetClassName()) << " at path id " << entry.pathId;
            ++compared;
            ++comparedClasses[std::string(object->GetClassName())];
        }
    }
    EXPECT_GT(compared, 100u);
    // Classes with vectors, rotations, rectangles, colours, boxes and layer masks among their fields.
    for (const char* name : {"Transform", "Camera", "Sprite", "SpriteRenderer", "MeshRenderer", "BoxCollider",
                             "BoxCollider2D", "RenderSettings"})
        EXPECT_GT(comparedClasses[name], 0u) << name << " is among the classes compared";
}
