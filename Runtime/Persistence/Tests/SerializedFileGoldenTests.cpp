#include "Runtime/Persistence/Tests/SerializedFileTestSupport.h"

// Files written out byte by byte by hand, so the reader and the writer
// cannot share one mistake: each must match the writer's output and read
// back as written here.

using persistence_test::Int32Body;
using persistence_test::TestTriple;

namespace
{
// Version 9, little-endian, 4-byte ids: one TestTriple (path id 1) and one external.
const std::vector<uint8_t> kVersion9LittleEndian = {
    0x00, 0x00, 0x00, 0x4F,  // metadata size 79
    0x00, 0x00, 0x00, 0x7C,  // file size 124
    0x00, 0x00, 0x00, 0x09,  // version 9
    0x00, 0x00, 0x00, 0x70,  // data offset 112
    0x00, 0x00, 0x00, 0x00,  // little-endian, reserved
    '1', '.', '0', '.', '0', 'f', '1', 0x00,  // version string
    0x09, 0x00, 0x00, 0x00,  // target platform
    0x00, 0x00, 0x00, 0x00,  // type trees
    0x00, 0x00, 0x00, 0x00,  // short path ids
    0x01, 0x00, 0x00, 0x00,  // one object
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00,  // path id 1, start 0, size 12
    0xCB, 0x00, 0x00, 0x00, 0xCB, 0x00, 0x00, 0x00,  // type 203, class 203, not destroyed
    0x01, 0x00, 0x00, 0x00,  // one external
    0x00,                    // leading string
    0x11, 0x11, 0x11, 0x11, 0x22, 0x22, 0x22, 0x22, 0x33, 0x33, 0x33, 0x33, 0x44, 0x44, 0x44, 0x44,  // GUID
    0x03, 0x00, 0x00, 0x00,  // type 3
    'a', '.', 'a', 's', 's', 'e', 't', 's', 0x00,  // path
    0x00,  // user string
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // padding to 112
    0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,  // the object: 1, 2, 3
};

// Version 8, big-endian, 8-byte ids, metadata at the end: one object of class 1012 whose long id holds 2.
const std::vector<uint8_t> kVersion8BigEndianLongIds = {
    0x00, 0x00, 0x00, 0x32,  // metadata size 50, the endianness byte included
    0x00, 0x00, 0x00, 0x4E,  // file size 78
    0x00, 0x00, 0x00, 0x08,  // version 8
    0x00, 0x00, 0x00, 0x00,  // data offset (not used)
    0x00, 0x00, 0x00, 0x00,  // not used
    0x00, 0x00, 0x00, 0x00,  // padding to 24
    0xAA, 0xBB, 0xCC, 0xDD,  // the object's data
    0x01,                    // big-endian
    'x', '\n', '1', 0x00,    // version string
    0x00, 0x00, 0x00, 0x09,  // target platform
    0x00, 0x00, 0x00, 0x00,  // type trees
    0x00, 0x00, 0x00, 0x01,  // long path ids
    0x00, 0x00, 0x00, 0x01,  // one object
    0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02,  // path id, low 32 bits last
    0x00, 0x00, 0x00, 0x18, 0x00, 0x00, 0x00, 0x04,  // start 24, size 4
    0x00, 0x00, 0x03, 0xF4, 0x03, 0xF4, 0x00, 0x00,  // type 1012, class 1012, not destroyed
    0x00, 0x00, 0x00, 0x00,  // no externals
    0x00,                    // user string
};

// Version 5, little-endian, metadata at the end: no objects, one external and a user string.
const std::vector<uint8_t> kVersion5LittleEndian = {
    0x00, 0x00, 0x00, 0x25,  // metadata size 37
    0x00, 0x00, 0x00, 0x3D,  // file size 61
    0x00, 0x00, 0x00, 0x05,  // version 5
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00,                    // little-endian
    0x00, 0x00, 0x00, 0x00,  // type trees
    0x00, 0x00, 0x00, 0x00,  // no objects
    0x01, 0x00, 0x00, 0x00,  // one external
    0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00,  // GUID
    0x00, 0x00, 0x00, 0x00,  // type 0
    'b', 0x00,               // path
    'u', 0x00,               // user string
};

TEST(SerializedFileGoldenTest, WriterProducesTheHandWrittenBytes)
{
    {
        SerializedFileWriter writer;
        writer.AddObject(1, TestTriple::kClassID, Int32Body({1, 2, 3}));
        writer.AddExternal({"", {0x11111111, 0x22222222, 0x33333333, 0x44444444}, 3, "a.assets"});
        EXPECT_EQ(writer.Build(), kVersion9LittleEndian);
    }
    {
        SerializedFileLayout layout;
        layout.version = 8;
        layout.bigEndian = true;
        layout.longPathIds = true;
        layout.versionString = "x\n1";
        SerializedFileWriter writer(layout);
        writer.AddObject((int64_t(1) << 32) | 2, 1012, {0xAA, 0xBB, 0xCC, 0xDD});
        EXPECT_EQ(writer.Build(), kVersion8BigEndianLongIds);
    }
    {
        SerializedFileLayout layout;
        layout.version = 5;
        layout.userString = "u";
        SerializedFileWriter writer(layout);
        writer.AddExternal({"ignored below version 6", {1, 2, 3, 4}, 0, "b"});
        EXPECT_EQ(writer.Build(), kVersion5LittleEndian);
    }
}

TEST_F(SerializedFileTest, ReadsTheHandWrittenVersion9File)
{
    auto opened = OpenBytes(kVersion9LittleEndian);
    ASSERT_TRUE(opened->opened);
    const SerializedFile& file = opened->file;
    ASSERT_EQ(file.GetObjects().size(), 1u);
    const SerializedObjectEntry& entry = file.GetObjects()[0];
    EXPECT_EQ(entry.pathId, 1);
    EXPECT_EQ(entry.byteStart, 112u);
    EXPECT_EQ(entry.byteSize, 12u);
    EXPECT_EQ(entry.typeId, 203);
    EXPECT_EQ(entry.classId, 203);
    EXPECT_EQ(entry.destroyed, 0);
    EXPECT_EQ(file.GetVersionString(), "1.0.0f1");
    EXPECT_EQ(file.GetTargetPlatform(), 9);
    ASSERT_EQ(file.GetExternalReferences().size(), 1u);
    const ExternalReference& external = file.GetExternalReferences()[0];
    EXPECT_EQ(external.path, "a.assets");
    EXPECT_EQ(external.type, 3);
    EXPECT_EQ(external.guid[0], 0x11111111u);
    EXPECT_EQ(external.guid[3], 0x44444444u);

    TestTriple* object = dynamic_cast<TestTriple*>(Read(opened->file, 1));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->m_A, 1);
    EXPECT_EQ(object->m_B, 2);
    EXPECT_EQ(object->m_C, 3);
    EXPECT_TRUE(m_Log.Errors().empty());
}

TEST_F(SerializedFileTest, ReadsTheHandWrittenBigEndianFileWithLongIds)
{
    auto opened = OpenBytes(kVersion8BigEndianLongIds);
    ASSERT_TRUE(opened->opened);
    const SerializedFile& file = opened->file;
    EXPECT_EQ(file.GetEndianness(), 1);
    ASSERT_EQ(file.GetObjects().size(), 1u);
    const SerializedObjectEntry& entry = file.GetObjects()[0];
    EXPECT_EQ(entry.pathId, 2);
    EXPECT_EQ(entry.byteStart, 24u);
    EXPECT_EQ(entry.byteSize, 4u);
    EXPECT_EQ(entry.typeId, 1011);
    EXPECT_EQ(entry.classId, 1011);
    EXPECT_TRUE(file.GetExternalReferences().empty());
    EXPECT_TRUE(m_Log.Errors().empty());
}

TEST_F(SerializedFileTest, ReadsTheHandWrittenVersion5File)
{
    auto opened = OpenBytes(kVersion5LittleEndian);
    ASSERT_TRUE(opened->opened);
    const SerializedFile& file = opened->file;
    EXPECT_TRUE(file.GetObjects().empty());
    EXPECT_EQ(file.GetTargetPlatform(), -2);
    ASSERT_EQ(file.GetExternalReferences().size(), 1u);
    EXPECT_EQ(file.GetExternalReferences()[0].path, "b");
    EXPECT_EQ(file.GetExternalReferences()[0].guid[1], 2u);
}

TEST_F(SerializedFileTest, HandWrittenFileWithAnyByteCutIsRefusedWithoutACrash)
{
    for (size_t size = 0; size < kVersion9LittleEndian.size(); ++size)
    {
        SCOPED_TRACE(size);
        const std::vector<uint8_t> cut(kVersion9LittleEndian.begin(), kVersion9LittleEndian.begin() + size);
        EXPECT_FALSE(OpenBytes(cut)->opened);
    }
}
} // namespace
