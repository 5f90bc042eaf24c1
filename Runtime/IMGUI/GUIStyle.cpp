#include "Runtime/IMGUI/GUIStyle.h"
#include <type_traits>
#include "Runtime/Serialize/ReferenceTransfer.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"
#include "Runtime/Serialize/SerializeTraitsStrings.h"

namespace
{
const char* const kStateNames[GUIStyle::kStateCount] = {"m_Normal",   "m_Hover",   "m_Active",   "m_Focused",
                                                        "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"};

void Leaf(TypeTreeBuilder& builder, const char* name, const char* typeName, FieldMetaFlags metaFlags, int32_t size)
{
    builder.BeginNode(name, typeName, nullptr, metaFlags);
    builder.SetByteSize(size);
    builder.EndNode();
}

// A reference kept as a bare instance id: streamed and described like the
// reference of `typeName` ("PPtr<Texture2D>").
template<class TransferFunction>
void TransferReferenceId(TransferFunction& transfer, int32_t& instanceId, const char* name, const char* typeName)
{
    if constexpr (std::is_same_v<TransferFunction, BinaryWriteTransfer>)
        WriteReference(transfer, instanceId);
    else if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer>)
        instanceId = ReadReference(transfer);
    else if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
    {
        const int32_t produced = RemapReference(transfer, instanceId);
        if (transfer.IsWritingBack())
            instanceId = produced;
    }
    else
    {
        transfer.BeginNode(name, typeName, nullptr, 0);
        DescribeReferenceFields(transfer);
        transfer.EndNode();
    }
}

// A switch kept as the byte it was given (not folded to 0 or 1); a "bool"
// in the type tree.
template<class TransferFunction>
void TransferSwitch(TransferFunction& transfer, uint8_t& value, const char*)
{
    transfer.Transfer(value);
}

void TransferSwitch(TypeTreeBuilder& builder, uint8_t&, const char* name)
{
    Leaf(builder, name, "bool", 0, 1);
}
} // namespace

template<class TransferFunction>
void GUIStyleState::Transfer(TransferFunction& transfer)
{
    TransferReferenceId(transfer, m_Background, "m_Background", "PPtr<Texture2D>");
    transfer.Transfer(m_TextColor, "m_TextColor");
}

template<class TransferFunction>
void GUIStyle::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Name, "m_Name");
    transfer.AlignTo4();
    for (int i = 0; i < kStateCount; ++i)
        transfer.Transfer(m_States[i], kStateNames[i]);
    transfer.Transfer(m_Border, "m_Border");
    transfer.Transfer(m_Margin, "m_Margin");
    transfer.Transfer(m_Padding, "m_Padding");
    transfer.Transfer(m_Overflow, "m_Overflow");
    TransferReferenceId(transfer, m_Font, "m_Font", "PPtr<Font>");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_Alignment, "m_Alignment");
    TransferSwitch(transfer, m_WordWrap, "m_WordWrap");
    TransferSwitch(transfer, m_RichText, "m_RichText");
    transfer.AlignTo4();
    transfer.Transfer(m_TextClipping, "m_TextClipping");
    transfer.Transfer(m_ImagePosition, "m_ImagePosition");
    transfer.Transfer(m_ContentOffset, "m_ContentOffset");
    transfer.Transfer(m_FixedWidth, "m_FixedWidth");
    transfer.Transfer(m_FixedHeight, "m_FixedHeight");
    TransferSwitch(transfer, m_StretchWidth, "m_StretchWidth");
    TransferSwitch(transfer, m_StretchHeight, "m_StretchHeight");
    transfer.AlignTo4();
}

template void GUIStyleState::Transfer(BinaryWriteTransfer&);
template void GUIStyleState::Transfer(BinaryReadTransfer&);
template void GUIStyleState::Transfer(ReferenceRemapTransfer&);
template void GUIStyleState::Transfer(TypeTreeBuilder&);
template void GUIStyle::Transfer(BinaryWriteTransfer&);
template void GUIStyle::Transfer(BinaryReadTransfer&);
template void GUIStyle::Transfer(ReferenceRemapTransfer&);
template void GUIStyle::Transfer(TypeTreeBuilder&);
