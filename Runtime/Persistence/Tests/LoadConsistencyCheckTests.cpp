// Every object read from a file runs CheckConsistency once, after its read
// and once its references resolve, and its whole batch is checked before
// any of it wakes: on demand, when a whole file is integrated at once, when
// parked objects are taken over one by one, and through the loading thread.
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <thread>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Persistence/Tests/PersistentManagerTestSupport.h"

using persistent_test::AssetSpec;
using persistent_test::LoadEvents;
using persistent_test::RecordedAsset;

namespace
{
using persistent_test::kNoReference;

class LoadConsistencyCheck : public PersistentManagerTest
{
public:
    void SetUp() override
    {
        PersistentManagerTest::SetUp();
        // Asset 1 refers to asset 2; asset 3 stands alone.
        WriteAssets("level.assets", {{1, 1, kNoReference, {0, 2}}, {2, 2, kNoReference, kNoReference}, {3, 3, kNoReference, kNoReference}});
        // The check of asset 1 follows its reference, as a repair that looks
        // at a neighbour does: asset 2 must be loaded by then.
        persistent_test::DuringCheck() = [](RecordedAsset& asset) {
            if (asset.m_Value == 1)
            {
                EXPECT_NE(asset.m_Other.Get(), nullptr) << "references resolve during the check";
            }
        };
    }

    PersistentManager& Manager() { return *m_Manager; }
    InstanceID IdOf(int32_t pathId) { return m_Manager->InstanceIdFromPathAndPathId("level.assets", pathId); }
    void ReadWholeFileHere()
    {
        std::vector<int32_t> pathIds;
        std::vector<InstanceID> ids;
        ASSERT_FALSE(m_Manager->LoadFileOnLoadingThread("level.assets", pathIds, ids, -1, false, nullptr));
    }
    RecordedAsset* Live(int32_t pathId) { return dynamic_cast<RecordedAsset*>(FindLiveObject(IdOf(pathId))); }
};

struct LoadPath
{
    const char* name;
    void (*load)(LoadConsistencyCheck& test);
    std::vector<std::string> events;
};

void PrintTo(const LoadPath& path, std::ostream* out)
{
    *out << path.name;
}

class LoadConsistencyCheckOnEachPath : public LoadConsistencyCheck, public ::testing::WithParamInterface<LoadPath>
{
};

// Loading asset 1 brings asset 2 in through the check; both are one batch.
const std::vector<std::string> kTakenOverOneByOne = {"check 1",   "check 2", "awake 1 3",
                                                     "awake 2 3", "check 3", "awake 3 3"};

const LoadPath kLoadPaths[] = {
    {"OnDemand",
     [](LoadConsistencyCheck& test) {
         PPtr<Object>::Dereference(test.IdOf(1));
         PPtr<Object>::Dereference(test.IdOf(3));
     },
     {"check 1", "check 2", "awake 1 1", "awake 2 1", "check 3", "awake 3 1"}},
    {"WholeFileIntegratedAtOnce",
     [](LoadConsistencyCheck& test) {
         test.ReadWholeFileHere();
         test.Manager().IntegrateAllThreadedObjects();
     },
     {"check 1", "check 2", "check 3", "awake 1 3", "awake 2 3", "awake 3 3"}},
    {"ParkedObjectsTakenOverAsTheyAreAskedFor",
     [](LoadConsistencyCheck& test) {
         test.ReadWholeFileHere();
         PPtr<Object>::Dereference(test.IdOf(1));
         PPtr<Object>::Dereference(test.IdOf(3));
     },
     kTakenOverOneByOne},
    {"ReadOnAnotherThreadWithIntegrationInBudgetedSteps",
     [](LoadConsistencyCheck& test) {
         // As the loading thread does: read the whole file, then wait while
         // the main thread integrates.
         std::atomic<bool> done{false};
         std::thread reader([&] {
             test.ReadWholeFileHere();
             test.Manager().WaitForIntegration();
             done = true;
         });
         while (!done)
             test.Manager().IntegrateThreadedObjects(10.0f);
         reader.join();
     },
     kTakenOverOneByOne},
};
} // namespace

TEST_P(LoadConsistencyCheckOnEachPath, ChecksEveryObjectOnceBeforeAnyObjectOfItsBatchWakes)
{
    GetParam().load(*this);
    EXPECT_FALSE(m_Manager->HasPendingIntegration());
    EXPECT_EQ(LoadEvents(), GetParam().events);
    for (int32_t pathId : {1, 2, 3})
    {
        RecordedAsset* asset = Live(pathId);
        ASSERT_NE(asset, nullptr) << pathId;
        EXPECT_EQ(asset->checks, 1) << pathId;
        EXPECT_EQ(asset->awakeModes.size(), 1u) << pathId;
    }
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

INSTANTIATE_TEST_SUITE_P(LoadPaths, LoadConsistencyCheckOnEachPath, ::testing::ValuesIn(kLoadPaths),
                         [](const ::testing::TestParamInfo<LoadPath>& info) { return std::string(info.param.name); });

TEST_F(LoadConsistencyCheck, ARereadFromTheFileIsCheckedAgainBeforeItWakes)
{
    RecordedAsset* asset = dynamic_cast<RecordedAsset*>(PPtr<Object>::Dereference(IdOf(3)));
    ASSERT_NE(asset, nullptr);
    LoadEvents().clear();
    ASSERT_TRUE(m_Manager->RereadFromFile(asset));
    EXPECT_EQ(LoadEvents(), (std::vector<std::string>{"check 3", "awake 3 1"}));
    EXPECT_EQ(asset->checks, 2);
}

// A check of a batch may read an object of that same batch again from its
// file (nothing unloaded: the same object, the same id, the same address):
// the batch then holds two loads of one object. It wakes once, after a check
// of what it read last, on every path a batch is loaded by.
TEST_P(LoadConsistencyCheckOnEachPath, AnObjectRereadByACheckOfItsBatchWakesOnceAfterACheckOfItsLastRead)
{
    struct Case
    {
        const char* what;
        int32_t reread; // the path id asset 1's check reads again
    };
    for (const Case c : {Case{"the object the check brought in", 2}, Case{"the object being checked", 1}})
    {
        SCOPED_TRACE(c.what);
        m_Manager->UnloadFile("level.assets");
        LoadEvents().clear();
        bool reread = false;
        persistent_test::DuringCheck() = [&](RecordedAsset& asset) {
            if (asset.m_Value != 1 || reread)
                return;
            reread = true;
            // As the usual check does, it follows the reference first.
            Object* other = asset.m_Other.Get();
            Object* target = c.reread == 1 ? static_cast<Object*>(&asset) : other;
            ASSERT_NE(target, nullptr);
            EXPECT_TRUE(m_Manager->RereadFromFile(target));
            LoadEvents().push_back("reread");
        };
        GetParam().load(*this);
        persistent_test::DuringCheck() = nullptr;
        EXPECT_FALSE(m_Manager->HasPendingIntegration());
        ASSERT_TRUE(reread);
        const std::vector<std::string>& events = LoadEvents();
        const auto rereadAt = std::find(events.begin(), events.end(), "reread");
        const std::string check = "check " + std::to_string(c.reread);
        const std::string awakePrefix = "awake " + std::to_string(c.reread) + " ";
        const auto awakeAt = std::find_if(events.begin(), events.end(), [&](const std::string& event) {
            return event.compare(0, awakePrefix.size(), awakePrefix) == 0;
        });
        ASSERT_NE(awakeAt, events.end());
        EXPECT_LT(rereadAt, awakeAt) << "the reread comes within the batch, before the object wakes";
        EXPECT_NE(std::find(rereadAt, awakeAt, check), awakeAt) << "what was read last is checked before it wakes";
        for (int32_t pathId : {1, 2, 3})
        {
            RecordedAsset* asset = Live(pathId);
            ASSERT_NE(asset, nullptr) << pathId;
            EXPECT_EQ(asset->awakeModes.size(), 1u) << pathId;
            EXPECT_LE(asset->checks, pathId == c.reread ? 2 : 1) << pathId;
        }
        EXPECT_TRUE(Errors().empty()) << Errors().front();
        const InstanceID ids[] = {IdOf(1), IdOf(2), IdOf(3)};
        DestroyObjectsByInstanceId(ids, 3);
    }
}

TEST_F(LoadConsistencyCheck, ObjectsMadeAtRunTimeAreNotChecked)
{
    Object* made = CreateObjectOfClass(RecordedAsset::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(made, nullptr);
    made->AwakeAfterLoad(kAwakeFromCode);
    EXPECT_EQ(static_cast<RecordedAsset*>(made)->checks, 0);
    EXPECT_EQ(LoadEvents(), std::vector<std::string>{"awake 0 0"});
    DeleteObject(made);
}

TEST_F(LoadConsistencyCheck, AnObjectOfTheBatchDestroyedByACheckIsNeitherCheckedNorWoken)
{
    persistent_test::DuringCheck() = [](RecordedAsset& asset) {
        if (asset.m_Value == 1)
            DeleteObject(asset.m_Other.Get());
    };
    RecordedAsset* first = dynamic_cast<RecordedAsset*>(PPtr<Object>::Dereference(IdOf(1)));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(LoadEvents(), (std::vector<std::string>{"check 1", "awake 1 1"}));
    EXPECT_EQ(FindLiveObject(IdOf(2)), nullptr);
}

TEST_F(LoadConsistencyCheck, AReferenceFollowedAfterTheLoadBringsItsObjectInAsABatchOfItsOwn)
{
    // Asset 1's check does not look at asset 2 here; the caller does, later.
    persistent_test::DuringCheck() = nullptr;
    RecordedAsset* first = dynamic_cast<RecordedAsset*>(PPtr<Object>::Dereference(IdOf(1)));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(LoadEvents(), (std::vector<std::string>{"check 1", "awake 1 1"}));
    ASSERT_NE(first->m_Other.Get(), nullptr);
    EXPECT_EQ(LoadEvents(), (std::vector<std::string>{"check 1", "awake 1 1", "check 2", "awake 2 1"}));
}

// A check may destroy the very object whose load started the batch (a game
// object's repair dropping a second transform read first, say): the caller
// asking for that object is told there is none instead of getting it freed.
class LoadConsistencyCheckDestroyingTheFirst : public LoadConsistencyCheck, public ::testing::WithParamInterface<bool>
{
};

TEST_P(LoadConsistencyCheckDestroyingTheFirst, TheObjectAskedForResolvesToNone)
{
    // Asset 1's check loads asset 2, whose check destroys asset 1.
    persistent_test::DuringCheck() = [this](RecordedAsset& asset) {
        if (asset.m_Value == 1)
            asset.m_Other.Get();
        else if (asset.m_Value == 2)
            DeleteObject(FindLiveObject(IdOf(1)));
    };
    const bool parkedFirst = GetParam();
    if (parkedFirst)
        ReadWholeFileHere();
    EXPECT_EQ(PPtr<Object>::Dereference(IdOf(1)), nullptr);
    EXPECT_EQ(FindLiveObject(IdOf(1)), nullptr);
    ASSERT_NE(Live(2), nullptr);
    EXPECT_EQ(Live(2)->checks, 1);
    EXPECT_EQ(Live(2)->awakeModes.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(OnDemandAndParked, LoadConsistencyCheckDestroyingTheFirst, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "ParkedThenTakenOver" : "OnDemand");
                         });

namespace
{
// Hands the block freed last back to the next request of its size, as a
// pool or a size-class heap does: an object unloaded and loaded again at
// once lands where it was.
class ReloadReusingHeap : public BaseAllocator
{
public:
    ReloadReusingHeap() : BaseAllocator("ReloadReusingHeap") {}
    ~ReloadReusingHeap() override
    {
        for (const auto& block : m_Blocks)
            std::free(block.first);
    }
    void* Allocate(size_t size, int) override
    {
        for (auto it = m_Freed.rbegin(); it != m_Freed.rend(); ++it)
        {
            if (m_Blocks.at(*it) == size)
            {
                void* block = *it;
                m_Freed.erase(std::next(it).base());
                return block;
            }
        }
        void* block = std::aligned_alloc(16, (size + 15) / 16 * 16);
        if (block != nullptr)
            m_Blocks[block] = size;
        return block;
    }
    void Deallocate(void* p) override { m_Freed.push_back(p); }
    bool OwnsBlock(const void* p) const override { return m_Blocks.count(const_cast<void*>(p)) != 0; }

private:
    std::map<void*, size_t> m_Blocks;
    std::vector<void*> m_Freed;
};

const MemoryLabel kReloadReusingLabel = static_cast<MemoryLabel>(263);

// A recorded asset made under the reusing heap's label, whichever label its
// loader asks for; it can run a hook as it wakes.
class ReloadReusingAsset : public RecordedAsset
{
    ORVEL_OBJECT_CLASS(ReloadReusingAsset, RecordedAsset, 177)
public:
    ReloadReusingAsset(MemoryLabel label, ObjectCreationMode mode) : RecordedAsset(label, mode) {}
    static Object* Produce(MemoryLabel, ObjectCreationMode mode)
    {
        return new (AllocateObjectBlock(sizeof(ReloadReusingAsset), kReloadReusingLabel))
            ReloadReusingAsset(kReloadReusingLabel, mode);
    }
    static void RegisterClass() { RegisterObjectClass<ReloadReusingAsset>(&Produce, false); }
    static std::function<void(RecordedAsset&)>& DuringAwake()
    {
        static std::function<void(RecordedAsset&)> hook;
        return hook;
    }
    void AwakeAfterLoad(AwakeMode mode) override
    {
        RecordedAsset::AwakeAfterLoad(mode);
        if (DuringAwake())
            DuringAwake()(*this);
    }
};

class LoadConsistencyCheckReusingAddresses : public PersistentManagerTest
{
protected:
    void SetUp() override
    {
        PersistentManagerTest::SetUp();
        ASSERT_TRUE(MemoryManager::RegisterCustomLabelAllocator(kReloadReusingLabel, &m_Heap));
        AddClassCallbacks(ReloadReusingAsset::kClassID, &ReloadReusingAsset::RegisterClass, nullptr, nullptr, nullptr);
        CallAllClassRegistrations();
        // Asset 1 refers to asset 2.
        SerializedFileWriter writer;
        writer.AddObject(1, ReloadReusingAsset::kClassID,
                         persistent_test::RecordedAssetBody({1, 1, kNoReference, {0, 2}}));
        writer.AddObject(2, ReloadReusingAsset::kClassID,
                         persistent_test::RecordedAssetBody({2, 2, kNoReference, kNoReference}));
        ASSERT_TRUE(writer.WriteFile(m_Folder.File("reused.assets")));
    }
    void TearDown() override
    {
        ReloadReusingAsset::DuringAwake() = nullptr;
        PersistentManagerTest::TearDown();
        MemoryManager::UnregisterCustomLabelAllocator(kReloadReusingLabel);
    }
    InstanceID IdOf(int32_t pathId) { return m_Manager->InstanceIdFromPathAndPathId("reused.assets", pathId); }
    // Unloads asset 2 (it stays loadable) and loads it again, by following
    // the reference to it or by reading the whole file and integrating what
    // it read: true when it came back where it was.
    bool ReloadSecondInPlace(RecordedAsset& first, bool byIntegration)
    {
        Object* before = first.m_Other.Get();
        const InstanceID id = IdOf(2);
        DestroyObjectsByInstanceId(&id, 1);
        if (byIntegration)
        {
            std::vector<int32_t> pathIds;
            std::vector<InstanceID> ids;
            EXPECT_FALSE(m_Manager->LoadFileOnLoadingThread("reused.assets", pathIds, ids, -1, false, nullptr));
            m_Manager->IntegrateAllThreadedObjects();
        }
        return first.m_Other.Get() == before && before != nullptr;
    }

    ReloadReusingHeap m_Heap;
};
} // namespace

// A check or a wake-up of a batch may unload an object of it and load it
// again, and the heap may put the new object where the old one was: the
// batch still checks and wakes the new object once, and never again as the
// object it had (same id, same address) but which is gone.
TEST_F(LoadConsistencyCheckReusingAddresses, AnObjectReloadedInPlaceByItsBatchIsCheckedAndWokenOnce)
{
    struct Case
    {
        const char* when;
        bool inCheck; // else in the first asset's wake-up
        bool byIntegration;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"in the check that loaded it", true, false, {"check 1", "check 2", "awake 1 1", "awake 2 1"}},
        {"in a wake-up before its own, integrated", false, true,
         {"check 1", "check 2", "awake 1 1", "check 2", "awake 2 3"}},
        {"in a wake-up before its own", false, false,
         {"check 1", "check 2", "awake 1 1", "check 2", "awake 2 1"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.when);
        m_Manager->UnloadFile("reused.assets");
        LoadEvents().clear();
        bool reloaded = false;
        bool reloadedInPlace = false;
        // Asset 1's check follows its reference, which brings asset 2 into the batch.
        persistent_test::DuringCheck() = [&](RecordedAsset& asset) {
            if (asset.m_Value != 1)
                return;
            asset.m_Other.Get();
            if (c.inCheck && !reloaded)
            {
                reloaded = true;
                reloadedInPlace = ReloadSecondInPlace(asset, c.byIntegration);
            }
        };
        ReloadReusingAsset::DuringAwake() = [&](RecordedAsset& asset) {
            if (!c.inCheck && asset.m_Value == 1 && !reloaded)
            {
                reloaded = true;
                reloadedInPlace = ReloadSecondInPlace(asset, c.byIntegration);
            }
        };
        Object* first = PPtr<Object>::Dereference(IdOf(1));
        persistent_test::DuringCheck() = nullptr;
        ReloadReusingAsset::DuringAwake() = nullptr;
        ASSERT_NE(first, nullptr) << (Errors().empty() ? std::string() : Errors().front()) << LoadEvents().size();
        ASSERT_TRUE(reloadedInPlace) << "the heap put the reloaded object where the unloaded one was";
        EXPECT_EQ(LoadEvents(), c.events);
        auto* second = dynamic_cast<RecordedAsset*>(FindLiveObject(IdOf(2)));
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->checks, 1);
        EXPECT_EQ(second->awakeModes.size(), 1u);
        EXPECT_TRUE(Errors().empty()) << Errors().front();
        const InstanceID ids[] = {IdOf(1), IdOf(2)};
        DestroyObjectsByInstanceId(ids, 2);
    }
}
