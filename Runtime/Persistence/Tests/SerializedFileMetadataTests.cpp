/*
 * Writes files whose metadata varies by version, byte order and path id width, and checks the
 * object and external tables that SerializedFile makes of them. A second group damages counts,
 * entries or the end of the metadata, and expects a refused open with the corrupted message, where
 * header damage would be refused silently. Damage and overrides are set on the writer before the
 * build that the fixture's Open reads. Most loops repeat a case in both byte orders, because the
 * reader has separate paths for them.
 */
#include <functional>
#include "Runtime/Persistence/Tests/SerializedFileTestSupport.h"

using persistence_test::Int32Body;
using persistence_test::TestTriple;

namespace
{
// Files opened through the fixture's Open have no path of their own, so the message names them
// 'none'.
const char kCorrupted[] = "Failed to read file 'none' because it is corrupted.";

// Derives the GUID words from the seed so that externals differ and a swapped or shifted word
// shows. The sums and products wrap modulo 2^32, as the expected values do.
SerializedFileWriterExternal External(const char* path, uint32_t seed)
{
    SerializedFileWriterExternal external;
    external.leadingString = "lead";
    external.guid[0] = seed;
    external.guid[1] = seed + 0x01020304;
    external.guid[2] = 0xA0B0C0D0;
    external.guid[3] = seed * 3;
    external.type = static_cast<int32_t>(seed % 5);
    external.path = path;
    return external;
}

// Version 4 stores just the path, version 5 adds the GUID and type, and version 6 puts a leading
// string before them. A field the file lacks must read as 0. No objects are added, so the files
// below version 7, which carry no version string, open without the built-in option.
TEST_F(SerializedFileTest, ExternalsAreReadWithTheFieldsOfTheirVersion)
{
    for (uint32_t version : {4u, 5u, 6u, 9u})
    {
        for (bool bigEndian : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "version " << version << (bigEndian ? " big-endian" : ""));
            SerializedFileLayout layout;
            layout.version = version;
            layout.bigEndian = bigEndian;
            layout.userString = "user";
            SerializedFileWriter writer(layout);
            writer.AddExternal(External("library/first.assets", 0x11223344));
            // An empty path still counts as an entry. The third external shows that reading goes
            // on at the right byte after it.
            writer.AddExternal(External("", 7));
            writer.AddExternal(External("resources/third", 0xFFFFFFF0));

            auto opened = Open(writer);
            ASSERT_TRUE(opened->opened);
            const SerializedFile::ExternalTable& externals = opened->file.GetExternalReferences();
            ASSERT_EQ(externals.size(), 3u);
            EXPECT_EQ(externals[0].path, "library/first.assets");
            EXPECT_EQ(externals[1].path, "");
            EXPECT_EQ(externals[2].path, "resources/third");
            const bool hasGuid = version >= 5;
            EXPECT_EQ(externals[0].guid[0], hasGuid ? 0x11223344u : 0u);
            // 0x11223344 + 0x01020304.
            EXPECT_EQ(externals[0].guid[1], hasGuid ? 0x12243648u : 0u);
            EXPECT_EQ(externals[0].guid[2], hasGuid ? 0xA0B0C0D0u : 0u);
            // The product wraps to 0xFFFFFFD0.
            EXPECT_EQ(externals[2].guid[3], hasGuid ? 0xFFFFFFF0u * 3 : 0u);
            EXPECT_EQ(externals[2].type, hasGuid ? static_cast<int32_t>(0xFFFFFFF0u % 5) : 0);
        }
    }
}

// The upper half of a long id is dropped: (7 << 32) | 9 is found as 9. The low half comes first in
// little-endian files and last in big-endian ones, so each order needs its own run.
TEST_F(SerializedFileTest, LongPathIdsUseTheirLow32Bits)
{
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        SerializedFileLayout layout;
        layout.longPathIds = true;
        layout.bigEndian = bigEndian;
        SerializedFileWriter writer(layout);
        writer.AddObject(5, TestTriple::kClassID, Int32Body({1, 2, 3}));
        writer.AddObject((int64_t(7) << 32) | 9, TestTriple::kClassID, Int32Body({4, 5, 6}));

        auto opened = Open(writer);
        ASSERT_TRUE(opened->opened);
        ASSERT_EQ(opened->file.GetObjects().size(), 2u);
        EXPECT_TRUE(opened->file.IsAvailable(5));
        EXPECT_EQ(opened->file.GetClassIdForPathId(5), TestTriple::kClassID);
        EXPECT_TRUE(opened->file.IsAvailable(9));
        EXPECT_EQ(opened->file.GetHighestPathId(), 9);
        // The size lies after the id, so it comes out wrong if the entry is read as 20 bytes with
        // a short id instead of 24 with a long one.
        EXPECT_EQ(opened->file.GetObjects()[1].byteSize, 12u);
    }
}

TEST_F(SerializedFileTest, LongPathIdObjectIsReadUnderItsShortId)
{
    SerializedFileLayout layout;
    layout.longPathIds = true;
    SerializedFileWriter writer(layout);
    writer.AddObject(3, TestTriple::kClassID, Int32Body({1, 2, 3}));
    writer.AddObject(5, TestTriple::kClassID, Int32Body({7, 8, 9}));
    auto opened = Open(writer);
    ASSERT_TRUE(opened->opened);

    TestTriple* object = dynamic_cast<TestTriple*>(Read(opened->file, 5));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->m_A, 7);
    EXPECT_EQ(object->m_C, 9);
}

// The type id and the class id are mapped separately: 1012 becomes 1011 in whichever field holds
// it, and the neighbouring 1013 stays.
TEST_F(SerializedFileTest, Class1012IsReadAs1011)
{
    for (bool bigEndian : {false, true})
    {
        SerializedFileLayout layout;
        layout.bigEndian = bigEndian;
        SerializedFileWriter writer(layout);
        writer.AddObject(1, 1012, {});
        writer.AddObject(2, 1013, {});
        // AddObject returns the writer's own record, so fields set on it go into the next build.
        // Here just the type id is 1012, and the class must stay as it is.
        writer.AddObject(3, TestTriple::kClassID, Int32Body({1, 2, 3})).typeId = 1012;

        auto opened = Open(writer);
        ASSERT_TRUE(opened->opened);
        const SerializedFile::ObjectTable& objects = opened->file.GetObjects();
        EXPECT_EQ(opened->file.GetClassIdForPathId(1), 1011);
        EXPECT_EQ(objects[0].typeId, 1011);
        EXPECT_EQ(opened->file.GetClassIdForPathId(2), 1013);
        EXPECT_EQ(objects[1].typeId, 1013);
        EXPECT_EQ(opened->file.GetClassIdForPathId(3), TestTriple::kClassID);
        EXPECT_EQ(objects[2].typeId, 1011);
    }
}

// The machine's byte order with short path ids takes the table whole; the
// other layouts read it entry by entry. Both must make the same table, of a
// well-formed file and of the entries before a bad one.
TEST_F(SerializedFileTest, EveryLayoutReadsTheSameObjectTable)
{
    struct Layout
    {
        bool bigEndian;
        bool longPathIds;
    };
    // The first layout serves as the reference that the other three are compared with.
    const Layout layouts[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (bool outOfOrder : {false, true})
    {
        std::vector<std::vector<SerializedObjectEntry>> tables;
        for (const Layout& layout : layouts)
        {
            SCOPED_TRACE(testing::Message() << (layout.bigEndian ? "big-endian" : "little-endian")
                                            << (layout.longPathIds ? ", long ids" : "")
                                            << (outOfOrder ? ", out of order" : ""));
            SerializedFileLayout fileLayout;
            fileLayout.bigEndian = layout.bigEndian;
            fileLayout.longPathIds = layout.longPathIds;
            SerializedFileWriter writer(fileLayout);
            // The entries cover what a reading path could treat differently: 1012 in both fields,
            // 1012 in the type alone, an empty destroyed object, and a type unlike the class after
            // a gap in the ids.
            writer.AddObject(2, 1012, Int32Body({1}));
            writer.AddObject(5, TestTriple::kClassID, Int32Body({1, 2, 3})).typeId = 1012;
            writer.AddObject(6, TestTriple::kClassID, {}).destroyed = 1;
            writer.AddObject(40, 1013, Int32Body({4, 5})).typeId = 77;
            if (outOfOrder)
            {
                // Id 7 after 40 breaks the rising order, so the open fails there and the four
                // entries before it must remain in the table. keepObjectOrder makes the writer
                // leave the ids 2, 5, 6, 40, 7, 9 as added.
                writer.AddObject(7, TestTriple::kClassID, Int32Body({1, 2, 3}));
                writer.AddObject(9, TestTriple::kClassID, Int32Body({1, 2, 3}));
                writer.Damage().keepObjectOrder = true;
            }
            auto opened = Open(writer);
            EXPECT_EQ(opened->opened, !outOfOrder);
            const SerializedFile::ObjectTable& objects = opened->file.GetObjects();
            // Holds for the refused file too, and guards the fixed indices used below.
            ASSERT_EQ(objects.size(), 4u);
            // A copy, because the table must outlive this file, and because the loop needs the
            // first entry's start unchanged: subtracting table[0].byteStart from itself would make
            // it 0 and leave the later entries unadjusted.
            std::vector<SerializedObjectEntry> table(objects.begin(), objects.end());
            // Where the data starts depends on the metadata's length.
            for (SerializedObjectEntry& entry : table)
                entry.byteStart -= objects[0].byteStart;
            tables.push_back(table);
        }
        const std::vector<SerializedObjectEntry>& first = tables[0];
        // Fixed values for the reference table, since four layouts could otherwise agree on the
        // same wrong result.
        EXPECT_EQ(first[0].classId, 1011);
        EXPECT_EQ(first[1].typeId, 1011);
        EXPECT_EQ(first[2].destroyed, 1);
        EXPECT_EQ(first[3].pathId, 40);
        EXPECT_EQ(first[3].typeId, 77);
        for (size_t t = 1; t < tables.size(); ++t)
        {
            for (size_t i = 0; i < first.size(); ++i)
            {
                SCOPED_TRACE(testing::Message() << "layout " << t << ", entry " << i);
                const SerializedObjectEntry& a = first[i];
                const SerializedObjectEntry& b = tables[t][i];
                EXPECT_EQ(b.pathId, a.pathId);
                EXPECT_EQ(b.byteStart, a.byteStart);
                EXPECT_EQ(b.byteSize, a.byteSize);
                EXPECT_EQ(b.typeId, a.typeId);
                EXPECT_EQ(b.classId, a.classId);
                EXPECT_EQ(b.destroyed, a.destroyed);
            }
        }
    }
}

// The log must name the type trees first and the corruption second, and the file stays closed.
TEST_F(SerializedFileTest, TypeTreesAreRefusedAsUnsupported)
{
    // Tree bytes that would read as a plausible object table if they were taken for one.
    SerializedFileLayout layout;
    layout.typeTreeCount = 1;
    layout.typeTreeBytes = Int32Body({0, 1, 0, 0, 1, 0});
    SerializedFileWriter writer(layout);
    writer.AddObject(1, TestTriple::kClassID, Int32Body({1, 2, 3}));

    auto opened = Open(writer);

    EXPECT_FALSE(opened->opened);
    const std::vector<std::string> expected = {
        "Serialized file contains typetrees but the target can't use them. Will ignore typetrees.",
        kCorrupted,
    };
    EXPECT_EQ(m_Log.Errors(), expected);
}

// Unlike a refused header row, build starts from an empty writer and adds its own objects as well
// as the damage.
struct CorruptedMetadata
{
    const char* what;
    std::function<void(SerializedFileWriter&)> build;
};

void PrintTo(const CorruptedMetadata& metadata, std::ostream* out)
{
    *out << metadata.what;
}

class SerializedFileCorruptedMetadataTest : public SerializedFileTest,
                                            public ::testing::WithParamInterface<CorruptedMetadata>
{
};

// build runs twice, each time on a fresh writer, so a row must not depend on state left from the
// first run. Exactly one message is allowed, and a second one would fail the comparison.
TEST_P(SerializedFileCorruptedMetadataTest, IsLoggedAsCorrupted)
{
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        m_Log.Clear();
        SerializedFileLayout layout;
        layout.bigEndian = bigEndian;
        // Takes 5 bytes with its terminating zero. The rows that drop metadata bytes count on this
        // length.
        layout.userString = "user";
        SerializedFileWriter writer(layout);
        GetParam().build(writer);

        auto opened = Open(writer);

        EXPECT_FALSE(opened->opened) << GetParam().what;
        EXPECT_EQ(m_Log.Errors(), std::vector<std::string>{kCorrupted}) << GetParam().what;
    }
}

// Ids 1 to 3 with 12 bytes each. Some rows rely on the ids and on the three 20-byte table entries
// they make.
void AddThree(SerializedFileWriter& writer)
{
    writer.AddObject(1, TestTriple::kClassID, Int32Body({1, 2, 3}));
    writer.AddObject(2, TestTriple::kClassID, Int32Body({4, 5, 6}));
    writer.AddObject(3, TestTriple::kClassID, Int32Body({7, 8, 9}));
}

// Each row breaks one rule: data stays inside the file, path ids strictly rise, and counts are not
// negative and fit in the metadata that follows. A count of 0x7FFFFFFF times 20 bytes would
// overflow 32 bits, so the size check must not multiply in that width.
const CorruptedMetadata kCorruptedMetadata[] = {
    {"an object reaching one byte past the file", [](SerializedFileWriter& w) {
         AddThree(w);
         // The last object's data ends the file.
         w.AddObject(4, TestTriple::kClassID, Int32Body({1, 2, 3})).byteSizeOverride = 13;
     }},
    {"an object start with the sign bit", [](SerializedFileWriter& w) {
         AddThree(w);
         // Negative as a signed 32-bit number, so a signed comparison with the file size would
         // pass it. The object is empty, so its start is the sole thing out of range.
         w.AddObject(4, TestTriple::kClassID, {}).byteStartOverride = 0x80000000u;
     }},
    {"an object size with the sign bit", [](SerializedFileWriter& w) {
         AddThree(w);
         w.AddObject(4, TestTriple::kClassID, {}).byteSizeOverride = 0x80000000u;
     }},
    {"an object start that wraps round 4 GiB once the data offset is added",
     [](SerializedFileWriter& w) {
         SerializedFileWriterObject& object = w.AddObject(1, TestTriple::kClassID, Int32Body({1, 2, 3}));
         // Built once just to learn the data offset, which the header keeps big-endian in bytes 12
         // to 15 whatever the file's byte order. The override replaces a value of fixed width, so
         // the offset is the same in the final build.
         const std::vector<uint8_t> bytes = w.Build();
         const uint32_t dataOffset = (uint32_t(bytes[12]) << 24) | (uint32_t(bytes[13]) << 16) | (uint32_t(bytes[14]) << 8) | bytes[15];
         // In 32 bits the start would come out as 16, inside the file.
         object.byteStartOverride = 16u - dataOffset;
     }},
    {"a duplicated path id", [](SerializedFileWriter& w) {
         // Equal neighbours are refused as well, so ids must rise strictly.
         w.AddObject(1, TestTriple::kClassID, Int32Body({1, 2, 3}));
         w.AddObject(1, TestTriple::kClassID, Int32Body({4, 5, 6}));
     }},
    {"path ids out of order", [](SerializedFileWriter& w) {
         AddThree(w);
         // Id 0 after 3 falls, and without keepObjectOrder the writer would not leave it last.
         w.AddObject(0, TestTriple::kClassID, Int32Body({1, 2, 3}));
         w.Damage().keepObjectOrder = true;
     }},
    {"a negative object count", [](SerializedFileWriter& w) { w.Damage().objectCount = -1; }},
    {"an object count beyond the metadata", [](SerializedFileWriter& w) {
         AddThree(w);
         // A fourth entry needs 20 bytes, but just 9 follow the third: the external count (4) and
         // the user string (5).
         w.Damage().objectCount = 4;
     }},
    {"an object count near 2^31", [](SerializedFileWriter& w) { w.Damage().objectCount = 0x7FFFFFFF; }},
    {"a negative external count", [](SerializedFileWriter& w) { w.Damage().externalCount = -5; }},
    {"an external count beyond the metadata", [](SerializedFileWriter& w) {
         w.AddExternal({"", {1, 2, 3, 4}, 0, "other.assets"});
         // After the one external just the user string is left, which could pass for a leading
         // string but has no GUID after it.
         w.Damage().externalCount = 2;
     }},
    {"metadata without its last byte", [](SerializedFileWriter& w) {
         // The byte lost is the zero that ends the user string.
         AddThree(w);
         w.Damage().metadataBytesDropped = 1;
     }},
    {"metadata cut inside the object table", [](SerializedFileWriter& w) {
         AddThree(w);
         // user string (5) + external count (4) + half of the last entry.
         w.Damage().metadataBytesDropped = 5 + 4 + 10;
     }},
    {"metadata cut inside the version string", [](SerializedFileWriter& w) {
         AddThree(w);
         // Counted from the end: user string 5, external count 4, three entries 60, then object
         // count, path id width, type trees and platform at 4 each. The last 3 bytes cut the end
         // of the version string, its terminating zero included.
         w.Damage().metadataBytesDropped = 5 + 4 + 3 * 20 + 4 + 4 + 4 + 4 + 3;
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, SerializedFileCorruptedMetadataTest, ::testing::ValuesIn(kCorruptedMetadata));

// With the metadata at the end, the limit for object data is where the metadata starts, not the
// file size. Size 13 is still inside the file but covers the first metadata byte.
TEST_F(SerializedFileTest, OldVersionObjectsMustEndBeforeTheMetadata)
{
    for (uint32_t size : {12u, 13u})
    {
        SCOPED_TRACE(size);
        m_Log.Clear();
        SerializedFileLayout layout;
        layout.version = 8;
        SerializedFileWriter writer(layout);
        AddThree(writer);
        // The metadata follows the last object's data directly.
        writer.AddObject(4, TestTriple::kClassID, Int32Body({1, 2, 3})).byteSizeOverride = size;
        auto opened = Open(writer);
        EXPECT_EQ(opened->opened, size == 12);
        EXPECT_EQ(m_Log.CountMessage(kCorrupted), size == 12 ? 0u : 1u);
    }
}

// The metadata is 143 bytes: 24 up to the object count, three long-id entries of 24, the external
// count 4, the external 38 and the user string 5. The longest cut, 119, leaves exactly the first
// 24, so the cuts run through everything after the object count.
TEST_F(SerializedFileTest, EveryCutOfTheMetadataIsRefusedCleanly)
{
    SerializedFileLayout layout;
    layout.userString = "user";
    layout.longPathIds = true;
    SerializedFileWriter writer(layout);
    AddThree(writer);
    writer.AddExternal({"lead", {1, 2, 3, 4}, 2, "other.assets"});
    // Proves that the undamaged file opens, so each refusal below comes from the cut alone.
    ASSERT_TRUE(Open(writer)->opened);
    for (size_t dropped = 1; dropped < 120; ++dropped)
    {
        SCOPED_TRACE(dropped);
        m_Log.Clear();
        // Replaces the previous cut rather than adding to it, so one writer serves the whole loop.
        writer.Damage().metadataBytesDropped = dropped;
        auto opened = Open(writer);
        EXPECT_FALSE(opened->opened);
        EXPECT_EQ(m_Log.CountMessage(kCorrupted), 1u);
    }
}
} // namespace
