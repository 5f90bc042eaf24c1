/*
 * Checks how serialized arrays, strings and streamed records draw their bytes from side files
 * instead of the main stream. The fixture writes one small image to a temporary directory,
 * registers it and a streamed image in a group, and BeginOn points a reader at a stream built by
 * the test. From there a test selects an active image, transfers a field, and looks at the result,
 * the captured log and the active image, which is cleared once an array has been read. Other tests
 * build an image directly from a path, to see what is loaded and which errors are logged.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/TestSupport/TransferRoundTrip.h"

namespace
{
// Layout: 4 filler bytes, the ints 10, 20, 30 at offsets 4, 8 and 12, and "hello" at 16 to 20, 21
// bytes in total. The offsets and limits used by the fixture's tests are counted from this layout.
std::vector<uint8_t> ImageBytes()
{
    std::vector<uint8_t> bytes;
    AppendInt32(bytes, 0x77777777);
    for (int32_t value : {10, 20, 30})
        AppendInt32(bytes, value);
    AppendText(bytes, "hello");
    return bytes;
}

// A reader over `stream` with a loaded image in slot "res" and a streamed one in "resS".
class ResourceImageFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_ImagePath = m_Directory.Write("level0.res", ImageBytes());
        m_Image = std::make_unique<ResourceImage>(m_ImagePath, false);
        // SetUp writes no file under this name: the streamed image gets a path, and the tests
        // expect no data and a size of 0 from it.
        m_Streamed = std::make_unique<ResourceImage>(m_Directory.File("level0.resS"), true);
        // The group holds plain pointers; ownership stays with the fixture's unique_ptrs.
        m_Group.m_Resources[kResourceImage] = m_Image.get();
        m_Group.m_Resources[kStreamedResourceImage] = m_Streamed.get();
    }

    void BeginOn(const std::vector<uint8_t>& stream)
    {
        // Blocks of 8 bytes make a longer stream cross block borders: the 28-byte stream of the
        // array test needs four of them.
        m_Blocks = std::make_unique<ByteBlocks>(stream, 8);
        m_Source = std::make_unique<MemoryCacherReadBlocks>(m_Blocks->Blocks(), static_cast<int32_t>(stream.size()), 8);
        m_Transfer.GetReader().SetResourceImageGroup(m_Group);
        m_Transfer.GetReader().Begin(*m_Source, 0, stream.size());
    }

    // Members are destroyed from last to first, so the reader goes before its source, the source
    // before its blocks, and the images before the directory that holds their file. Keep this
    // order when adding members.
    TestSupport::TempDirectory m_Directory{"orvel-serialize"};
    std::string m_ImagePath;
    std::unique_ptr<ResourceImage> m_Image;
    std::unique_ptr<ResourceImage> m_Streamed;
    ResourceImageGroup m_Group;
    std::unique_ptr<ByteBlocks> m_Blocks;
    std::unique_ptr<MemoryCacherReadBlocks> m_Source;
    BinaryReadTransfer m_Transfer;
};
} // namespace

TEST(ResourceImage, SideFileExtensionsBySlot)
{
    EXPECT_STREQ(kResourceImageExtensions[kGPUResourceImage], "resG");
    EXPECT_STREQ(kResourceImageExtensions[kResourceImage], "res");
    EXPECT_STREQ(kResourceImageExtensions[kStreamedResourceImage], "resS");
}

TEST_F(ResourceImageFixture, LoadsTheWholeSideFileUnlessStreamed)
{
    const std::vector<uint8_t> expected = ImageBytes();
    ASSERT_EQ(m_Image->GetSize(), static_cast<int32_t>(expected.size()));
    ASSERT_NE(m_Image->GetData(), nullptr);
    EXPECT_EQ(0, std::memcmp(m_Image->GetData(), expected.data(), expected.size()));
    // The 16-byte alignment of the base is what lets an array at a suitable offset be used in
    // place, without a copy.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(m_Image->GetData()) % 16, 0u);
    EXPECT_EQ(m_Image->GetPath(), m_ImagePath);

    EXPECT_EQ(m_Streamed->GetData(), nullptr);
    EXPECT_EQ(m_Streamed->GetSize(), 0);
    EXPECT_TRUE(m_Streamed->IsStreamed());
}

TEST(ResourceImage, SideFileThatCannotBeReadCompletelyIsReported)
{
    TestSupport::TempDirectory directory("orvel-serialize");
    // Larger than 32-bit offsets can address; sparse, so it costs no disk.
    const std::string path = directory.File("huge.res");
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // 2^31 + 16 is 2147483664, just above 2147483647, the largest int32_t.
    ASSERT_EQ(ftruncate(fd, (int64_t(1) << 31) + 16), 0);
    close(fd);

    TestSupport::LogCapture log;
    ResourceImage image(path, false);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Resource image couldn't be loaded completely");
    EXPECT_EQ(log.Entries()[0].mode, kLogModeError);
    EXPECT_EQ(image.GetData(), nullptr);
    EXPECT_EQ(image.GetSize(), 0);
}

// A side file that holds fewer bytes when it is read than it had when it
// was measured (cut short meanwhile): the kernel's attribute files behave
// like that every time, measuring a page and reading a few bytes, which makes
// the cut deterministic. The image keeps its size, what is missing reads as
// zeros, and one error names the file.
TEST(ResourceImage, SideFileCutShortSinceItWasMeasuredReadsAsZerosWhereItLostBytes)
{
    const char* const kShortAttribute = "/sys/devices/system/cpu/online";
    std::ifstream attribute(kShortAttribute, std::ios::binary);
    const std::string held((std::istreambuf_iterator<char>(attribute)), std::istreambuf_iterator<char>());
    // Where the attribute doesn't exist, `held` is empty and the size is not even asked for. The
    // test is also skipped where the size is no larger than the content, since nothing would be
    // cut.
    if (held.empty() || FileSizeOfPath(kShortAttribute) <= static_cast<int64_t>(held.size()))
    {
        GTEST_SKIP() << "no attribute file that reads shorter than its size";
    }
    TestSupport::TempDirectory directory("orvel-serialize");
    const std::string path = directory.File("cut.res");
    // The link gives the attribute a path in the test's own directory. The error has to name this
    // path, the one the image was opened with.
    ASSERT_EQ(symlink(kShortAttribute, path.c_str()), 0);

    // The heap has handed out and taken back an image of the same size just
    // before: the buffer of the next one may hold old bytes, which must not show.
    const int64_t measured = FileSizeOfPath(kShortAttribute);
    {
        const std::vector<uint8_t> old(static_cast<size_t>(measured), 0xAB);
        ResourceImage earlier(directory.Write("earlier.res", old), false);
        ASSERT_NE(earlier.GetData(), nullptr);
    }
    TestSupport::LogCapture log;
    ResourceImage image(path, false);
    ASSERT_EQ(image.GetSize(), static_cast<int32_t>(measured));
    ASSERT_NE(image.GetData(), nullptr);
    EXPECT_EQ(0, std::memcmp(image.GetData(), held.data(), held.size())) << "what the file holds is read";
    const uint8_t* const end = image.GetData() + image.GetSize();
    // With a measured size of 4096 and a content of "0-7\n", for example, the 4092 bytes after the
    // content must be zeros.
    EXPECT_EQ(std::count(image.GetData() + held.size(), end, 0), end - (image.GetData() + held.size()))
        << "what it lost reads as zeros";
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].mode, kLogModeError);
    EXPECT_NE(log.Entries()[0].message.find(path), std::string::npos) << log.Entries()[0].message;
    EXPECT_NE(log.Entries()[0].message.find("reads as zeros"), std::string::npos) << log.Entries()[0].message;
}

TEST_F(ResourceImageFixture, ImageDataNeedsAnActiveLoadedImageAndStaysInsideIt)
{
    // The stream's content plays no part here; the reader just needs something to begin on.
    BeginOn(std::vector<uint8_t>(8, 0));
    CacheStreamReader& reader = m_Transfer.GetReader();
    TestSupport::LogCapture log;

    EXPECT_EQ(reader.GetResourceImageData(0, 4), nullptr);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Resource image for 'none' couldn't be loaded!");
    EXPECT_EQ(log.Entries()[0].mode, kLogModeError);

    reader.SetActiveResourceImage(kResourceImage);
    // The arguments are offset and size. 4 + 12 ends at 16, inside the 21 bytes, and the answer
    // points into the image itself.
    EXPECT_EQ(reader.GetResourceImageData(4, 12), m_Image->GetData() + 4);
    // An empty range right at the end is still valid: 21 + 0 does not exceed 21.
    EXPECT_EQ(reader.GetResourceImageData(21, 0), m_Image->GetData() + 21);
    EXPECT_EQ(log.Count(), 1u);

    // The offset alone would fit, but 16 + 100 = 116 lies past the end, and the message quotes
    // both numbers.
    EXPECT_EQ(reader.GetResourceImageData(16, 100), nullptr);
    ASSERT_EQ(log.Count(), 2u);
    EXPECT_EQ(log.Entries()[1].message, "The file '" + m_ImagePath +
                                               "' is corrupted! Remove it and launch orvel again!\n[Position out of bounds! 116 > 21]");

    // A streamed image can be active and still has no bytes in memory to hand out, so this ends in
    // an error as well.
    reader.SetActiveResourceImage(kStreamedResourceImage);
    EXPECT_EQ(reader.GetResourceImageData(0, 1), nullptr);
    EXPECT_EQ(log.Count(), 3u);
    reader.End();
}

TEST_F(ResourceImageFixture, ArraysInResourceImageModeComeFromTheImageOnce)
{
    std::vector<uint8_t> stream;
    AppendInt32(stream, 3); // ints: count, offset
    AppendInt32(stream, 4);
    AppendInt32(stream, 5); // text: length, offset
    AppendInt32(stream, 16);
    AppendInt32(stream, 2); // then an ordinary array of 2 ints
    AppendInt32(stream, -1);
    AppendInt32(stream, -2);
    BeginOn(stream);
    TestSupport::LogCapture log;

    std::vector<int32_t> ints;
    // While an image is active, the stream holds a count and an offset in place of the elements: 3
    // at 4 selects bytes 4 to 15. The image has to be selected again before each such array.
    m_Transfer.GetReader().SetActiveResourceImage(kResourceImage);
    m_Transfer.Transfer(ints);
    EXPECT_EQ(ints, (std::vector<int32_t>{10, 20, 30}));
    EXPECT_EQ(m_Transfer.GetReader().GetActiveResourceImage(), nullptr) << "the mode ends with the array";

    std::string text;
    m_Transfer.GetReader().SetActiveResourceImage(kResourceImage);
    TransferReadString(m_Transfer, text);
    EXPECT_EQ(text, "hello");

    // No image is selected now, so the elements follow their count in the stream. If the mode had
    // outlived the string, -1 would be taken for an offset.
    std::vector<int32_t> plain;
    m_Transfer.Transfer(plain);
    EXPECT_EQ(plain, (std::vector<int32_t>{-1, -2}));
    // The end position proves that exactly two ints were consumed for each array taken from the
    // image.
    EXPECT_EQ(m_Transfer.GetReader().End(), stream.size());
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(ResourceImageFixture, BadImageRangesLeaveTheArrayEmpty)
{
    struct Case
    {
        int32_t count;
        int32_t offset;
    };
    // In turn: 12 bytes at 16 end at 28, past 21; a negative count; a negative offset; and
    // 0x40000000 ints, whose size of 2^32 bytes becomes 0 in 32 bits and would then seem to fit.
    const Case cases[] = {{3, 16}, {-1, 0}, {2, -8}, {0x40000000, 0}};
    for (const Case& c : cases)
    {
        std::vector<uint8_t> stream;
        AppendInt32(stream, c.count);
        AppendInt32(stream, c.offset);
        BeginOn(stream);
        TestSupport::LogCapture log;
        // Starts with two elements, so that an array left untouched is told apart from one that
        // was emptied.
        std::vector<int32_t> ints(2, 7);
        m_Transfer.GetReader().SetActiveResourceImage(kResourceImage);
        m_Transfer.Transfer(ints);
        EXPECT_TRUE(ints.empty()) << c.count << " at " << c.offset;
        EXPECT_EQ(log.Count(), 1u) << c.count << " at " << c.offset;
        EXPECT_EQ(m_Transfer.GetReader().GetActiveResourceImage(), nullptr);
        m_Transfer.GetReader().End();
    }
}

TEST_F(ResourceImageFixture, StreamedResourceInfoNamesTheActiveImage)
{
    BeginOn(std::vector<uint8_t>(8, 0));
    CacheStreamReader& reader = m_Transfer.GetReader();
    reader.SetActiveResourceImage(kStreamedResourceImage);
    StreamedResource record;
    // The record takes offset, size and path as they are; 4096 is accepted although no file was
    // written for this image.
    reader.GetStreamedResourceInfo(4096, 100, record);
    EXPECT_EQ(record.m_Offset, 4096u);
    EXPECT_EQ(record.m_Size, 100u);
    EXPECT_EQ(record.m_Source, m_Directory.File("level0.resS"));
    reader.End();
}

TEST_F(ResourceImageFixture, EngineArrayBorrowsAlignedImageMemoryAndCopiesMisalignedData)
{
    std::vector<uint8_t> stream;
    AppendInt32(stream, 3);
    AppendInt32(stream, 4);
    AppendInt32(stream, 2); // bytes 17-20 of "hello" as two 16-bit values, at an odd offset
    AppendInt32(stream, 17);
    BeginOn(stream);

    DynamicArray<int32_t> ints;
    m_Transfer.GetReader().SetActiveResourceImage(kResourceImage);
    m_Transfer.Transfer(ints);
    ASSERT_EQ(ints.Size(), 3u);
    EXPECT_FALSE(ints.OwnsData());
    // Offset 4 from a 16-byte aligned base suits an int32_t, so the array points into the image.
    // The image must therefore outlive the array.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(ints.Data()), m_Image->GetData() + 4);
    EXPECT_EQ(ints[2], 30);

    DynamicArray<uint16_t> shorts;
    m_Transfer.GetReader().SetActiveResourceImage(kResourceImage);
    m_Transfer.Transfer(shorts);
    ASSERT_EQ(shorts.Size(), 2u);
    EXPECT_TRUE(shorts.OwnsData());
    uint16_t expected;
    // Building the expected value from the same two bytes keeps the check independent of the
    // machine's byte order.
    std::memcpy(&expected, "el", 2);
    EXPECT_EQ(shorts[0], expected);
    m_Transfer.GetReader().End();
}
