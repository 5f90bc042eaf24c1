#pragma once
#include <cstdint>
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Strings/EngineString.h"

class BinaryReadTransfer;
class BinaryWriteTransfer;
class TypeTreeBuilder;
class ReferenceRemapTransfer;

// The native values behind two engine classes that script fields hold, in
// the layout their script wrappers point at, and their binary records.

struct RectOffset
{
    int32_t m_Left = 0;
    int32_t m_Right = 0;
    int32_t m_Top = 0;
    int32_t m_Bottom = 0;
};

struct GUIStyleState
{
    int32_t m_Background = 0; // instance id of a Texture2D
    ColorRGBA m_TextColor;
};

struct GUIStyle
{
    static constexpr int kStateCount = 8;

    EngineString m_Name;
    // normal, hover, active, focused, on-normal, on-hover, on-active, on-focused
    GUIStyleState m_States[kStateCount];
    RectOffset m_Border, m_Margin, m_Padding, m_Overflow;
    int32_t m_Font = 0; // instance id of a Font
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    int32_t m_Alignment = 0;
    uint8_t m_WordWrap = 0;
    uint8_t m_RichText = 1;
    int32_t m_TextClipping = 0;
    int32_t m_ImagePosition = 0;
    Vector2f m_ContentOffset = Vector2f(0, 0);
    float m_FixedWidth = 0;
    float m_FixedHeight = 0;
    uint8_t m_StretchWidth = 1;
    uint8_t m_StretchHeight = 0;
};

void ReadRectOffsetRecord(RectOffset& record, BinaryReadTransfer& transfer);
void WriteRectOffsetRecord(const RectOffset& record, BinaryWriteTransfer& transfer);
void DescribeRectOffsetRecord(TypeTreeBuilder& builder);
void ReadGUIStyleRecord(GUIStyle& record, BinaryReadTransfer& transfer);
void WriteGUIStyleRecord(const GUIStyle& record, BinaryWriteTransfer& transfer);
void DescribeGUIStyleRecord(TypeTreeBuilder& builder);
// The nine references of a style, the eight state backgrounds then the font,
// each through the transfer's functor under `metaFlags`.
namespace ScriptFieldTransfer
{
void RemapGUIStyleReferences(GUIStyle& record, ReferenceRemapTransfer& transfer, uint32_t metaFlags);
}
// "rgba", "unsigned int": the type tree of a packed colour.
void DescribePackedColorRGBA(TypeTreeBuilder& builder);
