#pragma once
// Private: the records behind the runtime's metadata handles.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>
#include "Platform/ScriptRuntime/ScriptTypes.h"

namespace Durnex
{
struct AttributeRecord
{
    Class* klass;
    System::Object* instance; // kept alive by a handle for the whole process
};

struct Type
{
    TypeKind kind;
    bool byRef;
    Class* klass;
};

struct Field
{
    std::string name;
    Type* type = nullptr;
    uint16_t flags = 0;
    int32_t offset = -1;          // instance fields
    void* staticAddress = nullptr; // static fields
    int32_t size = 0;
    Class* parent = nullptr;
    std::vector<AttributeRecord> attributes;
};

struct Method
{
    std::string name;
    Class* klass = nullptr;
    uint16_t flags = 0;
    std::vector<Type*> params;
    Type* returnType = nullptr;
    Invoker invoker = nullptr;
    // An instance method of a reference class with code: Invoke's fast path.
    bool directInstanceCall = false;
    bool genericDefinition = false;
    std::vector<AttributeRecord> attributes;
};

enum class ClassCategory : uint8_t
{
    Reference,     // script classes, exceptions, delegates ...
    ValueType,     // structures
    Enum,
    Primitive,     // Boolean, Int32 ... IntPtr (value types with a kind of their own)
    String,
    Array,
    Interface,
    GenericParameter,
    GenericDefinition,
    Static,        // classes with static members only
};

enum ClassInitState : int
{
    kClassInitNotRun = 0,
    kClassInitRunning = 1,
    kClassInitDone = 2,
    kClassInitFailed = 3,
};

struct Class
{
    std::string name;
    std::string nameSpace;
    std::string fullName; // "Namespace.Name" or "Name"
    Image* image = nullptr;
    Class* parent = nullptr;
    uint32_t flags = 0;
    ClassCategory category = ClassCategory::Reference;
    TypeKind kind = kTypeClass;
    int32_t instanceSize = 16;
    // End of the last registered instance field (inherited ones included).
    // C++ places a subclass's members in its base's tail padding, so this,
    // not the base's size, is where a subclass's fields may begin.
    int32_t fieldsEnd = 16;
    // Set last, once the class is complete. The class builder binds the C++
    // type's slot when a registration begins (the class's own members may
    // name it), so a thread reading the slot may meet a class not yet built.
    std::atomic<bool> built{false};
    std::string cppTypeName; // for messages
    std::atomic<Class*>* cppSlot = nullptr; // the C++ type's class slot, bound while building

    Type byvalType{};
    Type byrefType{};

    std::vector<Field*> fields;
    std::vector<Method*> methods;
    std::vector<Class*> interfaces;
    std::vector<AttributeRecord> attributes;

    // Ancestors indexed by depth (supertypes[depth] == this).
    std::vector<Class*> supertypes;

    // Allocation.
    void (*construct)(void* memory) = nullptr;
    // Array classes: the vtable word `construct` writes, so a small array gets
    // its whole header in four stores rather than a call (null: construct it).
    const void* arrayVtable = nullptr;
    bool finalizable = false;
    DestroyedObjectTest destroyedTest = nullptr;

    // Static constructor.
    Method* classConstructor = nullptr;
    std::atomic<int> initState{kClassInitNotRun};
    uint32_t initError = 0; // handle of the exception a failed static constructor raised

    // Arrays.
    Class* elementClass = nullptr;
    int32_t rank = 0;
    int32_t elementSize = 0;
    bool elementCppBound = false;
    // One-dimensional array classes whose elements were found to hold no
    // references: the check of the small-array path, made once. Only ever
    // set (an element class's layout, once made, stays).
    std::atomic<bool> elementsPointerFree{false};

    // Enumerations: the underlying primitive class.
    Class* enumBase = nullptr;

    // Generics.
    Class* genericDefinition = nullptr;
    std::vector<Class*> genericArguments;
    int32_t genericParameterCount = 0;
    std::vector<Class*> genericInstances; // of a definition

    // Reflection.
    std::atomic<System::Type*> typeObject{nullptr};

    // Offsets of reference slots in an instance (value types: in the unboxed
    // data), inherited ones and those inside nested structures included.
    std::vector<int32_t> referenceOffsets;
    // Value types whose data holds no references (all of it covered by
    // registered non-reference fields): arrays and boxes of them are not scanned.
    bool pointerFree = false;

    std::map<int32_t, Class*> arrayClasses; // by rank, guarded by the registry lock
    // The one-dimensional array class once made (it is also in arrayClasses):
    // every new script array asks for it, and reads it here without the lock.
    std::atomic<Class*> vectorClass{nullptr};

    bool IsReferenceType() const
    {
        return category == ClassCategory::Reference || category == ClassCategory::String || category == ClassCategory::Array ||
               category == ClassCategory::Interface;
    }
    bool IsValueType() const
    {
        return category == ClassCategory::ValueType || category == ClassCategory::Enum || category == ClassCategory::Primitive;
    }
    int32_t Depth() const { return static_cast<int32_t>(supertypes.size()) - 1; }
};

struct Assembly
{
    Image* image = nullptr;
};

struct Image
{
    std::string name;         // "OrvelEngine.dll"
    std::string assemblyName; // "OrvelEngine"
    void (*registration)(Image*) = nullptr;
    bool opened = false;
    bool registering = false;
    std::vector<Class*> classes;
    std::unordered_map<std::string, Class*> classesByFullName;
    Assembly assembly;
};

struct Domain
{
    std::string name;
};
} // namespace Durnex
