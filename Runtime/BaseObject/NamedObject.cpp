/*
 * Gives an object a serialized name, stored as an interned text under the object's own memory
 * label.
 */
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
    // Null becomes the empty name, since strcmp needs a real string.
    if (name == nullptr)
        name = "";
    // Compares characters, not pointers, so passing back the object's own GetName() ends here
    // without reaching Assign.
    if (std::strcmp(name, m_Name.Text()) == 0)
        return;
    m_Name.Assign(name, GetMemoryLabel());
}

template<class TransferFunction>
void NamedObject::Transfer(TransferFunction& transfer)
{
    // Base fields go first; swapping these calls would change the order of the serialized data.
    Super::Transfer(transfer);
    TransferInternedName(transfer, m_Name, "m_Name", 1, GetMemoryLabel());
}
ORVEL_INSTANTIATE_TRANSFER(NamedObject);

void NamedObject::RegisterClass()
{
    RegisterObjectClass<NamedObject>(nullptr, true);
}

void NamedObject::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, nullptr, nullptr, nullptr);
}
