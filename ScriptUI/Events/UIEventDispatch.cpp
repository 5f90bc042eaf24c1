/*
 * Delivers UI events to the components of a game object that implement the matching receiver
 * interface. One table row per UIHandlerKind ties together the interface, its method and the
 * record type, and both registration and dispatch read that table. ExecuteOn collects the live
 * handlers of one object and calls each in turn; ExecuteUpHierarchy repeats this from an object
 * towards its root until one has handlers. The interfaces have to be registered in the current run
 * of the runtime first, as no handler is found before that. Handler lists come from a pool, and
 * the ancestor chain uses one shared buffer.
 */
#include "ScriptUI/Events/UIEventDispatch.h"
#include <atomic>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/SceneClasses.h"

namespace ScriptUI
{
namespace
{
// Taken from the enum's last entry, so the table and the class array are sized by the enum.
constexpr int32_t kKindCount = static_cast<int32_t>(UIHandlerKind::Count);
// A starting capacity and not a limit: the list grows for deeper hierarchies.
constexpr int32_t kAncestorChainCapacity = 30;

// The receiver interfaces' script classes, for the runtime that registered them.
std::atomic<Durnex::Class*> s_ReceiverClasses[kKindCount];
// The runtime start for which the classes above were stored. ReceiverClass compares it with the
// current start, so class pointers from an earlier run are not handed out.
std::atomic<uint32_t> s_ReceiverClassesStart{0};

// One row of the dispatch table. The record class is held as a function, not a pointer, so it is
// looked up when asked for and the table needs no registered classes to be set up.
struct KindEntry
{
    const char* kindName;
    const char* interfaceName;
    const char* operationName;
    void* (*receiverOf)(System::Object* component);
    EventFunctor functor;
    Durnex::Class* (*recordClass)();
};

// Returns null if the component lacks the interface. The pointer refers to the interface part of
// the object, so it may be cast back only to the same Interface.
template<class Interface>
void* ReceiverAs(System::Object* component)
{
    return dynamic_cast<Interface*>(component);
}

template<class Record>
Durnex::Class* RecordClass()
{
    return Durnex::ClassOf<Record>();
}

// Calls the interface method on a pointer made by ReceiverAs for the same Interface; the table
// macro names the interface once for both, which keeps the pair matched.
template<class Interface, class Record, void (Interface::*Operation)(Ref<Record>)>
void Deliver(void* receiver, const Ref<UIEventData>& record)
{
    Ref<UIEventData> converted = record;
    // Kinds that take a plain UIEventData skip the check, as each record fits. For the others a
    // wrong or null record raises here, before the unchecked cast below.
    if constexpr (!std::is_same_v<Record, UIEventData>)
        converted = UIEventDispatch::CastEventData(record, Durnex::ClassOf<Record>());
    (static_cast<Interface*>(receiver)->*Operation)(Ref<Record>(static_cast<Record*>(converted.Get())));
}

// The script names are made from the C++ identifiers themselves, so renaming an interface, a
// method or a kind here also renames it for scripts.
#define ORVEL_UI_KIND(Kind, Interface, Operation, Record)                                                                  \
    KindEntry{#Kind, #Interface, #Operation, &ReceiverAs<Interface>, &Deliver<Interface, Record, &Interface::Operation>,   \
              &RecordClass<Record>}
// The dispatch table, in the kinds' order; it is plain data, made once.
const KindEntry kKinds[kKindCount] = {
    ORVEL_UI_KIND(HoverEnter, IHoverEnterReceiver, OnHoverEnter, PointerEventInfo),
    ORVEL_UI_KIND(HoverExit, IHoverExitReceiver, OnHoverExit, PointerEventInfo),
    ORVEL_UI_KIND(PressDown, IPressDownReceiver, OnPressDown, PointerEventInfo),
    ORVEL_UI_KIND(PressUp, IPressUpReceiver, OnPressUp, PointerEventInfo),
    ORVEL_UI_KIND(PressClick, IPressClickReceiver, OnPressClick, PointerEventInfo),
    ORVEL_UI_KIND(DragCandidate, IDragCandidateReceiver, OnDragCandidate, PointerEventInfo),
    ORVEL_UI_KIND(DragStart, IDragStartReceiver, OnDragStart, PointerEventInfo),
    ORVEL_UI_KIND(DragMove, IDragMoveReceiver, OnDragMove, PointerEventInfo),
    ORVEL_UI_KIND(DragStop, IDragStopReceiver, OnDragStop, PointerEventInfo),
    ORVEL_UI_KIND(DropOnto, IDropOntoReceiver, OnDropOnto, PointerEventInfo),
    ORVEL_UI_KIND(ScrollWheel, IScrollWheelReceiver, OnScrollWheel, PointerEventInfo),
    ORVEL_UI_KIND(SelectedTick, ISelectedTickReceiver, OnSelectedTick, UIEventData),
    ORVEL_UI_KIND(GainSelection, IGainSelectionReceiver, OnGainSelection, UIEventData),
    ORVEL_UI_KIND(LoseSelection, ILoseSelectionReceiver, OnLoseSelection, UIEventData),
    ORVEL_UI_KIND(Navigate, INavigateReceiver, OnNavigate, AxisEventInfo),
    ORVEL_UI_KIND(SubmitAction, ISubmitActionReceiver, OnSubmitAction, UIEventData),
    ORVEL_UI_KIND(CancelAction, ICancelActionReceiver, OnCancelAction, UIEventData),
};
#undef ORVEL_UI_KIND

// Gives null for values outside the table, such as Count itself or a negative number cast to the
// enum. Callers test for it.
const KindEntry* EntryOf(UIHandlerKind kind)
{
    const int32_t index = static_cast<int32_t>(kind);
    return index >= 0 && index < kKindCount ? &kKinds[index] : nullptr;
}

std::string TypeNameOf(const System::Object* object)
{
    Durnex::Class* klass = Durnex::ObjectClass(object);
    if (klass == nullptr)
        return "null";
    const std::string space = Durnex::ClassNamespace(klass);
    return space.empty() ? Durnex::ClassName(klass) : space + "." + Durnex::ClassName(klass);
}

void ClearHandlerList(Ref<ComponentList> list) { list->Clear(); }

// Keeps an exception raised by one receiver from stopping delivery to the next: it is logged and
// the dispatch goes on. Only script exceptions are caught; other C++ exceptions pass through.
template<class F>
void LogWhatItRaises(F&& call)
{
    try
    {
        call();
    }
    catch (const DurnexExceptionWrapper& raised)
    {
        E::Debug::WriteException(Ref<System::Exception>(raised.Exception()));
    }
}
} // namespace

Ref<UIObjectPool<ComponentList>> UIEventDispatch::s_HandlerListPool;
Ref<TransformList> UIEventDispatch::s_AncestorChainBuffer;

void* ReceiverOf(System::Object* component, UIHandlerKind kind)
{
    const KindEntry* entry = EntryOf(kind);
    return entry != nullptr && component != nullptr ? entry->receiverOf(component) : nullptr;
}

// Null for a kind out of range, and for each kind until the interfaces are registered in the
// current runtime start. The acquire load pairs with the release store made after all classes, so
// a matching start means the classes can be read.
Durnex::Class* UIEventDispatch::ReceiverClass(UIHandlerKind kind)
{
    const int32_t index = static_cast<int32_t>(kind);
    if (index < 0 || index >= kKindCount || s_ReceiverClassesStart.load(std::memory_order_acquire) != Durnex::StartCount())
        return nullptr;
    return s_ReceiverClasses[index].load(std::memory_order_acquire);
}

const char* UIEventDispatch::KindName(UIHandlerKind kind)
{
    const KindEntry* entry = EntryOf(kind);
    return entry != nullptr ? entry->kindName : "unknown";
}

EventFunctor UIEventDispatch::FunctorFor(UIHandlerKind kind)
{
    const KindEntry* entry = EntryOf(kind);
    return entry != nullptr ? entry->functor : nullptr;
}

Ref<UIObjectPool<ComponentList>> UIEventDispatch::HandlerListPool()
{
    if (s_HandlerListPool.Get() == nullptr)
    {
        using Action = UIObjectPool<ComponentList>::Action;
        // Made on first use. Clearing is the one action given to the pool, so a reused list does
        // not carry over handlers from an earlier dispatch.
        s_HandlerListPool = Durnex::New<UIObjectPool<ComponentList>>(Ref<Action>(), Action::Create<&ClearHandlerList>());
    }
    return s_HandlerListPool;
}

// Checks and does not convert: the same record comes back, or an exception is raised. A plain
// UIEventData sent as PressDown, for instance, fails because that kind expects a PointerEventInfo.
Ref<UIEventData> UIEventDispatch::CastEventData(Ref<UIEventData> record, Durnex::Class* requiredType)
{
    if (record.Get() == nullptr)
        Durnex::ThrowNullReferenceException();
    if (requiredType != nullptr && Durnex::IsInstance(record.Get(), requiredType))
        return record;
    Durnex::ThrowArgumentException("Invalid type: %s passed to event expecting %s", TypeNameOf(record.Get()).c_str(),
                                   requiredType != nullptr ? Durnex::ClassName(requiredType) : "an unregistered record type");
}

// Tests the script class and not the C++ type. Behaviours must also be enabled and active, while
// components without an enabled state qualify by their interface alone.
bool UIEventDispatch::ShouldDeliverTo(Ref<E::Component> component, UIHandlerKind kind)
{
    Durnex::Class* receiverClass = ReceiverClass(kind);
    if (component.Get() == nullptr || receiverClass == nullptr || !Durnex::IsInstance(component.Get(), receiverClass))
        return false;
    if (auto* behaviour = dynamic_cast<E::Behaviour*>(component.Get()))
        return behaviour->get_enabled() && behaviour->get_isActiveAndEnabled();
    return true;
}

// Appends the handlers in the order the object lists its components, without clearing results. A
// missing or inactive object adds nothing, but a null list raises even then, since it is tested
// first.
void UIEventDispatch::CollectHandlers(Ref<E::GameObject> target, UIHandlerKind kind, Ref<ComponentList> results)
{
    if (results.Get() == nullptr)
        Durnex::ThrowArgumentException("%s", "A list to collect the handlers into is needed\nParameter name: results");
    if (IsNone(target) || !target->get_activeInHierarchy())
        return;
    Ref<ComponentList> components = UIListPool::GetComponentList();
    target->GetComponents<E::Component>(components);
    for (int32_t i = 0; i < components->get_Count(); ++i)
    {
        Ref<E::Component> component = components->get_Item(i);
        if (ShouldDeliverTo(component, kind))
            results->Add(component);
    }
    UIListPool::ReleaseComponentList(components);
}

// True means that at least one handler was found, even if each of them raised. An unknown kind
// gives false without touching the object.
bool UIEventDispatch::ExecuteOn(Ref<E::GameObject> target, Ref<UIEventData> record, UIHandlerKind kind)
{
    const KindEntry* entry = EntryOf(kind);
    if (entry == nullptr)
        return false;
    // The handlers are gathered before any of them runs, so a component added by one receiver is
    // not called for this event.
    Ref<ComponentList> handlers = HandlerListPool()->Get();
    CollectHandlers(target, kind, handlers);
    for (int32_t i = 0; i < handlers->get_Count(); ++i)
    {
        System::Object* component = handlers->get_Item(i).Get();
        void* receiver = entry->receiverOf(component);
        // Reached when the script class implements the interface but the C++ object does not. The
        // mismatch is logged and skipped, yet the component still counts as found.
        if (receiver == nullptr)
        {
            const std::string message = "Type " + TypeNameOf(component) + " expected " + std::string(kScriptUINamespace) + "." + entry->interfaceName +
                                        " received " + TypeNameOf(component) + ".";
            Ref<System::Exception> inner;
            // Thrown and caught at once to obtain a real exception object, which becomes the inner
            // cause of the logged one.
            try
            {
                Durnex::ThrowException(nullptr, "System", "InvalidCastException", "%s", "Specified cast is not valid.");
            }
            catch (const DurnexExceptionWrapper& raised)
            {
                inner = Ref<System::Exception>(raised.Exception());
            }
            System::Exception* wrapped =
                Durnex::NewExceptionOfClass(Durnex::ClassOf<System::Exception>(), message.c_str(), inner.Get());
            // Made outside any script call it has no trace of its own; the
            // log reads the chain from it.
            if (wrapped != nullptr && wrapped->_stackTraceString.Get() == nullptr)
                wrapped->_stackTraceString = Durnex::NewString("");
            E::Debug::WriteException(Ref<System::Exception>(wrapped));
            continue;
        }
        LogWhatItRaises([&] { entry->functor(receiver, record); });
    }
    // Read before the release, because releasing hands the list back to the pool, which clears it.
    const int32_t found = handlers->get_Count();
    HandlerListPool()->Release(handlers);
    return found > 0;
}

// Lists the object's own transform first and the topmost ancestor last. Whatever the chain held
// before is cleared, even when root is none.
void UIEventDispatch::BuildAncestorChain(Ref<E::GameObject> root, Ref<TransformList> chain)
{
    chain->Clear();
    if (IsNone(root))
        return;
    for (Ref<E::Transform> t = root->get_transform(); t.Get() != nullptr && !IsNone(t); t = t->get_parentTransform())
        chain->Add(t);
}

// Returns the nearest object, starting with root itself, that had a handler, or null if none had.
// Ancestors above that object do not get the event.
Ref<E::GameObject> UIEventDispatch::ExecuteUpHierarchy(Ref<E::GameObject> root, Ref<UIEventData> record, UIHandlerKind kind)
{
    if (s_AncestorChainBuffer.Get() == nullptr)
        s_AncestorChainBuffer = Durnex::New<TransformList>(kAncestorChainCapacity);
    BuildAncestorChain(root, s_AncestorChainBuffer);
    // The loop goes on only while no handler was found. Once a receiver has run, ExecuteOn returns
    // true and the loop ends, so a refilled buffer is not read any further.
    for (int32_t i = 0; i < s_AncestorChainBuffer->get_Count(); ++i)
    {
        // Held here: a receiver may dispatch again and refill the buffer.
        Ref<E::Transform> current = s_AncestorChainBuffer->get_Item(i);
        Ref<E::GameObject> object = current->get_ownerGameObject();
        if (ExecuteOn(object, record, kind))
            return object;
    }
    return nullptr;
}

// Applies the same tests as ExecuteOn but calls no receiver, so it can be asked without side
// effects on the handlers.
bool UIEventDispatch::CanHandle(Ref<E::GameObject> object, UIHandlerKind kind)
{
    Ref<ComponentList> handlers = HandlerListPool()->Get();
    CollectHandlers(object, kind, handlers);
    const int32_t found = handlers->get_Count();
    HandlerListPool()->Release(handlers);
    return found != 0;
}

// Finds the object ExecuteUpHierarchy would deliver to, without delivering. It follows the parents
// directly and leaves the shared buffer alone.
Ref<E::GameObject> UIEventDispatch::FindHandlerUpwards(Ref<E::GameObject> start, UIHandlerKind kind)
{
    if (IsNone(start))
        return nullptr;
    for (Ref<E::Transform> t = start->get_transform(); t.Get() != nullptr && !IsNone(t); t = t->get_parentTransform())
    {
        Ref<E::GameObject> object = t->get_ownerGameObject();
        if (CanHandle(object, kind))
            return object;
    }
    return nullptr;
}

void RegisterUIEventReceiverInterfaces(Durnex::Image* image)
{
    using namespace Durnex;
    // Built first because each receiver interface extends it.
    Class* marker = InterfaceBuilder(image, kScriptUINamespace, "IUIEventReceiver").Build();
    const uint32_t start = StartCount();
    for (int32_t i = 0; i < kKindCount; ++i)
    {
        const KindEntry& entry = kKinds[i];
        InterfaceBuilder builder(image, kScriptUINamespace, entry.interfaceName);
        builder.Extends(marker);
        // The method's signature has to name the record type that Deliver casts to. Kinds with
        // neither a pointer nor an axis record take the plain UIEventData.
        if (entry.recordClass() == ClassOf<PointerEventInfo>())
            builder.Method<void(Ref<PointerEventInfo>)>(entry.operationName);
        else if (entry.recordClass() == ClassOf<AxisEventInfo>())
            builder.Method<void(Ref<AxisEventInfo>)>(entry.operationName);
        else
            builder.Method<void(Ref<UIEventData>)>(entry.operationName);
        s_ReceiverClasses[i].store(builder.Build(), std::memory_order_release);
    }
    // Stored last: until then ReceiverClass answers null, so no half-filled set of classes is
    // used.
    s_ReceiverClassesStart.store(start, std::memory_order_release);
}

void RegisterUIEventDispatchClass(Durnex::Image* image)
{
    using namespace Durnex;
    ClassBuilder<UIHandlerKind> kinds(image, kScriptUINamespace, "UIHandlerKind");
    // Each name gets its table index as value, so the rows have to stand in the order of the enum.
    for (int32_t i = 0; i < kKindCount; ++i)
        kinds.Value(kKinds[i].kindName, static_cast<UIHandlerKind>(i));
    kinds.Build();
    // Built after the enum, which the methods here take as a parameter. The static fields are
    // registered along with them, as they hold script objects.
    ClassBuilder<StaticClass>(image, kScriptUINamespace, "UIEventDispatch")
        .StaticField("s_HandlerListPool", &UIEventDispatch::s_HandlerListPool, {.flags = kFieldPrivate})
        .StaticField("s_AncestorChainBuffer", &UIEventDispatch::s_AncestorChainBuffer, {.flags = kFieldPrivate})
        .Method<&UIEventDispatch::ExecuteOn>("ExecuteOn")
        .Method<&UIEventDispatch::ExecuteUpHierarchy>("ExecuteUpHierarchy")
        .Method<&UIEventDispatch::CanHandle>("CanHandle")
        .Method<&UIEventDispatch::FindHandlerUpwards>("FindHandlerUpwards")
        .Method<&UIEventDispatch::CollectHandlers>("CollectHandlers")
        .Method<&UIEventDispatch::ShouldDeliverTo>("ShouldDeliverTo")
        .Method<&UIEventDispatch::BuildAncestorChain>("BuildAncestorChain")
        .Build();
}
} // namespace ScriptUI
