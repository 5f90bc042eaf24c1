#pragma once
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptObject.h"
#include "Platform/ScriptRuntime/ScriptString.h"

// The reflection subset script code uses: type objects, types by name,
// methods by name and parameter types, and attributes. It only ever sees
// metadata that C++ code registered.

namespace System
{
class Attribute : public Object
{
};

namespace Reflection
{
class MethodInfo;
}

// One type object per class.
class Type final : public Object
{
public:
    void* _impl; // the runtime's class

    Durnex::Ref<String> get_Name();
    Durnex::Ref<String> get_Namespace();
    Durnex::Ref<String> get_FullName();
    Durnex::Ref<Type> get_BaseType();
    bool get_IsValueType();
    bool get_IsInterface();
    bool get_IsAbstract();
    bool get_IsEnum();
    // A strict subclass (not the class itself).
    bool IsSubclassOf(Durnex::Ref<Type> other);
    // Whether a value of `other` can be stored in a variable of this type.
    bool IsAssignableFrom(Durnex::Ref<Type> other);
    bool IsInstanceOfType(Durnex::Ref<Object> object);
    // First method of the name (the class, then its bases); with parameter
    // types, the one whose parameters are exactly those.
    Durnex::Ref<Reflection::MethodInfo> GetMethod(Durnex::Ref<String> name);
    Durnex::Ref<Reflection::MethodInfo> GetMethod(Durnex::Ref<String> name, Durnex::Ref<Durnex::Array<Durnex::Ref<Type>>> types);
    // The method of the name with exactly these parameter types that the
    // binding flags admit (Durnex::BindingFlags); with kBindDeclaredOnly only
    // the class's own methods, else the class's then each base's.
    Durnex::Ref<Reflection::MethodInfo> GetMethod(Durnex::Ref<String> name, int32_t bindingFlags,
                                                  Durnex::Ref<Durnex::Array<Durnex::Ref<Type>>> types);
    // The constructor declared by the class with exactly these parameter
    // types, public or not; null when there is none.
    Durnex::Ref<Reflection::MethodInfo> GetConstructor(Durnex::Ref<Durnex::Array<Durnex::Ref<Type>>> types);
    // This generic definition over the given type arguments (made now for
    // reference types from the definition's shared form); ArgumentException
    // when it cannot be had.
    Durnex::Ref<Type> MakeGenericType(Durnex::Ref<Durnex::Array<Durnex::Ref<Type>>> typeArguments);
    // The attribute objects of the class (and with `inherit` of its bases)
    // whose class is or derives from `attributeType`.
    Durnex::Ref<Durnex::Array<Durnex::Ref<Object>>> GetCustomAttributes(Durnex::Ref<Type> attributeType, bool inherit);
    bool IsDefined(Durnex::Ref<Type> attributeType, bool inherit);
    Durnex::Ref<String> ToString() override;

    // "Namespace.Name" or "Namespace.Name, Assembly" (with "[]" for arrays);
    // null when no registered class has that name.
    static Durnex::Ref<Type> GetType(Durnex::Ref<String> typeName);
    using Object::GetType;
};

namespace Reflection
{
class MethodInfo final : public Object
{
public:
    void* _impl; // the runtime's method

    Durnex::Ref<String> get_Name();
    Durnex::Ref<Type> get_DeclaringType();
    Durnex::Ref<Type> get_ReturnType();
    bool get_IsStatic();
    int32_t GetParameterCount();
    // Calls the method with converted arguments; a script exception raised
    // by the method comes out wrapped in TargetInvocationException.
    Durnex::Ref<Object> Invoke(Durnex::Ref<Object> target, Durnex::Ref<Durnex::Array<Durnex::Ref<Object>>> parameters);
};
} // namespace Reflection
} // namespace System

namespace Durnex
{
// Which methods a lookup admits.
enum BindingFlags : int32_t
{
    kBindDeclaredOnly = 0x2,
    kBindInstance = 0x4,
    kBindStatic = 0x8,
    kBindPublic = 0x10,
    kBindNonPublic = 0x20,
};
// The method of the name with exactly these parameter types that the flags
// admit (an instance or static flag and a public or non-public flag are both
// needed), in the class, then, without kBindDeclaredOnly, in each base.
Method* FindMethodWithBindings(const Class* klass, const char* name, const Type* const* paramTypes, int32_t count, int32_t flags);

System::Type* ClassTypeObject(const Class* klass);
Class* ClassFromTypeObject(const System::Object* typeObject);

// typeof(T).
template<class T>
Ref<System::Type> TypeOf()
{
    return Ref<System::Type>(ClassTypeObject(ClassOf<T>()));
}
// The class of a full type name (see System::Type::GetType); null when none.
Class* FindClassByName(const char* typeName);
// The method object of a method (one per method).
System::Reflection::MethodInfo* MethodInfoObject(const Method* method);
const Method* MethodFromInfo(const System::Object* methodInfo);
} // namespace Durnex
