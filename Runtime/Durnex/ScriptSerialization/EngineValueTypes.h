#pragma once
#include <cstddef>
#include <new>
#include "Runtime/BaseObject/ScriptingObjectBridge.h"
#include "Runtime/Durnex/ScriptSerialization/ScriptValueShape.h"
#include "Runtime/Serialize/SerializeTraits.h"

// Script fields of the engine classes whose script objects wrap a native
// value (the first field after the object header is the value's address).
// The script-field serializer recognises these classes by their shape and
// moves each field through a temporary native value; how that value is
// made, copied and transferred is its EngineValueType. The serializer
// knows the curve and the gradient itself; a module above the bridge that
// owns such a class (the immediate-mode GUI's rect offset and style)
// registers its type when the player starts. A field whose class has no
// registered type is skipped, with a logged error, when its class's lists
// are built.
struct EngineValueType
{
    const char* typeName;    // the field node's type in the type tree
    size_t size;             // of one native value
    size_t alignment;
    size_t minStreamedSize;  // fewest stream bytes of one value, for checking array counts read
    void (*construct)(void* value);
    void (*destroy)(void* value);
    void (*copy)(void* to, const void* from);
    void (*write)(void* value, BinaryWriteTransfer& transfer);
    void (*read)(void* value, BinaryReadTransfer& transfer);
    void (*describe)(void* value, TypeTreeBuilder& builder);
    // Null when the value cannot reference objects: its fields are then
    // left out of the remap lists.
    void (*remap)(void* value, ReferenceRemapTransfer& transfer);
    // Null or run on the script object after each read or remap of it.
    void (*afterRead)(ScriptingObjectPtr object);
};

namespace engine_value_detail
{
template<class Native>
void Construct(void* value)
{
    new (value) Native();
}

template<class Native>
void Destroy(void* value)
{
    static_cast<Native*>(value)->~Native();
}
} // namespace engine_value_detail

// The type of a native value with one transfer body (SerializeTraits), copied
// by assignment.
template<class Native>
EngineValueType MakeEngineValueType(void (*afterRead)(ScriptingObjectPtr) = nullptr)
{
    using Traits = SerializeTraits<Native>;
    EngineValueType type{};
    type.typeName = Traits::TypeName();
    type.size = sizeof(Native);
    type.alignment = alignof(Native);
    type.minStreamedSize = Traits::kMinStreamedSize;
    type.construct = &engine_value_detail::Construct<Native>;
    type.destroy = &engine_value_detail::Destroy<Native>;
    type.copy = [](void* to, const void* from) { *static_cast<Native*>(to) = *static_cast<const Native*>(from); };
    type.write = [](void* value, BinaryWriteTransfer& transfer) { Traits::Write(*static_cast<Native*>(value), transfer); };
    type.read = [](void* value, BinaryReadTransfer& transfer) { Traits::Read(*static_cast<Native*>(value), transfer); };
    type.describe = [](void* value, TypeTreeBuilder& builder) { Traits::Describe(*static_cast<Native*>(value), builder); };
    if constexpr (Traits::kMayHoldReferences)
        type.remap = [](void* value, ReferenceRemapTransfer& transfer) { Traits::Remap(*static_cast<Native*>(value), transfer); };
    type.afterRead = afterRead;
    return type;
}

// Installs a copy of `type` for the engine value class of `shape`, or
// removes the shape's type when `type` is null; lists built afterwards
// follow. Refused with a logged error for a shape that is not an engine
// value class (curve, gradient, rect offset, style) and for a type without
// its size or one of its functions (only remap and afterRead may be null).
// Call at start-up, before any script field is transferred.
void RegisterEngineValueType(ScriptValueShape shape, const EngineValueType* type);
// The type installed for `shape`; null when there is none.
const EngineValueType* FindEngineValueType(ScriptValueShape shape);
