#pragma once
#include "ScriptUI/Events/UIEventDispatch.h"

// OrvelEngine.UI.UIEventRouter ("Event/Event System"): drives the UI's input.
// One router is active at a time; each frame it ticks the input modules on
// its object, picks the active one and lets it process. It owns the
// selection and sorts what every registered raycaster finds under a pointer.
namespace ScriptUI
{
class UIInputModuleBase;
using InputModuleList = System::Collections::Generic::List<Ref<UIInputModuleBase>>;
using RaycasterList = System::Collections::Generic::List<Ref<UIRaycasterBase>>;

// The order of hits: negative when a comes first.
int32_t CompareHits(const UIRaycastHit& a, const UIRaycastHit& b);

class UIEventRouter : public UIComponentBase
{
public:
    Ref<InputModuleList> inputModules;
    Ref<UIInputModuleBase> m_ActiveModule;
    Ref<E::GameObject> firstSelection;
    bool navigationEnabled;
    int32_t dragThresholdPixels;
    Ref<E::GameObject> m_CurrentSelection;
    bool m_SelectionGuard;
    Ref<UIEventData> m_CachedEventData;

    void ctor();

    static Ref<UIEventRouter> get_activeRouter() { return s_ActiveRouter; }
    static void set_activeRouter(Ref<UIEventRouter> router) { s_ActiveRouter = router; }
    bool get_navigationEnabled() const { return navigationEnabled; }
    void set_navigationEnabled(bool value) { navigationEnabled = value; }
    int32_t get_dragThresholdPixels() const { return dragThresholdPixels; }
    void set_dragThresholdPixels(int32_t value) { dragThresholdPixels = value; }
    Ref<E::GameObject> get_firstSelection() const { return firstSelection; }
    void set_firstSelection(Ref<E::GameObject> value) { firstSelection = value; }
    Ref<UIInputModuleBase> get_activeModule() const { return m_ActiveModule; }
    Ref<E::GameObject> get_currentSelection() const { return m_CurrentSelection; }
    bool get_selectionGuard() const { return m_SelectionGuard; }
    // No longer kept: always none.
    Ref<E::GameObject> get_lastSelectedGameObject() { return nullptr; }

    void RefreshModules();
    void SetSelection(Ref<E::GameObject> object, Ref<UIEventData> record);
    void SetSelection(Ref<E::GameObject> object);
    void CastPointer(Ref<PointerEventInfo> record, Ref<UIRaycastHitList> results);
    bool IsPointerOverUI(int32_t pointerNumber);
    bool IsPointerOverUI() { return IsPointerOverUI(-1); }
    Ref<System::String> DescribeState();
    Ref<System::String> ToString() override { return DescribeState(); }

    void OnEnable() override;
    void OnDisable() override;
    void Update();
    void ChangeActiveModule(Ref<UIInputModuleBase> module);

    static void AddRaycaster(Ref<UIRaycasterBase> raycaster);
    static void RemoveRaycaster(Ref<UIRaycasterBase> raycaster);
    static Ref<RaycasterList> Raycasters();

    static Ref<UIEventRouter> s_ActiveRouter;
    static Ref<RaycasterList> s_RaycasterRegistry;
    static const char* const kLastSelectedDeprecation;
};

// OrvelEngine.UI.UIInputModuleBase: turns raw input into UI events for the
// router on its object, with the records it reuses and the operations all
// modules share.
class UIInputModuleBase : public UIComponentBase
{
public:
    Ref<UIRaycastHitList> hitCache;
    Ref<AxisEventInfo> m_CachedAxisInfo;
    Ref<UIEventRouter> router;
    Ref<UIEventData> m_CachedBaseInfo;

    void ctor();

    virtual void Process() = 0;
    virtual Ref<AxisEventInfo> GetAxisInfo(float x, float y, float deadZone);
    virtual Ref<UIEventData> GetBaseInfo();
    virtual bool IsPointerOverUI(int32_t pointerNumber) { return false; }
    virtual bool ShouldActivate();
    virtual void Deactivate() {}
    virtual void Activate() {}
    virtual void TickModule() {}
    virtual bool IsSupported() { return true; }
    virtual Ref<System::String> DescribeState();

    void OnEnable() override;
    void OnDisable() override;

    // The router on the module's object, looked up again when it is gone.
    Ref<UIEventRouter> Router();
    static UIRaycastHit FirstValidHit(Ref<UIRaycastHitList> hits);
    static NavDirection NavDirectionFor(float x, float y, float deadZone);
    static NavDirection NavDirectionFor(float x, float y) { return NavDirectionFor(x, y, 0.6F); }
    static Ref<E::GameObject> CommonAncestor(Ref<E::GameObject> a, Ref<E::GameObject> b);
    static void UpdateHover(Ref<PointerEventInfo> record, Ref<E::GameObject> newTarget);
};

// The router's class begins before the records (which refer to it) and is
// finished after them: RegisterUIEventRouterClass gives the begun builder's
// class; FinishUIEventRouterClass adds its members.
void RegisterUIEventRouterClasses(Durnex::Image* image, Durnex::Class* componentBase);
} // namespace ScriptUI
