// Generic instances made at run time from a definition's shared form.
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/RuntimeState.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Platform/ScriptRuntime/ScriptGenerics.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"

namespace Durnex
{
namespace
{
Class* Placeholder()
{
    return ClassOf<SharedReference>();
}

// An empty argument list gives false, so a class that is not generic never passes for a shared
// form.
bool AllArgumentsAre(const Class* klass, const Class* argument)
{
    for (const Class* each : klass->genericArguments)
    {
        if (each != argument)
            return false;
    }
    return !klass->genericArguments.empty();
}

// Matches by pointer, argument by argument in order. It walks a list that MakeFromShared appends
// to, so the caller must hold registryMutex.
Class* RegisteredInstance(const Class* definition, const std::vector<Class*>& arguments)
{
    for (Class* instance : definition->genericInstances)
    {
        if (instance->genericArguments == arguments)
            return instance;
    }
    return nullptr;
}

// The shared form's type with the placeholder replaced.
Type* Substitute(Type* type, Class* argument)
{
    if (type == nullptr || type->klass != Placeholder())
        return type;
    // The result points into the argument's own Class, so equal types keep equal addresses;
    // FindConstructor compares parameters by that address.
    return type->byRef ? &argument->byrefType : &argument->byvalType;
}

Class* MakeFromShared(Class* shared, Class* definition, const std::vector<Class*>& arguments);

// Gives the parent the new instance derives from. A parent that is itself a shared form is swapped
// for its instance over `argument`, made on demand through MakeGenericClass; any other parent is
// used as it stands. Null for a non-null `sharedParent` means that instance could not be made.
Class* ParentFor(Class* sharedParent, Class* argument)
{
    if (sharedParent == nullptr || sharedParent->genericDefinition == nullptr || !AllArgumentsAre(sharedParent, Placeholder()))
        return sharedParent;
    std::vector<Class*> arguments(sharedParent->genericArguments.size(), argument);
    return MakeGenericClass(sharedParent->genericDefinition, arguments.data(), static_cast<int32_t>(arguments.size()));
}

// Builds an instance by copying the shared form's metadata and putting `argument` where the
// placeholder stood. The caller holds registryMutex and has found no registered instance for these
// arguments.
Class* MakeFromShared(Class* shared, Class* definition, const std::vector<Class*>& arguments)
{
    // One placeholder stands for every argument, so only one-argument
    // definitions can tell which argument goes where.
    Class* argument = arguments[0];
    Class* parent = ParentFor(shared->parent, argument);
    // A null parent is a failure only when the shared form has one. Leaving here, before the
    // allocation, keeps a half-made class out of the registry.
    if (shared->parent != nullptr && parent == nullptr)
        return nullptr;
    Class* klass = new Class();
    klass->name = shared->name;
    klass->nameSpace = shared->nameSpace;
    klass->fullName = shared->fullName;
    klass->image = shared->image;
    klass->parent = parent;
    klass->flags = shared->flags;
    klass->category = shared->category;
    klass->kind = shared->kind;
    // The layout is taken over unchanged, which holds because MakeGenericClass lets only reference
    // types through: a field of the argument's type is a reference, as it is in the shared form.
    klass->instanceSize = shared->instanceSize;
    klass->fieldsEnd = shared->fieldsEnd;
    klass->cppTypeName = shared->cppTypeName;
    klass->construct = shared->construct;
    klass->finalizable = shared->finalizable;
    klass->destroyedTest = shared->destroyedTest;
    klass->interfaces = shared->interfaces;
    klass->attributes = shared->attributes;
    klass->referenceOffsets = shared->referenceOffsets;
    klass->pointerFree = shared->pointerFree;
    klass->genericDefinition = definition;
    klass->genericArguments = arguments;
    // Both types must name the new class and live in it, since Substitute hands out their
    // addresses.
    klass->byvalType = Type{klass->kind, false, klass};
    klass->byrefType = Type{klass->kind, true, klass};
    // Rebuilt from the new parent, not copied, because the shared form's list ends with the shared
    // class. A parent with two entries gives this class three, itself last.
    if (parent != nullptr)
        klass->supertypes = parent->supertypes;
    klass->supertypes.push_back(klass);
    for (const Field* sharedField : shared->fields)
    {
        Field* field = new Field(*sharedField);
        field->type = Substitute(sharedField->type, argument);
        field->parent = klass;
        klass->fields.push_back(field);
    }
    for (const Method* sharedMethod : shared->methods)
    {
        Method* method = new Method(*sharedMethod);
        method->klass = klass;
        for (Type*& param : method->params)
            param = Substitute(param, argument);
        method->returnType = Substitute(method->returnType, argument);
        // The class constructor must be this instance's copy, whose `klass` is the new class, not
        // the shared form's method.
        if (sharedMethod == shared->classConstructor)
            klass->classConstructor = method;
        klass->methods.push_back(method);
    }
    klass->built = true;
    // Registered only once complete, so a later lookup finds a filled-in class.
    definition->genericInstances.push_back(klass);
    Detail::NoteMetadataChange();
    return klass;
}
} // namespace

// Returns the one Class for a definition and its arguments: a registered instance if there is one,
// otherwise a new one made from the shared form. Failed checks log and return null.
Class* MakeGenericClass(Class* definition, Class* const* arguments, int32_t count)
{
    ORVEL_GUARD(!(definition == nullptr || !ClassIsGenericDefinition(definition) ||
                  count != definition->genericParameterCount || count < 1 || arguments == nullptr),
                FormatString("%s is not a generic class of %d type arguments",
                             definition != nullptr ? definition->fullName.c_str() : "(null)", count),
                nullptr);
    std::vector<Class*> wanted(arguments, arguments + count);
    for (Class* argument : wanted)
    {
        ORVEL_GUARD(argument != nullptr,
                    FormatString("A type argument of %s is missing", definition->fullName.c_str()), nullptr);
    }
    // Held from lookup to registration, so two threads cannot each make the same instance. It has
    // to be recursive: making a generic parent enters this function again.
    std::lock_guard<std::recursive_mutex> lock(Runtime().registryMutex);
    // Looked up before the checks below, so instances already registered over value types or
    // differing arguments are still returned.
    if (Class* existing = RegisteredInstance(definition, wanted))
        return existing;
    for (Class* argument : wanted)
    {
        ORVEL_GUARD(
            !(!argument->IsReferenceType() || argument != wanted[0]),
            FormatString("%s over %s cannot be made while the program runs: only instances over one reference type are",
                         definition->fullName.c_str(), argument->fullName.c_str()),
            nullptr);
    }
    Class* shared = nullptr;
    for (Class* instance : definition->genericInstances)
    {
        if (AllArgumentsAre(instance, Placeholder()))
            shared = instance;
    }
    // Two equal reference types pass the loop above but stop here, as the copy can substitute one
    // argument only.
    ORVEL_GUARD(!(shared == nullptr || count != 1),
                FormatString("%s has no shared form to make an instance from", definition->fullName.c_str()), nullptr);
    return MakeFromShared(shared, definition, wanted);
}

// Resolves a placeholder to the real argument by climbing from `klass` to the nearest generic
// class that has an argument at `index`. For a plain class derived from an instance over String,
// index 0 gives String. Without a match the placeholder itself comes back.
Class* GenericArgumentOf(const Class* klass, int32_t index, Class* declared)
{
    if (declared != Placeholder())
        return declared;
    for (const Class* c = klass; c != nullptr; c = c->parent)
    {
        if (c->genericDefinition != nullptr && index >= 0 && index < static_cast<int32_t>(c->genericArguments.size()))
            return c->genericArguments[static_cast<size_t>(index)];
    }
    return declared;
}

// Parameter types must be the very same Type objects; no conversion is tried. Only the class's own
// instance constructors count, not those of its parents, and `paramTypes` may be null when `count`
// is 0.
Method* FindConstructor(const Class* klass, const Type* const* paramTypes, int32_t count)
{
    if (klass == nullptr || count < 0 || (count > 0 && paramTypes == nullptr))
        return nullptr;
    for (Method* method : klass->methods)
    {
        if (method->name != ".ctor" || (method->flags & kMethodStatic) != 0 || static_cast<int32_t>(method->params.size()) != count)
            continue;
        bool same = true;
        for (int32_t i = 0; i < count && same; ++i)
            same = method->params[static_cast<size_t>(i)] == paramTypes[i];
        if (same)
            return method;
    }
    return nullptr;
}

// Allocates the object first, then runs the constructor on it through InvokeConverting.
System::Object* Construct(const Method* constructor, System::Object** args, int32_t count, System::Object** exception)
{
    if (constructor == nullptr || constructor->name != ".ctor")
        ThrowArgumentNullException("constructor");
    System::Object* object = NewObject(constructor->klass);
    if (object == nullptr)
        ThrowOutOfMemoryException();
    InvokeConverting(constructor, object, args, count, exception);
    // An object whose constructor reported an exception is withheld, so the caller never gets a
    // partly constructed one.
    return exception != nullptr && *exception != nullptr ? nullptr : object;
}
} // namespace Durnex
