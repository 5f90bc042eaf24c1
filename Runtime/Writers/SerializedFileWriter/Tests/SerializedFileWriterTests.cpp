/*
 * Checks the bytes the writer produces, its damage switches and its failure paths. Most tests
 * start from ThreeObjects, whose objects are added out of path id order and filled with their own
 * id, so that a single byte at a known offset shows which object lies there; HeaderWord decodes
 * the header. Failure tests pair the returned result with the captured log line and look at what
 * is left on disk. Limits near 4 GiB are tried on bare extents or on a borrowed address range, so
 * no file of that size is ever made.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include "Runtime/BaseObject/TestSupport/ManagerTestSupport.h"
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/TestSupport/FileSizeLimit.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Core/TestSupport/UnbackedAddressRange.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"

namespace
{
// Words 0 to 3 are metadata size, file size, version and data offset; word 4 holds the endianness
// byte of version 9 in its top byte. The caller makes sure that the header is there, as nothing is
// checked here.
uint32_t HeaderWord(const std::vector<uint8_t>& bytes, size_t index)
{
    const uint8_t* p = bytes.data() + index * 4;
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// The sizes 3, 1 and 5 are no multiples of 8, so padding shows between the objects. Sorted, they
// start at 0, 8 and 16 and end at 19.
SerializedFileWriter ThreeObjects(uint32_t version)
{
    SerializedFileLayout layout;
    layout.version = version;
    SerializedFileWriter writer(layout);
    writer.AddObject(9, 203, {9, 9, 9});
    writer.AddObject(1, 203, {1});
    writer.AddObject(5, 203, {5, 5, 5, 5, 5});
    return writer;
}

TEST(SerializedFileWriterTest, HeaderDescribesTheLayoutOfEachVersion)
{
    // The versions sit at the steps of the metadata: 5 adds the user string, 7 the version string
    // and the path id flag, 8 the platform, and 9 moves the metadata in front of the data.
    for (uint32_t version : {0u, 5u, 7u, 8u, 9u})
    {
        SCOPED_TRACE(version);
        const std::vector<uint8_t> bytes = ThreeObjects(version).Build();
        // Stops the test here, since HeaderWord would otherwise read past the end.
        ASSERT_GE(bytes.size(), 20u);
        const uint32_t metadataSize = HeaderWord(bytes, 0);
        EXPECT_EQ(HeaderWord(bytes, 1), bytes.size());
        EXPECT_EQ(HeaderWord(bytes, 2), version);
        if (version == 9)
        {
            const uint32_t dataOffset = HeaderWord(bytes, 3);
            EXPECT_EQ(dataOffset % SerializedFileWriter::kDataAlignment, 0u);
            // Together with the multiple of 16 above, these two bounds allow just one offset: the
            // first multiple at or after the end of the metadata.
            EXPECT_GE(dataOffset, 20 + metadataSize);
            EXPECT_LT(dataOffset, 20 + metadataSize + SerializedFileWriter::kDataAlignment);
            // Objects by ascending path id, each on a multiple of 8: 1 at 0, 5 at 8, 9 at 16.
            EXPECT_EQ(bytes.size(), dataOffset + 16 + 3);
            EXPECT_EQ(bytes[dataOffset], 1);
            EXPECT_EQ(bytes[dataOffset + 8], 5);
            EXPECT_EQ(bytes[dataOffset + 16], 9);
        }
        else
        {
            EXPECT_EQ(HeaderWord(bytes, 3), 0u);
            // The endianness byte opens the metadata, which closes the file.
            EXPECT_EQ(bytes[bytes.size() - metadataSize], 0);
            // The data begins at 24, the 20 header bytes rounded up to a multiple of 8, and path
            // ids 1, 5 and 9 follow in steps of 8.
            EXPECT_EQ(bytes[24], 1);
            EXPECT_EQ(bytes[32], 5);
            EXPECT_EQ(bytes[40], 9);
            // The last object starts at 40 and has 3 bytes; the metadata follows at once, without
            // padding.
            EXPECT_EQ(bytes.size() - metadataSize, 43u);
        }
    }
}

TEST(SerializedFileWriterTest, DamageSwitchesChangeOnlyTheirValue)
{
    const std::vector<uint8_t> intact = ThreeObjects(9).Build();
    struct Case
    {
        const char* what;
        void (*damage)(SerializedFileDamage&);
        // Index as HeaderWord takes it. The endianness byte is the first of word 4, so a 2 there
        // reads as 0x02000000.
        size_t changedWord;
        uint32_t value;
    };
    const Case cases[] = {
        {"metadata size", [](SerializedFileDamage& d) { d.metadataSize = 0xFFFFFFFFu; }, 0, 0xFFFFFFFFu},
        {"file size", [](SerializedFileDamage& d) { d.fileSize = 3; }, 1, 3},
        {"version", [](SerializedFileDamage& d) { d.headerVersion = 1; }, 2, 1},
        {"data offset", [](SerializedFileDamage& d) { d.dataOffset = 77; }, 3, 77},
        {"endianness", [](SerializedFileDamage& d) { d.endiannessByte = 2; }, 4, 0x02000000u},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SerializedFileWriter writer = ThreeObjects(9);
        c.damage(writer.Damage());
        const std::vector<uint8_t> damaged = writer.Build();
        // The comparisons below walk both files by the same offsets, so equal sizes are required
        // before going on.
        ASSERT_EQ(damaged.size(), intact.size());
        for (size_t word = 0; word < 5; ++word)
            EXPECT_EQ(HeaderWord(damaged, word), word == c.changedWord ? c.value : HeaderWord(intact, word)) << word;
        // Beyond the header nothing may differ: a false size or offset in the header must not move
        // the metadata or the data.
        EXPECT_TRUE(std::equal(damaged.begin() + 20, damaged.end(), intact.begin() + 20));
    }
}

TEST(SerializedFileWriterTest, KeptOrderAndCutsAndDroppedMetadata)
{
    SerializedFileWriter kept = ThreeObjects(9);
    kept.Damage().keepObjectOrder = true;
    const std::vector<uint8_t> bytes = kept.Build();
    const uint32_t dataOffset = HeaderWord(bytes, 3);
    EXPECT_EQ(bytes[dataOffset], 9) << "the data follows the table order";
    // Object 9 has 3 bytes, so object 1, added second, starts at the next multiple of 8.
    EXPECT_EQ(bytes[dataOffset + 8], 1);

    SerializedFileWriter cut = ThreeObjects(9);
    // One byte less than a whole header.
    cut.Damage().truncateTo = 19;
    EXPECT_EQ(cut.Build().size(), 19u);

    SerializedFileWriter dropped = ThreeObjects(9);
    dropped.Damage().metadataBytesDropped = 3;
    // The bytes are dropped before the metadata is measured, so the header agrees with the
    // shortened metadata.
    EXPECT_EQ(HeaderWord(dropped.Build(), 0), HeaderWord(ThreeObjects(9).Build(), 0) - 3);
}

TEST(SerializedFileWriterTest, WriteFileStoresTheBuiltBytes)
{
    TestSupport::TempDirectory folder("serialized-writer");
    // Version 8 covers the older layout, with the metadata at the end of the file.
    const SerializedFileWriter writer = ThreeObjects(8);
    const std::string path = folder.File("level0");

    ASSERT_TRUE(writer.WriteFile(path));

    std::ifstream stream(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<uint8_t> stored((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    EXPECT_EQ(stored, writer.Build());
}

TEST(SerializedFileWriterTest, UnwritablePathIsReported)
{
    TestSupport::LogCapture log;
    TestSupport::TempDirectory folder("serialized-writer");
    // The folder 'missing' is never created, so opening the file for writing fails.
    const std::string path = folder.File("missing/level0");

    EXPECT_FALSE(ThreeObjects(9).WriteFile(path));
    EXPECT_TRUE(log.HasError("Could not create the serialized file '" + path + "'"));
}

TEST(SerializedFileWriterTest, AWriteCutShortIsReportedAndLeavesNoFile)
{
    TestSupport::TempDirectory folder("serialized-writer");
    // The second round starts with a complete file at the path. Opening it for writing has already
    // emptied it, so the cut remains must go in that case too.
    for (const bool existedBefore : {false, true})
    {
        SCOPED_TRACE(existedBefore);
        const std::string path = folder.File("sharedassets0.assets");
        if (existedBefore)
        {
            ASSERT_TRUE(ThreeObjects(9).WriteFile(path));
        }
        SerializedFileWriter writer = ThreeObjects(9);
        // 256 KiB is far beyond the limit of 4096 bytes set below, so the write is sure to stop
        // partway.
        writer.AddObject(12, 203, std::vector<uint8_t>(256 * 1024, 7));
        TestSupport::LogCapture log;
        bool written = true;
        {
            // The limit is confined to this block, so that it covers the write and not the checks
            // after it.
            TestSupport::FileSizeLimit limit(4096);
            ASSERT_TRUE(limit.IsSet());
            written = writer.WriteFile(path);
        }
        EXPECT_FALSE(written);
        EXPECT_TRUE(log.HasError("Could not write the serialized file '" + path + "' completely"));
        struct stat status;
        // `status` is filled only when stat succeeds, which is also the only case in which the
        // message is put together.
        EXPECT_NE(stat(path.c_str(), &status), 0) << "a cut file of " << status.st_size << " bytes is left";
    }
}

TEST(SerializedFileWriterTest, AFullDeviceIsReportedAndKept)
{
    struct stat before;
    // The device is particular to some systems; where it is absent or something else has its name,
    // there is nothing to test.
    if (stat("/dev/full", &before) != 0 || !S_ISCHR(before.st_mode))
        GTEST_SKIP() << "no /dev/full";
    TestSupport::LogCapture log;
    // Opening /dev/full works, but storing bytes fails for lack of space. An image this small fits
    // stdio's buffer, so the error may come only from closing the file.
    EXPECT_FALSE(ThreeObjects(9).WriteFile("/dev/full"));
    EXPECT_TRUE(log.HasError("Could not write the serialized file '/dev/full' completely"));
    struct stat after;
    ASSERT_EQ(stat("/dev/full", &after), 0);
    // Still a character device: the writer removes regular files only.
    EXPECT_TRUE(S_ISCHR(after.st_mode));
}
} // namespace

namespace
{
// A file of two small objects as the writer lays it out, each field then
// moved to the largest value its field holds or one beyond it.
SerializedFileExtents SmallFileExtents()
{
    // The numbers agree with each other: 20 + 100 rounds up to 128, the first object ends at 140,
    // the second starts at 144 and ends at 160, the file size.
    SerializedFileExtents extents;
    extents.metadataSize = 100;
    extents.dataOffset = 128;
    extents.fileSize = 160;
    extents.externalCount = 1;
    extents.objects = {{128, 12}, {144, 16}};
    return extents;
}

// An asset holding a byte list, which may borrow more bytes than a test allocates.
class ExtentsTestByteList : public EditorExtension
{
    ORVEL_OBJECT_CLASS(ExtentsTestByteList, EditorExtension, 217)
    ORVEL_OBJECT_TRANSFERS()
public:
    ExtentsTestByteList(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<ExtentsTestByteList>(&ProduceObject<ExtentsTestByteList>, false); }
    static void RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, nullptr, nullptr, nullptr); }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Bytes, "m_Bytes");
    }

    // Public, so that the test can lend it a range and empty it again.
    DynamicArray<uint8_t> m_Bytes{kMemSerialization};
};

class SerializedFileWriterUnwritableBodyTest : public ManagerFixture
{
};
} // namespace

TEST(SerializedFileWriterTest, ExtentsBeyondTheFormatsFieldsAreRefused)
{
    const uint64_t signedLimit = INT32_MAX;
    const uint64_t unsignedLimit = UINT32_MAX;
    struct Case
    {
        const char* field; // as the error names it
        uint64_t largest;
        std::function<void(SerializedFileExtents&, uint64_t)> set;
    };
    const Case cases[] = {
        {"object start", signedLimit, [](SerializedFileExtents& e, uint64_t v) { e.objects[1].first = v; }},
        {"object size", signedLimit, [](SerializedFileExtents& e, uint64_t v) { e.objects[0].second = v; }},
        {"file size", unsignedLimit, [](SerializedFileExtents& e, uint64_t v) { e.fileSize = v; }},
        {"data offset", unsignedLimit, [](SerializedFileExtents& e, uint64_t v) { e.dataOffset = v; }},
        // The reader refuses a metadata size of 0xFFFFFFFF outright.
        {"metadata size", unsignedLimit - 1, [](SerializedFileExtents& e, uint64_t v) { e.metadataSize = v; }},
        {"external reference count", signedLimit, [](SerializedFileExtents& e, uint64_t v) { e.externalCount = v; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.field);
        // The largest value that fits, the next one, and one a further 2^32 up. For the file size
        // the last is 2^33, whose low 32 bits are 0: a check made after narrowing would let it
        // through.
        for (const uint64_t value : {c.largest, c.largest + 1, c.largest + 1 + (uint64_t(1) << 32)})
        {
            SCOPED_TRACE(value);
            // Fresh for each value. The extents are not compared with each other, so one field can
            // be set far out of line with the rest and its own limit is what decides.
            SerializedFileExtents extents = SmallFileExtents();
            c.set(extents, value);
            TestSupport::LogCapture log;
            const bool fits = value <= c.largest;
            EXPECT_EQ(SerializedFileExtentsFit(extents, "level1"), fits);
            if (fits)
            {
                EXPECT_EQ(log.Count(), 0u);
            }
            else
            {
                EXPECT_TRUE(log.HasError("The serialized file 'level1' cannot be written: its " + std::string(c.field) +
                                         " of " + std::to_string(value) + " is more than the format holds (" +
                                         std::to_string(c.largest) + ")"));
            }
        }
    }
}

TEST_F(SerializedFileWriterUnwritableBodyTest, AnObjectWhoseDataCannotBeWrittenLeavesNoFile)
{
    // Registers the test's class, which manager_test::Create needs to make an object of it by
    // class id.
    StartEngine({}, {&ExtentsTestByteList::RegisterClassCallbacks});
    const size_t bytes = size_t(1) << 32;
    TestSupport::UnbackedAddressRange reservation(bytes);
    if (reservation.Start() == nullptr)
        GTEST_SKIP() << "no address space for a borrowed list of " << bytes << " bytes";
    auto* list = static_cast<ExtentsTestByteList*>(manager_test::Create(ExtentsTestByteList::kClassID));
    ASSERT_NE(list, nullptr);
    // 2^32 elements: a count that would wrap to 0, an empty list on reading.
    reservation.LendTo(list->m_Bytes, bytes);

    TestSupport::TempDirectory folder("serialized-writer");
    const std::string path = folder.File("sharedassets1.assets");
    TestSupport::LogCapture log;
    // Not empty at the start, so that the check below shows the failed call clearing it.
    std::vector<uint8_t> body = {1};
    EXPECT_FALSE(WriteObjectBody(*list, body));
    EXPECT_TRUE(body.empty());
    SerializedFileWriter writer = ThreeObjects(9);
    // Returns an entry as usual; the failure shows only when the file is built.
    writer.AddObject(20, *list);
    EXPECT_TRUE(writer.Build().empty());
    EXPECT_FALSE(writer.WriteFile(path));
    struct stat status;
    EXPECT_NE(stat(path.c_str(), &status), 0) << "a file of " << status.st_size << " bytes is left";
    // Only WriteFile passes a path on, so this text comes from that call and not from the Build
    // before it.
    EXPECT_TRUE(log.HasError("The serialized file '" + path +
                             "' cannot be written: the data of an object added to it could not be serialized"));
    EXPECT_TRUE(log.HasError("Cannot serialize 4294967296 elements into 'MemoryStream': at most 2147483647 fit the "
                             "serialized form"));

    // The borrowed range is given up first, while the reservation still stands, so the object is
    // deleted with an empty list.
    list->m_Bytes.Clear();
    DeleteObject(list);
}
