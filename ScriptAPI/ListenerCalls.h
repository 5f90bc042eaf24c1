#pragma once
#include <tuple>
#include <type_traits>
#include <utility>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"

// The callable listeners of script events: one object per stored or added
// listener, each calling its delegate with the arguments of a raise.

namespace OrvelEngine
{
using Durnex::Ref;
typedef Durnex::Array<Ref<System::Object>> ObjectArray;

// The listener delegates: zero to four parameters, no result.
template<class... T>
using ListenerAction = Durnex::Delegate<void(T...)>;

// A method of a listener as the event machinery compares them: the
// runtime's method for delegates made from one, else the delegate's code.
inline const void* DelegateMethodIdentity(const System::Delegate* action)
{
    return action->method != nullptr ? action->method : action->method_code;
}

class ListenerCallBase : public System::Object
{
public:
    // Calls the listener with the arguments of a raise.
    virtual void CallWithArguments(Ref<ObjectArray> args) = 0;
    // Whether this call stands for that method on that target (the same reference).
    virtual bool MatchesTargetAndMethod(System::Object* target, const void* method) = 0;

    // True when the delegate's method is static or its target reference is
    // set; a destroyed engine object still counts. A null delegate raises
    // the null-reference exception.
    static bool MayInvoke(const System::Delegate* action);
    // Returns when the argument is null or a T (a boxed value of exactly T);
    // otherwise raises ArgumentException naming both types.
    template<class T>
    static void CheckArgumentType(System::Object* argument);

protected:
    // The checked form: a null target, then a null method, raise
    // ArgumentNullException naming the parameter.
    static void CheckTargetAndMethod(System::Object* target, const Durnex::Method* method);
};

namespace Detail
{
[[noreturn]] void RaiseWrongArgumentType(System::Object* argument, Durnex::Class* expected);
[[noreturn]] void RaiseWrongArgumentCount();
Durnex::Class* EngineGenericDefinition(const char* name);

template<class T>
constexpr bool kIsReference = Durnex::Detail::CppType<T>::kReference;

// The argument of a raise as the listener's parameter type.
template<class T>
T ConvertArgument(System::Object* argument)
{
    if constexpr (kIsReference<T>)
        return Durnex::Detail::CppType<T>::FromObject(argument);
    else
        return Durnex::Unbox<T>(argument); // null raises the null-reference exception
}

template<class T>
System::Object* BoxArgument(const T& value)
{
    if constexpr (kIsReference<T>)
        return Durnex::Detail::CppType<T>::ToObject(value);
    else
        return Durnex::Box(value).Get();
}
} // namespace Detail

template<class T>
void ListenerCallBase::CheckArgumentType(System::Object* argument)
{
    if (argument == nullptr)
        return;
    Durnex::Class* expected = Durnex::Detail::CppType<T>::GetClass();
    const bool fits = Detail::kIsReference<T> ? Durnex::ClassDerivesFrom(Durnex::ObjectClass(argument), expected)
                                              : Durnex::ObjectClass(argument) == expected;
    if (!fits)
        Detail::RaiseWrongArgumentType(argument, expected);
}

// A listener without arguments, or with the event's own argument types.
template<class... T>
class DelegateListenerCall : public ListenerCallBase
{
public:
    Ref<ListenerAction<T...>> m_Delegate;

    // The method on the target; a method that does not fit the delegate
    // type raises the runtime's binding failure.
    void ctor(Ref<System::Object> target, const Durnex::Method* method)
    {
        CheckTargetAndMethod(target.Get(), method);
        m_Delegate = ListenerAction<T...>::Combine(m_Delegate, ListenerAction<T...>::FromMethod(method, target.Get()));
    }
    // An action as given (null accepted: the call then raises when reached).
    void ctor(Ref<ListenerAction<T...>> action) { m_Delegate = ListenerAction<T...>::Combine(m_Delegate, action); }

    void CallWithArguments(Ref<ObjectArray> args) override
    {
        constexpr int32_t count = static_cast<int32_t>(sizeof...(T));
        if constexpr (count == 0)
        {
            if (MayInvoke(m_Delegate.Get()))
                m_Delegate->Invoke();
        }
        else
        {
            if (args.Get() == nullptr)
                Durnex::ThrowNullReferenceException();
            if (args->Length() != count)
                Detail::RaiseWrongArgumentCount();
            CallChecked(args, std::index_sequence_for<T...>());
        }
    }
    bool MatchesTargetAndMethod(System::Object* target, const void* method) override
    {
        System::Delegate* action = m_Delegate.Get();
        return action != nullptr && action->m_target.Get() == target && DelegateMethodIdentity(action) == method;
    }

private:
    template<size_t... I>
    void CallChecked(const Ref<ObjectArray>& args, std::index_sequence<I...>)
    {
        const Ref<System::Object>* slots = args->Data();
        (CheckArgumentType<T>(slots[I].Get()), ...);
        if (!MayInvoke(m_Delegate.Get()))
            return;
        // Converted in parameter order before the call.
        std::tuple<T...> converted{Detail::ConvertArgument<T>(slots[I].Get())...};
        m_Delegate->Invoke(std::get<I>(converted)...);
    }
};

// A one-parameter listener called with a value stored with it.
template<class T>
class FixedArgumentListenerCall : public DelegateListenerCall<T>
{
public:
    Ref<ObjectArray> m_Arguments;

    void ctor(Ref<System::Object> target, const Durnex::Method* method, T value)
    {
        m_Arguments = ObjectArray::New(1);
        DelegateListenerCall<T>::ctor(target, method);
        (*m_Arguments)[0] = Ref<System::Object>(Detail::BoxArgument(value));
    }
    void CallWithArguments(Ref<ObjectArray>) override { DelegateListenerCall<T>::CallWithArguments(m_Arguments); }
};

// A listener with one parameter of an engine object class named by the
// stored data, called with the stored object. The class is known only when
// the listener is built, so the call goes through the runtime's invoke.
class ObjectArgumentListenerCall : public ListenerCallBase
{
public:
    Ref<System::Object> m_Target;
    void* m_Method; // the runtime's method
    Ref<ObjectArray> m_Arguments;

    void ctor(Ref<System::Object> target, const Durnex::Method* method, Ref<System::Object> value);
    void CallWithArguments(Ref<ObjectArray> args) override;
    bool MatchesTargetAndMethod(System::Object* target, const void* method) override;
};

void RegisterListenerCallClasses(Durnex::Image* image);
} // namespace OrvelEngine

namespace Durnex::Detail
{
// The generic listener calls become script classes on first use, as
// instances of the engine image's generic definitions.
template<class... T>
struct LazyClass<OrvelEngine::DelegateListenerCall<T...>>
{
    using Call = OrvelEngine::DelegateListenerCall<T...>;
    static constexpr bool kLazy = true;
    static Class* Create()
    {
        std::lock_guard<std::recursive_mutex> lock(GenericInstanceMutex());
        if (Class* existing = g_ClassSlot<Call>.load(std::memory_order_acquire))
            return existing;
        static const char* const kNames[] = {"DelegateListenerCall", "DelegateListenerCall`1", "DelegateListenerCall`2",
                                             "DelegateListenerCall`3", "DelegateListenerCall`4"};
        constexpr size_t count = sizeof...(T);
        Class* definition = count > 0 ? OrvelEngine::Detail::EngineGenericDefinition(kNames[count]) : nullptr;
        if (count > 0 && definition == nullptr)
            return nullptr;
        Class* image = ClassOf<OrvelEngine::ListenerCallBase>();
        if (image == nullptr || ClassOf<OrvelEngine::ListenerAction<T...>>() == nullptr)
            return nullptr;
        ClassBuilder<Call> builder(ClassImage(image), "OrvelEngine", kNames[count]);
        builder.template Parent<OrvelEngine::ListenerCallBase>();
        if constexpr (count > 0)
            builder.GenericInstanceOf(definition, {CppType<T>::GetClass()...});
        builder.Field("m_Delegate", &Call::m_Delegate, {.flags = kFieldPrivate})
            .template Method<&Call::CallWithArguments>("CallWithArguments", {.flags = kMethodPublic | kMethodVirtual});
        return builder.Build();
    }
};

template<class T>
struct LazyClass<OrvelEngine::FixedArgumentListenerCall<T>>
{
    using Call = OrvelEngine::FixedArgumentListenerCall<T>;
    static constexpr bool kLazy = true;
    static Class* Create()
    {
        std::lock_guard<std::recursive_mutex> lock(GenericInstanceMutex());
        if (Class* existing = g_ClassSlot<Call>.load(std::memory_order_acquire))
            return existing;
        Class* definition = OrvelEngine::Detail::EngineGenericDefinition("FixedArgumentListenerCall`1");
        Class* parent = ClassOf<OrvelEngine::DelegateListenerCall<T>>();
        if (definition == nullptr || parent == nullptr)
            return nullptr;
        return ClassBuilder<Call>(ClassImage(parent), "OrvelEngine", "FixedArgumentListenerCall`1")
            .template Parent<OrvelEngine::DelegateListenerCall<T>>()
            .GenericInstanceOf(definition, {CppType<T>::GetClass()})
            .Field("m_Arguments", &Call::m_Arguments, {.flags = kFieldPrivate})
            .template Method<&Call::CallWithArguments>("CallWithArguments", {.flags = kMethodPublic | kMethodVirtual})
            .Build();
    }
};
} // namespace Durnex::Detail
