// The clip's muscle constant as streamed: defaults, golden bytes laid out by
// hand, links made while reading and writing, and counts that do not fit.
#include <gtest/gtest.h>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>
#include "Runtime/Animation/Palvic/ChainedAllocator.h"
#include "Runtime/Animation/Palvic/ClipMuscleConstant.h"
#include "Runtime/Animation/Palvic/RecordTransfer.h"
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

using namespace palvic;

namespace
{
// Hand-made little-endian streams.
class Stream
{
public:
    // Raw copies the bytes as the host holds them, so these helpers give the little-endian stream
    // only on a little-endian machine.
    Stream& Int(int32_t value) { return Raw(&value, 4); }
    Stream& Float(float value) { return Raw(&value, 4); }
    Stream& Floats(std::initializer_list<float> values)
    {
        for (float v : values)
            Float(v);
        return *this;
    }
    Stream& Repeat(float value, int count)
    {
        for (int i = 0; i < count; ++i)
            Float(value);
        return *this;
    }
    Stream& Byte(uint8_t value) { return Raw(&value, 1); }
    // A default xform takes twelve floats, 48 bytes: four zeros, then 0, 0, 0, 1, then four ones.
    Stream& Identity() { return Floats({0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1}); }
    // An xform, the finger array behind its own count of 20, then four single floats: 48 + 4 + 80
    // + 16 = 148 bytes.
    Stream& Hand() { return Identity().Int(20).Repeat(0, 20).Repeat(0, 4); }
    // The arrays of fixed length still stream a count in front (4 goals, 20 values in each hand,
    // 52 at the end). In all it comes to 816 bytes: 48 + 32 + 4 + 4 * 56 + 2 * 148 + 4 + 208.
    Stream& DefaultPose()
    {
        Identity().Repeat(0, 8).Int(4);
        for (int g = 0; g < 4; ++g)
            Identity().Repeat(0, 2);
        return Hand().Hand().Int(52).Repeat(0, 52);
    }
    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }

private:
    Stream& Raw(const void* p, size_t n)
    {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        m_Bytes.insert(m_Bytes.end(), b, b + n);
        return *this;
    }
    std::vector<uint8_t> m_Bytes;
};

// The record is taken by non-const reference because a write may change it: null links get a
// zeroed record first. That record comes from the allocator, so the user data has to be set before
// Transfer.
template<class T>
std::vector<uint8_t> WriteRecord(T& record, memory::Allocator& allocator)
{
    return WriteBytes(0, [&](BinaryWriteTransfer& transfer) {
        transfer.SetUserData(&allocator);
        transfer.Transfer(record);
    });
}

// Arrays and linked records that the read makes live in the allocator, which must therefore
// outlive the record. The result is false when the stream is refused.
template<class T>
bool ReadRecord(const std::vector<uint8_t>& bytes, T& record, memory::Allocator& allocator)
{
    return ReadBytes(bytes, 0, [&](BinaryReadTransfer& transfer) {
        transfer.SetUserData(&allocator);
        transfer.Transfer(record);
    });
}

// Built without the transfer code, so an error shared by reading and writing still shows. The
// whole comes to 1688 bytes; a field added, dropped or moved in the constant needs the same change
// here.
std::vector<uint8_t> DefaultConstantBytes()
{
    Stream s;
    s.DefaultPose();
    // The start xform, the two feet, then motion start and motion stop.
    for (int i = 0; i < 5; ++i)
        s.Identity();
    s.Repeat(0, 4);                                  // m_AverageSpeed
    s.Int(0).Int(0);                                 // streamed clip: no words, 0 curves
    s.Int(0).Int(0).Float(0).Float(0).Int(0);        // dense clip
    s.Int(0);                                        // constant clip
    s.Int(0);                                        // binding: no values
    s.Floats({0, 1, 0, 0, 0, 0});                    // start, stop, orientation, level, cycle, angular speed
    s.Int(134);
    for (int i = 0; i < 134; ++i)
        s.Int(-1);
    s.Int(0);                                        // m_ValueArrayDelta
    // The ten flags take one byte each, in the order the type tree test lists them, where index 7
    // is m_KeepOriginalPositionY. Ten bytes leave two to fill up to a multiple of 4.
    for (int flag = 0; flag < 10; ++flag)
        s.Byte(flag == 7 ? 1 : 0);                   // only m_KeepOriginalPositionY
    s.Byte(0).Byte(0);                               // padding to 4
    return s.Bytes();
}
} // namespace

TEST(ClipMuscleConstant, ADefaultConstantStreamsAsLaidOutByHandAndGetsItsLinkedRecords)
{
    memory::ChainedAllocator allocator(4096);
    ClipMuscleConstant* constant = allocator.Construct<ClipMuscleConstant>(16);
    ASSERT_NE(constant, nullptr);
    EXPECT_TRUE(constant->m_Clip.IsNull());
    // This write also changes the constant: m_Clip was null just above and is linked afterwards.
    const std::vector<uint8_t> bytes = WriteRecord(*constant, allocator);
    EXPECT_EQ(bytes, DefaultConstantBytes());
    EXPECT_EQ(bytes.size() % 4, 0u);
    ASSERT_FALSE(constant->m_Clip.IsNull()) << "a write links a zeroed Clip first";
    EXPECT_FALSE(constant->m_Clip->m_Binding.IsNull());

    // A second allocator keeps what is read apart from the record that was written.
    memory::ChainedAllocator readAllocator(4096);
    ClipMuscleConstant* back = readAllocator.Construct<ClipMuscleConstant>(16);
    ASSERT_TRUE(ReadRecord(bytes, *back, readAllocator));
    ASSERT_NE(back->m_Clip.Get(), nullptr);
    EXPECT_EQ(back->m_Clip->m_StreamedClip.data.Size(), 0u);
    EXPECT_EQ(back->m_Clip->m_StreamedClip.data.Data(), nullptr) << "0 words read back as null";
    ASSERT_NE(back->m_Clip->m_Binding.Get(), nullptr);
    EXPECT_EQ(back->m_Clip->m_Binding->m_ValueArray.Size(), 0u);
    for (int32_t index : back->m_IndexArray)
        EXPECT_EQ(index, -1);
    EXPECT_EQ(back->m_StopTime, 1.0F);
    EXPECT_TRUE(back->m_KeepOriginalPositionY);
    EXPECT_FALSE(back->m_Mirror);
    EXPECT_EQ(back->m_StartX, xform());
    EXPECT_EQ(back->m_DeltaPose.m_GoalArray[3].m_X, xform());
}

TEST(ClipMuscleConstant, LinkedArraysAndRecordsRoundTripInsideTheAllocator)
{
    memory::ChainedAllocator allocator(4096);
    ClipMuscleConstant* constant = allocator.Construct<ClipMuscleConstant>(16);
    Clip* clip = allocator.Construct<Clip>(8);
    // The link is set on the constant where it lies, since it stores a distance from its own
    // address.
    constant->m_Clip.Set(clip);
    uint32_t* words = static_cast<uint32_t*>(allocator.Allocate(3 * 4, 4));
    words[0] = 7;
    words[1] = 8;
    words[2] = 9;
    // Count and pointer are separate members and nothing here ties them together, so both are set
    // by hand and have to agree.
    clip->m_StreamedClip.data.m_Count = 3;
    clip->m_StreamedClip.data.m_Data.Set(words);
    clip->m_StreamedClip.curveCount = 2;
    ValueArrayConstant* binding = allocator.Construct<ValueArrayConstant>(8);
    // Allocate gives raw memory, so the whole entry is assigned before use. Its second number, 22,
    // is the m_TypeID checked after the read.
    ValueConstant* values = static_cast<ValueConstant*>(allocator.Allocate(sizeof(ValueConstant), 4));
    *values = ValueConstant{11, 22, 3, 1};
    binding->m_ValueArray.m_Count = 1;
    binding->m_ValueArray.m_Data.Set(values);
    clip->m_Binding.Set(binding);
    constant->m_IndexArray[5] = 42;
    constant->m_HeightFromFeet = true;

    const std::vector<uint8_t> bytes = WriteRecord(*constant, allocator);
    memory::ChainedAllocator readAllocator(4096);
    // Reserved before the first Construct, so that the constant and everything read for it fit
    // into one block.
    readAllocator.Reserve(8192);
    ClipMuscleConstant* back = readAllocator.Construct<ClipMuscleConstant>(16);
    ASSERT_TRUE(ReadRecord(bytes, *back, readAllocator));
    EXPECT_EQ(readAllocator.BlockCount(), 1u) << "everything in the reserved block";
    ASSERT_NE(back->m_Clip.Get(), nullptr);
    ASSERT_EQ(back->m_Clip->m_StreamedClip.data.Size(), 3u);
    EXPECT_EQ(back->m_Clip->m_StreamedClip.data[2], 9u);
    EXPECT_EQ(back->m_Clip->m_StreamedClip.curveCount, 2u);
    ASSERT_EQ(back->m_Clip->m_Binding->m_ValueArray.Size(), 1u);
    EXPECT_EQ(back->m_Clip->m_Binding->m_ValueArray[0].m_TypeID, 22u);
    EXPECT_EQ(back->m_IndexArray[5], 42);
    EXPECT_TRUE(back->m_HeightFromFeet);
    // Writing the copy again also covers the fields that have no check of their own above.
    EXPECT_EQ(WriteRecord(*back, readAllocator), bytes);

    // A byte copy of a block keeps every inner link.
    struct Pair
    {
        OffsetPtr<uint32_t> link;
        uint32_t value;
    } original{}, moved{};
    original.value = 6;
    // The link keeps the distance from itself to value, and that distance is the same in every
    // Pair.
    original.link.Set(&original.value);
    // The bytes go over with the offset unchanged, so the copied link leads to moved.value and not
    // back into original.
    std::memcpy(static_cast<void*>(&moved), &original, sizeof(Pair));
    EXPECT_EQ(moved.link.Get(), &moved.value) << "self-relative";
    EXPECT_EQ(*moved.link, 6u);
    // As 0 means null, a link cannot point at its own address.
    OffsetPtr<uint32_t> none;
    EXPECT_EQ(none.Get(), nullptr) << "offset 0 is null";
}

TEST(ClipMuscleConstant, StaticArraysKeepEntriesBeyondAShortCountAndNeverTakeMoreThanTheirCapacity)
{
    // Every entry starts as 9, a value the stream does not use for indices 10 to 19, so an entry
    // the read leaves alone can be told from one it sets.
    HandPose hand;
    for (float& value : hand.m_DoFArray)
        value = 9;
    Stream shortCount;
    // Only ten floats follow the count. A reader that took the full 20 would swallow the four
    // fields behind them and run out of bytes.
    shortCount.Identity().Int(10);
    for (int i = 0; i < 10; ++i)
        shortCount.Float(static_cast<float>(i));
    shortCount.Floats({1, 2, 3, 4});
    memory::ChainedAllocator allocator(4096);
    ASSERT_TRUE(ReadRecord(shortCount.Bytes(), hand, allocator));
    EXPECT_EQ(hand.m_DoFArray[0], 0.0F);
    EXPECT_EQ(hand.m_DoFArray[3], 3.0F);
    EXPECT_EQ(hand.m_DoFArray[10], 9.0F) << "entries beyond the count keep their values";
    EXPECT_EQ(hand.m_DoFArray[19], 9.0F);
    EXPECT_EQ(hand.m_Override, 1.0F);
    EXPECT_EQ(hand.m_Grab, 4.0F);

    // 25 values for a capacity of 20: the excess is read past, not stored.
    struct Guarded
    {
        // The float behind the hand shows a store that runs past the hand's end.
        HandPose hand;
        float after = 123;
    } guarded;
    Stream longCount;
    longCount.Identity().Int(25);
    for (int i = 0; i < 25; ++i)
        longCount.Float(static_cast<float>(100 + i));
    // These must land in the fields after the array. If the reader stopped at 20 values without
    // passing over the other five, m_Override would become 120, the value at index 20.
    longCount.Floats({1, 2, 3, 4});
    ASSERT_TRUE(ReadRecord(longCount.Bytes(), guarded.hand, allocator));
    EXPECT_EQ(guarded.hand.m_DoFArray[19], 119.0F);
    EXPECT_EQ(guarded.after, 123.0F);
    EXPECT_EQ(guarded.hand.m_Override, 1.0F) << "the fields after the array stay in step";
}

TEST(ClipMuscleConstant, ACountLargerThanTheBytesLeftIsRefusedAsCorruptedNotAllocated)
{
    TestSupport::LogCapture log;
    Stream stream;
    // That claim is 2^30 bytes, while only the four bytes of the curve count follow. The count has
    // to be held against the bytes left before memory is asked for.
    stream.Int(1 << 28).Int(1); // a streamed clip claiming 2^28 words
    memory::ChainedAllocator allocator(4096);
    StreamedClip clip;
    EXPECT_FALSE(ReadRecord(stream.Bytes(), clip, allocator));
    // After the refusal count and pointer agree on an empty array, so a loop over it does nothing.
    EXPECT_EQ(clip.data.Size(), 0u);
    EXPECT_EQ(clip.data.Data(), nullptr);
    EXPECT_TRUE(allocator.IsEmpty()) << "nothing allocated for it";
    EXPECT_FALSE(log.Messages().empty());
}

TEST(ClipMuscleConstant, TheTypeTreeNamesEveryFieldInStreamOrder)
{
    memory::ChainedAllocator allocator(4096);
    ClipMuscleConstant* constant = allocator.Construct<ClipMuscleConstant>(16);
    TypeTree tree;
    BuildTypeTreeForData(tree, 0, constant, sizeof(ClipMuscleConstant), [&](TypeTreeBuilder& builder) {
        // The builder needs the allocator as a write does: m_Clip is still null here, yet the tree
        // must describe the Clip behind it.
        builder.SetUserData(&allocator);
        builder.Transfer(*constant, "m_MuscleClip");
    });
    EXPECT_STREQ(tree.m_Type.c_str(), "ClipMuscleConstant");
    EXPECT_EQ(tree.m_Version, 2);
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
        names.push_back(std::string(child.m_Name.c_str()) + ":" + child.m_Type.c_str());
    // The same order as the bytes in DefaultConstantBytes; a change to the stream has to be made
    // in both places.
    const std::vector<std::string> expected = {
        "m_DeltaPose:HumanPose", "m_StartX:xform", "m_LeftFootStartX:xform", "m_RightFootStartX:xform",
        "m_MotionStartX:xform", "m_MotionStopX:xform", "m_AverageSpeed:float4", "m_Clip:OffsetPtr",
        "m_StartTime:float", "m_StopTime:float", "m_OrientationOffsetY:float", "m_Level:float",
        "m_CycleOffset:float", "m_AverageAngularSpeed:float", "m_IndexArray:staticvector",
        "m_ValueArrayDelta:vector", "m_Mirror:bool", "m_LoopTime:bool", "m_LoopBlend:bool",
        "m_LoopBlendOrientation:bool", "m_LoopBlendPositionY:bool", "m_LoopBlendPositionXZ:bool",
        "m_KeepOriginalOrientation:bool", "m_KeepOriginalPositionY:bool", "m_KeepOriginalPositionXZ:bool",
        "m_HeightFromFeet:bool"};
    EXPECT_EQ(names, expected);
    EXPECT_NE(tree.m_Children.back().m_MetaFlag & kAlignBytesFlag, 0u) << "padding after the flags";
    // Index 7 is m_Clip, after the pose, five xforms and the average speed. The link shows up as a
    // node with a single child, the record it leads to.
    const TypeTree& clip = *std::next(tree.m_Children.begin(), 7);
    ASSERT_EQ(clip.m_Children.size(), 1u);
    EXPECT_STREQ(clip.m_Children.front().m_Name.c_str(), "data");
    EXPECT_STREQ(clip.m_Children.front().m_Type.c_str(), "Clip");
}
