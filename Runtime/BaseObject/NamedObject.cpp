#include "Runtime/BaseObject/NamedObject.h"
#include <cstring>
#include <limits>
#include <string>
#include "Runtime/BaseObject/ClassCallbacks.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/SerializeTraitsStrings.h"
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
    const char* text = m_Name.Text();
    const size_t size = std::strlen(text);
    const int32_t length = size > static_cast<size_t>(std::numeric_limits<int32_t>::max())
                               ? std::numeric_limits<int32_t>::max()
                               : static_cast<int32_t>(size);
    transfer.WriteValue(length);
    transfer.GetWriter().Write(text, static_cast<size_t>(length));
    transfer.AlignTo4();
}

void NamedObject::TransferRead(BinaryReadTransfer& transfer)
{
    Super::TransferRead(transfer);
    std::string text;
    TransferReadString(transfer, text);
    transfer.AlignTo4();
    m_Name.Assign(text.c_str(), GetMemoryLabel());
}

void NamedObject::TransferRemapPPtrs(ReferenceRemapTransfer& transfer)
{
    Super::TransferRemapPPtrs(transfer);
}

void NamedObject::TransferTypeTree(TypeTreeBuilder& builder)
{
    Super::TransferTypeTree(builder);
    builder.BeginNode("m_Name", "string", &m_Name, 1);
    builder.BeginArrayNode("Array", "Array", &m_Name, 1);
    builder.BeginNode("data", "char", nullptr, 0);
    builder.SetByteSize(1);
    builder.EndNode();
    builder.EndArrayNode();
    builder.AlignTo4();
    builder.EndNode();
}

void NamedObject::RegisterClass()
{
    RegisterObjectClass<NamedObject>(nullptr, true);
}

void NamedObject::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, nullptr, nullptr, nullptr);
}
