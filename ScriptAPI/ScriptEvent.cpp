/*
 * Turns the listeners stored with an event into callable objects and runs them when the event is
 * invoked. A change drops the built calls and marks the event dirty; the next invoke has the
 * listener group build a call for each usable entry. For that the event finds a method on the
 * target by name, mode and parameter class, and the call joins the invocation list before the list
 * runs. Concrete events supply the lookup and the call for the event-defined mode, as ScriptEvent
 * does for no parameters. The last function registers the classes with the script runtime.
 */
#include "ScriptAPI/ScriptEvent.h"
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptReflection.h"
#include "ScriptAPI/ScriptAttributes.h"

namespace OrvelEngine
{
namespace
{
// The engine's script assembly as stored type names name it.
constexpr const char kEngineAssemblyQualifier[] = ", OrvelEngine, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

// Stands in as the parameter class wherever a stored argument type is empty or cannot be resolved.
Durnex::Class* EngineObjectClass()
{
    return Durnex::ClassOf<OrvelEngine::Object>();
}

std::string AssemblyQualifiedName(Durnex::Class* klass)
{
    std::string assembly = Durnex::ClassAssemblyName(klass);
    // Type names carry the assembly without its file extension. A name that is nothing but ".dll"
    // is left as it is.
    if (assembly.size() > 4 && assembly.compare(assembly.size() - 4, 4, ".dll") == 0)
        assembly.resize(assembly.size() - 4);
    char* fullName = Durnex::TypeName(Durnex::ClassType(klass));
    std::string text = std::string(fullName != nullptr ? fullName : "") + ", " + assembly +
                       ", Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
    // The caller owns the buffer TypeName returns; its text has been copied into the string by
    // now.
    Durnex::Free(fullName);
    return text;
}

// True for Boolean, Char, the integers of 1 to 8 bytes and the two floating-point kinds; strings
// and other classes give false. FindMethodOnTarget uses it to turn down a method whose parameter
// is of the other sort.
bool IsPrimitiveClass(Durnex::Class* klass)
{
    switch (Durnex::TypeKindOf(Durnex::ClassType(klass)))
    {
    case Durnex::kTypeBoolean:
    case Durnex::kTypeChar:
    case Durnex::kTypeI1:
    case Durnex::kTypeU1:
    case Durnex::kTypeI2:
    case Durnex::kTypeU2:
    case Durnex::kTypeI4:
    case Durnex::kTypeU4:
    case Durnex::kTypeI8:
    case Durnex::kTypeU8:
    case Durnex::kTypeR4:
    case Durnex::kTypeR8:
        return true;
    default:
        return false;
    }
}

// A one-parameter listener call of a stored value's type.
template<class T>
Ref<ListenerCallBase> FixedCall(Ref<System::Object> target, const Durnex::Method* method, T value)
{
    // The value is handed over when the call is built, so a later change to the stored argument
    // shows only after the listeners are rebuilt.
    return Durnex::New<FixedArgumentListenerCall<T>>(target, method, value);
}
} // namespace

// ---- Listener calls ---------------------------------------------------------------

bool ListenerCallBase::IsStaticDelegate(const System::Delegate* action)
{
    // A delegate of compiled code without a target calls a static function.
    const Durnex::Method* method = static_cast<const Durnex::Method*>(action->method);
    // A delegate that carries no method record counts as static too.
    return method == nullptr || !Durnex::MethodIsInstance(method);
}

void ListenerCallBase::CheckTargetAndMethod(System::Object* target, const Durnex::Method* method)
{
    // The target is checked first, so when both are null the exception names the target.
    if (target == nullptr)
        Durnex::ThrowArgumentNullException("target");
    if (method == nullptr)
        Durnex::ThrowArgumentNullException("method");
}

namespace Detail
{
// The argument must not be null, as its class is read for the message.
void RaiseWrongArgumentType(System::Object* argument, Durnex::Class* expected)
{
    char* actualName = Durnex::TypeName(Durnex::ClassType(Durnex::ObjectClass(argument)));
    char* expectedName = Durnex::TypeName(Durnex::ClassType(expected));
    const std::string actual = actualName != nullptr ? actualName : "";
    const std::string wanted = expectedName != nullptr ? expectedName : "";
    // Both names are copied before this and freed before the throw, because control does not come
    // back here after it.
    Durnex::Free(actualName);
    Durnex::Free(expectedName);
    Durnex::ThrowArgumentException("Listener argument of type %s where %s was expected", actual.c_str(), wanted.c_str());
}

void RaiseWrongArgumentCount()
{
    Durnex::ThrowArgumentException("Listener called with the wrong number of arguments");
}

void RaiseNullAction()
{
    Durnex::ThrowNullReferenceException();
}

// Generic definitions are looked up in the image that holds ListenerCallBase, which spares callers
// from passing an image. The result is null while that class is not available.
Durnex::Class* EngineGenericDefinition(const char* name)
{
    Durnex::Class* anchor = Durnex::ClassOf<ListenerCallBase>();
    return anchor != nullptr ? Durnex::FindClass(Durnex::ClassImage(anchor), "OrvelEngine", name) : nullptr;
}

Durnex::Image* ListenerActionFamily::PlainImage()
{
    Durnex::Class* anchor = Durnex::ClassOf<ListenerCallBase>();
    return anchor != nullptr ? Durnex::ClassImage(anchor) : nullptr;
}

Durnex::Class* ListenerActionFamily::Definition(int32_t parameterCount)
{
    // The index is the parameter count, so 2 picks the two-parameter action. Slot 0 is only a
    // filler, and the range check below keeps the index inside the table.
    static const char* const kNames[] = {"", "ListenerAction`1", "ListenerAction`2", "ListenerAction`3", "ListenerAction`4"};
    if (parameterCount < 1 || parameterCount > 4)
        return nullptr;
    return EngineGenericDefinition(kNames[parameterCount]);
}
} // namespace Detail

// ---- Stored listeners ----------------------------------------------------------------

void SerializedListener::ctor()
{
    // The argument holder must exist even for listeners without an argument, since
    // FindMethodForListener raises a null reference when it is missing.
    m_Arguments = Durnex::New<ListenerArgument>();
    // BuildCall treats 0 as switched off, so a new listener starts out active.
    m_CallState = 2;
}

bool SerializedListener::IsUsable()
{
    // op_Implicit asks whether the engine object is live, which is more than asking whether the
    // reference is set.
    return OrvelEngine::Object::op_Implicit(m_Target) && m_MethodName.Get() != nullptr && m_MethodName->get_Length() > 0;
}

// A null result means there is nothing to call: no event, a listener switched off, or no matching
// method on the target. BuildRuntimeCalls skips such a listener without an error.
Ref<ListenerCallBase> SerializedListener::BuildCall(Ref<ScriptEventBase> event)
{
    if (event.Get() == nullptr || m_CallState == 0)
        return Ref<ListenerCallBase>();
    // The event does the lookup because the event-defined mode depends on the parameters of the
    // concrete event.
    const Durnex::Method* method = event->FindMethodForListener(*this);
    if (method == nullptr)
        return Ref<ListenerCallBase>();
    Ref<System::Object> target(m_Target.Get());
    switch (static_cast<ListenerMode>(m_Mode))
    {
    // Here the arguments come from the invocation; the other modes use a stored value or none.
    case ListenerMode::EventDefined:
        return event->CreateEventCall(target, method);
    case ListenerMode::Void:
        return Durnex::New<DelegateListenerCall<>>(target, method);
    case ListenerMode::Object:
        return BuildObjectArgumentCall(method);
    case ListenerMode::Int:
        return FixedCall<int32_t>(target, method, m_Arguments->m_IntArgument);
    case ListenerMode::Float:
        return FixedCall<float>(target, method, m_Arguments->m_FloatArgument);
    case ListenerMode::String:
        return FixedCall<Ref<System::String>>(target, method, m_Arguments->m_StringArgument);
    case ListenerMode::Bool:
        return FixedCall<bool>(target, method, m_Arguments->m_BoolArgument);
    }
    // A stored mode outside the known ones normally ends earlier, as FindMethodForMode finds no
    // method for it.
    return Ref<ListenerCallBase>();
}

// The argument's class is known only by its stored name, so the call cannot be a fixed template
// instance as for Int or String. Instead the generic call class is made over that class at run
// time and constructed through reflection: for a stored type Texture, a one-argument call over
// Texture.
Ref<ListenerCallBase> SerializedListener::BuildObjectArgumentCall(const Durnex::Method* method)
{
    Durnex::Class* argumentClass = ScriptEventBase::ResolveStoredTypeName(m_Arguments->m_ObjectArgumentAssemblyTypeName.Get());
    // The same fallback as in FindMethodForListener, so the call is made over the class the method
    // was looked up with.
    if (argumentClass == nullptr)
        argumentClass = EngineObjectClass();
    // The call class over the argument's class, made here when the program
    // has none yet; its code is the one shared by every reference type.
    Durnex::ClassOf<FixedArgumentListenerCall<Detail::SharedArgument>>();
    Durnex::Class* callClass =
        Durnex::MakeGenericClass(Detail::EngineGenericDefinition("FixedArgumentListenerCall`1"), &argumentClass, 1);
    // If the class cannot be made, the listener is left out; a missing constructor, by contrast,
    // raises below.
    if (callClass == nullptr)
        return Ref<ListenerCallBase>();
    // These types select the constructor, and the argument array further down must follow the same
    // order: target, method, value.
    const Durnex::Type* parameters[] = {Durnex::ClassType(EngineObjectClass()),
                                        Durnex::ClassType(Durnex::ClassOf<System::Reflection::MethodInfo>()),
                                        Durnex::ClassType(argumentClass)};
    const Durnex::Method* constructor = Durnex::FindConstructor(callClass, parameters, 3);
    if (constructor == nullptr)
        Durnex::ThrowNullReferenceException();
    // A live object of a class outside the parameter's passes as null.
    System::Object* value = m_Arguments->m_ObjectArgument.Get();
    // If the parameter is a Texture and the stored object a Rigidbody2D, null is passed. The live
    // test comes first, since reading the class needs an object.
    if (OrvelEngine::Object::op_Implicit(m_Arguments->m_ObjectArgument) &&
        !Durnex::ClassDerivesFrom(Durnex::ObjectClass(value), argumentClass))
        value = nullptr;
    // The constructor is invoked with script objects, so the method travels as its reflection
    // object and not as the raw pointer.
    System::Object* arguments[] = {m_Target.Get(), Durnex::MethodInfoObject(method), value};
    System::Object* exception = nullptr;
    System::Object* call = Durnex::Construct(constructor, arguments, 3, &exception);
    // An exception from the constructor arrives through the pointer, not as a throw; raising it
    // here keeps an unfinished call out of the list.
    if (exception != nullptr)
        Durnex::Raise(static_cast<System::Exception*>(exception));
    return Durnex::As<ListenerCallBase>(Ref<System::Object>(call));
}

// Calls are added in stored order and only appended, so the list must not already hold calls from
// an earlier build.
void SerializedListenerGroup::BuildRuntimeCalls(Ref<ListenerInvocationList> list, Ref<ScriptEventBase> event)
{
    for (int32_t i = 0; i < m_Calls->get_Count(); ++i)
    {
        Ref<SerializedListener> listener = m_Calls->get_Item(i);
        if (!listener->IsUsable())
            continue;
        Ref<ListenerCallBase> call = listener->BuildCall(event);
        if (call.Get() != nullptr)
            list->AddPersistentCall(call);
    }
}

// ---- Events ---------------------------------------------------------------------------

void ScriptEventBase::ctor()
{
    // A new event starts dirty, so its first invoke builds the stored listeners.
    m_CallsDirty = true;
    m_Calls = Durnex::New<ListenerInvocationList>();
    m_PersistentCalls = Durnex::New<SerializedListenerGroup>();
    // The class is read from the object itself, so this records the concrete event class and not
    // the base.
    m_TypeName = Durnex::NewString(AssemblyQualifiedName(Durnex::ObjectClass(this)).c_str());
}

// Loading may have replaced the stored listeners, so calls built from the old ones are dropped.
// The invocation list is not serialized, so the constructor must have run before this to create
// it.
void ScriptEventBase::OnAfterDeserialize()
{
    MarkListenersDirty();
    m_TypeName = Durnex::NewString(AssemblyQualifiedName(Durnex::ObjectClass(this)).c_str());
}

void ScriptEventBase::MarkListenersDirty()
{
    // Dropping the built calls now keeps the next rebuild, which only appends, from adding them a
    // second time.
    m_Calls->DropPersistentCalls();
    m_CallsDirty = true;
}

void ScriptEventBase::RebuildListeners()
{
    m_PersistentCalls->BuildRuntimeCalls(m_Calls, Ref<ScriptEventBase>(this));
    m_CallsDirty = false;
}

void ScriptEventBase::InvokeWithArguments(Ref<ObjectArray> args)
{
    // This has to precede the calls, or listeners changed since the last invoke would be missed.
    RebuildListenersIfDirty();
    m_Calls->CallAll(args);
}

const Durnex::Method* ScriptEventBase::FindMethodForListener(SerializedListener& listener)
{
    if (listener.m_Arguments.Get() == nullptr)
        Durnex::ThrowNullReferenceException();
    // The class matters only in the Object mode; an empty or unknown stored name leaves the
    // engine's Object.
    Durnex::Class* argumentClass = EngineObjectClass();
    if (Durnex::Class* stored = ResolveStoredTypeName(listener.m_Arguments->m_ObjectArgumentAssemblyTypeName.Get()))
        argumentClass = stored;
    return FindMethodForMode(listener.m_MethodName, Ref<System::Object>(listener.m_Target.Get()), listener.m_Mode, argumentClass);
}

// Translates a mode into the parameter list to search for. In the Int mode with the name SetCount,
// it looks for an instance method SetCount that takes one 32-bit integer.
const Durnex::Method* ScriptEventBase::FindMethodForMode(Ref<System::String> name, Ref<System::Object> target, int32_t mode,
                                                         Durnex::Class* argumentClass)
{
    const std::string text = Durnex::StringToUtf8(name);
    Durnex::Class* parameter = nullptr;
    switch (static_cast<ListenerMode>(mode))
    {
    case ListenerMode::EventDefined:
        // Only the concrete event knows its own parameter types.
        return FindEventMethod(name, target);
    case ListenerMode::Void:
        return FindMethodOnTarget(target.Get(), text.c_str(), nullptr, 0);
    case ListenerMode::Object:
        parameter = argumentClass != nullptr ? argumentClass : EngineObjectClass();
        break;
    case ListenerMode::Int:
        parameter = Durnex::ClassOf<int32_t>();
        break;
    case ListenerMode::Float:
        parameter = Durnex::ClassOf<float>();
        break;
    case ListenerMode::String:
        parameter = Durnex::ClassOf<System::String>();
        break;
    case ListenerMode::Bool:
        parameter = Durnex::ClassOf<bool>();
        break;
    default:
        // An unknown mode number finds nothing, and BuildCall then makes no call.
        return nullptr;
    }
    // The remaining modes take exactly one parameter, so the address of the local serves as an
    // array of one.
    return FindMethodOnTarget(target.Get(), text.c_str(), &parameter, 1);
}

const Durnex::Method* ScriptEventBase::FindMethodOnTarget(System::Object* target, const char* name,
                                                          Durnex::Class* const* parameterClasses, int32_t count)
{
    // A missing target raises, whereas a missing method only gives null.
    if (target == nullptr)
        Durnex::ThrowNullReferenceException();
    Durnex::Class* root = Durnex::ClassOf<System::Object>();
    std::vector<const Durnex::Type*> types;
    for (int32_t i = 0; i < count; ++i)
        types.push_back(Durnex::ClassType(parameterClasses[i]));
    const Durnex::Type* const* parameterTypes = types.data();
    // The search runs from the object's own class upwards, so a redeclared method wins over the
    // base's, and private methods of base classes are found as well. It stops before
    // System.Object, so a method declared only there is not bound.
    for (Durnex::Class* klass = Durnex::ObjectClass(target); klass != nullptr && klass != root; klass = Durnex::ClassParent(klass))
    {
        // One class at a time: an instance method it declares, public or not.
        Durnex::Method* method = Durnex::FindMethodWithBindings(
            klass, name, parameterTypes, count, Durnex::kBindDeclaredOnly | Durnex::kBindInstance | Durnex::kBindPublic | Durnex::kBindNonPublic);
        if (method == nullptr)
            continue;
        // Primitive and non-primitive parameters never stand for each other.
        bool kindsAgree = true;
        // With an integer wanted, a method taking a plain object is refused, and the search goes
        // on in the parent class. Two primitive types pass this test even when they differ.
        for (int32_t i = 0; i < count && kindsAgree; ++i)
            kindsAgree = IsPrimitiveClass(parameterClasses[i]) == IsPrimitiveClass(Durnex::TypeClass(Durnex::MethodParamType(method, i)));
        if (kindsAgree)
            return method;
    }
    return nullptr;
}

Durnex::Class* ScriptEventBase::ResolveStoredTypeName(System::String* typeName)
{
    if (typeName == nullptr || typeName->get_Length() == 0)
        return nullptr;
    const std::string stored = Durnex::StringToUtf8(Ref<System::String>(typeName));
    // A comma means the name already carries its assembly. A bare "OrvelEngine.Texture" is tried
    // in the engine's assembly first, so the engine's class wins over one of the same name
    // elsewhere.
    if (stored.find(',') == std::string::npos)
    {
        if (Durnex::Class* klass = Durnex::FindClassByName((stored + kEngineAssemblyQualifier).c_str()))
            return klass;
    }
    // Null when nothing matches; callers then fall back to the engine's Object.
    return Durnex::FindClassByName(stored.c_str());
}

// The base object's text, a space and the full name of the concrete class.
Ref<System::String> ScriptEventBase::ToString()
{
    char* fullName = Durnex::TypeName(Durnex::ClassType(Durnex::ObjectClass(this)));
    const std::string text = Durnex::StringToUtf8(System::Object::ToString()) + " " + (fullName != nullptr ? fullName : "");
    Durnex::Free(fullName);
    return Durnex::NewString(text.c_str());
}

void ScriptEvent::ctor()
{
    // The event passes no arguments, so its array has length 0.
    m_InvokeArray = ObjectArray::New(0);
    ScriptEventBase::ctor();
}

void ScriptEvent::AddAction(Ref<ListenerAction<>> action)
{
    // The delegate is wrapped in the same call class that stored listeners without an argument
    // get, so the list can run both alike.
    AddRuntimeListener(Durnex::New<DelegateListenerCall<>>(action));
}

void ScriptEvent::RemoveAction(Ref<ListenerAction<>> action)
{
    // Refused here because the next line reads the action's target.
    if (action.Get() == nullptr)
        Detail::RaiseNullAction();
    // Matching goes by target and method, so a new delegate over the same object and method
    // removes one added earlier.
    RemoveListenerCall(action->m_target.Get(), DelegateMethodIdentity(action.Get()));
}

const Durnex::Method* ScriptEvent::FindEventMethod(Ref<System::String> name, Ref<System::Object> target)
{
    // With no event parameters, only a method without parameters can match.
    return FindMethodOnTarget(target.Get(), Durnex::StringToUtf8(name).c_str(), nullptr, 0);
}

Ref<ListenerCallBase> ScriptEvent::CreateEventCall(Ref<System::Object> target, const Durnex::Method* method)
{
    // The same call class as in the Void mode, so for this event the two modes act alike.
    return Durnex::New<DelegateListenerCall<>>(target, method);
}

// ---- Registration ------------------------------------------------------------------------

void RegisterScriptEventClasses(Durnex::Image* image)
{
    using namespace Durnex;
    const uint16_t kPrivate = kFieldPrivate;
    // RegisterScriptAttributeClasses has to run before this function: the field descriptions below
    // use SerializeField and the former-name attribute.
    Class* serializeField = FindClass(image, "OrvelEngine", "SerializeField");
    // Records the name a field was stored under before, so the current name can differ from the
    // one in older data.
    auto former = [](const char* name) { return Attr<Serialization::FormerlySerializedAsAttribute>(NewString(name)); };
    // Built ahead of the event base, which names it as an interface.
    Class* receiver = InterfaceBuilder(image, "OrvelEngine", "ISerializationCallbackReceiver")
                          .Method<void()>("OnBeforeSerialize")
                          .Method<void()>("OnAfterDeserialize")
                          .Build();

    // Comes first because the listener code finds the generic definitions through this class's
    // image.
    ClassBuilder<ListenerCallBase>(image, "OrvelEngine", "ListenerCallBase").Abstract().Build();
    // The last character of each name gives the number of type parameters: a name ending in 3
    // yields '3' - '0', which is 3. This holds for a single digit only.
    for (const char* name : {"DelegateListenerCall`1", "DelegateListenerCall`2", "DelegateListenerCall`3", "DelegateListenerCall`4",
                             "ScriptEvent`1", "ScriptEvent`2", "ScriptEvent`3", "ScriptEvent`4", "FixedArgumentListenerCall`1",
                             "ListenerAction`1", "ListenerAction`2", "ListenerAction`3", "ListenerAction`4"})
        DefineGenericClass(image, "OrvelEngine", name, name[std::string(name).size() - 1] - '0');
    RegisterListenerInvocationListClass(image);

    ClassBuilder<ListenerArgument>(image, "OrvelEngine", "ListenerArgument")
        .Serializable()
        .Field("m_ObjectArgument", &ListenerArgument::m_ObjectArgument, {.flags = kPrivate, .attributes = {Attr(serializeField), former("objectArgument")}})
        .Field("m_ObjectArgumentAssemblyTypeName", &ListenerArgument::m_ObjectArgumentAssemblyTypeName,
               {.flags = kPrivate, .attributes = {Attr(serializeField), former("objectArgumentAssemblyTypeName")}})
        .Field("m_IntArgument", &ListenerArgument::m_IntArgument, {.flags = kPrivate, .attributes = {Attr(serializeField), former("intArgument")}})
        .Field("m_FloatArgument", &ListenerArgument::m_FloatArgument, {.flags = kPrivate, .attributes = {Attr(serializeField), former("floatArgument")}})
        .Field("m_StringArgument", &ListenerArgument::m_StringArgument, {.flags = kPrivate, .attributes = {Attr(serializeField), former("stringArgument")}})
        .Field("m_BoolArgument", &ListenerArgument::m_BoolArgument, {.flags = kPrivate, .attributes = {Attr(serializeField)}})
        .Constructor<&ListenerArgument::ctor>()
        .Method<&ListenerArgument::get_objectArgument>("get_objectArgument")
        .Method<&ListenerArgument::get_objectArgumentAssemblyTypeName>("get_objectArgumentAssemblyTypeName")
        .Method<&ListenerArgument::get_intArgument>("get_intArgument")
        .Method<&ListenerArgument::get_floatArgument>("get_floatArgument")
        .Method<&ListenerArgument::get_stringArgument>("get_stringArgument")
        .Method<&ListenerArgument::get_boolArgument>("get_boolArgument")
        .Build();
    // The listener classes and the event base refer to one another (a
    // listener builds its call for an event, the event holds its listener
    // group): all three are begun before any member is described, and each
    // is built in this order.
    ClassBuilder<SerializedListener> listener(image, "OrvelEngine", "SerializedListener");
    ClassBuilder<SerializedListenerGroup> listenerGroup(image, "OrvelEngine", "SerializedListenerGroup");
    ClassBuilder<ScriptEventBase> eventBase(image, "OrvelEngine", "ScriptEventBase");
    // The call state lists two former names, so data stored under either one maps to it.
    listener.Serializable()
        .Field("m_Target", &SerializedListener::m_Target, {.flags = kPrivate, .attributes = {Attr(serializeField), former("instance")}})
        .Field("m_MethodName", &SerializedListener::m_MethodName, {.flags = kPrivate, .attributes = {Attr(serializeField), former("methodName")}})
        .Field("m_Mode", &SerializedListener::m_Mode, {.flags = kPrivate, .attributes = {Attr(serializeField), former("mode")}})
        .Field("m_Arguments", &SerializedListener::m_Arguments, {.flags = kPrivate, .attributes = {Attr(serializeField), former("arguments")}})
        .Field("m_CallState", &SerializedListener::m_CallState,
               {.flags = kPrivate, .attributes = {Attr(serializeField), former("m_Enabled"), former("enabled")}})
        .Constructor<&SerializedListener::ctor>()
        .Method<&SerializedListener::get_instance>("get_instance")
        .Method<&SerializedListener::get_methodName>("get_methodName")
        .Method<&SerializedListener::get_mode>("get_mode")
        .Method<&SerializedListener::get_arguments>("get_arguments")
        .Method<&SerializedListener::IsUsable>("IsUsable")
        .Method<&SerializedListener::BuildCall>("BuildCall");
    listenerGroup.Serializable()
        .Field("m_Calls", &SerializedListenerGroup::m_Calls, {.flags = kPrivate, .attributes = {Attr(serializeField), former("m_Listeners")}})
        .Constructor<&SerializedListenerGroup::ctor>()
        .Method<&SerializedListenerGroup::BuildRuntimeCalls>("BuildRuntimeCalls");
    // The invocation list and the dirty flag are run-time state, rebuilt from the stored group,
    // and so are kept out of serialization. Scripts see InvokeWithArguments under the name Invoke,
    // open to derived classes only.
    eventBase.Abstract()
        .Serializable()
        .Implements(receiver)
        .Field("m_Calls", &ScriptEventBase::m_Calls, {.flags = static_cast<uint16_t>(kPrivate | kFieldNotSerialized)})
        .Field("m_PersistentCalls", &ScriptEventBase::m_PersistentCalls, {.flags = kPrivate, .attributes = {Attr(serializeField), former("m_PersistentListeners")}})
        .Field("m_TypeName", &ScriptEventBase::m_TypeName, {.flags = kPrivate, .attributes = {Attr(serializeField)}})
        .Field("m_CallsDirty", &ScriptEventBase::m_CallsDirty, {.flags = static_cast<uint16_t>(kPrivate | kFieldNotSerialized)})
        .Constructor<&ScriptEventBase::ctor>({.flags = kMethodFamily})
        .Method<&ScriptEventBase::OnBeforeSerialize>("OnBeforeSerialize", {.flags = kMethodPublic | kMethodVirtual})
        .Method<&ScriptEventBase::OnAfterDeserialize>("OnAfterDeserialize", {.flags = kMethodPublic | kMethodVirtual})
        .Method<&ScriptEventBase::MarkListenersDirty>("MarkListenersDirty")
        .Method<&ScriptEventBase::RebuildListenersIfDirty>("RebuildListenersIfDirty", {.flags = kMethodPrivate})
        .Method<&ScriptEventBase::AddRuntimeListener>("AddRuntimeListener", {.flags = kMethodFamily})
        .Method<&ScriptEventBase::InvokeWithArguments>("Invoke", {.flags = kMethodFamily})
        .Method<&ScriptEventBase::ToString>("ToString", {.flags = kMethodPublic | kMethodVirtual});
    listener.Build();
    listenerGroup.Build();
    eventBase.Build();
    // Begun after the event base is built, since it names that class as its parent.
    ClassBuilder<ScriptEvent>(image, "OrvelEngine", "ScriptEvent")
        .Parent<ScriptEventBase>()
        .Serializable()
        .Field("m_InvokeArray", &ScriptEvent::m_InvokeArray, {.flags = kPrivate})
        .Constructor<&ScriptEvent::ctor>()
        .Method<&ScriptEvent::AddAction>("AddAction")
        .Method<&ScriptEvent::RemoveAction>("RemoveAction")
        .Method<&ScriptEvent::Raise>("Raise")
        .Build();
}
} // namespace OrvelEngine
