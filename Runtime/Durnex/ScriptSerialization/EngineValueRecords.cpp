// Binary records and type trees of the native values behind the engine's
// curve, gradient, rect offset and style classes.
#include "Runtime/Durnex/ScriptSerialization/EngineValueRecords.h"
#include <array>
#include <cstring>
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Durnex/ScriptSerialization/ScriptFieldKinds.h"
#include "Runtime/Durnex/ScriptSerialization/ScriptFieldStrings.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/ReferenceTransfer.h"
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
const char* const kStateNames[GUIStyle::kStateCount] = {"m_Normal",   "m_Hover",   "m_Active",   "m_Focused",
                                                        "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"};
} // namespace

void DescribePackedColorRGBA(TypeTreeBuilder& builder)
{
    Leaf(builder, "rgba", "unsigned int", 0, 4);
}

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

// ---- RectOffset ---------------------------------------------------------------------------
void ReadRectOffsetRecord(RectOffset& record, BinaryReadTransfer& transfer)
{
    transfer.ReadValue(record.m_Left);
    transfer.ReadValue(record.m_Right);
    transfer.ReadValue(record.m_Top);
    transfer.ReadValue(record.m_Bottom);
}

void WriteRectOffsetRecord(const RectOffset& record, BinaryWriteTransfer& transfer)
{
    transfer.WriteValue(record.m_Left);
    transfer.WriteValue(record.m_Right);
    transfer.WriteValue(record.m_Top);
    transfer.WriteValue(record.m_Bottom);
}

void DescribeRectOffsetRecord(TypeTreeBuilder& builder)
{
    for (const char* name : {"m_Left", "m_Right", "m_Top", "m_Bottom"})
        Leaf(builder, name, "int", 0, 4);
}

// ---- GUIStyle ---------------------------------------------------------------------------------
namespace
{
void ReadColor(BinaryReadTransfer& transfer, ColorRGBA& color)
{
    transfer.ReadValue(color.r);
    transfer.ReadValue(color.g);
    transfer.ReadValue(color.b);
    transfer.ReadValue(color.a);
}

void WriteColor(BinaryWriteTransfer& transfer, const ColorRGBA& color)
{
    transfer.WriteValue(color.r);
    transfer.WriteValue(color.g);
    transfer.WriteValue(color.b);
    transfer.WriteValue(color.a);
}

void DescribeReference(TypeTreeBuilder& builder, const char* name, const char* typeName)
{
    builder.BeginNode(name, typeName, nullptr, 0);
    DescribeReferenceFields(builder);
    builder.EndNode();
}
} // namespace

void ReadGUIStyleRecord(GUIStyle& record, BinaryReadTransfer& transfer)
{
    ScratchString name;
    ReadScriptString(transfer, name);
    transfer.AlignTo4();
    record.m_Name = EngineString(name.c_str(), name.size());
    for (GUIStyleState& state : record.m_States)
    {
        state.m_Background = ReadReference(transfer);
        ReadColor(transfer, state.m_TextColor);
    }
    for (RectOffset* offset : {&record.m_Border, &record.m_Margin, &record.m_Padding, &record.m_Overflow})
        ReadRectOffsetRecord(*offset, transfer);
    record.m_Font = ReadReference(transfer);
    transfer.ReadValue(record.m_FontSize);
    transfer.ReadValue(record.m_FontStyle);
    transfer.ReadValue(record.m_Alignment);
    transfer.ReadValue(record.m_WordWrap);
    transfer.ReadValue(record.m_RichText);
    transfer.AlignTo4();
    transfer.ReadValue(record.m_TextClipping);
    transfer.ReadValue(record.m_ImagePosition);
    transfer.ReadValue(record.m_ContentOffset.x);
    transfer.ReadValue(record.m_ContentOffset.y);
    transfer.ReadValue(record.m_FixedWidth);
    transfer.ReadValue(record.m_FixedHeight);
    transfer.ReadValue(record.m_StretchWidth);
    transfer.ReadValue(record.m_StretchHeight);
    transfer.AlignTo4();
}

void WriteGUIStyleRecord(const GUIStyle& record, BinaryWriteTransfer& transfer)
{
    WriteScriptString(transfer, record.m_Name.c_str(), record.m_Name.size());
    transfer.AlignTo4();
    for (const GUIStyleState& state : record.m_States)
    {
        WriteReference(transfer, state.m_Background);
        WriteColor(transfer, state.m_TextColor);
    }
    for (const RectOffset* offset : {&record.m_Border, &record.m_Margin, &record.m_Padding, &record.m_Overflow})
        WriteRectOffsetRecord(*offset, transfer);
    WriteReference(transfer, record.m_Font);
    transfer.WriteValue(record.m_FontSize);
    transfer.WriteValue(record.m_FontStyle);
    transfer.WriteValue(record.m_Alignment);
    transfer.WriteValue(record.m_WordWrap);
    transfer.WriteValue(record.m_RichText);
    transfer.AlignTo4();
    transfer.WriteValue(record.m_TextClipping);
    transfer.WriteValue(record.m_ImagePosition);
    transfer.WriteValue(record.m_ContentOffset.x);
    transfer.WriteValue(record.m_ContentOffset.y);
    transfer.WriteValue(record.m_FixedWidth);
    transfer.WriteValue(record.m_FixedHeight);
    transfer.WriteValue(record.m_StretchWidth);
    transfer.WriteValue(record.m_StretchHeight);
    transfer.AlignTo4();
}

void DescribeGUIStyleRecord(TypeTreeBuilder& builder)
{
    builder.BeginNode("m_Name", "string", nullptr, 0);
    builder.BeginArrayNode("Array", "Array", nullptr, 1);
    Leaf(builder, "data", "char", 0, 1);
    builder.EndArrayNode();
    builder.AlignTo4();
    builder.EndNode();
    builder.AlignTo4();
    for (const char* state : kStateNames)
    {
        builder.BeginNode(state, "GUIStyleState", nullptr, 0);
        DescribeReference(builder, "m_Background", "PPtr<Texture2D>");
        builder.BeginNode("m_TextColor", "ColorRGBA", nullptr, 0x200000);
        for (const char* channel : {"r", "g", "b", "a"})
            Leaf(builder, channel, "float", 1, 4);
        builder.EndNode();
        builder.EndNode();
    }
    for (const char* offset : {"m_Border", "m_Margin", "m_Padding", "m_Overflow"})
    {
        builder.BeginNode(offset, "RectOffset", nullptr, 0);
        DescribeRectOffsetRecord(builder);
        builder.EndNode();
    }
    DescribeReference(builder, "m_Font", "PPtr<Font>");
    for (const char* name : {"m_FontSize", "m_FontStyle", "m_Alignment"})
        Leaf(builder, name, "int", 0, 4);
    Leaf(builder, "m_WordWrap", "bool", 0, 1);
    Leaf(builder, "m_RichText", "bool", 0, 1);
    builder.AlignTo4();
    for (const char* name : {"m_TextClipping", "m_ImagePosition"})
        Leaf(builder, name, "int", 0, 4);
    builder.BeginNode("m_ContentOffset", "Vector2f", nullptr, 0x200000);
    Leaf(builder, "x", "float", 0, 4);
    Leaf(builder, "y", "float", 0, 4);
    builder.EndNode();
    Leaf(builder, "m_FixedWidth", "float", 0, 4);
    Leaf(builder, "m_FixedHeight", "float", 0, 4);
    Leaf(builder, "m_StretchWidth", "bool", 0, 1);
    Leaf(builder, "m_StretchHeight", "bool", 0, 1);
    builder.AlignTo4();
}

void ScriptFieldTransfer::RemapGUIStyleReferences(GUIStyle& record, ReferenceRemapTransfer& transfer, uint32_t metaFlags)
{
    if (metaFlags != 0)
        transfer.PushFieldFlags(metaFlags);
    for (GUIStyleState& state : record.m_States)
        state.m_Background = RemapInstanceId(transfer, state.m_Background, 0);
    record.m_Font = RemapInstanceId(transfer, record.m_Font, 0);
    if (metaFlags != 0)
        transfer.PopFieldFlags();
}
