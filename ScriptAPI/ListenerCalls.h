#pragma once
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptCollections.h"
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Platform/ScriptRuntime/ScriptGenerics.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptReflection.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "ScriptAPI/Object.h"

// The callable listeners of script events: one object per stored or added
// listener, each calling its delegate with the arguments of a raise.

namespace OrvelEngine
{
using Durnex::Ref;
typedef Durnex::Array<Ref<System::Object>> ObjectArray;

namespace Detail
{
// The engine image's listener delegate types: "OrvelEngine.ListenerAction"
// and its generic forms "ListenerAction`1" to "ListenerAction`4".
struct ListenerActionFamily
{
    static constexpr const char* kNamespace = "OrvelEngine";
    static constexpr const char* kPlainName = "ListenerAction";
    static Durnex::Image* PlainImage();
    static Durnex::Class* Definition(int32_t parameterCount);
};

// A type argument that stands for any reference type: code of the shared
// form asks the object's class what it stands for.
typedef Ref<Durnex::SharedReference> SharedArgument;
template<class T>
constexpr bool kIsShared = std::is_same_v<T, SharedArgument>;
} // namespace Detail

// The listener delegates: zero to four parameters, no result.
template<class... T>
using ListenerAction = Durnex::Delegate<void(T...), Detail::ListenerActionFamily>;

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
    static bool MayInvoke(const System::Delegate* action)
    {
        if (action == nullptr)
            Durnex::ThrowNullReferenceException();
        return action->m_target.Get() != nullptr || IsStaticDelegate(action);
    }
    // Returns when the argument is null or a T (a boxed value of exactly T);
    // otherwise raises ArgumentException naming both types.
    template<class T>
    static void CheckArgumentType(System::Object* argument);
    // The same against a class known only at run time.
    static void CheckArgumentClass(System::Object* argument, Durnex::Class* expected);

protected:
    static bool IsStaticDelegate(const System::Delegate* action);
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
// A value argument already checked to be a box of exactly T, or null.
template<class T>
T UnboxCheckedValue(System::Object* argument)
{
    if (argument == nullptr)
        Durnex::ThrowNullReferenceException();
    T value;
    std::memcpy(static_cast<void*>(&value), reinterpret_cast<const char*>(argument) + Durnex::kObjectHeaderSize, sizeof(T));
    return value;
}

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
    if constexpr (Detail::kIsReference<T>)
        CheckArgumentClass(argument, Durnex::Detail::CppType<T>::GetClass());
    else if (argument != nullptr && Durnex::ObjectClass(argument) != Durnex::ClassOf<T>())
        Detail::RaiseWrongArgumentType(argument, Durnex::ClassOf<T>()); // a box of exactly T only
}

inline void ListenerCallBase::CheckArgumentClass(System::Object* argument, Durnex::Class* expected)
{
    if (argument == nullptr)
        return;
    // A value type only as a box of exactly that type.
    const bool fits = Durnex::ClassIsValueType(expected) ? Durnex::ObjectClass(argument) == expected
                                                          : Durnex::ClassDerivesFrom(Durnex::ObjectClass(argument), expected);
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
        m_Delegate = ListenerAction<T...>::Combine(m_Delegate, DelegateFor(target.Get(), method));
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
            if (args->get_Length() != count)
                Detail::RaiseWrongArgumentCount();
            CallChecked(args, std::index_sequence_for<T...>());
        }
    }
    bool MatchesTargetAndMethod(System::Object* target, const void* method) override
    {
        System::Delegate* action = m_Delegate.Get();
        return action != nullptr && action->m_target.Get() == target && DelegateMethodIdentity(action) == method;
    }

protected:
    static constexpr bool kShared = (Detail::kIsShared<T> || ...);
    static_assert(!kShared || sizeof...(T) == 1, "shared forms take one type argument");

    // The class that parameter I stands for in this object's class.
    template<class P, size_t I>
    Durnex::Class* ArgumentClass()
    {
        Durnex::Class* declared = Durnex::Detail::CppType<P>::GetClass();
        if constexpr (Detail::kIsShared<P>)
            return Durnex::GenericArgumentOf(Durnex::ObjectClass(this), static_cast<int32_t>(I), declared);
        else
            return declared;
    }

    Ref<ListenerAction<T...>> DelegateFor(System::Object* target, const Durnex::Method* method)
    {
        if constexpr (kShared)
        {
            // The delegate type over the actual argument, made like this call's class.
            Durnex::Class* argument = ArgumentClass<T..., 0>();
            Durnex::Class* delegateClass = Durnex::MakeGenericClass(Detail::ListenerActionFamily::Definition(1), &argument, 1);
            return ListenerAction<T...>::FromMethodOfClass(method, target, delegateClass, &argument);
        }
        else
            return ListenerAction<T...>::FromMethod(method, target);
    }

private:
    template<class P>
    static P ConvertCheckedArgument(System::Object* argument)
    {
        if constexpr (Detail::kIsReference<P>)
            return Detail::ConvertArgument<P>(argument);
        else
            return Detail::UnboxCheckedValue<P>(argument);
    }

    template<size_t... I>
    void CallChecked(const Ref<ObjectArray>& args, std::index_sequence<I...>)
    {
        const Ref<System::Object>* slots = args->Data();
        if constexpr (kShared)
            (CheckArgumentClass(slots[I].Get(), ArgumentClass<T, I>()), ...);
        else
            (CheckArgumentType<T>(slots[I].Get()), ...);
        if (!MayInvoke(m_Delegate.Get()))
            return;
        // Converted in parameter order before the call; the checks above
        // leave each value argument a box of exactly its type, or null.
        std::tuple<T...> converted{ConvertCheckedArgument<T>(slots[I].Get())...};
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
    // The constructor script code finds by its parameter types: the target,
    // the method's description and the stored value.
    void ctor(Ref<OrvelEngine::Object> target, Ref<System::Reflection::MethodInfo> method, T value)
    {
        ctor(Ref<System::Object>(target.Get()), Durnex::MethodFromInfo(method.Get()), value);
    }
    void CallWithArguments(Ref<ObjectArray>) override { DelegateListenerCall<T>::CallWithArguments(m_Arguments); }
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
            .template Constructor<static_cast<void (Call::*)(Ref<OrvelEngine::Object>, Ref<System::Reflection::MethodInfo>, T)>(
                &Call::ctor)>()
            .template Method<&Call::CallWithArguments>("CallWithArguments", {.flags = kMethodPublic | kMethodVirtual})
            .Build();
    }
};
} // namespace Durnex::Detail
