#pragma once
#include <atomic>
#include <cstdint>

// Handles and codes shared by every part of the script runtime. The records
// behind the handles belong to the runtime; callers only pass them back.

namespace System
{
class Object;
class String;
class Array;
class Exception;
class Type;
}

namespace Durnex
{
struct Class;
struct Method;
struct Field;
struct Type;
struct Image;
struct Assembly;
struct Domain;
struct ThreadRecord;

// A garbage-collector handle: never 0 while valid.
typedef uint32_t GCHandle;

// Element-kind codes of type records (the ECMA-335 element types).
enum TypeKind : int32_t
{
    kTypeEnd = 0,
    kTypeVoid = 1,
    kTypeBoolean = 2,
    kTypeChar = 3,
    kTypeI1 = 4,
    kTypeU1 = 5,
    kTypeI2 = 6,
    kTypeU2 = 7,
    kTypeI4 = 8,
    kTypeU4 = 9,
    kTypeI8 = 10,
    kTypeU8 = 11,
    kTypeR4 = 12,
    kTypeR8 = 13,
    kTypeString = 14,
    kTypePtr = 15,
    kTypeByRef = 16,
    kTypeValueType = 17,
    kTypeClass = 18,
    kTypeVar = 19,
    kTypeArray = 20,
    kTypeGenericInst = 21,
    kTypeIntPtr = 24,
    kTypeUIntPtr = 25,
    kTypeObject = 28,
    kTypeSzArray = 29,
};

// Class flags (type attributes of the class definition).
enum ClassFlags : uint32_t
{
    kClassPublic = 0x1,
    kClassInterface = 0x20,
    kClassAbstract = 0x80,
    kClassSealed = 0x100,
    kClassSerializable = 0x2000,
};

// Field flags: the low bits hold the access level.
enum FieldFlags : uint16_t
{
    kFieldAccessMask = 0x7,
    kFieldPrivate = 0x1,
    kFieldFamily = 0x4,
    kFieldPublic = 0x6,
    kFieldStatic = 0x10,
    kFieldInitOnly = 0x20,
    kFieldLiteral = 0x40,
    kFieldNotSerialized = 0x80,
    kFieldSpecialName = 0x200,
    kFieldRTSpecialName = 0x400,
};

// Method flags: the low bits hold the access level.
enum MethodFlags : uint16_t
{
    kMethodAccessMask = 0x7,
    kMethodPrivate = 0x1,
    kMethodFamily = 0x4,
    kMethodPublic = 0x6,
    kMethodStatic = 0x10,
    kMethodVirtual = 0x40,
    kMethodAbstract = 0x400,
    kMethodSpecialName = 0x800,
    kMethodRTSpecialName = 0x1000,
};

// Method search flags of FindMethod.
enum MethodSearchFlags : int32_t
{
    kSearchInstanceOnly = 1,
    kSearchStaticOnly = 2,
    kSearchNoParameters = 4,
    kSearchDeclaredOnly = 8,
};

// The generated caller of one registered method. `args` holds one entry per
// parameter: a pointer to the value for primitives, value types and
// by-reference parameters, the reference itself for reference types.
// Returns the result object (boxed for value results), null for void.
typedef System::Object* (*Invoker)(const Method* method, void* target, void** args);

// Answers whether an object stands for something that no longer exists;
// such objects compare equal to null.
typedef bool (*DestroyedObjectTest)(const System::Object* object);

// Size of the exception message buffer: messages are cut to one less.
constexpr int kExceptionMessageBufferSize = 5120;

// Byte offsets engine code reads and writes in place. Every object starts
// with a 16-byte header: the C++ vtable pointer, then the class pointer.
constexpr int kObjectHeaderSize = 16;
constexpr int kObjectClassOffset = 8;
// Engine objects (the script class of engine objects and its subclasses).
constexpr int kEngineObjectInstanceIdOffset = 16;
constexpr int kEngineObjectNativePointerOffset = 24;
// Script objects that stand for a native record that is not an engine object.
constexpr int kNativeRecordPointerOffset = 16;
// The core library's generic list.
constexpr int kListItemsOffset = 16;
constexpr int kListSizeOffset = 24;
constexpr int kListVersionOffset = 28;

// How many times the runtime has been started in this process: answers
// memoized against classes or type objects of one start are stale once it
// changes (a later start may reuse their addresses). Here rather than with
// the start-up functions, so that the engine's inline reads of script objects
// can check their memo against it.
namespace Detail
{
extern std::atomic<uint32_t> g_RuntimeStartCount;
}
inline uint32_t StartCount()
{
    return Detail::g_RuntimeStartCount.load(std::memory_order_relaxed);
}
} // namespace Durnex
