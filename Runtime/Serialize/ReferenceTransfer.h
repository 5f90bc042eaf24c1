#pragma once
#include <cstdint>
#include <string>
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

// The transfer of one reference field, shared by the object model's
// reference types. In the stream a reference is two 32-bit words: with
// kSerializeForFile its PersistentReference (file id, local id), otherwise
// the instance id and 0.

// "PPtr<" + class name + ">", the type name of a reference to that class.
std::string MakeReferenceTypeName(const char* className);

void WriteReference(BinaryWriteTransfer& transfer, int32_t instanceId);
// The instance id read back (through the PersistentManager for files).
int32_t ReadReference(BinaryReadTransfer& transfer);
// The id the reference is to hold after a remap pass (stored by the caller when writing back).
int32_t RemapReference(ReferenceRemapTransfer& transfer, int32_t instanceId);
// The children of a reference node: "m_FileID" and "m_PathID", "int", meta flag 1.
void DescribeReferenceFields(TypeTreeBuilder& builder);
