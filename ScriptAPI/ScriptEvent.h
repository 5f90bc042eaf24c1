#pragma once
#include <cstring>
#include <utility>
#include "ScriptAPI/ListenerInvocationList.h"
#include "ScriptAPI/Object.h"

// Script events: listeners stored with the event in scene and prefab data
// (a target engine object, a method of it by name and how to pass
// arguments), and listeners script code adds while the game runs. Raising
// calls the stored ones in stored order, then the added ones in the order
// they were added.

namespace OrvelEngine
{
class ScriptEventBase;

// What a stored listener's method takes and what a call passes.
enum class ListenerMode : int32_t
{
    EventDefined = 0, // the event's own arguments
    Void = 1,
    Object = 2, // the stored object, as a parameter of the stored class
    Int = 3,
    Float = 4,
    String = 5,
    Bool = 6,
};

// The stored argument of one persistent listener.
class ListenerArgument : public System::Object
{
public:
    Ref<OrvelEngine::Object> m_ObjectArgument;
    // Assembly-qualified name of the class the object is meant to have.
    Ref<System::String> m_ObjectArgumentAssemblyTypeName;
    int32_t m_IntArgument;
    float m_FloatArgument;
    Ref<System::String> m_StringArgument;
    bool m_BoolArgument;

    void ctor() {}
    Ref<OrvelEngine::Object> get_objectArgument() { return m_ObjectArgument; }
    Ref<System::String> get_objectArgumentAssemblyTypeName() { return m_ObjectArgumentAssemblyTypeName; }
    int32_t get_intArgument() { return m_IntArgument; }
    float get_floatArgument() { return m_FloatArgument; }
    Ref<System::String> get_stringArgument() { return m_StringArgument; }
    bool get_boolArgument() { return m_BoolArgument; }
};

// One persistent listener.
class SerializedListener : public System::Object
{
public:
    Ref<OrvelEngine::Object> m_Target;
    Ref<System::String> m_MethodName;
    int32_t m_Mode;
    Ref<ListenerArgument> m_Arguments;
    // 0 is off; any other value is on.
    int32_t m_CallState;

    void ctor();
    Ref<OrvelEngine::Object> get_instance() { return m_Target; }
    Ref<System::String> get_methodName() { return m_MethodName; }
    int32_t get_mode() { return m_Mode; }
    Ref<ListenerArgument> get_arguments() { return m_Arguments; }

    // A live target and a method name.
    bool IsUsable();
    // The callable listener, or null when the state is off, the method is
    // not found or the mode is unknown.
    Ref<ListenerCallBase> BuildCall(Ref<ScriptEventBase> event);

private:
    // A FixedArgumentListenerCall over the stored class, made for it.
    Ref<ListenerCallBase> BuildObjectArgumentCall(const Durnex::Method* method);
};

typedef System::Collections::Generic::List<Ref<SerializedListener>> SerializedListenerList;

// The persistent listeners of one event, in stored order.
class SerializedListenerGroup : public System::Object
{
public:
    Ref<SerializedListenerList> m_Calls;

    void ctor() { m_Calls = Durnex::New<SerializedListenerList>(); }
    void BuildRuntimeCalls(Ref<ListenerInvocationList> list, Ref<ScriptEventBase> event);
};

// Base of every event. The persistent calls are built once, at the first
// raise after construction or after reading stored data; later edits of
// the stored listeners wait for the next read.
class ScriptEventBase : public System::Object
{
public:
    Ref<ListenerInvocationList> m_Calls;
    Ref<SerializedListenerGroup> m_PersistentCalls;
    Ref<System::String> m_TypeName;
    bool m_CallsDirty;

    void ctor();
    void OnBeforeSerialize() {}
    void OnAfterDeserialize();
    // Drops the persistent calls and builds them again before the next raise.
    void MarkListenersDirty();
    void RebuildListenersIfDirty()
    {
        if (m_CallsDirty)
            RebuildListeners();
    }
    void RebuildListeners();
    void AddRuntimeListener(Ref<ListenerCallBase> call) { m_Calls->AddRuntimeCall(call); }
    void RemoveListenerCall(System::Object* target, const void* method) { m_Calls->RemoveRuntimeCalls(target, method); }
    void InvokeWithArguments(Ref<ObjectArray> args);

    // The target's method for mode 0, or null.
    virtual const Durnex::Method* FindEventMethod(Ref<System::String> name, Ref<System::Object> target) = 0;
    // The callable listener for a method found that way.
    virtual Ref<ListenerCallBase> CreateEventCall(Ref<System::Object> target, const Durnex::Method* method) = 0;

    const Durnex::Method* FindMethodForListener(SerializedListener& listener);
    const Durnex::Method* FindMethodForMode(Ref<System::String> name, Ref<System::Object> target, int32_t mode,
                                            Durnex::Class* argumentClass);
    // An instance method declared by the target's class or a base (never the
    // root class), public or not, with exactly these parameter types. A null
    // target raises the null-reference exception.
    static const Durnex::Method* FindMethodOnTarget(System::Object* target, const char* name, Durnex::Class* const* parameterClasses,
                                                    int32_t count);
    // A stored type name: first as a name in the engine's script assembly
    // when it names no assembly, then as stored; null when neither resolves.
    static Durnex::Class* ResolveStoredTypeName(System::String* typeName);

    Ref<System::String> ToString() override;
};

// The event without arguments.
class ScriptEvent : public ScriptEventBase
{
public:
    Ref<ObjectArray> m_InvokeArray;

    void ctor();
    void AddAction(Ref<ListenerAction<>> action);
    void RemoveAction(Ref<ListenerAction<>> action);
    void Raise() { InvokeWithArguments(m_InvokeArray); }
    const Durnex::Method* FindEventMethod(Ref<System::String> name, Ref<System::Object> target) override;
    Ref<ListenerCallBase> CreateEventCall(Ref<System::Object> target, const Durnex::Method* method) override;
};

namespace Detail
{
[[noreturn]] void RaiseNullAction();
}

// Events of one to four arguments.
template<class... T>
class ScriptEventOf : public ScriptEventBase
{
public:
    static constexpr int32_t kArgumentCount = static_cast<int32_t>(sizeof...(T));
    Ref<ObjectArray> m_InvokeArray;
    // The boxes in the argument array were made by this event and only ever
    // given to the engine's typed calls, which keep none: a raise may write
    // its values into them instead of boxing again.
    bool m_BoxesPrivate;

    void ctor()
    {
        m_InvokeArray = ObjectArray::New(kArgumentCount);
        ScriptEventBase::ctor();
    }
    void AddAction(Ref<ListenerAction<T...>> action) { AddRuntimeListener(CallForAction(action)); }
    void RemoveAction(Ref<ListenerAction<T...>> action)
    {
        if (action.Get() == nullptr)
            Detail::RaiseNullAction();
        RemoveListenerCall(action->m_target.Get(), DelegateMethodIdentity(action.Get()));
    }
    static Ref<ListenerCallBase> CallForAction(Ref<ListenerAction<T...>> action)
    {
        return Durnex::New<DelegateListenerCall<T...>>(action);
    }
    void Raise(T... values)
    {
        RebuildListenersIfDirty();
        const bool reuse = m_BoxesPrivate && m_Calls->ArgumentsStayPrivate();
        StoreArguments(reuse, std::index_sequence_for<T...>(), values...);
        // A call that may keep them sees only boxes it alone was given.
        m_BoxesPrivate = m_Calls->ArgumentsStayPrivate();
        m_Calls->CallAll(m_InvokeArray); // the calls are built above

    }
    const Durnex::Method* FindEventMethod(Ref<System::String> name, Ref<System::Object> target) override
    {
        Durnex::Class* parameters[] = {Durnex::Detail::CppType<T>::GetClass()...};
        return FindMethodOnTarget(target.Get(), Durnex::StringToUtf8(name).c_str(), parameters, kArgumentCount);
    }
    Ref<ListenerCallBase> CreateEventCall(Ref<System::Object> target, const Durnex::Method* method) override
    {
        return Durnex::New<DelegateListenerCall<T...>>(target, method);
    }

private:
    template<size_t... I>
    void StoreArguments(bool reuse, std::index_sequence<I...>, const T&... values)
    {
        Ref<System::Object>* slots = m_InvokeArray->Data();
        (StoreArgument(slots[I], values, reuse), ...);
    }
    template<class V>
    static void StoreArgument(Ref<System::Object>& slot, const V& value, bool reuse)
    {
        if constexpr (!Detail::kIsReference<V>)
        {
            if (reuse && slot.Get() != nullptr && Durnex::ObjectClass(slot.Get()) == Durnex::ClassOf<V>())
            {
                std::memcpy(Durnex::UnboxData(slot.Get()), &value, sizeof(V));
                return;
            }
        }
        slot = Ref<System::Object>(Detail::BoxArgument(value));
    }
};

void RegisterScriptEventClasses(Durnex::Image* image);
} // namespace OrvelEngine

namespace Durnex::Detail
{
template<class... T>
struct LazyClass<OrvelEngine::ScriptEventOf<T...>>
{
    using Event = OrvelEngine::ScriptEventOf<T...>;
    static constexpr bool kLazy = true;
    static Class* Create()
    {
        std::lock_guard<std::recursive_mutex> lock(GenericInstanceMutex());
        if (Class* existing = g_ClassSlot<Event>.load(std::memory_order_acquire))
            return existing;
        static const char* const kNames[] = {"", "ScriptEvent`1", "ScriptEvent`2", "ScriptEvent`3", "ScriptEvent`4"};
        constexpr size_t count = sizeof...(T);
        static_assert(count >= 1 && count <= 4, "events carry one to four arguments");
        Class* definition = OrvelEngine::Detail::EngineGenericDefinition(kNames[count]);
        Class* base = ClassOf<OrvelEngine::ScriptEventBase>();
        if (definition == nullptr || base == nullptr || ClassOf<OrvelEngine::DelegateListenerCall<T...>>() == nullptr)
            return nullptr;
        return ClassBuilder<Event>(ClassImage(base), "OrvelEngine", kNames[count])
            .template Parent<OrvelEngine::ScriptEventBase>()
            .Serializable()
            .GenericInstanceOf(definition, {CppType<T>::GetClass()...})
            .Field("m_InvokeArray", &Event::m_InvokeArray, {.flags = kFieldPrivate})
            .template Constructor<&Event::ctor>()
            .template Method<&Event::AddAction>("AddAction")
            .template Method<&Event::RemoveAction>("RemoveAction")
            .template Method<&Event::Raise>("Raise")
            .Build();
    }
};
} // namespace Durnex::Detail
