// Loading the global managers from their file through the PersistentManager,
// validating the slots, and refilling them around scene loads.
#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/TestSupport/ManagerTestSupport.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"

using namespace manager_test;

namespace
{
constexpr const char* kMainData = kGlobalManagersPath;

// Registered under a slot's name, but nothing can be made of it.
class AbstractAudioManager : public GlobalGameManager
{
public:
    typedef GlobalGameManager Super;
    static constexpr ClassID kClassID = 11;
    // The name is what ties the class to the slot: with the usual audio class left out, classIds
    // of the audio slot becomes 11, this class.
    static const char* GetClassStringStatic() { return "AudioManager"; }
    ClassID GetClassID() const override { return kClassID; }
    AbstractAudioManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    // Null factory and the abstract flag set: the id and name are known, but no object can be
    // made, so AddObject writes an empty body for it.
    static void RegisterClass() { RegisterObjectClass<AbstractAudioManager>(nullptr, true); }
    static void RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, nullptr, nullptr, nullptr); }
};

// Registered under a slot's name with a factory that makes nothing: listed
// as loadable, but loading it gives no object.
class BarrenPhysicsManager : public GlobalGameManager
{
public:
    typedef GlobalGameManager Super;
    static constexpr ClassID kClassID = 55;
    static const char* GetClassStringStatic() { return "PhysicsManager"; }
    ClassID GetClassID() const override { return kClassID; }
    BarrenPhysicsManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    static Object* ProduceNothing(MemoryLabel, ObjectCreationMode) { return nullptr; }
    // The abstract flag is false here, which keeps the class in the collected records; the failure
    // shows only when the record is resolved to an object.
    static void RegisterClass() { RegisterObjectClass<BarrenPhysicsManager>(&ProduceNothing, false); }
    static void RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, nullptr, nullptr, nullptr); }
};

// The managers' files are written into a data folder and read through the
// real PersistentManager. Objects are added per file and written on Flush,
// before the first read of that file.
class GlobalManagerLoading : public ManagerFixture
{
protected:
    // missingSlots names the slots whose usual class is not registered; extraClasses are
    // registration callbacks run in addition. Passing both puts a test's own class under a slot's
    // name, as the audio and physics classes above need.
    void StartEngine(std::vector<int> missingSlots = {}, std::vector<void (*)()> extraClasses = {})
    {
        ManagerFixture::StartEngine(std::move(missingSlots), std::move(extraClasses));
        // Relative names such as "level" must lead to the same folder that Flush writes into,
        // otherwise the reads would find no file.
        SetBaseDirectory(m_Folder.Path());
        m_Manager = CreatePathNamePersistentManager();
        ASSERT_NE(m_Manager, nullptr);
    }
    void TearDown() override
    {
        // The manager goes before the base directory it reads under is cleared. The folder itself
        // is a member, so it outlives this method and goes with the fixture.
        DestroyPersistentManager();
        ClearBaseDirectory();
    }

    // An object of the class as that class writes itself; an empty body for
    // a class that cannot be made.
    void AddObject(const std::string& path, int32_t localId, ClassID classId)
    {
        std::vector<uint8_t> body;
        // A short-lived sample with instance id 0, made only to be serialized. Making it can add
        // to the call list, which is one reason why tests clear the list after adding objects.
        if (Object* object = CreateObjectOfClass(classId, 0, kMemBaseObject, kCreateObjectDefault))
        {
            body = WriteObjectBody(*object);
            DeleteObject(object);
        }
        // The first object for a path creates its writer; later ones join the same file until
        // Flush. This lets a test add one special object by hand and the rest through
        // AddGlobalManagers.
        m_Writers[path].AddObject(localId, static_cast<int16_t>(classId), std::move(body));
    }
    void Flush()
    {
        for (const auto& [path, writer] : m_Writers)
            ASSERT_TRUE(writer.WriteFile(m_Folder.File(path)));
        // Dropping the writers means a later Flush writes just the newly added files and does not
        // rewrite one that the manager may already have read.
        m_Writers.clear();
    }

    // Uses the manager's own mapping, so the result can be compared with the id of a loaded
    // object. Asking about an object not seen before hands out a new id, which some tests use to
    // see where the counter stands.
    InstanceID IdOf(const std::string& path, int32_t localId)
    {
        return m_Manager->InstanceIdFromPathAndPathId(path, localId);
    }

    // The classes of the managers read from a file so far, in read order.
    static std::vector<std::string> LoadedFromFile()
    {
        std::vector<std::string> loaded;
        // The argument 1 marks an object read from a file. Managers created from code record 0 and
        // those woken by a level load record 3, so neither is counted here.
        const std::string marker = ".AwakeAfterLoad(1)";
        for (const std::string& call : Calls())
        {
            // Matches the end of the call text and keeps what precedes it:
            // "TimeManager.AwakeAfterLoad(1)" gives "TimeManager". The size check comes first
            // because size() - marker.size() would wrap around for a shorter text.
            if (call.size() > marker.size() && call.compare(call.size() - marker.size(), marker.size(), marker) == 0)
                loaded.push_back(call.substr(0, call.size() - marker.size()));
        }
        return loaded;
    }

    // One object per global slot class that is compiled in, local ids from
    // `firstLocalId` in slot order, except the slots listed; written at once.
    void AddGlobalManagers(const std::string& path, std::vector<int> exceptSlots = {}, int32_t firstLocalId = 1)
    {
        int32_t localId = firstLocalId;
        for (int slot = 0; slot < kFirstLevelManagerSlot; ++slot)
        {
            // The context holds -1 for a slot whose class is not registered, and such a slot gets
            // no object in the file.
            const ClassID classId = GetManagerContext().classIds[slot];
            if (classId != -1 && std::find(exceptSlots.begin(), exceptSlots.end(), slot) == exceptSlots.end())
                AddObject(path, localId, classId);
            // Counts skipped slots too, so the local id stays firstLocalId + slot: with the
            // default start, slot 10 has local id 11 whichever slots are left out.
            ++localId;
        }
        Flush();
    }

    // Compares whole call texts, including the argument, so "X.AwakeAfterLoad(0)" and
    // "X.AwakeAfterLoad(3)" are counted apart.
    static size_t CountCalls(const std::string& call)
    {
        return static_cast<size_t>(std::count(Calls().begin(), Calls().end(), call));
    }

    TestSupport::TempDirectory m_Folder{"global-managers"};
    // Not owned through this pointer: DestroyPersistentManager ends its life, and the pointer is
    // not reset. IdOf needs it to be alive.
    PersistentManager* m_Manager = nullptr;
    std::map<std::string, SerializedFileWriter> m_Writers;
};

// The two numbers differ: slot is the place in the manager table, i the place in the preload
// order. Build settings sit in slot 10 but are third to be preloaded, which gives "#10   i=2".
std::string PreloadFailure(int slot, int i)
{
    return "Could..... not preload global game manager #" + std::to_string(slot) + "   i=" + std::to_string(i);
}
} // namespace

// Mixes three managers that qualify with a level manager, a non-manager, an abstract class, an
// unregistered class and an object of another file. Only the three may come back.
TEST_F(GlobalManagerLoading, CollectingListsTheLoadableGlobalManagersSortedByClass)
{
    StartEngine();
    AddObject(kMainData, 10, TimeManagerStandIn::kClassID);
    AddObject(kMainData, 11, RenderSettingsStandIn::kClassID);    // a level manager
    AddObject(kMainData, 12, PlayerSettingsStandIn::kClassID);
    AddObject(kMainData, 13, EditorExtension::kClassID);          // no manager
    AddObject(kMainData, 14, TagManager::kClassID);
    AddObject(kMainData, 15, GlobalGameManager::kClassID);        // abstract
    AddObject(kMainData, 16, 201);                                 // not registered
    AddObject("otherData", 17, InputManagerStandIn::kClassID);
    Flush();
    Calls().clear();

    GlobalManagerRecords records;
    CollectGlobalManagers(kMainData, records);
    ASSERT_EQ(records.size(), 3u);
    const ClassID expectedClasses[] = {5, 78, 129};
    // Local ids in class order: class 5 was added as 10, class 78 as 14 and class 129 as 12. File
    // order would give 10, 12, 14, so the sort is really tested.
    const int64_t expectedLocalIds[] = {10, 14, 12};
    for (size_t i = 0; i < records.size(); ++i)
    {
        EXPECT_EQ(records[i].classId, expectedClasses[i]) << i;
        EXPECT_EQ(records[i].instanceId, IdOf(kMainData, expectedLocalIds[i])) << i;
        EXPECT_GT(records[i].instanceId, 0) << i;
        // File objects get positive even ids; run-time objects get negative ones, so the sign
        // alone tells the two apart.
        EXPECT_EQ(records[i].instanceId % 2, 0) << i;
    }
    EXPECT_TRUE(LoadedFromFile().empty()) << "collecting loads nothing";
    for (const GlobalManagerRecord& record : records)
        EXPECT_EQ(FindLiveObject(record.instanceId), nullptr);

    // The vector still holds the three records from above, so an empty result proves that the call
    // replaces old contents even when it finds no file.
    CollectGlobalManagers("noSuchFile", records);
    EXPECT_TRUE(records.empty());
}

// With no PersistentManager, the start must still succeed by making each global manager in code,
// although a suitable file lies in the folder.
TEST_F(GlobalManagerLoading, WithoutAFileSourceEveryGlobalManagerIsCreatedFromCode)
{
    StartEngine();
    AddObject(kMainData, 1, TimeManagerStandIn::kClassID);
    Flush();
    DestroyPersistentManager();
    // A made-up record is put in first to show that collecting clears the vector even without a
    // manager to ask.
    GlobalManagerRecords records{{5, 2}};
    CollectGlobalManagers(kMainData, records);
    EXPECT_TRUE(records.empty());

    TestSupport::LogCapture log;
    EXPECT_EQ(PlayerLoadGlobalManagers(kMainData), "");
    // One console line per global slot; slots 0 to 16 come before the first level slot.
    EXPECT_EQ(log.Console().size(), 17u);
    for (int slot = 0; slot < kFirstLevelManagerSlot; ++slot)
    {
        ASSERT_NE(ManagerSlotAt(slot), nullptr) << slot;
        EXPECT_LT(ManagerSlotAt(slot)->GetInstanceID(), 0) << slot;
    }
    EXPECT_LE(Create(EditorExtension::kClassID)->GetInstanceID(), -10002) << "the id barrier is still raised";
}

TEST_F(GlobalManagerLoading, FindGlobalManagerLoadsTheManagerOfExactlyThatClass)
{
    // The usual physics class is left out so that the barren one can take class id 55 and the
    // slot's name.
    StartEngine({kPhysicsManagerSlot}, {&BarrenPhysicsManager::RegisterClassCallbacks});
    AddObject(kMainData, 1, TimeManagerStandIn::kClassID);
    AddObject(kMainData, 2, DerivedTimeManagerStandIn::kClassID);
    AddObject(kMainData, 3, BarrenPhysicsManager::kClassID);
    Flush();
    Calls().clear();
    GlobalManagerRecords records;
    CollectGlobalManagers(kMainData, records);
    ASSERT_EQ(records.size(), 3u);

    // The file also holds a derived time manager. The lookup goes by exact class id, so each of
    // the two requests must get its own object.
    Object* time = FindGlobalManager(records, TimeManagerStandIn::kClassID);
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->GetClassID(), TimeManagerStandIn::kClassID);
    EXPECT_EQ(time->GetInstanceID(), IdOf(kMainData, 1));
    EXPECT_TRUE(time->IsPersistent());
    EXPECT_EQ(static_cast<TimeManagerStandIn*>(time)->awakeCount, 1) << "woken once as it was loaded";
    EXPECT_EQ(FindGlobalManager(records, TimeManagerStandIn::kClassID), time) << "found again, not loaded twice";
    // Still a single load after two requests: the second one found the live object by its instance
    // id.
    EXPECT_EQ(LoadedFromFile(), std::vector<std::string>{"TimeManager"});

    Object* derived = FindGlobalManager(records, DerivedTimeManagerStandIn::kClassID);
    ASSERT_NE(derived, nullptr);
    EXPECT_EQ(derived->GetClassID(), DerivedTimeManagerStandIn::kClassID);

    EXPECT_EQ(FindGlobalManager(records, QualitySettingsStandIn::kClassID), nullptr) << "not in the file";
    EXPECT_EQ(FindGlobalManager(records, BarrenPhysicsManager::kClassID), nullptr) << "in the file, but nothing resolves";
    EXPECT_EQ(FindGlobalManager(GlobalManagerRecords(), TimeManagerStandIn::kClassID), nullptr);
}

// Five managers are needed ahead of the others. Their order is fixed and differs from slot order,
// and the remaining global slots must stay empty until the full load.
TEST_F(GlobalManagerLoading, PreloadingLoadsTheFiveSettingsManagersInOrder)
{
    StartEngine();
    AddGlobalManagers(kMainData);
    Calls().clear();
    TestSupport::LogCapture log;
    EXPECT_EQ(PreloadGlobalManagers(kMainData), "");
    const std::vector<std::string> expectedOrder = {"PlayerSettings", "InputManager", "BuildSettings", "GraphicsSettings",
                                                    "QualitySettings"};
    EXPECT_EQ(LoadedFromFile(), expectedOrder);
    for (int slot : {kPlayerSettingsSlot, kInputManagerSlot, kBuildSettingsSlot, kGraphicsSettingsSlot, kQualitySettingsSlot})
    {
        ASSERT_NE(ManagerSlotAt(slot), nullptr) << slot;
        EXPECT_EQ(ManagerSlotAt(slot)->GetClassID(), SlotClassOf(slot).classId) << slot;
    }
    for (int slot : {kTagManagerSlot, kTimeManagerSlot, kDelayedCallManagerSlot, kPhysics2DSettingsSlot})
        EXPECT_EQ(ManagerSlotAt(slot), nullptr) << slot;
    EXPECT_EQ(log.Entries().size(), 0u);
}

// Each pass leaves out one of the five, in turn. For i=2 the build settings are missing, so the
// player settings and input manager are loaded, and the graphics and quality settings are never
// tried.
TEST_F(GlobalManagerLoading, PreloadingStopsAtTheFirstManagerItCannotHave)
{
    StartEngine();
    const int preloadOrder[] = {kPlayerSettingsSlot, kInputManagerSlot, kBuildSettingsSlot, kGraphicsSettingsSlot,
                                kQualitySettingsSlot};
    for (int i = 0; i < 5; ++i)
    {
        const std::string path = "mainData" + std::to_string(i);
        // Every pass needs a file of its own, because the earlier one has already been read. Local
        // ids start at 100, 200 and so on up to 500.
        AddGlobalManagers(path, {preloadOrder[i]}, 100 * (i + 1));
        // Loads of the previous pass are still in the list and would be counted again without
        // this.
        Calls().clear();
        EXPECT_EQ(PreloadGlobalManagers(path.c_str()), PreloadFailure(preloadOrder[i], i));
        std::vector<std::string> expected;
        for (int j = 0; j < i; ++j)
            expected.push_back(SlotClassOf(preloadOrder[j]).name);
        EXPECT_EQ(LoadedFromFile(), expected) << "the remaining preloads are not attempted, i=" << i;
        // Earlier passes stopped before reaching this slot, so it cannot hold a manager left over
        // from them.
        EXPECT_EQ(ManagerSlotAt(preloadOrder[i]), nullptr) << i;
    }
}

TEST_F(GlobalManagerLoading, AFileWithoutBuildSettingsFailsAtNumberTenWithIndexTwo)
{
    StartEngine();
    AddGlobalManagers(kMainData, {kBuildSettingsSlot});
    EXPECT_EQ(PreloadGlobalManagers(kMainData), "Could..... not preload global game manager #10   i=2");
}

// Both causes give the same kind of message. A missing file fails at the first preload, slot 0 and
// index 0; a class that is not registered fails when its turn comes, here slot 10 and index 2.
TEST_F(GlobalManagerLoading, PreloadingFailsForAMissingFileOrAClassNotCompiledIn)
{
    StartEngine({kBuildSettingsSlot});
    EXPECT_EQ(PreloadGlobalManagers("noSuchFile"), PreloadFailure(0, 0));
    AddGlobalManagers(kMainData);
    EXPECT_EQ(PreloadGlobalManagers(kMainData), PreloadFailure(10, 2));
}

TEST_F(GlobalManagerLoading, AnObjectOfAnotherClassIsNotLeftInAPreloadSlot)
{
    StartEngine();
    // Listed as the input manager, but its id already names something else.
    AddObject(kMainData, 50, InputManagerStandIn::kClassID);
    // This call also flushes, so object 50 and the other managers end up in one file, with 50 as
    // its only input manager.
    AddGlobalManagers(kMainData, {kInputManagerSlot});
    // Occupies the instance id before the preload. Resolving the record then finds this live
    // object instead of reading the file, and its class does not fit the slot.
    ASSERT_NE(CreateObjectOfClass(EditorExtension::kClassID, IdOf(kMainData, 50), kMemBaseObject, kCreateObjectDefault), nullptr);
    EXPECT_EQ(PreloadGlobalManagers(kMainData), PreloadFailure(kInputManagerSlot, 1));
    EXPECT_EQ(ManagerSlotAt(kInputManagerSlot), nullptr);
}

// Runs the normal start: preload first, then the full load, which must keep the five preloaded
// managers and add the rest. Success also moves both id counters past 10000.
TEST_F(GlobalManagerLoading, LoadingFillsEveryGlobalSlotFromTheFileAndRaisesTheIdCounters)
{
    StartEngine();
    AddGlobalManagers(kMainData);
    ASSERT_EQ(PreloadGlobalManagers(kMainData), "");
    // Taken before the full load to show that run-time ids have not yet jumped.
    Object* early = Create(EditorExtension::kClassID);
    EXPECT_GT(early->GetInstanceID(), -10000);

    Calls().clear();
    TestSupport::LogCapture log;
    EXPECT_EQ(PlayerLoadGlobalManagers(kMainData), "");
    for (int slot = 0; slot < kFirstLevelManagerSlot; ++slot)
    {
        Object* manager = ManagerSlotAt(slot);
        ASSERT_NE(manager, nullptr) << slot;
        EXPECT_EQ(manager->GetClassID(), SlotClassOf(slot).classId) << slot;
        // Slot s was written with local id s + 1, so this ties each slot to its own object in the
        // file, not merely to one of the right class.
        EXPECT_EQ(manager->GetInstanceID(), IdOf(kMainData, slot + 1)) << slot;
        EXPECT_TRUE(manager->IsPersistent()) << slot;
    }
    for (int slot = kFirstLevelManagerSlot; slot < kManagerSlotCount; ++slot)
        EXPECT_EQ(ManagerSlotAt(slot), nullptr) << slot;
    // 17 global slots less the five preloaded ones and the tag manager leave 11.
    EXPECT_EQ(LoadedFromFile().size(), 11u) << "the other eleven stand-ins (the tag manager records nothing), not the preloaded five";
    EXPECT_TRUE(log.Console().empty());
    EXPECT_EQ(log.Entries().size(), 0u);

    // Must be the first new file id asked for after the load: the counter stands at 10000 and
    // moves in steps of two, so the answer is 10002.
    EXPECT_EQ(IdOf("later", 1), 10002) << "file ids continue from 10000";
    Object* late = Create(EditorExtension::kClassID);
    EXPECT_LE(late->GetInstanceID(), -10002) << "run-time ids continue below -10000";
    DeleteObject(early);
    DeleteObject(late);
}

// A missing global manager does not stop the start. It is made in code, and the console line names
// its class id, not its slot.
TEST_F(GlobalManagerLoading, MissingGlobalManagersAreCreatedFromCodeWithAConsoleLine)
{
    StartEngine();
    AddGlobalManagers(kMainData, {kTimeManagerSlot, kPhysics2DSettingsSlot});
    TestSupport::LogCapture log;
    EXPECT_EQ(PlayerLoadGlobalManagers(kMainData), "");

    const std::vector<TestSupport::PrintedText> console = log.Console();
    ASSERT_EQ(console.size(), 2u);
    EXPECT_EQ(console[0].text, "Loading manager failed, creating from code 5\n");
    EXPECT_EQ(console[1].text, "Loading manager failed, creating from code 19\n");
    for (const TestSupport::PrintedText& line : console)
        EXPECT_EQ(line.level, kConsolePlain);
    EXPECT_EQ(log.Entries().size(), 0u) << "only the console line reports it";

    for (int slot : {kTimeManagerSlot, kPhysics2DSettingsSlot})
    {
        Object* manager = ManagerSlotAt(slot);
        ASSERT_NE(manager, nullptr) << slot;
        EXPECT_EQ(manager->GetClassID(), SlotClassOf(slot).classId);
        EXPECT_FALSE(manager->IsPersistent());
        EXPECT_LT(manager->GetInstanceID(), 0) << "a run-time id";
        EXPECT_EQ(manager->GetMemoryLabel(), kMemBaseObject);
    }
    // The order matters for managers made in code: defaults are set, then the manager is woken,
    // then it is named. The call list needs no clearing, because the time manager was left out of
    // the file and no sample of it was made.
    const std::vector<std::string> expectedCalls = {
        "TimeManager.ResetToDefaults", "TimeManager.AwakeAfterLoad(0)", "TimeManager.SetName(TimeManager)"};
    std::vector<std::string> timeCalls;
    for (const std::string& call : Calls())
        if (call.rfind("TimeManager.", 0) == 0)
            timeCalls.push_back(call);
    EXPECT_EQ(timeCalls, expectedCalls);
}

// The counterpart of the test above: a slot without a registered class is an accepted state, so
// nothing is created, printed or returned as an error.
TEST_F(GlobalManagerLoading, AClassNotCompiledInLeavesItsSlotEmptyWithoutAWord)
{
    StartEngine({kNetworkManagerSlot, kMasterServerInterfaceSlot, kHaloManagerSlot});
    AddGlobalManagers(kMainData);
    TestSupport::LogCapture log;
    EXPECT_EQ(PlayerLoadGlobalManagers(kMainData), "");
    EXPECT_EQ(ManagerSlotAt(kNetworkManagerSlot), nullptr);
    EXPECT_EQ(ManagerSlotAt(kMasterServerInterfaceSlot), nullptr);
    EXPECT_NE(ManagerSlotAt(kResourceManagerSlot), nullptr);
    EXPECT_TRUE(log.Console().empty());
    EXPECT_EQ(log.Entries().size(), 0u);
}

// One tag manager is created here and a second is read from the file. With two candidates the slot
// stays empty and the start reports an error, although the other managers are in place.
TEST_F(GlobalManagerLoading, TwoLiveTagManagersAreTooManyAndStopTheStart)
{
    StartEngine();
    AddGlobalManagers(kMainData);
    Object* extra = Create(TagManager::kClassID);
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(PlayerLoadGlobalManagers(kMainData), "PlayerLoadGlobalManagers:  Too many instances of TagManager\n");
    EXPECT_EQ(ManagerSlotAt(kTagManagerSlot), nullptr);
    EXPECT_NE(ManagerSlotAt(kTimeManagerSlot), nullptr) << "the other slots are filled";
    // The counters are raised only by a successful load, so a file seen for the first time now
    // still gets an id below 10000.
    EXPECT_LT(IdOf("later", 1), 10000) << "the managers do not count as loaded";
    Object* runtime = Create(EditorExtension::kClassID);
    EXPECT_GT(runtime->GetInstanceID(), -10000);
}

// Here the slot does have a class id, 11, unlike a class that is not registered. Creating from
// code is therefore tried and announced, and its failure becomes the returned error.
TEST_F(GlobalManagerLoading, AManagerThatCannotBeMadeIsMissing)
{
    StartEngine({kAudioManagerSlot}, {&AbstractAudioManager::RegisterClassCallbacks});
    ASSERT_EQ(GetManagerContext().classIds[kAudioManagerSlot], 11);
    AddGlobalManagers(kMainData);
    TestSupport::LogCapture log;
    EXPECT_EQ(PlayerLoadGlobalManagers(kMainData), "PlayerLoadGlobalManagers:  Missing AudioManager\n");
    EXPECT_TRUE(log.ConsoleContains("Loading manager failed, creating from code 11\n"));
}

TEST_F(GlobalManagerLoading, ValidationListsEveryMissingAndDuplicatedClassInSlotOrder)
{
    StartEngine();
    std::vector<Object*> managers;
    for (int slot = 0; slot < kManagerSlotCount; ++slot)
    {
        // Leaves two global slots and one level slot without a manager, so that the different
        // treatment of the two kinds shows.
        if (slot == kAudioManagerSlot || slot == kPhysicsManagerSlot || slot == kSceneSettingsSlot)
            continue;
        managers.push_back(Create(SlotClassOf(slot).classId));
    }
    managers.push_back(Create(TimeManagerStandIn::kClassID));
    managers.push_back(Create(RenderSettingsStandIn::kClassID));
    TestSupport::LogCapture log;
    // Each finding adds its own leading space. The duplicated time manager is reported between the
    // two missing ones because its slot lies between theirs.
    EXPECT_EQ(ValidateManagerSlots(), " Missing AudioManager Too many instances of TimeManager Missing PhysicsManager");
    EXPECT_EQ(log.Entries().size(), 0u);
    EXPECT_EQ(ManagerSlotAt(kTimeManagerSlot), nullptr);
    EXPECT_EQ(ManagerSlotAt(kSceneSettingsSlot), nullptr) << "level slots stay empty without a word";
    EXPECT_EQ(ManagerSlotAt(kRenderSettingsSlot), nullptr);
    ASSERT_NE(ManagerSlotAt(kHaloManagerSlot), nullptr);
    EXPECT_EQ(ManagerSlotAt(kHaloManagerSlot)->GetClassID(), HaloManagerStandIn::kClassID);
    EXPECT_NE(ManagerSlotAt(kTagManagerSlot), nullptr);
}

// Validation accepts a derived object for the slot of its base class. The reverse side is that
// base and derived together count as two.
TEST_F(GlobalManagerLoading, ValidationCountsManagersOfDerivedClasses)
{
    StartEngine();
    Object* derived = Create(DerivedTimeManagerStandIn::kClassID);
    const std::string alone = ValidateManagerSlots();
    EXPECT_NE(alone.find(" Missing PlayerSettings"), std::string::npos);
    EXPECT_EQ(alone.find("TimeManager"), std::string::npos) << alone;
    EXPECT_EQ(ManagerSlotAt(kTimeManagerSlot), derived);
    Create(TimeManagerStandIn::kClassID);
    EXPECT_NE(ValidateManagerSlots().find(" Too many instances of TimeManager"), std::string::npos);
}

// The ids fall in creation order: render, scene, plain, time. The queue is filled in another
// order, so the expected result can come only from sorting by id.
TEST_F(GlobalManagerLoading, ALevelLoadWakesTheQueuedManagersByIdAndLeavesTheRestQueued)
{
    StartEngine();
    Object* render = Create(RenderSettingsStandIn::kClassID);
    Object* scene = Create(SceneSettingsStandIn::kClassID);
    Object* plain = Create(EditorExtension::kClassID);
    Object* time = Create(TimeManagerStandIn::kClassID);
    AwakeAfterLoadQueue queue(kMemTempAlloc);
    queue.Add(*scene);
    queue.Add(*plain);
    queue.Add(*render);
    queue.Add(*time);
    Calls().clear();
    AwakeManagersAfterLevelLoad(queue);

    // Run-time ids go down: the newest manager has the lowest id.
    std::vector<std::string> awakened;
    for (const std::string& call : Calls())
        if (call.find(".AwakeAfterLoad(3)") != std::string::npos)
            awakened.push_back(call);
    const std::vector<std::string> expected = {"TimeManager.AwakeAfterLoad(3)", "SceneSettings.AwakeAfterLoad(3)",
                                               "RenderSettings.AwakeAfterLoad(3)"};
    EXPECT_EQ(awakened, expected);
    // The one left is the plain object, which is no manager and has to be woken by someone else.
    EXPECT_EQ(queue.Size(), 1u) << "only the manager queue is emptied";
    EXPECT_EQ(ManagerSlotAt(kRenderSettingsSlot), render);
    EXPECT_EQ(ManagerSlotAt(kSceneSettingsSlot), scene);
    EXPECT_EQ(ManagerSlotAt(kTimeManagerSlot), time);

    Calls().clear();
    AwakeManagersAfterLevelLoad(queue);
    EXPECT_EQ(CountCalls("TimeManager.AwakeAfterLoad(3)"), 0u) << "a manager is woken once";
}

// After a full start, a level load must keep the global managers, take the queued scene settings
// and create the other level managers without the console line that the start prints.
TEST_F(GlobalManagerLoading, ALevelLoadCreatesMissingManagersSilently)
{
    StartEngine({kHaloManagerSlot});
    AddGlobalManagers(kMainData);
    ASSERT_EQ(PlayerLoadGlobalManagers(kMainData), "");
    std::vector<Object*> globals;
    for (int slot = 0; slot < kFirstLevelManagerSlot; ++slot)
        globals.push_back(ManagerSlotAt(slot));
    Object* scene = Create(SceneSettingsStandIn::kClassID);

    AwakeAfterLoadQueue queue(kMemTempAlloc);
    queue.Add(*scene);
    Calls().clear();
    TestSupport::LogCapture log;
    AwakeManagersAfterLevelLoad(queue);

    for (int slot = 0; slot < kFirstLevelManagerSlot; ++slot)
        EXPECT_EQ(ManagerSlotAt(slot), globals[static_cast<size_t>(slot)]) << "found again: " << slot;
    EXPECT_EQ(ManagerSlotAt(kSceneSettingsSlot), scene);
    Object* render = ManagerSlotAt(kRenderSettingsSlot);
    ASSERT_NE(render, nullptr);
    EXPECT_EQ(render->GetClassID(), RenderSettingsStandIn::kClassID);
    // The same three steps as for a global manager created from code, each exactly once.
    EXPECT_EQ(CountCalls("RenderSettings.ResetToDefaults"), 1u);
    EXPECT_EQ(CountCalls("RenderSettings.AwakeAfterLoad(0)"), 1u);
    EXPECT_EQ(CountCalls("RenderSettings.SetName(RenderSettings)"), 1u);
    EXPECT_NE(ManagerSlotAt(kLightmapSettingsSlot), nullptr);
    EXPECT_NE(ManagerSlotAt(kNavMeshSettingsSlot), nullptr);
    EXPECT_EQ(ManagerSlotAt(kHaloManagerSlot), nullptr) << "not compiled in";
    EXPECT_TRUE(log.Console().empty());
    EXPECT_EQ(log.Entries().size(), 0u);
}

TEST_F(GlobalManagerLoading, ALevelLoadKeepsTheDuplicateWithTheLowestInstanceId)
{
    StartEngine();
    // Several duplicates of several classes, so that keeping whichever comes
    // first in the table or in memory cannot pass by luck: loaded ones
    // (positive ids) and run-time ones (negative, falling), some created
    // after others were freed, so they may reuse earlier addresses.
    const std::vector<ClassID> classes = {SceneSettingsStandIn::kClassID, RenderSettingsStandIn::kClassID,
                                          HaloManagerStandIn::kClassID, LightmapSettingsStandIn::kClassID,
                                          NavMeshSettingsStandIn::kClassID, TimeManagerStandIn::kClassID};
    std::vector<std::vector<Object*>> duplicates(classes.size());
    for (size_t c = 0; c < classes.size(); ++c)
    {
        // Two objects per class with running local ids: class index 0 gets 1 and 2, index 1 gets 3
        // and 4. The single counter in the loading loop below follows the same numbering.
        AddObject("level", static_cast<int32_t>(2 * c + 1), classes[c]);
        AddObject("level", static_cast<int32_t>(2 * c + 2), classes[c]);
    }
    Flush();
    int32_t localId = 1;
    for (size_t c = 0; c < classes.size(); ++c)
    {
        for (int k = 0; k < 2; ++k)
        {
            duplicates[c].push_back(PPtr<Object>::Dereference(IdOf("level", localId)));
            ++localId;
        }
        for (int k = 0; k < 3; ++k)
            duplicates[c].push_back(Create(classes[c]));
    }
    for (size_t c = 0; c < classes.size(); ++c)
    {
        DeleteObject(duplicates[c][3]);
        // Entries 0 and 1 are loaded, 2 to 4 run-time. Removing entry 3 frees the middle run-time
        // one and leaves four per class; the next loop brings them back to five.
        duplicates[c].erase(duplicates[c].begin() + 3);
    }
    // Walks the classes backwards so that new objects need not land in the order the memory was
    // freed. The test happens before the decrement, so the body sees 5 down to 0 with an unsigned
    // index.
    for (size_t c = classes.size(); c-- > 0;)
        duplicates[c].push_back(Create(classes[c]));

    // Left empty on purpose: the managers must be found among the live objects, not through the
    // queue.
    AwakeAfterLoadQueue queue(kMemTempAlloc);
    TestSupport::LogCapture log;
    AwakeManagersAfterLevelLoad(queue);
    for (size_t c = 0; c < classes.size(); ++c)
    {
        const Object* lowest = *std::min_element(duplicates[c].begin(), duplicates[c].end(), [](const Object* a, const Object* b) {
            return a->GetInstanceID() < b->GetInstanceID();
        });
        const std::string message = std::string("Multiple managers are loaded of type: ") + ClassIdToName(classes[c]);
        int slot = -1;
        for (const SlotClass& entry : SlotClasses())
            if (entry.classId == classes[c])
                slot = entry.slot;
        EXPECT_EQ(ManagerSlotAt(slot), lowest) << message;
        // One message per class, although each class has five live managers.
        EXPECT_EQ(log.CountMessage(message), 1u);
        EXPECT_TRUE(log.HasError(message));
        for (Object* duplicate : duplicates[c])
            EXPECT_EQ(FindLiveObject(duplicate->GetInstanceID()), duplicate) << "duplicates are kept alive";
    }
    for (const TestSupport::LoggedEntry& entry : log.Entries())
        EXPECT_EQ(entry.instanceId, 0) << "no object attached";
}

// Unlike ValidateManagerSlots, a level load does not accept the derived object. It creates a plain
// time manager beside it.
TEST_F(GlobalManagerLoading, ALevelLoadMatchesExactClassesOnly)
{
    StartEngine();
    Object* derived = Create(DerivedTimeManagerStandIn::kClassID);
    AwakeAfterLoadQueue queue(kMemTempAlloc);
    AwakeManagersAfterLevelLoad(queue);
    Object* time = ManagerSlotAt(kTimeManagerSlot);
    ASSERT_NE(time, nullptr);
    EXPECT_NE(time, derived);
    EXPECT_EQ(time->GetClassID(), TimeManagerStandIn::kClassID);
}

TEST_F(GlobalManagerLoading, DestroyingLevelManagersLeavesTheGlobalOnes)
{
    StartEngine();
    AddGlobalManagers(kMainData);
    ASSERT_EQ(PlayerLoadGlobalManagers(kMainData), "");
    AwakeAfterLoadQueue queue(kMemTempAlloc);
    // Nothing is queued, so this call creates the five level managers that the rest of the test
    // collects and destroys.
    AwakeManagersAfterLevelLoad(queue);

    DynamicArray<InstanceID> levelIds;
    // The ids are copied out while the slots are still filled; after the destruction the slots are
    // null and could no longer tell which objects to look for.
    CollectLevelManagerIds(levelIds);
    EXPECT_EQ(levelIds.Label(), kMemDynamicArray);
    ASSERT_EQ(levelIds.Size(), 5u);
    for (size_t i = 0; i < levelIds.Size(); ++i)
        EXPECT_EQ(levelIds[i], ManagerSlotAt(kFirstLevelManagerSlot + static_cast<int>(i))->GetInstanceID()) << i;

    std::vector<Object*> globals;
    for (int slot = 0; slot < kFirstLevelManagerSlot; ++slot)
        globals.push_back(ManagerSlotAt(slot));
    DestroyLevelManagers();
    for (InstanceID id : levelIds)
        EXPECT_EQ(FindLiveObject(id), nullptr) << id;
    for (int slot = kFirstLevelManagerSlot; slot < kManagerSlotCount; ++slot)
        EXPECT_EQ(ManagerSlotAt(slot), nullptr) << slot;
    for (int slot = 0; slot < kFirstLevelManagerSlot; ++slot)
    {
        EXPECT_EQ(ManagerSlotAt(slot), globals[static_cast<size_t>(slot)]) << slot;
        EXPECT_EQ(FindLiveObject(globals[static_cast<size_t>(slot)]->GetInstanceID()), globals[static_cast<size_t>(slot)]);
    }
}

// Deleting a manager that came from a file has two effects: its slot becomes null, and the file no
// longer offers the object, so a later dereference cannot bring it back.
TEST_F(GlobalManagerLoading, DestroyingALoadedManagerClearsItsSlotAndDetachesItFromTheFile)
{
    StartEngine();
    AddGlobalManagers(kMainData);
    ASSERT_EQ(PlayerLoadGlobalManagers(kMainData), "");
    Object* time = ManagerSlotAt(kTimeManagerSlot);
    // Read before the deletion, since the pointer may not be used afterwards.
    const InstanceID id = time->GetInstanceID();
    EXPECT_TRUE(m_Manager->IsObjectAvailable(id));
    DeleteObject(time);
    EXPECT_EQ(ManagerSlotAt(kTimeManagerSlot), nullptr);
    EXPECT_FALSE(m_Manager->IsObjectAvailable(id));
    EXPECT_EQ(PPtr<Object>::Dereference(id), nullptr) << "not read again";
}
