#pragma once
#include "Platform/ScriptRuntime/ScriptObject.h"
#include "Platform/ScriptRuntime/ScriptTypes.h"

// Generic classes made while the program runs. Instances over value types
// exist only where C++ code registered them; an instance over reference
// types can also be made from the definition's shared form: the instance
// whose type arguments are all `SharedReference`, whose compiled code works
// for every reference type because it asks the object's class what its
// arguments are (`GenericArgumentOf`).

namespace Durnex
{
// Stands for "any reference type" as the type argument of a shared form.
class SharedReference final : public System::Object
{
};

namespace Detail
{
// A reference of the shared form points at an object of some other class:
// it is only ever passed on as an object, never used as a SharedReference,
// so it is converted without a checked cast.
template<>
struct CppType<Ref<SharedReference>>
{
    static constexpr bool kReference = true;
    static Class* GetClass() { return Durnex::ClassOf<SharedReference>(); }
    static System::Object* ToObject(const Ref<SharedReference>& value) { return reinterpret_cast<System::Object*>(value.Get()); }
    static Ref<SharedReference> FromObject(System::Object* object) { return Ref<SharedReference>(reinterpret_cast<SharedReference*>(object)); }
};
} // namespace Detail

// The instance of `definition` over these arguments: the registered one,
// else one made now from the shared form (same layout and code, the
// arguments put in for `SharedReference` in the signatures of its fields and
// methods, and its generic base made the same way). Null, logged, when the
// definition is not one, the count is wrong, or an argument is no reference
// type and no instance over it was registered.
Class* MakeGenericClass(Class* definition, Class* const* arguments, int32_t count);

// In code of a shared form: the class that type argument `index` of `klass`
// (the object's class, or a base of it that is an instance of the same
// definition) stands for. `declared` when that class has no such argument
// or the argument is not the placeholder.
Class* GenericArgumentOf(const Class* klass, int32_t index, Class* declared);

// The constructor declared by the class with exactly these parameter types,
// public or not; null when there is none.
Method* FindConstructor(const Class* klass, const Type* const* paramTypes, int32_t count);

// A new object of the constructor's class, made by that constructor with
// the arguments given as objects (see InvokeConverting). Null with the
// exception in the slot when the constructor raised.
System::Object* Construct(const Method* constructor, System::Object** args, int32_t count, System::Object** exception);
} // namespace Durnex
