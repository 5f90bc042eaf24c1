#pragma once
#include "ScriptUI/Events/UIEventRecords.h"
#include "ScriptUI/Shared/UIListPool.h"

// OrvelEngine.UI.UIEventDispatch: how every UI event reaches the components
// that want it. An event is a handler kind, a target object and a record;
// a component takes a kind by implementing its receiver interface. Receivers
// of one object are called in component order, and one that fails is logged
// without stopping the others or the caller.
namespace ScriptUI
{
enum class UIHandlerKind : int32_t
{
    HoverEnter = 0,
    HoverExit,
    PressDown,
    PressUp,
    PressClick,
    DragCandidate,
    DragStart,
    DragMove,
    DragStop,
    DropOnto,
    ScrollWheel,
    SelectedTick,
    GainSelection,
    LoseSelection,
    Navigate,
    SubmitAction,
    CancelAction,
    Count,
};

// One interface per kind, each with one operation. Their script forms all
// extend the marker interface IUIEventReceiver.
#define ORVEL_UI_RECEIVER(Interface, Operation, Record)                                                                    \
    class Interface                                                                                                        \
    {                                                                                                                      \
    public:                                                                                                                \
        virtual ~Interface() = default;                                                                                    \
        virtual void Operation(Ref<Record> record) = 0;                                                                    \
    };
ORVEL_UI_RECEIVER(IHoverEnterReceiver, OnHoverEnter, PointerEventInfo)
ORVEL_UI_RECEIVER(IHoverExitReceiver, OnHoverExit, PointerEventInfo)
ORVEL_UI_RECEIVER(IPressDownReceiver, OnPressDown, PointerEventInfo)
ORVEL_UI_RECEIVER(IPressUpReceiver, OnPressUp, PointerEventInfo)
ORVEL_UI_RECEIVER(IPressClickReceiver, OnPressClick, PointerEventInfo)
ORVEL_UI_RECEIVER(IDragCandidateReceiver, OnDragCandidate, PointerEventInfo)
ORVEL_UI_RECEIVER(IDragStartReceiver, OnDragStart, PointerEventInfo)
ORVEL_UI_RECEIVER(IDragMoveReceiver, OnDragMove, PointerEventInfo)
ORVEL_UI_RECEIVER(IDragStopReceiver, OnDragStop, PointerEventInfo)
ORVEL_UI_RECEIVER(IDropOntoReceiver, OnDropOnto, PointerEventInfo)
ORVEL_UI_RECEIVER(IScrollWheelReceiver, OnScrollWheel, PointerEventInfo)
ORVEL_UI_RECEIVER(ISelectedTickReceiver, OnSelectedTick, UIEventData)
ORVEL_UI_RECEIVER(IGainSelectionReceiver, OnGainSelection, UIEventData)
ORVEL_UI_RECEIVER(ILoseSelectionReceiver, OnLoseSelection, UIEventData)
ORVEL_UI_RECEIVER(INavigateReceiver, OnNavigate, AxisEventInfo)
ORVEL_UI_RECEIVER(ISubmitActionReceiver, OnSubmitAction, UIEventData)
ORVEL_UI_RECEIVER(ICancelActionReceiver, OnCancelAction, UIEventData)
#undef ORVEL_UI_RECEIVER

// Hands a record to one receiver of a kind (the record converted to the
// kind's record type first). The receiver is the component seen as the
// kind's interface (ReceiverOf).
using EventFunctor = void (*)(void* receiver, const Ref<UIEventData>& record);
using TransformList = System::Collections::Generic::List<Ref<E::Transform>>;

struct UIEventDispatch
{
    // At least one receiver was found on the target (whether or not it
    // succeeded).
    static bool ExecuteOn(Ref<E::GameObject> target, Ref<UIEventData> record, UIHandlerKind kind);
    // Delivers to the nearest object, from the root up, that has receivers.
    static Ref<E::GameObject> ExecuteUpHierarchy(Ref<E::GameObject> root, Ref<UIEventData> record, UIHandlerKind kind);
    static bool CanHandle(Ref<E::GameObject> object, UIHandlerKind kind);
    static Ref<E::GameObject> FindHandlerUpwards(Ref<E::GameObject> start, UIHandlerKind kind);
    static void CollectHandlers(Ref<E::GameObject> target, UIHandlerKind kind, Ref<ComponentList> results);
    static bool ShouldDeliverTo(Ref<E::Component> component, UIHandlerKind kind);
    // The record when it has the type; otherwise an argument error.
    static Ref<UIEventData> CastEventData(Ref<UIEventData> record, Durnex::Class* requiredType);
    static void BuildAncestorChain(Ref<E::GameObject> root, Ref<TransformList> chain);
    static EventFunctor FunctorFor(UIHandlerKind kind);
    // The script interface and name of a kind's receivers.
    static Durnex::Class* ReceiverClass(UIHandlerKind kind);
    static const char* KindName(UIHandlerKind kind);

    static Ref<UIObjectPool<ComponentList>> HandlerListPool();
    static Ref<UIObjectPool<ComponentList>> s_HandlerListPool;
    static Ref<TransformList> s_AncestorChainBuffer;
};

// A component as the kind's interface: null when it does not take the kind.
void* ReceiverOf(System::Object* component, UIHandlerKind kind);

// The receiver interfaces (before any class that implements them) and the
// dispatch.
void RegisterUIEventReceiverInterfaces(Durnex::Image* image);
void RegisterUIEventDispatchClass(Durnex::Image* image);
} // namespace ScriptUI
