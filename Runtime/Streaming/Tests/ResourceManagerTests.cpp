// The resource manager: its streamed form, byte for byte and as a type
// tree; the lookup of paths, lowered and then compared exactly; the loading
// of an asset's dependencies; and the manager slot it is reached through.
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/ManagerTestSupport.h"
#include "Runtime/BaseObject/TestSupport/ObjectRoundTrip.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TestSupport/OffsettingIdFunctor.h"
#include "Runtime/Streaming/ResourceManager.h"
#include "Runtime/Streaming/TestSupport/ResourceManagerStream.h"
#include "Runtime/Streaming/Tests/TypeTreeOutline.h"

using namespace resource_manager_test;

namespace
{
// Objects that "live in a file": each loadable id is made when first asked
// for, and every request is recorded, so a test sees what was loaded and how
// often.
class RecordingLoader : public PersistentObjectLoader
{
public:
    // Constructing a loader installs it as the process-wide persistent object loader, and
    // destroying it sets that loader to null instead of bringing back an earlier one. Keep one
    // alive at a time: with two, the first to die would unhook the other. As a local of a test
    // body it is gone before the fixture's TearDown runs.
    RecordingLoader() { SetPersistentObjectLoader(this); }
    ~RecordingLoader() override { SetPersistentObjectLoader(nullptr); }

    Object* LoadObject(InstanceID id) override
    {
        // Recorded before the id is looked up, so a request that ends in null counts too. The list
        // holds what was asked for, not what was made.
        loads.push_back(id);
        for (InstanceID loadable : loadableIds)
        {
            // The object is created under the requested id itself, which is what lets a test find
            // it afterwards with FindLiveObject(id).
            if (loadable == id)
                return CreateObjectOfClass(EditorExtension::kClassID, id, kMemBaseObject, kCreateObjectDefault);
        }
        return nullptr;
    }
    // A request by this route yields null and leaves no trace in `loads`.
    Object* LoadObjectOnLoadingThread(InstanceID) override { return nullptr; }
    // Answers from the same list LoadObject uses but records nothing, so a mere question about an
    // id can't upset the expected order of loads.
    bool IsObjectLoadable(InstanceID id) override
    {
        for (InstanceID loadable : loadableIds)
        {
            if (loadable == id)
                return true;
        }
        return false;
    }
    void DetachObjectFromFile(InstanceID, DetachMode) override {}

    // Empty unless a test fills it. While it is empty LoadObject still records its requests and
    // answers null, which is enough for a test that checks just which ids are asked for.
    std::vector<InstanceID> loadableIds;
    // Requests in the order they came, repeats included. Tests clear it between steps so that a
    // comparison covers a single call.
    std::vector<InstanceID> loads;
};

// Starts the engine with the resource manager's slot and class registered, then offers two ways to
// get a manager: an empty one by class id, or one filled by reading the bytes of a hand-built
// stream. Neither puts the manager into its slot; a test that needs that does it itself.
class ResourceManagerTest : public ManagerFixture
{
protected:
    void SetUp() override { StartEngine({kResourceManagerSlot}, {&ResourceManager::RegisterClassCallbacks}); }

    static ResourceManager& Make()
    {
        Object* object = manager_test::Create(ResourceManager::kClassID);
        EXPECT_NE(object, nullptr);
        // The cast holds because the object was created from ResourceManager's own class id just
        // above.
        return *static_cast<ResourceManager*>(object);
    }
    static ResourceManager& Load(const ResourceManagerStream& stream)
    {
        ResourceManager& manager = Make();
        // Goes through ReadObjectData, so whatever ordering the manager applies while reading has
        // happened by the time a test looks at it. EXPECT is used since ASSERT can't return from a
        // function that yields a value.
        EXPECT_TRUE(ReadBytes(stream.Bytes(), 0, [&](BinaryReadTransfer& transfer) { manager.ReadObjectData(transfer); }));
        return manager;
    }
};

// Collects the ids of a half-open range in iteration order. A path that isn't found has first
// equal to second and gives an empty list.
std::vector<InstanceID> RangeIds(const ResourceManager::PathRange& range)
{
    std::vector<InstanceID> ids;
    for (auto entry = range.first; entry != range.second; ++entry)
        ids.push_back(entry->second.GetInstanceID());
    return ids;
}

std::vector<std::pair<std::string, InstanceID>> ContainerEntries(const ResourceManager& manager)
{
    std::vector<std::pair<std::string, InstanceID>> entries;
    // Each path is copied with its explicit size, so a NUL inside it would show up in the
    // comparison instead of cutting the string short.
    for (const auto& [path, reference] : manager.GetContainer())
        entries.emplace_back(std::string(path.c_str(), path.size()), reference.GetInstanceID());
    return entries;
}

std::vector<InstanceID> DependentAssetIds(const ResourceManager& manager)
{
    std::vector<InstanceID> ids;
    for (const ResourceManagerDependency& entry : manager.GetDependentAssets())
        ids.push_back(entry.m_Object.GetInstanceID());
    return ids;
}

// Paths in byte order (capitals first), two of them shared, each entry with
// a dependency list; references by instance id.
ResourceManagerStream FilledStream()
{
    ResourceManagerStream stream;
    // The ids under "items/potion" run 110, 104, 108, deliberately not ascending: a manager that
    // ordered equal paths by id would give 104, 108, 110 and be noticed.
    stream.container = {{"Hero", ById(102)},          {"items/potion", ById(110)}, {"items/potion", ById(104)},
                        {"items/potion", ById(108)},  {"levelsetup", ById(106)},   {"m\xC3\xBAsica/tema", ById(112)}};
    // Already ascending by asset id, which the byte-for-byte tests depend on. The lists cover a
    // self-reference (104 names 104), an empty list (106) and a repeated dependency (110 names 102
    // twice).
    stream.dependentAssets = {{ById(104), {ById(106), ById(104)}}, {ById(106), {}}, {ById(110), {ById(102), ById(108), ById(102)}}};
    return stream;
}
} // namespace

TEST_F(ResourceManagerTest, ANewManagerIsEmptyAnAssetOfItsClassAndWritesTwoEmptyLists)
{
    ResourceManager& manager = Make();
    EXPECT_EQ(manager.GetClassID(), 147);
    EXPECT_TRUE(manager.QueryAssetTrait());
    EXPECT_TRUE(manager.GetContainer().empty());
    EXPECT_TRUE(manager.GetDependentAssets().empty());
    // A default-constructed stream has no paths and no dependency entries, so its bytes are the
    // expected form of the two empty lists.
    EXPECT_EQ(WriteObjectBytes(manager, 0), ResourceManagerStream().Bytes());
}

TEST_F(ResourceManagerTest, ReadsEveryEntryFromItsStreamAndWritesTheSameBytesBack)
{
    const ResourceManagerStream stream = FilledStream();
    const ResourceManager& manager = Load(stream);

    const std::vector<std::pair<std::string, InstanceID>> expected = {
        {"Hero", 102}, {"items/potion", 110}, {"items/potion", 104}, {"items/potion", 108}, {"levelsetup", 106}, {"m\xC3\xBAsica/tema", 112}};
    EXPECT_EQ(ContainerEntries(manager), expected);
    // ASSERT, because the next line indexes the third entry, the one for asset 110.
    ASSERT_EQ(DependentAssetIds(manager), (std::vector<InstanceID>{104, 106, 110}));
    const std::vector<PPtr<Object>>& dependencies = manager.GetDependentAssets()[2].m_Dependencies;
    ASSERT_EQ(dependencies.size(), 3u);
    EXPECT_EQ(dependencies[0].GetInstanceID(), 102) << "dependencies keep their stored order, repeats included";
    EXPECT_EQ(dependencies[1].GetInstanceID(), 108);
    EXPECT_EQ(dependencies[2].GetInstanceID(), 102);

    // The bytes can match because FilledStream is already in the order the manager keeps. The
    // const_cast is there since the writer takes a non-const object.
    EXPECT_EQ(WriteObjectBytes(const_cast<ResourceManager&>(manager), 0), stream.Bytes());
}

TEST_F(ResourceManagerTest, PathsStoredOutOfOrderAreKeptInByteOrderAndEqualPathsInStoredOrder)
{
    ResourceManagerStream stream;
    // Byte order puts "B" (0x42) before "a" (0x61), and "a" before the longer "ab". The three "a"
    // entries must stay 50, 20, 30 as stored, neither sorted by id nor merged into one.
    stream.container = {{"b", ById(20)}, {"a", ById(50)}, {"B", ById(40)}, {"a", ById(20)}, {"ab", ById(2)}, {"a", ById(30)}};
    const ResourceManager& manager = Load(stream);
    const std::vector<std::pair<std::string, InstanceID>> expected = {
        {"B", 40}, {"a", 50}, {"a", 20}, {"a", 30}, {"ab", 2}, {"b", 20}};
    EXPECT_EQ(ContainerEntries(manager), expected);

    // Writing gives the sorted order, not the order that was read, so the comparison needs a
    // second stream built from the sorted entries.
    ResourceManagerStream ordered;
    for (const auto& [path, id] : expected)
        ordered.container.emplace_back(path, ById(id));
    EXPECT_EQ(WriteObjectBytes(const_cast<ResourceManager&>(manager), 0), ordered.Bytes());
}

TEST_F(ResourceManagerTest, ReadingReplacesWhatTheManagerHeld)
{
    ResourceManager& manager = Load(FilledStream());
    ResourceManagerStream other;
    other.container = {{"other", ById(300)}};
    other.dependentAssets = {{ById(300), {ById(302)}}};
    // Reads into the manager that already holds FilledStream's entries. If reading appended
    // instead of replacing, "Hero" and the others would still appear beside "other".
    ASSERT_TRUE(ReadBytes(other.Bytes(), 0, [&](BinaryReadTransfer& transfer) { manager.ReadObjectData(transfer); }));
    EXPECT_EQ(ContainerEntries(manager), (std::vector<std::pair<std::string, InstanceID>>{{"other", 300}}));
    EXPECT_EQ(DependentAssetIds(manager), std::vector<InstanceID>{300});
}

TEST_F(ResourceManagerTest, RoundTripsThroughItsTransferAndItsTypeTreeDescribesTheBytes)
{
    ResourceManager& source = Load(FilledStream());
    ResourceManager& copy = Make();
    ExpectObjectRoundTrip(source, copy);
    EXPECT_EQ(ContainerEntries(copy), ContainerEntries(source));
    EXPECT_EQ(DependentAssetIds(copy), DependentAssetIds(source));
}

TEST_F(ResourceManagerTest, TypeTreeNamesEveryFieldWithItsTypeInStreamOrder)
{
    ResourceManager& manager = Make();
    const TypeTree tree = BuildObjectTree(manager, 0);
    std::vector<std::string> lines;
    OutlineTypeTree(tree, 0, lines);
    // Builds the three outline lines of one reference: the named field, then its file id and path
    // id one space deeper. Leading spaces stand for depth in the tree, so the indent passed in
    // must match where the reference sits.
    auto reference = [](const std::string& indent, const char* name) {
        return std::vector<std::string>{indent + name + ":PPtr<Object>", indent + " m_FileID:int", indent + " m_PathID:int"};
    };
    std::vector<std::string> expected = {"Base:ResourceManager", " m_Container:map", "  Array:Array", "   size:int", "   data:pair",
                                         "    first:string", "     Array:Array", "      size:int", "      data:char"};
    for (const std::string& line : reference("    ", "second"))
        expected.push_back(line);
    for (const char* line : {" m_DependentAssets:vector", "  Array:Array", "   size:int", "   data:ResourceManager_Dependency"})
        expected.push_back(line);
    for (const std::string& line : reference("    ", "m_Object"))
        expected.push_back(line);
    for (const char* line : {"    m_Dependencies:vector", "     Array:Array", "      size:int"})
        expected.push_back(line);
    for (const std::string& line : reference("      ", "data"))
        expected.push_back(line);
    EXPECT_EQ(lines, expected);

    const TypeTree* container = tree.FindChild("m_Container");
    ASSERT_NE(container, nullptr);
    // The walk follows the outline above: the map's single child is its Array, whose last child is
    // the pair element after the size, whose first child is the path string. The alignment flag is
    // then checked on that string's own Array node.
    const TypeTree& array = container->m_Children.front();
    const TypeTree& pair = array.m_Children.back();
    const TypeTree& path = pair.m_Children.front();
    EXPECT_EQ(std::string(path.m_Name.c_str()), "first");
    EXPECT_NE(path.m_Children.front().m_MetaFlag & kAlignBytesFlag, 0) << "a path's characters are padded to 4";
}

TEST_F(ResourceManagerTest, RemappingVisitsEveryPathsAssetThenEveryAssetAndItsDependencies)
{
    ResourceManager& manager = Load(FilledStream());
    OffsettingIdFunctor functor;
    functor.offset = 1000;
    ReferenceRemapTransfer remap(0, true);
    remap.SetGenerateIDFunctor(&functor);
    manager.RemapObjectReferences(remap);
    // Fourteen visits: the six container references in path order, then 104 with 106 and 104, 106
    // with nothing, and 110 with 102, 108 and 102. Repeated ids are visited again each time they
    // occur.
    EXPECT_EQ(functor.seen, (std::vector<int32_t>{102, 110, 104, 108, 106, 112, 104, 106, 104, 106, 110, 102, 108, 102}));
    // Lookup still works after remapping because entries are keyed by path; just the ids moved,
    // for example 110 to 1110. One constant offset also leaves the dependency entries in ascending
    // order.
    EXPECT_EQ(RangeIds(manager.FindPathRange("items/potion")), (std::vector<InstanceID>{1110, 1104, 1108}));
    EXPECT_EQ(DependentAssetIds(manager), (std::vector<InstanceID>{1104, 1106, 1110}));
    EXPECT_EQ(manager.GetDependentAssets()[2].m_Dependencies[1].GetInstanceID(), 1108);
}

TEST_F(ResourceManagerTest, FindsAPathWrittenInAnyLetterCaseOnlyWhenItIsStoredInLowerCase)
{
    const ResourceManager& manager = Load(FilledStream());
    // In the last two rows the stored letter is the byte pair C3 BA. The query with C3 9A, its
    // capital, isn't lowered and so finds nothing, although its ASCII letters would match. The "s"
    // after each escape also ends it, as "s" is no hex digit.
    const struct
    {
        const char* query;
        std::vector<InstanceID> ids;
    } lookups[] = {
        {"levelsetup", {106}},
        {"LevelSetup", {106}},
        {"LEVELSETUP", {106}},
        // Stored with a capital: no lowered query can equal it.
        {"Hero", {}},
        {"hero", {}},
        {"HERO", {}},
        // Every entry of the path, in stored order.
        {"Items/Potion", {110, 104, 108}},
        // A folder, a prefix, a longer path and a padded one match nothing.
        {"items", {}},
        {"items/", {}},
        {"items/potio", {}},
        {"items/potions", {}},
        {" levelsetup", {}},
        {"", {}},
        // Only ASCII letters are lowered: other bytes must match as stored.
        {"M\xC3\xBAsica/Tema", {112}},
        {"M\xC3\x9AsICA/TEMA", {}},
    };
    for (const auto& lookup : lookups)
        EXPECT_EQ(RangeIds(manager.FindPathRange(lookup.query)), lookup.ids) << lookup.query;
}

struct DependencyCase
{
    const char* name;
    // Entries as (asset, its dependencies), stored in this order.
    std::vector<std::pair<InstanceID, std::vector<InstanceID>>> entries;
    // The id handed to PreloadDependencies. It need not have an entry of its own.
    InstanceID asset;
    // Whether the asset itself is loaded before its dependencies are, as a
    // load by path does.
    bool assetLoaded;
    // The requests expected from the preload call alone, in order. The asset's own earlier load is
    // cleared away first and isn't listed.
    std::vector<InstanceID> loads;
};
// GoogleTest finds this overload through the type's namespace and prints the case's name in place
// of its raw bytes, so it has to stay in the same namespace as DependencyCase.
void PrintTo(const DependencyCase& dependencyCase, std::ostream* out)
{
    *out << dependencyCase.name;
}
class ResourceManagerDependencies : public ResourceManagerTest, public ::testing::WithParamInterface<DependencyCase>
{
};

// A = 100, B = 102, C = 104, D = 106, E = 108.
const DependencyCase kDependencyCases[] = {
    {"DepthFirstEachBeforeItsOwn", {{100, {102, 104}}, {102, {106}}, {104, {108}}}, 100, true, {102, 106, 104, 108}},
    {"StoredOutOfOrder", {{104, {108}}, {102, {106}}, {100, {102, 104}}}, 100, true, {102, 106, 104, 108}},
    {"ASharedDependencyLoadsOnce", {{100, {102, 104}}, {102, {106}}, {104, {106}}}, 100, true, {102, 106, 104}},
    {"TheAssetItself", {{100, {100, 102}}}, 100, true, {102}},
    {"TheAssetItselfNotYetLoaded", {{100, {100, 102}}}, 100, false, {100, 102}},
    {"ACycleBackToTheAsset", {{100, {102}}, {102, {104}}, {104, {100}}}, 100, true, {102, 104}},
    {"ACycleBelowTheAsset", {{100, {102}}, {102, {104}}, {104, {102, 106}}}, 100, true, {102, 104, 106}},
    {"AnAssetWithoutAnEntryLoadsNothing", {{100, {102}}, {102, {104}}}, 104, true, {}},
    {"DependenciesWithoutEntriesStopThere", {{100, {102, 104}}}, 100, true, {102, 104}},
    {"AnEmptyListLoadsNothing", {{100, {}}, {102, {104}}}, 100, true, {}},
};

TEST_P(ResourceManagerDependencies, LoadEachDependencyOnceInDepthFirstOrder)
{
    const DependencyCase& dependencyCase = GetParam();
    RecordingLoader loader;
    // Every id the graphs use can be loaded, so each request leaves a live object behind. That is
    // what lets a shared or cyclic dependency be met a second time without another request.
    loader.loadableIds = {100, 102, 104, 106, 108};
    ResourceManagerStream stream;
    for (const auto& [asset, dependencies] : dependencyCase.entries)
    {
        std::vector<StreamedReference> references;
        for (InstanceID dependency : dependencies)
            references.push_back(ById(dependency));
        stream.dependentAssets.emplace_back(ById(asset), references);
    }
    const ResourceManager& manager = Load(stream);
    if (dependencyCase.assetLoaded)
    {
        ASSERT_NE(ObjectFromInstanceId(dependencyCase.asset), nullptr);
        // Drops the request for the asset itself. Otherwise 100 would stand in front of the
        // expected ids, and the case where the preload has to load the asset could not be told
        // apart.
        loader.loads.clear();
    }

    manager.PreloadDependencies(dependencyCase.asset);
    // In the first case 100 names 102 and 104: 102 is loaded, then its 106, and after that 104 and
    // its 108. In ACycleBelowTheAsset, 104 names 102 again, which is already live, so the walk
    // moves on to 106.
    EXPECT_EQ(loader.loads, dependencyCase.loads);
    for (InstanceID id : dependencyCase.loads)
        EXPECT_NE(FindLiveObject(id), nullptr) << id << " is loaded";

    // A second call finds everything loaded.
    loader.loads.clear();
    manager.PreloadDependencies(dependencyCase.asset);
    EXPECT_TRUE(loader.loads.empty());
}

// The case's name becomes the last part of the test's name, so it must be unique and made of
// letters, digits or underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Graphs, ResourceManagerDependencies, ::testing::ValuesIn(kDependencyCases),
                         [](const ::testing::TestParamInfo<DependencyCase>& info) { return std::string(info.param.name); });

TEST_F(ResourceManagerTest, DependencyEntriesStoredOutOfOrderAreSortedAndEachIsFound)
{
    RecordingLoader loader;
    ResourceManagerStream stream;
    const std::vector<InstanceID> stored = {900, 120, 4000, 122, 300, 16, 2};
    // Each asset depends on the id right after it, and none of those ids is an entry, so nothing
    // is followed further. A search that landed on a neighbour would show: 120 must give 121, not
    // 123.
    for (InstanceID asset : stored)
        stream.dependentAssets.push_back({ById(asset), {ById(asset + 1)}});
    const ResourceManager& manager = Load(stream);
    EXPECT_EQ(DependentAssetIds(manager), (std::vector<InstanceID>{2, 16, 120, 122, 300, 900, 4000}));
    for (InstanceID asset : stored)
    {
        loader.loads.clear();
        manager.PreloadDependencies(asset);
        EXPECT_EQ(loader.loads, std::vector<InstanceID>{asset + 1}) << asset;
    }
    // Ids between and beyond the entries have none.
    loader.loads.clear();
    // The probes fall below the smallest entry (-10, 0, 1), between entries (3, 121, 899) and
    // above the largest (4002), the places where a search of a sorted list could settle on the
    // wrong neighbour.
    for (InstanceID missing : {0, 1, 3, 121, 899, 4002, -10})
        manager.PreloadDependencies(missing);
    EXPECT_TRUE(loader.loads.empty());
}

TEST_F(ResourceManagerTest, IsReachedThroughItsManagerSlot)
{
    // Starting the engine prepares the slot but puts nothing in it, and asking for the manager
    // then gives null.
    EXPECT_EQ(ResourceManagerInstance(), nullptr);
    ResourceManager& manager = Make();
    SetManagerInContext(kResourceManagerSlot, &manager);
    EXPECT_EQ(ResourceManagerInstance(), &manager);

    // Never another class's object taken for the resource manager.
    Object* other = manager_test::Create(manager_test::TimeManagerStandIn::kClassID);
    ASSERT_NE(other, nullptr);
    SetManagerInContext(kResourceManagerSlot, other);
    // The slot is filled, yet the answer is null: the accessor goes by the object's class and not
    // just by whether the slot is occupied.
    EXPECT_EQ(ResourceManagerInstance(), nullptr);
    // Leaves the slot empty, as the test found it, so it no longer refers to the other manager
    // once the test is over.
    SetManagerInContext(kResourceManagerSlot, nullptr);
}
