#include "Runtime/BaseObject/NamedObject.h"
#include <cstring>
#include <string>
#include "Runtime/BaseObject/ClassCallbacks.h"
#include "Runtime/BaseObject/InternedNameTransfer.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

NamedObject::NamedObject(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode)
{
}

void NamedObject::SetName(const char* name)
{
    if (name == nullptr)
        name = "";
    if (std::strcmp(name, m_Name.Text()) == 0)
        return;
    m_Name.Assign(name, GetMemoryLabel());
}

void NamedObject::TransferWrite(BinaryWriteTransfer& transfer)
{
    Super::TransferWrite(transfer);
    WriteInternedName(transfer, m_Name);
}

void NamedObject::TransferRead(BinaryReadTransfer& transfer)
{
    Super::TransferRead(transfer);
    ReadInternedName(transfer, m_Name, GetMemoryLabel());
}

void NamedObject::TransferRemapPPtrs(ReferenceRemapTransfer& transfer)
{
    Super::TransferRemapPPtrs(transfer);
}

void NamedObject::TransferTypeTree(TypeTreeBuilder& builder)
{
    Super::TransferTypeTree(builder);
    DescribeInternedName(builder, m_Name, "m_Name", 1);
}

void NamedObject::RegisterClass()
{
    RegisterObjectClass<NamedObject>(nullptr, true);
}

void NamedObject::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, nullptr, nullptr, nullptr);
}
