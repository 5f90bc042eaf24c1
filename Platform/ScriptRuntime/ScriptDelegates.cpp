// Delegate invocation lists: combining, removing and comparing handlers.
#include <vector>
#include "Platform/ScriptRuntime/RuntimeState.h"
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"

namespace Durnex
{
namespace
{
using HandlerList = std::vector<System::Delegate*>;

// Flattens a delegate into its single handlers in call order, so that combining, removing and
// comparing can all work on plain lists; FromHandlers turns a list back into a delegate. Null
// gives an empty list, a delegate without an invocation list gives just itself, and a combined one
// gives a copy of its entries. Entries are themselves single handlers, because lists are built
// only from what this returns, so one level of unpacking is enough.
HandlerList Handlers(System::MulticastDelegate* d)
{
    HandlerList handlers;
    if (d == nullptr)
        return handlers;
    if (System::Array* list = d->delegates.Get())
    {
        auto* items = static_cast<System::Delegate* const*>(list->ElementData());
        handlers.assign(items, items + list->get_Length());
    }
    else
        handlers.push_back(d);
    return handlers;
}

// A delegate of `klass` calling `handlers` (two or more) in order.
System::MulticastDelegate* FromHandlers(Class* klass, const HandlerList& handlers)
{
    if (handlers.empty())
        return nullptr;
    // A lone handler is returned as it is, with no new object. A delegate that has a list
    // therefore holds at least two handlers, and Invoke can read entry `count - 1` without
    // checking for an empty list.
    if (handlers.size() == 1)
        return static_cast<System::MulticastDelegate*>(handlers[0]);
    Ref<Array<Ref<System::Delegate>>> list = Array<Ref<System::Delegate>>::New(static_cast<int32_t>(handlers.size()));
    for (size_t i = 0; i < handlers.size(); ++i)
        list->Data()[i] = handlers[i];
    auto* result = static_cast<System::MulticastDelegate*>(NewObject(klass));
    if (result == nullptr)
        ThrowOutOfMemoryException();
    // The combined delegate shows its last handler as its own target.
    const System::Delegate* last = handlers.back();
    // GetHashCode reads these copied fields, so two combined delegates with equal lists also agree
    // on the target and code that it hashes.
    result->m_target = last->m_target;
    result->method_ptr = last->method_ptr;
    result->method_code = last->method_code;
    result->method = last->method;
    result->delegates = list;
    return result;
}
} // namespace

namespace Detail
{
// Compares one handler with another and ignores `delegates`, so callers flatten first. Targets
// match by identity, not by their own Equals. The code is compared through `method_code` because
// all delegates that one delegate type makes with FromMethod share the same `method_ptr`,
// MethodThunk.
bool SingleDelegatesEqual(const System::Delegate* a, const System::Delegate* b)
{
    return ObjectClass(a) == ObjectClass(b) && a->m_target.Get() == b->m_target.Get() && a->method_code == b->method_code &&
           a->method == b->method;
}

// Appends b's handlers to a's and keeps duplicates: [A, B] with [A] gives [A, B, A]. Neither input
// changes, so Event::Publish can run this again after a failed compare-exchange. With one side
// null, the other comes back as the same object.
System::MulticastDelegate* CombineDelegates(System::MulticastDelegate* a, System::MulticastDelegate* b)
{
    if (a == nullptr)
        return b;
    if (b == nullptr)
        return a;
    // Delegates of one C++ type can still have different script classes, since FromMethodOfClass
    // takes the class as an argument, so the check is made on the objects.
    if (ObjectClass(a) != ObjectClass(b))
        ThrowArgumentException("Delegates must be of the same type.");
    HandlerList handlers = Handlers(a);
    HandlerList more = Handlers(b);
    handlers.insert(handlers.end(), more.begin(), more.end());
    return FromHandlers(ObjectClass(a), handlers);
}

System::MulticastDelegate* RemoveDelegate(System::MulticastDelegate* source, System::MulticastDelegate* value)
{
    if (source == nullptr || value == nullptr)
        return source;
    if (ObjectClass(source) != ObjectClass(value))
        ThrowArgumentException("Delegates must be of the same type.");
    HandlerList handlers = Handlers(source);
    const HandlerList removed = Handlers(value);
    // Also keeps the unsigned subtraction below from wrapping round.
    if (removed.size() > handlers.size())
        return source;
    // The last run of handlers equal to `value`'s list goes.
    for (size_t start = handlers.size() - removed.size() + 1; start-- > 0;)
    {
        bool match = true;
        for (size_t i = 0; i < removed.size() && match; ++i)
            match = SingleDelegatesEqual(handlers[start + i], removed[i]);
        if (match)
        {
            handlers.erase(handlers.begin() + static_cast<std::ptrdiff_t>(start),
                           handlers.begin() + static_cast<std::ptrdiff_t>(start + removed.size()));
            return FromHandlers(ObjectClass(source), handlers);
        }
    }
    return source;
}

Class* DelegateDefinition(bool returnsValue, int32_t parameterCount)
{
    // The result type of a Func takes a generic parameter of its own: two parameters give Action`2
    // without a result but Func`3 with one.
    const int32_t arity = parameterCount + (returnsValue ? 1 : 0);
    const std::string name = std::string(returnsValue ? "Func`" : "Action`") + std::to_string(arity);
    Class* definition = FindClass(Corlib(), "System", name.c_str());
    if (definition == nullptr)
        ErrorString(FormatString("Delegates of %d parameters are not supported", parameterCount));
    return definition;
}

// LazyClass::Create holds this lock from its check for an existing class until the new one is
// built, so two threads do not build the same class. It is recursive, so a thread that already
// holds it can enter again while it resolves parameter classes.
std::recursive_mutex& DelegateClassMutex()
{
    return Runtime().registryMutex;
}

// Classes must be identical: a method taking a base class does not match a delegate passing a
// derived one. The count is compared first, which keeps the loop within both arrays.
bool MethodMatchesSignature(const Method* method, const ParamSpec& returnSpec, const ParamSpec* params, int32_t count)
{
    if (method == nullptr || static_cast<int32_t>(method->params.size()) != count || method->returnType->klass != returnSpec.klass)
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        const Type* type = method->params[static_cast<size_t>(i)];
        if (type->klass != params[i].klass || type->byRef != params[i].byRef)
            return false;
    }
    return true;
}

System::Object* InvokeForDelegate(const Method* method, System::Object* target, void** args)
{
    System::Object* exception = nullptr;
    System::Object* result = Invoke(method, target, args, &exception);
    // The runtime hands the exception back through a pointer; raising it again lets it unwind
    // through MethodThunk to whoever called the delegate.
    if (exception != nullptr)
        Raise(static_cast<System::Exception*>(exception));
    return result;
}
} // namespace Detail

void RegisterCorlibDelegates(Image* corlib)
{
    RuntimeState& runtime = Runtime();
    // Delegate is built before MulticastDelegate, which names it as parent.
    runtime.classes.delegate = ClassBuilder<System::Delegate>(corlib, "System", "Delegate")
                                   .Abstract()
                                   .Serializable()
                                   .Field("m_target", &System::Delegate::m_target, {.flags = kFieldPrivate})
                                   .Field("method_ptr", &System::Delegate::method_ptr, {.flags = kFieldPrivate})
                                   .Field("method_code", &System::Delegate::method_code, {.flags = kFieldPrivate})
                                   .Field("method", &System::Delegate::method, {.flags = kFieldPrivate})
                                   .Build();
    runtime.classes.multicastDelegate = ClassBuilder<System::MulticastDelegate>(corlib, "System", "MulticastDelegate")
                                            .Parent<System::Delegate>()
                                            .Abstract()
                                            .Serializable()
                                            .Field("delegates", &System::MulticastDelegate::delegates, {.flags = kFieldPrivate})
                                            .Build();
    // Together with Func`9 below, this covers up to eight parameters with or without a result. The
    // plain Action has no generic parameters and is built by LazyClass on demand.
    for (int32_t arity = 1; arity <= 8; ++arity)
    {
        DefineGenericClass(corlib, "System", ("Action`" + std::to_string(arity)).c_str(), arity, kClassSerializable | kClassSealed);
        DefineGenericClass(corlib, "System", ("Func`" + std::to_string(arity)).c_str(), arity, kClassSerializable | kClassSealed);
    }
    DefineGenericClass(corlib, "System", "Func`9", 9, kClassSerializable | kClassSealed);
}
} // namespace Durnex

namespace System
{
// Two delegates are equal when their classes match and their handlers match pairwise in order, so
// [A, B] differs from [B, A].
bool Delegate::Equals(Object* other)
{
    if (other == this)
        return true;
    if (other == nullptr || Durnex::ObjectClass(other) != Durnex::ObjectClass(this))
        return false;
    auto* self = static_cast<MulticastDelegate*>(this);
    auto* that = static_cast<MulticastDelegate*>(other);
    const auto mine = Durnex::Handlers(self);
    const auto theirs = Durnex::Handlers(that);
    if (mine.size() != theirs.size())
        return false;
    for (size_t i = 0; i < mine.size(); ++i)
    {
        if (!Durnex::Detail::SingleDelegatesEqual(mine[i], theirs[i]))
            return false;
    }
    return true;
}

int32_t Delegate::GetHashCode()
{
    return static_cast<int32_t>(reinterpret_cast<uintptr_t>(method_code) >> 4) ^
           (m_target.Get() != nullptr ? m_target.Get()->GetHashCode() : 0);
}
} // namespace System
