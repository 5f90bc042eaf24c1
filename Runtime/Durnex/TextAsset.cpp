#include "Runtime/Durnex/TextAsset.h"
#include "Runtime/BaseObject/ClassCallbacks.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/SerializeTraitsStrings.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
void TransferTypeTreeString(TypeTreeBuilder& builder, const char* name, EngineString* field)
{
    builder.BeginNode(name, "string", field, 1);
    builder.BeginArrayNode("Array", "Array", field, 1);
    builder.BeginNode("data", "char", nullptr, 0);
    builder.SetByteSize(1);
    builder.EndNode();
    builder.EndArrayNode();
    builder.AlignTo4();
    builder.EndNode();
}
} // namespace

TextAsset::TextAsset(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
}

void TextAsset::AwakeAfterLoad(AwakeMode)
{
    // Loaded contents need no further set-up.
}

bool TextAsset::SetScriptText(const EngineString& text)
{
    m_Script = text;
    return true;
}

bool TextAsset::SetScriptTextPlain(const EngineString& text)
{
    return SetScriptText(text);
}

const EngineString& TextAsset::ClassNameOfScript()
{
    static const EngineString s_Empty;
    return s_Empty;
}

void TextAsset::TransferWrite(BinaryWriteTransfer& transfer)
{
    Super::TransferWrite(transfer);
    TransferWriteString(transfer, m_Script);
    transfer.AlignTo4();
    TransferWriteString(transfer, m_PathName);
    transfer.AlignTo4();
}

void TextAsset::TransferRead(BinaryReadTransfer& transfer)
{
    Super::TransferRead(transfer);
    TransferReadString(transfer, m_Script);
    transfer.AlignTo4();
    TransferReadString(transfer, m_PathName);
    transfer.AlignTo4();
}

void TextAsset::TransferRemapPPtrs(ReferenceRemapTransfer& transfer)
{
    Super::TransferRemapPPtrs(transfer);
}

void TextAsset::TransferTypeTree(TypeTreeBuilder& builder)
{
    Super::TransferTypeTree(builder);
    TransferTypeTreeString(builder, "m_Script", &m_Script);
    TransferTypeTreeString(builder, "m_PathName", &m_PathName);
}

ORVEL_IMPLEMENT_CLASS_REGISTRATION(TextAsset, &ProduceObject<TextAsset>, false)
