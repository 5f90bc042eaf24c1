#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptObject.h"
#include "Platform/ScriptRuntime/ScriptTypes.h"

// Registering script classes from C++: one builder per class, run by the
// registration function of its image.
//
//   ClassBuilder<Player>(image, "", "Player")
//       .Parent<OrvelEngine::DurnexBehaviour>()
//       .Field("speed", &Player::speed)
//       .Field("m_Secret", &Player::m_Secret, {.flags = kFieldPrivate, .attributes = {Attr(serializeField)}})
//       .Method<&Player::Update>("Update")
//       .Constructor<&Player::ctor>()
//       .Build();
//
// Fields are given in declaration order with their C++ members; the builder
// derives kind, class and offset from the member and checks them (order,
// overlap, size, inherited members). Methods get a generated invoker.

namespace Durnex
{
struct AttributeSpec
{
    Class* klass = nullptr;
    System::Object* instance = nullptr;
};

// An attribute without arguments (its object is made on registration), or
// one made with the given script constructor arguments.
AttributeSpec Attr(Class* attributeClass);
template<class A, class... Args>
AttributeSpec Attr(Args&&... args)
{
    Ref<A> instance = New<A>(std::forward<Args>(args)...);
    return AttributeSpec{ClassOf<A>(), instance.Get()};
}

struct MemberOptions
{
    uint16_t flags = 0; // access and modifiers; public when no access is given
    std::initializer_list<AttributeSpec> attributes = {};
};

// Tag type for classes with static members only.
struct StaticClass
{
};

namespace Detail
{
enum class ClassShape : uint8_t
{
    Reference,
    ValueType,
    Enum,
    Interface,
    Static,
    GenericDefinition,
};

struct ParamSpec
{
    Class* klass;
    bool byRef;
    const char* cppTypeName;
};

// The class slot of the C++ type is bound at once (when free), so that
// members may refer to the class being built.
Class* BeginClass(Image* image, const char* nameSpace, const char* name, ClassShape shape, int32_t instanceSize,
                  void (*construct)(void*), bool finalizable, const char* cppTypeName, std::atomic<Class*>* slot);
void SetParent(Class* klass, Class* parent);
void AddClassFlags(Class* klass, uint32_t flags);
void SetFinalizedOnRequest(Class* klass);
void AddInterface(Class* klass, Class* interfaceClass);
void AddClassAttribute(Class* klass, const AttributeSpec& attribute);
void SetEnumBase(Class* klass, Class* underlying);
void SetGenericParameterCount(Class* klass, int32_t count);
void SetGenericInstance(Class* klass, Class* definition, std::initializer_list<Class*> arguments);
void AddField(Class* klass, const char* name, Class* fieldClass, const char* cppTypeName, uint16_t flags, int32_t offset,
              int32_t size, void* staticAddress, const MemberOptions& options);
void AddMethod(Class* klass, const char* name, uint16_t flags, const ParamSpec& returnSpec, const ParamSpec* params,
               int32_t count, Invoker invoker, bool genericDefinition, const MemberOptions& options);
Class* FinishClass(Class* klass);

// Byte offset of a data member: under the Itanium C++ ABI a pointer to data
// member holds exactly that offset.
template<class C, class M>
int32_t MemberOffset(M C::*member)
{
    static_assert(sizeof(member) == sizeof(std::ptrdiff_t), "pointer to data member is an offset");
    return static_cast<int32_t>(std::bit_cast<std::ptrdiff_t>(member));
}

template<class P>
ParamSpec ParamSpecOf()
{
    using U = std::remove_cvref_t<P>;
    constexpr bool byRef = std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>>;
    return ParamSpec{CppType<U>::GetClass(), byRef, typeid(U).name()};
}

// Unpacks one argument slot into a C++ parameter.
template<class P>
decltype(auto) UnpackArgument(void* slot)
{
    using U = std::remove_cvref_t<P>;
    constexpr bool byRef = std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>>;
    if constexpr (byRef)
        return *static_cast<U*>(slot);
    else if constexpr (CppType<U>::kReference)
        return CppType<U>::FromObject(static_cast<System::Object*>(slot));
    else if constexpr (std::is_same_v<U, bool>)
        return *static_cast<const uint8_t*>(slot) != 0; // booleans arrive as 32-bit 0 or 1
    else
        return *static_cast<const U*>(slot);
}

template<class R>
System::Object* ResultObject(R&& result)
{
    using U = std::remove_cvref_t<R>;
    if constexpr (CppType<U>::kReference)
        return CppType<U>::ToObject(result);
    else
        return BoxForScript(CppType<U>::GetClass(), &result);
}

template<class F>
struct FunctionTraits;
template<class R, class... A>
struct FunctionTraits<R (*)(A...)>
{
    using Return = R;
    using Owner = void;
    using Args = std::tuple<A...>;
    static constexpr bool kMember = false;
};
template<class R, class... A>
struct FunctionTraits<R (*)(A...) noexcept> : FunctionTraits<R (*)(A...)>
{
};
template<class R, class C, class... A>
struct FunctionTraits<R (C::*)(A...)>
{
    using Return = R;
    using Owner = C;
    using Args = std::tuple<A...>;
    static constexpr bool kMember = true;
};
template<class R, class C, class... A>
struct FunctionTraits<R (C::*)(A...) const> : FunctionTraits<R (C::*)(A...)>
{
};
template<class R, class C, class... A>
struct FunctionTraits<R (C::*)(A...) noexcept> : FunctionTraits<R (C::*)(A...)>
{
};
template<class R, class C, class... A>
struct FunctionTraits<R (C::*)(A...) const noexcept> : FunctionTraits<R (C::*)(A...)>
{
};

template<auto Fn, size_t... I>
System::Object* CallWithArguments(void* target, void** args, std::index_sequence<I...>)
{
    using Traits = FunctionTraits<decltype(Fn)>;
    using R = typename Traits::Return;
    using Args = typename Traits::Args;
    (void)args;
    if constexpr (Traits::kMember)
    {
        using C = typename Traits::Owner;
        C* self;
        if constexpr (std::is_base_of_v<System::Object, C>)
            self = static_cast<C*>(static_cast<System::Object*>(target));
        else
            self = static_cast<C*>(target); // value types: the unboxed data
        if constexpr (std::is_void_v<R>)
        {
            (self->*Fn)(UnpackArgument<std::tuple_element_t<I, Args>>(args[I])...);
            return nullptr;
        }
        else
            return ResultObject<R>((self->*Fn)(UnpackArgument<std::tuple_element_t<I, Args>>(args[I])...));
    }
    else
    {
        (void)target;
        if constexpr (std::is_void_v<R>)
        {
            Fn(UnpackArgument<std::tuple_element_t<I, Args>>(args[I])...);
            return nullptr;
        }
        else
            return ResultObject<R>(Fn(UnpackArgument<std::tuple_element_t<I, Args>>(args[I])...));
    }
}

template<auto Fn>
System::Object* InvokeMethod(const Method*, void* target, void** args)
{
    using Traits = FunctionTraits<decltype(Fn)>;
    return CallWithArguments<Fn>(target, args, std::make_index_sequence<std::tuple_size_v<typename Traits::Args>>{});
}

template<class Args, size_t... I>
void FillParamSpecs(ParamSpec* specs, std::index_sequence<I...>)
{
    ((specs[I] = ParamSpecOf<std::tuple_element_t<I, Args>>()), ...);
}

template<class T>
void ConstructObject(void* memory)
{
    ::new (memory) T();
}

template<class R, class Args>
void AddSignature(Class* klass, const char* name, MemberOptions options, Invoker invoker, bool genericDefinition)
{
    constexpr size_t count = std::tuple_size_v<Args>;
    ParamSpec params[count > 0 ? count : 1] = {};
    FillParamSpecs<Args>(params, std::make_index_sequence<count>{});
    if ((options.flags & kMethodAccessMask) == 0)
        options.flags |= kMethodPublic;
    AddMethod(klass, name, options.flags, ParamSpecOf<R>(), params, static_cast<int32_t>(count), invoker, genericDefinition,
              options);
}

void* KeepEnumValue(const void* value, size_t size);

// Whether a class declares or inherits an override of System.Object.Finalize.
template<class T>
constexpr bool kOverridesFinalize = !std::is_same_v<decltype(&T::Finalize), void (System::Object::*)()>;
} // namespace Detail

template<class T>
class ClassBuilder
{
    static constexpr bool kIsObject = std::is_base_of_v<System::Object, T>;
    static constexpr bool kIsEnum = std::is_enum_v<T>;
    static constexpr bool kIsStatic = std::is_same_v<T, StaticClass>;
    static constexpr bool kIsValue = !kIsObject && !kIsEnum && !kIsStatic;

public:
    ClassBuilder(Image* image, const char* nameSpace, const char* name)
    {
        if constexpr (kIsObject)
        {
            static_assert(std::is_default_constructible_v<T> || std::is_abstract_v<T>,
                          "script classes have an implicit default constructor");
            void (*construct)(void*) = nullptr;
            if constexpr (!std::is_abstract_v<T>)
                construct = &Detail::ConstructObject<T>;
            m_Class = Detail::BeginClass(image, nameSpace, name, Detail::ClassShape::Reference, sizeof(T), construct,
                                         Detail::kOverridesFinalize<T>, typeid(T).name(), &Detail::g_ClassSlot<T>);
        }
        else if constexpr (kIsEnum)
        {
            m_Class = Detail::BeginClass(image, nameSpace, name, Detail::ClassShape::Enum, 16 + sizeof(T), nullptr, false,
                                         typeid(T).name(), &Detail::g_ClassSlot<T>);
            Detail::SetEnumBase(m_Class, ClassOf<std::underlying_type_t<T>>());
        }
        else if constexpr (kIsStatic)
            m_Class = Detail::BeginClass(image, nameSpace, name, Detail::ClassShape::Static, 16, nullptr, false, "static class",
                                         nullptr);
        else
        {
            static_assert(std::is_trivially_copyable_v<T>, "script value types are plain data");
            m_Class = Detail::BeginClass(image, nameSpace, name, Detail::ClassShape::ValueType, 16 + sizeof(T), nullptr, false,
                                         typeid(T).name(), &Detail::g_ClassSlot<T>);
        }
    }

    // The base class: a registered class whose C++ type is a base of T.
    template<class P>
    ClassBuilder& Parent()
    {
        static_assert(kIsObject && std::is_base_of_v<P, T> && !std::is_same_v<P, T>, "the parent is a C++ base class");
        Detail::SetParent(m_Class, ClassOf<P>());
        return *this;
    }
    // A parent given by class (for classes that share their C++ type's layout).
    ClassBuilder& Parent(Class* parent)
    {
        Detail::SetParent(m_Class, parent);
        return *this;
    }
    ClassBuilder& Flags(uint32_t flags)
    {
        Detail::AddClassFlags(m_Class, flags);
        return *this;
    }
    ClassBuilder& Serializable() { return Flags(kClassSerializable); }
    ClassBuilder& Abstract() { return Flags(kClassAbstract); }
    ClassBuilder& Sealed() { return Flags(kClassSealed); }
    // A class whose objects need their Finalize only once they own native
    // memory: none is registered when one is made, and one that comes to
    // own such memory asks (RegisterFinalizer). The many that never do cost
    // no collection anything.
    ClassBuilder& FinalizedOnRequest()
    {
        Detail::SetFinalizedOnRequest(m_Class);
        return *this;
    }
    ClassBuilder& Implements(Class* interfaceClass)
    {
        Detail::AddInterface(m_Class, interfaceClass);
        return *this;
    }
    ClassBuilder& Attribute(const AttributeSpec& attribute)
    {
        Detail::AddClassAttribute(m_Class, attribute);
        return *this;
    }
    // Marks the class as an instance of a generic definition.
    ClassBuilder& GenericInstanceOf(Class* definition, std::initializer_list<Class*> arguments)
    {
        Detail::SetGenericInstance(m_Class, definition, arguments);
        return *this;
    }

    // An instance field: a data member declared by T itself.
    template<class C, class M>
    ClassBuilder& Field(const char* name, M C::*member, MemberOptions options = {})
    {
        static_assert(std::is_same_v<C, T>, "register fields with the class that declares them");
        int32_t offset = Detail::MemberOffset(member);
        if constexpr (kIsValue)
            offset += 16; // field offsets count the boxed header
        Detail::AddField(m_Class, name, Detail::CppType<M>::GetClass(), typeid(M).name(), options.flags, offset,
                         static_cast<int32_t>(sizeof(M)), nullptr, options);
        return *this;
    }
    // A static field: a C++ static member; const ones are literals.
    template<class M>
    ClassBuilder& StaticField(const char* name, M* address, MemberOptions options = {})
    {
        using U = std::remove_cv_t<M>;
        options.flags |= kFieldStatic;
        if constexpr (std::is_const_v<M>)
            options.flags |= kFieldLiteral;
        Detail::AddField(m_Class, name, Detail::CppType<U>::GetClass(), typeid(U).name(), options.flags, -1,
                         static_cast<int32_t>(sizeof(M)), const_cast<U*>(address), options);
        return *this;
    }
    // An enumeration value (a public literal static field).
    ClassBuilder& Value(const char* name, T value)
        requires std::is_enum_v<T>
    {
        void* stored = Detail::KeepEnumValue(&value, sizeof(T));
        MemberOptions options{.flags = kFieldPublic | kFieldStatic | kFieldLiteral};
        Detail::AddField(m_Class, name, m_Class, typeid(T).name(), options.flags, -1, static_cast<int32_t>(sizeof(T)), stored,
                         options);
        return *this;
    }

    // A method with a compiled body: a member function for an instance
    // method, a function for a static one.
    template<auto Fn>
    ClassBuilder& Method(const char* name, MemberOptions options = {})
    {
        using Traits = Detail::FunctionTraits<decltype(Fn)>;
        if constexpr (Traits::kMember)
            static_assert(std::is_base_of_v<typename Traits::Owner, T>, "instance methods are members of the class");
        else
            options.flags |= kMethodStatic;
        Detail::AddSignature<typename Traits::Return, typename Traits::Args>(m_Class, name, options, &Detail::InvokeMethod<Fn>,
                                                                             false);
        return *this;
    }
    // A method without a body (abstract), given by its C++ signature.
    template<class Signature>
    ClassBuilder& AbstractMethod(const char* name, MemberOptions options = {})
    {
        using Traits = Detail::FunctionTraits<Signature*>;
        options.flags |= kMethodAbstract | kMethodVirtual;
        Detail::AddSignature<typename Traits::Return, typename Traits::Args>(m_Class, name, options, nullptr, false);
        return *this;
    }
    // An open generic method definition; its instances are registered with
    // Method under the same name.
    template<class Signature>
    ClassBuilder& GenericMethodDefinition(const char* name, MemberOptions options = {})
    {
        using Traits = Detail::FunctionTraits<Signature*>;
        Detail::AddSignature<typename Traits::Return, typename Traits::Args>(m_Class, name, options, nullptr, true);
        return *this;
    }
    // The script constructor (".ctor") and the static constructor (".cctor").
    template<auto Fn>
    ClassBuilder& Constructor(MemberOptions options = {})
    {
        options.flags |= kMethodSpecialName | kMethodRTSpecialName;
        return Method<Fn>(".ctor", options);
    }
    template<auto Fn>
    ClassBuilder& StaticConstructor()
    {
        return Method<Fn>(".cctor", MemberOptions{.flags = kMethodPrivate | kMethodSpecialName | kMethodRTSpecialName});
    }

    // Checks and registers the class. Gives the class, or the one already
    // registered under that name, or null when it was refused (logged).
    Class* Build() { return Detail::FinishClass(m_Class); }

private:
    Class* m_Class = nullptr;
};

// Interfaces: no C++ type, abstract methods only.
class InterfaceBuilder
{
public:
    InterfaceBuilder(Image* image, const char* nameSpace, const char* name);
    InterfaceBuilder& Extends(Class* interfaceClass);
    InterfaceBuilder& Attribute(const AttributeSpec& attribute);
    template<class Signature>
    InterfaceBuilder& Method(const char* name)
    {
        using Traits = Detail::FunctionTraits<Signature*>;
        MemberOptions options{.flags = kMethodPublic | kMethodAbstract | kMethodVirtual};
        Detail::AddSignature<typename Traits::Return, typename Traits::Args>(m_Class, name, options, nullptr, false);
        return *this;
    }
    Class* Build();

private:
    Class* m_Class;
};

// An open generic class definition (its instances are registered with
// ClassBuilder::GenericInstanceOf).
Class* DefineGenericClass(Image* image, const char* nameSpace, const char* name, int32_t parameterCount, uint32_t flags = 0);
} // namespace Durnex
