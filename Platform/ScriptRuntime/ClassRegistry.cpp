// Creating classes: the builders' back end, array classes and generic
// definitions. Every check that refuses a member logs why and carries on.
#include <cxxabi.h>
#include <cstdlib>
#include <cstring>
#include "Platform/ScriptRuntime/RuntimeInternals.h"
#include "Platform/ScriptRuntime/RuntimeState.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"

namespace Durnex
{
// Made on first use, so it is ready even for registrations that run during static initialization.
// It is never deleted, so code that runs at process exit can still use it.
RuntimeState& Runtime()
{
    static RuntimeState* s_State = new RuntimeState();
    return *s_State;
}

namespace
{
// The demangler returns memory from malloc, hence std::free, which also accepts the null of a
// failed call. Labels that are no mangled name, such as "interface", come back unchanged.
std::string ReadableCppName(const char* mangled)
{
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled != nullptr ? demangled : mangled;
    std::free(demangled);
    return name;
}

// Lets the error messages below name a class that may be the very thing that is missing.
const char* FullNameOf(const Class* klass)
{
    return klass != nullptr ? klass->fullName.c_str() : "(null)";
}

// Compares static against instance and then the parameters, but neither the names nor the return
// types. Comparing Type pointers is enough because each class holds exactly one by-value and one
// by-reference Type, so a parameter and its by-reference form differ.
bool SameSignature(const Method* a, const Method* b)
{
    if (a->params.size() != b->params.size() || (a->flags & kMethodStatic) != (b->flags & kMethodStatic))
        return false;
    for (size_t i = 0; i < a->params.size(); ++i)
    {
        if (a->params[i] != b->params[i])
            return false;
    }
    return true;
}

// Appends the usable attributes to `out` and logs and skips the others. A bad attribute never
// costs the member it is attached to, and the result is true in every case.
bool CheckAttributes(const char* owner, std::initializer_list<AttributeSpec> specs, std::vector<AttributeRecord>& out)
{
    for (const AttributeSpec& spec : specs)
    {
        if (spec.klass == nullptr || spec.instance == nullptr)
        {
            ErrorString(FormatString("An attribute of %s could not be made (its class is missing, abstract or failed to construct); it is ignored",
                                     owner));
            continue;
        }
        // Attribute objects live as long as the metadata.
        NewHandle(spec.instance);
        out.push_back(AttributeRecord{spec.klass, spec.instance});
    }
    return true;
}

// Only a starting value: SetGenericInstance replaces the kind later for instances of generic
// classes.
TypeKind KindForShape(Detail::ClassShape shape)
{
    switch (shape)
    {
        case Detail::ClassShape::ValueType:
        case Detail::ClassShape::Enum:
            return kTypeValueType;
        default:
            return kTypeClass;
    }
}

// Without a default label, compilers can warn when a new shape has no case here. The return behind
// the switch covers values outside the enumeration.
ClassCategory CategoryForShape(Detail::ClassShape shape)
{
    switch (shape)
    {
        case Detail::ClassShape::Reference: return ClassCategory::Reference;
        case Detail::ClassShape::ValueType: return ClassCategory::ValueType;
        case Detail::ClassShape::Enum: return ClassCategory::Enum;
        case Detail::ClassShape::Interface: return ClassCategory::Interface;
        case Detail::ClassShape::Static: return ClassCategory::Static;
        case Detail::ClassShape::GenericDefinition: return ClassCategory::GenericDefinition;
    }
    return ClassCategory::Reference;
}

// Fills in the parent the class shape implies, and checks the one given.
bool SettleParent(Class* klass)
{
    const CorlibClasses& corlib = Defaults();
    // The parents of these three categories are fixed. A value type given a different parent is
    // reported, but it gets the right one and is still registered.
    switch (klass->category)
    {
        case ClassCategory::ValueType:
            if (klass->parent != nullptr && klass->parent != corlib.valueType)
                ErrorString(FormatString("Value type %s cannot derive from %s", klass->fullName.c_str(), FullNameOf(klass->parent)));
            klass->parent = corlib.valueType;
            return true;
        case ClassCategory::Enum:
            klass->parent = corlib.enumClass;
            return true;
        case ClassCategory::Interface:
            klass->parent = nullptr;
            return true;
        default:
            break;
    }
    // The root object class itself keeps a null parent, and so do classes finished before the root
    // class is known.
    if (klass->parent == nullptr && klass != corlib.object && corlib.object != nullptr)
        klass->parent = corlib.object;
    Class* parent = klass->parent;
    if (parent == nullptr)
        return true;
    // FinishClass copies the parent's supertypes and CheckFields starts at its fieldsEnd, and both
    // are final only once the parent is built.
    ORVEL_GUARD(parent->built,
                FormatString("Class %s derives from %s, which is not registered yet", klass->fullName.c_str(),
                             parent->fullName.c_str()),
                false);
    ORVEL_GUARD(!(parent->category == ClassCategory::Interface || parent->IsValueType() ||
                  parent->category == ClassCategory::String || parent->category == ClassCategory::Array ||
                  parent->category == ClassCategory::GenericDefinition),
                FormatString("Class %s cannot derive from %s", klass->fullName.c_str(), parent->fullName.c_str()),
                false);
    ORVEL_GUARD((parent->flags & kClassSealed) == 0,
                FormatString("Class %s cannot derive from the sealed class %s", klass->fullName.c_str(),
                             parent->fullName.c_str()),
                false);
    // A C++ object is never smaller than its base. A class of 24 bytes under a parent of 40
    // therefore shows that the script parent is not the C++ base.
    ORVEL_GUARD(!(klass->category == ClassCategory::Reference && klass->instanceSize < parent->instanceSize),
                FormatString("Class %s is smaller than its parent %s: its C++ type does not derive from the parent's",
                             klass->fullName.c_str(), parent->fullName.c_str()),
                false);
    return true;
}

// Keeps the instance fields that sit where their C++ members say: in
// declaration order, after the parent's fields, inside the object.
void CheckFields(Class* klass)
{
    // A reference class begins where its parent's fields end. Everything else begins at byte 16,
    // behind the object header, which boxed value types have too.
    const int32_t dataStart = klass->category == ClassCategory::Reference && klass->parent != nullptr ? klass->parent->fieldsEnd : 16;
    int32_t end = dataStart;
    std::vector<Field*> kept;
    for (Field* field : klass->fields)
    {
        const int32_t expected = ClassArrayElementSize(field->type->klass);
        // A field whose type is the enumeration itself, as its constants have, would be measured
        // against a class that is still being finished, so the size check is skipped for it.
        const bool selfEnum = field->type->klass == klass && klass->category == ClassCategory::Enum;
        if (!selfEnum && expected != field->size)
        {
            ErrorString(FormatString("Field '%s' of class %s: its C++ type has %d bytes but %s has %d; the field is ignored",
                                     field->name.c_str(), klass->fullName.c_str(), field->size, field->type->klass->fullName.c_str(), expected));
            delete field; // a field left out is not the class's to free later
            continue;
        }
        // Static fields have offset -1 and no place in the instance, so they must be kept before
        // the offset checks, which would refuse them.
        if ((field->flags & kFieldStatic) != 0)
        {
            kept.push_back(field);
            continue;
        }
        if (klass->category == ClassCategory::Interface || klass->category == ClassCategory::Static)
        {
            ErrorString(FormatString("Class %s has no instances; its instance field '%s' is ignored", klass->fullName.c_str(), field->name.c_str()));
            delete field; // a field left out is not the class's to free later
            continue;
        }
        // If the parent's fields end at byte 24, a field at byte 16 is one the C++ type inherited,
        // not one of its own.
        if (field->offset < dataStart)
        {
            ErrorString(FormatString("Field '%s' at byte %d belongs to a base of class %s; the field is ignored", field->name.c_str(),
                                     field->offset, klass->fullName.c_str()));
            delete field; // a field left out is not the class's to free later
            continue;
        }
        // Gaps are fine but overlaps are not. After a one-byte field at 16 the end is 17, so a
        // four-byte field at 20 is kept and moves the end to 24; another field at 20 would then be
        // refused.
        if (field->offset < end)
        {
            ErrorString(FormatString("Field '%s' of class %s is not in declaration order (byte %d, previous field ends at %d); the field is ignored",
                                     field->name.c_str(), klass->fullName.c_str(), field->offset, end));
            delete field; // a field left out is not the class's to free later
            continue;
        }
        if (field->offset + field->size > klass->instanceSize)
        {
            ErrorString(FormatString("Field '%s' of class %s lies outside the object; the field is ignored", field->name.c_str(), klass->fullName.c_str()));
            delete field; // a field left out is not the class's to free later
            continue;
        }
        // Only kept instance fields move the end, so a refused field does not cause the ones
        // behind it to be refused as well.
        end = field->offset + field->size;
        kept.push_back(field);
    }
    klass->fields.swap(kept);
    // With no instance fields this equals the start, so a subclass continues where the grandparent
    // stopped. It is not the object's size, because C++ may put a subclass's members into the
    // padding at the end of its base.
    klass->fieldsEnd = end;
}

// Keeps the valid methods in registration order. The first of two equal ones wins, and refused
// methods are deleted here because the class will no longer hold them.
void CheckMethods(Class* klass)
{
    std::vector<Method*> kept;
    for (Method* method : klass->methods)
    {
        bool duplicate = false;
        for (Method* other : kept)
        {
            // A generic definition and an ordinary method may share name and parameters; only two
            // of the same sort count as duplicates.
            if (other->name == method->name && other->genericDefinition == method->genericDefinition && SameSignature(other, method))
                duplicate = true;
        }
        if (duplicate)
        {
            ErrorString(FormatString("Method %s::%s is registered twice with one signature; the second is ignored", klass->fullName.c_str(),
                                     method->name.c_str()));
            delete method;
            continue;
        }
        if (method->name == ".cctor")
        {
            if ((method->flags & kMethodStatic) == 0 || !method->params.empty())
            {
                ErrorString(FormatString("The static constructor of %s must be a static function without parameters", klass->fullName.c_str()));
                delete method;
                continue;
            }
            // Remembered apart from the list as well, so the static constructor can be found
            // without a search by name.
            klass->classConstructor = method;
        }
        if (method->name == ".ctor" && (method->flags & kMethodStatic) != 0)
        {
            ErrorString(FormatString("The constructor of %s must be a member function", klass->fullName.c_str()));
            delete method;
            continue;
        }
        // True for instance methods of reference classes that have an invoker. It is worked out
        // here because the flags and the category no longer change after this point.
        method->directInstanceCall = method->invoker != nullptr && (method->flags & kMethodStatic) == 0 && !klass->IsValueType();
        kept.push_back(method);
    }
    klass->methods.swap(kept);
}

// Only warns, and the class is registered all the same. Abstract classes are left out, since they
// may leave methods to their subclasses. The lookup giving back the interface's own method means
// that the class has none to put in its place.
void WarnUnimplementedInterfaces(Class* klass)
{
    if (klass->category != ClassCategory::Reference || (klass->flags & kClassAbstract) != 0)
        return;
    for (Class* iface : klass->interfaces)
    {
        for (Method* method : iface->methods)
        {
            if (ClassVirtualMethod(klass, method) == method)
                WarningString(FormatString("Class %s does not implement %s::%s", klass->fullName.c_str(), iface->fullName.c_str(), method->name.c_str()));
        }
    }
}

// Where references sit in an instance, and whether a value type has none.
void ComputeReferenceLayout(Class* klass)
{
    const bool value = klass->IsValueType();
    // Field offsets count from the start of the object, header included. For a reference at offset
    // 24 a class records 24, while a value type records 8, its place within the bare data.
    const int32_t base = value ? 16 : 0; // value types: offsets into the unboxed data
    // The parent was finished earlier, so its list is complete and already holds what it inherited
    // itself.
    if (!value && klass->parent != nullptr)
        klass->referenceOffsets = klass->parent->referenceOffsets;
    int32_t coveredBytes = 0;
    for (const Field* field : klass->fields)
    {
        if ((field->flags & kFieldStatic) != 0)
            continue;
        const Class* fieldClass = field->type->klass;
        const int32_t offset = field->offset - base;
        if (fieldClass->IsReferenceType())
            klass->referenceOffsets.push_back(offset);
        else
        {
            // References inside an embedded value type are moved to the place of the field: a
            // struct at offset 32 with a reference at 8 adds 40.
            for (int32_t nested : fieldClass->referenceOffsets)
                klass->referenceOffsets.push_back(offset + nested);
            // The large negative number keeps the total below the data size whatever fields
            // follow, so the type cannot come out as pointer-free.
            if (fieldClass->category == ClassCategory::ValueType && !fieldClass->pointerFree)
                coveredBytes = -1000000; // unknown contents
        }
        coveredBytes += field->size;
    }
    // Pointer-free needs more than an empty list: the fields must account for every byte. A
    // one-byte field at 16 and a four-byte field at 20 cover 5 of 8 bytes, and a padding gap looks
    // just like a C++ member that was not registered, so such a type does not qualify.
    if (klass->category == ClassCategory::ValueType)
        klass->pointerFree = klass->referenceOffsets.empty() && coveredBytes == klass->instanceSize - 16;
    else if (klass->category == ClassCategory::Enum || klass->category == ClassCategory::Primitive)
        klass->pointerFree = true;
}
} // namespace

namespace Detail
{
// The acquire load pairs with the store at the end of FinishClass: a thread that sees true also
// sees everything written to the class before it.
bool ClassIsBuilt(const Class* klass)
{
    return klass->built.load(std::memory_order_acquire);
}

// Makes a class that its image does not list until FinishClass accepts it. On a missing image or
// name the result is null, and the functions below that take the class accept null, so a builder's
// chain of calls can run on to its end.
Class* BeginClass(Image* image, const char* nameSpace, const char* name, ClassShape shape, int32_t instanceSize,
                  void (*construct)(void*), bool finalizable, const char* cppTypeName, std::atomic<Class*>* slot)
{
    ORVEL_GUARD(!(image == nullptr || name == nullptr || name[0] == '\0'),
                "A script class needs an image and a name; it is not registered", nullptr);
    Class* klass = new Class();
    Detail::NoteMetadataChange();
    klass->name = name;
    klass->nameSpace = nameSpace != nullptr ? nameSpace : "";
    klass->fullName = klass->nameSpace.empty() ? klass->name : klass->nameSpace + "." + klass->name;
    klass->image = image;
    klass->category = CategoryForShape(shape);
    klass->kind = KindForShape(shape);
    klass->instanceSize = instanceSize;
    klass->construct = construct;
    klass->finalizable = finalizable;
    klass->cppTypeName = ReadableCppName(cppTypeName);
    klass->flags = kClassPublic;
    if (shape == ClassShape::Interface)
        klass->flags |= kClassInterface | kClassAbstract;
    if (shape == ClassShape::Static)
        klass->flags |= kClassAbstract | kClassSealed;
    if (shape == ClassShape::ValueType || shape == ClassShape::Enum)
        klass->flags |= kClassSealed;
    // Each Type holds a copy of the kind, so whoever changes the kind later must update these two
    // as well.
    klass->byvalType = Type{klass->kind, false, klass};
    klass->byrefType = Type{klass->kind, true, klass};
    // The first class registered for a C++ type keeps its slot.
    Class* expected = nullptr;
    // The exchange succeeds only on an empty slot. A class that comes second keeps a null cppSlot,
    // so refusing it later cannot clear the slot of the first.
    if (slot != nullptr && slot->compare_exchange_strong(expected, klass, std::memory_order_acq_rel))
    {
        klass->cppSlot = slot;
        std::lock_guard<std::recursive_mutex> lock(Runtime().registryMutex);
        Runtime().boundSlots.push_back(slot);
    }
    return klass;
}

// Only stores the parent; SettleParent judges it when the class is finished. Null is refused with
// a message here, because left alone it would later quietly turn into the root object class.
void SetParent(Class* klass, Class* parent)
{
    if (klass == nullptr)
        return;
    ORVEL_GUARD(parent != nullptr, FormatString("The parent of class %s is not registered", klass->fullName.c_str()));
    klass->parent = parent;
    Detail::NoteMetadataChange();
}

void AddClassFlags(Class* klass, uint32_t flags)
{
    if (klass != nullptr)
        klass->flags |= flags;
}

// Clears the flag that BeginClass took from the C++ type. FinishClass can still set it again from
// a finalizable parent, if the class has no construct function or shares the parent's.
void SetFinalizedOnRequest(Class* klass)
{
    if (klass != nullptr)
        klass->finalizable = false;
}

// The interface must be built already, since its list of methods is read when the implementing
// class is finished.
void AddInterface(Class* klass, Class* interfaceClass)
{
    if (klass == nullptr)
        return;
    ORVEL_GUARD(!(interfaceClass == nullptr || interfaceClass->category != ClassCategory::Interface || !interfaceClass->built),
                FormatString("Class %s implements %s, which is not a registered interface", klass->fullName.c_str(), FullNameOf(interfaceClass)));
    klass->interfaces.push_back(interfaceClass);
}

void AddClassAttribute(Class* klass, const AttributeSpec& attribute)
{
    if (klass != nullptr)
        CheckAttributes(klass->fullName.c_str(), {attribute}, klass->attributes);
}

// The range test relies on the integer kinds lying next to each other from kTypeI1 to kTypeU8.
// After a refusal enumBase stays null, and FinishClass then refuses the enumeration.
void SetEnumBase(Class* klass, Class* underlying)
{
    if (klass == nullptr)
        return;
    ORVEL_GUARD(!(underlying == nullptr || underlying->category != ClassCategory::Primitive || underlying->kind < kTypeI1 || underlying->kind > kTypeU8),
                FormatString("Enumeration %s needs an integer underlying type", klass->fullName.c_str()));
    klass->enumBase = underlying;
}

void SetGenericParameterCount(Class* klass, int32_t count)
{
    if (klass != nullptr)
        klass->genericParameterCount = count;
}

// Ties a closed class such as a list of one element type to its definition. FinishClass then files
// it under the definition and not under its name in the image.
void SetGenericInstance(Class* klass, Class* definition, std::initializer_list<Class*> arguments)
{
    if (klass == nullptr)
        return;
    ORVEL_GUARD(
        !(definition == nullptr || definition->category != ClassCategory::GenericDefinition ||
          static_cast<int32_t>(arguments.size()) != definition->genericParameterCount),
        FormatString("Class %s is not a valid instance of %s", klass->fullName.c_str(), FullNameOf(definition)));
    // All arguments are checked before anything is stored, so a refusal leaves the class without a
    // half-filled generic description.
    for (Class* argument : arguments)
    {
        ORVEL_GUARD(argument != nullptr,
                    FormatString("A type argument of %s is not registered", klass->fullName.c_str()));
    }
    klass->genericDefinition = definition;
    klass->genericArguments.assign(arguments.begin(), arguments.end());
    // The kind is set in three places because both Type members carry their own copy.
    klass->kind = kTypeGenericInst;
    klass->byvalType.kind = kTypeGenericInst;
    klass->byrefType.kind = kTypeGenericInst;
}

void AddField(Class* klass, const char* name, Class* fieldClass, const char* cppTypeName, uint16_t flags, int32_t offset,
              int32_t size, void* staticAddress, const MemberOptions& options)
{
    if (klass == nullptr)
        return;
    ORVEL_GUARD(!(name == nullptr || name[0] == '\0'),
                FormatString("A field of class %s has no name; it is ignored", klass->fullName.c_str()));
    // A null class means that the field's C++ type was never registered. The readable C++ name in
    // the message tells the maintainer which type to register.
    if (fieldClass == nullptr)
    {
        ErrorString(FormatString("Field '%s' of class %s has the C++ type %s, which has no script class; the field is ignored", name,
                                 klass->fullName.c_str(), ReadableCppName(cppTypeName).c_str()));
        return;
    }
    for (const Field* other : klass->fields)
    {
        ORVEL_GUARD(other->name != name,
                    FormatString("Field '%s' of class %s is registered twice; the second is ignored", name, klass->fullName.c_str()));
    }
    Field* field = new Field();
    field->name = name;
    // Points into the field's class and makes no new Type, so two fields of the same class share
    // one pointer.
    field->type = &fieldClass->byvalType;
    // A field without access bits becomes public: flags with only the static bit end up as static
    // and public.
    field->flags = (flags & kFieldAccessMask) == 0 ? static_cast<uint16_t>(flags | kFieldPublic) : flags;
    // The offset -1 marks a field that lives at staticAddress and not inside the object.
    field->offset = (flags & kFieldStatic) != 0 ? -1 : offset;
    field->staticAddress = staticAddress;
    field->size = size;
    field->parent = klass;
    CheckAttributes(klass->fullName.c_str(), options.attributes, field->attributes);
    klass->fields.push_back(field);
}

// A single unknown type in the signature drops the whole method, as a method with a missing
// parameter could not be called correctly. The duplicate check waits for CheckMethods, when the
// full signatures are there.
void AddMethod(Class* klass, const char* name, uint16_t flags, const ParamSpec& returnSpec, const ParamSpec* params,
               int32_t count, Invoker invoker, bool genericDefinition, const MemberOptions& options)
{
    if (klass == nullptr)
        return;
    ORVEL_GUARD(!(name == nullptr || name[0] == '\0'),
                FormatString("A method of class %s has no name; it is ignored", klass->fullName.c_str()));
    if (returnSpec.klass == nullptr)
    {
        ErrorString(FormatString("Method %s::%s returns the C++ type %s, which has no script class; the method is ignored",
                                 klass->fullName.c_str(), name, ReadableCppName(returnSpec.cppTypeName).c_str()));
        return;
    }
    Method* method = new Method();
    for (int32_t i = 0; i < count; ++i)
    {
        if (params[i].klass == nullptr)
        {
            ErrorString(FormatString("Parameter %d of method %s::%s has the C++ type %s, which has no script class; the method is ignored", i,
                                     klass->fullName.c_str(), name, ReadableCppName(params[i].cppTypeName).c_str()));
            // The class does not hold the method yet, so it has to be freed here.
            delete method;
            return;
        }
        // Takes one of the two Type members of the parameter's class, which is what lets
        // SameSignature compare by pointer.
        method->params.push_back(params[i].byRef ? &params[i].klass->byrefType : &params[i].klass->byvalType);
    }
    method->name = name;
    method->klass = klass;
    method->flags = flags;
    method->returnType = &returnSpec.klass->byvalType;
    method->invoker = invoker;
    method->genericDefinition = genericDefinition;
    CheckAttributes(klass->fullName.c_str(), options.attributes, method->attributes);
    klass->methods.push_back(method);
    Detail::NoteMetadataChange();
}

namespace
{
// Gives the C++ slot back if it still holds this class, so that lookups by C++ type do not find
// one that was never finished. The null result lets callers refuse and return in one statement.
Class* Refuse(Class* klass)
{
    if (klass->cppSlot != nullptr)
    {
        Class* expected = klass;
        klass->cppSlot->compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
    }
    return nullptr;
}
} // namespace

// Checks the collected description, completes it and publishes the class. The lock is held from
// the name check to the insertion, so two threads registering the same name cannot both succeed. A
// second call for a built class just returns it.
Class* FinishClass(Class* klass)
{
    if (klass == nullptr)
        return nullptr;
    RuntimeState& runtime = Runtime();
    std::lock_guard<std::recursive_mutex> lock(runtime.registryMutex);
    if (klass->built)
        return klass;
    Image* image = klass->image;
    // Generic instances skip the name check, because they are kept in their definition's list and
    // not in the image's table.
    if (klass->genericDefinition == nullptr)
    {
        auto existing = image->classesByFullName.find(klass->fullName);
        if (existing != image->classesByFullName.end())
        {
            ErrorString(FormatString("Class %s is already registered in %s; the second registration is ignored", klass->fullName.c_str(),
                                     image->name.c_str()));
            Refuse(klass);
            // The caller gets the class registered first and not null, so its code goes on with a
            // usable class.
            return existing->second;
        }
    }
    if (klass->category == ClassCategory::Enum && klass->enumBase == nullptr)
        return Refuse(klass);
    if (!SettleParent(klass))
        return Refuse(klass);

    if (klass->parent != nullptr)
    {
        // The list runs from the root down to the class itself. For B deriving from A it is {root,
        // A, B}, so an ancestor sits at the index that equals its depth.
        klass->supertypes = klass->parent->supertypes;
        if (klass->destroyedTest == nullptr)
            klass->destroyedTest = klass->parent->destroyedTest;
        // A class without a construct function of its own builds the parent's C++ object, so it
        // needs finalizing whenever the parent does.
        if (klass->construct == klass->parent->construct || klass->construct == nullptr)
            klass->finalizable = klass->finalizable || klass->parent->finalizable;
    }
    klass->supertypes.push_back(klass);

    if (klass->category == ClassCategory::Enum)
    {
        // The instance field that holds an enumeration's value.
        Field* value = new Field();
        value->name = "value__";
        value->type = &klass->enumBase->byvalType;
        value->flags = kFieldPublic | kFieldSpecialName | kFieldRTSpecialName;
        // The value follows the 16-byte header and fills the rest: an instance size of 20 leaves 4
        // bytes. CheckFields compares this with the size of enumBase and so notices a wrong
        // underlying type.
        value->offset = 16;
        value->size = klass->instanceSize - 16;
        value->parent = klass;
        klass->fields.insert(klass->fields.begin(), value);
    }
    // The order matters. The layout must not include fields that CheckFields refuses, and the
    // interface check should see only the methods that CheckMethods kept.
    CheckFields(klass);
    CheckMethods(klass);
    ComputeReferenceLayout(klass);
    WarnUnimplementedInterfaces(klass);

    // Rebuilt because the kind may have changed since BeginClass filled these in.
    klass->byvalType = Type{klass->kind, false, klass};
    klass->byrefType = Type{klass->kind, true, klass};
    if (klass->genericDefinition != nullptr)
        klass->genericDefinition->genericInstances.push_back(klass);
    else
    {
        image->classes.push_back(klass);
        image->classesByFullName[klass->fullName] = klass;
    }
    // Set after the class is complete and filed, since other threads take a true value as leave to
    // read it without the lock.
    klass->built = true;
    // Its parent is settled only now.
    Detail::NoteMetadataChange();
    return klass;
}

// Copies the constant to the heap, so its address stays valid after the caller's value is gone.
// The list in the runtime state keeps track of the copies.
void* KeepEnumValue(const void* value, size_t size)
{
    void* stored = std::malloc(size);
    std::memcpy(stored, value, size);
    std::lock_guard<std::recursive_mutex> lock(Runtime().registryMutex);
    Runtime().keptValues.push_back(stored);
    return stored;
}

// Connects a C++ element type with an array class that may already exist, made with the general
// construct function of the base array class.
bool BindArrayCppType(Class* arrayClass, size_t elementSize, void (*construct)(void*), std::atomic<Class*>* slot)
{
    std::lock_guard<std::recursive_mutex> lock(Runtime().registryMutex);
    // Typed access steps through the elements by the C++ size, so a 4-byte C++ type over 8-byte
    // script elements would read the wrong places.
    ORVEL_GUARD(arrayClass->elementSize == static_cast<int32_t>(elementSize),
                FormatString("The C++ element type of %s has %d bytes, the script elements %d",
                             arrayClass->fullName.c_str(), static_cast<int>(elementSize), arrayClass->elementSize),
                false);
    // The first C++ type to arrive decides how the array object is constructed. Later types of the
    // same size only get their slot filled.
    if (!arrayClass->elementCppBound)
    {
        arrayClass->construct = construct;
        arrayClass->arrayVtable = ArrayVtableOf(construct);
        arrayClass->elementCppBound = true;
    }
    // The exchange returns the old content, so a slot enters the list only on its first binding
    // and is not listed twice.
    if (slot->exchange(arrayClass, std::memory_order_acq_rel) == nullptr)
        Runtime().boundSlots.push_back(slot);
    return true;
}
} // namespace Detail

// Runs the default constructor at once. If it throws, the class is kept but the instance is null,
// which CheckAttributes later reports with the name of the owner.
AttributeSpec Attr(Class* attributeClass)
{
    if (attributeClass == nullptr)
        return AttributeSpec{};
    System::Object* exception = nullptr;
    System::Object* instance = NewObject(attributeClass);
    RunDefaultConstructor(instance, &exception);
    return AttributeSpec{attributeClass, exception == nullptr ? instance : nullptr};
}

// An interface has no C++ object behind it, hence no construct function and no slot. The 16 bytes
// are the bare object header.
InterfaceBuilder::InterfaceBuilder(Image* image, const char* nameSpace, const char* name)
    : m_Class(Detail::BeginClass(image, nameSpace, name, Detail::ClassShape::Interface, 16, nullptr, false, "interface", nullptr))
{
}

InterfaceBuilder& InterfaceBuilder::Extends(Class* interfaceClass)
{
    Detail::AddInterface(m_Class, interfaceClass);
    return *this;
}

InterfaceBuilder& InterfaceBuilder::Attribute(const AttributeSpec& attribute)
{
    Detail::AddClassAttribute(m_Class, attribute);
    return *this;
}

// May return a class registered earlier under the same full name, or null when the registration
// was refused.
Class* InterfaceBuilder::Build()
{
    return Detail::FinishClass(m_Class);
}

// The definition itself is never instantiated. The parameter count matters because
// SetGenericInstance accepts only instances with exactly that many type arguments.
Class* DefineGenericClass(Image* image, const char* nameSpace, const char* name, int32_t parameterCount, uint32_t flags)
{
    Class* klass =
        Detail::BeginClass(image, nameSpace, name, Detail::ClassShape::GenericDefinition, 16, nullptr, false, "generic definition", nullptr);
    Detail::SetGenericParameterCount(klass, parameterCount);
    Detail::AddClassFlags(klass, flags);
    return Detail::FinishClass(klass);
}

Class* ArrayClass(Class* elementClass, int32_t rank)
{
    // The common one-dimensional case is answered without the lock. The acquire load pairs with
    // the release store at the end, so the class found here is complete.
    if (elementClass != nullptr && rank == 1)
        if (Class* known = elementClass->vectorClass.load(std::memory_order_acquire))
            return known;
    ORVEL_GUARD(!(elementClass == nullptr || rank < 1 || rank > 32),
                "ArrayClass needs an element class and a rank of 1 to 32", nullptr);
    // A size of zero or less means that the class cannot be stored in an array; the guard below
    // turns that into a null result.
    const int32_t elementSize = ClassArrayElementSize(elementClass);
    ORVEL_GUARD(elementSize > 0,
                FormatString("%s cannot be an array element type", elementClass->fullName.c_str()), nullptr);
    RuntimeState& runtime = Runtime();
    std::lock_guard<std::recursive_mutex> lock(runtime.registryMutex);
    // Looked up again under the lock, as another thread may have made the class in the meantime.
    // There is one array class per element class and rank, so array types can be compared by
    // pointer.
    auto found = elementClass->arrayClasses.find(rank);
    if (found != elementClass->arrayClasses.end())
        return found->second;
    // One comma fewer than the rank: rank 1 gives "[]" and rank 3 gives "[,,]".
    std::string suffix = "[" + std::string(static_cast<size_t>(rank - 1), ',') + "]";
    Class* klass = new Class();
    Detail::NoteMetadataChange();
    klass->name = elementClass->name + suffix;
    klass->nameSpace = elementClass->nameSpace;
    klass->fullName = elementClass->fullName + suffix;
    klass->image = elementClass->image;
    klass->parent = Defaults().array;
    klass->flags = kClassPublic | kClassSealed | kClassSerializable;
    klass->category = ClassCategory::Array;
    klass->kind = rank == 1 ? kTypeSzArray : kTypeArray;
    klass->instanceSize = System::Array::kElementsOffset;
    // Arrays start with the construct function of the base array class, if that class exists yet.
    // BindArrayCppType replaces it once the C++ element type is known.
    klass->construct = Defaults().array != nullptr ? Defaults().array->construct : nullptr;
    klass->arrayVtable = klass->construct != nullptr ? Detail::ArrayVtableOf(klass->construct) : nullptr;
    klass->elementClass = elementClass;
    klass->rank = rank;
    klass->elementSize = elementSize;
    klass->cppTypeName = "array";
    if (klass->parent != nullptr)
        klass->supertypes = klass->parent->supertypes;
    klass->supertypes.push_back(klass);
    klass->byvalType = Type{klass->kind, false, klass};
    klass->byrefType = Type{klass->kind, true, klass};
    // Array classes do not pass through FinishClass, as they have no members of their own to
    // check. They are found through their element class and are not added to the image's list.
    klass->built = true;
    elementClass->arrayClasses[rank] = klass;
    // Stored last, because from this moment other threads can pick up the class without taking the
    // lock.
    if (rank == 1)
        elementClass->vectorClass.store(klass, std::memory_order_release);
    return klass;
}
} // namespace Durnex
