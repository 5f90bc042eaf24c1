#pragma once
#include "ScriptAPI/ScriptBinding.h"
#include "ScriptUI/Events/UIEventDispatch.h"

// OrvelEngine.UI.EventTrigger ("Event/Event Trigger"): lets stored data or
// scripts hang callbacks on any UI event of an object without a receiver
// component of their own. It takes every handler kind and raises the
// callbacks of its entries that name the kind it received.
namespace ScriptUI
{
class EventTriggerCallback : public E::ScriptEventOf<Ref<UIEventData>>
{
public:
    void ctor() { ScriptEventOf::ctor(); }
};

// One entry: the kind's trigger number (the kind's place in the dispatch
// table, so 4 is a click) and the callback.
class EventTriggerEntry : public System::Object
{
public:
    int32_t eventKind;
    Ref<EventTriggerCallback> response;
    void ctor()
    {
        eventKind = static_cast<int32_t>(UIHandlerKind::PressClick);
        response = Durnex::New<EventTriggerCallback>();
    }
};

using EventTriggerEntries = System::Collections::Generic::List<Ref<EventTriggerEntry>>;

class EventTrigger : public UIComponentBase,
                     public IHoverEnterReceiver,
                     public IHoverExitReceiver,
                     public IPressDownReceiver,
                     public IPressUpReceiver,
                     public IPressClickReceiver,
                     public IDragCandidateReceiver,
                     public IDragStartReceiver,
                     public IDragMoveReceiver,
                     public IDragStopReceiver,
                     public IDropOntoReceiver,
                     public IScrollWheelReceiver,
                     public ISelectedTickReceiver,
                     public IGainSelectionReceiver,
                     public ILoseSelectionReceiver,
                     public INavigateReceiver,
                     public ISubmitActionReceiver,
                     public ICancelActionReceiver
{
public:
    // Absent until data or a script supplies it.
    Ref<EventTriggerEntries> entries;

    void ctor() { UIComponentBase::ctor(); }
    void RunEntries(int32_t number, Ref<UIEventData> record);

#define ORVEL_TRIGGER_RECEIVE(Op, Kind, Record)                                                                            \
    void Op(Ref<Record> record) override { RunEntries(static_cast<int32_t>(UIHandlerKind::Kind), Ref<UIEventData>(record)); }
    ORVEL_TRIGGER_RECEIVE(OnHoverEnter, HoverEnter, PointerEventInfo)
    ORVEL_TRIGGER_RECEIVE(OnHoverExit, HoverExit, PointerEventInfo)
    ORVEL_TRIGGER_RECEIVE(OnPressDown, PressDown, PointerEventInfo)
    ORVEL_TRIGGER_RECEIVE(OnPressUp, PressUp, PointerEventInfo)
    ORVEL_TRIGGER_RECEIVE(OnPressClick, PressClick, PointerEventInfo)
    ORVEL_TRIGGER_RECEIVE(OnDragCandidate, DragCandidate, PointerEventInfo)
    ORVEL_TRIGGER_RECEIVE(OnDragStart, DragStart, PointerEventInfo)
    ORVEL_TRIGGER_RECEIVE(OnDragMove, DragMove, PointerEventInfo)
    ORVEL_TRIGGER_RECEIVE(OnDragStop, DragStop, PointerEventInfo)
    ORVEL_TRIGGER_RECEIVE(OnDropOnto, DropOnto, PointerEventInfo)
    ORVEL_TRIGGER_RECEIVE(OnScrollWheel, ScrollWheel, PointerEventInfo)
    ORVEL_TRIGGER_RECEIVE(OnSelectedTick, SelectedTick, UIEventData)
    ORVEL_TRIGGER_RECEIVE(OnGainSelection, GainSelection, UIEventData)
    ORVEL_TRIGGER_RECEIVE(OnLoseSelection, LoseSelection, UIEventData)
    ORVEL_TRIGGER_RECEIVE(OnNavigate, Navigate, AxisEventInfo)
    ORVEL_TRIGGER_RECEIVE(OnSubmitAction, SubmitAction, UIEventData)
    ORVEL_TRIGGER_RECEIVE(OnCancelAction, CancelAction, UIEventData)
#undef ORVEL_TRIGGER_RECEIVE
};

void RegisterEventTriggerClasses(Durnex::Image* image);
} // namespace ScriptUI
