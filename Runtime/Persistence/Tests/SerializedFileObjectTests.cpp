/*
 * Each test builds a serialized file in memory with SerializedFileWriter, opens it either from
 * disk through the block cache or straight from memory blocks, and reads objects back by path id.
 * The results are then checked against the source values, the table of live objects and the
 * captured log. The fixture's Read puts each object it gets into m_Objects, and TearDown deletes
 * what is there. A test that creates an object itself or calls ReadObject directly has to add it
 * to that list on its own, and only once.
 */
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Persistence/Tests/SerializedFileTestSupport.h"

using persistence_test::Int32Body;
using persistence_test::TestAsset;
using persistence_test::TestScriptBehaviour;
using persistence_test::TestTriple;

namespace
{
TEST_F(SerializedFileTest, ObjectWrittenByItsClassIsReadBackWithItsReferences)
{
    // The reference goes through the manager's mapping both ways: instance id 4000 is object 7 of external file 1.
    TableReferenceMapper mapper({{4000, PersistentReference{1, 7}}});
    // The source is a live object like the ones read back, so it is created through the class
    // system and handed to m_Objects for deletion.
    TestAsset* source = static_cast<TestAsset*>(CreateObjectOfClass(TestAsset::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(source, nullptr);
    m_Objects.push_back(source);
    source->SetName("crate");
    source->m_Value = -12345;
    source->m_Values = {3, 1, 4, 1, 5, 9, 2, 6};
    source->m_Link.SetInstanceID(4000);

    SerializedFileWriter writer;
    writer.AddObject(10, *source);
    writer.AddExternal({"", {1, 2, 3, 4}, 0, "sharedassets0.assets"});
    const std::string path = WriteToDisk(writer, "mainData");
    SerializedFile file;
    ASSERT_TRUE(OpenFromDisk(file, path));

    // dynamic_cast gives null both when nothing was read and when the object has another class, so
    // the one null check below covers both.
    TestAsset* copy = dynamic_cast<TestAsset*>(Read(file, 10));

    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->GetName(), "crate");
    EXPECT_EQ(copy->m_Value, -12345);
    EXPECT_EQ(copy->m_Values, source->m_Values);
    EXPECT_EQ(copy->m_Link.GetInstanceID(), 4000);
    EXPECT_TRUE(m_Log.Errors().empty());
}

// The lists hold 700 to 885 integers, which is 2800 to 3540 bytes. Even the shortest is larger
// than the two 1 KiB blocks together, so no object can be served from the cache without blocks
// being replaced in the middle of the read.
TEST_F(SerializedFileTest, ObjectsSpanningCacheBlocksAreReadWhole)
{
    // Objects of about 3 KiB through a cache of 1 KiB blocks, two at most.
    SerializedFileWriter writer;
    std::vector<std::vector<int32_t>> lists;
    for (int i = 0; i < 6; ++i)
    {
        TestAsset* source = static_cast<TestAsset*>(CreateObjectOfClass(TestAsset::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(source);
        source->m_Value = i;
        // Length and step both depend on i, so data taken from a neighbouring object would not
        // match: list 0 counts 0, 1, 2 and list 1 counts 0, 2, 4.
        for (int k = 0; k < 700 + i * 37; ++k)
            source->m_Values.push_back(k * (i + 1));
        lists.push_back(source->m_Values);
        writer.AddObject(i + 1, *source);
    }
    const std::string path = WriteToDisk(writer, "level1");
    SerializedFile file;
    // The last argument replaces the fixture's default block size of 7168 bytes, in which a whole
    // object could fit.
    ASSERT_TRUE(OpenFromDisk(file, path, 0, 1024));

    // Read out of table order, as references are followed.
    for (int i : {4, 0, 5, 2, 1, 3})
    {
        TestAsset* copy = dynamic_cast<TestAsset*>(Read(file, i + 1));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->m_Value, i);
        EXPECT_EQ(copy->m_Values, lists[i]);
    }
    EXPECT_TRUE(m_Log.Errors().empty());
}

TEST_F(SerializedFileTest, MemoryFileObjectsCrossingItsBlocksAreReadWhole)
{
    // About 160 KB in memory blocks of 100 KiB: the middle object crosses the first block's end.
    SerializedFileWriter writer;
    std::vector<std::vector<int32_t>> lists;
    for (int i = 0; i < 4; ++i)
    {
        TestAsset* source = static_cast<TestAsset*>(CreateObjectOfClass(TestAsset::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(source);
        source->m_Values.resize(10000);
        // k stays below 2^14, so the object's number in the bits from 20 up never mixes with it.
        // For i = 2 and k = 5 the value is 2097152 + 5 = 2097157, which tells both the object and
        // the position.
        for (int k = 0; k < 10000; ++k)
            source->m_Values[k] = k ^ (i << 20);
        lists.push_back(source->m_Values);
        writer.AddObject(i + 1, *source);
    }
    const std::vector<uint8_t> bytes = writer.Build();
    // If the file fitted into one block, the reads below would pass without crossing anything, so
    // the test stops here instead.
    ASSERT_GT(bytes.size(), static_cast<size_t>(SerializedFile::kMemoryBlockSize));
    auto opened = OpenBytes(bytes);
    ASSERT_TRUE(opened->opened);

    for (int i = 0; i < 4; ++i)
    {
        TestAsset* copy = dynamic_cast<TestAsset*>(Read(opened->file, i + 1));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->m_Values, lists[i]);
    }
    EXPECT_TRUE(m_Log.Errors().empty());
}

TEST_F(SerializedFileTest, ReadObjectGivesTheInstanceIdAndPersistenceAsked)
{
    SerializedFileWriter writer;
    writer.AddObject(1, TestTriple::kClassID, Int32Body({1, 2, 3}));
    auto opened = Open(writer);
    ASSERT_TRUE(opened->opened);

    Object* persistent = Read(opened->file, 1, 2468, true);
    ASSERT_NE(persistent, nullptr);
    EXPECT_EQ(persistent->GetInstanceID(), 2468);
    EXPECT_TRUE(persistent->IsPersistent());
    EXPECT_EQ(FindLiveObject(2468), persistent);

    // The same entry is read a second time under another id. Instance id and persistence come from
    // the call and not from the file, and an object that is not persistent is still entered in the
    // table.
    Object* transient = Read(opened->file, 1, 2470, false);
    ASSERT_NE(transient, nullptr);
    EXPECT_FALSE(transient->IsPersistent());
    EXPECT_EQ(FindLiveObject(2470), transient);
}

TEST_F(SerializedFileTest, LoadingThreadObjectsStayOutOfTheTable)
{
    SerializedFileWriter writer;
    writer.AddObject(1, TestTriple::kClassID, Int32Body({1, 2, 3}));
    auto opened = Open(writer);
    ASSERT_TRUE(opened->opened);

    // ReadObject is called directly because the fixture's Read always creates on the main thread.
    Object* object = nullptr;
    // Starting from true shows that ReadObject itself writes false here.
    bool typeTreeChanged = true;
    opened->file.ReadObject(1, 3000, kCreateOnLoadingThread, true, &typeTreeChanged, &object);

    ASSERT_NE(object, nullptr);
    EXPECT_FALSE(typeTreeChanged);
    EXPECT_EQ(object->GetInstanceID(), 3000);
    // The object already carries its id, but a lookup by that id must not find it until it has
    // been inserted.
    EXPECT_EQ(FindLiveObject(3000), nullptr);
    EXPECT_EQ(static_cast<TestTriple*>(object)->m_B, 2);
    // The main thread enters it later.
    {
        // The lock is held for the insertion and released at the end of this scope, before the
        // object goes to the fixture.
        InstanceIdTableLock lock;
        ASSERT_TRUE(Object::StampClassIdAndInsert(object));
    }
    m_Objects.push_back(object);
}

TEST_F(SerializedFileTest, GivenObjectIsReadInPlace)
{
    SerializedFileWriter writer;
    writer.AddObject(1, TestTriple::kClassID, Int32Body({10, 20, 30}));
    auto opened = Open(writer);
    ASSERT_TRUE(opened->opened);
    Object* existing = CreateObjectOfClass(TestTriple::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    m_Objects.push_back(existing);

    // The pointer works both ways: null asks for a new object, while a non-null one names the
    // object to fill. The existing object is already in m_Objects, so it must not be added again
    // after the read.
    Object* object = existing;
    bool typeTreeChanged = true;
    opened->file.ReadObject(1, 0, kCreateOnMainThread, true, &typeTreeChanged, &object);

    EXPECT_EQ(object, existing);
    EXPECT_EQ(static_cast<TestTriple*>(existing)->m_B, 20);
    EXPECT_TRUE(existing->IsPersistent());
}

TEST_F(SerializedFileTest, MissingAndDestroyedEntriesGiveNoObject)
{
    SerializedFileWriter writer;
    writer.AddObject(1, TestTriple::kClassID, Int32Body({1, 2, 3}));
    // AddObject returns the entry it added, which lets the test set the destroyed flag before the
    // file is built.
    writer.AddObject(4, TestTriple::kClassID, Int32Body({1, 2, 3})).destroyed = 1;
    auto opened = Open(writer);
    ASSERT_TRUE(opened->opened);

    // With entries 1 and 4 in the table, these ids fall before the first, between the two, on the
    // destroyed one and past the last.
    for (int32_t pathId : {0, 2, 4, -1, 5})
    {
        SCOPED_TRACE(pathId);
        Object* object = nullptr;
        // The type tree flag may be left out by passing null.
        opened->file.ReadObject(pathId, 0, kCreateOnMainThread, true, nullptr, &object);
        EXPECT_EQ(object, nullptr);
    }
    EXPECT_FALSE(opened->file.IsAvailable(4));
    EXPECT_TRUE(opened->file.IsAvailable(1));
    // Asking for an id that is not there is an ordinary outcome and logs nothing.
    EXPECT_TRUE(m_Log.Errors().empty());
}

TEST_F(SerializedFileTest, UnproducibleClassIsNamedByItsId)
{
    SerializedFileWriter writer;
    writer.AddObject(1, 1012, Int32Body({1}));
    writer.AddObject(2, 150, Int32Body({1}));
    writer.AddObject(3, persistence_test::TestAbstract::kClassID, Int32Body({1}));
    writer.AddObject(4, -3, Int32Body({1}));
    auto opened = Open(writer);
    ASSERT_TRUE(opened->opened);

    for (int32_t pathId : {1, 2, 3, 4})
        EXPECT_EQ(Read(opened->file, pathId), nullptr);

    // Messages are expected in reading order, one for each entry. The first names 1011 although
    // the entry stores 1012, so the id in the text can differ from the stored one. Negative ids
    // are printed with their sign.
    const std::vector<std::string> expected = {
        "Could not produce class with ID 1011",
        "Could not produce class with ID 150",
        "Could not produce class with ID 204",
        "Could not produce class with ID -3",
    };
    EXPECT_EQ(m_Log.Errors(), expected);
}

// One case of an entry that holds more bytes than its class reads, with the complete log text
// expected for it.
struct SizeMismatch
{
    int16_t classId;
    std::vector<int32_t> body;
    std::string message;
};

// The body has four integers, 16 bytes, while both classes read three, 12 bytes. A script
// behaviour gets a message of its own.
TEST_F(SerializedFileTest, DataOfAnotherSizeThanItsEntryIsReported)
{
    const SizeMismatch cases[] = {
        {TestTriple::kClassID, {1, 2, 3, 4}, "Mismatched serialization in the builtin class 'TestTriple'. (Read 12 bytes but expected 16 bytes)"},
        {TestScriptBehaviour::kClassID, {1, 2, 3, 4},
         "A script behaviour has a different serialization layout when loading. (Read 12 bytes but expected 16 bytes)\n"
         "Did you #ifdef ORVEL_EDITOR a section of your serialized properties in any of your scripts?"},
    };
    for (const SizeMismatch& mismatch : cases)
    {
        SCOPED_TRACE(mismatch.classId);
        // The log collects across cases, and each case compares the whole list of errors, so it
        // has to start empty.
        m_Log.Clear();
        SerializedFileWriter writer;
        writer.AddObject(1, mismatch.classId, Int32Body({1, 2, 3, 4}));
        auto opened = Open(writer);
        ASSERT_TRUE(opened->opened);

        Object* object = Read(opened->file, 1);

        // The object is kept with what was read.
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(m_Log.Errors(), std::vector<std::string>{mismatch.message});
    }
}

TEST_F(SerializedFileTest, ShortDataReadsZerosAndTheStreamReportsIt)
{
    SerializedFileWriter writer;
    writer.AddObject(1, TestTriple::kClassID, Int32Body({7, 8}));
    // This second object puts real data behind the first. The first entry has 8 bytes, so m_C
    // would come from bytes 8 to 11, past its end.
    writer.AddObject(2, TestTriple::kClassID, Int32Body({55, 66, 77}));
    auto opened = Open(writer);
    ASSERT_TRUE(opened->opened);

    TestTriple* object = dynamic_cast<TestTriple*>(Read(opened->file, 1));

    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->m_A, 7);
    EXPECT_EQ(object->m_B, 8);
    EXPECT_EQ(object->m_C, 0) << "the next object's bytes lie outside this one's range";
    // The stream stops at the range end and reports the overrun itself.
    EXPECT_EQ(m_Log.CountContaining("The file 'none' is corrupted!"), 1u);
    // An overrun is reported by the stream alone; the size check must not add a second message for
    // the same object.
    EXPECT_EQ(m_Log.CountContaining("Mismatched serialization"), 0u);
}

TEST_F(SerializedFileTest, BigEndianFileOpensButItsObjectsAreRefusedWithAnError)
{
    SerializedFileLayout layout;
    layout.bigEndian = true;
    SerializedFileWriter writer(layout);
    writer.AddObject(1, TestTriple::kClassID, Int32Body({1, 2, 3}));
    writer.AddObject(2, TestTriple::kClassID, Int32Body({4, 5, 6}));
    // The file goes to disk because the error is expected to name its path.
    const std::string path = WriteToDisk(writer, "swapped.assets");
    SerializedFile file;
    ASSERT_TRUE(OpenFromDisk(file, path));
    EXPECT_EQ(file.GetEndianness(), 1);

    // No default objects are handed out in place of the unread data.
    EXPECT_EQ(Read(file, 1), nullptr);
    EXPECT_EQ(Read(file, 2), nullptr);

    // Two objects were refused, but the file accounts for a single error.
    ASSERT_EQ(m_Log.Errors().size(), 1u);
    EXPECT_NE(m_Log.Errors()[0].find("'" + path + "' is big-endian"), std::string::npos) << m_Log.Errors()[0];
}

TEST_F(SerializedFileTest, MarkObjectDestroyed)
{
    SerializedFileWriter writer;
    for (int32_t pathId : {-4, 2, 8})
        writer.AddObject(pathId, TestTriple::kClassID, Int32Body({1, 2, 3}));
    auto opened = Open(writer);
    ASSERT_TRUE(opened->opened);
    SerializedFile& file = opened->file;
    EXPECT_FALSE(file.IsDirty());

    // The result tells whether the id had an entry. Either way the id ends up destroyed: 2 keeps
    // its entry and is flagged, while the missing ids below return false and gain a new one.
    EXPECT_TRUE(file.MarkObjectDestroyed(2));
    EXPECT_TRUE(file.IsDirty());
    EXPECT_FALSE(file.IsAvailable(2));
    EXPECT_EQ(Read(file, 2), nullptr);

    // Missing ids are entered at their sorted place.
    EXPECT_FALSE(file.MarkObjectDestroyed(5));
    EXPECT_FALSE(file.MarkObjectDestroyed(-10));
    EXPECT_FALSE(file.MarkObjectDestroyed(20));
    // Path ids are signed and the table stays in ascending order, so -10 goes to the front, 5
    // between 2 and 8, and 20 to the end.
    std::vector<int32_t> order;
    for (const SerializedObjectEntry& entry : file.GetObjects())
        order.push_back(entry.pathId);
    EXPECT_EQ(order, (std::vector<int32_t>{-10, -4, 2, 5, 8, 20}));
    for (int32_t pathId : {-10, 5, 20})
    {
        EXPECT_FALSE(file.IsAvailable(pathId));
        EXPECT_EQ(Read(file, pathId), nullptr);
    }
    // Index 3 is path id 5 in the order checked above. An entry made only to record a destroyed id
    // has no data and class id 0.
    const SerializedObjectEntry& inserted = file.GetObjects()[3];
    EXPECT_EQ(inserted.byteStart, 0u);
    EXPECT_EQ(inserted.byteSize, 0u);
    EXPECT_EQ(inserted.classId, 0);
    EXPECT_NE(inserted.destroyed, 0);
    // Destroyed entries count towards the highest id: 20 was just inserted as one.
    EXPECT_EQ(file.GetHighestPathId(), 20);
    // The entries around the inserted ones are still found and read.
    EXPECT_NE(Read(file, 8), nullptr);
    EXPECT_NE(Read(file, -4), nullptr);
}

// Bodies are empty because listing goes by the entries and their classes alone. Entry 4 has a
// class that can be created and is left out only for being destroyed.
TEST_F(SerializedFileTest, ListLoadablePathIdsSkipsDestroyedAndUncreatableEntries)
{
    SerializedFileWriter writer;
    writer.AddObject(1, TestTriple::kClassID, {});
    writer.AddObject(2, persistence_test::TestAbstract::kClassID, {});
    writer.AddObject(3, 150, {});
    writer.AddObject(4, TestAsset::kClassID, {}).destroyed = 1;
    writer.AddObject(5, TestAsset::kClassID, {});
    writer.AddObject(6, 1012, {});
    auto opened = Open(writer);
    ASSERT_TRUE(opened->opened);

    // The 99 put in beforehand must survive: ids are appended to the caller's list, which is not
    // cleared.
    std::vector<int32_t> loadable = {99};
    opened->file.ListLoadablePathIds(loadable);

    EXPECT_EQ(loadable, (std::vector<int32_t>{99, 1, 5}));
}

TEST_F(SerializedFileTest, EmptyFileHasHighestPathIdZero)
{
    auto opened = Open(SerializedFileWriter());
    ASSERT_TRUE(opened->opened);
    EXPECT_EQ(opened->file.GetHighestPathId(), 0);
    // A highest id of 0 does not mean that an entry 0 exists.
    EXPECT_FALSE(opened->file.IsAvailable(0));
}

TEST_F(SerializedFileTest, AddedExternalReferencesNeverMove)
{
    SerializedFileWriter writer;
    writer.AddExternal({"", {1, 2, 3, 4}, 0, "first.assets"});
    auto opened = Open(writer);
    ASSERT_TRUE(opened->opened);
    SerializedFile& file = opened->file;
    // This address is taken before 3000 additions. A container that moves its elements as it
    // grows, as std::vector does, would leave it dangling.
    const ExternalReference* first = &file.GetExternalReferences()[0];

    std::vector<const ExternalReference*> addresses;
    for (int i = 0; i < 3000; ++i)
    {
        ExternalReference reference;
        reference.path = "file" + std::to_string(i);
        reference.type = i;
        file.AddExternalReference(reference);
        addresses.push_back(&file.GetExternalReferences().back());
    }

    ASSERT_EQ(file.GetExternalReferences().size(), 3001u);
    EXPECT_EQ(&file.GetExternalReferences()[0], first);
    EXPECT_EQ(first->path, "first.assets");
    // A step of 499 samples seven positions, from 0 to 2994. The index into the file is one higher
    // because the reference written with the file comes first.
    for (int i = 0; i < 3000; i += 499)
    {
        EXPECT_EQ(&file.GetExternalReferences()[i + 1], addresses[i]);
        EXPECT_EQ(addresses[i]->path, "file" + std::to_string(i));
    }
}

TEST_F(SerializedFileTest, MemoryFileSetsItsFlagAndAFileOnDiskDoesNot)
{
    SerializedFileWriter writer;
    auto fromMemory = Open(writer);
    EXPECT_TRUE(fromMemory->file.IsFromMemory());
    SerializedFile fromDisk;
    ASSERT_TRUE(OpenFromDisk(fromDisk, WriteToDisk(writer, "file")));
    EXPECT_FALSE(fromDisk.IsFromMemory());
    // The file was opened with options 0, so this bit is set by the opening itself, and equality
    // shows that no other bit is.
    EXPECT_EQ(fromDisk.GetReadOptions(), static_cast<uint32_t>(kSerializedFileReadOption));
}

TEST_F(SerializedFileTest, MissingFileOnDiskIsRefused)
{
    SerializedFile file;
    // Nothing was written under this name, so the failure has to come back as the return value.
    EXPECT_FALSE(OpenFromDisk(file, m_Folder.File("absent")));
}
} // namespace
