// The PersistentManager on the main thread: paths and file indices, instance
// ids and references, loading, re-reading and detaching objects, files from
// memory, unloading, remaps and which paths a data file may name.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>
#include <unistd.h>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/Persistence/Tests/PersistentManagerTestSupport.h"
#include "Runtime/Serialize/TestSupport/TransferRoundTrip.h"

using persistent_test::AssetSpec;
using persistent_test::RecordedAsset;

namespace
{
using persistent_test::kNoReference;
}

// File ids come from one counter shared by all paths. A pair of path and path id takes the next
// even number the first time it is asked for, so the order of the calls below is part of what is
// expected.
TEST_F(PersistentManagerTest, FileObjectIdsAreEvenFromTwoAndContinueFrom10002OnceTheManagersAreLoaded)
{
    EXPECT_EQ(m_Manager->InstanceIdFromPathAndPathId("mainData", 1), 2);
    EXPECT_EQ(m_Manager->InstanceIdFromPathAndPathId("mainData", 2), 4);
    EXPECT_EQ(m_Manager->InstanceIdFromPathAndPathId("level0", 1), 6);
    // The path is compared without regard to case, so this is the first pair again and gives 2,
    // although 4 and 6 have been handed out since.
    EXPECT_EQ(m_Manager->InstanceIdFromPathAndPathId("MAINDATA", 1), 2) << "a known pair keeps its id";

    Object* early = CreateObjectOfClass(RecordedAsset::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    EXPECT_GT(early->GetInstanceID(), -10000);
    // Raising moves both counters at once: file ids go on from 10002 instead of 8, and run-time
    // ids, which are negative, go on below -10000. Ids handed out earlier stay as they are.
    m_Manager->RaiseInstanceIdCounters();
    EXPECT_EQ(m_Manager->InstanceIdFromPathAndPathId("level0", 2), 10002);
    Object* late = CreateObjectOfClass(RecordedAsset::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    EXPECT_LE(late->GetInstanceID(), -10002) << "run-time ids continue below -10000";
    DeleteObject(early);
    DeleteObject(late);
}

// The raise is a lower bound and not an assignment. Were it to set the counter outright, ids
// already given to file objects would be handed out a second time.
TEST_F(PersistentManagerTest, RaisingTheCountersNeverLowersTheNextId)
{
    // 6000 pairs take the even ids 2 to 12000, which is already past the 10002 that a raise would
    // otherwise continue from. The next pair therefore gets 2 * 6001 = 12002.
    for (int32_t pathId = 1; pathId <= 6000; ++pathId)
        m_Manager->InstanceIdFromPathAndPathId("big", pathId);
    m_Manager->RaiseInstanceIdCounters();
    EXPECT_EQ(m_Manager->InstanceIdFromPathAndPathId("big", 6001), 12002);
}

TEST_F(PersistentManagerTest, PathsAreKnownCaseInsensitivelyAndKeepTheirFirstSpelling)
{
    // With false as second argument the call only looks the path up: it answers -1 for an unknown
    // one and registers nothing, which is why the next call still gets index 0.
    EXPECT_EQ(m_Manager->PathToIndex(std::string("Data/Level1.assets"), false), -1);
    EXPECT_EQ(m_Manager->PathToIndex(std::string("Data/Level1.assets"), true), 0);
    EXPECT_EQ(m_Manager->PathToIndex(std::string("data/LEVEL1.ASSETS"), false), 0);
    EXPECT_EQ(m_Manager->PathToIndex(std::string("data/level1.assets"), true), 0);
    EXPECT_EQ(m_Manager->PathToIndex(std::string("other"), true), 1);
    EXPECT_EQ(m_Manager->IndexToPath(0), "Data/Level1.assets");
    EXPECT_EQ(m_Manager->IndexToPath(1), "other");
    // Only indices 0 and 1 exist here. One past the end and a negative index both give an empty
    // path, so callers need no range check of their own.
    EXPECT_EQ(m_Manager->IndexToPath(2), "");
    EXPECT_EQ(m_Manager->IndexToPath(-1), "");
    EXPECT_EQ(m_Manager->IndexToExternalReference(0).path, "Data/Level1.assets");
    EXPECT_EQ(m_Manager->IndexToExternalReference(0).type, 0);
}

// A stored reference is a file number and a path id. File number 0 means the file that holds the
// reference, and n means the n-th entry, counted from 1, of that file's own list of externals. The
// manager turns this into an instance id while reading.
TEST_F(PersistentManagerTest, ReferencesResolveRelativeToTheFileBeingRead)
{
    // The file read is the fourth path known (index 3) and names two others.
    for (const char* path : {"a", "b", "c"})
        m_Manager->PathToIndex(std::string(path), true);
    struct Case
    {
        // The reference as it is written in the file, so its first number counts within
        // level.assets and is not an index of the manager's path table.
        PersistentReference stored;
        const char* targetPath; // null: resolves to none
        int32_t targetPathId;
    };
    // The first case names path id 7, which level.assets does not contain (its entries are 10 to
    // 16). It still gets an id, because resolving a reference only names an object and does not
    // look for it.
    const Case cases[] = {
        {{0, 7}, "level.assets", 7},      // this file
        {{0, 0}, nullptr, 0},             // none
        {{1, 0}, nullptr, 0},             // path id 0 is none whatever the file
        {{1, 5}, "shared.assets", 5},     // first external
        {{2, 9}, "b", 9},                 // second external: a path known already
        {{3, 5}, nullptr, 0},             // beyond the externals
        {{-1, 5}, nullptr, 0},
    };
    std::vector<AssetSpec> assets;
    // An AssetSpec holds the path id, the value, the followed reference and the other one. Case i
    // is stored under path id i + 10, so that no entry has a path id used by a case.
    for (size_t i = 0; i < std::size(cases); ++i)
        assets.push_back(AssetSpec{static_cast<int32_t>(i + 10), 0, cases[i].stored, kNoReference});
    WriteAssets("level.assets", assets, {"shared.assets", "B"});

    for (size_t i = 0; i < std::size(cases); ++i)
    {
        RecordedAsset* asset = Load("level.assets", static_cast<int32_t>(i + 10));
        ASSERT_NE(asset, nullptr) << i;
        // Asking for the expected id after the load is sound, since a pair keeps the id it got
        // when the reference was read. A reference that resolves to nothing has the id 0.
        const InstanceID expected =
            cases[i].targetPath != nullptr ? m_Manager->InstanceIdFromPathAndPathId(cases[i].targetPath, cases[i].targetPathId) : 0;
        EXPECT_EQ(asset->m_Kept.GetInstanceID(), expected) << i;
    }
    // The paths a, b and c hold indices 0 to 2, so level.assets is 3. The external written as "B"
    // was matched with index 1 instead of being registered anew.
    EXPECT_EQ(m_Manager->PathToIndex(std::string("level.assets"), false), 3);
    EXPECT_EQ(m_Manager->PathToIndex(std::string("b"), false), 1) << "an external is known by its lowered path";
}

// The same third file is external 1 of one file and external 2 of the other, in different
// spellings. Both references must end at one index of the path table, since ids belong to that
// index and a path id, not to the numbering within a file.
TEST_F(PersistentManagerTest, TwoFilesNamingOneThirdFileShareItsIndexAndIds)
{
    WriteAssets("one.assets", {{1, 0, {1, 4}, kNoReference}}, {"Shared.assets"});
    WriteAssets("two.assets", {{1, 0, {2, 4}, kNoReference}}, {"unused.assets", "SHARED.assets"});
    RecordedAsset* one = Load("one.assets", 1);
    RecordedAsset* two = Load("two.assets", 1);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    // Two references that both failed to resolve would also be equal, so this rules out 0 before
    // they are compared.
    EXPECT_NE(one->m_Kept.GetInstanceID(), 0);
    EXPECT_EQ(one->m_Kept.GetInstanceID(), two->m_Kept.GetInstanceID());
    // one.assets was opened first, so its spelling is the one that is kept.
    EXPECT_EQ(m_Manager->IndexToPath(m_Manager->PathToIndex(std::string("shared.assets"), false)), "Shared.assets");
}

// This is the opposite direction to resolving: an instance id is turned into a file number and
// path id as seen from the file being read. If that file does not list the target's file yet, it
// is appended to the externals.
TEST_F(PersistentManagerTest, AReferenceWrittenDuringAReadNamesTheFileItPointsInto)
{
    WriteAssets("level.assets", {{1, 0, kNoReference, kNoReference}}, {"shared.assets"});
    const InstanceID own = m_Manager->InstanceIdFromPathAndPathId("level.assets", 3);
    const InstanceID shared = m_Manager->InstanceIdFromPathAndPathId("SHARED.assets", 8);
    const InstanceID fresh = m_Manager->InstanceIdFromPathAndPathId("new.assets", 2);
    std::vector<PersistentReference> written;
    // The hook runs while an asset is being read, which is when the manager has a current file to
    // number references against.
    persistent_test::DuringRead() = [&] {
        // The id into new.assets is asked for twice, to show that the first call appends an
        // external and the second finds it. 0 and the negative run-time id belong to no file and
        // give no reference.
        for (InstanceID id : {own, shared, fresh, fresh, InstanceID(0), InstanceID(-20)})
            written.push_back(m_Manager->LocalReferenceFromInstanceId(id));
    };
    ASSERT_NE(Load("level.assets", 1), nullptr);
    // The hook captures locals of this test by reference, so it must be cleared before they go out
    // of scope or a later read would call into dead variables.
    persistent_test::DuringRead() = nullptr;
    // Number 0 is the file itself and 1 the external it was written with, matched although the id
    // was asked for in another case. 2 is the one appended during the read.
    const std::vector<PersistentReference> expected = {{0, 3}, {1, 8}, {2, 2}, {2, 2}, kNoReference, kNoReference};
    EXPECT_EQ(written, expected);
    SerializedFile* file = m_Manager->GetSerializedFileForPath("level.assets");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->GetExternalReferences().size(), 2u) << "the new file became the second external";
    EXPECT_EQ(file->GetExternalReferences()[1].path, "new.assets");

    // Outside a read no file is current: none, with an error.
    EXPECT_EQ(m_Manager->LocalReferenceFromInstanceId(own), kNoReference);
    EXPECT_EQ(Errors().size(), 1u);
}

// A remap changes which file is opened for a path but not the path that objects are known by. The
// hide flags follow from the path asked for, not from the file that supplied the data.
TEST_F(PersistentManagerTest, TheDefaultResourcesPathOpensItsSubstituteWithEveryHideFlag)
{
    WriteAssets("builtin.assets", {{1, 42, kNoReference, kNoReference}});
    m_Manager->AddPathRemap("library/orvel default resources", m_Folder.File("builtin.assets"));
    m_Manager->AddPathRemap("library/orvel default resources", m_Folder.File("other.assets"));  // the first remap wins

    RecordedAsset* builtin = Load("Library/Orvel Default Resources", 1);
    ASSERT_NE(builtin, nullptr);
    EXPECT_EQ(builtin->m_Value, 42);
    EXPECT_EQ(builtin->GetHideFlags(), 0xF);
    // The same bytes are opened here under their own path. That path has its own index, hence its
    // own ids and a second object, and it gets no hide flags.
    RecordedAsset* plain = Load("builtin.assets", 1);
    ASSERT_NE(plain, nullptr);
    EXPECT_NE(plain, builtin) << "another path, another file";
    EXPECT_EQ(plain->GetHideFlags(), 0);

    // The key of a remap is matched without regard to case, also when it is removed. After that
    // the path resolves like any other, below the data folder.
    m_Manager->AddPathRemap("LIBRARY/orvel default resources", "");
    EXPECT_EQ(m_Manager->ResolvePath("library/orvel default resources"),
              JoinPath(m_Folder.Path(), "library/orvel default resources"))
        << "an empty substitute removes the remap";
}

// The whole path has to match: a longer name that starts with a builtin one is refused, and so is
// the bare name without its "library/" folder.
TEST_F(PersistentManagerTest, BuiltinResourcePathsAreRecognisedInAnyCase)
{
    const std::pair<const char*, bool> cases[] = {
        {"library/orvel default resources", true}, {"Library/Orvel Default Resources", true},
        {"library/orvel_web_old", true},           {"LIBRARY/ORVEL EDITOR RESOURCES", true},
        {"library/orvel default resources2", false}, {"orvel default resources", false},
    };
    for (const auto& [path, builtin] : cases)
        EXPECT_EQ(PersistentManager::IsBuiltinResourcesPath(path), builtin) << path;
}

// The first path is sent to an absolute place below the bundle folder. The second stays relative
// and changes only in the case of its first letter, so the bundle path must not be put before it.
TEST_F(PersistentManagerTest, StartUpRemapsTheDefaultResourcesIntoTheBundle)
{
    RegisterDefaultResourcePaths("/bundle");
    EXPECT_EQ(m_Manager->ResolvePath("Library/orvel default resources"), "/bundle/Data/orvel default resources");
    EXPECT_EQ(m_Manager->ResolvePath("resources/orvel_builtin_extra"), "Resources/orvel_builtin_extra");
}

TEST_F(PersistentManagerTest, ObjectsThatCannotBeLoadedGiveNone)
{
    SerializedFileWriter writer;
    // AddObject returns the entry it has added, so a flag such as this can be set on it before the
    // file is written.
    writer.AddObject(1, RecordedAsset::kClassID, persistent_test::RecordedAssetBody({1, 5, kNoReference, kNoReference})).destroyed = 1;
    writer.AddObject(2, persistence_test::TestAbstract::kClassID, {});
    writer.AddObject(3, RecordedAsset::kClassID, persistent_test::RecordedAssetBody({3, 6, kNoReference, kNoReference}));
    ASSERT_TRUE(writer.WriteFile(m_Folder.File("level.assets")));

    struct Case
    {
        const char* what;
        // The table asks for its ids in order and so uses up 2 to 10. 998 was handed to no pair,
        // so the manager knows no file for it.
        InstanceID id;
        bool available;
    };
    const Case cases[] = {
        {"destroyed entry", m_Manager->InstanceIdFromPathAndPathId("level.assets", 1), false},
        {"abstract class", m_Manager->InstanceIdFromPathAndPathId("level.assets", 2), false},
        {"no such entry", m_Manager->InstanceIdFromPathAndPathId("level.assets", 4), false},
        {"missing file", m_Manager->InstanceIdFromPathAndPathId("missing.assets", 1), false},
        {"no file at all", 998, false},
        {"a loadable one", m_Manager->InstanceIdFromPathAndPathId("level.assets", 3), true},
    };
    // The counter goes up with each asset read, so comparing it with this start value tells a
    // lookup from a read. All questions are asked before anything is loaded, or a live object
    // might answer for its file.
    const int readsBefore = persistent_test::ReadCount();
    for (const Case& c : cases)
        EXPECT_EQ(m_Manager->IsObjectAvailable(c.id), c.available) << c.what;
    EXPECT_EQ(persistent_test::ReadCount(), readsBefore) << "asking reads nothing";
    for (const Case& c : cases)
    {
        Object* object = m_Manager->LoadObject(c.id);
        EXPECT_EQ(object != nullptr, c.available) << c.what;
    }
    EXPECT_EQ(persistent_test::ReadCount(), readsBefore + 1) << "only the loadable entry is read";
}

// Loading by id reads the object, wakes it once and registers it as live. Later requests for the
// id find that object, and a reference to another file object loads its target only when it is
// followed.
TEST_F(PersistentManagerTest, AnObjectLoadedOnDemandIsLiveAwokenWithModeOneAndPersistent)
{
    WriteAssets("level.assets", {{1, 11, {0, 2}, kNoReference}, {2, 22, kNoReference, kNoReference}});
    RecordedAsset* first = Load("level.assets", 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_Value, 11);
    EXPECT_TRUE(first->IsPersistent());
    EXPECT_EQ(first->awakeModes, std::vector<int>{1});
    EXPECT_EQ(FindLiveObject(first->GetInstanceID()), first);
    EXPECT_EQ(Load("level.assets", 1), first) << "found again, not read again";
    // Asset 1 refers to path id 2 of its own file. Nothing has read that entry so far; Get() does,
    // which brings the count of reads to two.
    auto* second = dynamic_cast<RecordedAsset*>(first->m_Kept.Get());
    ASSERT_NE(second, nullptr) << "the reference loads its object";
    EXPECT_EQ(second->m_Value, 22);
    EXPECT_EQ(persistent_test::ReadCount(), 2);
}

// Two things tie an object to its file: the mapping from id to path and path id, and the entry in
// the open file. Destroying the object cuts both, while detaching with kDetachKeepingFileEntry
// cuts only the mapping.
TEST_F(PersistentManagerTest, DestroyingAFileObjectMarksItsEntryDestroyedAndForgetsItsId)
{
    WriteAssets("level.assets", {{1, 11, kNoReference, kNoReference}});
    RecordedAsset* asset = Load("level.assets", 1);
    ASSERT_NE(asset, nullptr);
    // The id is copied first because the object is gone after DeleteObject.
    const InstanceID id = asset->GetInstanceID();
    DeleteObject(asset);
    EXPECT_FALSE(m_Manager->IsObjectAvailable(id));
    EXPECT_EQ(m_Manager->LoadObject(id), nullptr);
    // The old mapping was dropped, so the pair counts as unknown and takes the next id from the
    // counter. The new id does not bring the object back, as its entry is marked in the file.
    const InstanceID again = m_Manager->InstanceIdFromPathAndPathId("level.assets", 1);
    EXPECT_NE(again, id) << "the pair gets a new id";
    EXPECT_EQ(m_Manager->LoadObject(again), nullptr) << "the entry is destroyed";

    // Mode 0 only forgets the id; the object stays alive and loses its flag.
    WriteAssets("keep.assets", {{1, 11, kNoReference, kNoReference}});
    RecordedAsset* kept = Load("keep.assets", 1);
    ASSERT_NE(kept, nullptr);
    m_Manager->DetachObjectFromFile(kept->GetInstanceID(), PersistentObjectLoader::kDetachKeepingFileEntry);
    EXPECT_FALSE(kept->IsPersistent());
    EXPECT_NE(Load("keep.assets", 1), nullptr) << "the entry is still there";
}

// A reread overwrites the live object in place and wakes it again. It needs both a file mapping
// and a readable file; without either it returns false, logs which one is missing and leaves the
// object alone.
TEST_F(PersistentManagerTest, RereadingRestoresTheFileDataOrSaysWhyItCannot)
{
    WriteAssets("level.assets", {{1, 11, kNoReference, kNoReference}});
    RecordedAsset* asset = Load("level.assets", 1);
    ASSERT_NE(asset, nullptr);
    asset->m_Value = 99;
    EXPECT_TRUE(m_Manager->RereadFromFile(asset));
    EXPECT_EQ(asset->m_Value, 11);
    // The first 1 is from the load and the second from the reread.
    EXPECT_EQ(asset->awakeModes, (std::vector<int>{1, 1}));
    EXPECT_TRUE(Errors().empty());

    Object* runtime = CreateObjectOfClass(RecordedAsset::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    EXPECT_FALSE(m_Manager->RereadFromFile(runtime));
    EXPECT_EQ(Errors(), std::vector<std::string>{"Trying to reload asset from disk that is not stored on disk"});
    DeleteObject(runtime);

    m_Log.Clear();
    // The file is closed before it is removed, so that the reread has to open it again and finds
    // nothing, instead of being served by the file that is still open.
    m_Manager->UnloadFile("level.assets");
    ASSERT_EQ(std::remove(m_Folder.File("level.assets").c_str()), 0);
    asset->m_Value = 99;
    EXPECT_FALSE(m_Manager->RereadFromFile(asset));
    EXPECT_EQ(Errors(), std::vector<std::string>{"Trying to reload asset but can't find object on disk"});
    EXPECT_EQ(asset->m_Value, 99);
}

// The file of an object may change on disk once it is unloaded: a reread
// from the file as it is then, which no longer holds the object or holds
// another class under its path id, is refused with an error. The object
// keeps what it has and is not woken again as if it had been read.
TEST_F(PersistentManagerTest, RereadingFromAFileThatNoLongerHoldsTheObjectLeavesItAsItIs)
{
    struct Case
    {
        const char* what;
        // Each case fills a fresh writer with what the file holds after the change. The lambdas
        // capture nothing, so a plain function pointer is enough.
        void (*rewrite)(SerializedFileWriter& writer);
    };
    const Case cases[] = {
        {"the path id is gone",
         [](SerializedFileWriter& writer) {
             writer.AddObject(2, RecordedAsset::kClassID,
                              persistent_test::RecordedAssetBody({2, 22, kNoReference, kNoReference}));
         }},
        {"the path id holds another class",
         [](SerializedFileWriter& writer) {
             writer.AddObject(1, persistence_test::TestTriple::kClassID, std::vector<uint8_t>(12, 0x7F));
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteAssets("changing.assets", {{1, 11, kNoReference, kNoReference}});
        RecordedAsset* asset = Load("changing.assets", 1);
        ASSERT_NE(asset, nullptr);
        // 99 differs from the 11 in the file, so a value that was restored or overwritten by
        // mistake would show.
        asset->m_Value = 99;
        // Unloading drops the open file and its object table. Without it the reread would go by
        // the table from before the rewrite.
        m_Manager->UnloadFile("changing.assets");
        SerializedFileWriter writer;
        c.rewrite(writer);
        ASSERT_TRUE(writer.WriteFile(m_Folder.File("changing.assets")));
        m_Log.Clear();
        const int readsBefore = persistent_test::ReadCount();
        EXPECT_FALSE(m_Manager->RereadFromFile(asset));
        // The refusal has to come before the read starts. Finding the mismatch halfway would leave
        // the object partly overwritten.
        EXPECT_EQ(persistent_test::ReadCount(), readsBefore) << "nothing read into the object";
        EXPECT_EQ(asset->m_Value, 99);
        EXPECT_EQ(asset->awakeModes, std::vector<int>{1}) << "woken once, by its load";
        ASSERT_EQ(Errors().size(), 1u);
        EXPECT_NE(Errors()[0].find("no longer holds it"), std::string::npos) << Errors()[0];
        // Both rounds use the same path. Deleting the asset forgets its id, and unloading drops
        // the rewritten file, so the next round loads from what it writes itself.
        DeleteObject(asset);
        m_Manager->UnloadFile("changing.assets");
    }
}

// A file replaced or cut short on disk while it is open: an object reread
// from it gets zeros for what the file no longer holds, never the values it
// had before (a long list is read past the block cache, straight into it).
TEST_F(PersistentManagerTest, RereadingFromAFileCutShortSinceItOpenedGivesZerosForWhatItLost)
{
    auto* written = static_cast<persistence_test::TestAsset*>(
        CreateObjectOfClass(persistence_test::TestAsset::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    written->m_Values.assign(20000, 7);
    SerializedFileWriter writer;
    writer.AddObject(1, *written);
    // The object may go before the file is written, because AddObject has already taken its data
    // into the writer.
    DeleteObject(written);
    const std::string path = m_Folder.File("long.assets");
    ASSERT_TRUE(writer.WriteFile(path));
    auto* asset = dynamic_cast<persistence_test::TestAsset*>(
        PPtr<Object>::Dereference(m_Manager->InstanceIdFromPathAndPathId("long.assets", 1)));
    ASSERT_NE(asset, nullptr);
    ASSERT_EQ(asset->m_Values.size(), 20000u);
    // Three values tell the sources apart afterwards: 7 is read from the file, 0 stands for data
    // that was cut off, and 99 would be memory the reread never filled.
    std::fill(asset->m_Values.begin(), asset->m_Values.end(), 99);

    const int64_t size = FileSizeOfPath(path);
    ASSERT_GT(size, 0);
    // The file is not unloaded first, so the manager goes on with the object table and size it
    // knew at opening. The list makes up nearly the whole file, so half the size leaves roughly
    // 10000 of the 20000 values.
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size / 2)), 0);
    m_Log.Clear();
    m_Manager->RereadFromFile(asset);
    // The length is stored ahead of the values and survives the cut, so the list keeps its full
    // size and only its tail is lost.
    ASSERT_EQ(asset->m_Values.size(), 20000u);
    // The blocks still cached from the first read keep what they held then.
    const auto zeros = std::count(asset->m_Values.begin(), asset->m_Values.end(), 0);
    const auto sevens = std::count(asset->m_Values.begin(), asset->m_Values.end(), 7);
    // Zeros and sevens together make up all 20000 entries only if no 99 is left.
    EXPECT_EQ(zeros + sevens, 20000) << "no value from before the reread";
    EXPECT_GT(sevens, 9000) << "what the file still holds is read";
    EXPECT_GT(zeros, 8000) << "what it lost reads as zeros";
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("no longer holds the"), std::string::npos) << Errors()[0];
}

// A file on disk can be closed at any time, since it is opened again when one of its objects is
// needed. A file from memory has no such source, so it stays open until it is unloaded by name.
TEST_F(PersistentManagerTest, UnloadingUnusedFilesClosesThoseFromDiskAndKeepsThoseFromMemory)
{
    WriteAssets("one.assets", {{1, 1, kNoReference, kNoReference}});
    WriteAssets("two.assets", {{1, 2, kNoReference, kNoReference}});
    SerializedFileWriter memoryWriter;
    memoryWriter.AddObject(1, RecordedAsset::kClassID, persistent_test::RecordedAssetBody({1, 3, kNoReference, kNoReference}));
    const std::vector<uint8_t> bytes = memoryWriter.Build();
    // The bytes are cut into blocks of the size the serialized file expects for memory, and
    // LoadMemoryFile is given these blocks with the total length.
    ByteBlocks blocks(bytes, SerializedFile::kMemoryBlockSize);
    ASSERT_TRUE(m_Manager->LoadMemoryFile("memory.assets", blocks.Blocks(), 0, static_cast<int32_t>(bytes.size())));
    EXPECT_TRUE(m_Manager->IsMemoryStreamLoaded("memory.assets"));
    EXPECT_FALSE(m_Manager->IsMemoryStreamLoaded("MEMORY.assets")) << "the memory set is exact";
    RecordedAsset* one = Load("one.assets", 1);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(Load("two.assets", 1), nullptr);
    ASSERT_NE(Load("memory.assets", 1), nullptr);
    EXPECT_EQ(Load("memory.assets", 1)->m_Value, 3);

    m_Manager->UnloadUnusedSerializedFiles();
    // Three files were open: the two from disk are closed, and the one from memory is the 1 still
    // counted as loaded.
    EXPECT_TRUE(m_Log.ConsoleContains(
        "Unloading 2 Unused Serialized files (Serialized files now loaded: 1 / Dirty serialized files: 0)\n"));
    EXPECT_FALSE(m_Manager->IsFileOpen("one.assets"));
    EXPECT_FALSE(m_Manager->IsFileOpen("two.assets"));
    EXPECT_TRUE(m_Manager->IsFileOpen("memory.assets"));
    EXPECT_EQ(FindLiveObject(one->GetInstanceID()), one) << "objects already read stay alive";

    m_Manager->UnloadFile("memory.assets");
    EXPECT_FALSE(m_Manager->IsMemoryStreamLoaded("memory.assets"));
    EXPECT_FALSE(m_Manager->IsFileOpen("memory.assets"));
}

// A bundle loaded twice under one path: the second file is refused while
// the first is open, so the ids of the first one's objects keep naming its
// data and its references keep resolving through its own externals.
TEST_F(PersistentManagerTest, ASecondMemoryFileForAPathThatIsOpenIsRefusedUntilTheFirstIsUnloaded)
{
    WriteAssets("other.assets", {{1, 5, kNoReference, kNoReference}});
    // Builds a whole file in memory, externals included, since WriteAssets would put it on disk.
    const auto memoryFile = [](const std::vector<AssetSpec>& assets, const std::vector<std::string>& externals) {
        SerializedFileWriter writer;
        for (const AssetSpec& spec : assets)
            writer.AddObject(spec.pathId, RecordedAsset::kClassID, persistent_test::RecordedAssetBody(spec));
        for (const std::string& path : externals)
        {
            SerializedFileWriterExternal external;
            external.path = path;
            writer.AddExternal(external);
        }
        return writer.Build();
    };
    const std::vector<uint8_t> first =
        memoryFile({{1, 1, {1, 1}, kNoReference}, {2, 2, kNoReference, kNoReference}}, {"other.assets"});
    // The second names no other file: its reference into file 1 is damaged and reads as none.
    const std::vector<uint8_t> second =
        memoryFile({{1, 11, kNoReference, kNoReference}, {2, 22, {1, 1}, kNoReference}}, {});
    ByteBlocks firstBlocks(first, SerializedFile::kMemoryBlockSize);
    ByteBlocks secondBlocks(second, SerializedFile::kMemoryBlockSize);
    ASSERT_TRUE(m_Manager->LoadMemoryFile("bundle", firstBlocks.Blocks(), 0, static_cast<int32_t>(first.size())));
    // Only object 1 is loaded before the second file is offered. Object 2 is left unread, so that
    // its first load shows which file the data comes from.
    RecordedAsset* loaded = Load("bundle", 1);
    ASSERT_NE(loaded, nullptr);
    // Following the reference opens other.assets through external 1 of the first file.
    ASSERT_NE(loaded->m_Kept.Get(), nullptr);

    EXPECT_FALSE(m_Manager->LoadMemoryFile("bundle", secondBlocks.Blocks(), 0, static_cast<int32_t>(second.size())));
    EXPECT_EQ(Errors().size(), 1u);
    if (!Errors().empty())
    {
        EXPECT_NE(Errors()[0].find("'bundle'"), std::string::npos) << Errors()[0];
    }
    ASSERT_NE(Load("bundle", 2), nullptr);
    // Both files have a path id 2, with value 2 in the first and 22 in the second, so the value
    // tells which one was read.
    EXPECT_EQ(Load("bundle", 2)->m_Value, 2) << "read from the file that is open";

    m_Log.Clear();
    // Object 2 has to go before the swap. While it is alive the pair is answered with the live
    // object and its old value 2, and nothing of the second file would be read.
    DestroyObjectImmediate(Load("bundle", 2));
    m_Manager->UnloadFile("bundle");
    ASSERT_TRUE(m_Manager->LoadMemoryFile("bundle", secondBlocks.Blocks(), 0, static_cast<int32_t>(second.size())));
    RecordedAsset* again = Load("bundle", 2);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->m_Value, 22);
    EXPECT_EQ(again->m_Kept.Get(), nullptr) << "the first file's externals are not the second's";
    EXPECT_TRUE(Errors().empty());
}

// The pass first deletes the unreferenced objects and then closes the files that are no longer
// needed, so one call both frees the asset and closes its file.
TEST_F(PersistentManagerTest, UnloadingUnusedAssetsClosesTheFilesItEmptied)
{
    WriteAssets("one.assets", {{1, 1, kNoReference, kNoReference}});
    RecordedAsset* one = Load("one.assets", 1);
    ASSERT_NE(one, nullptr);
    // The local pointer does not count as a reference. The asset is deleted below and the pointer
    // dangles, so only the id may be used from there on.
    const InstanceID id = one->GetInstanceID();

    UnloadUnusedAssets(false);
    EXPECT_EQ(FindLiveObject(id), nullptr) << "nothing refers to the asset";
    EXPECT_FALSE(m_Manager->IsFileOpen("one.assets"));
    EXPECT_TRUE(m_Log.ConsoleContains(
        "Unloading 1 Unused Serialized files (Serialized files now loaded: 0 / Dirty serialized files: 0)\n"));
}

// Unused-asset collection unloads a file object back to its file: its entry
// stays and its id loads it again, with the file's data, while destroying
// it outright forgets it.
TEST_F(PersistentManagerTest, AnUnusedAssetUnloadedToItsFileLoadsAgainUnderItsId)
{
    WriteAssets("one.assets", {{1, 11, kNoReference, kNoReference}, {2, 22, kNoReference, kNoReference}});
    RecordedAsset* first = Load("one.assets", 1);
    ASSERT_NE(first, nullptr);
    const InstanceID id = first->GetInstanceID();
    first->m_Value = 99; // a change that only lives in memory
    UnloadUnusedAssets(false);
    ASSERT_EQ(FindLiveObject(id), nullptr);
    EXPECT_TRUE(m_Manager->IsObjectAvailable(id));
    // The pair still maps to the old id, unlike after DeleteObject, where it would get a new one.
    // References that hold this id therefore stay valid.
    EXPECT_EQ(m_Manager->InstanceIdFromPathAndPathId("one.assets", 1), id);

    auto* again = dynamic_cast<RecordedAsset*>(PPtr<Object>::Dereference(id));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetInstanceID(), id);
    // The 99 set in memory was not written back, so the object returns with the 11 from the file.
    EXPECT_EQ(again->m_Value, 11);
    EXPECT_TRUE(again->IsPersistent());
    EXPECT_EQ(again->awakeModes, std::vector<int>{1});
    EXPECT_EQ(Load("one.assets", 1), again);

    // Destroying the object outright is the contrast: the same id now finds no object and loads
    // none.
    DeleteObject(again);
    EXPECT_FALSE(m_Manager->IsObjectAvailable(id));
    EXPECT_EQ(PPtr<Object>::Dereference(id), nullptr);
    // The streamed part is evaluated only if the expectation fails, so front() is never called on
    // an empty list.
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

// Unloading closes the file but keeps its path index and the ids of its objects. An id taken
// before the unload is enough to open the file again and read an object that had not been loaded
// yet.
TEST_F(PersistentManagerTest, AfterUnloadingAFileItsObjectsOpenItAgainUnderTheirIds)
{
    WriteAssets("level.assets", {{1, 1, kNoReference, kNoReference}, {2, 2, kNoReference, kNoReference}});
    RecordedAsset* first = Load("level.assets", 1);
    ASSERT_NE(first, nullptr);
    const InstanceID secondId = m_Manager->InstanceIdFromPathAndPathId("level.assets", 2);
    m_Manager->UnloadFile("level.assets");
    EXPECT_FALSE(m_Manager->IsFileOpen("level.assets"));
    Object* second = m_Manager->LoadObject(secondId);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetInstanceID(), secondId);
    EXPECT_TRUE(m_Manager->IsFileOpen("level.assets"));
    EXPECT_EQ(m_Manager->InstanceIdFromPathAndPathId("level.assets", 1), first->GetInstanceID());
}

TEST_F(PersistentManagerTest, ADamagedFileStaysClosedAndIsTriedAgainLater)
{
    SerializedFileWriter writer;
    writer.AddObject(1, RecordedAsset::kClassID, persistent_test::RecordedAssetBody({1, 1, kNoReference, kNoReference}));
    // Only the first 10 bytes are written, so the file exists but cannot be read as a serialized
    // file.
    writer.Damage().truncateTo = 10;
    ASSERT_TRUE(writer.WriteFile(m_Folder.File("level.assets")));
    const InstanceID id = m_Manager->InstanceIdFromPathAndPathId("level.assets", 1);
    EXPECT_EQ(m_Manager->LoadObject(id), nullptr);
    EXPECT_FALSE(m_Manager->IsFileOpen("level.assets"));

    EXPECT_FALSE(m_Manager->ReadErrorOfPath("level.assets").empty());
    EXPECT_EQ(Errors().size(), 1u);

    // The failed open left nothing behind that blocks a second try. The id from before the failure
    // works as soon as the file on disk is good, and the successful read clears the stored error.
    WriteAssets("level.assets", {{1, 7, kNoReference, kNoReference}});
    Object* object = m_Manager->LoadObject(id);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(static_cast<RecordedAsset*>(object)->m_Value, 7);
    EXPECT_EQ(m_Manager->ReadErrorOfPath("level.assets"), "") << "read since";

    // Damaged the same way again, it is said again: the read between was fine.
    m_Manager->UnloadFile("level.assets");
    ASSERT_TRUE(writer.WriteFile(m_Folder.File("level.assets")));
    EXPECT_EQ(m_Manager->GetSerializedFileForPath("level.assets"), nullptr);
    // The log was not cleared in between, so this counts the first report and the new one.
    EXPECT_EQ(Errors().size(), 2u);
    EXPECT_FALSE(m_Manager->ReadErrorOfPath("level.assets").empty());
}

// What a file logs as it opens (a damaged object table, a reference out of
// the data folder) reaches a script handler at once, and the handler may
// register other paths, load their objects or unload the very file: the
// open goes on with what the handler left, without touching a freed table.
TEST_F(PersistentManagerTest, AScriptHandlerOfAFilesOpeningReportMayRegisterLoadOrUnloadFiles)
{
    WriteAssets("fine.assets", {{1, 5, kNoReference, kNoReference}});
    SerializedFileWriter damaged;
    damaged.AddObject(1, RecordedAsset::kClassID,
                      persistent_test::RecordedAssetBody({1, 3, kNoReference, kNoReference}));
    damaged.Damage().objectCount = 1000000;
    ASSERT_TRUE(damaged.WriteFile(m_Folder.File("damaged.assets")));
    WriteAssets("outside.assets", {{1, 7, kNoReference, kNoReference}}, {"/etc/one.assets", "/etc/two.assets"});
    const auto registerPathsAndLoad = [this] {
        // A hundred new paths make the path tables grow while an open is under way, so a reference
        // or pointer into them held across the log call would dangle.
        for (int i = 0; i < 100; ++i)
            m_Manager->InstanceIdFromPathAndPathId("registered" + std::to_string(i) + ".assets", 1);
        ASSERT_NE(Load("fine.assets", 1), nullptr);
    };
    struct Case
    {
        const char* file;
        const char* reported;
        std::function<void()> reaction;
        // LoadObject's own result is not checked below, as the handler may have unloaded the file
        // in the middle of it. What counts is that a later load gives this value.
        int32_t valueAfter; // of path id 1 once the handler has run; 0: none loads
    };
    const Case cases[] = {
        {"damaged.assets", "is corrupted", registerPathsAndLoad, 0},
        {"outside.assets", "outside the data folder", registerPathsAndLoad, 7},
        {"outside.assets", "outside the data folder", [this] { m_Manager->UnloadFile("outside.assets"); }, 7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.file) + ", " + c.reported);
        // Both files are closed so that this round opens them again and the report is made anew.
        // For outside.assets, which is used twice, this also drops the destroyed mark that the end
        // of the previous round left in the open file.
        m_Manager->UnloadFile(c.file);
        m_Manager->UnloadFile("fine.assets");
        m_Log.Clear();
        const InstanceID id = m_Manager->InstanceIdFromPathAndPathId(c.file, 1);
        {
            // The handler reacts only within this block, so the load that follows it runs
            // undisturbed.
            TestSupport::LogReaction handler(kLogKindError, c.reported, c.reaction);
            m_Manager->LoadObject(id);
            EXPECT_TRUE(handler.Ran());
        }
        RecordedAsset* loaded = Load(c.file, 1);
        EXPECT_EQ(loaded != nullptr ? loaded->m_Value : 0, c.valueAfter);
        // The damaged file is tried twice, by LoadObject and by Load, yet the failure is reported
        // once, because the same error for the same path is not repeated.
        EXPECT_EQ(m_Log.CountContaining("cannot be read"), c.valueAfter == 0 ? 1u : 0u);
        // The object is removed so that the next case reads path id 1 from the file instead of
        // finding this one alive.
        if (loaded != nullptr)
            DestroyObjectImmediate(loaded);
    }
}

// The check is made on each external as a file is opened. A refused path gets no index, references
// through it become none, and one error is logged, while the other externals keep their numbers.
TEST_F(PersistentManagerTest, ADataFileNamesOnlyFilesInsideTheDataFolderTheCachesOrTheRemapTable)
{
    const std::string cache = m_Folder.File("cache");
    m_Manager->AddCacheRoot(cache);
    m_Manager->AddPathRemap("/elsewhere/remapped.assets", m_Folder.File("shared.assets"));
    struct Case
    {
        std::string path;
        bool allowed;
    };
    // The paths are judged by where they lead: "sub/../../outside.assets" enters a folder and then
    // leaves the root, and a backslash counts as a separator. The "-sibling" case begins with the
    // cache folder's text but lies beside it, so a bare prefix comparison would wrongly let it in.
    // The remapped path lies outside too, but is allowed because the program itself registered it.
    const std::vector<Case> cases = {
        {"shared.assets", true},
        {"sub/dir/shared.assets", true},
        {"/etc/passwd", false},
        {"../outside.assets", false},
        {"sub/../../outside.assets", false},
        {"sub/..", false},
        {"..\\outside.assets", false},
        {"", false},
        {cache + "/downloaded.assets", true},
        {cache + "/../escape.assets", false},
        {cache + "-sibling/file.assets", false},
        {"/elsewhere/remapped.assets", true},
        {"/ELSEWHERE/remapped.assets", true},
    };
    std::vector<AssetSpec> assets;
    std::vector<std::string> externals;
    for (size_t i = 0; i < cases.size(); ++i)
    {
        externals.push_back(cases[i].path);
        // Asset i + 1 refers to external i + 1, as externals are counted from 1. Whether its
        // reference has an id thus shows whether that one path was accepted.
        assets.push_back(AssetSpec{static_cast<int32_t>(i + 1), 0, {static_cast<int32_t>(i + 1), 3}, kNoReference});
    }
    WriteAssets("level.assets", assets, externals);
    m_Log.Clear();
    for (size_t i = 0; i < cases.size(); ++i)
    {
        RecordedAsset* asset = Load("level.assets", static_cast<int32_t>(i + 1));
        ASSERT_NE(asset, nullptr) << i;
        EXPECT_EQ(asset->m_Kept.GetInstanceID() != 0, cases[i].allowed) << cases[i].path;
        if (!cases[i].allowed)
        {
            EXPECT_EQ(m_Manager->PathToIndex(cases[i].path, false), -1) << "never registered: " << cases[i].path;
        }
    }
    size_t refused = 0;
    for (const Case& c : cases)
        refused += c.allowed ? 0 : 1;
    // Eight of the thirteen paths are refused, which makes eight errors. Loading thirteen objects
    // does not add to them, since the file is opened only once.
    EXPECT_EQ(Errors().size(), refused);
    for (const std::string& error : Errors())
        EXPECT_NE(error.find("outside the data folder"), std::string::npos) << error;
}

// Paths under a cache folder are accepted in data files, so the folder itself must be fixed: a
// relative one would depend on the working directory, and one with ".." could name a place other
// than it seems to.
TEST_F(PersistentManagerTest, ACacheFolderMustBeAnAbsolutePathWithoutClimbing)
{
    for (const char* folder : {"relative/cache", "/cache/../etc", ""})
    {
        m_Log.Clear();
        m_Manager->AddCacheRoot(folder);
        EXPECT_EQ(Errors().size(), 1u) << folder;
    }
}

TEST_F(PersistentManagerTest, ListingAFileGivesItsLoadableObjectsWithTheirClasses)
{
    SerializedFileWriter writer;
    writer.AddObject(4, RecordedAsset::kClassID, persistent_test::RecordedAssetBody({4, 1, kNoReference, kNoReference}));
    writer.AddObject(2, persistence_test::TestAbstract::kClassID, {});
    writer.AddObject(9, RecordedAsset::kClassID, persistent_test::RecordedAssetBody({9, 1, kNoReference, kNoReference})).destroyed = 1;
    writer.AddObject(7, persistence_test::TestTriple::kClassID, std::vector<uint8_t>(12, 0));
    ASSERT_TRUE(writer.WriteFile(m_Folder.File("mainData")));
    std::vector<PersistentObjectLoader::LoadableObject> objects;
    // Entry 2 has an abstract class and entry 9 is marked destroyed, so only 4 and 7 remain. These
    // are the same entries that LoadObject would refuse or accept.
    ASSERT_TRUE(m_Manager->ListLoadableObjects("mainData", objects));
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0].localId, 4);
    EXPECT_EQ(objects[0].classId, RecordedAsset::kClassID);
    EXPECT_EQ(objects[1].localId, 7);
    EXPECT_EQ(objects[1].classId, persistence_test::TestTriple::kClassID);
    EXPECT_FALSE(m_Manager->ListLoadableObjects("noSuchFile", objects));
}

TEST_F(PersistentManagerTest, CollectingReferencedObjectsFollowsFlaggedReferencesThroughCycles)
{
    // 1 -> 2 -> 3 -> 1 through the followed reference; 1 also names 4
    // through the other one, and 3 names an entry that does not exist.
    WriteAssets("level.assets", {{1, 0, {0, 2}, {0, 4}}, {2, 0, {0, 3}, kNoReference}, {3, 0, {0, 1}, kNoReference},
                                 {4, 0, {0, 5}, kNoReference}, {5, 0, kNoReference, kNoReference}, {6, 0, {0, 99}, kNoReference}});
    RecordedAsset* first = Load("level.assets", 1);
    ASSERT_NE(first, nullptr);
    std::set<InstanceID> ids;
    // The walk loads what it has to follow: only asset 1 is live before the call, and 2 and 3 are
    // read during it. The starting object is part of the result, and the ids already collected
    // stop the cycle at 1.
    m_Manager->CollectReferencedObjects(*first, ids);
    const std::set<InstanceID> expected = {first->GetInstanceID(), m_Manager->InstanceIdFromPathAndPathId("level.assets", 2),
                                           m_Manager->InstanceIdFromPathAndPathId("level.assets", 3)};
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(FindLiveObject(m_Manager->InstanceIdFromPathAndPathId("level.assets", 4)), nullptr)
        << "an unflagged reference is not followed";

    // Asset 6 refers to path id 99, which the file does not hold. The reference has an id, but
    // loading it gives nothing, so the set contains only asset 6.
    std::set<InstanceID> dangling;
    RecordedAsset* sixth = Load("level.assets", 6);
    ASSERT_NE(sixth, nullptr);
    m_Manager->CollectReferencedObjects(*sixth, dangling);
    EXPECT_EQ(dangling, std::set<InstanceID>{sixth->GetInstanceID()}) << "an id with no object is not added";
}

// The length of a chain of kept references is the data's to choose: the
// walk along it must not take the thread's stack with it.
TEST_F(PersistentManagerTest, CollectingReferencedObjectsFollowsAChainOfAnyLength)
{
    const int32_t length = 50000;
    std::vector<AssetSpec> chain;
    // Each asset refers to the next one and the last to none, so a walk calling itself for each
    // reference would be 50000 calls deep.
    for (int32_t pathId = 1; pathId <= length; ++pathId)
        chain.push_back({pathId, pathId, pathId < length ? PersistentReference{0, pathId + 1} : kNoReference, kNoReference});
    WriteAssets("chain.assets", chain);
    RecordedAsset* first = Load("chain.assets", 1);
    ASSERT_NE(first, nullptr);
    std::set<InstanceID> ids;
    m_Manager->CollectReferencedObjects(*first, ids);
    EXPECT_EQ(ids.size(), static_cast<size_t>(length));
    // The last asset is reached only through all the others, so its presence shows that the walk
    // did not stop early.
    EXPECT_EQ(ids.count(m_Manager->InstanceIdFromPathAndPathId("chain.assets", length)), 1u);
    EXPECT_TRUE(Errors().empty());
}

// Creating the manager also installs it as the loader and reference mapper of the object model,
// which is how the free functions below reach it. Destroying it must clear all three pointers, or
// they would lead to freed memory.
TEST_F(PersistentManagerTest, TheManagerIsTheObjectModelsLoaderUntilDestroyed)
{
    EXPECT_EQ(GetPersistentObjectLoader(), m_Manager);
    EXPECT_EQ(GetPersistentReferenceMapper(), m_Manager);
    EXPECT_EQ(PersistentManagerInstance(), m_Manager);
    EXPECT_EQ(CreatePathNamePersistentManager(), m_Manager) << "one instance";
    WriteAssets("level.assets", {{1, 5, kNoReference, kNoReference}});
    const InstanceID id = m_Manager->InstanceIdFromPathAndPathId("level.assets", 1);
    EXPECT_TRUE(IsObjectAvailable(id));
    EXPECT_NE(LoadPersistentObject(id), nullptr);
    DestroyPersistentManager();
    // The fixture's pointer is cleared as well, since the manager it named no longer exists.
    m_Manager = nullptr;
    EXPECT_EQ(GetPersistentObjectLoader(), nullptr);
    EXPECT_EQ(GetPersistentReferenceMapper(), nullptr);
    EXPECT_EQ(PersistentManagerInstance(), nullptr);
}
