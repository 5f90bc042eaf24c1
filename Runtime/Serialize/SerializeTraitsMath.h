#pragma once
// The one serialized form of each math and colour value type. Every class
// writes such a field as transfer.Transfer(value, "name", metaFlags); the
// streams and type trees below are what every file and every tree holds.
//
//   type            stream                     type tree (node, then children)
//   Vector2f        x y (float32)              "Vector2f", node flag 0x200000; "x" "y" "float"
//   Vector3f        x y z                      "Vector3f", 0x200000; "x" "y" "z"
//   Vector4f        x y z w                    "Vector4f", 0x200000; "x" "y" "z" "w"
//   Quaternionf     x y z w                    "Quaternionf", 0x200000; "x" "y" "z" "w"
//   Rectf           x y width height           "Rectf", layout version 2; "x" "y" "width" "height"
//   Matrix4x4f      e00 e01 .. e33, row by row "Matrix4x4f"; "e<row><column>" "float"
//   AABB            centre, extent             "AABB"; "m_Center" "m_Extent" as "Vector3f"
//   ColorRGBA       r g b a (float32)          "ColorRGBA", 0x200000; "r" "g" "b" "a" "float", meta flags 1
//   PackedColorRGBA the word 0xAABBGGRR        "ColorRGBA", layout version 2; "rgba" "unsigned int", meta flags 1
//   BitField        the 32-bit mask            "BitField", layout version 2; "m_Bits" "unsigned int", flags 0x400001
//
// Children inherit their node's flags, so the 0x200000 of a vector is on its
// components too. None of these values holds a reference.
#include <cstddef>
#include <cstdint>
#include "Runtime/Core/Geometry.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Serialize/SerializeTraits.h"

// Marks the node of a small math value (vector, quaternion, float colour).
constexpr FieldMetaFlags kValueTypeNodeFlag = 0x200000;

namespace serialize_math
{
// A value of N float32 components named in `Names`, streamed in that order.
template<class T, int N>
struct FloatComponentsTraits
{
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = N * sizeof(float);
    static void Write(T& value, BinaryWriteTransfer& transfer)
    {
        for (int i = 0; i < N; ++i)
            transfer.WriteValue(SerializeTraits<T>::Component(value, i));
    }
    static void Read(T& value, BinaryReadTransfer& transfer)
    {
        for (int i = 0; i < N; ++i)
            transfer.ReadValue(SerializeTraits<T>::Component(value, i));
    }
    static void Remap(T&, ReferenceRemapTransfer&) {}
    // Fills the node opened for the value: its own marks, then one leaf per component.
    static void DescribeComponents(T& value, TypeTreeBuilder& builder, const char* const (&names)[N],
                                   FieldMetaFlags componentFlags)
    {
        for (int i = 0; i < N; ++i)
            builder.Transfer(SerializeTraits<T>::Component(value, i), names[i], componentFlags);
    }
};

inline const char* const kXYZW[4] = {"x", "y", "z", "w"};
} // namespace serialize_math

template<>
struct SerializeTraits<Vector2f> : serialize_math::FloatComponentsTraits<Vector2f, 2>
{
    static const char* TypeName() { return "Vector2f"; }
    static float& Component(Vector2f& v, int i) { return i == 0 ? v.x : v.y; }
    static void Describe(Vector2f& v, TypeTreeBuilder& builder)
    {
        builder.GetCurrentNode()->m_MetaFlag |= kValueTypeNodeFlag;
        DescribeComponents(v, builder, {"x", "y"}, 0);
    }
};

template<>
struct SerializeTraits<Vector3f> : serialize_math::FloatComponentsTraits<Vector3f, 3>
{
    static const char* TypeName() { return "Vector3f"; }
    static float& Component(Vector3f& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }
    static void Describe(Vector3f& v, TypeTreeBuilder& builder)
    {
        builder.GetCurrentNode()->m_MetaFlag |= kValueTypeNodeFlag;
        DescribeComponents(v, builder, {"x", "y", "z"}, 0);
    }
};

template<>
struct SerializeTraits<Vector4f> : serialize_math::FloatComponentsTraits<Vector4f, 4>
{
    static const char* TypeName() { return "Vector4f"; }
    static float& Component(Vector4f& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : (i == 2 ? v.z : v.w)); }
    static void Describe(Vector4f& v, TypeTreeBuilder& builder)
    {
        builder.GetCurrentNode()->m_MetaFlag |= kValueTypeNodeFlag;
        DescribeComponents(v, builder, serialize_math::kXYZW, 0);
    }
};

template<>
struct SerializeTraits<Quaternionf> : serialize_math::FloatComponentsTraits<Quaternionf, 4>
{
    static const char* TypeName() { return "Quaternionf"; }
    static float& Component(Quaternionf& q, int i) { return i == 0 ? q.x : (i == 1 ? q.y : (i == 2 ? q.z : q.w)); }
    static void Describe(Quaternionf& q, TypeTreeBuilder& builder)
    {
        builder.GetCurrentNode()->m_MetaFlag |= kValueTypeNodeFlag;
        DescribeComponents(q, builder, serialize_math::kXYZW, 0);
    }
};

template<>
struct SerializeTraits<Rectf> : serialize_math::FloatComponentsTraits<Rectf, 4>
{
    static const char* TypeName() { return "Rectf"; }
    static float& Component(Rectf& r, int i) { return i == 0 ? r.x : (i == 1 ? r.y : (i == 2 ? r.width : r.height)); }
    static void Describe(Rectf& r, TypeTreeBuilder& builder)
    {
        builder.SetLayoutVersion(2);
        DescribeComponents(r, builder, {"x", "y", "width", "height"}, 0);
    }
};

template<>
struct SerializeTraits<ColorRGBA> : serialize_math::FloatComponentsTraits<ColorRGBA, 4>
{
    static const char* TypeName() { return "ColorRGBA"; }
    static float& Component(ColorRGBA& c, int i) { return i == 0 ? c.r : (i == 1 ? c.g : (i == 2 ? c.b : c.a)); }
    static void Describe(ColorRGBA& c, TypeTreeBuilder& builder)
    {
        builder.GetCurrentNode()->m_MetaFlag |= kValueTypeNodeFlag;
        DescribeComponents(c, builder, {"r", "g", "b", "a"}, 1);
    }
};

// Stored column by column, streamed row by row.
template<>
struct SerializeTraits<Matrix4x4f> : serialize_math::FloatComponentsTraits<Matrix4x4f, 16>
{
    static const char* TypeName() { return "Matrix4x4f"; }
    static float& Component(Matrix4x4f& m, int i) { return m.Get(i / 4, i % 4); }
    static void Describe(Matrix4x4f& m, TypeTreeBuilder& builder)
    {
        static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                               "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
        DescribeComponents(m, builder, kNames, 0);
    }
};

template<>
struct SerializeTraits<AABB>
{
    static const char* TypeName() { return "AABB"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 24;
    static void Write(AABB& box, BinaryWriteTransfer& transfer)
    {
        SerializeTraits<Vector3f>::Write(box.m_Center, transfer);
        SerializeTraits<Vector3f>::Write(box.m_Extent, transfer);
    }
    static void Read(AABB& box, BinaryReadTransfer& transfer)
    {
        SerializeTraits<Vector3f>::Read(box.m_Center, transfer);
        SerializeTraits<Vector3f>::Read(box.m_Extent, transfer);
    }
    static void Remap(AABB&, ReferenceRemapTransfer&) {}
    static void Describe(AABB& box, TypeTreeBuilder& builder)
    {
        builder.Transfer(box.m_Center, "m_Center");
        builder.Transfer(box.m_Extent, "m_Extent");
    }
};

// The packed colour is streamed as one 32-bit word (so a byte-swapping
// write swaps the word, not the channels one by one).
template<>
struct SerializeTraits<PackedColorRGBA>
{
    static const char* TypeName() { return "ColorRGBA"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 4;
    static void Write(PackedColorRGBA& color, BinaryWriteTransfer& transfer) { transfer.WriteValue(color.GetUInt32()); }
    static void Read(PackedColorRGBA& color, BinaryReadTransfer& transfer)
    {
        uint32_t word = 0;
        transfer.ReadValue(word);
        color = PackedColorRGBA::FromUInt32(word);
    }
    static void Remap(PackedColorRGBA&, ReferenceRemapTransfer&) {}
    static void Describe(PackedColorRGBA& color, TypeTreeBuilder& builder)
    {
        builder.SetLayoutVersion(2);
        builder.BeginNode("rgba", "unsigned int", &color, 1);
        builder.SetByteSize(4);
        builder.EndNode();
    }
};

// A 32-bit layer mask. A class that holds its mask as a plain word transfers
// it with TransferBitField, which gives it the same form.
struct BitField
{
    uint32_t m_Bits = 0;
};

// The meta flags of a mask's "m_Bits" word.
constexpr FieldMetaFlags kBitFieldBitsFlags = 0x400001;

template<>
struct SerializeTraits<BitField>
{
    static const char* TypeName() { return "BitField"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 4;
    static void Write(BitField& mask, BinaryWriteTransfer& transfer) { transfer.WriteValue(mask.m_Bits); }
    static void Read(BitField& mask, BinaryReadTransfer& transfer) { transfer.ReadValue(mask.m_Bits); }
    static void Remap(BitField&, ReferenceRemapTransfer&) {}
    static void Describe(BitField& mask, TypeTreeBuilder& builder) { DescribeBits(mask.m_Bits, builder); }
    // Fills the "BitField" node opened for a mask held as a plain word.
    static void DescribeBits(uint32_t& bits, TypeTreeBuilder& builder)
    {
        builder.SetLayoutVersion(2);
        builder.Transfer(bits, "m_Bits", kBitFieldBitsFlags);
    }
};

// A layer mask held as a plain word, streamed and described as a BitField.
template<class TransferFunction>
void TransferBitField(TransferFunction& transfer, uint32_t& bits, const char* name, FieldMetaFlags metaFlags = 0)
{
    if constexpr (TransferFunction::kIsBuildingTypeTree)
    {
        transfer.BeginNode(name, SerializeTraits<BitField>::TypeName(), &bits, metaFlags);
        SerializeTraits<BitField>::DescribeBits(bits, transfer);
        transfer.EndNode();
    }
    else
    {
        transfer.Transfer(bits, name, metaFlags);
    }
}
