#pragma once
#include <atomic>
#include <mutex>
#include <tuple>
#include <type_traits>
#include <utility>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptObject.h"

// Delegates and events for script code. A delegate is immutable: adding or
// removing a handler makes a new one, so raising an event calls the handlers
// that were registered when it was raised, whatever the handlers change.

namespace System
{
class Delegate : public Object
{
public:
    Durnex::Ref<Object> m_target; // null for static functions
    void* method_ptr;             // the C++ thunk that makes the call
    void* method_code;            // identity of the function (for equality)
    void* method;                 // the runtime's method, when made from one

    bool Equals(Object* other) override;
    int32_t GetHashCode() override;
};

class MulticastDelegate : public Delegate
{
public:
    // Null for a single handler; otherwise every handler, in call order.
    Durnex::Ref<Durnex::Array<Durnex::Ref<Delegate>>> delegates;
};
} // namespace System

namespace Durnex
{
namespace Detail
{
// Combining and removing work on the invocation lists, whatever the signature.
System::MulticastDelegate* CombineDelegates(System::MulticastDelegate* a, System::MulticastDelegate* b);
System::MulticastDelegate* RemoveDelegate(System::MulticastDelegate* source, System::MulticastDelegate* value);
bool SingleDelegatesEqual(const System::Delegate* a, const System::Delegate* b);
Class* DelegateDefinition(bool returnsValue, int32_t parameterCount);
std::recursive_mutex& DelegateClassMutex();
bool MethodMatchesSignature(const Method* method, const ParamSpec& returnSpec, const ParamSpec* params, int32_t count);
System::Object* InvokeForDelegate(const Method* method, System::Object* target, void** args);

template<class A>
void* ArgumentSlot(A& value)
{
    using U = std::remove_cvref_t<A>;
    if constexpr (std::is_lvalue_reference_v<A> && !std::is_const_v<std::remove_reference_t<A>>)
        return &value;
    else if constexpr (CppType<U>::kReference)
        return CppType<U>::ToObject(value);
    else
        return const_cast<U*>(&value);
}
} // namespace Detail

// A delegate type of its own family: a script library names its delegate
// types itself (a family type gives `Definition(parameterCount)`, the generic
// definition of that many parameters, and `PlainImage()` with `kNamespace`
// and `kPlainName`, the class without parameters). A family that gives
// `kName` (with `PlainImage()` and `kNamespace`) names one delegate type of
// whatever parameters, a class of its own rather than an instance of a
// generic definition. Without a family, the core library's Action and Func
// types.
template<class Signature, class Family = void>
class Delegate;

template<class R, class... A, class Family>
class Delegate<R(A...), Family> final : public System::MulticastDelegate
{
public:
    using Thunk = R (*)(System::Delegate* self, A... args);

    // A member function of a script object (null raises the null-reference
    // exception, as making a delegate from a null reference does).
    template<auto Fn, class C>
    static Ref<Delegate> Create(const Ref<C>& target)
    {
        if (target.Get() == nullptr)
            ThrowNullReferenceException();
        return Make(target.Get(), &MemberThunk<Fn, C>, reinterpret_cast<void*>(&MemberThunk<Fn, C>), nullptr);
    }
    // A static function.
    template<auto Fn>
    static Ref<Delegate> Create()
    {
        return Make(nullptr, &StaticThunk<Fn>, reinterpret_cast<void*>(Fn), nullptr);
    }
    // A registered method, called through the runtime. Raises the argument
    // exception when its signature is not this delegate's.
    static Ref<Delegate> FromMethod(const Method* method, System::Object* target)
    {
        Detail::ParamSpec params[sizeof...(A) > 0 ? sizeof...(A) : 1] = {Detail::ParamSpecOf<A>()...};
        if (!Detail::MethodMatchesSignature(method, Detail::ParamSpecOf<R>(), params, static_cast<int32_t>(sizeof...(A))))
            ThrowArgumentException("method arguments are incompatible");
        return Make(target, &MethodThunk, const_cast<Method*>(method), const_cast<Method*>(method));
    }
    // The same for code shared by every reference type: the delegate is of
    // `delegateClass` (this type's instance over the actual arguments), and
    // the method's parameters must be exactly `parameterClasses`.
    static Ref<Delegate> FromMethodOfClass(const Method* method, System::Object* target, Class* delegateClass,
                                           Class* const* parameterClasses)
    {
        Detail::ParamSpec params[sizeof...(A) > 0 ? sizeof...(A) : 1] = {Detail::ParamSpecOf<A>()...};
        for (size_t i = 0; i < sizeof...(A); ++i)
            params[i].klass = parameterClasses[i];
        if (delegateClass == nullptr ||
            !Detail::MethodMatchesSignature(method, Detail::ParamSpecOf<R>(), params, static_cast<int32_t>(sizeof...(A))))
            ThrowArgumentException("method arguments are incompatible");
        return Make(target, &MethodThunk, const_cast<Method*>(method), const_cast<Method*>(method), delegateClass);
    }

    // Calls every handler in order; the result is the last one's.
    R Invoke(A... args) const
    {
        System::Array* list = delegates.Get();
        if (list == nullptr)
            return Call(this, args...);
        const int32_t count = list->get_Length();
        auto* handlers = static_cast<System::Delegate* const*>(list->ElementData());
        for (int32_t i = 0; i + 1 < count; ++i)
            Call(handlers[i], args...);
        return Call(handlers[count - 1], args...);
    }
    R operator()(A... args) const { return Invoke(args...); }

    static Ref<Delegate> Combine(const Ref<Delegate>& a, const Ref<Delegate>& b)
    {
        return static_cast<Delegate*>(Detail::CombineDelegates(a.Get(), b.Get()));
    }
    // Removes the last occurrence of `value`'s handlers (as one run) from
    // `source`; null when nothing is left.
    static Ref<Delegate> Remove(const Ref<Delegate>& source, const Ref<Delegate>& value)
    {
        return static_cast<Delegate*>(Detail::RemoveDelegate(source.Get(), value.Get()));
    }

private:
    static Ref<Delegate> Make(System::Object* target, Thunk thunk, void* code, Method* method, Class* klass = nullptr)
    {
        Ref<Delegate> result = klass != nullptr ? Ref<Delegate>(static_cast<Delegate*>(Detail::NewObjectForScript(klass, typeid(Delegate))))
                                                : New<Delegate>();
        result->m_target = target;
        result->method_ptr = reinterpret_cast<void*>(thunk);
        result->method_code = code;
        result->method = method;
        return result;
    }
    static R Call(const System::Delegate* handler, A... args)
    {
        Thunk thunk = reinterpret_cast<Thunk>(handler->method_ptr);
        return thunk(const_cast<System::Delegate*>(handler), args...);
    }
    template<auto Fn, class C>
    static R MemberThunk(System::Delegate* self, A... args)
    {
        return (static_cast<C*>(self->m_target.Get())->*Fn)(args...);
    }
    template<auto Fn>
    static R StaticThunk(System::Delegate*, A... args)
    {
        return Fn(args...);
    }
    static R MethodThunk(System::Delegate* self, A... args)
    {
        void* slots[sizeof...(A) > 0 ? sizeof...(A) : 1] = {Detail::ArgumentSlot<A>(args)...};
        System::Object* result = Detail::InvokeForDelegate(static_cast<const Method*>(self->method), self->m_target.Get(), slots);
        if constexpr (std::is_void_v<R>)
            (void)result;
        else if constexpr (Detail::CppType<R>::kReference)
            return Detail::CppType<R>::FromObject(result);
        else
            return Unbox<R>(result);
    }
};

// An event: a delegate field that handlers join and leave. Joining and
// leaving publish the new delegate with a compare-exchange, retrying when
// another thread changed the field in between, so subscription needs no
// lock. Raising reads the current delegate once and calls exactly its
// handlers; without handlers it calls and allocates nothing.
template<class Signature>
class Event;

template<class R, class... A>
class Event<R(A...)>
{
public:
    using Handler = Delegate<R(A...)>;

    void Add(const Ref<Handler>& handler)
    {
        Publish([&](const Ref<Handler>& current) { return Handler::Combine(current, handler); });
    }
    void Remove(const Ref<Handler>& handler)
    {
        Publish([&](const Ref<Handler>& current) { return Handler::Remove(current, handler); });
    }
    Event& operator+=(const Ref<Handler>& handler)
    {
        Add(handler);
        return *this;
    }
    Event& operator-=(const Ref<Handler>& handler)
    {
        Remove(handler);
        return *this;
    }
    void Raise(A... args) const
    {
        Ref<Handler> snapshot = Handlers();
        if (snapshot.Get() != nullptr)
            snapshot->Invoke(args...);
    }
    Ref<Handler> Handlers() const { return Ref<Handler>(std::atomic_ref<Handler*>(const_cast<Handler*&>(m_Handlers)).load(std::memory_order_acquire)); }
    void Clear() { std::atomic_ref<Handler*>(m_Handlers).store(nullptr, std::memory_order_release); }

private:
    template<class Change>
    void Publish(Change&& change)
    {
        std::atomic_ref<Handler*> field(m_Handlers);
        Handler* current = field.load(std::memory_order_acquire);
        for (;;)
        {
            Ref<Handler> next = change(Ref<Handler>(current));
            if (field.compare_exchange_weak(current, next.Get(), std::memory_order_acq_rel, std::memory_order_acquire))
                return;
        }
    }

    alignas(std::atomic_ref<Handler*>::required_alignment) Handler* m_Handlers = nullptr;
};

namespace Detail
{
template<class R, class... A, class Family>
struct LazyClass<Delegate<R(A...), Family>>
{
    using DelegateType = Delegate<R(A...), Family>;
    static constexpr bool kLazy = true;
    static Class* Create()
    {
        std::lock_guard<std::recursive_mutex> lock(DelegateClassMutex());
        if (Class* existing = g_ClassSlot<DelegateType>.load(std::memory_order_acquire))
            return existing;
        if constexpr (requires { Family::kName; })
            return CreateNamed();
        else
            return CreateFromDefinitions();
    }

private:
    static Class* CreateFromDefinitions()
    {
        constexpr bool returnsValue = !std::is_void_v<R>;
        Class* arguments[] = {CppType<std::remove_cvref_t<A>>::GetClass()..., CppType<R>::GetClass()};
        for (Class* argument : arguments)
        {
            if (argument == nullptr)
                return nullptr;
        }
        // void() is the plain System.Action; the others are instances of the
        // Action`N and Func`N definitions. A family names its own.
        Class* definition = nullptr;
        if constexpr (returnsValue || sizeof...(A) > 0)
        {
            if constexpr (std::is_void_v<Family>)
                definition = DelegateDefinition(returnsValue, static_cast<int32_t>(sizeof...(A)));
            else
                definition = Family::Definition(static_cast<int32_t>(sizeof...(A)));
            if (definition == nullptr)
                return nullptr;
        }
        Image* image = Corlib();
        const char* nameSpace = "System";
        const char* name = "Action";
        if constexpr (!std::is_void_v<Family>)
        {
            static_assert(!returnsValue, "delegate families have no results");
            // The family's class without parameters sits beside its definitions.
            image = Family::PlainImage();
            nameSpace = Family::kNamespace;
            name = Family::kPlainName;
            if (image == nullptr)
                return nullptr;
        }
        if (definition != nullptr)
        {
            image = ClassImage(definition);
            nameSpace = ClassNamespace(definition);
            name = ClassName(definition);
        }
        ClassBuilder<DelegateType> builder(image, nameSpace, name);
        builder.Parent(ClassOf<System::MulticastDelegate>()).Sealed();
        if constexpr (returnsValue)
            builder.GenericInstanceOf(definition, {CppType<std::remove_cvref_t<A>>::GetClass()..., CppType<R>::GetClass()});
        else if constexpr (sizeof...(A) > 0)
            builder.GenericInstanceOf(definition, {CppType<std::remove_cvref_t<A>>::GetClass()...});
        builder.template Method<&DelegateType::Invoke>("Invoke", {.flags = kMethodPublic | kMethodVirtual});
        return builder.Build();
    }

    static Class* CreateNamed()
    {
        Class* arguments[] = {CppType<std::remove_cvref_t<A>>::GetClass()..., CppType<R>::GetClass()};
        for (Class* argument : arguments)
        {
            if (argument == nullptr)
                return nullptr;
        }
        Image* image = Family::PlainImage();
        if (image == nullptr)
            return nullptr;
        ClassBuilder<DelegateType> builder(image, Family::kNamespace, Family::kName);
        builder.Parent(ClassOf<System::MulticastDelegate>()).Sealed();
        builder.template Method<&DelegateType::Invoke>("Invoke", {.flags = kMethodPublic | kMethodVirtual});
        return builder.Build();
    }
};

// An event field holds just its delegate reference.
template<class Signature>
struct CppType<Event<Signature>>
{
    static constexpr bool kReference = true;
    static Class* GetClass() { return Durnex::ClassOf<Delegate<Signature>>(); }
    static System::Object* ToObject(const Event<Signature>& event) { return event.Handlers().Get(); }
};
} // namespace Detail
} // namespace Durnex
