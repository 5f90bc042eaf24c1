// The curve's record as engine components store it: its bytes, its type tree,
// keys borrowed from a resource image, and the growth of the arrays involved.
#include <gtest/gtest.h>
#include <cstring>
#include <fstream>
#include "Runtime/Core/Math.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/TestSupport/TransferRoundTrip.h"

namespace
{
// Packs the words in the host's byte order, 4 bytes each, so Words({0, 2, 2}) gives the 12 bytes
// of a whole keyless record.
std::vector<uint8_t> Words(std::initializer_list<int32_t> words)
{
    std::vector<uint8_t> bytes;
    for (int32_t word : words)
        AppendInt32(bytes, word);
    return bytes;
}

// Reads the curve from `stream` as the file reader does, the file's resource image active.
bool ReadWithImage(const std::vector<uint8_t>& stream, const ResourceImageGroup& images, AnimationCurve& curve)
{
    std::vector<uint8_t> file = stream;
    // The 16 extra bytes lie past the range handed to Begin, so a read that overruns the record is
    // marked instead of passing unseen.
    file.resize(stream.size() + 16, 0x5A);
    // The buffer and blocks die on return; keys that the curve borrows point into the resource
    // image instead, which the caller must keep alive.
    ByteBlocks blocks(file, file.size());
    MemoryCacherReadBlocks source(blocks.Blocks(), static_cast<int32_t>(file.size()), file.size());
    BinaryReadTransfer transfer;
    transfer.GetReader().Begin(source, 0, stream.size());
    transfer.GetReader().SetResourceImageGroup(images);
    // The image has to be active before TransferRead: with it the stream holds an offset into the
    // image where the key bytes would otherwise follow the count.
    transfer.GetReader().SetActiveResourceImage(kResourceImage);
    curve.TransferRead(transfer);
    const bool complete = !transfer.GetReader().IsOutOfRange();
    transfer.GetReader().End();
    return complete;
}

// Copies the key as it lies in memory, which matches the stream only while Keyframe is four floats
// without padding, in streamed order.
void AppendKey(std::vector<uint8_t>& bytes, const Keyframe& key)
{
    const auto* raw = reinterpret_cast<const uint8_t*>(&key);
    bytes.insert(bytes.end(), raw, raw + sizeof(Keyframe));
}
} // namespace

TEST(AnimationCurveTransfer, AKeylessCurveWritesCountZeroAndBothModes)
{
    AnimationCurve curve;
    EXPECT_EQ(WriteFields(curve), Words({0, 2, 2}));
    curve.m_PreInfinity = AnimationCurve::kPingPong;
    curve.m_PostInfinity = AnimationCurve::kRepeat;
    EXPECT_EQ(WriteFields(curve), Words({0, 0, 1}));

    AnimationCurve read;
    // The key added first must vanish: a count of 0 empties the curve rather than leaving its old
    // keys.
    read.AddKey(Keyframe(1, 1));
    ASSERT_FALSE(ReadFields(Words({0, 0, 1}), read).outOfRange);
    EXPECT_EQ(read.KeyCount(), 0);
    EXPECT_EQ(read.m_PreInfinity, AnimationCurve::kPingPong);
    EXPECT_EQ(read.m_PostInfinity, AnimationCurve::kRepeat);
}

TEST(AnimationCurveTransfer, KeysStreamAsFourFloatsAndReadIntoExactCapacity)
{
    AnimationCurve curve;
    Keyframe a(0.5F, 2.0F);
    a.inSlope = -1.0F;
    a.outSlope = 3.0F;
    curve.AddKey(a);
    curve.AddKey(Keyframe(1.5F, -4.0F));
    std::vector<uint8_t> expected = Words({2});
    AppendKey(expected, curve.GetKey(0));
    AppendKey(expected, curve.GetKey(1));
    // The modes follow the keys: 4 bytes of count, two keys of 16 and 8 bytes of modes make 44
    // bytes.
    const std::vector<uint8_t> tail = Words({2, 2});
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(WriteFields(curve), expected);

    AnimationCurve read;
    // With blocks of 4 bytes each float lies in a block of its own, so a key has to be gathered
    // from four of them.
    ASSERT_FALSE(ReadFields(expected, read, 4).outOfRange);
    ASSERT_EQ(read.KeyCount(), 2);
    EXPECT_EQ(std::memcmp(&read.GetKey(0), &a, sizeof(Keyframe)), 0);
    EXPECT_EQ(read.m_Curve.Capacity(), 2u);
    // With no resource image active the keys can only have come out of the stream blocks, which
    // are gone by now, so the array must own its storage.
    EXPECT_TRUE(read.m_Curve.OwnsData());
}

TEST(AnimationCurveTransfer, TypeTreeIsAnimationCurveVersionTwo)
{
    AnimationCurve curve;
    const TypeTree tree = DescribeFields(curve);
    EXPECT_STREQ(tree.m_Type.c_str(), "AnimationCurve");
    EXPECT_EQ(tree.m_Version, 2);
    std::vector<std::string> fields;
    for (const TypeTree& child : tree.m_Children)
        fields.push_back(std::string(child.m_Name.c_str()) + ":" + child.m_Type.c_str());
    EXPECT_EQ(fields, (std::vector<std::string>{"m_Curve:vector", "m_PreInfinity:int", "m_PostInfinity:int"}));
    const TypeTree* data = tree.FindChild("m_Curve")->FindChild("Array")->FindChild("data");
    ASSERT_NE(data, nullptr);
    EXPECT_STREQ(data->m_Type.c_str(), "Keyframe");
}

// Keys in a resource image are used in place; the curve copies them into
// storage of its own before it grows, and the image stays untouched.
TEST(AnimationCurveTransfer, KeysFromAResourceImageAreBorrowedAndCopiedOutOnGrowth)
{
    TestSupport::TempDirectory folder("curve-resource-image");
    const std::string path = folder.File("data.res");
    // The filler puts the first key at byte 16, so an offset that was ignored would show as wrong
    // keys.
    std::vector<uint8_t> image(16, 0xEE);
    const Keyframe keys[3] = {Keyframe(0, 1), Keyframe(1, 2), Keyframe(2, 4)};
    for (const Keyframe& key : keys)
        AppendKey(image, key);
    // The temporary stream closes the file at the end of this statement, before ResourceImage
    // opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    ResourceImage resource(path, false);
    ASSERT_NE(resource.GetData(), nullptr);
    ResourceImageGroup images;
    images.m_Resources[kResourceImage] = &resource;

    AnimationCurve curve;
    const std::vector<uint8_t> stream = Words({3, 16, 2, 1});  // count, offset into the image, modes
    ASSERT_TRUE(ReadWithImage(stream, images, curve));
    ASSERT_EQ(curve.KeyCount(), 3);
    // Equal addresses prove that the keys are used in place; equal values alone would also fit a
    // copy.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(curve.m_Curve.Data()), resource.GetData() + 16);
    EXPECT_FALSE(curve.m_Curve.OwnsData());
    EXPECT_EQ(curve.m_PostInfinity, AnimationCurve::kRepeat);
    EXPECT_FLOAT_EQ(curve.ValueAtClamped(2), 4.0F);

    // The new key is the latest, so it lands at index 3; adding it needs room for a fourth key,
    // which forces the copy.
    ASSERT_EQ(curve.AddKey(Keyframe(3, 8)), 3);
    EXPECT_TRUE(curve.m_Curve.OwnsData());
    EXPECT_NE(reinterpret_cast<const uint8_t*>(curve.m_Curve.Data()), resource.GetData() + 16);
    ASSERT_EQ(curve.KeyCount(), 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(curve.GetKey(i).value, keys[i].value) << i;
    EXPECT_EQ(std::memcmp(resource.GetData() + 16, keys, sizeof(keys)), 0) << "the image is not written";
}

// The offset into the image comes from the file: keys at one that is no
// multiple of a key's alignment cannot be used in place, so they are copied
// into the curve's own storage.
TEST(AnimationCurveTransfer, KeysAtAnImageOffsetNotAlignedForAKeyAreCopiedOut)
{
    TestSupport::TempDirectory folder("curve-resource-image-unaligned");
    const std::string path = folder.File("data.res");
    const Keyframe keys[2] = {Keyframe(0, 1), Keyframe(1, 3)};
    // With floats aligned to 4 these offsets leave the remainders 1, 2 and 3, so every
    // misalignment is tried.
    for (const int32_t offset : {17, 18, 19})
    {
        std::vector<uint8_t> image(static_cast<size_t>(offset), 0xEE);
        for (const Keyframe& key : keys)
            AppendKey(image, key);
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        ResourceImage resource(path, false);
        ASSERT_NE(resource.GetData(), nullptr) << offset;
        ResourceImageGroup images;
        images.m_Resources[kResourceImage] = &resource;

        AnimationCurve curve;
        // A misaligned offset is not damage: the read completes, and only the way the keys are
        // stored differs.
        ASSERT_TRUE(ReadWithImage(Words({2, offset, 2, 1}), images, curve)) << offset;
        ASSERT_EQ(curve.KeyCount(), 2) << offset;
        EXPECT_TRUE(curve.m_Curve.OwnsData()) << offset;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(curve.m_Curve.Data()) % alignof(Keyframe), 0u) << offset;
        EXPECT_EQ(curve.GetKey(1).time, 1.0F) << offset;
        EXPECT_FLOAT_EQ(curve.ValueAtClamped(1), 3.0F) << offset;
        EXPECT_EQ(curve.m_PostInfinity, AnimationCurve::kRepeat) << offset;
    }
}

TEST(SixteenBitArrays, GrowOneTwoFourEightAndCopyBorrowedStorageFirst)
{
    DynamicArray<uint16_t> units;
    std::vector<size_t> capacities;
    for (int i = 0; i < 8; ++i)
    {
        *units.PushBackSlot() = static_cast<uint16_t>(i);
        capacities.push_back(units.Capacity());
    }
    // Full storage doubles: the third push takes 2 to 4 and the fifth 4 to 8, while the pushes
    // between use the room left.
    EXPECT_EQ(capacities, (std::vector<size_t>{1, 2, 4, 4, 8, 8, 8, 8}));

    uint16_t external[3] = {7, 8, 9};
    DynamicArray<uint16_t> borrowed;
    borrowed.Borrow(external, external + 3);
    EXPECT_FALSE(borrowed.OwnsData());
    // Reserving more than the 3 borrowed elements copies them into owned storage of exactly 5, not
    // rounded up to 8.
    ASSERT_TRUE(borrowed.Reserve(5));
    EXPECT_TRUE(borrowed.OwnsData());
    EXPECT_EQ(borrowed.Capacity(), 5u);
    *borrowed.PushBackSlot() = 10;
    EXPECT_EQ(std::vector<uint16_t>(borrowed.begin(), borrowed.end()), (std::vector<uint16_t>{7, 8, 9, 10}));
    EXPECT_EQ(external[0], 7);
}
