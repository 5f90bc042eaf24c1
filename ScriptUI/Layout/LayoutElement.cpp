/*
 * Turns changed settings and enable or disable events into layout work on a component's own rect.
 * The element and the content fitter only mark the rect for a rebuild; the content fitter stores
 * its sizes later, when its two apply calls run, horizontal first. The aspect fitter stores its
 * result directly, and a store that changes the rect can call it again through the dimension
 * callback, until the value stored no longer differs. Both fitters record in a tracker which
 * properties they drive and clear it when disabled. The registration at the end exposes all of
 * this to scripts.
 */
#include "ScriptUI/Layout/LayoutElement.h"
#include <cmath>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/ScriptBinding.h"
#include "ScriptUI/Layout/UILayoutRebuilder.h"
#include "ScriptUI/ScriptUIScriptImage.h"
#include "ScriptUI/Shared/SetIfChanged.h"

namespace ScriptUI
{
namespace
{
// Driven-property bits of the tracker.
constexpr int32_t kFitterDrivesSizeX = 0x1000;
constexpr int32_t kFitterDrivesSizeY = 0x2000;
// Holds both size bits above as well: 0x3F06 contains 0x3000.
constexpr int32_t kFitterDrivesPlacement = 0x3F06; // anchors, anchored position and size

// The cache comes in by reference, so a lookup fills the caller's own field. The result is null
// when the object's transform is no RectTransform, which callers have to test.
Ref<E::RectTransform> OwnRect(E::Component& component, Ref<E::RectTransform>& cached)
{
    if (!cached)
        cached = Durnex::As<E::RectTransform>(component.get_transform());
    return cached;
}

// Looks the transform up on each call, for LayoutElement, which keeps no cached rect.
void MarkOwnRect(E::Component& component) { UILayoutRebuilder::MarkForRebuild(Durnex::As<E::RectTransform>(component.get_transform())); }

// A size delta that is not a finite number (from a ratio of 0, NaN or
// infinity, or from such a rect, parent or anchor) is refused: stored, it
// never equals itself, so each store would announce a change that brings
// the fitter back to store it again, without end.
bool RefusedFitterSize(AspectRatioFitter& fitter, float size)
{
    // A width of 200 over a ratio of 0 gives infinity and 0 over 0 gives NaN; both end up below.
    if (std::isfinite(size))
        return false;
    E::Debug::WriteErrorWithContext(
        Ref<System::Object>(Durnex::NewString("The aspect ratio fitter gives a size that is not a finite number: the rect keeps its size.").Get()),
        Ref<E::Object>(&fitter));
    return true;
}
} // namespace

void LayoutElement::ctor()
{
    // Only a negative size means "no value". Left at 0, these would override the object's other
    // sources with a real size of 0.
    minWidth = -1.0F;
    minHeight = -1.0F;
    preferredWidth = -1.0F;
    preferredHeight = -1.0F;
    flexibleWidth = -1.0F;
    flexibleHeight = -1.0F;
    UIComponentBase::ctor();
    // Each component here does this in its constructor, ahead of any mark it sends to the
    // rebuilder.
    UILayoutRebuilder::EnsureReady();
}

// Shared by the six size setters: storing the value already held costs no rebuild.
void LayoutElement::SetSize(float& stored, float value)
{
    if (SetIfChanged(stored, value))
        MarkLayoutDirty();
}

void LayoutElement::set_ignoreLayout(bool value)
{
    if (SetIfChanged(ignoreLayout, value))
        MarkLayoutDirty();
}
// None of these setters clamps its value. Going from 100 to -1 withdraws the override and marks
// the layout like any other change.
void LayoutElement::set_minWidth(float value) { SetSize(minWidth, value); }
void LayoutElement::set_minHeight(float value) { SetSize(minHeight, value); }
void LayoutElement::set_preferredWidth(float value) { SetSize(preferredWidth, value); }
void LayoutElement::set_preferredHeight(float value) { SetSize(preferredHeight, value); }
void LayoutElement::set_flexibleWidth(float value) { SetSize(flexibleWidth, value); }
void LayoutElement::set_flexibleHeight(float value) { SetSize(flexibleHeight, value); }

void LayoutElement::MarkLayoutDirty()
{
    // A change made while the element is not live is stored without a mark; OnEnable makes up for
    // it.
    if (IsLive())
        MarkOwnRect(*this);
}

void LayoutElement::OnEnable()
{
    UIComponentBase::OnEnable();
    MarkLayoutDirty();
}

void LayoutElement::OnDisable()
{
    // Goes past MarkLayoutDirty, whose IsLive test could drop the mark at this point.
    MarkOwnRect(*this);
    UIComponentBase::OnDisable();
}

void ContentSizeFitter::ctor()
{
    UIComponentBase::ctor();
    UILayoutRebuilder::EnsureReady();
}

Ref<E::RectTransform> ContentSizeFitter::GetRect() { return OwnRect(*this, m_Rect); }

void ContentSizeFitter::set_horizontalFit(int32_t value)
{
    if (SetIfChanged(horizontalFit, value))
        MarkLayoutDirty();
}

void ContentSizeFitter::set_verticalFit(int32_t value)
{
    if (SetIfChanged(verticalFit, value))
        MarkLayoutDirty();
}

// Also runs when the rect's dimensions change, so a size set from elsewhere is fitted again by a
// rebuild.
void ContentSizeFitter::MarkLayoutDirty()
{
    if (IsLive())
        UILayoutRebuilder::MarkForRebuild(GetRect());
}

void ContentSizeFitter::ApplyHorizontalLayout()
{
    // Drops the entries of both axes, so this pass has to come before the vertical one; the other
    // way round, the height's entry would be lost.
    m_Tracker.Clear();
    FitAxis(0);
}

// Adds to the entries of the horizontal pass and must not clear them.
void ContentSizeFitter::ApplyVerticalLayout() { FitAxis(1); }

// Axis 0 is the width, 1 the height.
void ContentSizeFitter::FitAxis(int32_t axis)
{
    const int32_t mode = axis == 0 ? horizontalFit : verticalFit;
    // A free axis keeps its size and gets no tracker entry. The horizontal pass has already
    // cleared the old one, so switching to Free releases the axis.
    if (mode == static_cast<int32_t>(SizeFitMode::Free))
        return;
    Ref<E::RectTransform> rect = GetRect();
    if (!rect)
        return;
    m_Tracker.Add(Ref<E::Object>(this), rect, axis == 0 ? kFitterDrivesSizeX : kFitterDrivesSizeY);
    // With sources reporting a minimum of 80 and a preferred size of 120, Minimum gives 80 and
    // Preferred 120. Any mode other than Free and Minimum counts as Preferred.
    const float size = mode == static_cast<int32_t>(SizeFitMode::Minimum) ? UILayoutQuery::GetMinSize(rect, axis)
                                                                          : UILayoutQuery::GetPreferredSize(rect, axis);
    // The sources asked are script code, which may have destroyed the rect.
    if (!rect)
        return;
    rect->SetSizeKeepingAnchors(axis, size);
}

void ContentSizeFitter::OnEnable()
{
    UIComponentBase::OnEnable();
    MarkLayoutDirty();
}

void ContentSizeFitter::OnDisable()
{
    // Releases the rect but does not restore the size it had before fitting; the mark below leaves
    // that to the layout.
    m_Tracker.Clear();
    UILayoutRebuilder::MarkForRebuild(GetRect());
    UIComponentBase::OnDisable();
}

void AspectRatioFitter::ctor()
{
    // The ratio is width over height. UpdateRect divides by it, so the starting value must not be
    // 0.
    aspectRatio = 1.0F;
    UIComponentBase::ctor();
    UILayoutRebuilder::EnsureReady();
}

Ref<E::RectTransform> AspectRatioFitter::GetRect() { return OwnRect(*this, m_Rect); }

void AspectRatioFitter::set_aspectMode(int32_t value)
{
    // The store stands first in the condition, so a fitter that is not live still keeps the new
    // value, and OnEnable applies it.
    if (SetIfChanged(aspectMode, value) && IsLive())
        UpdateRect();
}

void AspectRatioFitter::set_aspectRatio(float value)
{
    if (SetIfChanged(aspectRatio, value) && IsLive())
        UpdateRect();
}

E::Vector2 AspectRatioFitter::ParentSize()
{
    Ref<E::RectTransform> parent = Durnex::As<E::RectTransform>(GetRect()->get_parentTransform());
    // With a size of (0, 0), SizeDeltaFor returns the wanted size unchanged, whatever finite
    // anchors the rect has.
    if (!parent)
        return E::Vector2{0.0F, 0.0F};
    const E::Rect r = parent->get_rect();
    return E::Vector2{r.width, r.height};
}

// Subtracts the part of the parent that the anchors span. In a parent 400 wide with anchors at
// 0.25 and 0.75 the span is 200, so a width of 300 needs a delta of 100. When both anchors
// coincide, the delta is the size itself.
float AspectRatioFitter::SizeDeltaFor(float size, int32_t axis)
{
    Ref<E::RectTransform> rect = GetRect();
    const E::Vector2 parent = ParentSize();
    const E::Vector2 low = rect->get_anchorMin();
    const E::Vector2 high = rect->get_anchorMax();
    return axis == 0 ? size - parent.x * (high.x - low.x) : size - parent.y * (high.y - low.y);
}

void AspectRatioFitter::UpdateRect()
{
    // Tested here as well as in the setters, because the dimension callback calls this directly.
    if (!IsLive())
        return;
    Ref<E::RectTransform> rect = GetRect();
    if (!rect)
        return;
    // Comes before the mode is looked at, so that changing the mode releases what the former one
    // drove.
    m_Tracker.Clear();
    switch (static_cast<AspectFitMode>(aspectMode))
    {
    case AspectFitMode::WidthDrivesHeight:
    {
        m_Tracker.Add(Ref<E::Object>(this), rect, kFitterDrivesSizeY);
        // A width of 200 at a ratio of 2 gives a height of 100.
        const float height = rect->get_rect().width / aspectRatio;
        // The delta is tested rather than the height, since a finite height can still give a delta
        // that is not finite under a bad parent or anchor.
        if (!RefusedFitterSize(*this, SizeDeltaFor(height, 1)))
            rect->SetSizeKeepingAnchors(1, height);
        break;
    }
    case AspectFitMode::HeightDrivesWidth:
    {
        m_Tracker.Add(Ref<E::Object>(this), rect, kFitterDrivesSizeX);
        // A height of 100 at a ratio of 1.5 gives a width of 150.
        const float width = rect->get_rect().height * aspectRatio;
        if (!RefusedFitterSize(*this, SizeDeltaFor(width, 0)))
            rect->SetSizeKeepingAnchors(0, width);
        break;
    }
    case AspectFitMode::FitInParent:
    case AspectFitMode::EnvelopeParent:
    {
        m_Tracker.Add(Ref<E::Object>(this), rect, kFitterDrivesPlacement);
        // Each store tells the object's components at once, and their script
        // code may destroy the object: the rule stops with it.
        rect->set_anchorMin(E::Vector2{0.0F, 0.0F});
        if (!rect)
            return;
        // The anchors must span the whole parent before SizeDeltaFor reads them below: the delta
        // is then the wanted size less the parent's size.
        rect->set_anchorMax(E::Vector2{1.0F, 1.0F});
        if (!rect)
            return;
        rect->set_anchoredPosition(E::Vector2{0.0F, 0.0F});
        if (!rect)
            return;
        // Read after the stores above, since the script code they run may have resized the parent.
        const E::Vector2 parent = ParentSize();
        const bool fit = aspectMode == static_cast<int32_t>(AspectFitMode::FitInParent);
        // Take a parent of 400 by 300 and a ratio of 2. Full height would need a width of 600,
        // which is not below 400, so FitInParent goes by width: height 200, delta -100, a rect of
        // 400 by 200 inside the parent. EnvelopeParent goes by height: width 600, delta 200, a
        // rect of 600 by 300 that covers it.
        const bool byWidth = (parent.y * aspectRatio < parent.x) != fit;
        const float delta = byWidth ? SizeDeltaFor(parent.x / aspectRatio, 1) : SizeDeltaFor(parent.y * aspectRatio, 0);
        // The axis with a delta of 0 matches the parent exactly, and the other carries the ratio.
        if (!RefusedFitterSize(*this, delta))
            rect->set_sizeDelta(byWidth ? E::Vector2{0.0F, delta} : E::Vector2{delta, 0.0F});
        break;
    }
    // None and unknown values store nothing; the rect keeps its size and is no longer driven.
    default:
        break;
    }
}

void AspectRatioFitter::OnEnable()
{
    UIComponentBase::OnEnable();
    // Applies mode and ratio changes that were only stored while the fitter was off.
    UpdateRect();
}

void AspectRatioFitter::OnDisable()
{
    m_Tracker.Clear();
    // The fitter sizes its rect without the rebuilder, but once it lets go, other layout may have
    // to place the rect again.
    UILayoutRebuilder::MarkForRebuild(GetRect());
    UIComponentBase::OnDisable();
}

// The layout interfaces have to be registered beforehand, since the builders below fetch them by
// kind.
void RegisterLayoutElementClasses(Durnex::Image* image, Durnex::Class* componentBase)
{
    using namespace Durnex;
    // The cached rect is not saved, because GetRect finds it again.
    const uint16_t kRunTime = static_cast<uint16_t>(kFieldPrivate | kFieldNotSerialized);
    // Virtual, so that script subclasses can replace the layout calls.
    const MemberOptions overridable{.flags = kMethodPublic | kMethodVirtual};
    // The fields are private yet saved through the attribute; scripts reach them through the get_
    // and set_ methods, which also trigger the layout.
    const MemberOptions stored{.flags = kFieldPrivate,
                               .attributes = {Attr(FindClass(FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "SerializeField"))}};
    // The components save their mode as a number, so renumbering a value would change the meaning
    // of saved data.
    ClassBuilder<SizeFitMode>(image, kScriptUINamespace, "SizeFitMode")
        .Value("Free", SizeFitMode::Free)
        .Value("Minimum", SizeFitMode::Minimum)
        .Value("Preferred", SizeFitMode::Preferred)
        .Build();
    ClassBuilder<AspectFitMode>(image, kScriptUINamespace, "AspectFitMode")
        .Value("None", AspectFitMode::None)
        .Value("WidthDrivesHeight", AspectFitMode::WidthDrivesHeight)
        .Value("HeightDrivesWidth", AspectFitMode::HeightDrivesWidth)
        .Value("FitInParent", AspectFitMode::FitInParent)
        .Value("EnvelopeParent", AspectFitMode::EnvelopeParent)
        .Build();
    // Implements two interfaces: one reports the sizes, the other lets the object drop out of its
    // parent's layout.
    ClassBuilder<LayoutElement>(image, kScriptUINamespace, "LayoutElement")
        .Parent(componentBase)
        .Attribute(Attr<E::ComponentMenuPathAttribute>(NewString("Layout/Layout Element")))
        .Implements(UIClass(UIClassKind::LayoutSizeSource))
        .Implements(UIClass(UIClassKind::LayoutExclusion))
        .Field("ignoreLayout", &LayoutElement::ignoreLayout, stored)
        .Field("minWidth", &LayoutElement::minWidth, stored)
        .Field("minHeight", &LayoutElement::minHeight, stored)
        .Field("preferredWidth", &LayoutElement::preferredWidth, stored)
        .Field("preferredHeight", &LayoutElement::preferredHeight, stored)
        .Field("flexibleWidth", &LayoutElement::flexibleWidth, stored)
        .Field("flexibleHeight", &LayoutElement::flexibleHeight, stored)
        .Constructor<&LayoutElement::ctor>()
        .Method<&LayoutElement::get_ignoreLayout>("get_ignoreLayout")
        .Method<&LayoutElement::set_ignoreLayout>("set_ignoreLayout")
        .Method<&LayoutElement::get_minWidth>("get_minWidth")
        .Method<&LayoutElement::set_minWidth>("set_minWidth")
        .Method<&LayoutElement::get_minHeight>("get_minHeight")
        .Method<&LayoutElement::set_minHeight>("set_minHeight")
        .Method<&LayoutElement::get_preferredWidth>("get_preferredWidth")
        .Method<&LayoutElement::set_preferredWidth>("set_preferredWidth")
        .Method<&LayoutElement::get_preferredHeight>("get_preferredHeight")
        .Method<&LayoutElement::set_preferredHeight>("set_preferredHeight")
        .Method<&LayoutElement::get_flexibleWidth>("get_flexibleWidth")
        .Method<&LayoutElement::set_flexibleWidth>("set_flexibleWidth")
        .Method<&LayoutElement::get_flexibleHeight>("get_flexibleHeight")
        .Method<&LayoutElement::set_flexibleHeight>("set_flexibleHeight")
        .Method<&LayoutElement::ComputeHorizontalInput>("ComputeHorizontalInput", overridable)
        .Method<&LayoutElement::ComputeVerticalInput>("ComputeVerticalInput", overridable)
        .Method<&LayoutElement::GetMinWidth>("GetMinWidth", overridable)
        .Method<&LayoutElement::GetPreferredWidth>("GetPreferredWidth", overridable)
        .Method<&LayoutElement::GetFlexibleWidth>("GetFlexibleWidth", overridable)
        .Method<&LayoutElement::GetMinHeight>("GetMinHeight", overridable)
        .Method<&LayoutElement::GetPreferredHeight>("GetPreferredHeight", overridable)
        .Method<&LayoutElement::GetFlexibleHeight>("GetFlexibleHeight", overridable)
        .Method<&LayoutElement::GetLayoutPriority>("GetLayoutPriority", overridable)
        .Method<&LayoutElement::GetIgnoreLayout>("GetIgnoreLayout", overridable)
        .Method<&LayoutElement::MarkLayoutDirty>("MarkLayoutDirty")
        .Build();
    ClassBuilder<ContentSizeFitter>(image, kScriptUINamespace, "ContentSizeFitter")
        .Parent(componentBase)
        .Attribute(Attr<E::ComponentMenuPathAttribute>(NewString("Layout/Content Size Fitter")))
        .Implements(UIClass(UIClassKind::LayoutSelfDriver))
        .Field("horizontalFit", &ContentSizeFitter::horizontalFit, stored)
        .Field("verticalFit", &ContentSizeFitter::verticalFit, stored)
        .Field("m_Rect", &ContentSizeFitter::m_Rect, {.flags = kRunTime})
        .Constructor<&ContentSizeFitter::ctor>()
        .Method<&ContentSizeFitter::get_horizontalFit>("get_horizontalFit")
        .Method<&ContentSizeFitter::set_horizontalFit>("set_horizontalFit")
        .Method<&ContentSizeFitter::get_verticalFit>("get_verticalFit")
        .Method<&ContentSizeFitter::set_verticalFit>("set_verticalFit")
        .Method<&ContentSizeFitter::ApplyHorizontalLayout>("ApplyHorizontalLayout", overridable)
        .Method<&ContentSizeFitter::ApplyVerticalLayout>("ApplyVerticalLayout", overridable)
        .Method<&ContentSizeFitter::FitAxis>("FitAxis", {.flags = kMethodPrivate})
        .Method<&ContentSizeFitter::MarkLayoutDirty>("MarkLayoutDirty")
        .Build();
    // Both apply methods are registered although their bodies are empty, because the class
    // implements the self-driver interface; UpdateRect does the work.
    ClassBuilder<AspectRatioFitter>(image, kScriptUINamespace, "AspectRatioFitter")
        .Parent(componentBase)
        .Attribute(Attr<E::ComponentMenuPathAttribute>(NewString("Layout/Aspect Ratio Fitter")))
        .Implements(UIClass(UIClassKind::LayoutSelfDriver))
        .Field("aspectMode", &AspectRatioFitter::aspectMode, stored)
        .Field("aspectRatio", &AspectRatioFitter::aspectRatio, stored)
        .Field("m_Rect", &AspectRatioFitter::m_Rect, {.flags = kRunTime})
        .Constructor<&AspectRatioFitter::ctor>()
        .Method<&AspectRatioFitter::get_aspectMode>("get_aspectMode")
        .Method<&AspectRatioFitter::set_aspectMode>("set_aspectMode")
        .Method<&AspectRatioFitter::get_aspectRatio>("get_aspectRatio")
        .Method<&AspectRatioFitter::set_aspectRatio>("set_aspectRatio")
        .Method<&AspectRatioFitter::ApplyHorizontalLayout>("ApplyHorizontalLayout", overridable)
        .Method<&AspectRatioFitter::ApplyVerticalLayout>("ApplyVerticalLayout", overridable)
        .Method<&AspectRatioFitter::UpdateRect>("UpdateRect")
        .Build();
}
} // namespace ScriptUI
