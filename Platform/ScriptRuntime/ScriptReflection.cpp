// Type and method objects over the registered metadata.
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>
#include "Platform/ScriptRuntime/RuntimeInternals.h"
#include "Platform/ScriptRuntime/RuntimeState.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Platform/ScriptRuntime/ScriptGenerics.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptReflection.h"
#include "Platform/ScriptRuntime/ScriptReflectionInvoke.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"

namespace Durnex
{
namespace
{
Class* ImplOf(const System::Type* type)
{
    return type != nullptr ? static_cast<Class*>(type->_impl) : nullptr;
}

// Unwraps a type argument that must not be null. The parameter name goes into the exception, so
// callers pass the name that script code knows.
Class* CheckedImpl(const Ref<System::Type>& type, const char* parameterName)
{
    if (type.Get() == nullptr)
        ThrowArgumentNullException(parameterName);
    return ImplOf(type.Get());
}

// Looks a class up by full name. A given assembly restricts the search to that image, with no
// fallback to others; without one, the core library is tried first and then the opened images in
// list order, so the first match wins when a name occurs twice.
Class* FindInOpenImages(const std::string& fullName, const std::string& assembly)
{
    // The last dot splits namespace from name: "A.B.C" gives "A.B" and "C", while "C" alone gives
    // an empty namespace.
    const size_t dot = fullName.rfind('.');
    const std::string nameSpace = dot == std::string::npos ? "" : fullName.substr(0, dot);
    const std::string name = dot == std::string::npos ? fullName : fullName.substr(dot + 1);
    if (!assembly.empty())
    {
        // Only a compiled-in image can answer; nothing is loaded from disk.
        Image* image = OpenImage(assembly.c_str());
        return image != nullptr ? FindClass(image, nameSpace.c_str(), name.c_str()) : nullptr;
    }
    if (Class* klass = FindClass(Corlib(), nameSpace.c_str(), name.c_str()))
        return klass;
    RuntimeState& runtime = Runtime();
    std::lock_guard<std::recursive_mutex> lock(runtime.registryMutex);
    for (Image* image : runtime.images)
    {
        if (image->opened)
        {
            if (Class* klass = FindClass(image, nameSpace.c_str(), name.c_str()))
                return klass;
        }
    }
    return nullptr;
}

// Strips spaces only, not tabs or line breaks. For "  ab " first is 2 and last is 3, so two
// characters are kept; text made only of spaces becomes empty.
std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    const size_t last = text.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}
} // namespace

// Returns the single type object of a class, making it on first use. Having one object per class
// lets type objects be compared by address. Null comes back for a null class, which callers rely
// on for "no such type", and for a failed allocation, which stores nothing, so a later call tries
// again.
System::Type* ClassTypeObject(const Class* klass)
{
    if (klass == nullptr)
        return nullptr;
    if (System::Type* existing = klass->typeObject.load(std::memory_order_acquire))
        return existing;
    std::lock_guard<std::recursive_mutex> lock(Runtime().registryMutex);
    // Checked again under the lock, since another thread may have made the object between the
    // first check and getting the lock. Without this, one class could end up with two type
    // objects.
    if (System::Type* existing = klass->typeObject.load(std::memory_order_acquire))
        return existing;
    System::Type* type = static_cast<System::Type*>(NewObject(Defaults().type));
    if (type == nullptr)
        return nullptr;
    type->_impl = const_cast<Class*>(klass);
    NewHandle(type); // type objects live as long as their class
    // Published last. The release store pairs with the acquire load above, so a thread that sees
    // the pointer without taking the lock also sees _impl filled in.
    const_cast<Class*>(klass)->typeObject.store(type, std::memory_order_release);
    return type;
}

// The reverse of ClassTypeObject. The class must match exactly before the cast, so an object of
// another kind gives null instead of a misread _impl.
Class* ClassFromTypeObject(const System::Object* typeObject)
{
    if (typeObject == nullptr || ObjectClass(typeObject) != Defaults().type)
        return nullptr;
    return ImplOf(static_cast<const System::Type*>(typeObject));
}

// Finds a method by name, exact parameter types and binding flags, starting at the class itself
// and moving to its parents, so the most derived match wins. Generic definitions are passed over.
// Null or inconsistent arguments give null, but a null paramTypes is accepted when count is 0.
Method* FindMethodWithBindings(const Class* klass, const char* name, const Type* const* paramTypes, int32_t count, int32_t flags)
{
    if (klass == nullptr || name == nullptr || count < 0 || (count > 0 && paramTypes == nullptr))
        return nullptr;
    // With kBindDeclaredOnly the step yields null, which ends the loop after the first class.
    for (const Class* c = klass; c != nullptr; c = (flags & kBindDeclaredOnly) != 0 ? nullptr : c->parent)
    {
        for (Method* method : c->methods)
        {
            const bool isStatic = (method->flags & kMethodStatic) != 0;
            // Access is a value within a masked group of bits, so it is masked and compared, not
            // tested as one bit. Whatever is not public counts as non-public below.
            const bool isPublic = (method->flags & kMethodAccessMask) == kMethodPublic;
            // The flags need one bit from each pair. Public with instance rejects a public static
            // method, and flags naming only public match nothing, because neither the static nor
            // the instance bit is set.
            if (method->genericDefinition || method->name != name || static_cast<int32_t>(method->params.size()) != count ||
                (flags & (isStatic ? kBindStatic : kBindInstance)) == 0 || (flags & (isPublic ? kBindPublic : kBindNonPublic)) == 0)
                continue;
            bool same = true;
            // Parameter types are compared by address, so callers must pass the registered Type
            // pointers, such as those ClassType returns, and not copies of them.
            for (int32_t i = 0; i < count && same; ++i)
                same = method->params[static_cast<size_t>(i)] == paramTypes[i];
            if (same)
                return method;
        }
    }
    return nullptr;
}

// Resolves a name that may carry an array suffix and an assembly. "N.C[], Lib, Version=1" splits
// into "N.C[]" and "Lib"; the suffix is then removed, N.C is looked up in Lib, and its rank 1
// array class is returned. A name that is not found gives null.
Class* FindClassByName(const char* typeName)
{
    if (typeName == nullptr)
        return nullptr;
    std::string text = typeName;
    std::string assembly;
    const size_t comma = text.find(',');
    if (comma != std::string::npos)
    {
        // An assembly display name: its simple name, then version,
        // culture and key token, which compiled-in images do not vary by.
        assembly = text.substr(comma + 1);
        // Keeps the part up to the next comma. If there is none, find returns npos and substr
        // takes the whole rest.
        assembly = Trim(assembly.substr(0, assembly.find(',')));
        text = text.substr(0, comma);
    }
    text = Trim(text);
    int32_t rank = 0;
    // The size test needs at least one character before the brackets, so a bare "[]" is left as it
    // is and not cut down to an empty name.
    if (text.size() > 2 && text.compare(text.size() - 2, 2, "[]") == 0)
    {
        rank = 1;
        text.resize(text.size() - 2);
    }
    Class* klass = FindInOpenImages(text, assembly);
    return klass != nullptr && rank > 0 ? ArrayClass(klass, rank) : klass;
}

namespace
{
// Maps each method to its one script object. The mutex guards the map, and the values are plain
// pointers whose objects are held by handles taken in MethodInfoObject.
struct MethodInfoTable
{
    std::mutex mutex;
    std::unordered_map<const Method*, System::Reflection::MethodInfo*> objects;
};

MethodInfoTable& MethodInfos()
{
    // Created on first use, which the language makes thread-safe, and never deleted, so the table
    // stays usable while other statics are destroyed at exit.
    static MethodInfoTable* s_Table = new MethodInfoTable();
    return *s_Table;
}
} // namespace

// Empties the cache. The next request for a method makes a new object, so infos obtained before
// and after this call differ by address even for the same method.
void Detail::ForgetMethodInfoObjects()
{
    MethodInfoTable& table = MethodInfos();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.objects.clear();
}

// Returns the cached object for a method or creates it. Null passes through as null, which lets
// the lookups below hand over their result unchecked and report a missing method as null. The lock
// is held from lookup to insertion, so two threads cannot create two objects for one method.
System::Reflection::MethodInfo* MethodInfoObject(const Method* method)
{
    if (method == nullptr)
        return nullptr;
    MethodInfoTable& table = MethodInfos();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto found = table.objects.find(method);
    if (found != table.objects.end())
        return found->second;
    auto* info = static_cast<System::Reflection::MethodInfo*>(NewObject(Defaults().methodInfo));
    if (info == nullptr)
        return nullptr;
    info->_impl = const_cast<Method*>(method);
    // The handle is taken before the plain pointer goes into the table, so the entry never refers
    // to an object that nothing holds.
    NewHandle(info);
    table.objects[method] = info;
    return info;
}

// Like ClassFromTypeObject, accepts only an object whose class is exactly the method info class
// and gives null for anything else.
const Method* MethodFromInfo(const System::Object* methodInfo)
{
    if (methodInfo == nullptr || ObjectClass(methodInfo) != Defaults().methodInfo)
        return nullptr;
    return static_cast<const Method*>(static_cast<const System::Reflection::MethodInfo*>(methodInfo)->_impl);
}

void RegisterCorlibReflection(Image* corlib)
{
    using System::Type;
    using System::Reflection::MethodInfo;
    RuntimeState& runtime = Runtime();
    // Attribute stands alone, so it is built at once; the two classes after it are built only when
    // both have their members.
    runtime.classes.attribute = ClassBuilder<System::Attribute>(corlib, "System", "Attribute").Abstract().Serializable().Build();

    using GetMethodByName = Ref<MethodInfo> (Type::*)(Ref<System::String>);
    using GetMethodByTypes = Ref<MethodInfo> (Type::*)(Ref<System::String>, Ref<Array<Ref<Type>>>);
    using GetMethodByBindings = Ref<MethodInfo> (Type::*)(Ref<System::String>, int32_t, Ref<Array<Ref<Type>>>);
    // Both builders first: each class's members refer to the other class.
    ClassBuilder<Type> type(corlib, "System", "Type");
    ClassBuilder<MethodInfo> methodInfo(corlib, "System.Reflection", "MethodInfo");
    // _impl is registered as a private field and holds the native Class pointer that ImplOf reads
    // back. The three GetMethod entries share one script name, and the casts choose which C++
    // overload each entry binds to.
    type.Field("_impl", &Type::_impl, {.flags = kFieldPrivate})
        .Method<&Type::get_Name>("get_Name")
        .Method<&Type::get_Namespace>("get_Namespace")
        .Method<&Type::get_FullName>("get_FullName")
        .Method<&Type::get_BaseType>("get_BaseType")
        .Method<&Type::get_IsValueType>("get_IsValueType")
        .Method<&Type::get_IsInterface>("get_IsInterface")
        .Method<&Type::get_IsAbstract>("get_IsAbstract")
        .Method<&Type::get_IsEnum>("get_IsEnum")
        .Method<&Type::IsSubclassOf>("IsSubclassOf")
        .Method<&Type::IsAssignableFrom>("IsAssignableFrom")
        .Method<&Type::IsInstanceOfType>("IsInstanceOfType")
        .Method<static_cast<GetMethodByName>(&Type::GetMethod)>("GetMethod")
        .Method<static_cast<GetMethodByTypes>(&Type::GetMethod)>("GetMethod")
        .Method<static_cast<GetMethodByBindings>(&Type::GetMethod)>("GetMethod")
        .Method<&Type::GetConstructor>("GetConstructor")
        .Method<&Type::MakeGenericType>("MakeGenericType")
        .Method<&Type::GetCustomAttributes>("GetCustomAttributes")
        .Method<&Type::IsDefined>("IsDefined")
        .Method<&Type::ToString>("ToString", {.flags = kMethodPublic | kMethodVirtual})
        .Method<static_cast<Ref<Type> (*)(Ref<System::String>)>(&Type::GetType)>("GetType");
    methodInfo.Field("_impl", &MethodInfo::_impl, {.flags = kFieldPrivate})
        .Method<&MethodInfo::get_Name>("get_Name")
        .Method<&MethodInfo::get_DeclaringType>("get_DeclaringType")
        .Method<&MethodInfo::get_ReturnType>("get_ReturnType")
        .Method<&MethodInfo::get_IsStatic>("get_IsStatic")
        .Method<&MethodInfo::GetParameterCount>("GetParameterCount")
        .Method<&MethodInfo::Invoke>("Invoke");
    // Build comes after the members of both classes are added, and the results are kept in the
    // runtime state for later use.
    runtime.classes.type = type.Build();
    runtime.classes.methodInfo = methodInfo.Build();
}
} // namespace Durnex

namespace System
{
using Durnex::Ref;

Ref<String> Type::get_Name()
{
    return Durnex::NewString(Durnex::ClassName(Durnex::ImplOf(this)));
}

Ref<String> Type::get_Namespace()
{
    return Durnex::NewString(Durnex::ClassNamespace(Durnex::ImplOf(this)));
}

Ref<String> Type::get_FullName()
{
    // TypeName returns a buffer that the caller owns, so it is released with the runtime's own
    // Free once the string has been made from it.
    char* name = Durnex::TypeName(Durnex::ClassType(Durnex::ImplOf(this)));
    Ref<String> result = Durnex::NewString(name);
    Durnex::Free(name);
    return result;
}

// A class without a parent gives null, because ClassTypeObject passes null through.
Ref<Type> Type::get_BaseType()
{
    return Durnex::ClassTypeObject(Durnex::ClassParent(Durnex::ImplOf(this)));
}

bool Type::get_IsValueType()
{
    return Durnex::ClassIsValueType(Durnex::ImplOf(this));
}

bool Type::get_IsInterface()
{
    return Durnex::ClassIsInterface(Durnex::ImplOf(this));
}

bool Type::get_IsAbstract()
{
    return Durnex::ClassIsAbstract(Durnex::ImplOf(this));
}

bool Type::get_IsEnum()
{
    return Durnex::ClassIsEnum(Durnex::ImplOf(this));
}

// A strict test: a type is not a subclass of itself, and an interface argument answers false even
// if this type implements it. A null argument throws.
bool Type::IsSubclassOf(Ref<Type> other)
{
    Durnex::Class* klass = Durnex::CheckedImpl(other, "c");
    Durnex::Class* self = Durnex::ImplOf(this);
    return self != klass && !Durnex::ClassIsInterface(klass) && Durnex::ClassDerivesFrom(self, klass);
}

// The direction is reversed: the argument must derive from this type. Unlike IsSubclassOf, a null
// argument answers false instead of throwing, and interfaces are not ruled out here.
bool Type::IsAssignableFrom(Ref<Type> other)
{
    return other.Get() != nullptr && Durnex::ClassDerivesFrom(Durnex::ImplOf(other.Get()), Durnex::ImplOf(this));
}

bool Type::IsInstanceOfType(Ref<Object> object)
{
    return Durnex::IsInstance(object.Get(), Durnex::ImplOf(this));
}

// Looks up by name alone, with neither parameter types nor binding flags from the caller. A name
// that matches nothing gives null, while a null name throws.
Ref<Reflection::MethodInfo> Type::GetMethod(Ref<String> name)
{
    if (name.Get() == nullptr)
        Durnex::ThrowArgumentNullException("name");
    const std::string text = Durnex::StringToUtf8(name);
    return Durnex::MethodInfoObject(Durnex::FindMethod(Durnex::ImplOf(this), text.c_str(), -1, 0));
}

// Chooses an overload by its parameter types. Each element is unwrapped through CheckedImpl, so a
// null inside the array throws in the same way as a null array.
Ref<Reflection::MethodInfo> Type::GetMethod(Ref<String> name, Ref<Durnex::Array<Ref<Type>>> types)
{
    if (name.Get() == nullptr)
        Durnex::ThrowArgumentNullException("name");
    if (types.Get() == nullptr)
        Durnex::ThrowArgumentNullException("types");
    std::vector<const Durnex::Type*> parameters;
    for (const Ref<Type>& type : *types)
        parameters.push_back(Durnex::ClassType(Durnex::CheckedImpl(type, "types")));
    const std::string text = Durnex::StringToUtf8(name);
    return Durnex::MethodInfoObject(Durnex::FindMethodWithParameters(Durnex::ImplOf(this), text.c_str(), parameters.data(),
                                                                     static_cast<int32_t>(parameters.size())));
}

namespace
{
// Turns script type objects into the registered Type pointers that the lookups compare. An empty
// array gives an empty list, meaning a method without parameters, whereas a null array throws.
std::vector<const Durnex::Type*> ParameterTypes(const Ref<Durnex::Array<Ref<Type>>>& types)
{
    if (types.Get() == nullptr)
        Durnex::ThrowArgumentNullException("types");
    std::vector<const Durnex::Type*> parameters;
    for (const Ref<Type>& type : *types)
        parameters.push_back(Durnex::ClassType(Durnex::CheckedImpl(type, "types")));
    return parameters;
}
} // namespace

Ref<Reflection::MethodInfo> Type::GetMethod(Ref<String> name, int32_t bindingFlags, Ref<Durnex::Array<Ref<Type>>> types)
{
    // Checked before the types, so when both are null the exception names "name".
    if (name.Get() == nullptr)
        Durnex::ThrowArgumentNullException("name");
    const std::vector<const Durnex::Type*> parameters = ParameterTypes(types);
    const std::string text = Durnex::StringToUtf8(name);
    // The binding flags come second in the script signature but last in the native lookup.
    return Durnex::MethodInfoObject(Durnex::FindMethodWithBindings(Durnex::ImplOf(this), text.c_str(), parameters.data(),
                                                                   static_cast<int32_t>(parameters.size()), bindingFlags));
}

// Constructors are chosen by parameter types only. An empty array asks for the one without
// parameters, and no match gives null.
Ref<Reflection::MethodInfo> Type::GetConstructor(Ref<Durnex::Array<Ref<Type>>> types)
{
    const std::vector<const Durnex::Type*> parameters = ParameterTypes(types);
    return Durnex::MethodInfoObject(
        Durnex::FindConstructor(Durnex::ImplOf(this), parameters.data(), static_cast<int32_t>(parameters.size())));
}

Ref<Type> Type::MakeGenericType(Ref<Durnex::Array<Ref<Type>>> typeArguments)
{
    if (typeArguments.Get() == nullptr)
        Durnex::ThrowArgumentNullException("typeArguments");
    std::vector<Durnex::Class*> arguments;
    for (const Ref<Type>& type : *typeArguments)
        arguments.push_back(Durnex::CheckedImpl(type, "typeArguments"));
    // The native call reports unusable arguments by returning null, which is turned into an
    // exception here, so script code never receives a null type from this method.
    Durnex::Class* made = Durnex::MakeGenericClass(Durnex::ImplOf(this), arguments.data(), static_cast<int32_t>(arguments.size()));
    if (made == nullptr)
        Durnex::ThrowArgumentException("%s cannot be made over the type arguments given", Durnex::ImplOf(this)->fullName.c_str());
    return Durnex::ClassTypeObject(made);
}

// Collects the attributes that are instances of the given type, including classes derived from it.
// The class's own attributes come first, then those of each parent in turn when inherit is set.
// Nothing is merged, so an attribute type present on both a class and its parent appears twice.
Ref<Durnex::Array<Ref<Object>>> Type::GetCustomAttributes(Ref<Type> attributeType, bool inherit)
{
    Durnex::Class* filter = Durnex::CheckedImpl(attributeType, "attributeType");
    std::vector<Object*> found;
    // Without inherit the step yields null, so only the class itself is searched.
    for (Durnex::Class* klass = Durnex::ImplOf(this); klass != nullptr; klass = inherit ? Durnex::ClassParent(klass) : nullptr)
    {
        for (int32_t i = 0; i < Durnex::ClassAttributeCount(klass); ++i)
        {
            Object* attribute = Durnex::ClassAttributeAt(klass, i);
            if (Durnex::IsInstance(attribute, filter))
                found.push_back(attribute);
        }
    }
    // Sized once the matches are known. With no match the caller gets an array of length 0, not
    // null, which IsDefined depends on.
    Ref<Durnex::Array<Ref<Object>>> result = Durnex::Array<Ref<Object>>::New(static_cast<int32_t>(found.size()));
    for (size_t i = 0; i < found.size(); ++i)
        result->Data()[i] = found[i];
    return result;
}

// Runs the full collection and tests its length, so it follows the same inherit and null rules as
// GetCustomAttributes but also costs an array allocation.
bool Type::IsDefined(Ref<Type> attributeType, bool inherit)
{
    return GetCustomAttributes(attributeType, inherit)->Length() > 0;
}

Ref<String> Type::ToString()
{
    return get_FullName();
}

Ref<Type> Type::GetType(Ref<String> typeName)
{
    if (typeName.Get() == nullptr)
        Durnex::ThrowArgumentNullException("typeName");
    // The temporary UTF-8 string lives until the end of the full expression, so the pointer stays
    // valid during the lookup. An unknown name gives null, not an exception.
    return Durnex::ClassTypeObject(Durnex::FindClassByName(Durnex::StringToUtf8(typeName).c_str()));
}

namespace Reflection
{
// Reads the native method back from the object. It does no checking, so _impl must have been set,
// as MethodInfoObject does before handing the object out.
static const Durnex::Method* MethodOf(MethodInfo* info)
{
    return static_cast<const Durnex::Method*>(info->_impl);
}

Ref<String> MethodInfo::get_Name()
{
    return Durnex::NewString(Durnex::MethodName(MethodOf(this)));
}

Ref<Type> MethodInfo::get_DeclaringType()
{
    return Durnex::ClassTypeObject(Durnex::MethodClass(MethodOf(this)));
}

Ref<Type> MethodInfo::get_ReturnType()
{
    return Durnex::ClassTypeObject(Durnex::TypeClass(Durnex::MethodReturnType(MethodOf(this))));
}

bool MethodInfo::get_IsStatic()
{
    return !Durnex::MethodIsInstance(MethodOf(this));
}

int32_t MethodInfo::GetParameterCount()
{
    return Durnex::MethodParamCount(MethodOf(this));
}

// Calls the method with boxed arguments and turns a reported exception into a raised one. Failures
// inside the called method are wrapped in an invocation exception with the original as its inner
// one.
Ref<Object> MethodInfo::Invoke(Ref<Object> target, Ref<Durnex::Array<Ref<Object>>> parameters)
{
    // The array's elements are viewed as plain object pointers, which relies on a Ref having the
    // size and layout of one pointer. A null array is the same as passing no arguments.
    Object** arguments = parameters.Get() != nullptr ? reinterpret_cast<Object**>(parameters->Data()) : nullptr;
    Object* exception = nullptr;
    bool rejected = false;
    Object* result = Durnex::Detail::InvokeConvertingChecked(MethodOf(this), target.Get(), arguments,
                                                             parameters.Get() != nullptr ? parameters->Length() : 0, &exception, rejected);
    if (exception != nullptr)
    {
        // Arguments the call refused are the caller's fault: not wrapped.
        if (rejected)
            Durnex::Raise(static_cast<Exception*>(exception));
        Durnex::Raise(Durnex::NewExceptionOfClass(Durnex::Defaults().targetInvocation, "Exception has been thrown by the target of an invocation.",
                                                  static_cast<Exception*>(exception)));
    }
    return result;
}
} // namespace Reflection
} // namespace System

namespace Durnex
{
// Finds a method by name, argument count and binding flags, then invokes it. Argument types play
// no part in the choice: of two overloads with the same count, the first in the class's method
// order is taken, and conversion is left to the invocation. A null args counts as zero arguments.
Ref<System::Object> InvokeMemberOfType(Ref<System::Type> type, Ref<System::String> name, int32_t bindingFlags,
                                       Ref<System::Object> target, Ref<Array<Ref<System::Object>>> args)
{
    // A usable mask has a bit from each pair: 0x14 is public (0x10) plus instance (0x4) and so
    // passes over static and non-public methods.
    constexpr int32_t kInstance = 0x4, kStatic = 0x8, kPublic = 0x10, kNonPublic = 0x20;
    if (type.Get() == nullptr)
        ThrowNullReferenceException("Object reference not set to an instance of an object");
    if (name.Get() == nullptr)
        ThrowArgumentNullException("name");
    const std::string text = StringToUtf8(name);
    const int32_t count = args.Get() != nullptr ? args->Length() : 0;
    const Method* chosen = nullptr;
    // Goes from the class towards its root and stops at the first class with a match, so a derived
    // method hides a parent's method of the same name and count.
    for (const Class* klass = ImplOf(type.Get()); klass != nullptr && chosen == nullptr; klass = ClassParent(klass))
    {
        // ClassMethods keeps its position in this cursor, so it has to start from 0 again for each
        // class.
        int32_t cursor = 0;
        while (const Method* method = ClassMethods(klass, &cursor))
        {
            if (std::strcmp(MethodName(method), text.c_str()) != 0 || MethodIsGenericDefinition(method) ||
                MethodParamCount(method) != count)
                continue;
            const bool isPublic = (MethodFlags(method) & kMethodAccessMask) == kMethodPublic;
            const bool isInstance = MethodIsInstance(method);
            if ((bindingFlags & (isPublic ? kPublic : kNonPublic)) == 0 || (bindingFlags & (isInstance ? kInstance : kStatic)) == 0)
                continue;
            chosen = method;
            break;
        }
    }
    if (chosen == nullptr)
        ThrowException(nullptr, "System", "MissingMethodException", "Method '%s.%s' not found.",
                       StringToUtf8(type->get_FullName()).c_str(), text.c_str());
    Ref<System::Reflection::MethodInfo> info(MethodInfoObject(chosen));
    // Going through MethodInfo::Invoke gives the same exception wrapping as a direct reflection
    // call. A static method gets a null target, whatever the caller passed.
    return info->Invoke(MethodIsInstance(chosen) ? target : Ref<System::Object>(), args);
}
} // namespace Durnex
