#pragma once
#include "ScriptAPI/RenderingClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/MathValues.h"
#include "ScriptUI/Events/UIComponentBase.h"

// The records the UI's input modules, raycasters and receivers pass around:
// the base event record (with the router it is sent for), the per-pointer
// record of a mouse button or a touch, the navigation record and one raycast
// hit. The modules own the event records and reuse them frame after frame;
// a hit is a plain value, copied wherever it goes.
namespace ScriptUI
{
namespace E = OrvelEngine;
using Durnex::Ref;
class UIEventRouter;
class UIInputModuleBase;
struct UIRaycastHit;
using UIRaycastHitList = System::Collections::Generic::List<UIRaycastHit>;

enum class NavDirection : int32_t
{
    Left = 0,
    Up = 1,
    Right = 2,
    Down = 3,
    None = 4,
};

enum class PointerButton : int32_t
{
    Left = 0,
    Right = 1,
    Middle = 2,
};

class PointerEventInfo;

// OrvelEngine.UI.UIRaycasterBase: what every raycaster answers (the hits
// under a pointer, its camera and the two priorities that decide between
// raycasters when their cameras do not). Enabled raycasters list themselves
// with the router.
class UIRaycasterBase : public UIComponentBase
{
public:
    void ctor() { UIComponentBase::ctor(); }

    virtual void CollectHits(Ref<PointerEventInfo> record, Ref<UIRaycastHitList> results) = 0;
    virtual Ref<E::Camera> get_castCamera() = 0;
    // Not used by the sort; kept for old callers.
    virtual int32_t get_legacyPriority() { return 0; }
    virtual int32_t get_sortOrderPriority() { return INT32_MIN; }
    virtual int32_t get_renderOrderPriority() { return INT32_MIN; }

    void OnEnable() override;
    void OnDisable() override;

    static const char* const kLegacyPriorityDeprecation;
};

// OrvelEngine.UI.UIRaycastHit: one object under a pointer.
struct UIRaycastHit
{
    Ref<E::GameObject> m_HitObject;
    Ref<UIRaycasterBase> raycaster;
    float distance;
    float hitIndex;
    int32_t drawDepth;
    int32_t sortLayer;
    int32_t sortOrder;
    E::Vector3 worldPosition;
    E::Vector3 worldNormal;
    E::Vector2 screenPoint;

    Ref<E::GameObject> get_hitObject() const { return m_HitObject; }
    void set_hitObject(Ref<E::GameObject> object) { m_HitObject = object; }
    // Both the raycaster and the object are still there.
    bool IsValid() const;
    // Every field zero or none, except the normal, which points up.
    void Clear();
    Ref<System::String> Describe() const;
};

// OrvelEngine.UI.UIEventData: the base event record.
class UIEventData : public System::Object
{
public:
    Ref<UIEventRouter> router;
    bool consumed;

    void ctor(Ref<UIEventRouter> eventRouter) { router = eventRouter; }

    void Consume() { consumed = true; }
    void ClearConsumed() { consumed = false; }
    bool get_consumed() const { return consumed; }
    Ref<UIInputModuleBase> get_activeModule();
    Ref<E::GameObject> get_selection();
    // Through the router, so the lose and gain events carry this record.
    void set_selection(Ref<E::GameObject> object);
};

// OrvelEngine.UI.AxisEventInfo: one frame's navigation.
class AxisEventInfo : public UIEventData
{
public:
    E::Vector2 navVector;
    NavDirection navDirection;

    void ctor(Ref<UIEventRouter> eventRouter);
    E::Vector2 get_navVector() const { return navVector; }
    void set_navVector(E::Vector2 value) { navVector = value; }
    NavDirection get_navDirection() const { return navDirection; }
    void set_navDirection(NavDirection value) { navDirection = value; }
};

// OrvelEngine.UI.PointerEventInfo: one pointer (a mouse button or a touch).
class PointerEventInfo : public UIEventData
{
public:
    Ref<E::GameObject> m_PressTarget;
    Ref<E::GameObject> hoverTarget;
    Ref<E::GameObject> lastPressTarget;
    Ref<E::GameObject> rawPressTarget;
    Ref<E::GameObject> dragTarget;
    UIRaycastHit pointerCurrentRaycast;
    UIRaycastHit pointerPressRaycast;
    bool clickEligible;
    int32_t pointerNumber;
    E::Vector2 pointerPosition;
    E::Vector2 pointerDelta;
    E::Vector2 pressPoint;
    E::Vector3 legacyWorldPosition;
    E::Vector3 legacyWorldNormal;
    float lastClickTime;
    int32_t clickStreak;
    E::Vector2 scrollAmount;
    bool applyDragThreshold;
    bool isDragging;
    PointerButton pointerButton;

    void ctor(Ref<UIEventRouter> eventRouter);

    Ref<E::GameObject> get_pressTarget() const { return m_PressTarget; }
    // A change moves the old target to lastPressTarget; the same target
    // (a destroyed one equals none) changes nothing.
    void set_pressTarget(Ref<E::GameObject> target);
    bool isMoving() const;
    bool isScrolling() const;
    Ref<E::Camera> hoverCamera() const;
    Ref<E::Camera> pressCamera() const;
    Ref<System::String> Describe();
    Ref<System::String> ToString() override { return Describe(); }

    static const char* const kLegacyWorldPositionDeprecation;
    static const char* const kLegacyWorldNormalDeprecation;
};

// Engine equality of two objects (a destroyed one equals none).
bool SameObject(const Ref<E::Object>& a, const Ref<E::Object>& b);
template<class A, class B>
bool SameObject(const Ref<A>& a, const Ref<B>& b)
{
    return SameObject(Ref<E::Object>(a.Get()), Ref<E::Object>(b.Get()));
}
template<class A>
bool IsNone(const Ref<A>& a)
{
    // The binding clears an engine object's native pointer when the object
    // goes: a set one answers without a call.
    const E::Object* object = a.Get();
    if (object != nullptr && object->m_CachedPtr != nullptr)
        return false;
    return SameObject(Ref<E::Object>(a.Get()), Ref<E::Object>());
}

// The records and the raycaster base; the router's class must have begun.
void RegisterUIEventRecordClasses(Durnex::Image* image, Durnex::Class* componentBase);
} // namespace ScriptUI
