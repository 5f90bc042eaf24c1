// Scene files whose transform hierarchy is damaged (written by hand with the
// file writer) load through the PersistentManager without a crash, on demand
// on the main thread and through a preload operation on the loading thread: the transforms' own
// consistency check repairs the links before anything wakes, logs what it
// mended, and leaves a tree that every walk of the engine finishes on.
#include <gtest/gtest.h>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/BaseObject/TestSupport/LiveObjectSnapshot.h"
#include "Runtime/Serialize/TestSupport/TableReferenceMapper.h"
#include "Runtime/Streaming/TestSupport/FileLoadOperation.h"
#include "Runtime/Streaming/Tests/SceneFilePathIds.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
const char* const kCycle = "CheckConsistency: Transform hierarchy has a cycle; detached from its parent";
const char* const kOtherParent = "CheckConsistency: Transform child has another parent";
const char* const kLinkedTwice =
    "CheckConsistency: Transform child is linked multiple times to parent; removed extraneous links from parent";
const char* const kCannotLoad = "CheckConsistency: Transform child can't be loaded";

constexpr const char* kSceneFile = "damaged.assets";
// A run-time id that the file names as a child its table does not hold.
constexpr InstanceID kMissingChildId = 1000000;
constexpr int32_t kMissingChildPathId = 99;

// Up to three game objects A, B and C, each with a transform; a case says how
// their transforms link, as damaged data may: children by index (-1 = the
// child that does not load) and the father of each.
struct DamagedHierarchy
{
    const char* name;
    std::vector<std::vector<int>> children;
    std::vector<int> fathers; // -1 = none
    const char* message;
};

const DamagedHierarchy kDamages[] = {
    {"TwoTransformLoop", {{1}, {0}}, {1, 0}, kCycle},
    {"TransformIsItsOwnChild", {{0}}, {0}, kCycle},
    // A's check loads its father B, which lists A: B must not wake (and walk
    // down into A) before A's own list is mended.
    {"TransformIsItsOwnChildBelowAFather", {{0}, {0}}, {1, -1}, kOtherParent},
    {"ChildWhoseFatherPointsElsewhere", {{1}, {}, {1}}, {-1, 2, -1}, kOtherParent},
    {"ChildListedTwice", {{1, 1}, {}}, {-1, 0}, kLinkedTwice},
    {"ChildThatDoesNotLoad", {{1, -1}, {}}, {-1, 0}, kCannotLoad},
};

enum class LoadPathKind
{
    kMainThread,
    kLoadingThread,
};

// Test names and failure messages show the case by name.
void PrintTo(const DamagedHierarchy& damage, std::ostream* out)
{
    *out << damage.name;
}
void PrintTo(LoadPathKind path, std::ostream* out)
{
    *out << (path == LoadPathKind::kMainThread ? "main thread" : "loading thread");
}

class DamagedHierarchyLoad : public SceneTest,
                             public ::testing::WithParamInterface<std::tuple<DamagedHierarchy, LoadPathKind>>
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        m_LiveBefore.Take();
        SetBaseDirectory(m_Folder.Path());
    }
    void TearDown() override
    {
        DestroyPersistentManager();
        m_LiveBefore.DeleteObjectsMadeSince();
        ClearBaseDirectory();
        SceneTest::TearDown();
    }

    const DamagedHierarchy& Damage() const { return std::get<0>(GetParam()); }

    // Builds the objects at run time, links their transforms as the case
    // says (no notification, no repair), writes them, and deletes them.
    void WriteDamagedScene()
    {
        const DamagedHierarchy& damage = Damage();
        const char* const names[] = {"A", "B", "C"};
        std::vector<GameObject*> gameObjects;
        for (size_t i = 0; i < damage.fathers.size(); ++i)
        {
            GameObject& gameObject = MakeGameObject(names[i], false);
            gameObject.SetActiveFlagInternal(true);
            gameObjects.push_back(&gameObject);
        }
        std::vector<std::pair<int32_t, PersistentReference>> table;
        for (size_t i = 0; i < gameObjects.size(); ++i)
        {
            Transform& transform = TransformOf(*gameObjects[i]);
            const int father = damage.fathers[i];
            transform.GetParentLinkInternal() = father == -1 ? nullptr : &TransformOf(*gameObjects[static_cast<size_t>(father)]);
            if (i < damage.children.size())
            {
                for (int child : damage.children[i])
                {
                    LazyRef<Transform> link(child == -1 ? nullptr : &TransformOf(*gameObjects[static_cast<size_t>(child)]));
                    if (child == -1)
                        link.SetInstanceIDLazy(kMissingChildId);
                    transform.GetChildrenInternal().PushBack(link);
                }
            }
            table.push_back({gameObjects[i]->GetInstanceID(), PersistentReference{0, GameObjectPathId(i)}});
            table.push_back({transform.GetInstanceID(), PersistentReference{0, TransformPathId(i)}});
        }
        table.push_back({kMissingChildId, PersistentReference{0, kMissingChildPathId}});
        {
            TableReferenceMapper mapper(table);
            SerializedFileWriter writer;
            for (size_t i = 0; i < gameObjects.size(); ++i)
            {
                writer.AddObject(GameObjectPathId(i), *gameObjects[i]);
                writer.AddObject(TransformPathId(i), TransformOf(*gameObjects[i]));
            }
            ASSERT_TRUE(writer.WriteFile(m_Folder.File(kSceneFile)));
        }
        // Deleted as they are: their links must not be walked.
        for (GameObject* gameObject : gameObjects)
        {
            Transform* transform = gameObject->GetTransform();
            gameObject->RemoveComponentAtIndex(0);
            DeleteObject(transform);
            DeleteObject(gameObject);
        }
    }

    // Every object of the file, loaded as the case's path loads a scene.
    void LoadScene(PersistentManager& manager)
    {
        if (std::get<1>(GetParam()) == LoadPathKind::kLoadingThread)
        {
            PreloadManager preload;
            ASSERT_GT(TestSupport::LoadFileThroughPreloadManager(preload, kSceneFile, false), 0);
            return;
        }
        for (size_t i = 0; i < Damage().fathers.size(); ++i)
        {
            PPtr<Object>::Dereference(manager.InstanceIdFromPathAndPathId(kSceneFile, GameObjectPathId(i)));
            PPtr<Object>::Dereference(manager.InstanceIdFromPathAndPathId(kSceneFile, TransformPathId(i)));
        }
    }

    std::vector<Transform*> LoadedTransforms(PersistentManager& manager)
    {
        std::vector<Transform*> transforms;
        for (size_t i = 0; i < Damage().fathers.size(); ++i)
        {
            Transform* transform =
                dynamic_cast<Transform*>(FindLiveObject(manager.InstanceIdFromPathAndPathId(kSceneFile, TransformPathId(i))));
            EXPECT_NE(transform, nullptr) << i;
            if (transform != nullptr)
                transforms.push_back(transform);
        }
        return transforms;
    }

    LiveObjectSnapshot m_LiveBefore;
    TestSupport::TempDirectory m_Folder{"damaged-hierarchy"};
};

// The links agree both ways, no transform is its own ancestor, and a descent
// from the roots meets every transform exactly once.
void ExpectSoundTree(const std::vector<Transform*>& transforms)
{
    std::set<const Transform*> seen;
    std::vector<Transform*> pending;
    for (Transform* transform : transforms)
    {
        Transform* father = transform->GetParent();
        if (father == nullptr)
            pending.push_back(transform);
        else
            EXPECT_NE(father->FindChildSlot(transform), father->GetChildrenCount())
                << transform->GetName() << " is missing from its father's children";
    }
    while (!pending.empty())
    {
        Transform* transform = pending.back();
        pending.pop_back();
        ASSERT_TRUE(seen.insert(transform).second) << transform->GetName() << " is reached twice";
        for (int i = 0; i < transform->GetChildrenCount(); ++i)
        {
            Transform* child = transform->GetChild(i);
            ASSERT_NE(child, nullptr) << transform->GetName() << " keeps a child that does not load";
            EXPECT_EQ(child->GetParent(), transform) << child->GetName();
            pending.push_back(child);
        }
    }
    EXPECT_EQ(seen.size(), transforms.size()) << "a transform hangs below a loop no root reaches";
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<DamagedHierarchy, LoadPathKind>>& info)
{
    return std::string(std::get<0>(info.param).name) +
           (std::get<1>(info.param) == LoadPathKind::kMainThread ? "OnTheMainThread" : "ThroughTheLoadingThread");
}
} // namespace

TEST_P(DamagedHierarchyLoad, LoadsRepairedWithTheChecksMessageAndEveryWalkFinishes)
{
    WriteDamagedScene();
    PersistentManager* manager = CreatePathNamePersistentManager();
    ASSERT_NE(manager, nullptr);
    TestSupport::LogCapture log;

    LoadScene(*manager);
    EXPECT_FALSE(manager->HasPendingIntegration());
    const std::vector<std::string> errors = log.Errors();
    EXPECT_NE(std::find(errors.begin(), errors.end(), std::string(Damage().message)), errors.end())
        << "logged: " << ::testing::PrintToString(errors);
    for (const std::string& error : errors)
        EXPECT_EQ(error.rfind("CheckConsistency: ", 0), 0u) << "only the check's own repairs are logged: " << error;

    const std::vector<Transform*> transforms = LoadedTransforms(*manager);
    ASSERT_EQ(transforms.size(), Damage().fathers.size());
    ExpectSoundTree(transforms);

    // The walks of the engine, up and down the tree, all finish.
    for (Transform* transform : transforms)
    {
        EXPECT_EQ(transform->GetRoot().GetParent(), nullptr);
        EXPECT_LT(transform->GetDepth(), static_cast<int>(transforms.size()));
        transform->GetLocalToWorldMatrix();
        transform->GetPosition();
        transform->SendTransformChanged(kPositionChanged);
        MessageData data;
        transform->SendMessageToHierarchy(kOnTransformParentChanged, data);
        transform->GetGameObject().Activate();
    }
    // Destruction walks the hierarchy too; a root takes its children along,
    // so each is looked up again by id.
    std::vector<InstanceID> ids;
    for (Transform* transform : transforms)
        ids.push_back(transform->GetInstanceID());
    for (InstanceID id : ids)
    {
        auto* transform = dynamic_cast<Transform*>(FindLiveObject(id));
        if (transform != nullptr && transform->GetParent() == nullptr)
            DestroyGameObjectHierarchyImmediate(transform->GetGameObject());
    }
    for (InstanceID id : ids)
        EXPECT_EQ(FindLiveObject(id), nullptr) << "every transform went with its root";
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedHierarchyLoad,
                         ::testing::Combine(::testing::ValuesIn(kDamages),
                                            ::testing::Values(LoadPathKind::kMainThread, LoadPathKind::kLoadingThread)),
                         CaseName);
