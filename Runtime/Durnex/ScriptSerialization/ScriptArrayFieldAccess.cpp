/*
 * Gives the array commands one way to reach the managed array behind a script field, whether the
 * field is an array itself or a generic list wrapping one. Init records where the array reference
 * lives, Get loads it with its element count into a slot, and Set writes a slot back once the
 * caller has resized or replaced the array. Init has to run first. The access keeps raw addresses
 * into the owner or the list object, so both must stay in place until Set.
 */
#include "Runtime/Durnex/ScriptSerialization/ScriptArrayFieldAccess.h"
#include <cstring>

namespace
{
// Field offsets count from the object header, which a bare value lacks. With a 16-byte header, a
// field at offset 24 lies 8 bytes into the value.
uint8_t* FieldAddressIn(uint8_t isObject, uint8_t* data, ScriptField field)
{
    return data + ScriptFieldOffset(field) - (isObject ? 0 : kScriptObjectHeaderSize);
}

template<class T>
T LoadPointer(const uint8_t* address)
{
    T value;
    std::memcpy(&value, address, sizeof(value));
    return value;
}

template<class T>
void StorePointer(uint8_t* address, T value)
{
    std::memcpy(address, &value, sizeof(value));
}

bool IsPlainArrayType(ScriptType type)
{
    return ScriptTypeKind(type) == Durnex::kTypeSzArray;
}
} // namespace

ScriptClass ScriptArrayFieldAccess::ElementClassOfField(ScriptField field)
{
    ScriptType type = ScriptFieldType(field);
    if (IsPlainArrayType(type))
        return ScriptTypeClassOrElementClass(type);
    ScriptField items = GenericListItemsField(ScriptClassOfType(type));
    return items != nullptr ? ScriptTypeClassOrElementClass(ScriptFieldType(items)) : nullptr;
}

void ScriptArrayFieldAccess::Init(ScriptArrayFieldAccess& access, const ScriptTransferTarget& owner, ScriptField field)
{
    access = ScriptArrayFieldAccess();
    ScriptType type = ScriptFieldType(field);
    if (IsPlainArrayType(type))
    {
        access.arrayField = field;
        access.holderIsObject = owner.isObject;
        access.holderData = owner.data;
        access.holderClass = owner.scriptClass;
        access.plainArray = 1;
    }
    else
    {
        ScriptClass listClass = ScriptClassOfType(type);
        access.arrayField = GenericListItemsField(listClass);
        // Passing false leaves a null field untouched, so a write command that calls just Init and
        // Get does not alter the owner.
        const ScriptFieldObject list = ScriptFieldObjectOrNew(field, owner, false);
        access.holderIsObject = 1;
        access.holderData = reinterpret_cast<uint8_t*>(list.object);
        access.holderClass = list.klass;
        access.plainArray = 0;
        access.listField = field;
        access.ownerIsObject = owner.isObject;
        access.ownerData = owner.data;
        access.ownerClass = owner.scriptClass;
    }
    access.elementClass = access.arrayField != nullptr ? ScriptTypeClassOrElementClass(ScriptFieldType(access.arrayField)) : nullptr;
}

ScriptArraySlot ScriptArrayFieldAccess::Get(const ScriptArrayFieldAccess& access)
{
    ScriptArraySlot slot;
    if (access.holderData == nullptr || access.arrayField == nullptr)
        return slot;
    ScriptingArrayPtr array = LoadPointer<ScriptingArrayPtr>(FieldAddressIn(access.holderIsObject, access.holderData, access.arrayField));
    if (array == nullptr)
        return slot;
    slot.array = array;
    // A list's item array may be longer than the list: 4 items allocated with a size of 3 must
    // count as 3.
    if (access.plainArray)
        slot.count = ScriptArrayLength(array);
    else
        slot.count = LoadPointer<int32_t>(access.holderData + kScriptListSizeOffset);
    return slot;
}

void ScriptArrayFieldAccess::Set(const ScriptArrayFieldAccess& access, const ScriptArraySlot& slot)
{
    if (access.holderData == nullptr || access.arrayField == nullptr)
        return;
    StorePointer(FieldAddressIn(access.holderIsObject, access.holderData, access.arrayField), slot.array);
    if (access.plainArray)
        return;
    StorePointer(access.holderData + kScriptListSizeOffset, slot.count);
    // For a list that Init created, this store is what attaches it to the owner; for an existing
    // list it rewrites the same reference.
    if (access.ownerData != nullptr)
        StorePointer(FieldAddressIn(access.ownerIsObject, access.ownerData, access.listField),
                     reinterpret_cast<ScriptingObjectPtr>(access.holderData));
}

ScriptFieldObject ScriptFieldObjectOrNew(ScriptField field, const ScriptTransferTarget& target, bool store)
{
    ScriptFieldObject result;
    if (target.data == nullptr)
        return result;
    uint8_t* address = target.FieldAddress(ScriptFieldOffset(field));
    ScriptingObjectPtr object = LoadPointer<ScriptingObjectPtr>(address);
    ScriptClass klass = ScriptClassOfType(ScriptFieldType(field));
    if (object == nullptr)
    {
        object = NewScriptObject(klass);
        RunDefaultConstructorLogged(object);
        if (store && object != nullptr)
            StorePointer(address, object);
    }
    result.object = object;
    // The class comes from the field's declared type, even when the object held is of a derived
    // class.
    result.klass = klass;
    return result;
}
