#pragma once
#include <cstdint>
#include "Runtime/Durnex/ScriptSerialization/ScriptFieldCommand.h"

// Uniform access to an array-like script field: a one-dimensional array, or
// the core library's generic list (whose item array and count are reached
// in place). Built on the stack for one command run.
struct ScriptArrayFieldAccess
{
    // The field that holds the managed array, and the object or value it lives in.
    ScriptField arrayField = nullptr;
    uint8_t holderIsObject = 1;
    uint8_t* holderData = nullptr;
    ScriptClass holderClass = nullptr;
    ScriptClass elementClass = nullptr;
    uint8_t plainArray = 1;
    // Generic lists: the owner's field that holds the list, and the owner.
    ScriptField listField = nullptr;
    uint8_t ownerIsObject = 1;
    uint8_t* ownerData = nullptr;
    ScriptClass ownerClass = nullptr;

    // Fills the access for `field` of the owner. A null list field gets a
    // fresh default-constructed list that is not stored until Set.
    static void Init(ScriptArrayFieldAccess& access, const ScriptTransferTarget& owner, ScriptField field);
    // The current array and count; (null, -1) without an array.
    static ScriptArraySlot Get(const ScriptArrayFieldAccess& access);
    // Stores the slot's array, and for a list its count and the list itself.
    static void Set(const ScriptArrayFieldAccess& access, const ScriptArraySlot& slot);
    static ScriptClass ElementClass(const ScriptArrayFieldAccess& access) { return access.elementClass; }

    // The element class of an array-like field, without an owner.
    static ScriptClass ElementClassOfField(ScriptField field);
};

// What ScriptFieldObjectOrNew answers.
struct ScriptFieldObject
{
    uint8_t isObject = 1;
    ScriptingObjectPtr object = nullptr;
    ScriptClass klass = nullptr;
};

// The object held in a class-typed field; when it is null a new object of
// the field's class is made and default-constructed, and stored when `store`
// is set. Without target data: (1, null, null).
ScriptFieldObject ScriptFieldObjectOrNew(ScriptField field, const ScriptTransferTarget& target, bool store);
