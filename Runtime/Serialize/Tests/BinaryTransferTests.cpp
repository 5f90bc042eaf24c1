/*
 * Checks the binary streamed form in both directions. The structs declared here list their fields
 * once in a templated Transfer, or in four separate bodies, and so drive the write, the read and
 * the type tree. A value goes through WriteFields into plain bytes, which are compared with
 * hand-written ones or cut into blocks and read into a second value by ReadFields. Damaged streams
 * are built by hand, and a LogCapture made before the read counts the errors reported. Fields must
 * be read in the order written, since the stream carries no names.
 */
#include <gtest/gtest.h>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Strings.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Serialize/TestSupport/TransferRoundTrip.h"

namespace
{
struct Inner
{
    int16_t m_Small = 0;
    std::string m_Label;

    static const char* TypeName() { return "Inner"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Small, "m_Small");
        // m_Small takes 2 bytes and a string pads only behind itself, so without this the label's
        // length would start at offset 2. An Inner of 1 and "x" streams as 2 + 2 + 4 + 1 + 3 = 12
        // bytes.
        transfer.AlignTo4();
        transfer.Transfer(m_Label, "m_Label");
    }
    bool operator==(const Inner&) const = default;
};

struct Everything
{
    bool m_Flag = false;
    uint8_t m_Byte = 0;
    int32_t m_Int = 0;
    uint32_t m_UInt = 0;
    float m_Float = 0;
    double m_Double = 0;
    int64_t m_Long = 0;
    std::string m_Name;
    EngineString m_Title;
    std::vector<int32_t> m_Numbers;
    std::vector<std::string> m_Words;
    std::map<int32_t, std::string> m_Table;
    std::vector<Inner> m_Inners;
    std::vector<uint8_t> m_Bytes;

    static const char* TypeName() { return "Everything"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Flag, "m_Flag");
        transfer.Transfer(m_Byte, "m_Byte");
        // The flag and the byte fill 2 bytes; the padding brings m_Int to offset 4, and from there
        // m_Double falls on 16 and m_Long on 24.
        transfer.AlignTo4();
        transfer.Transfer(m_Int, "m_Int");
        transfer.Transfer(m_UInt, "m_UInt");
        transfer.Transfer(m_Float, "m_Float");
        transfer.Transfer(m_Double, "m_Double");
        transfer.Transfer(m_Long, "m_Long");
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Title, "m_Title");
        transfer.Transfer(m_Numbers, "m_Numbers");
        transfer.Transfer(m_Words, "m_Words");
        transfer.Transfer(m_Table, "m_Table");
        transfer.Transfer(m_Inners, "m_Inners");
        transfer.Transfer(m_Bytes, "m_Bytes");
        // Keeps the record's length a multiple of 4 whatever number of bytes m_Bytes holds, which
        // the round-trip test asserts.
        transfer.AlignTo4();
    }
};

Everything MakeEverything()
{
    Everything e;
    e.m_Flag = true;
    e.m_Byte = 0xA5;
    e.m_Int = -123456;
    e.m_UInt = 0xDEADBEEF;
    e.m_Float = 3.25f;
    e.m_Double = -1.0 / 3.0;
    e.m_Long = -(int64_t(1) << 40);
    e.m_Name = "level one";
    e.m_Title = "Title";
    for (int i = 0; i < 100; ++i)
        e.m_Numbers.push_back(i * i - 50);
    // Lengths 0 to 5 meet every padding case: 4 characters need none, 5 need three bytes.
    e.m_Words = {"", "a", "ab", "abc", "abcd", "abcde"};
    e.m_Table = {{3, "three"}, {-1, "minus one"}, {7, ""}};
    e.m_Inners = {{1, "x"}, {-2, "yy"}, {300, ""}};
    e.m_Bytes = {1, 2, 3, 4, 5};
    return e;
}

// A texture-like class written with the four separate bodies and a typeless block.
struct Pixels
{
    int32_t m_Width = 0;
    std::vector<uint8_t> m_Data;

    static const char* TypeName() { return "Pixels"; }
    void TransferWrite(BinaryWriteTransfer& transfer)
    {
        transfer.Transfer(m_Width, "m_Width");
        // The count goes first and must equal the number of bytes written next, as the reader
        // sizes its buffer from it.
        transfer.WriteTypelessSize(static_cast<int32_t>(m_Data.size()));
        transfer.WriteTypelessBytes(static_cast<int32_t>(m_Data.size()), m_Data.data());
    }
    void TransferRead(BinaryReadTransfer& transfer)
    {
        transfer.Transfer(m_Width, "m_Width");
        int32_t size = 0;
        transfer.ReadTypelessSize(size);
        // A refused size has to arrive here as 0: a negative one such as -8 would turn into a huge
        // size_t and be asked of the vector.
        m_Data.resize(static_cast<size_t>(size));
        transfer.ReadTypelessBytes(size, m_Data.data());
    }
    void TransferRemapPPtrs(ReferenceRemapTransfer&) {}
    void TransferTypeTree(TypeTreeBuilder& builder)
    {
        builder.Transfer(m_Width, "m_Width");
        builder.DescribeTypelessBlock("image data", 0);
        builder.FinishTypelessBlock();
    }
};
struct Layout
{
    bool m_Flag = true;
    int32_t m_Value = 0x01020304;
    std::string m_Text = "abc";
    std::vector<int16_t> m_Shorts = {7, -1};

    static const char* TypeName() { return "Layout"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Flag, "m_Flag");
        transfer.AlignTo4();
        transfer.Transfer(m_Value, "m_Value");
        transfer.Transfer(m_Text, "m_Text");
        transfer.Transfer(m_Shorts, "m_Shorts");
    }
};
} // namespace

TEST(BinaryTransfer, StreamedFormIsScalarsInPlaceWithPaddingOnlyWhereAligned)
{
    Layout layout;
    // Flag and 3 padding bytes, 0x01020304 lowest byte first, length 3 with the text and 1 padding
    // byte, then count 2 and the shorts at 2 bytes each, -1 as FF FF: 24 bytes.
    const std::vector<uint8_t> expected = {1, 0, 0, 0, 4, 3, 2, 1, 3, 0, 0, 0, 'a', 'b', 'c', 0, 2, 0, 0, 0, 7, 0, 0xFF, 0xFF};
    EXPECT_EQ(WriteFields(layout), expected);
}

TEST(BinaryTransfer, EverythingRoundTripsWhateverTheBlockSize)
{
    Everything original = MakeEverything();
    const std::vector<uint8_t> bytes = WriteFields(original);
    ASSERT_EQ(bytes.size() % 4, 0u);
    // Blocks of 4 bytes split each double and 64-bit integer in two, while 102400 holds the whole
    // stream in one block.
    for (size_t blockSize : {size_t(4), size_t(8), size_t(12), size_t(256), size_t(102400)})
    {
        TestSupport::LogCapture log;
        Everything copy;
        const ReadOutcome outcome = ReadFields(bytes, copy, blockSize);
        EXPECT_FALSE(outcome.outOfRange) << blockSize;
        // Ending exactly here shows that the final padding was consumed and none of the 16 foreign
        // bytes behind it.
        EXPECT_EQ(outcome.end, bytes.size()) << blockSize;
        EXPECT_EQ(log.Count(), 0u) << blockSize;
        EXPECT_EQ(copy.m_Flag, original.m_Flag);
        EXPECT_EQ(copy.m_Byte, original.m_Byte);
        EXPECT_EQ(copy.m_Int, original.m_Int);
        EXPECT_EQ(copy.m_UInt, original.m_UInt);
        EXPECT_EQ(copy.m_Float, original.m_Float);
        EXPECT_EQ(copy.m_Double, original.m_Double);
        EXPECT_EQ(copy.m_Long, original.m_Long);
        EXPECT_EQ(copy.m_Name, original.m_Name);
        EXPECT_EQ(std::string_view(copy.m_Title), std::string_view(original.m_Title));
        EXPECT_EQ(copy.m_Numbers, original.m_Numbers);
        EXPECT_EQ(copy.m_Words, original.m_Words);
        EXPECT_EQ(copy.m_Table, original.m_Table);
        EXPECT_EQ(copy.m_Inners, original.m_Inners);
        EXPECT_EQ(copy.m_Bytes, original.m_Bytes);
    }
}

TEST(BinaryTransfer, TypelessBlocksWriteCountBytesAndPadding)
{
    Pixels pixels;
    pixels.m_Width = 2;
    pixels.m_Data = {9, 8, 7, 6, 5};
    const std::vector<uint8_t> expected = {2, 0, 0, 0, 5, 0, 0, 0, 9, 8, 7, 6, 5, 0, 0, 0};
    const std::vector<uint8_t> bytes = WriteFields(pixels);
    EXPECT_EQ(bytes, expected);

    Pixels copy;
    const ReadOutcome outcome = ReadFields(bytes, copy, 8);
    EXPECT_EQ(outcome.end, bytes.size());
    EXPECT_EQ(copy.m_Width, 2);
    EXPECT_EQ(copy.m_Data, pixels.m_Data);

    // An empty block is just its count.
    Pixels empty;
    EXPECT_EQ(WriteFields(empty).size(), 8u);
}

TEST(BinaryTransfer, TypelessReadOfNothingStaysAndWithoutDestinationSkipsWithPadding)
{
    std::vector<uint8_t> bytes(16, 0x11);
    ByteBlocks blocks(bytes, 8);
    MemoryCacherReadBlocks source(blocks.Blocks(), 16, 8);

    struct Case
    {
        int32_t size;
        size_t endsAt;
    };
    // From position 4, 5 bytes lead to 9 and padding to 12; 1 byte leads to 5 and then 8; 4 bytes
    // need no padding, and 0 does not move at all.
    const Case cases[] = {{0, 4}, {5, 12}, {4, 8}, {1, 8}};
    for (const Case& c : cases)
    {
        BinaryReadTransfer transfer;
        transfer.GetReader().Begin(source, 0, 16);
        transfer.GetReader().Seek(4);
        transfer.ReadTypelessBytes(c.size, nullptr);
        EXPECT_EQ(transfer.GetReader().End(), c.endsAt) << c.size;
    }
}

TEST(BinaryTransfer, ByteOtherThanZeroOrOneReadsAsTrue)
{
    for (uint8_t raw : {uint8_t(0), uint8_t(1), uint8_t(2), uint8_t(0xFF)})
    {
        std::vector<uint8_t> bytes = {raw, 0, 0, 0};
        // Starts as the opposite of the expected result, so a read that stores nothing fails too.
        bool value = raw == 0;
        ReadFields(bytes, value);
        EXPECT_EQ(value, raw != 0) << int(raw);
    }
}

TEST(BinaryTransfer, CountsThatCannotFitAreRefusedBeforeAnythingIsAllocated)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        std::function<void(std::vector<uint8_t>&)> read;
    };
    // A stream of one count and some filler: the count claims whatever the case needs while the
    // number of bytes left stays known.
    auto header = [](int32_t count, size_t payload) {
        std::vector<uint8_t> bytes;
        AppendInt32(bytes, count);
        bytes.resize(bytes.size() + payload, 'x');
        return bytes;
    };
    // The target starts non-empty, as in readInts, readWords and readTable, so emptiness proves
    // that a refused count clears the old content.
    auto readString = [](std::vector<uint8_t>& bytes) {
        std::string text = "keep?";
        ReadFields(bytes, text);
        EXPECT_TRUE(text.empty());
    };
    auto readInts = [](std::vector<uint8_t>& bytes) {
        std::vector<int32_t> values(3, 1);
        ReadFields(bytes, values);
        EXPECT_TRUE(values.empty());
    };
    auto readWords = [](std::vector<uint8_t>& bytes) {
        std::vector<std::string> words(2, "w");
        ReadFields(bytes, words);
        EXPECT_TRUE(words.empty());
    };
    auto readTable = [](std::vector<uint8_t>& bytes) {
        std::map<int32_t, std::string> table = {{1, "one"}};
        ReadFields(bytes, table);
        EXPECT_TRUE(table.empty());
    };
    auto readPixels = [](std::vector<uint8_t>& bytes) {
        Pixels pixels;
        ReadFields(bytes, pixels);
        EXPECT_TRUE(pixels.m_Data.empty());
    };
    auto pixelHeader = [](int32_t size, size_t payload) {
        std::vector<uint8_t> bytes;
        AppendInt32(bytes, 4);
        AppendInt32(bytes, size);
        bytes.resize(bytes.size() + payload, 'p');
        return bytes;
    };
    // The bound cannot be worked out in 32 bits: 1 << 30 ints are 2^32 bytes, which would wrap to
    // 0 and pass. The string list is refused because each string takes at least its 4-byte length,
    // so 64 bytes hold 16 at most.
    std::vector<Case> cases = {
        {"string longer than the bytes left", header(1000, 10), readString},
        {"string of negative length", header(-4, 10), readString},
        {"string of the largest length", header(std::numeric_limits<int32_t>::max(), 10), readString},
        {"ints beyond the data", header(1 << 30, 40), readInts},
        {"ints of negative count", header(-1, 40), readInts},
        {"string list beyond the data", header(std::numeric_limits<int32_t>::max(), 64), readWords},
        {"map beyond the data", header(100000000, 64), readTable},
        {"map of negative count", header(std::numeric_limits<int32_t>::min(), 64), readTable},
        {"typeless block beyond the data", pixelHeader(100, 8), readPixels},
        {"typeless block of negative size", pixelHeader(-8, 8), readPixels},
    };
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestSupport::LogCapture log;
        c.read(c.bytes);
        // Exactly one report, though a string read goes on to align after the refusal; it is an
        // ASSERT because Entries()[0] is used next.
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_NE(log.Entries()[0].message.find("is corrupted!"), std::string::npos) << log.Entries()[0].message;
        EXPECT_EQ(LogKindFromMode(log.Entries()[0].mode), kLogKindError);
    }
}

TEST(BinaryTransfer, CountThatExactlyFitsIsRead)
{
    std::vector<uint8_t> bytes;
    // 3 ints of 4 bytes equal the 12 bytes left after the count, so this is the highest count
    // allowed; the foreign bytes that ReadFields appends lie outside the range.
    AppendInt32(bytes, 3);
    AppendInt32(bytes, 10);
    AppendInt32(bytes, 20);
    AppendInt32(bytes, 30);
    TestSupport::LogCapture log;
    std::vector<int32_t> values;
    const ReadOutcome outcome = ReadFields(bytes, values, 8);
    EXPECT_EQ(values, (std::vector<int32_t>{10, 20, 30}));
    EXPECT_FALSE(outcome.outOfRange);
    EXPECT_EQ(log.Count(), 0u);
}

TEST(BinaryTransfer, NegativeRawByteCountReadsNothing)
{
    // Filled with 0x22, so a single byte copied into the zeroed buffer would show.
    std::vector<uint8_t> bytes(8, 0x22);
    ByteBlocks blocks(bytes, 8);
    MemoryCacherReadBlocks source(blocks.Blocks(), 8, 8);
    TestSupport::LogCapture log;
    BinaryReadTransfer transfer;
    transfer.GetReader().Begin(source, 0, 8);
    uint8_t out[8] = {};
    transfer.ReadBytes(out, -3);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(log.Count(), 1u);
    // A count of 4 would fit, but the earlier damage sticks to this reader, so the 0x22 bytes are
    // not delivered.
    transfer.ReadBytes(out, 4);
    EXPECT_EQ(out[0], 0) << "after damage every read yields zeros";
    EXPECT_EQ(transfer.GetReader().End(), 0u);
}

TEST(BinaryTransfer, ReadRunningShortOfTheDataYieldsZerosAndEndsMarked)
{
    Everything original = MakeEverything();
    std::vector<uint8_t> bytes = WriteFields(original);
    // The cut leaves half the record, so reading runs short before the last field, whose count
    // then reads as 0 and leaves m_Bytes empty.
    bytes.resize(bytes.size() / 2);
    TestSupport::LogCapture log;
    Everything copy;
    const ReadOutcome outcome = ReadFields(bytes, copy, 12);
    EXPECT_TRUE(outcome.outOfRange);
    EXPECT_EQ(log.Count(), 1u) << "one report however many fields follow";
    EXPECT_TRUE(copy.m_Bytes.empty());
}

namespace
{
struct Point
{
    float x = 0;
    float y = 0;

    static const char* TypeName() { return "Vector2f"; }
    // Two floats of 4 bytes; it has to be kept in step with the fields that Transfer streams.
    static constexpr size_t kMinStreamedSize = 8;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
};

struct EngineArrays
{
    DynamicArray<int32_t> m_Ids;
    DynamicArray<EngineString> m_Names;
    DynamicArray<Point> m_Points;

    static const char* TypeName() { return "EngineArrays"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Ids, "m_Ids");
        transfer.Transfer(m_Names, "m_Names");
        transfer.Transfer(m_Points, "m_Points");
    }
};
} // namespace

TEST(BinaryTransfer, EngineArraysRoundTripLikeVectors)
{
    EngineArrays original;
    for (int32_t i = 0; i < 70; ++i)
        original.m_Ids.PushBack(i * 3);
    original.m_Names.PushBack(EngineString("first"));
    original.m_Names.PushBack(EngineString(""));
    original.m_Names.PushBack(EngineString("third one"));
    original.m_Points.PushBack(Point{1.5f, -2});
    original.m_Points.PushBack(Point{0, 8});

    const std::vector<uint8_t> bytes = WriteFields(original);
    // The same bytes as the standard containers give.
    std::vector<int32_t> ids(original.m_Ids.begin(), original.m_Ids.end());
    std::vector<std::string> names = {"first", "", "third one"};
    std::vector<Point> points(original.m_Points.begin(), original.m_Points.end());
    std::vector<uint8_t> expected = WriteFields(ids);
    const std::vector<uint8_t> namesBytes = WriteFields(names);
    const std::vector<uint8_t> pointsBytes = WriteFields(points);
    // Joining separately written records gives the same bytes only because each is a multiple of 4
    // long (284 for the ids, 36 for the names, 20 for the points), so the padding inside falls in
    // the same places.
    expected.insert(expected.end(), namesBytes.begin(), namesBytes.end());
    expected.insert(expected.end(), pointsBytes.begin(), pointsBytes.end());
    EXPECT_EQ(bytes, expected);

    EngineArrays copy;
    // The stray 99 must be replaced, not kept in front: 70 elements remain, the last being 69 * 3
    // = 207.
    copy.m_Ids.PushBack(99);
    const ReadOutcome outcome = ReadFields(bytes, copy, 12);
    EXPECT_FALSE(outcome.outOfRange);
    ASSERT_EQ(copy.m_Ids.Size(), 70u);
    EXPECT_EQ(copy.m_Ids[69], 207);
    ASSERT_EQ(copy.m_Names.Size(), 3u);
    EXPECT_EQ(std::string_view(copy.m_Names[2]), "third one");
    ASSERT_EQ(copy.m_Points.Size(), 2u);
    EXPECT_EQ(copy.m_Points[0].x, 1.5f);
    EXPECT_EQ(copy.m_Points[1].y, 8.0f);
}

TEST(BinaryTransfer, EngineArrayCountBeyondTheDataIsRefused)
{
    std::vector<uint8_t> bytes;
    // 2^29 points of 8 bytes are 2^32 bytes, which would wrap to 0 in 32 bits. The 32 bytes of the
    // stream include the count, so 28 are left, room for 3 points.
    AppendInt32(bytes, 1 << 29);
    bytes.resize(32, 0);
    TestSupport::LogCapture log;
    DynamicArray<Point> points;
    points.PushBack(Point{});
    ReadFields(bytes, points);
    EXPECT_EQ(points.Size(), 0u);
    EXPECT_EQ(log.Count(), 1u);
}

TEST(BinaryTransfer, StringArrayHelpersStreamEachStringAligned)
{
    std::vector<std::string> strings = {"ab", "cde"};
    BlockMemoryCacheWriter sink;
    BinaryWriteTransfer write(0, sink);
    // The same steps as in WriteFields, spelled out because the helper is called directly and not
    // through Transfer; the writer is finished before the sink's length is asked.
    write.GetWriter().Begin(sink);
    TransferWriteStringArray(write, strings);
    write.GetWriter().Finish();
    std::vector<uint8_t> bytes(sink.GetFileLength());
    MemoryCacherReadBlocks written(sink.GetCacheBlocks(), static_cast<int32_t>(bytes.size()), BlockMemoryCacheWriter::kBlockSize);
    written.ReadRange(bytes.data(), 0, bytes.size());
    // Count 2, then 4 + 2 characters + 2 padding and 4 + 3 + 1: 20 bytes, with padding after each
    // string and not only at the end.
    const std::vector<uint8_t> expected = {2, 0, 0, 0, 2, 0, 0, 0, 'a', 'b', 0, 0, 3, 0, 0, 0, 'c', 'd', 'e', 0};
    EXPECT_EQ(bytes, expected);

    ByteBlocks blocks(bytes, 8);
    MemoryCacherReadBlocks source(blocks.Blocks(), static_cast<int32_t>(bytes.size()), 8);
    BinaryReadTransfer read;
    read.GetReader().Begin(source, 0, bytes.size());
    std::vector<std::string> back;
    TransferReadStringArray(read, back);
    EXPECT_EQ(read.GetReader().End(), bytes.size());
    EXPECT_EQ(back, strings);

    TypeTree tree;
    BuildTypeTreeForData(tree, 0, &strings, sizeof(strings), [&](TypeTreeBuilder& builder) {
        TransferTypeTreeStringArray(builder, "m_AssemblyNames", strings);
    });
    // The root is the vector itself; its first child is the Array node, whose last child is the
    // data node describing one string.
    EXPECT_EQ(tree.m_Type, "vector");
    EXPECT_EQ(tree.m_Children.front().m_Children.back().m_Type, "string");
}
