// Binary records and type trees of the native values behind the engine's
// curve and gradient classes.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
void Leaf(TypeTreeBuilder& builder, const char* name, const char* typeName, uint32_t metaFlags, int32_t size)
{
    builder.BeginNode(name, typeName, nullptr, metaFlags);
    builder.SetByteSize(size);
    builder.EndNode();
}

const char* const kKeyNames[8] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
const char* const kColorTimeNames[8] = {"ctime0", "ctime1", "ctime2", "ctime3", "ctime4", "ctime5", "ctime6", "ctime7"};
const char* const kAlphaTimeNames[8] = {"atime0", "atime1", "atime2", "atime3", "atime4", "atime5", "atime6", "atime7"};

// "rgba", "unsigned int": the type tree of a packed colour.
void DescribePackedColorRGBA(TypeTreeBuilder& builder)
{
    Leaf(builder, "rgba", "unsigned int", 0, 4);
}
} // namespace

// ---- Gradient -------------------------------------------------------------------------
void Gradient::TransferRead(BinaryReadTransfer& transfer)
{
    for (PackedColorRGBA& key : m_Keys)
    {
        uint32_t word = 0;
        transfer.ReadValue(word);
        key = PackedColorRGBA::FromUInt32(word);
    }
    for (uint16_t& time : m_ColorTimes)
        transfer.ReadValue(time);
    for (uint16_t& time : m_AlphaTimes)
        transfer.ReadValue(time);
    transfer.ReadValue(m_NumColorKeys);
    transfer.ReadValue(m_NumAlphaKeys);
    transfer.AlignTo4();
    RepairKeyCounts();
}

void Gradient::TransferWrite(BinaryWriteTransfer& transfer) const
{
    for (const PackedColorRGBA& key : m_Keys)
        transfer.WriteValue(key.GetUInt32());
    for (uint16_t time : m_ColorTimes)
        transfer.WriteValue(time);
    for (uint16_t time : m_AlphaTimes)
        transfer.WriteValue(time);
    transfer.WriteValue(m_NumColorKeys);
    transfer.WriteValue(m_NumAlphaKeys);
    transfer.AlignTo4();
}

void Gradient::TransferTypeTree(TypeTreeBuilder& builder) const
{
    for (const char* name : kKeyNames)
    {
        builder.BeginNode(name, "ColorRGBA", nullptr, 0);
        DescribePackedColorRGBA(builder);
        builder.EndNode();
    }
    for (const char* name : kColorTimeNames)
        Leaf(builder, name, "UInt16", 0, 2);
    for (const char* name : kAlphaTimeNames)
        Leaf(builder, name, "UInt16", 0, 2);
    Leaf(builder, "m_NumColorKeys", "UInt8", 0, 1);
    Leaf(builder, "m_NumAlphaKeys", "UInt8", 0, 1);
    builder.AlignTo4();
}

// ---- AnimationCurve --------------------------------------------------------------------
void AnimationCurve::TransferRead(BinaryReadTransfer& transfer)
{
    // Checked against the bytes left before the keys are sized.
    const int32_t count = transfer.ReadArrayCount(sizeof(Keyframe));
    m_Curve.ResizeInitialized(static_cast<size_t>(count));
    if (m_Curve.Size() != static_cast<size_t>(count))
    {
        m_Curve.Clear();
        transfer.GetReader().Skip(static_cast<size_t>(count) * sizeof(Keyframe));
    }
    for (Keyframe& key : m_Curve)
    {
        transfer.ReadValue(key.time);
        transfer.ReadValue(key.value);
        transfer.ReadValue(key.inSlope);
        transfer.ReadValue(key.outSlope);
    }
    transfer.ReadValue(m_PreInfinity);
    transfer.ReadValue(m_PostInfinity);
    ResetEvalCache();
}

void AnimationCurve::TransferWrite(BinaryWriteTransfer& transfer) const
{
    transfer.WriteValue(static_cast<int32_t>(m_Curve.Size()));
    for (const Keyframe& key : m_Curve)
    {
        transfer.WriteValue(key.time);
        transfer.WriteValue(key.value);
        transfer.WriteValue(key.inSlope);
        transfer.WriteValue(key.outSlope);
    }
    transfer.WriteValue(m_PreInfinity);
    transfer.WriteValue(m_PostInfinity);
}

void AnimationCurve::TransferTypeTree(TypeTreeBuilder& builder) const
{
    builder.BeginNode("m_Curve", "vector", nullptr, 0);
    builder.BeginArrayNode("Array", "Array", nullptr, 0);
    builder.BeginNode("data", "Keyframe", nullptr, 0);
    for (const char* name : {"time", "value", "inSlope", "outSlope"})
        Leaf(builder, name, "float", 0, 4);
    builder.EndNode();
    builder.EndArrayNode();
    builder.EndNode();
    Leaf(builder, "m_PreInfinity", "int", 0, 4);
    Leaf(builder, "m_PostInfinity", "int", 0, 4);
}
