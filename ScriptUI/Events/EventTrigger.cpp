/*
 * Each event operation of the trigger funnels into RunEntries with its handler kind as a number,
 * and RunEntries raises the matching entries' callbacks in list order. The registration function
 * publishes the callback, entry and trigger classes to the script runtime and binds one virtual
 * method per receiver operation to the trigger.
 */
#include "ScriptUI/Events/EventTrigger.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/ScriptBinding.h"

namespace ScriptUI
{
void EventTrigger::RunEntries(int32_t number, Ref<UIEventData> record)
{
    // A trigger whose list was not supplied has nothing to raise, so the event ends here.
    if (entries.Get() == nullptr)
        return;
    // The count is taken once before any callback runs, so an entry that a callback appends waits
    // for the next event.
    const int32_t count = entries->get_Count();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<EventTriggerEntry> entry = entries->get_Item(i);
        // Entries without a response are skipped, and the search does not stop at a match. With
        // number 4, a list of kinds 4, 2, 4 raises its first and third entries, both with the same
        // record.
        if (entry.Get() != nullptr && entry->eventKind == number && entry->response.Get() != nullptr)
            entry->response->Raise(record);
    }
}

void RegisterEventTriggerClasses(Durnex::Image* image)
{
    using namespace Durnex;
    using Base = E::ScriptEventOf<Ref<UIEventData>>;
    // The callback class needs this event class as its parent, so without it none of the three
    // classes is registered.
    if (ClassOf<Base>() == nullptr)
        return;
    ClassBuilder<EventTriggerCallback>(image, kScriptUINamespace, "EventTriggerCallback")
        .Parent<Base>()
        .Serializable()
        .Constructor<&EventTriggerCallback::ctor>()
        .Build();
    ClassBuilder<EventTriggerEntry>(image, kScriptUINamespace, "EventTriggerEntry")
        .Serializable()
        .Field("eventKind", &EventTriggerEntry::eventKind, {.flags = kFieldPublic})
        .Field("response", &EventTriggerEntry::response, {.flags = kFieldPublic})
        .Constructor<&EventTriggerEntry::ctor>()
        .Build();
    // The builder is held in a variable so that the loop can add interfaces before Build ends the
    // chain.
    ClassBuilder<EventTrigger> trigger(image, kScriptUINamespace, "EventTrigger");
    trigger.Parent(FindClass(image, kScriptUINamespace, "UIComponentBase"));
    trigger.Attribute(Attr<E::ComponentMenuPathAttribute>(NewString("Event/Event Trigger")));
    // Count is the bound and not a kind, so a kind added before it is implemented here without an
    // edit, but it still needs its own method in the list below.
    for (int32_t i = 0; i < static_cast<int32_t>(UIHandlerKind::Count); ++i)
        trigger.Implements(UIEventDispatch::ReceiverClass(static_cast<UIHandlerKind>(i)));
    trigger.Field("entries", &EventTrigger::entries, {.flags = kFieldPublic})
        .Constructor<&EventTrigger::ctor>()
        .Method<&EventTrigger::RunEntries>("RunEntries");
    // One receiver operation per kind, each running the entries of its kind:
    // the operations of the interfaces the trigger implements.
    constexpr MemberOptions kReceiver{.flags = kMethodPublic | kMethodVirtual};
    trigger.Method<&EventTrigger::OnHoverEnter>("OnHoverEnter", kReceiver)
        .Method<&EventTrigger::OnHoverExit>("OnHoverExit", kReceiver)
        .Method<&EventTrigger::OnPressDown>("OnPressDown", kReceiver)
        .Method<&EventTrigger::OnPressUp>("OnPressUp", kReceiver)
        .Method<&EventTrigger::OnPressClick>("OnPressClick", kReceiver)
        .Method<&EventTrigger::OnDragCandidate>("OnDragCandidate", kReceiver)
        .Method<&EventTrigger::OnDragStart>("OnDragStart", kReceiver)
        .Method<&EventTrigger::OnDragMove>("OnDragMove", kReceiver)
        .Method<&EventTrigger::OnDragStop>("OnDragStop", kReceiver)
        .Method<&EventTrigger::OnDropOnto>("OnDropOnto", kReceiver)
        .Method<&EventTrigger::OnScrollWheel>("OnScrollWheel", kReceiver)
        .Method<&EventTrigger::OnSelectedTick>("OnSelectedTick", kReceiver)
        .Method<&EventTrigger::OnGainSelection>("OnGainSelection", kReceiver)
        .Method<&EventTrigger::OnLoseSelection>("OnLoseSelection", kReceiver)
        .Method<&EventTrigger::OnNavigate>("OnNavigate", kReceiver)
        .Method<&EventTrigger::OnSubmitAction>("OnSubmitAction", kReceiver)
        .Method<&EventTrigger::OnCancelAction>("OnCancelAction", kReceiver)
        .Build();
}
} // namespace ScriptUI
