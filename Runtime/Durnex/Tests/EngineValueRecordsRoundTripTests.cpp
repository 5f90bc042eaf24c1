// The gradient and curve records through their one field list: every field
// comes back, the type tree describes exactly the bytes written, the script
// serializer's types go through the same body, and a curve whose key count
// cannot fit in the bytes reads as empty.
#include <gtest/gtest.h>
#include <cstring>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/Core/Math.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Durnex/ScriptSerialization/EngineValueTypes.h"
#include "Runtime/Serialize/TestSupport/TransferRoundTrip.h"
#include "Runtime/Serialize/TestSupport/TypeTreeWalk.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// "name:type" of every node below the root, in pre-order, nested names
// joined with dots.
void CollectNodes(const TypeTree& node, const std::string& path, std::vector<std::string>& nodes)
{
    for (const TypeTree& child : node.m_Children)
    {
        const std::string childPath = path.empty() ? std::string(child.m_Name.c_str()) : path + "." + child.m_Name.c_str();
        nodes.push_back(childPath + ":" + child.m_Type.c_str());
        CollectNodes(child, childPath, nodes);
    }
}

std::vector<std::string> NodesOf(const TypeTree& tree)
{
    std::vector<std::string> nodes;
    CollectNodes(tree, "", nodes);
    return nodes;
}

// The bytes and tree of a value as the script field serializer produces
// them through the engine value type registered for `shape`.
std::vector<uint8_t> WriteThroughType(ScriptValueShape shape, void* value)
{
    const EngineValueType* type = FindEngineValueType(shape);
    BlockMemoryCacheWriter sink;
    BinaryWriteTransfer transfer(0, sink);
    transfer.GetWriter().Begin(sink);
    type->write(value, transfer);
    transfer.GetWriter().Finish();
    std::vector<uint8_t> bytes(sink.GetFileLength());
    MemoryCacherReadBlocks source(sink.GetCacheBlocks(), static_cast<int32_t>(bytes.size()), BlockMemoryCacheWriter::kBlockSize);
    source.ReadRange(bytes.data(), 0, bytes.size());
    return bytes;
}

TypeTree DescribeThroughType(ScriptValueShape shape, void* value)
{
    const EngineValueType* type = FindEngineValueType(shape);
    TypeTree tree;
    BuildTypeTreeForData(tree, 0, nullptr, 0, [&](TypeTreeBuilder& builder) {
        builder.BeginNode("Base", type->typeName, nullptr, 0);
        type->describe(value, builder);
        builder.EndNode();
    });
    return tree;
}

// ---- Gradient -------------------------------------------------------------------------

// No field holds what a fresh gradient holds, and the key counts need no repair.
Gradient FilledGradient()
{
    Gradient gradient;
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
    {
        gradient.m_Keys[i] = PackedColorRGBA(static_cast<uint8_t>(10 + i), static_cast<uint8_t>(40 + i),
                                             static_cast<uint8_t>(90 + i), static_cast<uint8_t>(130 + i));
        gradient.m_ColorTimes[i] = static_cast<uint16_t>(1000 * i + 7);
        gradient.m_AlphaTimes[i] = static_cast<uint16_t>(60000 - 999 * i);
    }
    gradient.m_NumColorKeys = 5;
    gradient.m_NumAlphaKeys = 7;
    return gradient;
}

void ExpectSameGradient(const Gradient& read, const Gradient& written)
{
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
    {
        EXPECT_EQ(read.m_Keys[i].GetUInt32(), written.m_Keys[i].GetUInt32()) << "key " << i;
        EXPECT_EQ(read.m_ColorTimes[i], written.m_ColorTimes[i]) << "colour time " << i;
        EXPECT_EQ(read.m_AlphaTimes[i], written.m_AlphaTimes[i]) << "alpha time " << i;
    }
    EXPECT_EQ(read.m_NumColorKeys, written.m_NumColorKeys);
    EXPECT_EQ(read.m_NumAlphaKeys, written.m_NumAlphaKeys);
}

// Every field comes back, over block sizes that cut the record anywhere,
// and the read gradient writes the same bytes again.
TEST(EngineValueRecordsRoundTrip, GradientRoundTripsAndItsTreeMatchesTheBytes)
{
    Gradient written = FilledGradient();
    const std::vector<uint8_t> bytes = WriteFields(written);
    // Eight words, sixteen times, two counts, padded to 4.
    ASSERT_EQ(bytes.size(), 68u);
    EXPECT_EQ(bytes.size(), Gradient::kMinStreamedSize);
    // A key is its colour's word: red in the low byte, alpha in the high.
    EXPECT_EQ(bytes[0], 10);
    EXPECT_EQ(bytes[3], 130);
    for (size_t blockSize : {4u, 12u, 256u})
    {
        Gradient read;
        const ReadOutcome outcome = ReadFields(bytes, read, blockSize);
        EXPECT_FALSE(outcome.outOfRange);
        EXPECT_EQ(outcome.end, bytes.size());
        ExpectSameGradient(read, written);
        EXPECT_EQ(WriteFields(read), bytes);
    }
    EXPECT_EQ(TypeTreeMismatches(DescribeFields(written), bytes, &written), std::vector<std::string>{});
}

TEST(EngineValueRecordsRoundTrip, GradientTreeListsItsKeysTimesAndCounts)
{
    Gradient gradient;
    const TypeTree tree = DescribeFields(gradient);
    EXPECT_STREQ(tree.m_Type.c_str(), "GradientNEW");
    std::vector<std::string> expected;
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
    {
        expected.push_back("key" + std::to_string(i) + ":ColorRGBA");
        expected.push_back("key" + std::to_string(i) + ".rgba:unsigned int");
    }
    for (const char* prefix : {"ctime", "atime"})
        for (int i = 0; i < Gradient::kMaxKeys; ++i)
            expected.push_back(prefix + std::to_string(i) + ":UInt16");
    expected.push_back("m_NumColorKeys:UInt8");
    expected.push_back("m_NumAlphaKeys:UInt8");
    EXPECT_EQ(NodesOf(tree), expected);
    // The padding follows the last count; the record's fields total 66 bytes.
    EXPECT_NE(tree.m_Children.back().m_MetaFlag & kAlignBytesFlag, 0u);
    EXPECT_EQ(tree.m_ByteSize, 66);
}

// ---- AnimationCurve --------------------------------------------------------------------

AnimationCurve FilledCurve()
{
    AnimationCurve curve;
    for (int i = 0; i < 5; ++i)
    {
        Keyframe key(0.25F * static_cast<float>(i), static_cast<float>(i * i) - 1.5F);
        key.inSlope = 0.5F + static_cast<float>(i);
        key.outSlope = -2.0F * static_cast<float>(i) - 0.75F;
        curve.AddKey(key);
    }
    curve.m_PreInfinity = AnimationCurve::kPingPong;
    curve.m_PostInfinity = AnimationCurve::kRepeat;
    return curve;
}

void ExpectSameCurve(const AnimationCurve& read, const AnimationCurve& written)
{
    ASSERT_EQ(read.KeyCount(), written.KeyCount());
    for (int i = 0; i < written.KeyCount(); ++i)
    {
        EXPECT_EQ(read.GetKey(i).time, written.GetKey(i).time) << "key " << i;
        EXPECT_EQ(read.GetKey(i).value, written.GetKey(i).value) << "key " << i;
        EXPECT_EQ(read.GetKey(i).inSlope, written.GetKey(i).inSlope) << "key " << i;
        EXPECT_EQ(read.GetKey(i).outSlope, written.GetKey(i).outSlope) << "key " << i;
    }
    EXPECT_EQ(read.m_PreInfinity, written.m_PreInfinity);
    EXPECT_EQ(read.m_PostInfinity, written.m_PostInfinity);
}

// A curve that was evaluated holds other keys, and cached segments of them.
AnimationCurve StaleCurve()
{
    AnimationCurve stale;
    stale.AddKey(Keyframe(7, 7));
    stale.AddKey(Keyframe(9, 8));
    stale.ValueAt(8);
    stale.ValueAtClamped(8);
    return stale;
}

void ExpectCachesCleared(const AnimationCurve& curve)
{
    EXPECT_EQ(curve.m_Cache.start, kInfinity);
    EXPECT_EQ(curve.m_Cache.end, kInfinity);
    EXPECT_EQ(curve.m_ClampCache.start, kInfinity);
    EXPECT_EQ(curve.m_ClampCache.end, kInfinity);
}

// Every field comes back over a read into a curve that held other keys,
// whose caches the read clears; an empty curve likewise.
TEST(EngineValueRecordsRoundTrip, CurveRoundTripsAndItsTreeMatchesTheBytes)
{
    AnimationCurve filled = FilledCurve();
    AnimationCurve empty;
    empty.m_PreInfinity = AnimationCurve::kRepeat;
    struct Case
    {
        const char* name;
        AnimationCurve* curve;
    };
    for (const Case& c : {Case{"filled", &filled}, Case{"empty", &empty}})
    {
        SCOPED_TRACE(c.name);
        AnimationCurve& written = *c.curve;
        const std::vector<uint8_t> bytes = WriteFields(written);
        // The count, four floats per key, the two modes.
        ASSERT_EQ(bytes.size(), 4u + 16u * static_cast<size_t>(written.KeyCount()) + 8u);
        for (size_t blockSize : {4u, 12u, 256u})
        {
            AnimationCurve read = StaleCurve();
            const ReadOutcome outcome = ReadFields(bytes, read, blockSize);
            EXPECT_FALSE(outcome.outOfRange);
            EXPECT_EQ(outcome.end, bytes.size());
            ExpectSameCurve(read, written);
            ExpectCachesCleared(read);
            EXPECT_EQ(WriteFields(read), bytes);
        }
        EXPECT_EQ(TypeTreeMismatches(DescribeFields(written), bytes, &written), std::vector<std::string>{});
    }
    EXPECT_EQ(WriteFields(empty).size(), AnimationCurve::kMinStreamedSize);
}

TEST(EngineValueRecordsRoundTrip, CurveTreeListsItsKeysAndModes)
{
    AnimationCurve curve = FilledCurve();
    const TypeTree tree = DescribeFields(curve);
    EXPECT_STREQ(tree.m_Type.c_str(), "AnimationCurve");
    EXPECT_EQ(NodesOf(tree), (std::vector<std::string>{
                                 "m_Curve:vector", "m_Curve.Array:Array", "m_Curve.Array.size:int",
                                 "m_Curve.Array.data:Keyframe", "m_Curve.Array.data.time:float",
                                 "m_Curve.Array.data.value:float", "m_Curve.Array.data.inSlope:float",
                                 "m_Curve.Array.data.outSlope:float", "m_PreInfinity:int", "m_PostInfinity:int"}));
    const TypeTree* array = tree.FindChild("m_Curve")->FindChild("Array");
    EXPECT_EQ(array->m_IsArray, 1);
    EXPECT_EQ(array->FindChild("data")->m_ByteSize, 16);
    EXPECT_EQ(tree.m_ByteSize, -1);
}

// ---- Both, through the script field serializer's types -------------------------------

// The types the script serializer moves curve and gradient fields with
// write the record's bytes and describe its tree; neither value holds
// references, so neither takes part in remaps.
TEST(EngineValueRecordsRoundTrip, ScriptSerializerTypesUseTheRecords)
{
    Gradient gradient = FilledGradient();
    AnimationCurve curve = FilledCurve();
    struct Case
    {
        ScriptValueShape shape;
        void* value;
        std::vector<uint8_t> bytes;
        TypeTree tree;
        size_t minStreamedSize;
    };
    Case cases[] = {
        {ScriptValueShape::Gradient, &gradient, WriteFields(gradient), DescribeFields(gradient), Gradient::kMinStreamedSize},
        {ScriptValueShape::AnimationCurve, &curve, WriteFields(curve), DescribeFields(curve), AnimationCurve::kMinStreamedSize},
    };
    for (Case& c : cases)
    {
        const EngineValueType* type = FindEngineValueType(c.shape);
        ASSERT_NE(type, nullptr);
        SCOPED_TRACE(type->typeName);
        EXPECT_STREQ(type->typeName, c.tree.m_Type.c_str());
        EXPECT_EQ(type->minStreamedSize, c.minStreamedSize);
        EXPECT_EQ(type->remap, nullptr);
        EXPECT_EQ(WriteThroughType(c.shape, c.value), c.bytes);
        EXPECT_EQ(NodesOf(DescribeThroughType(c.shape, c.value)), NodesOf(c.tree));
    }

    // A copy through the type takes the keys and the modes.
    AnimationCurve copy = StaleCurve();
    FindEngineValueType(ScriptValueShape::AnimationCurve)->copy(&copy, &curve);
    ExpectSameCurve(copy, curve);
}

// A count that claims more keys than the bytes hold, or none at all, is
// reported as corrupted data and reads as an empty curve, without touching
// memory past the bytes; so does a record cut inside its keys.
TEST(EngineValueRecordsRoundTrip, CurveWhoseKeysCannotFitReadsAsEmptyWithAnError)
{
    AnimationCurve two;
    two.AddKey(Keyframe(0, 1));
    two.AddKey(Keyframe(1, 2));
    const std::vector<uint8_t> good = WriteFields(two);
    ASSERT_EQ(good.size(), 44u);

    std::vector<std::vector<uint8_t>> damaged;
    for (int32_t count : {3, 0x10000000, std::numeric_limits<int32_t>::max(), -1})
    {
        std::vector<uint8_t> bytes = good;
        std::memcpy(bytes.data(), &count, 4);
        damaged.push_back(bytes);
    }
    // Cut inside the second key.
    damaged.emplace_back(good.begin(), good.begin() + 30);

    for (size_t i = 0; i < damaged.size(); ++i)
    {
        SCOPED_TRACE(i);
        const std::vector<uint8_t>& bytes = damaged[i];
        TestSupport::LogCapture log;
        AnimationCurve read = StaleCurve();
        const ReadOutcome outcome = ReadFields(bytes, read, 8);
        EXPECT_TRUE(outcome.outOfRange);
        EXPECT_LE(outcome.end, bytes.size());
        EXPECT_EQ(read.KeyCount(), 0);
        ExpectCachesCleared(read);
        EXPECT_EQ(read.ValueAt(0.5F), 0.0F);
        int corrupted = 0;
        for (const TestSupport::LoggedEntry& entry : log.Entries())
            corrupted += (entry.mode & kLogModeError) != 0 && entry.message.find("is corrupted") != std::string::npos ? 1 : 0;
        EXPECT_GT(corrupted, 0);
    }
}
} // namespace
