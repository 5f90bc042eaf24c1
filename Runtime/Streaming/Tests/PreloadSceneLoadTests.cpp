// A scene file (game objects, their transforms and a child hierarchy) loaded
// through the PersistentManager into live objects whose references resolve:
// on demand on the main thread, and by a preload operation on the loading
// thread with integration in the main thread's frames. Both give the same
// scene.
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Serialize/TestSupport/TableReferenceMapper.h"
#include "Runtime/Streaming/TestSupport/FileLoadOperation.h"
#include "Runtime/Streaming/Tests/SceneFilePathIds.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// The fixture scene: Root with children Child and Sibling, Child with
// Grandchild. Each game object is followed by its transform in the file.
struct SceneNode
{
    const char* name;
    int parent; // index into the table, -1 for the root
    float x;
};
const SceneNode kScene[] = {
    {"Root", -1, 1.0f},
    {"Child", 0, 2.0f},
    {"Grandchild", 1, 3.0f},
    {"Sibling", 0, 4.0f},
};

class PersistentSceneLoad : public SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        SetBaseDirectory(m_Folder.Path());
    }
    void TearDown() override
    {
        DestroyPersistentManager();
        ClearBaseDirectory();
        SceneTest::TearDown();
    }

    // Builds the scene at run time and writes it, its references as
    // (this file, path id).
    void WriteScene(const std::vector<std::string>& names)
    {
        std::vector<GameObject*> gameObjects;
        for (const SceneNode& node : kScene)
        {
            GameObject& gameObject = MakeGameObject(node.name, false);
            TransformOf(gameObject).SetLocalPosition(Vector3f(node.x, 0.0f, 0.0f));
            if (node.parent != -1)
                LinkChildRaw(*gameObjects[static_cast<size_t>(node.parent)], gameObject, false);
            gameObject.SetActiveFlagInternal(true);
            gameObjects.push_back(&gameObject);
        }
        std::vector<std::pair<int32_t, PersistentReference>> table;
        for (size_t i = 0; i < gameObjects.size(); ++i)
        {
            table.push_back({gameObjects[i]->GetInstanceID(), PersistentReference{0, GameObjectPathId(i)}});
            table.push_back({TransformOf(*gameObjects[i]).GetInstanceID(), PersistentReference{0, TransformPathId(i)}});
        }
        TableReferenceMapper mapper(table);
        for (const std::string& name : names)
        {
            SerializedFileWriter writer;
            for (size_t i = 0; i < gameObjects.size(); ++i)
            {
                writer.AddObject(GameObjectPathId(i), *gameObjects[i]);
                writer.AddObject(TransformPathId(i), TransformOf(*gameObjects[i]));
            }
            ASSERT_TRUE(writer.WriteFile(m_Folder.File(name)));
        }
    }

    // The loaded hierarchy as text, after checking that every link of it
    // points back the way it should.
    static std::string Describe(GameObject& gameObject)
    {
        std::ostringstream text;
        Transform* transform = gameObject.GetTransform();
        EXPECT_NE(transform, nullptr) << gameObject.GetName();
        if (transform == nullptr)
            return "?";
        EXPECT_GT(gameObject.GetInstanceID(), 0);
        EXPECT_TRUE(gameObject.IsPersistent());
        EXPECT_EQ(FindLiveObject(gameObject.GetInstanceID()), &gameObject);
        EXPECT_EQ(transform->GetGameObjectPtr(), &gameObject);
        text << gameObject.GetName() << "(x=" << transform->GetLocalPosition().x << ", components " << gameObject.GetComponentCount()
             << ")";
        if (transform->GetChildrenCount() > 0)
        {
            text << "[";
            for (int i = 0; i < transform->GetChildrenCount(); ++i)
            {
                Transform* child = transform->GetChild(i);
                EXPECT_NE(child, nullptr);
                if (child == nullptr)
                    continue;
                EXPECT_EQ(child->GetParent(), transform);
                text << (i > 0 ? " " : "") << Describe(child->GetGameObject());
            }
            text << "]";
        }
        return text.str();
    }

    GameObject* LoadedRoot(const std::string& path)
    {
        const InstanceID id = PersistentManagerInstance()->InstanceIdFromPathAndPathId(path, GameObjectPathId(0));
        return PPtr<GameObject>::Dereference(id);
    }

    TestSupport::TempDirectory m_Folder{"persistent-scene"};
};

const char* const kExpectedScene =
    "Root(x=1, components 1)[Child(x=2, components 1)[Grandchild(x=3, components 1)] Sibling(x=4, components 1)]";
} // namespace

TEST_F(PersistentSceneLoad, ASceneFileLoadsTheSameOnTheMainThreadAndThroughTheLoadingThread)
{
    WriteScene({"onMain.assets", "threaded.assets"});
    PersistentManager* manager = CreatePathNamePersistentManager();
    ASSERT_NE(manager, nullptr);
    TestSupport::LogCapture log;

    // On demand: the root loads, and every reference loads its object as it is followed.
    GameObject* mainRoot = LoadedRoot("onMain.assets");
    ASSERT_NE(mainRoot, nullptr);
    const std::string onMain = Describe(*mainRoot);

    // On the loading thread: the whole file is read there and integrated
    // by the main thread's frames.
    {
        PreloadManager preload;
        // The first frame starts the thread; integration waits for its read.
        EXPECT_GT(TestSupport::LoadFileThroughPreloadManager(preload, "threaded.assets", false), 1);
    }
    EXPECT_FALSE(manager->HasPendingIntegration());
    for (size_t i = 0; i < std::size(kScene); ++i)
    {
        EXPECT_NE(FindLiveObject(manager->InstanceIdFromPathAndPathId("threaded.assets", GameObjectPathId(i))), nullptr)
            << "integrated before anything asked: " << kScene[i].name;
    }
    GameObject* threadedRoot = LoadedRoot("threaded.assets");
    ASSERT_NE(threadedRoot, nullptr);
    EXPECT_NE(threadedRoot, mainRoot);
    const std::string threaded = Describe(*threadedRoot);

    EXPECT_EQ(onMain, kExpectedScene);
    EXPECT_EQ(threaded, onMain);
    EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();
}

TEST_F(PersistentSceneLoad, APreallocatedLoadGivesTheSceneOneBlockOfIds)
{
    WriteScene({"scene.assets"});
    PersistentManager* manager = CreatePathNamePersistentManager();
    manager->RaiseInstanceIdCounters();
    {
        PreloadManager preload;
        EXPECT_GT(TestSupport::LoadFileThroughPreloadManager(preload, "scene.assets", true), 0);
    }
    // The block starts after the next id 10000 and holds path ids 0..8.
    auto* root = dynamic_cast<GameObject*>(FindLiveObject(10002 + 2 * GameObjectPathId(0)));
    ASSERT_NE(root, nullptr);
    EXPECT_FALSE(root->IsPersistent()) << "block ids do not map back to the file";
    Transform* rootTransform = root->GetTransform();
    ASSERT_NE(rootTransform, nullptr);
    EXPECT_EQ(rootTransform->GetInstanceID(), 10002 + 2 * TransformPathId(0));
    ASSERT_EQ(rootTransform->GetChildrenCount(), 2);
    EXPECT_EQ(rootTransform->GetChild(1)->GetGameObject().GetName(), std::string("Sibling"));
}

TEST_F(PersistentSceneLoad, AFileThatCannotBeOpenedIsLoggedAndItsOperationStillFinishes)
{
    PersistentManager* manager = CreatePathNamePersistentManager();
    ASSERT_NE(manager, nullptr);
    TestSupport::LogCapture log;
    PreloadManager preload;
    EXPECT_GT(TestSupport::LoadFileThroughPreloadManager(preload, "missing.assets", false), 0);
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"The file 'missing.assets' could not be opened for loading"});
    EXPECT_FALSE(manager->HasPendingIntegration());
}
