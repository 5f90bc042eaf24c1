// Making objects: allocation on the collected heap, static constructors,
// boxes, and the behaviour System.Object gives every script object.
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include "Platform/ScriptRuntime/GcHeap.h"
#include "Platform/ScriptRuntime/RuntimeInternals.h"
#include "Platform/ScriptRuntime/RuntimeState.h"
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Platform/ScriptRuntime/ScriptFormatting.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"

namespace Durnex
{
namespace Detail
{
namespace
{
// The C++ type of boxes: value data follows the header.
class BoxedValue final : public System::Object
{
public:
    Ref<System::String> ToString() override;
    bool Equals(System::Object* other) override;
    int32_t GetHashCode() override;
    const uint8_t* Data() const { return reinterpret_cast<const uint8_t*>(this) + 16; }
};

// Plain System.Object instances.
class PlainObject final : public System::Object
{
};

std::recursive_mutex s_ClassInitMutex;

bool IsAllocatable(const Class* klass)
{
    switch (klass->category)
    {
        case ClassCategory::Reference:
            return klass->construct != nullptr && (klass->flags & kClassAbstract) == 0 && klass->built;
        case ClassCategory::ValueType:
        case ClassCategory::Enum:
            return klass->built;
        case ClassCategory::Primitive:
            return klass->kind != kTypeVoid;
        default:
            return false;
    }
}

const char* WhyNotAllocatable(const Class* klass)
{
    if ((klass->flags & kClassInterface) != 0)
        return "it is an interface";
    if ((klass->flags & kClassAbstract) != 0)
        return "it is abstract";
    switch (klass->category)
    {
        case ClassCategory::String: return "strings are made from text";
        case ClassCategory::Array: return "arrays are made with a length";
        case ClassCategory::GenericDefinition: return "it is an open generic definition";
        default: return "it has no C++ type to construct";
    }
}

System::Exception* NewTypeInitializationException(Class* klass, System::Exception* inner)
{
    std::string message = FormatString("The type initializer for '%s' threw an exception.", klass->fullName.c_str());
    return NewExceptionOfClass(Defaults().typeInitialization, message.c_str(), inner);
}

bool RunClassConstructorLocked(Class* klass, System::Object** exception)
{
    switch (klass->initState.load(std::memory_order_acquire))
    {
        case kClassInitDone:
        case kClassInitRunning: // recursion on this thread: the class counts as ready
            return true;
        case kClassInitFailed:
            *exception = NewTypeInitializationException(klass, static_cast<System::Exception*>(HandleTarget(klass->initError)));
            return false;
        default:
            break;
    }
    klass->initState.store(kClassInitRunning, std::memory_order_release);
    if (klass->parent != nullptr && !RunClassConstructorLocked(klass->parent, exception))
    {
        klass->initState.store(kClassInitNotRun, std::memory_order_release);
        return false;
    }
    if (klass->classConstructor != nullptr)
    {
        System::Object* raised = nullptr;
        Invoke(klass->classConstructor, nullptr, nullptr, &raised);
        if (raised != nullptr)
        {
            klass->initError = NewHandle(raised);
            klass->initState.store(kClassInitFailed, std::memory_order_release);
            *exception = NewTypeInitializationException(klass, static_cast<System::Exception*>(raised));
            return false;
        }
    }
    klass->initState.store(kClassInitDone, std::memory_order_release);
    return true;
}
} // namespace

System::Object* AllocateObject(Class* klass, size_t size, bool scanned, void (*construct)(void*), size_t clearedBytes)
{
    ORVEL_GUARD(CurrentThreadAttached(),
                FormatString("A %s was made on a thread that is not attached to the script runtime", klass->fullName.c_str()), nullptr);
    const bool clearsAll = scanned || clearedBytes >= size;
    void* memory = scanned ? Gc::AllocateScanned(size) : clearsAll ? Gc::AllocateAtomic(size) : Gc::AllocateAtomicUncleared(size);
    if (memory == nullptr)
        return nullptr;
    if (!clearsAll)
    {
        // The usual prefix is an array's 32-byte header: a block that holds
        // it is cleared that far with fixed-size stores rather than a call.
        constexpr size_t kHeaderBytes = 32;
        if (clearedBytes <= kHeaderBytes && size >= kHeaderBytes)
            std::memset(memory, 0, kHeaderBytes);
        else
            std::memset(memory, 0, clearedBytes);
    }
    construct(memory);
    System::Object* object = static_cast<System::Object*>(memory);
    ObjectAccess::SetClass(object, klass);
    if (klass->finalizable)
        Gc::RegisterFinalizer(memory, FinalizeScriptObject);
    return object;
}

void ConstructBox(void* memory)
{
    ::new (memory) BoxedValue();
}

void ConstructPlainObject(void* memory)
{
    ::new (memory) PlainObject();
}

System::Object* NewObjectForScript(Class* klass, const std::type_info& cppType)
{
    if (klass == nullptr)
        ThrowUnregisteredType(cppType);
    if (!IsAllocatable(klass))
        ThrowInvalidOperationException("Cannot create an instance of %s: %s.", klass->fullName.c_str(), WhyNotAllocatable(klass));
    System::Object* exception = nullptr;
    if (!RunClassConstructor(klass, &exception))
        Raise(static_cast<System::Exception*>(exception));
    System::Object* object = klass->IsValueType() ? Durnex::BoxValue(klass, nullptr)
                                                  : AllocateObject(klass, static_cast<size_t>(klass->instanceSize), true, klass->construct);
    if (object == nullptr)
        ThrowOutOfMemoryException();
    return object;
}

System::Object* BoxForScript(Class* valueClass, const void* value)
{
    System::Object* box = Durnex::BoxValue(valueClass, value);
    if (box == nullptr && valueClass != nullptr && CurrentThreadAttached())
        ThrowOutOfMemoryException();
    return box;
}

const void* UnboxChecked(System::Object* box, Class* valueClass)
{
    if (box == nullptr)
        ThrowNullReferenceException();
    Class* boxClass = ObjectClass(box);
    const bool sameUnderlying = (boxClass->enumBase != nullptr && boxClass->enumBase == valueClass) ||
                                (valueClass != nullptr && valueClass->enumBase != nullptr && valueClass->enumBase == boxClass);
    if (valueClass == nullptr || !boxClass->IsValueType() || (boxClass != valueClass && !sameUnderlying))
        ThrowInvalidCastException();
    return reinterpret_cast<const char*>(box) + 16;
}

bool IsDestroyed(const System::Object* object)
{
    const Class* klass = ObjectClass(object);
    return klass != nullptr && klass->destroyedTest != nullptr && klass->destroyedTest(object);
}
} // namespace Detail

[[noreturn]] void ThrowUnregisteredType(const std::type_info& cppType)
{
    ThrowInvalidOperationException("The C++ type %s has no script class.", cppType.name());
}

bool RunClassConstructor(Class* klass, System::Object** exception)
{
    System::Object* local = nullptr;
    if (exception == nullptr)
        exception = &local;
    *exception = nullptr;
    if (klass == nullptr)
        return false;
    if (klass->initState.load(std::memory_order_acquire) == kClassInitDone)
        return true;
    std::lock_guard<std::recursive_mutex> lock(Detail::s_ClassInitMutex);
    return Detail::RunClassConstructorLocked(klass, exception);
}

System::Object* NewObject(Class* klass)
{
    if (klass == nullptr)
        return nullptr;
    ORVEL_GUARD(Detail::IsAllocatable(klass),
                FormatString("Cannot create an object of %s: %s", klass->fullName.c_str(), Detail::WhyNotAllocatable(klass)), nullptr);
    System::Object* exception = nullptr;
    if (!RunClassConstructor(klass, &exception))
        return nullptr;
    if (klass->IsValueType())
        return BoxValue(klass, nullptr);
    return Detail::AllocateObject(klass, static_cast<size_t>(klass->instanceSize), true, klass->construct);
}

void* AllocateOwnedData(size_t size)
{
    ORVEL_GUARD(Detail::CurrentThreadAttached(), "Owned data is made on a thread attached to the script runtime", nullptr);
    return Gc::AllocateAtomic(size);
}

bool IsOwnedData(const void* memory)
{
    return memory != nullptr && Gc::IsInitialized() && Gc::BlockStart(memory) == memory;
}

void RunDefaultConstructor(System::Object* object, System::Object** exception)
{
    if (exception != nullptr)
        *exception = nullptr;
    if (object == nullptr)
        return;
    Method* constructor = FindMethod(ObjectClass(object), ".ctor", 0, kSearchInstanceOnly);
    if (constructor != nullptr)
        Invoke(constructor, object, nullptr, exception);
}

System::Object* BoxValue(Class* valueClass, const void* value)
{
    ORVEL_GUARD(!(valueClass == nullptr || !valueClass->IsValueType() || valueClass->kind == kTypeVoid),
                FormatString("Cannot box a value of %s", valueClass != nullptr ? valueClass->fullName.c_str() : "a null class"), nullptr);
    const size_t size = static_cast<size_t>(valueClass->instanceSize);
    System::Object* box = Detail::AllocateObject(valueClass, size, !valueClass->pointerFree, Detail::ConstructBox);
    if (box != nullptr && value != nullptr)
        std::memcpy(reinterpret_cast<char*>(box) + 16, value, size - 16);
    return box;
}

void* UnboxData(System::Object* box)
{
    return box != nullptr ? reinterpret_cast<char*>(box) + 16 : nullptr;
}

bool IsInstance(const System::Object* object, const Class* klass)
{
    return object != nullptr && ClassDerivesFrom(ObjectClass(object), klass);
}

bool ObjectsEqual(const System::Object* a, const System::Object* b)
{
    if (a == b)
        return true;
    const bool aGone = a == nullptr || Detail::IsDestroyed(a);
    const bool bGone = b == nullptr || Detail::IsDestroyed(b);
    return aGone && bGone;
}

void SetDestroyedObjectTest(Class* klass, DestroyedObjectTest test)
{
    if (klass == nullptr)
        return;
    RuntimeState& runtime = Runtime();
    std::lock_guard<std::recursive_mutex> lock(runtime.registryMutex);
    const DestroyedObjectTest previous = klass->destroyedTest;
    // Subclasses that inherited the previous test follow the new one.
    for (Image* image : runtime.images)
    {
        for (Class* candidate : image->classes)
        {
            if (candidate != klass && candidate->destroyedTest == previous && ClassDerivesFrom(candidate, klass))
                candidate->destroyedTest = test;
        }
    }
    klass->destroyedTest = test;
}

// ---- Boxes ---------------------------------------------------------------
namespace Detail
{
namespace
{
std::string FormatPrimitive(const Class* klass, const uint8_t* data)
{
    auto read = [data](auto value) {
        std::memcpy(&value, data, sizeof(value));
        return value;
    };
    switch (klass->kind)
    {
        case kTypeBoolean: return read(uint8_t()) != 0 ? "True" : "False";
        case kTypeI1: return std::to_string(read(int8_t()));
        case kTypeU1: return std::to_string(read(uint8_t()));
        case kTypeI2: return std::to_string(read(int16_t()));
        case kTypeU2: return std::to_string(read(uint16_t()));
        case kTypeI4: return std::to_string(read(int32_t()));
        case kTypeU4: return std::to_string(read(uint32_t()));
        case kTypeI8: return std::to_string(read(int64_t()));
        case kTypeU8: return std::to_string(read(uint64_t()));
        case kTypeR4: return FormatSingle(read(float()), nullptr);
        case kTypeR8: return FormatDouble(read(double()), nullptr);
        case kTypeIntPtr: return std::to_string(read(intptr_t()));
        default: return klass->fullName;
    }
}

int64_t ReadInteger(const Class* primitive, const uint8_t* data)
{
    switch (primitive->kind)
    {
        case kTypeI1: return static_cast<int8_t>(data[0]);
        case kTypeBoolean:
        case kTypeU1: return data[0];
        case kTypeI2: { int16_t v; std::memcpy(&v, data, 2); return v; }
        case kTypeChar:
        case kTypeU2: { uint16_t v; std::memcpy(&v, data, 2); return v; }
        case kTypeI4: { int32_t v; std::memcpy(&v, data, 4); return v; }
        case kTypeU4: { uint32_t v; std::memcpy(&v, data, 4); return v; }
        default: { int64_t v; std::memcpy(&v, data, 8); return v; }
    }
}
} // namespace

Ref<System::String> BoxedValue::ToString()
{
    const Class* klass = ObjectClass(this);
    if (klass->category == ClassCategory::Enum)
    {
        // The name of the enumeration value when there is one.
        const int64_t value = ReadInteger(klass->enumBase, Data());
        for (const Field* field : klass->fields)
        {
            if ((field->flags & kFieldLiteral) != 0 && ReadInteger(klass->enumBase, static_cast<const uint8_t*>(field->staticAddress)) == value)
                return NewString(field->name.c_str());
        }
        return NewString(std::to_string(value).c_str());
    }
    if (klass->category == ClassCategory::Primitive && klass->kind == kTypeChar)
    {
        // The unit itself: a NUL or a lone surrogate has no UTF-8 text to go through.
        char16_t unit;
        std::memcpy(&unit, Data(), sizeof(unit));
        return NewStringUtf16(&unit, 1);
    }
    if (klass->category == ClassCategory::Primitive)
        return NewString(FormatPrimitive(klass, Data()).c_str());
    // A structure with a text form of its own gives that.
    if (klass->category == ClassCategory::ValueType)
    {
        if (const Method* method = FindMethod(klass, "ToString", 0, 0); method != nullptr && method->invoker != nullptr &&
                                                                          method->klass == klass)
        {
            System::Object* exception = nullptr;
            System::Object* text = Invoke(method, const_cast<uint8_t*>(Data()), nullptr, &exception);
            if (exception != nullptr)
                Raise(static_cast<System::Exception*>(exception));
            return Ref<System::String>(static_cast<System::String*>(text));
        }
    }
    return NewString(klass->fullName.c_str());
}

namespace
{
bool SameEnumName(const std::string& member, const std::string& text, bool ignoreCase)
{
    if (member.size() != text.size())
        return false;
    for (size_t i = 0; i < member.size(); ++i)
    {
        const unsigned char a = static_cast<unsigned char>(member[i]);
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (a != b && !(ignoreCase && a < 0x80 && b < 0x80 && std::tolower(a) == std::tolower(b)))
            return false;
    }
    return true;
}

bool ParseEnumInteger(const std::string& text, int64_t& value)
{
    const size_t digits = text[0] == '-' || text[0] == '+' ? 1 : 0;
    if (digits >= text.size() || !std::isdigit(static_cast<unsigned char>(text[digits])))
        return false;
    for (size_t i = digits; i < text.size(); ++i)
    {
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    }
    errno = 0;
    value = std::strtoll(text.c_str(), nullptr, 10);
    if (errno == ERANGE)
        ThrowOverflowException();
    return true;
}

// Whether the enumeration's underlying type holds the value: a number it
// cannot hold is an overflow, not a value cut down to its low bits.
bool FitsEnumBase(const Class* primitive, int64_t value)
{
    switch (primitive->kind)
    {
        case kTypeI1: return value >= INT8_MIN && value <= INT8_MAX;
        case kTypeBoolean:
        case kTypeU1: return value >= 0 && value <= UINT8_MAX;
        case kTypeI2: return value >= INT16_MIN && value <= INT16_MAX;
        case kTypeChar:
        case kTypeU2: return value >= 0 && value <= UINT16_MAX;
        case kTypeI4: return value >= INT32_MIN && value <= INT32_MAX;
        case kTypeU4: return value >= 0 && value <= static_cast<int64_t>(UINT32_MAX);
        case kTypeU8: return value >= 0;
        default: return true;
    }
}
} // namespace
} // namespace Detail

int64_t ParseEnumValue(const Class* enumClass, const System::String* text, bool ignoreCase)
{
    if (text == nullptr)
        ThrowArgumentNullException("value");
    if (enumClass == nullptr || enumClass->category != ClassCategory::Enum || enumClass->enumBase == nullptr)
        ThrowArgumentException("Type provided must be an Enum.");
    const std::string whole = StringToUtf8(text);
    const size_t begin = whole.find_first_not_of(" \t\n\r\v\f");
    if (begin == std::string::npos)
        ThrowArgumentException("Must specify valid information for parsing in the string.");
    const std::string trimmed = whole.substr(begin, whole.find_last_not_of(" \t\n\r\v\f") + 1 - begin);
    int64_t number = 0;
    if (Detail::ParseEnumInteger(trimmed, number))
    {
        if (!Detail::FitsEnumBase(enumClass->enumBase, number))
            ThrowOverflowException();
        return number;
    }
    for (const Field* field : enumClass->fields)
    {
        if ((field->flags & kFieldLiteral) != 0 && Detail::SameEnumName(field->name, trimmed, ignoreCase))
            return Detail::ReadInteger(enumClass->enumBase, static_cast<const uint8_t*>(field->staticAddress));
    }
    ThrowArgumentException("Requested value '%s' was not found.", trimmed.c_str());
}

namespace Detail
{
namespace
{
// A boxed float or double, read as a double; false for other boxes.
bool ReadFloatingPoint(const Class* klass, const uint8_t* data, double& value)
{
    if (klass->category != ClassCategory::Primitive || (klass->kind != kTypeR4 && klass->kind != kTypeR8))
        return false;
    if (klass->kind == kTypeR4)
    {
        float single;
        std::memcpy(&single, data, sizeof(single));
        value = single;
    }
    else
        std::memcpy(&value, data, sizeof(value));
    return true;
}
} // namespace

bool BoxedValue::Equals(System::Object* other)
{
    const Class* klass = ObjectClass(this);
    if (other == nullptr || ObjectClass(other) != klass)
        return false;
    const uint8_t* otherData = static_cast<BoxedValue*>(other)->Data();
    // Floating-point values compare as values: a NaN equals itself, zero
    // equals negative zero.
    double a, b;
    if (ReadFloatingPoint(klass, Data(), a) && ReadFloatingPoint(klass, otherData, b))
        return a == b || (a != a && b != b);
    return std::memcmp(Data(), otherData, static_cast<size_t>(klass->instanceSize - 16)) == 0;
}

int32_t BoxedValue::GetHashCode()
{
    const Class* klass = ObjectClass(this);
    // Values that compare equal hash alike: every NaN as one, negative zero as zero.
    if (double value; ReadFloatingPoint(klass, Data(), value))
    {
        const double canonical = value != value ? std::numeric_limits<double>::quiet_NaN() : value == 0.0 ? 0.0 : value;
        uint64_t bits;
        std::memcpy(&bits, &canonical, sizeof(bits));
        return static_cast<int32_t>(static_cast<uint32_t>(bits) ^ static_cast<uint32_t>(bits >> 32));
    }
    const size_t size = static_cast<size_t>(klass->instanceSize - 16);
    if (size <= 4)
    {
        uint32_t value = 0;
        std::memcpy(&value, Data(), size);
        return static_cast<int32_t>(value);
    }
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ Data()[i]) * 16777619u;
    return static_cast<int32_t>(hash);
}
} // namespace Detail
} // namespace Durnex

// ---- System.Object -------------------------------------------------------
namespace System
{
Durnex::Ref<String> Object::ToString()
{
    return Durnex::NewString(Durnex::ObjectClass(this)->fullName.c_str());
}

bool Object::Equals(Object* other)
{
    return this == other;
}

int32_t Object::GetHashCode()
{
    // Objects never move, so the address is a stable identity.
    const uint64_t address = reinterpret_cast<uintptr_t>(this) >> 4;
    return static_cast<int32_t>(static_cast<uint32_t>(address * 2654435761u));
}

Durnex::Ref<Type> Object::GetType()
{
    return Durnex::ClassTypeObject(Durnex::ObjectClass(this));
}
} // namespace System
