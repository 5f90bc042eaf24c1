#include "Runtime/BaseObject/InternedNameTransfer.h"
#include <cstring>
#include <limits>
#include <string>
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/SerializeTraitsStrings.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

void TransferInternedName(BinaryWriteTransfer& transfer, InternedName& name, const char*, FieldMetaFlags, MemoryLabel)
{
    const char* text = name.Text();
    const size_t size = std::strlen(text);
    const int32_t length = size > static_cast<size_t>(std::numeric_limits<int32_t>::max())
                               ? std::numeric_limits<int32_t>::max()
                               : static_cast<int32_t>(size);
    transfer.WriteValue(length);
    transfer.GetWriter().Write(text, static_cast<size_t>(length));
    transfer.AlignTo4();
}

void TransferInternedName(BinaryReadTransfer& transfer, InternedName& name, const char*, FieldMetaFlags, MemoryLabel label)
{
    std::string text;
    TransferReadString(transfer, text);
    transfer.AlignTo4();
    name.Assign(text.c_str(), label);
}

void TransferInternedName(TypeTreeBuilder& builder, InternedName& name, const char* fieldName, FieldMetaFlags metaFlags, MemoryLabel)
{
    builder.BeginNode(fieldName, "string", &name, metaFlags);
    builder.BeginArrayNode("Array", "Array", &name, 1);
    builder.BeginNode("data", "char", nullptr, 0);
    builder.SetByteSize(1);
    builder.EndNode();
    builder.EndArrayNode();
    builder.AlignTo4();
    builder.EndNode();
}
