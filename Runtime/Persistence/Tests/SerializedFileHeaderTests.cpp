/*
 * Builds serialized files with SerializedFileWriter, damages or varies their header, target
 * platform or version string, and checks how SerializedFile opens them. Header damage goes in
 * through Damage() between two Build() calls and must be refused with an empty error log, while a
 * wrong platform or version string must log its cause and then the corrupted message. Other tests
 * cover the accepted versions, object starts, files inside a container and the hide flags of
 * built-in files. m_Log gathers errors for a whole test, so a loop that compares it in full clears
 * it first.
 */
#include <functional>
#include "Runtime/Core/Utilities.h"
#include "Runtime/Persistence/Tests/SerializedFileTestSupport.h"

using persistence_test::Int32Body;
using persistence_test::TestTriple;

namespace
{
// A well-formed file of the given version with two objects.
SerializedFileWriter TwoObjectFile(uint32_t version, bool bigEndian = false)
{
    SerializedFileLayout layout;
    layout.version = version;
    layout.bigEndian = bigEndian;
    SerializedFileWriter writer(layout);
    // Each body is three int32 values, 12 bytes, and the tests below check sizes and fields
    // against these numbers.
    writer.AddObject(1, TestTriple::kClassID, Int32Body({1, 2, 3}));
    writer.AddObject(2, TestTriple::kClassID, Int32Body({4, 5, 6}));
    return writer;
}

// One row of the refusal table: a well-formed file of this version is built, then damage spoils
// it.
struct RefusedHeader
{
    const char* what;
    uint32_t version;
    // Receives the size of the undamaged file, so a row can aim exactly one byte past a limit.
    std::function<void(SerializedFileWriter&, size_t fileSize)> damage;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of the raw
// bytes of the struct.
void PrintTo(const RefusedHeader& header, std::ostream* out)
{
    *out << header.what;
}

class SerializedFileRefusedHeaderTest : public SerializedFileTest, public ::testing::WithParamInterface<RefusedHeader>
{
};

// A refused header must leave no trace: no logged error and no object entry, unlike metadata
// damage, which is logged as corruption.
TEST_P(SerializedFileRefusedHeaderTest, RefusesWithoutAWord)
{
    SerializedFileWriter writer = TwoObjectFile(GetParam().version);
    // The first build only measures the file. The damage is set after it and takes effect in the
    // second build.
    const size_t fileSize = writer.Build().size();
    GetParam().damage(writer, fileSize);

    auto opened = OpenBytes(writer.Build());

    EXPECT_FALSE(opened->opened) << GetParam().what;
    EXPECT_TRUE(m_Log.Errors().empty()) << GetParam().what << ": " << (m_Log.Errors().empty() ? "" : m_Log.Errors()[0]);
    EXPECT_TRUE(opened->file.GetObjects().empty());
}

// The limits follow the layout. The header is 20 bytes, so 19 is one short, and in version 9 the
// metadata follows it, so a size of fileSize - 20 would just fit and one more does not. Older
// files keep the metadata at their end with the endianness byte counted in it, so size 0 cannot
// hold even that byte, and fileSize + 1 would start before the file. Values near 4 GiB catch sums
// that wrap in 32 bits.
const RefusedHeader kRefusedHeaders[] = {
    {"an empty source", 9, [](SerializedFileWriter& w, size_t) { w.Damage().truncateTo = 0; }},
    {"a source of 19 bytes", 9, [](SerializedFileWriter& w, size_t) { w.Damage().truncateTo = 19; }},
    {"metadata size 0xFFFFFFFF", 9, [](SerializedFileWriter& w, size_t) { w.Damage().metadataSize = 0xFFFFFFFFu; }},
    {"old metadata size 0xFFFFFFFF", 8, [](SerializedFileWriter& w, size_t) { w.Damage().metadataSize = 0xFFFFFFFFu; }},
    {"version 1", 9, [](SerializedFileWriter& w, size_t) { w.Damage().headerVersion = 1; }},
    {"version 10", 9, [](SerializedFileWriter& w, size_t) { w.Damage().headerVersion = 10; }},
    {"version 0x80000009", 9, [](SerializedFileWriter& w, size_t) { w.Damage().headerVersion = 0x80000009u; }},
    {"version 9 file size beyond the source", 9,
     [](SerializedFileWriter& w, size_t size) { w.Damage().fileSize = static_cast<uint32_t>(size + 1); }},
    {"version 9 file cut short", 9, [](SerializedFileWriter& w, size_t size) { w.Damage().truncateTo = size - 1; }},
    {"version 9 data offset one past the file size", 9,
     [](SerializedFileWriter& w, size_t size) { w.Damage().dataOffset = static_cast<uint32_t>(size + 1); }},
    {"version 9 metadata reaching past the file", 9,
     [](SerializedFileWriter& w, size_t size) { w.Damage().metadataSize = static_cast<uint32_t>(size - 20 + 1); }},
    {"version 9 metadata size near 4 GiB", 9, [](SerializedFileWriter& w, size_t) { w.Damage().metadataSize = 0xFFFFFF00u; }},
    {"version 9 endianness byte 2", 9, [](SerializedFileWriter& w, size_t) { w.Damage().endiannessByte = 2; }},
    {"version 9 endianness byte 255", 9, [](SerializedFileWriter& w, size_t) { w.Damage().endiannessByte = 255; }},
    {"old metadata size 0", 8, [](SerializedFileWriter& w, size_t) { w.Damage().metadataSize = 0; }},
    {"old metadata size beyond the file size", 8,
     [](SerializedFileWriter& w, size_t size) { w.Damage().metadataSize = static_cast<uint32_t>(size + 1); }},
    {"old file size beyond the source", 8,
     [](SerializedFileWriter& w, size_t size) { w.Damage().fileSize = static_cast<uint32_t>(size + 1); }},
    {"old file size 0xFFFFFFFF", 6, [](SerializedFileWriter& w, size_t) { w.Damage().fileSize = 0xFFFFFFFFu; }},
    {"old endianness byte 2", 8, [](SerializedFileWriter& w, size_t) { w.Damage().endiannessByte = 2; }},
    {"version 0 endianness byte 7", 0, [](SerializedFileWriter& w, size_t) { w.Damage().endiannessByte = 7; }},
};

// Tests are numbered by row, so a row inserted in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Cases, SerializedFileRefusedHeaderTest, ::testing::ValuesIn(kRefusedHeaders));

// Version 1 is left out because it is refused, as the table above checks.
TEST_F(SerializedFileTest, OpensEveryAcceptedVersionInBothByteOrders)
{
    for (uint32_t version : {0u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u})
    {
        for (bool bigEndian : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "version " << version << (bigEndian ? " big-endian" : " little-endian"));
            // Files older than 7 carry no version string: only a built-in file passes the check with objects.
            auto opened = Open(TwoObjectFile(version, bigEndian), kBuiltinResourceFile);
            ASSERT_TRUE(opened->opened);
            EXPECT_EQ(opened->file.GetEndianness(), bigEndian ? 1 : 0);
            ASSERT_EQ(opened->file.GetObjects().size(), 2u);
            EXPECT_EQ(opened->file.GetObjects()[1].pathId, 2);
            EXPECT_EQ(opened->file.GetObjects()[1].byteSize, 12u);
            // The platform field exists from version 8 on. For older files the getter reports -2.
            EXPECT_EQ(opened->file.GetTargetPlatform(), version >= 8 ? 9 : -2);
            // Opening adds kSerializedFileReadOption to the options the caller passed.
            EXPECT_EQ(opened->file.GetReadOptions(), kBuiltinResourceFile | kSerializedFileReadOption);
        }
    }
    // Checked once after the loops, so it covers all 18 opens.
    EXPECT_TRUE(m_Log.Errors().empty());
}

// The accepted side of the limit: an offset equal to the file size leaves an empty data area,
// while one more is refused in the table above.
TEST_F(SerializedFileTest, DataOffsetAtTheFileSizeOpensWithoutObjectData)
{
    SerializedFileWriter writer;
    const size_t fileSize = writer.Build().size();
    writer.Damage().dataOffset = static_cast<uint32_t>(fileSize);

    auto opened = Open(writer);

    EXPECT_TRUE(opened->opened);
    EXPECT_TRUE(opened->file.GetObjects().empty());
    EXPECT_EQ(opened->file.GetHighestPathId(), 0);
}

// Version 9 stores starts relative to the data offset and version 8 stores them from the file
// start, yet both must yield the same kind of byteStart. In the hand-written files, a stored 0
// with data offset 112 gives 112, and a stored 24 stays 24.
TEST_F(SerializedFileTest, OldVersionObjectStartsCountFromTheFileStart)
{
    for (uint32_t version : {8u, 9u})
    {
        SCOPED_TRACE(version);
        const std::vector<uint8_t> bytes = TwoObjectFile(version).Build();
        auto opened = OpenBytes(bytes);
        ASSERT_TRUE(opened->opened);
        // The bytes of object 2 lie where its entry says, from the file start.
        const SerializedObjectEntry& entry = opened->file.GetObjects()[1];
        // Stops the test before the iterators below could run past the end of the bytes.
        ASSERT_LE(entry.byteStart + entry.byteSize, bytes.size());
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + entry.byteStart, bytes.begin() + entry.byteStart + 12),
                  Int32Body({4, 5, 6}));
        TestTriple* object = dynamic_cast<TestTriple*>(Read(opened->file, 2));
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->m_C, 6);
    }
}

// Version 7 has its metadata at the end and version 9 at the front. With bytes after the file as
// well as before it, the version 7 metadata must be found from the header's file size, not from
// the end of the source.
TEST_F(SerializedFileTest, FileInsideAContainerIsReadFromItsBaseOffset)
{
    for (uint32_t version : {7u, 9u})
    {
        SCOPED_TRACE(version);
        // 13 is odd, so nothing in the embedded file keeps its usual alignment within the source.
        std::vector<uint8_t> container(13, 0xEE);
        const std::vector<uint8_t> bytes = TwoObjectFile(version).Build();
        container.insert(container.end(), bytes.begin(), bytes.end());
        container.insert(container.end(), 5, 0xEE);

        auto opened = OpenBytes(container, 0, 13);

        ASSERT_TRUE(opened->opened);
        EXPECT_EQ(opened->file.GetBaseOffset(), 13);
        TestTriple* object = dynamic_cast<TestTriple*>(Read(opened->file, 1));
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->m_A, 1);
        EXPECT_EQ(object->m_C, 3);
        EXPECT_TRUE(m_Log.Errors().empty());
    }
}

// The container is 13 + fileSize - 1 bytes long, which is more than the file size. The check
// therefore has to count the bytes left after the base offset; comparing with the whole container
// would let the file through.
TEST_F(SerializedFileTest, ContainerTooShortForItsFileIsRefusedSilently)
{
    std::vector<uint8_t> container(13, 0);
    const std::vector<uint8_t> bytes = TwoObjectFile(9).Build();
    container.insert(container.end(), bytes.begin(), bytes.end() - 1);

    auto opened = OpenBytes(container, 0, 13);

    EXPECT_FALSE(opened->opened);
    EXPECT_TRUE(m_Log.Errors().empty());
}

// The default layout writes platform 9, which opens. With 13 the log must hold exactly two errors,
// the cause first.
TEST_F(SerializedFileTest, OtherTargetPlatformIsNamedThenTheFileIsCorrupted)
{
    SerializedFileLayout layout;
    layout.targetPlatform = 13;
    SerializedFileWriter writer(layout);
    writer.AddObject(1, TestTriple::kClassID, Int32Body({1, 2, 3}));
    const std::string path = WriteToDisk(writer, "level3");

    SerializedFile file;
    EXPECT_FALSE(OpenFromDisk(file, path));

    const std::vector<std::string> expected = {
        "The file can not be loaded because it was created for another build target that is not compatible with this "
        "platform.\nPlease make sure to build asset bundles using the build target platform that it is used by.\nFile's "
        "Build target is: 13\n",
        "Failed to read file '" + path + "' because it is corrupted.",
    };
    EXPECT_EQ(m_Log.Errors(), expected);
    // The platform stays readable after the refused open.
    EXPECT_EQ(file.GetTargetPlatform(), 13);
}

struct VersionStringCase
{
    std::string text;
    bool accepted;
};

// Accepted are the engine's own version string and a string whose text after the line break is
// exactly "1", whatever comes before it. "x\n11" and "x\n1\n" show that a matching prefix is not
// enough.
TEST_F(SerializedFileTest, VersionStringCheck)
{
    const VersionStringCase cases[] = {
        {kEngineVersionString, true},
        {"x\n1", true},
        {"5.0.0f4\n1", true},
        {"x\n2", false},
        {"x\n1\n", false},
        {"x\n11", false},
        {"1.0.0f2", false},
        {"", false},
    };
    for (const VersionStringCase& check : cases)
    {
        SCOPED_TRACE(check.text);
        // Each case is compared with the whole log, so errors of the previous case must go first.
        m_Log.Clear();
        SerializedFileLayout layout;
        layout.versionString = check.text;
        SerializedFileWriter writer(layout);
        // The check needs at least one object, since a file with an empty table is not checked.
        writer.AddObject(1, TestTriple::kClassID, Int32Body({1, 2, 3}));
        const std::string path = WriteToDisk(writer, "sharedassets1.assets");

        SerializedFile file;
        EXPECT_EQ(OpenFromDisk(file, path), check.accepted);

        if (check.accepted)
            EXPECT_TRUE(m_Log.Errors().empty());
        else
        {
            const std::vector<std::string> expected = {
                "Invalid serialized file version. File: \"" + path + "\". Expected version: " + kEngineVersionString +
                    ". Actual version: " + check.text + ".",
                "Failed to read file '" + path + "' because it is corrupted.",
            };
            EXPECT_EQ(m_Log.Errors(), expected);
        }
    }
}

// The same string is refused in the test above, where the file holds an object.
TEST_F(SerializedFileTest, VersionStringIsNotCheckedForAnEmptyTable)
{
    SerializedFileLayout layout;
    layout.versionString = "x\n2";
    auto opened = Open(SerializedFileWriter(layout));
    EXPECT_TRUE(opened->opened);
    EXPECT_TRUE(m_Log.Errors().empty());
}

TEST_F(SerializedFileTest, BuiltinResourceFileSkipsTheVersionCheckAndHidesItsObjects)
{
    SerializedFileLayout layout;
    layout.versionString = "x\n2";
    SerializedFileWriter writer(layout);
    writer.AddObject(1, TestTriple::kClassID, Int32Body({1, 2, 3}));
    // Two values, 8 bytes, where TestTriple reads three.
    writer.AddObject(2, TestTriple::kClassID, Int32Body({4, 5}));

    auto builtin = Open(writer, kBuiltinResourceFile);
    // The control: without the option the same file is refused, so the version string really is
    // one that fails the check.
    auto plain = Open(writer);

    ASSERT_TRUE(builtin->opened);
    EXPECT_FALSE(plain->opened);
    Object* first = Read(builtin->file, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetHideFlags(), 0xF);
    // The hide flags are four bits starting at bit 15 of the object's flags, so 0xF appears there
    // as 0x78000.
    EXPECT_EQ(first->GetFlags() & Object::kHideFlagsMask, 0xFu << 15);
    // An object whose data does not match its entry is kept, and hidden all the same.
    Object* second = Read(builtin->file, 2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetHideFlags(), 0xF);
}

// The counterpart of the built-in case: without the option, reading sets no hide flags.
TEST_F(SerializedFileTest, ObjectsOfAnOrdinaryFileKeepTheirHideFlags)
{
    SerializedFileWriter writer;
    writer.AddObject(1, TestTriple::kClassID, Int32Body({1, 2, 3}));
    auto opened = Open(writer);
    ASSERT_TRUE(opened->opened);
    Object* object = Read(opened->file, 1);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetHideFlags(), 0);
}
} // namespace
