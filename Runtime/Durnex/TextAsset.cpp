/*
 * Stores a text asset's contents and path, and passes both through one templated Transfer shared
 * by the serialization passes. SetScriptTextPlain calls the virtual SetScriptText, so an
 * overriding class sees plain changes too.
 */
#include "Runtime/Durnex/TextAsset.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/SerializeTraitsStrings.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
// The type-tree nodes of both strings carry this flag.
constexpr FieldMetaFlags kTextFieldMetaFlags = 1;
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
    // Static because the function returns a reference, which must outlive the call.
    static const EngineString s_Empty;
    return s_Empty;
}

template<class TransferFunction>
void TextAsset::Transfer(TransferFunction& transfer)
{
    // The base class goes first, which puts the name ahead of both strings. Reordering these calls
    // changes the stream layout and breaks reading of existing data.
    Super::Transfer(transfer);
    transfer.Transfer(m_Script, "m_Script", kTextFieldMetaFlags);
    transfer.Transfer(m_PathName, "m_PathName", kTextFieldMetaFlags);
}
ORVEL_INSTANTIATE_TRANSFER(TextAsset);

ORVEL_IMPLEMENT_CLASS_REGISTRATION(TextAsset, &ProduceObject<TextAsset>, false)
