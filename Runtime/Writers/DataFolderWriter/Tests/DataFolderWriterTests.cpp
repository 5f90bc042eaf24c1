// The data-folder writer: the written folder read back through the player's
// PersistentManager gives the global managers with the described scenes and
// resource paths, each scene's game objects, each scene's shared assets with
// their PreloadData, and the built-in resource file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <algorithm>
#include <map>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/TestSupport/FileSizeLimit.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexClasses.h"
#include "Runtime/Durnex/DurnexManager.h"
#include "Runtime/Graphics/GraphicsClasses.h"
#include "Runtime/Persistence/TestSupport/GlobalManagersFileFixture.h"
#include "Runtime/Shaders/ShadersClasses.h"
#include "Runtime/Streaming/BuildSettings.h"
#include "Runtime/Streaming/BuiltinResourceRows.h"
#include "Runtime/Streaming/ResourceManager.h"
#include "Runtime/Streaming/StreamingClasses.h"
#include "Runtime/Text/TextClasses.h"
#include "Runtime/Writers/DataFolderWriter/DataFolderWriter.h"

namespace DataFolderWriterTests
{
namespace
{
// Tests write a small described data folder into the fixture's temporary directory, open it by
// bare file names through a persistent manager and compare what comes back with that same
// description. SetUp has to come first: the writer needs registered classes to make objects, and
// the manager needs the base directory to find the files. Description supplies the input that
// tests use as it is or alter, and StoredClasses lists a file's contents by path id without going
// through the objects themselves. The later tests turn to failure: a missing folder, a file that
// outgrows its limit, and descriptions naming things that cannot be made.
void RegisterWrittenSceneClasses()
{
    GameObject::RegisterClassCallbacks();
    Component::RegisterClassCallbacks();
    Transform::RegisterClassCallbacks();
    Behaviour::RegisterClassCallbacks();
    NamedObject::RegisterClassCallbacks();
}

// GoogleTest builds a new fixture for each test, so files written by one test are not input to the
// next. The folder and the manager pointer are members of the base fixture.
class DataFolderWriterTest : public GlobalManagersFileFixture
{
protected:
    DataFolderWriterTest() : GlobalManagersFileFixture("data-folder-writer") {}

    // The real classes of the managers the writer fills (and of the
    // built-in rows, two of which are managers); stand-ins for the others.
    void SetUp() override
    {
        StartEngine({kScriptMapperSlot, kDurnexManagerSlot, kBuildSettingsSlot, kResourceManagerSlot},
                    {&RegisterWrittenSceneClasses, &RegisterDurnexClasses, &RegisterShadersClasses, &RegisterGraphicsClasses,
                     &RegisterTextClasses, &RegisterStreamingClasses});
        // Lets the tests name files as the player does: "level0" is looked up inside the test's
        // folder, the same folder WriteDataFolder is given by path.
        SetBaseDirectory(m_Folder.Path());
        m_Manager = CreatePathNamePersistentManager();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use the
        // manager without checking it again.
        ASSERT_NE(m_Manager, nullptr);
    }

    // Other tests lean on the shape of this data. Names are unique within a scene, no parent has
    // more than one child, and the second scene has no shared assets; changing any of these means
    // revisiting the checks that count children, objects or stored entries.
    static DataFolderDescription Description()
    {
        DataFolderDescription description;
        DataFolderScene first;
        first.path = "Assets/Intro.scene";
        first.gameObjects = {{"Camera", -1, Vector3f(0.0f, 1.0f, -10.0f), {}, true}};
        first.sharedAssets = {{"TextAsset", "Credits"}};
        DataFolderScene second;
        second.path = "Assets/Forest.scene";
        // A parent is an index into this same list: Tree's 0 is Ground and Leaf's 1 is Tree, which
        // gives a chain three deep. Tree is inactive so that the active flag is tested with both
        // values.
        second.gameObjects = {
            {"Ground", -1, Vector3f(1.0f, 0.0f, 0.0f), {}, true},
            {"Tree", 0, Vector3f(2.0f, 3.0f, 0.0f), {}, false},
            {"Leaf", 1, Vector3f(0.0f, 0.5f, 0.0f), {"MeshFilter"}, true},
        };
        DataFolderScene third;
        third.path = "Assets/Cave.scene";
        third.gameObjects = {{"Rock", -1, Vector3f(0.0f, 0.0f, 4.0f), {}, true}};
        third.sharedAssets = {{"TextAsset", "Echo"}, {"TextAsset", "Drip"}};
        description.scenes = {first, second, third};
        // One resource is of a named class and one a bare EditorExtension, which does not give
        // back the name "Hero" when read.
        description.resources = {{"levelsetup", {"TextAsset", "LevelSetup"}}, {"hero", {"EditorExtension", "Hero"}}};
        return description;
    }

    // Maps each path id in a file to its class. The map is ordered, so begin() is the lowest id,
    // and two entries with the same id would collapse into one and show up as a wrong size.
    std::map<int32_t, ClassID> StoredClasses(const std::string& path)
    {
        std::vector<PersistentObjectLoader::LoadableObject> stored;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns one. After a failure the caller still gets a map, possibly
        // empty.
        EXPECT_TRUE(m_Manager->ListLoadableObjects(path.c_str(), stored)) << path;
        std::map<int32_t, ClassID> classOfPathId;
        for (const PersistentObjectLoader::LoadableObject& object : stored)
            classOfPathId[object.localId] = object.classId;
        return classOfPathId;
    }
};

TEST_F(DataFolderWriterTest, GlobalManagersHoldTheScenesAndTheResourcePaths)
{
    ASSERT_TRUE(WriteDataFolder(m_Folder.Path(), Description()));
    ASSERT_EQ(PlayerLoadGlobalManagers(kGlobalManagersPath), "");

    const BuildSettings* settings = BuildSettingsInstance();
    ASSERT_NE(settings, nullptr);
    // Ties the live manager to the object stored under its slot's local id, so an instance that
    // did not come from that place in the file would not pass.
    EXPECT_EQ(settings->GetInstanceID(), IdInFile(LocalIdOfSlot(kBuildSettingsSlot)));
    const std::vector<EngineString> levels = {"Assets/Intro.scene", "Assets/Forest.scene", "Assets/Cave.scene"};
    // Compares order as well as content, since a scene's index is its position in this list.
    EXPECT_EQ(settings->GetLevels(), levels);
    // The lookup takes the bare scene name and ignores case: "cave" finds "Assets/Cave.scene", the
    // third entry, so index 2.
    EXPECT_EQ(settings->GetSceneIndexByName("cave"), 2);
    // Stamped with this engine's version, so the player treats it as current data.
    EXPECT_STREQ(settings->GetVersion().c_str(), kDataBehaviourVersionString);
    EXPECT_EQ(static_cast<uint32_t>(settings->GetVersionNumber()), VersionStringToNumber(kDataBehaviourVersionString));

    const ResourceManager* resources = ResourceManagerInstance();
    ASSERT_NE(resources, nullptr);
    EXPECT_EQ(resources->GetInstanceID(), IdInFile(LocalIdOfSlot(kResourceManagerSlot)));
    // The first path is asked for as "LevelSetup" although the description stores "levelsetup",
    // which shows that the lookup ignores case.
    const struct
    {
        const char* path;
        ClassID classId;
        const char* name;
    } kResources[] = {{"LevelSetup", ClassNameToId("TextAsset"), "LevelSetup"}, {"hero", EditorExtension::kClassID, ""}};
    for (const auto& expected : kResources)
    {
        SCOPED_TRACE(expected.path);
        const ResourceManager::PathRange range = resources->FindPathRange(expected.path);
        // An empty range must stop the test here, since the lines below dereference its first
        // iterator.
        ASSERT_NE(range.first, range.second);
        // The container can hold several assets under one path; stepping once from the first entry
        // to the end proves there is exactly one.
        EXPECT_EQ(std::next(range.first), range.second);
        Object* asset = ObjectFromInstanceId(range.first->second.GetInstanceID());
        ASSERT_NE(asset, nullptr);
        EXPECT_EQ(asset->GetClassID(), expected.classId);
        EXPECT_TRUE(asset->IsPersistent());
        EXPECT_STREQ(asset->GetName(), expected.name);
    }
    // Together with the two lookups above, this shows that the writer added no further paths.
    EXPECT_EQ(resources->GetContainer().size(), 2u);
}

TEST_F(DataFolderWriterTest, AGlobalManagerPreparedBeforeWritingIsReadBackAsPrepared)
{
    DataFolderDescription description = Description();
    std::vector<ClassID> prepared;
    // Captures the local list by reference, which holds because the callback runs during the
    // WriteDataFolder call below, while the list is alive.
    description.prepareGlobalManager = [&prepared](Object& manager) {
        prepared.push_back(manager.GetClassID());
        // The callback receives managers of different classes as plain Objects, so the class id
        // has to be checked before the cast.
        if (manager.GetClassID() == DurnexManager::kClassID)
            static_cast<DurnexManager&>(manager).GetAssemblyNames().push_back("Game.dll");
    };
    ASSERT_TRUE(WriteDataFolder(m_Folder.Path(), description));
    EXPECT_EQ(std::count(prepared.begin(), prepared.end(), DurnexManager::kClassID), 1) << "each manager once";
    EXPECT_EQ(std::count(prepared.begin(), prepared.end(), BuildSettings::kClassID), 1);
    ASSERT_EQ(PlayerLoadGlobalManagers(kGlobalManagersPath), "");
    const DurnexManager* scripts = dynamic_cast<const DurnexManager*>(ManagerSlotAt(kDurnexManagerSlot));
    ASSERT_NE(scripts, nullptr);
    // Equality with a one-element list also shows that the manager's defaults contribute no
    // assembly names of their own.
    EXPECT_EQ(scripts->GetAssemblyNames(), (std::vector<EngineString>{"Game.dll"}));
}

TEST_F(DataFolderWriterTest, EachSceneFileLoadsItsGameObjectsWithTheirTransforms)
{
    const DataFolderDescription description = Description();
    ASSERT_TRUE(WriteDataFolder(m_Folder.Path(), description));
    // The first scene lives beside the global managers, the others in "level%d".
    const char* const kSceneFiles[] = {"mainData", "level0", "level1"};
    // The index walks the scenes and the file names side by side, so a fourth scene in Description
    // would need a fourth name. Scene files lag by one, scene 2 being "level1", while
    // shared-assets files use the scene index itself.
    for (size_t index = 0; index < description.scenes.size(); ++index)
    {
        SCOPED_TRACE(kSceneFiles[index]);
        const DataFolderScene& scene = description.scenes[index];
        // Keyed by name so that the check does not depend on the order of objects in the file. Two
        // game objects with one name would overwrite each other and fail the size check below.
        std::map<std::string, GameObject*> loaded;
        for (const auto& [pathId, classId] : StoredClasses(kSceneFiles[index]))
        {
            // Transforms and other components are stored in the same file, and "mainData" holds
            // the global managers too.
            if (classId != GameObject::kClassID)
                continue;
            GameObject* gameObject =
                dynamic_cast<GameObject*>(ObjectFromInstanceId(m_Manager->InstanceIdFromPathAndPathId(kSceneFiles[index], pathId)));
            ASSERT_NE(gameObject, nullptr) << pathId;
            loaded[gameObject->GetName()] = gameObject;
        }
        ASSERT_EQ(loaded.size(), scene.gameObjects.size());
        for (const DataFolderGameObject& expected : scene.gameObjects)
        {
            SCOPED_TRACE(expected.name);
            // Indexing the map inserts a null for a name that was not loaded, hence the null check
            // that follows.
            GameObject* gameObject = loaded[expected.name];
            ASSERT_NE(gameObject, nullptr);
            EXPECT_EQ(gameObject->IsActive(), expected.active);
            // The transform counts as a component and sits at index 0, so Leaf with its MeshFilter
            // has 2 and the described components start at index 1.
            EXPECT_EQ(gameObject->GetComponentCount(), static_cast<int>(1 + expected.components.size()));
            for (size_t i = 0; i < expected.components.size(); ++i)
            {
                Component* component = gameObject->GetComponentAtIndex(static_cast<int>(i + 1));
                ASSERT_NE(component, nullptr);
                EXPECT_EQ(component->GetClassID(), ClassNameToId(expected.components[i].c_str()));
            }
            Transform* transform = gameObject->GetTransform();
            ASSERT_NE(transform, nullptr);
            // Checks the link back from the transform, as the one from the game object was
            // followed just above.
            EXPECT_EQ(transform->GetGameObjectPtr(), gameObject);
            EXPECT_EQ(transform->GetLocalPosition(), expected.localPosition);
            Transform* parent = transform->GetParent();
            if (expected.parent == -1)
            {
                EXPECT_EQ(parent, nullptr);
            }
            else
            {
                ASSERT_NE(parent, nullptr);
                // One side is a std::string, so the characters are compared and not two pointers.
                EXPECT_EQ(parent->GetGameObject().GetName(), scene.gameObjects[static_cast<size_t>(expected.parent)].name);
                // Holds because each parent in Description has a single child; a second child
                // under Ground would need another expected count.
                EXPECT_EQ(parent->GetChildrenCount(), 1);
            }
        }
    }
}

TEST_F(DataFolderWriterTest, EachScenesSharedAssetsStartWithItsPreloadData)
{
    const DataFolderDescription description = Description();
    ASSERT_TRUE(WriteDataFolder(m_Folder.Path(), description));
    for (size_t index = 0; index < description.scenes.size(); ++index)
    {
        const std::string file = SharedAssetsFileName(static_cast<int>(index));
        SCOPED_TRACE(file);
        const std::map<int32_t, ClassID> stored = StoredClasses(file);
        // The extra entry is the PreloadData, so the three files hold 2, 1 and 3 objects; a scene
        // without shared assets still gets a file.
        ASSERT_EQ(stored.size(), 1 + description.scenes[index].sharedAssets.size());
        EXPECT_EQ(stored.begin()->first, 1);
        const ClassID preloadData = ClassNameToId("PreloadData");
        ASSERT_NE(preloadData, -1);
        EXPECT_EQ(stored.begin()->second, preloadData);
        Object* preload = ObjectFromInstanceId(m_Manager->InstanceIdFromPathAndPathId(file, 1));
        ASSERT_NE(preload, nullptr);
        EXPECT_EQ(preload->GetClassID(), preloadData);
        // Assets follow the PreloadData at path id 1 in the described order: in the third file
        // Echo is 2 and Drip is 3.
        int32_t pathId = 2;
        for (const DataFolderAsset& asset : description.scenes[index].sharedAssets)
        {
            Object* object = ObjectFromInstanceId(m_Manager->InstanceIdFromPathAndPathId(file, pathId++));
            ASSERT_NE(object, nullptr) << asset.name;
            EXPECT_EQ(object->GetClassID(), ClassNameToId(asset.className.c_str()));
            EXPECT_EQ(object->GetName(), asset.name);
        }
    }
}

TEST_F(DataFolderWriterTest, TheBuiltinResourceFileHoldsEveryRow)
{
    ASSERT_TRUE(WriteDataFolder(m_Folder.Path(), Description()));
    const std::map<int32_t, ClassID> stored = StoredClasses(kDataFolderBuiltinResourcesName);
    // Equal sizes plus a match for each row below mean the file holds the rows and nothing else.
    // As the map merges equal ids, this also requires the rows' path ids to be distinct.
    EXPECT_EQ(stored.size(), GetBuiltinResourceRows().size());
    for (const BuiltinResourceRow& row : GetBuiltinResourceRows())
    {
        const auto found = stored.find(row.pathId);
        ASSERT_NE(found, stored.end()) << row.name;
        EXPECT_EQ(found->second, ClassNameToId(row.className)) << row.name;
    }
}

// No script runs while this writer writes: the GUI skin's row is still
// written, a script behaviour without its script, and said once.
TEST_F(DataFolderWriterTest, TheSkinRowIsWrittenWithoutItsScriptWhenNoScriptRuns)
{
    const char kSkin[] = "GameSkin/GameSkin.guiskin";
    const auto row = std::find_if(GetBuiltinResourceRows().begin(), GetBuiltinResourceRows().end(),
                                  [&](const BuiltinResourceRow& entry) { return std::string(entry.name) == kSkin; });
    // The row is dereferenced further down for its path id, so a missing row has to end the test
    // here.
    ASSERT_NE(row, GetBuiltinResourceRows().end());
    {
        // The inner block ends this capture before the file is read back, which keeps the writing
        // messages apart from the reading ones checked later.
        TestSupport::LogCapture log;
        ASSERT_TRUE(WriteDataFolder(m_Folder.Path(), Description()));
        // The whole message list is compared, so a repeated warning or an unrelated message would
        // fail as well.
        EXPECT_EQ(log.Messages(), std::vector<std::string>{std::string("The built-in resource ") + kSkin +
                                                           " is written without a script: its script's fields are not known here"});
    }
    const std::map<int32_t, ClassID> stored = StoredClasses(kDataFolderBuiltinResourcesName);
    const auto found = stored.find(row->pathId);
    ASSERT_NE(found, stored.end());
    EXPECT_EQ(found->second, DurnexBehaviour::kClassID);

    // Started before the object is asked for, because loading it is what logs the missing script.
    TestSupport::LogCapture log;
    auto* skin = dynamic_cast<DurnexBehaviour*>(
        ObjectFromInstanceId(m_Manager->InstanceIdFromPathAndPathId(kDataFolderBuiltinResourcesName, row->pathId)));
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->GetScript(), nullptr);
    EXPECT_EQ(skin->GetInstance(), nullptr);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"The referenced script on this Behaviour is missing!"});
}

TEST_F(DataFolderWriterTest, AnUnwritableFolderIsLoggedAndFails)
{
    TestSupport::LogCapture log;
    // Nothing creates this subfolder, so every file fails to open. The writer carries on after the
    // first failure, which is why one call reports them all.
    EXPECT_FALSE(WriteDataFolder(m_Folder.File("no-such-folder"), Description()));
    // Each file that cannot be written says so: the global managers, two
    // further scenes, three shared-assets files and the built-in file.
    EXPECT_EQ(log.Errors().size(), 7u) << ::testing::PrintToString(log.Errors());
}

// Writes the same description twice: once without a limit to learn the file sizes, then under a
// limit that the largest file alone exceeds. This relies on both runs giving files of the same
// size.
TEST_F(DataFolderWriterTest, AFileCutShortByAFullDiskFailsTheFolderAndIsNotLeftBehind)
{
    // The folder's files by size, as written with room enough.
    TestSupport::TempDirectory roomy("data-folder-writer-sizes");
    ASSERT_TRUE(WriteDataFolder(roomy.Path(), Description()));
    const std::vector<std::string> names = {kGlobalManagersPath, "level0", "level1", SharedAssetsFileName(0),
                                            SharedAssetsFileName(1), SharedAssetsFileName(2),
                                            kDataFolderBuiltinResourcesName};
    std::vector<std::pair<off_t, std::string>> sizes;
    for (const std::string& name : names)
    {
        struct stat status;
        ASSERT_EQ(stat(roomy.File(name).c_str(), &status), 0) << name;
        sizes.emplace_back(status.st_size, name);
    }
    // Sorting through reverse iterators puts the largest size first.
    std::sort(sizes.rbegin(), sizes.rend());
    // Must be strictly larger: with a tie for first place, a limit equal to the second size would
    // let both files through and nothing would fail.
    ASSERT_GT(sizes[0].first, sizes[1].first);
    const std::string& largest = sizes[0].second;

    // Room for every file but the largest.
    TestSupport::LogCapture log;
    // Declared outside the block so the result outlives the limit, and started as true so that the
    // check below passes only through the call's own result.
    bool written = true;
    {
        // The limit applies to each file and not to their sum. With sizes 900, 400 and 300 it
        // would be 400: the second file fits exactly and the first is cut off.
        TestSupport::FileSizeLimit limit(static_cast<rlim_t>(sizes[1].first));
        ASSERT_TRUE(limit.IsSet());
        written = WriteDataFolder(m_Folder.Path(), Description());
    }
    EXPECT_FALSE(written);
    const std::string cutPath = m_Folder.File(largest);
    const std::vector<std::string> expected = {"Could not write the serialized file '" + cutPath + "' completely"};
    // Comparing the full list shows that the cut file is the one error and the other files were
    // written without complaint.
    EXPECT_EQ(log.Errors(), expected);
    struct stat status;
    // A non-zero result from stat means the file is gone. The size in the message is printed only
    // on failure, when stat has succeeded and filled the struct.
    EXPECT_NE(stat(cutPath.c_str(), &status), 0) << largest << " is left with " << status.st_size << " bytes";
    // The files that had room read back whole.
    for (size_t i = 1; i < sizes.size(); ++i)
        EXPECT_FALSE(StoredClasses(sizes[i].second).empty()) << sizes[i].second;
}

TEST_F(DataFolderWriterTest, UnknownClassesAndLaterParentsAreLoggedAndLeftOut)
{
    DataFolderDescription description = Description();
    description.scenes[1].gameObjects[0].components = {"NoSuchComponent"};
    description.scenes[2].gameObjects[0].parent = 0; // itself
    description.scenes[1].sharedAssets = {{"NoSuchAsset", "Lost"}};
    // MeshFilter is a registered class, so this tests the check that a transform class derives
    // from Transform, not the check for unknown classes.
    description.scenes[1].gameObjects[1].transformClass = "MeshFilter";
    TestSupport::LogCapture log;
    // Mistakes in the description are logged but do not make the call fail; the result reports
    // files that could not be written.
    ASSERT_TRUE(WriteDataFolder(m_Folder.Path(), description));
    const std::vector<std::string> errors = log.Errors();
    // The order matters: scenes are handled by index, and within the second scene the messages for
    // its game objects come before the one for its shared asset.
    const std::vector<std::string> expected = {
        "The data folder's NoSuchComponent of Ground cannot be made: its class is not registered or abstract",
        "The data folder's transform MeshFilter of Tree is no transform class",
        "The data folder's asset Lost cannot be made: its class is not registered or abstract",
        "The data folder's game object Rock is left a root: its parent 0 is not an earlier game object",
    };
    EXPECT_EQ(errors, expected);
    // With its one asset left out, the file holds just the PreloadData.
    EXPECT_EQ(StoredClasses(SharedAssetsFileName(1)).size(), 1u);
    // A transform of a class that is none is written as a plain one; the
    // game objects after it are written all the same.
    std::map<std::string, GameObject*> forest;
    for (const auto& [pathId, classId] : StoredClasses("level0"))
    {
        if (classId != GameObject::kClassID)
            continue;
        const InstanceID id = m_Manager->InstanceIdFromPathAndPathId("level0", pathId);
        auto* gameObject = dynamic_cast<GameObject*>(ObjectFromInstanceId(id));
        ASSERT_NE(gameObject, nullptr) << pathId;
        forest[gameObject->GetName()] = gameObject;
    }
    ASSERT_EQ(forest.size(), 3u);
    ASSERT_NE(forest["Tree"]->GetTransform(), nullptr);
    EXPECT_EQ(forest["Tree"]->GetTransform()->GetClassID(), Transform::kClassID);
    // The plain replacement transform keeps its place in the hierarchy: it hangs under Ground, and
    // Leaf hangs under it.
    EXPECT_EQ(forest["Tree"]->GetTransform()->GetParent(), forest["Ground"]->GetTransform());
    ASSERT_NE(forest["Leaf"], nullptr);
    ASSERT_NE(forest["Leaf"]->GetTransform(), nullptr);
    EXPECT_EQ(forest["Leaf"]->GetTransform()->GetParent(), forest["Tree"]->GetTransform());
    // The scene's first game object is stored at path id 1 in "level1", so Rock can be fetched
    // without searching.
    GameObject* rock = dynamic_cast<GameObject*>(ObjectFromInstanceId(m_Manager->InstanceIdFromPathAndPathId("level1", 1)));
    ASSERT_NE(rock, nullptr);
    ASSERT_NE(rock->GetTransform(), nullptr);
    // Rock is entry 0 and names parent 0, which is not before it in the list, so it stays a root.
    EXPECT_EQ(rock->GetTransform()->GetParent(), nullptr);
}
} // namespace
} // namespace DataFolderWriterTests
