/*
 * Turns a changed rect into one queued rebuild of its layout root, runs that rebuild, and answers
 * size queries. MarkForRebuild climbs through parents that have a live group and registers a
 * rebuilder for the last one reached; RebuildAt later makes four recursive walks from that root,
 * alternating ComputeSizes and ApplyLayout. The walks and the queries collect components by script
 * interface, pass over those that are not live and reach the C++ interface through
 * LayoutInterfaceOf. The walks call components that may destroy objects, so references are tested
 * again after such calls. The queries keep no state between calls.
 */
#include "ScriptUI/Layout/UILayoutRebuilder.h"
#include <string>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "ScriptUI/Graphics/UIGraphic.h"
#include "ScriptUI/ScriptUIScriptImage.h"

namespace ScriptUI
{
namespace
{
const char* const kRebuilderTextPrefix = "(Layout Rebuilder for) ";

// True for a null reference and also for a rect the engine has destroyed while a reference to it
// is still held. A test of Get() against nullptr sees only the first case.
bool IsGoneRect(const Ref<E::RectTransform>& rect) { return !rect; }

// Null when the child's transform is not a rect transform; such a child is left out of the layout
// walks together with everything below it.
Ref<E::RectTransform> ChildRect(const Ref<E::RectTransform>& rect, int32_t index)
{
    return Ref<E::RectTransform>(LayoutInterfaceOf<E::RectTransform>(rect->GetChild(index).Get()));
}

// The rect children as they stand before the visit: a layout callback below
// may destroy or add children (or the rect itself), so the index walk is
// not read from the live list, and a child destroyed meanwhile is passed over.
template<class Visit>
void VisitChildRects(const Ref<E::RectTransform>& rect, Visit&& visit)
{
    BorrowedComponentList children;
    // Read once, before any visit runs. Children added by a callback are therefore not visited in
    // this walk.
    const int32_t count = rect->get_childCount();
    for (int32_t i = 0; i < count; ++i)
    {
        if (Ref<E::RectTransform> child = ChildRect(rect, i); child.Get() != nullptr)
            children->Add(Ref<E::Component>(child.Get()));
    }
    for (int32_t i = 0; i < children->get_Count(); ++i)
    {
        Ref<E::RectTransform> child(LayoutInterfaceOf<E::RectTransform>(children->get_Item(i).Get()));
        // Tested at the moment of the visit, not when the list was filled, because the visit of an
        // earlier sibling may have destroyed this child.
        if (child)
            visit(child);
    }
}

// A component destroyed by an earlier callback of the same pass takes no further part.
bool IsGoneComponent(const Ref<E::Component>& component) { return !component; }
} // namespace

// Also serves as the mark that the class constructor has run: EnsureReady returns early once it is
// set.
Ref<E::ReapplyDrivenPropertiesHandler> UILayoutRebuilder::s_ReapplyHandler;

void UILayoutRebuilder::ctor(Ref<E::RectTransform> root)
{
    m_ToRebuild = root;
    // Taken once and kept, so the hash stays the same for as long as the rebuilder sits in a
    // hashed collection, even if its root is destroyed meanwhile.
    m_CachedHashFromTransform = root.Get() != nullptr ? root->GetHashCode() : 0;
}

void UILayoutRebuilder::cctor()
{
    s_ReapplyHandler = E::ReapplyDrivenPropertiesHandler::Create<&UILayoutRebuilder::OnReapplyDrivenProperties>();
    E::RectTransform::add_reapplyDrivenProperties(s_ReapplyHandler);
    UILayoutRequests::s_MarkForRebuild = UILayoutRequests::Request::Create<&UILayoutRebuilder::MarkForRebuild>();
}

// C++ code that calls a static method directly has to start the class constructor itself. An
// exception raised in there is passed on to the caller, so marking does not go on with a class
// that is only half set up.
void UILayoutRebuilder::EnsureReady()
{
    if (s_ReapplyHandler.Get() != nullptr)
        return;
    System::Object* raised = nullptr;
    Durnex::RunClassConstructor(Durnex::ClassOf<UILayoutRebuilder>(), &raised);
    if (raised != nullptr)
        Durnex::Raise(static_cast<System::Exception*>(raised));
}

bool UILayoutRebuilder::HasLiveImplementer(Ref<E::RectTransform> rect, UIClassKind kind)
{
    if (IsGoneRect(rect))
        return false;
    BorrowedComponentList components;
    CollectImplementers(*rect, kind, components.Get());
    DropDisabled(components.Get());
    return components->get_Count() > 0;
}

bool UILayoutRebuilder::HasActiveGroup(Ref<E::RectTransform> rect) { return HasLiveImplementer(rect, UIClassKind::LayoutGroupDriver); }
bool UILayoutRebuilder::HasActiveDriver(Ref<E::RectTransform> rect) { return HasLiveImplementer(rect, UIClassKind::LayoutDriver); }

// Walks backwards because RemoveAt shifts the later items down. With items 0, 1 and 2, removing 1
// moves item 2 to index 1, and the walk goes on to 0 without skipping anything unexamined.
void UILayoutRebuilder::DropDisabled(Ref<ComponentList> components)
{
    for (int32_t i = components->get_Count() - 1; i >= 0; --i)
    {
        if (!UILayoutQuery::IsLiveSource(components->get_Item(i).Get()))
            components->RemoveAt(i);
    }
}

// The climb needs an unbroken chain of live groups. If A and B have groups and A holds B, which
// holds C, marking C queues A. If B has no live group, the climb ends at once with C as the root,
// even though A has one.
void UILayoutRebuilder::MarkForRebuild(Ref<E::RectTransform> rect)
{
    if (IsGoneRect(rect))
        return;
    EnsureReady();
    Ref<E::RectTransform> root = rect;
    for (;;)
    {
        // Null at the top of the hierarchy or under a parent that is no rect transform;
        // HasActiveGroup answers false for null, which ends the loop.
        Ref<E::RectTransform> parent = Durnex::As<E::RectTransform>(root->get_parentTransform());
        if (!HasActiveGroup(parent))
            break;
        root = parent;
    }
    // Only an unmoved root needs this test. A root reached by climbing has a live group, and a
    // group is itself a driver, whereas a rect with neither a group above it nor a driver on it
    // has nothing to apply.
    if (root.Get() == rect.Get() && !HasActiveDriver(root))
        return;
    CanvasRebuildRegistry::RegisterForLayoutRebuild(Ref<System::Object>(Durnex::New<UILayoutRebuilder>(root).Get()));
}

// The member pointers pick the axis, so the same two walks serve both. The vertical sizes must be
// computed after the horizontal apply, since they may depend on the widths it has just set.
void UILayoutRebuilder::RebuildAt(RebuildStage stage)
{
    if (stage != RebuildStage::Layout)
        return;
    ComputeSizes(m_ToRebuild, &ILayoutSizeSource::ComputeHorizontalInput);
    ApplyLayout(m_ToRebuild, &ILayoutDriver::ApplyHorizontalLayout);
    ComputeSizes(m_ToRebuild, &ILayoutSizeSource::ComputeVerticalInput);
    ApplyLayout(m_ToRebuild, &ILayoutDriver::ApplyVerticalLayout);
}

// A rect with no live size source ends the walk, so sources deeper down are not reached through
// it. Children come first so that a parent's source can work from sizes its children have already
// computed.
void UILayoutRebuilder::ComputeSizes(Ref<E::RectTransform> rect, SizeAction action)
{
    if (IsGoneRect(rect))
        return;
    BorrowedComponentList sources;
    CollectImplementers(*rect, UIClassKind::LayoutSizeSource, sources.Get());
    DropDisabled(sources.Get());
    if (sources->get_Count() == 0)
        return;
    VisitChildRects(rect, [action](const Ref<E::RectTransform>& child) { ComputeSizes(child, action); });
    for (int32_t i = 0; i < sources->get_Count(); ++i)
    {
        Ref<E::Component> component = sources->get_Item(i);
        // The list was collected before the children were visited, and their callbacks may have
        // destroyed this component. Only destruction is checked again here; a component switched
        // off since then is still called.
        if (IsGoneComponent(component))
            continue;
        if (auto* source = LayoutInterfaceOf<ILayoutSizeSource>(component.Get()))
            (source->*action)();
    }
}

// Goes over one collected list twice: self drivers first, so that the rect's own size is set
// before the other drivers divide it among the children. The children follow last and so work
// inside rects that their parent has already set.
void UILayoutRebuilder::ApplyLayout(Ref<E::RectTransform> rect, DriverAction action)
{
    if (IsGoneRect(rect))
        return;
    BorrowedComponentList drivers;
    CollectImplementers(*rect, UIClassKind::LayoutDriver, drivers.Get());
    DropDisabled(drivers.Get());
    if (drivers->get_Count() == 0)
        return;
    for (int32_t i = 0; i < drivers->get_Count(); ++i)
    {
        Ref<E::Component> component = drivers->get_Item(i);
        if (IsGoneComponent(component))
            continue;
        if (auto* self = LayoutInterfaceOf<ILayoutSelfDriver>(component.Get()))
            (self->*action)();
    }
    for (int32_t i = 0; i < drivers->get_Count(); ++i)
    {
        Ref<E::Component> component = drivers->get_Item(i);
        // Every self driver is also an ILayoutDriver, so without this test it would be applied a
        // second time.
        if (IsGoneComponent(component) || LayoutInterfaceOf<ILayoutSelfDriver>(component.Get()) != nullptr)
            continue;
        if (auto* driver = LayoutInterfaceOf<ILayoutDriver>(component.Get()))
            (driver->*action)();
    }
    // One of the drivers just called may have destroyed the rect, and VisitChildRects reads its
    // child count without a test of its own.
    if (IsGoneRect(rect))
        return;
    VisitChildRects(rect, [action](const Ref<E::RectTransform>& child) { ApplyLayout(child, action); });
}

Ref<E::Transform> UILayoutRebuilder::ElementTransform() { return Ref<E::Transform>(m_ToRebuild.Get()); }

bool UILayoutRebuilder::IsElementDestroyed() { return IsGoneRect(m_ToRebuild); }

// Null or an object of another type fails the cast and compares unequal. Has to agree with
// GetHashCode: rebuilders made for the same root carry the hash of that root.
bool UILayoutRebuilder::Equals(System::Object* other)
{
    UILayoutRebuilder* rebuilder = dynamic_cast<UILayoutRebuilder*>(other);
    if (rebuilder == nullptr)
        return false;
    return E::Object::op_Equality(Ref<E::Object>(m_ToRebuild.Get()), Ref<E::Object>(rebuilder->m_ToRebuild.Get()));
}

// Both a null root and a root whose own ToString gives null end in the word null, as in "(Layout
// Rebuilder for) null".
Ref<System::String> UILayoutRebuilder::ToString()
{
    std::string text = kRebuilderTextPrefix;
    Ref<System::String> root = m_ToRebuild.Get() != nullptr ? m_ToRebuild->ToString() : Ref<System::String>();
    text += root.Get() != nullptr ? Durnex::StringToUtf8(root) : std::string("null");
    return Durnex::NewString(text.c_str());
}

float UILayoutQuery::GetLayoutProperty(Ref<E::RectTransform> rect, Selector selector, float defaultValue)
{
    Ref<E::Component> source;
    return GetLayoutProperty(rect, selector, defaultValue, source);
}

bool UILayoutQuery::IsLiveSource(E::Component* component)
{
    // One destroyed by a callback earlier in the pass or query is no source.
    if (!Ref<E::Component>(component))
        return false;
    // A component that is no behaviour has no enabled switch, so it counts as live as long as it
    // exists.
    E::Behaviour* behaviour = LayoutInterfaceOf<E::Behaviour>(component);
    // Both: while a behaviour is being switched off it is no longer enabled
    // but still counts as active and enabled until it leaves the engine's lists.
    return behaviour == nullptr || (behaviour->get_enabled() && behaviour->get_isActiveAndEnabled());
}

namespace
{
// One property's running answer under the priority rule.
struct PropertyWinner
{
    // Starts as the caller's default, given by brace initialisation, and stays so if no source
    // offers a valid value.
    float value;
    int32_t priority = INT32_MIN;
    E::Component* source = nullptr;

    void Offer(int32_t sourcePriority, float candidate, E::Component* component)
    {
        // A negative size is no answer; nor is NaN, which would otherwise
        // win and spread through the sizes of every sibling.
        if (sourcePriority < priority || !(candidate >= 0.0F))
            return;
        // A higher priority replaces the value even with a smaller one; size decides only between
        // equals. Offers of 50 at priority 0, then -1, 30 and 40 at priority 1 give 40: the -1 is
        // ignored, 30 displaces 50, and 40 beats 30.
        if (sourcePriority > priority)
        {
            value = candidate;
            priority = sourcePriority;
            source = component;
        }
        else if (candidate > value)
        {
            value = candidate;
            source = component;
        }
    }
};
} // namespace

float UILayoutQuery::GetLayoutProperty(Ref<E::RectTransform> rect, Selector selector, float defaultValue,
                                       Ref<E::Component>& source)
{
    source = nullptr;
    // A missing rect gives 0 whatever default was passed; the default is for a rect whose sources
    // give no value.
    if (IsGoneRect(rect))
        return 0.0F;
    PropertyWinner winner{defaultValue};
    BorrowedComponentList sources;
    CollectImplementers(*rect, UIClassKind::LayoutSizeSource, sources.Get());
    for (int32_t i = 0; i < sources->get_Count(); ++i)
    {
        E::Component* component = sources->get_Item(i).Get();
        auto* sizeSource = LayoutInterfaceOf<ILayoutSizeSource>(component);
        if (sizeSource == nullptr || !IsLiveSource(component))
            continue;
        const int32_t priority = sizeSource->GetLayoutPriority();
        // Spares the getter call of an outranked source. The winner's priority rises only with a
        // valid value, so a source of high priority that answers -1 does not shut out lower ones.
        if (priority < winner.priority)
            continue;
        winner.Offer(priority, (sizeSource->*selector)(), component);
    }
    // Null when the default stood, which lets the caller tell a default from a value that a source
    // supplied.
    source = Ref<E::Component>(winner.source);
    return winner.value;
}

// Any axis other than 0 is taken as vertical. Liveness and priority are asked once per component
// and shared by the three properties.
UILayoutQuery::AxisSizes UILayoutQuery::GetAxisSizes(Ref<E::RectTransform> rect, int32_t axis)
{
    if (IsGoneRect(rect))
        return AxisSizes{0.0F, 0.0F, 0.0F};
    const bool across = axis == 0;
    const Selector minimum = across ? &ILayoutSizeSource::GetMinWidth : &ILayoutSizeSource::GetMinHeight;
    const Selector preferred = across ? &ILayoutSizeSource::GetPreferredWidth : &ILayoutSizeSource::GetPreferredHeight;
    const Selector flexible = across ? &ILayoutSizeSource::GetFlexibleWidth : &ILayoutSizeSource::GetFlexibleHeight;
    // Three separate contests: the minimum may come from one component and the preferred size from
    // another, because a source can decline one property and answer the next.
    PropertyWinner least{0.0F}, wanted{0.0F}, spare{0.0F};
    BorrowedComponentList sources;
    CollectImplementers(*rect, UIClassKind::LayoutSizeSource, sources.Get());
    for (int32_t i = 0; i < sources->get_Count(); ++i)
    {
        E::Component* component = sources->get_Item(i).Get();
        auto* sizeSource = LayoutInterfaceOf<ILayoutSizeSource>(component);
        if (sizeSource == nullptr || !IsLiveSource(component))
            continue;
        const int32_t priority = sizeSource->GetLayoutPriority();
        // Each getter is asked only where its answer can count, as the single queries ask.
        if (priority >= least.priority)
            least.Offer(priority, (sizeSource->*minimum)(), component);
        if (priority >= wanted.priority)
            wanted.Offer(priority, (sizeSource->*preferred)(), component);
        if (priority >= spare.priority)
            spare.Offer(priority, (sizeSource->*flexible)(), component);
    }
    // Raises the preferred size to the minimum after both contests are settled: a minimum of 80
    // and a preferred size of 50 report 80 for both. The flexible size is left as it is.
    return AxisSizes{least.value, least.value > wanted.value ? least.value : wanted.value, spare.value};
}

float UILayoutQuery::GetMinWidth(Ref<E::RectTransform> rect) { return GetLayoutProperty(rect, &ILayoutSizeSource::GetMinWidth, 0.0F); }
float UILayoutQuery::GetMinHeight(Ref<E::RectTransform> rect) { return GetLayoutProperty(rect, &ILayoutSizeSource::GetMinHeight, 0.0F); }

// Runs two full queries, each with its own collection of sources, and returns the larger result.
// The minimum can thus override a preferred size given by a source of higher priority.
float UILayoutQuery::GetPreferredWidth(Ref<E::RectTransform> rect)
{
    const float minimum = GetLayoutProperty(rect, &ILayoutSizeSource::GetMinWidth, 0.0F);
    const float preferred = GetLayoutProperty(rect, &ILayoutSizeSource::GetPreferredWidth, 0.0F);
    return minimum > preferred ? minimum : preferred;
}

float UILayoutQuery::GetPreferredHeight(Ref<E::RectTransform> rect)
{
    const float minimum = GetLayoutProperty(rect, &ILayoutSizeSource::GetMinHeight, 0.0F);
    const float preferred = GetLayoutProperty(rect, &ILayoutSizeSource::GetPreferredHeight, 0.0F);
    return minimum > preferred ? minimum : preferred;
}

float UILayoutQuery::GetFlexibleWidth(Ref<E::RectTransform> rect)
{
    return GetLayoutProperty(rect, &ILayoutSizeSource::GetFlexibleWidth, 0.0F);
}

float UILayoutQuery::GetFlexibleHeight(Ref<E::RectTransform> rect)
{
    return GetLayoutProperty(rect, &ILayoutSizeSource::GetFlexibleHeight, 0.0F);
}

float UILayoutQuery::GetMinSize(Ref<E::RectTransform> rect, int32_t axis) { return axis == 0 ? GetMinWidth(rect) : GetMinHeight(rect); }

float UILayoutQuery::GetPreferredSize(Ref<E::RectTransform> rect, int32_t axis)
{
    return axis == 0 ? GetPreferredWidth(rect) : GetPreferredHeight(rect);
}

float UILayoutQuery::GetFlexibleSize(Ref<E::RectTransform> rect, int32_t axis)
{
    return axis == 0 ? GetFlexibleWidth(rect) : GetFlexibleHeight(rect);
}

// The class of the rebuildable element must already be filed, since it is looked up while the
// rebuilder's class is being built.
void RegisterLayoutRebuilderClasses(Durnex::Image* image)
{
    using namespace Durnex;
    // The root and its hash belong to one pending rebuild, so they are kept out of serialized
    // data.
    const uint16_t kRunTime = static_cast<uint16_t>(kFieldPrivate | kFieldNotSerialized);
    const MemberOptions overridable{.flags = kMethodPublic | kMethodVirtual};
    ClassBuilder<UILayoutRebuilder>(image, kScriptUINamespace, "UILayoutRebuilder")
        .Sealed()
        .Implements(UIClass(UIClassKind::RebuildableElement))
        .StaticField("s_ReapplyHandler", &UILayoutRebuilder::s_ReapplyHandler, {.flags = kFieldPrivate})
        .Field("m_ToRebuild", &UILayoutRebuilder::m_ToRebuild, {.flags = kRunTime})
        .Field("m_CachedHashFromTransform", &UILayoutRebuilder::m_CachedHashFromTransform, {.flags = kRunTime})
        .Constructor<&UILayoutRebuilder::ctor>({.flags = kMethodPrivate})
        .StaticConstructor<&UILayoutRebuilder::cctor>()
        .Method<&UILayoutRebuilder::MarkForRebuild>("MarkForRebuild")
        .Method<&UILayoutRebuilder::RebuildAt>("RebuildAt", overridable)
        .Method<&UILayoutRebuilder::ElementTransform>("ElementTransform", overridable)
        .Method<&UILayoutRebuilder::IsElementDestroyed>("IsElementDestroyed", overridable)
        .Method<&UILayoutRebuilder::HasActiveGroup>("HasActiveGroup", {.flags = kMethodPrivate})
        .Method<&UILayoutRebuilder::HasActiveDriver>("HasActiveDriver", {.flags = kMethodPrivate})
        .Method<&UILayoutRebuilder::DropDisabled>("DropDisabled", {.flags = kMethodPrivate})
        .Build();
    // Only the queries that return one float for a rect are listed for script; GetAxisSizes,
    // GetLayoutProperty and IsLiveSource are not registered here.
    ClassBuilder<StaticClass>(image, kScriptUINamespace, "UILayoutQuery")
        .Method<&UILayoutQuery::GetMinSize>("GetMinSize")
        .Method<&UILayoutQuery::GetPreferredSize>("GetPreferredSize")
        .Method<&UILayoutQuery::GetFlexibleSize>("GetFlexibleSize")
        .Method<&UILayoutQuery::GetMinWidth>("GetMinWidth")
        .Method<&UILayoutQuery::GetPreferredWidth>("GetPreferredWidth")
        .Method<&UILayoutQuery::GetFlexibleWidth>("GetFlexibleWidth")
        .Method<&UILayoutQuery::GetMinHeight>("GetMinHeight")
        .Method<&UILayoutQuery::GetPreferredHeight>("GetPreferredHeight")
        .Method<&UILayoutQuery::GetFlexibleHeight>("GetFlexibleHeight")
        .Build();
}
} // namespace ScriptUI
