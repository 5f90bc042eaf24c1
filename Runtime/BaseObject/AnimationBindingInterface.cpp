/*
 * Stores the lookup data for animated properties: custom bindings by custom type, and field tables
 * by class id or script class. The registry owns the field tables handed to it and frees them,
 * while custom bindings stay the property of whoever registered them. A field table is a single
 * block whose key array is derived from its entries, so the entries have to be filled and sorted
 * before FinishEntries builds the keys that Find searches.
 */
#include "Runtime/BaseObject/AnimationBindingInterface.h"
#include <cstring>
#include <new>
#include <zlib.h>
#include "Runtime/Core/Memory.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
AnimationBindingRegistry* s_Registry = nullptr;
} // namespace

void SetAnimationBindingRegistry(AnimationBindingRegistry* registry)
{
    // Only the pointer is stored; a registry that was set before is not deleted.
    s_Registry = registry;
}

AnimationBindingRegistry* GetAnimationBindingRegistry()
{
    return s_Registry;
}

template<class TransferFunction>
void GenericBinding::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the streamed layout, so reordering them would misread existing
    // data.
    transfer.Transfer(path, "path");
    transfer.Transfer(attribute, "attribute");
    transfer.Transfer(script, "script");
    transfer.Transfer(classID, "classID");
    transfer.Transfer(customType, "customType");
    transfer.Transfer(isPPtrCurve, "isPPtrCurve");
}
ORVEL_INSTANTIATE_TRANSFER(GenericBinding);

std::string IAnimationBinding::SerializedPathToAttributeName(Object&, const std::string&) const
{
    return std::string();
}

std::string IAnimationBinding::BoundIndexToSerializedPath(const BoundBinding&) const
{
    return std::string();
}

void FieldBindingTable::FinishEntries()
{
    int32_t* keys = const_cast<int32_t*>(Keys());
    // Flipping the top bit maps unsigned order onto signed order: attribute 0 becomes INT32_MIN,
    // 0x80000000 becomes 0 and 0xFFFFFFFF becomes INT32_MAX.
    for (uint32_t i = 0; i < entryCount; ++i)
        keys[i] = static_cast<int32_t>(Entries()[i].attribute ^ 0x80000000u);
    // INT32_MAX is never below a searched key, so the padding adds nothing to the count in Find,
    // even for attribute 0xFFFFFFFF.
    for (uint32_t i = entryCount; i < keyCount; ++i)
        keys[i] = INT32_MAX;
}

FieldBindingTable* AllocateFieldBindingTable(int32_t classID, void* scriptClass, uint32_t entryCount)
{
    const uint32_t keyCount = entryCount + FieldBindingTable::kEndKeys;
    // For 3 entries there are 19 keys: the header is followed by 48 bytes of entries and 76 bytes
    // of keys.
    const size_t bytes = sizeof(FieldBindingTable) + sizeof(FieldBindingEntry) * entryCount + sizeof(uint32_t) * keyCount;
    void* block = AllocateWithLabel(bytes, alignof(FieldBindingTable), kMemAnimation, 0, __FILE__, __LINE__);
    if (block == nullptr)
        return nullptr;
    FieldBindingTable* table = new (block) FieldBindingTable();
    table->scriptClass = scriptClass;
    table->classID = classID;
    // Both counts are set before FinishEntries, which locates the keys by entryCount and pads up
    // to keyCount.
    table->entryCount = entryCount;
    table->keyCount = keyCount;
    table->FinishEntries();
    return table;
}

void FreeFieldBindingTable(FieldBindingTable* table)
{
    if (table != nullptr)
        FreeWithLabel(table, kMemAnimation);
}

AnimationBindingRegistry::AnimationBindingRegistry()
    : m_CustomBindings(kCustomBindingSlots, nullptr), m_ClassTables(kClassTableSlots, nullptr)
{
    const char* isActive = "m_IsActive";
    // The length leaves out the terminating zero, so only the ten characters are hashed.
    m_IsActiveHash = static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(isActive), static_cast<uInt>(std::strlen(isActive))));
}

AnimationBindingRegistry::~AnimationBindingRegistry()
{
    for (FieldBindingTable* table : m_ClassTables)
        FreeFieldBindingTable(table);
    ReleaseScriptFieldTables();
}

void AnimationBindingRegistry::RegisterBinding(ClassID, int customType, IAnimationBinding* binding)
{
    if (customType < 0 || customType >= kCustomBindingSlots)
        return;
    m_CustomBindings[static_cast<size_t>(customType)] = binding;
}

void AnimationBindingRegistry::UnregisterBinding(IAnimationBinding* binding)
{
    // The loop runs on after a match, so a binding registered under several custom types leaves
    // every slot.
    for (IAnimationBinding*& slot : m_CustomBindings)
    {
        if (slot == binding)
            slot = nullptr;
    }
}

IAnimationBinding* AnimationBindingRegistry::GetCustomBinding(int customType) const
{
    if (customType < 0 || customType >= kCustomBindingSlots)
        return nullptr;
    return m_CustomBindings[static_cast<size_t>(customType)];
}

void AnimationBindingRegistry::ReleaseScriptFieldTables()
{
    for (FieldBindingTable* table : m_ScriptTables)
        FreeFieldBindingTable(table);
    // Without the clear, the destructor's call would free the same tables again. Pointers obtained
    // earlier from FindScriptTable are invalid after this.
    m_ScriptTables.Clear();
}

FieldBindingTable* AnimationBindingRegistry::GetClassTable(ClassID classID) const
{
    if (classID < 0 || classID >= kClassTableSlots)
        return nullptr;
    return m_ClassTables[static_cast<size_t>(classID)];
}

void AnimationBindingRegistry::SetClassTable(ClassID classID, FieldBindingTable* table)
{
    // Ownership passes to the registry even when the id has no slot, so the table is freed here
    // and the caller must not use it afterwards.
    if (classID < 0 || classID >= kClassTableSlots)
    {
        FreeFieldBindingTable(table);
        return;
    }
    FieldBindingTable*& slot = m_ClassTables[static_cast<size_t>(classID)];
    // Setting the table a slot already holds must not free it; a different one, or null, releases
    // the old table.
    if (slot != table)
        FreeFieldBindingTable(slot);
    slot = table;
}

FieldBindingTable* AnimationBindingRegistry::FindScriptTable(const void* scriptClass) const
{
    for (FieldBindingTable* table : m_ScriptTables)
    {
        // Script classes are matched by address, and the first table added for a class wins.
        if (table->scriptClass == scriptClass)
            return table;
    }
    return nullptr;
}
