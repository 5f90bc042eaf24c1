// The one serialized form of each math and colour value: the stream bytes,
// the value read back, and the golden type tree every class gets for it.
#include <gtest/gtest.h>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>
#include "Runtime/Serialize/SerializeTraitsContainers.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"
#include "Runtime/Serialize/TestSupport/TransferRoundTrip.h"

namespace
{
// One line per node: name, type, meta flags, layout version, byte size and
// byte offset inside the value, indented by depth.
void MathValueDumpNode(std::ostringstream& out, const TypeTree& node, int depth)
{
    // std::hex stays set on the stream, so std::dec has to follow the flags, or version, size and
    // offset would print in base 16 too.
    out << std::string(static_cast<size_t>(depth) * 2, ' ') << node.m_Name.c_str() << " " << node.m_Type.c_str() << " 0x"
        << std::hex << node.m_MetaFlag << std::dec << " v" << node.m_Version << " " << node.m_ByteSize << " @"
        << node.m_ByteOffset << "\n";
    for (const TypeTree& child : node.m_Children)
        MathValueDumpNode(out, child, depth + 1);
}

// Builds the tree with the value itself as the root, named "field", and returns the dump as one
// string, so a whole tree is compared at once and a mismatch shows every node. Only the layout
// appears in it, not the value's contents.
template<class T>
std::string MathValueTree(T& value, FieldMetaFlags metaFlags)
{
    TypeTree tree;
    BuildTypeTreeForData(tree, 0, &value, static_cast<int32_t>(sizeof(T)),
                         [&](TypeTreeBuilder& builder) { builder.Transfer(value, "field", metaFlags); });
    std::ostringstream out;
    MathValueDumpNode(out, tree, 0);
    return out.str();
}

// Copies the bytes of each float as they lie in memory, so the result follows the host's byte
// order; on a little-endian machine 1.0F gives 00 00 80 3F.
std::vector<uint8_t> MathValueFloatBytes(std::initializer_list<float> floats)
{
    std::vector<uint8_t> bytes;
    for (float f : floats)
    {
        uint8_t raw[4];
        std::memcpy(raw, &f, 4);
        bytes.insert(bytes.end(), raw, raw + 4);
    }
    return bytes;
}

// Writes `written`, expects `bytes`, reads them back into a fresh value and
// expects the value to write the same bytes again; from a stream one byte
// short the read ends past the object's bytes (which the reader reports).
template<class T>
void ExpectMathValueStream(T written, const std::vector<uint8_t>& bytes)
{
    EXPECT_EQ(WriteFields(written), bytes);
    T read{};
    const ReadOutcome outcome = ReadFields(bytes, read, 8);
    EXPECT_FALSE(outcome.outOfRange);
    EXPECT_EQ(outcome.end, bytes.size());
    // Comparing bytes instead of values means T needs no operator==.
    EXPECT_EQ(WriteFields(read), bytes);

    // Needs at least one expected byte, since end() - 1 is taken. For a Vector2f seven of eight
    // bytes remain, so the last float can't be complete; the failure may show as the flag or as an
    // end position beyond 7, and either counts.
    std::vector<uint8_t> shortBytes(bytes.begin(), bytes.end() - 1);
    T truncated{};
    const ReadOutcome shortOutcome = ReadFields(shortBytes, truncated, 8);
    EXPECT_TRUE(shortOutcome.outOfRange || shortOutcome.end > shortBytes.size());
}
} // namespace

TEST(MathValueTransfer, VectorsAndQuaternionStreamTheirComponentsInOrder)
{
    ExpectMathValueStream(Vector2f(1, 2), MathValueFloatBytes({1, 2}));
    ExpectMathValueStream(Vector3f(1, 2, 3), MathValueFloatBytes({1, 2, 3}));
    ExpectMathValueStream(Vector4f(1, 2, 3, 4), MathValueFloatBytes({1, 2, 3, 4}));
    ExpectMathValueStream(Quaternionf(1, 2, 3, 4), MathValueFloatBytes({1, 2, 3, 4}));
    ExpectMathValueStream(Rectf(1, 2, 3, 4), MathValueFloatBytes({1, 2, 3, 4}));
    ExpectMathValueStream(ColorRGBA(0.25F, 0.5F, 0.75F, 1), MathValueFloatBytes({0.25F, 0.5F, 0.75F, 1}));
    ExpectMathValueStream(AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6)), MathValueFloatBytes({1, 2, 3, 4, 5, 6}));
}

TEST(MathValueTransfer, MatrixStreamsRowByRowThoughStoredColumnByColumn)
{
    Matrix4x4f m;
    // Each element encodes its own place: row 2, column 1 holds 21. In the row-by-row stream that
    // is float 9 (2 * 4 + 1), whereas a plain copy of the column-by-column storage would put 12
    // there.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            m.Get(row, column) = static_cast<float>(row * 10 + column);
    ExpectMathValueStream(m, MathValueFloatBytes({0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23, 30, 31, 32, 33}));
}

TEST(MathValueTransfer, PackedColourStreamsOneWordOfItsFourBytes)
{
    ExpectMathValueStream(PackedColorRGBA(1, 2, 3, 4), std::vector<uint8_t>{1, 2, 3, 4});
    ExpectMathValueStream(BitField{0x04030201u}, std::vector<uint8_t>{1, 2, 3, 4});
}

namespace
{
// A class that holds its layer mask as a plain word, after a float.
struct MathValueMaskHolder
{
    static const char* TypeName() { return "MaskHolder"; }
    static constexpr bool kMayHoldReferences = false;
    float before = 0;
    uint32_t mask = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(before, "before");
        // A plain uint32_t has no type of its own to select the bit-field form, so this call
        // selects it. The field flags 0x800 must reach both the mask node and its child.
        TransferBitField(transfer, mask, "m_Mask", 0x800);
    }
};
} // namespace

TEST(MathValueTransfer, AMaskHeldAsAPlainWordTakesTheBitFieldForm)
{
    MathValueMaskHolder holder;
    holder.before = 1;
    // Four different bytes make a swapped word visible: the stream must hold 0D 0C 0B 0A after the
    // float's four bytes.
    holder.mask = 0x0A0B0C0Du;
    std::vector<uint8_t> bytes = MathValueFloatBytes({1});
    bytes.insert(bytes.end(), {0x0D, 0x0C, 0x0B, 0x0A});
    ExpectMathValueStream(holder, bytes);

    const std::string tree = MathValueTree(holder, 0);
    // The mask lies at offset 4, behind the float, and its child repeats that offset because
    // offsets count from the start of the outermost value. The child's flags are 0x400001 joined
    // with the field's 0x800, giving 0x400801.
    const std::string maskNode = "  m_Mask BitField 0x800 v2 4 @4\n"
                                 "    m_Bits unsigned int 0x400801 v1 4 @4\n";
    ASSERT_NE(tree.find("\n"), std::string::npos);
    // The root's line is cut off, so only the nodes of the two fields are compared.
    EXPECT_EQ(tree.substr(tree.find("\n") + 1), "  before float 0x0 v1 4 @0\n" + maskNode);

    // The same nodes as a BitField value given the same field flags.
    BitField value;
    EXPECT_EQ(MathValueTree(value, 0x800), "field BitField 0x800 v2 4 @0\n"
                                           "  m_Bits unsigned int 0x400801 v1 4 @0\n");
}

TEST(MathValueTransfer, ArraysOfValuesCheckTheirCountAgainstTheBytesLeft)
{
    std::vector<Vector2f> points = {Vector2f(1, 2), Vector2f(3, 4)};
    std::vector<uint8_t> bytes = WriteFields(points);
    // A four-byte element count, then two elements of eight bytes.
    ASSERT_EQ(bytes.size(), 4u + 16u);
    std::vector<Vector2f> read;
    EXPECT_FALSE(ReadFields(bytes, read).outOfRange);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].y, 4.0F);

    // A count of three elements over the bytes of two is refused.
    bytes[0] = 3;
    // Changing the low count byte from 2 to 3 asks for 24 bytes of elements where 16 remain. The
    // read has to report this and must not leave the vector sized by the false count.
    std::vector<Vector2f> damaged;
    EXPECT_TRUE(ReadFields(bytes, damaged).outOfRange);
    EXPECT_LE(damaged.size(), 2u);
}

struct MathValueGoldenTree
{
    const char* type;
    // Points to an instance of MathValueTreeOfDefault, which lets one table hold rows for
    // unrelated value types.
    std::string (*build)(FieldMetaFlags);
    const char* golden;
};

template<class T>
std::string MathValueTreeOfDefault(FieldMetaFlags metaFlags)
{
    T value{};
    return MathValueTree(value, metaFlags);
}

TEST(MathValueTransfer, GoldenTypeTreeOfEachValueType)
{
    // PackedColorRGBA shares the type name ColorRGBA with the float colour and differs by version
    // 2 and a single four-byte word. Nested offsets count from the outermost value, so z of
    // m_Extent is at 12 + 8 = 20. Matrix nodes run in row order while their offsets follow the
    // column storage: e21 lies at 1 * 16 + 2 * 4 = 24.
    const MathValueGoldenTree cases[] = {
        {"Vector2f", &MathValueTreeOfDefault<Vector2f>,
         "field Vector2f 0x200000 v1 8 @0\n"
         "  x float 0x200000 v1 4 @0\n"
         "  y float 0x200000 v1 4 @4\n"},
        {"Vector3f", &MathValueTreeOfDefault<Vector3f>,
         "field Vector3f 0x200000 v1 12 @0\n"
         "  x float 0x200000 v1 4 @0\n"
         "  y float 0x200000 v1 4 @4\n"
         "  z float 0x200000 v1 4 @8\n"},
        {"Vector4f", &MathValueTreeOfDefault<Vector4f>,
         "field Vector4f 0x200000 v1 16 @0\n"
         "  x float 0x200000 v1 4 @0\n"
         "  y float 0x200000 v1 4 @4\n"
         "  z float 0x200000 v1 4 @8\n"
         "  w float 0x200000 v1 4 @12\n"},
        {"Quaternionf", &MathValueTreeOfDefault<Quaternionf>,
         "field Quaternionf 0x200000 v1 16 @0\n"
         "  x float 0x200000 v1 4 @0\n"
         "  y float 0x200000 v1 4 @4\n"
         "  z float 0x200000 v1 4 @8\n"
         "  w float 0x200000 v1 4 @12\n"},
        {"Rectf", &MathValueTreeOfDefault<Rectf>,
         "field Rectf 0x0 v2 16 @0\n"
         "  x float 0x0 v1 4 @0\n"
         "  y float 0x0 v1 4 @4\n"
         "  width float 0x0 v1 4 @8\n"
         "  height float 0x0 v1 4 @12\n"},
        {"ColorRGBA", &MathValueTreeOfDefault<ColorRGBA>,
         "field ColorRGBA 0x200000 v1 16 @0\n"
         "  r float 0x200001 v1 4 @0\n"
         "  g float 0x200001 v1 4 @4\n"
         "  b float 0x200001 v1 4 @8\n"
         "  a float 0x200001 v1 4 @12\n"},
        {"PackedColorRGBA", &MathValueTreeOfDefault<PackedColorRGBA>,
         "field ColorRGBA 0x0 v2 4 @0\n"
         "  rgba unsigned int 0x1 v1 4 @0\n"},
        {"AABB", &MathValueTreeOfDefault<AABB>,
         "field AABB 0x0 v1 24 @0\n"
         "  m_Center Vector3f 0x200000 v1 12 @0\n"
         "    x float 0x200000 v1 4 @0\n"
         "    y float 0x200000 v1 4 @4\n"
         "    z float 0x200000 v1 4 @8\n"
         "  m_Extent Vector3f 0x200000 v1 12 @12\n"
         "    x float 0x200000 v1 4 @12\n"
         "    y float 0x200000 v1 4 @16\n"
         "    z float 0x200000 v1 4 @20\n"},
        {"BitField", &MathValueTreeOfDefault<BitField>,
         "field BitField 0x0 v2 4 @0\n"
         "  m_Bits unsigned int 0x400001 v1 4 @0\n"},
        {"Matrix4x4f", &MathValueTreeOfDefault<Matrix4x4f>,
         "field Matrix4x4f 0x0 v1 64 @0\n"
         "  e00 float 0x0 v1 4 @0\n"
         "  e01 float 0x0 v1 4 @16\n"
         "  e02 float 0x0 v1 4 @32\n"
         "  e03 float 0x0 v1 4 @48\n"
         "  e10 float 0x0 v1 4 @4\n"
         "  e11 float 0x0 v1 4 @20\n"
         "  e12 float 0x0 v1 4 @36\n"
         "  e13 float 0x0 v1 4 @52\n"
         "  e20 float 0x0 v1 4 @8\n"
         "  e21 float 0x0 v1 4 @24\n"
         "  e22 float 0x0 v1 4 @40\n"
         "  e23 float 0x0 v1 4 @56\n"
         "  e30 float 0x0 v1 4 @12\n"
         "  e31 float 0x0 v1 4 @28\n"
         "  e32 float 0x0 v1 4 @44\n"
         "  e33 float 0x0 v1 4 @60\n"},
    };
    // The trees are built with no field flags, so the flags in the table come from the types
    // alone; the type name labels a failing row.
    for (const MathValueGoldenTree& entry : cases)
        EXPECT_EQ(entry.build(0), entry.golden) << entry.type;
}

TEST(MathValueTransfer, FieldFlagsJoinTheValueNodeFlagAndReachTheComponents)
{
    ColorRGBA color;
    EXPECT_EQ(MathValueTree(color, 0x800),
              "field ColorRGBA 0x200800 v1 16 @0\n"
              "  r float 0x200801 v1 4 @0\n"
              "  g float 0x200801 v1 4 @4\n"
              "  b float 0x200801 v1 4 @8\n"
              "  a float 0x200801 v1 4 @12\n");
    Rectf rect;
    // Rectf has no flags of its own, so 0x800 stands alone. The 24 characters compared end just
    // before the offset, which leaves the component lines out.
    EXPECT_EQ(MathValueTree(rect, 0x800).substr(0, 24), "field Rectf 0x800 v2 16 ");
}
