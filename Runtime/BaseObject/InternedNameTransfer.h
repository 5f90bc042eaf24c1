#pragma once
#include "Runtime/BaseObject/InternedName.h"
#include "Runtime/Serialize/TransferOptions.h"

class BinaryWriteTransfer;
class BinaryReadTransfer;
class TypeTreeBuilder;

// A name field in its serialized form, a string: 32-bit length, the
// characters, then padding to 4.
void WriteInternedName(BinaryWriteTransfer& transfer, const InternedName& name);
// Stores what is read under `label` (the owning object's label).
void ReadInternedName(BinaryReadTransfer& transfer, InternedName& name, MemoryLabel label);
// The field's "string" node, with its char array, aligned to 4 after it.
void DescribeInternedName(TypeTreeBuilder& builder, InternedName& name, const char* fieldName, FieldMetaFlags metaFlags);
