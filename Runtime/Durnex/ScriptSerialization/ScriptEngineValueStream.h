#pragma once
// The engine value classes of script fields (vectors, quaternion, rect,
// colours, bounds, matrix) stream through the engine's own traits
// (Runtime/Serialize/SerializeTraitsMath.h): a script value's memory is the
// engine type's memory, copied in and out whole. Not part of the module's
// interface.
#include <cstring>
#include <type_traits>
#include "Runtime/Durnex/ScriptSerialization/ScriptFieldStreamInternal.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"

// The script value classes hold exactly these members, in this order.
static_assert(sizeof(Vector2f) == 8 && sizeof(Vector3f) == 12 && sizeof(Vector4f) == 16, "script vectors");
static_assert(sizeof(Quaternionf) == 16 && sizeof(Rectf) == 16 && sizeof(ColorRGBA) == 16, "script 4-float values");
static_assert(sizeof(AABB) == 24 && sizeof(Matrix4x4f) == 64 && sizeof(PackedColorRGBA) == 4, "script bounds, matrix, colour");

template<class T>
inline T LoadScriptEngineValue(const void* address)
{
    static_assert(std::is_trivially_copyable_v<T>, "an engine value is copied as bytes");
    T value;
    std::memcpy(static_cast<void*>(&value), address, sizeof(T));
    return value;
}

template<class T>
inline void StoreScriptEngineValue(void* address, const T& value)
{
    std::memcpy(address, static_cast<const void*>(&value), sizeof(T));
}

template<class T>
void ReadScriptEngineValueField(const ScriptFieldCommand& command, ScriptTransferTarget& target)
{
    T value;
    SerializeTraits<T>::Read(value, ScriptFieldReaderOf(target));
    StoreScriptEngineValue(target.FieldAddress(command.offset), value);
}

template<class T>
void WriteScriptEngineValueField(const ScriptFieldCommand& command, ScriptTransferTarget& target)
{
    T value = LoadScriptEngineValue<T>(target.FieldAddress(command.offset));
    SerializeTraits<T>::Write(value, ScriptFieldWriterOf(target));
}
