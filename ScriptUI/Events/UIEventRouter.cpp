/*
 * Runs UI input for one active router and keeps the list of raycasters that all routers share.
 * Each Update of the active router ticks its modules, settles which one is active, then lets that
 * one process. CastPointer gathers hits from the registered raycasters and sorts them with
 * CompareHits, and SetSelection moves the selection and tells both objects. Modules bind to the
 * router on their own object and make it refresh its list as they are enabled and disabled. They
 * also share helpers for reused records, navigation directions and hover changes. The last
 * function describes both classes to the script runtime.
 */
#include "ScriptUI/Events/UIEventRouter.h"
#include <algorithm>
#include <cmath>
#include <string>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptFormatting.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "ScriptAPI/ScriptBinding.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/SceneClasses.h"

namespace ScriptUI
{
// Claimed in OnEnable only when empty, and given up in OnDisable only by the router that holds it.
// Update does nothing on any router but this one.
Ref<UIEventRouter> UIEventRouter::s_ActiveRouter;
Ref<RaycasterList> UIEventRouter::s_RaycasterRegistry;
const char* const UIEventRouter::kLastSelectedDeprecation = "lastSelectedGameObject is no longer supported";

namespace
{
// The platform's total order of floats for the sort: a NaN before every
// number, NaNs equal to each other.
int32_t CompareFloats(float a, float b)
{
    // Tested before any comparison, because < and > are both false for a NaN. Without this a NaN
    // would compare equal to every number, and the sort would have no consistent order.
    const bool aNaN = std::isnan(a);
    const bool bNaN = std::isnan(b);
    // Two NaNs give 0. If only a is NaN the result is -1, if only b is NaN it is 1.
    if (aNaN || bNaN)
        return aNaN == bNaN ? 0 : (aNaN ? -1 : 1);
    return a < b ? -1 : (a > b ? 1 : 0);
}
// Greater first.
int32_t Descending(int32_t a, int32_t b) { return a > b ? -1 : (a < b ? 1 : 0); }
} // namespace

// Works as a chain of tie-breaks in which the first key that differs decides. Keys that belong to
// the raycaster come first, then those of the hit itself. A result of 0 means every key ties, and
// CastPointer then keeps the hits in the order they were collected.
int32_t CompareHits(const UIRaycastHit& a, const UIRaycastHit& b)
{
    // Two hits of one raycaster would tie on all of the raycaster's keys, so the block is skipped
    // for them.
    if (!SameObject(a.raycaster, b.raycaster))
    {
        Ref<E::Camera> cameraA = IsNone(a.raycaster) ? Ref<E::Camera>() : a.raycaster->get_castCamera();
        Ref<E::Camera> cameraB = IsNone(b.raycaster) ? Ref<E::Camera>() : b.raycaster->get_castCamera();
        // Camera depth counts only when both raycasters have a camera. If either has none, the
        // priorities below decide. The greater depth goes first: a camera at depth 1 beats one at
        // depth 0.
        if (!IsNone(cameraA) && !IsNone(cameraB) && cameraA->get_depth() != cameraB->get_depth())
            return cameraA->get_depth() > cameraB->get_depth() ? -1 : 1;
        // A raycaster that is gone takes the lowest possible priority, so its hits go behind those
        // of any raycaster with a higher one. Values this extreme are why Descending compares
        // instead of subtracting: INT32_MIN minus 1 would overflow.
        const int32_t sortA = IsNone(a.raycaster) ? INT32_MIN : a.raycaster->get_sortOrderPriority();
        const int32_t sortB = IsNone(b.raycaster) ? INT32_MIN : b.raycaster->get_sortOrderPriority();
        if (sortA != sortB)
            return Descending(sortA, sortB);
        const int32_t renderA = IsNone(a.raycaster) ? INT32_MIN : a.raycaster->get_renderOrderPriority();
        const int32_t renderB = IsNone(b.raycaster) ? INT32_MIN : b.raycaster->get_renderOrderPriority();
        if (renderA != renderB)
            return Descending(renderA, renderB);
    }
    // Reached for hits of the same raycaster, or of different ones that tied so far. The next
    // three keys put the larger value first. With equal layers and sortOrder 2 against 5,
    // Descending(2, 5) returns 1 and b goes first.
    if (a.sortLayer != b.sortLayer)
        return Descending(a.sortLayer, b.sortLayer);
    if (a.sortOrder != b.sortOrder)
        return Descending(a.sortOrder, b.sortOrder);
    if (a.drawDepth != b.drawDepth)
        return Descending(a.drawDepth, b.drawDepth);
    // From here the smaller value wins, so the nearer hit goes first.
    if (const int32_t byDistance = CompareFloats(a.distance, b.distance); byDistance != 0)
        return byDistance;
    // The last key: the lower hitIndex goes first.
    return CompareFloats(a.hitIndex, b.hitIndex);
}

void UIEventRouter::ctor()
{
    // The list must exist before RefreshModules or Update runs, since both use it without a null
    // test. RefreshModules refills this same list instead of replacing it.
    inputModules = Durnex::New<InputModuleList>();
    navigationEnabled = true;
    dragThresholdPixels = 5;
    UIComponentBase::ctor();
}

// Called by modules from their OnEnable and OnDisable, so the list follows the components on the
// router's object.
void UIEventRouter::RefreshModules()
{
    GetComponents<UIInputModuleBase>(inputModules);
    // Walks backwards because RemoveAt shifts the later items down. Removing index 2 of 4 moves
    // item 3 to index 2, and item 3 has already been checked; a forward walk would step over it.
    for (int32_t i = inputModules->get_Count() - 1; i >= 0; --i)
    {
        Ref<UIInputModuleBase> module = inputModules->get_Item(i);
        if (IsNone(module) || !module->IsLive())
            inputModules->RemoveAt(i);
    }
}

void UIEventRouter::SetSelection(Ref<E::GameObject> object, Ref<UIEventData> record)
{
    // The handlers run below may call SetSelection again. Such a nested call is logged and
    // dropped, so a change of selection is never started inside another one.
    if (m_SelectionGuard)
    {
        const std::string text = "Attempting to select " + (object.Get() != nullptr ? Durnex::StringToUtf8(object->ToString())
                                                                                    : std::string("null")) +
                                 " while already selecting an object.";
        E::Debug::WriteError(Ref<System::Object>(Durnex::NewString(text.c_str()).Get()));
        return;
    }
    m_SelectionGuard = true;
    // Selecting the current object again sends no events.
    if (!SameObject(object, m_CurrentSelection))
    {
        // The order matters to handlers. While LoseSelection runs, m_CurrentSelection is still the
        // old object; by the time GainSelection runs it is the new one. Going from A to B, A is
        // told first, then the field changes, then B is told.
        UIEventDispatch::ExecuteOn(m_CurrentSelection, record, UIHandlerKind::LoseSelection);
        m_CurrentSelection = object;
        UIEventDispatch::ExecuteOn(m_CurrentSelection, record, UIHandlerKind::GainSelection);
    }
    m_SelectionGuard = false;
}

void UIEventRouter::SetSelection(Ref<E::GameObject> object)
{
    // One record is made on first use and passed again by every later call of this overload, so
    // its contents are not private to a single selection change.
    if (m_CachedEventData.Get() == nullptr)
        m_CachedEventData = Durnex::New<UIEventData>(Ref<UIEventRouter>(this));
    SetSelection(object, m_CachedEventData);
}

void UIEventRouter::CastPointer(Ref<PointerEventInfo> record, Ref<UIRaycastHitList> results)
{
    // The caller's list is reused: earlier hits are dropped first, and the list ends up holding
    // only this cast's hits, best first.
    results->Clear();
    Ref<RaycasterList> raycasters = Raycasters();
    for (int32_t i = 0; i < raycasters->get_Count(); ++i)
    {
        Ref<UIRaycasterBase> raycaster = raycasters->get_Item(i);
        if (IsNone(raycaster))
            continue;
        // Raycasters append to the same list, so before the sort the hits stand in registration
        // order. That order survives between hits that compare equal.
        if (raycaster->IsLive())
            raycaster->CollectHits(record, results);
    }
    const int32_t count = results->get_Count();
    if (count > 1)
    {
        // An insertion sort in place: stable, allocation-free, and only the
        // comparison's strict order decides.
        for (int32_t i = 1; i < count; ++i)
        {
            // Takes a copy, since the shifting below overwrites slot i. With distances 3, 1, 2 and
            // all else equal, the 1 moves ahead of the 3, giving 1, 3, 2; then the 2 moves ahead
            // of the 3, giving 1, 2, 3.
            UIRaycastHit moving = results->get_Item(i);
            int32_t j = i - 1;
            // Strictly greater than 0: shifting on 0 as well would swap equal hits and lose the
            // stable order.
            while (j >= 0 && CompareHits(results->get_Item(j), moving) > 0)
            {
                results->set_Item(j + 1, results->get_Item(j));
                --j;
            }
            results->set_Item(j + 1, moving);
        }
    }
}

bool UIEventRouter::IsPointerOverUI(int32_t pointerNumber)
{
    // The router has no answer of its own. It asks the active module, and without one no pointer
    // counts as over the UI.
    if (IsNone(m_ActiveModule))
        return false;
    return m_ActiveModule->IsPointerOverUI(pointerNumber);
}

Ref<System::String> UIEventRouter::DescribeState()
{
    // The line's own newline and the two added next leave two blank lines before the module's
    // part. ToString returns this same text.
    std::string text = Durnex::StringToUtf8(Durnex::FormatComposite("Selected: {0}", {m_CurrentSelection.Get()})) + "\n";
    text += "\n\n";
    text += IsNone(m_ActiveModule) ? std::string("No module") : Durnex::StringToUtf8(m_ActiveModule->DescribeState());
    return Durnex::NewString(text.c_str());
}

void UIEventRouter::OnEnable()
{
    UIComponentBase::OnEnable();
    // The first router enabled keeps the role. One enabled later stays idle in Update until the
    // slot is empty when it is enabled again, or until set_activeRouter names it.
    if (IsNone(s_ActiveRouter))
        s_ActiveRouter = Ref<UIEventRouter>(this);
}

void UIEventRouter::OnDisable()
{
    // The module is told before the reference is dropped, so it gets its Deactivate even though
    // this router will no longer update it.
    if (!IsNone(m_ActiveModule))
    {
        m_ActiveModule->Deactivate();
        m_ActiveModule = nullptr;
    }
    if (s_ActiveRouter.Get() == this)
        s_ActiveRouter = nullptr;
    UIComponentBase::OnDisable();
}

void UIEventRouter::ChangeActiveModule(Ref<UIInputModuleBase> module)
{
    // Choosing the module that is already active must not send it a Deactivate and Activate pair.
    if (SameObject(module, m_ActiveModule))
        return;
    // The old module is shut down before the new one starts. The field changes last, so during
    // both calls get_activeModule still returns the old module. A none argument just deactivates.
    if (!IsNone(m_ActiveModule))
        m_ActiveModule->Deactivate();
    if (!IsNone(module))
        module->Activate();
    m_ActiveModule = module;
}

void UIEventRouter::Update()
{
    if (s_ActiveRouter.Get() != this)
        return;
    // Every module is ticked, not just the active one, so an idle module can take in input before
    // ShouldActivate is asked below.
    for (int32_t i = 0; i < inputModules->get_Count(); ++i)
    {
        Ref<UIInputModuleBase> module = inputModules->get_Item(i);
        if (!IsNone(module))
            module->TickModule();
    }
    // Remembers a switch made in this frame. The new module then skips Process until the next
    // Update.
    bool changed = false;
    for (int32_t i = 0; i < inputModules->get_Count(); ++i)
    {
        Ref<UIInputModuleBase> module = inputModules->get_Item(i);
        // List order is the priority: the first module that is supported and wants to be active
        // wins. The loop also stops there when that module is already active, so a later one
        // cannot take over. When none wants it, the current module stays.
        if (!IsNone(module) && module->IsSupported() && module->ShouldActivate())
        {
            if (!SameObject(module, m_ActiveModule))
            {
                ChangeActiveModule(module);
                changed = true;
            }
            break;
        }
    }
    // With nothing active and no module asking, the first supported one is taken whatever
    // ShouldActivate says. The return holds its Process back a frame, as after any other switch.
    if (IsNone(m_ActiveModule))
    {
        for (int32_t i = 0; i < inputModules->get_Count(); ++i)
        {
            Ref<UIInputModuleBase> module = inputModules->get_Item(i);
            if (!IsNone(module) && module->IsSupported())
            {
                ChangeActiveModule(module);
                return;
            }
        }
    }
    if (!changed && !IsNone(m_ActiveModule))
        m_ActiveModule->Process();
}

Ref<RaycasterList> UIEventRouter::Raycasters()
{
    // Made on first use, so raycasters can register before any router exists. Callers get the live
    // list and not a copy.
    if (s_RaycasterRegistry.Get() == nullptr)
        s_RaycasterRegistry = Durnex::New<RaycasterList>();
    return s_RaycasterRegistry;
}

void UIEventRouter::AddRaycaster(Ref<UIRaycasterBase> raycaster)
{
    Ref<RaycasterList> raycasters = Raycasters();
    // Keeps each raycaster in the list once. A second entry would make CastPointer collect its
    // hits twice.
    if (!raycasters->Contains(raycaster))
        raycasters->Add(raycaster);
}

void UIEventRouter::RemoveRaycaster(Ref<UIRaycasterBase> raycaster)
{
    Ref<RaycasterList> raycasters = Raycasters();
    if (raycasters->Contains(raycaster))
        raycasters->Remove(raycaster);
}

// The module base.

void UIInputModuleBase::ctor()
{
    hitCache = Durnex::New<UIRaycastHitList>();
    UIComponentBase::ctor();
}

Ref<UIEventRouter> UIInputModuleBase::Router()
{
    // Looks the component up again when the cached router is none or gone, so callers can still
    // get none if the object has no router.
    if (IsNone(router))
        router = GetComponent<UIEventRouter>();
    return router;
}

Ref<AxisEventInfo> UIInputModuleBase::GetAxisInfo(float x, float y, float deadZone)
{
    // One record serves every call: its vector and direction are overwritten each time, so a
    // caller must not keep it to compare with a later one. ClearConsumed runs on each call so that
    // use by an earlier event does not carry over.
    if (m_CachedAxisInfo.Get() == nullptr)
        m_CachedAxisInfo = Durnex::New<AxisEventInfo>(Router());
    m_CachedAxisInfo->ClearConsumed();
    m_CachedAxisInfo->navVector = E::Vector2{x, y};
    m_CachedAxisInfo->navDirection = NavDirectionFor(x, y, deadZone);
    return m_CachedAxisInfo;
}

Ref<UIEventData> UIInputModuleBase::GetBaseInfo()
{
    if (m_CachedBaseInfo.Get() == nullptr)
        m_CachedBaseInfo = Durnex::New<UIEventData>(Router());
    m_CachedBaseInfo->ClearConsumed();
    return m_CachedBaseInfo;
}

// The default wish to be active. Update adds its own IsSupported test to this.
bool UIInputModuleBase::ShouldActivate() { return get_enabled() && get_ownerGameObject()->get_activeInHierarchy(); }

Ref<System::String> UIInputModuleBase::DescribeState()
{
    return Durnex::NewString((std::string("Module: ") + Durnex::ClassName(Durnex::ObjectClass(this))).c_str());
}

void UIInputModuleBase::OnEnable()
{
    UIComponentBase::OnEnable();
    // Looked up afresh even if a router is cached, then told to refresh so that it picks up this
    // module.
    router = GetComponent<UIEventRouter>();
    if (!IsNone(router))
        router->RefreshModules();
}

void UIInputModuleBase::OnDisable()
{
    // Router() is called for its effect on the field too: it fills in the router member that the
    // next line uses directly.
    if (!IsNone(Router()))
        router->RefreshModules();
    UIComponentBase::OnDisable();
}

// Expects hits already sorted, as CastPointer leaves them, so the first one with an object is the
// front one. An empty list, or one with no object left, gives a default hit.
UIRaycastHit UIInputModuleBase::FirstValidHit(Ref<UIRaycastHitList> hits)
{
    for (int32_t i = 0; i < hits->get_Count(); ++i)
    {
        UIRaycastHit hit = hits->get_Item(i);
        if (!IsNone(hit.m_HitObject))
            return hit;
    }
    return UIRaycastHit{};
}

NavDirection UIInputModuleBase::NavDirectionFor(float x, float y, float deadZone)
{
    // Compares squared lengths, which needs no square root. With a dead zone of 0.6 the limit is
    // 0.36: (0.5, 0.3) gives 0.34 and None, while (0.5, -0.4) gives 0.41 and goes on to Right.
    if (x * x + y * y < deadZone * deadZone)
        return NavDirection::None;
    // The longer axis decides. An exact tie goes to the vertical one, so (1, 1) is Up.
    if (std::fabs(x) > std::fabs(y))
        return x > 0.0F ? NavDirection::Right : NavDirection::Left;
    return y > 0.0F ? NavDirection::Up : NavDirection::Down;
}

Ref<E::GameObject> UIInputModuleBase::CommonAncestor(Ref<E::GameObject> a, Ref<E::GameObject> b)
{
    if (IsNone(a) || IsNone(b))
        return nullptr;
    // For each ancestor of a, starting with a itself, the whole parent chain of b is searched. The
    // first match is therefore the nearest shared object, and it can be a or b when one contains
    // the other. Separate hierarchies give none.
    for (Ref<E::Transform> ta = a->get_transform(); !IsNone(ta); ta = ta->get_parentTransform())
    {
        for (Ref<E::Transform> tb = b->get_transform(); !IsNone(tb); tb = tb->get_parentTransform())
        {
            if (SameObject(ta, tb))
                return ta->get_ownerGameObject();
        }
    }
    return nullptr;
}

// Sends exits and enters only where the hover really changed. Moving from Panel/Icon to
// Panel/Label, Icon gets HoverExit and Label gets HoverEnter, while Panel and everything above it
// hear nothing.
void UIInputModuleBase::UpdateHover(Ref<PointerEventInfo> record, Ref<E::GameObject> newTarget)
{
    if (SameObject(record->hoverTarget, newTarget))
        return;
    Ref<E::GameObject> root = CommonAncestor(record->hoverTarget, newTarget);
    Ref<E::Transform> rootTransform = IsNone(root) ? Ref<E::Transform>() : root->get_transform();
    if (!IsNone(record->hoverTarget))
    {
        // Goes from the old target upwards and stops below the shared ancestor. Without one, as
        // when the pointer leaves for nothing, the walk exits every object up to the top.
        for (Ref<E::Transform> t = record->hoverTarget->get_transform(); !IsNone(t); t = t->get_parentTransform())
        {
            if (!IsNone(rootTransform) && SameObject(t, rootTransform))
                break;
            UIEventDispatch::ExecuteOn(t->get_ownerGameObject(), Ref<UIEventData>(record), UIHandlerKind::HoverExit);
        }
    }
    if (!IsNone(newTarget))
    {
        // Enters also run from the target upwards, after all exits. If the new target contains the
        // old one it is the shared ancestor itself, and the loop stops at once with no enter sent.
        for (Ref<E::Transform> t = newTarget->get_transform(); !IsNone(t); t = t->get_parentTransform())
        {
            if (SameObject(t->get_ownerGameObject(), root))
                break;
            UIEventDispatch::ExecuteOn(t->get_ownerGameObject(), Ref<UIEventData>(record), UIHandlerKind::HoverEnter);
        }
    }
    // Written last: during the handlers above the record still names the old target.
    record->hoverTarget = newTarget;
}

void RegisterUIEventRouterClasses(Durnex::Image* image, Durnex::Class* componentBase)
{
    using namespace Durnex;
    // Most fields are public in C++ but are described to scripts as private and left out of
    // serialization.
    const uint16_t kRunTime = static_cast<uint16_t>(kFieldPrivate | kFieldNotSerialized);
    const MemberOptions kVirtual{.flags = kMethodPublic | kMethodVirtual};
    const MemberOptions kMessage{.flags = kMethodFamily | kMethodVirtual};
    // Begun first: the records refer to the router and the module base.
    ClassBuilder<UIEventRouter> routerClass(image, kScriptUINamespace, "UIEventRouter");
    routerClass.Parent(componentBase).Attribute(Attr<E::ComponentMenuPathAttribute>(NewString("Event/Event System")));
    ClassBuilder<UIInputModuleBase> moduleClass(image, kScriptUINamespace, "UIInputModuleBase");
    moduleClass.Parent(componentBase).Abstract();
    RegisterUIEventRecordClasses(image, componentBase);
    RegisterUIEventReceiverInterfaces(image);
    RegisterUIEventDispatchClass(image);

    // Members are added only now that the record classes named in their signatures are registered.
    // The casts pick one overload each: the SetSelection that takes a record and the
    // IsPointerOverUI that takes a number are bound, and their shorter forms are not.
    routerClass.Field("inputModules", &UIEventRouter::inputModules, {.flags = kRunTime})
        .Field("m_ActiveModule", &UIEventRouter::m_ActiveModule, {.flags = kRunTime})
        .Field("firstSelection", &UIEventRouter::firstSelection,
               {.flags = kFieldPublic, .attributes = {Attr<E::Serialization::FormerlySerializedAsAttribute>(NewString("m_Selected"))}})
        .Field("navigationEnabled", &UIEventRouter::navigationEnabled,
{.flags = kFieldPublic})
        .Field("dragThresholdPixels", &UIEventRouter::dragThresholdPixels,
{.flags = kFieldPublic})
        .Field("m_CurrentSelection", &UIEventRouter::m_CurrentSelection, {.flags = kRunTime})
        .Field("m_SelectionGuard", &UIEventRouter::m_SelectionGuard, {.flags = kRunTime})
        .Field("m_CachedEventData", &UIEventRouter::m_CachedEventData, {.flags = kRunTime})
        .StaticField("s_ActiveRouter", &UIEventRouter::s_ActiveRouter, {.flags = kFieldPrivate})
        .StaticField("s_RaycasterRegistry", &UIEventRouter::s_RaycasterRegistry, {.flags = kFieldPrivate})
        .Constructor<&UIEventRouter::ctor>()
        .Method<&UIEventRouter::get_activeRouter>("get_activeRouter")
        .Method<&UIEventRouter::set_activeRouter>("set_activeRouter")
        .Method<&UIEventRouter::get_navigationEnabled>("get_navigationEnabled")
        .Method<&UIEventRouter::set_navigationEnabled>("set_navigationEnabled")
        .Method<&UIEventRouter::get_dragThresholdPixels>("get_dragThresholdPixels")
        .Method<&UIEventRouter::set_dragThresholdPixels>("set_dragThresholdPixels")
        .Method<&UIEventRouter::get_firstSelection>("get_firstSelection")
        .Method<&UIEventRouter::set_firstSelection>("set_firstSelection")
        .Method<&UIEventRouter::get_activeModule>("get_activeModule")
        .Method<&UIEventRouter::get_currentSelection>("get_currentSelection")
        .Method<&UIEventRouter::get_selectionGuard>("get_selectionGuard")
        .Method<&UIEventRouter::get_lastSelectedGameObject>("get_lastSelectedGameObject")
        .Method<&UIEventRouter::RefreshModules>("RefreshModules")
        .Method<static_cast<void (UIEventRouter::*)(Ref<E::GameObject>, Ref<UIEventData>)>(&UIEventRouter::SetSelection)>(
            "SetSelection")
        .Method<&UIEventRouter::CastPointer>("CastPointer")
        .Method<static_cast<bool (UIEventRouter::*)(int32_t)>(&UIEventRouter::IsPointerOverUI)>("IsPointerOverUI")
        .Method<&UIEventRouter::ToString>("ToString", kVirtual)
        .Method<&UIEventRouter::OnEnable>("OnEnable", kMessage)
        .Method<&UIEventRouter::OnDisable>("OnDisable", kMessage)
        .Method<&UIEventRouter::Update>("Update", {.flags = kMethodFamily})
        .Method<&UIEventRouter::AddRaycaster>("AddRaycaster")
        .Method<&UIEventRouter::RemoveRaycaster>("RemoveRaycaster")
        .Method<&UIEventRouter::Raycasters>("get_Raycasters")
        .Build();

    // Made after the router's class is built, because the attribute carries that class's type. It
    // marks a module as needing a router on its object.
    Ref<E::NeedsComponentAttribute> needsRouter = New<E::NeedsComponentAttribute>(TypeOf<UIEventRouter>());
    moduleClass.Attribute(AttributeSpec{ClassOf<E::NeedsComponentAttribute>(), needsRouter.Get()})
        .Field("hitCache", &UIInputModuleBase::hitCache, {.flags = kRunTime})
        .Field("m_CachedAxisInfo", &UIInputModuleBase::m_CachedAxisInfo, {.flags = kRunTime})
        .Field("router", &UIInputModuleBase::router, {.flags = kRunTime})
        .Field("m_CachedBaseInfo", &UIInputModuleBase::m_CachedBaseInfo, {.flags = kRunTime})
        .Method<&UIInputModuleBase::GetAxisInfo>("GetAxisInfo", kVirtual)
        .Method<&UIInputModuleBase::GetBaseInfo>("GetBaseInfo", kVirtual)
        .Method<&UIInputModuleBase::IsPointerOverUI>("IsPointerOverUI", kVirtual)
        .Method<&UIInputModuleBase::ShouldActivate>("ShouldActivate", kVirtual)
        .Method<&UIInputModuleBase::Deactivate>("Deactivate", kVirtual)
        .Method<&UIInputModuleBase::Activate>("Activate", kVirtual)
        .Method<&UIInputModuleBase::TickModule>("TickModule", kVirtual)
        .Method<&UIInputModuleBase::IsSupported>("IsSupported", kVirtual)
        .Method<&UIInputModuleBase::OnEnable>("OnEnable", kMessage)
        .Method<&UIInputModuleBase::OnDisable>("OnDisable", kMessage)
        .Build();
}
} // namespace ScriptUI
