#pragma once
#include "Runtime/BaseObject/InternedName.h"
#include "Runtime/Serialize/TransferOptions.h"

class BinaryWriteTransfer;
class BinaryReadTransfer;
class ReferenceRemapTransfer;
class TypeTreeBuilder;

// A name field in its serialized form, a string: 32-bit length, the
// characters, then padding to 4. One overload per transfer kind, so that a
// class's one transfer body lists the field once. What is read is stored
// under `label` (the owning object's label); the type tree gets the field's
// "string" node, with its char array, aligned to 4 after it.
void TransferInternedName(BinaryWriteTransfer& transfer, InternedName& name, const char* fieldName, FieldMetaFlags metaFlags,
                          MemoryLabel label);
void TransferInternedName(BinaryReadTransfer& transfer, InternedName& name, const char* fieldName, FieldMetaFlags metaFlags,
                          MemoryLabel label);
inline void TransferInternedName(ReferenceRemapTransfer&, InternedName&, const char*, FieldMetaFlags, MemoryLabel)
{
}
void TransferInternedName(TypeTreeBuilder& builder, InternedName& name, const char* fieldName, FieldMetaFlags metaFlags,
                          MemoryLabel label);
