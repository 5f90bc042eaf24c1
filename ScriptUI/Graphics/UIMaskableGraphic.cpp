/*
 * Gives a graphic a stencil variant of its material while a mask source sits above it. Enabling, a
 * change of parent and a mask's notification set a stale flag instead of walking the ancestors at
 * once; the walk waits until the material is next asked for. The variant then comes from
 * StencilMaterialCache and is kept until the material is marked dirty or the graphic is disabled,
 * when it is released. The registration at the end exposes the class and the two mask interfaces
 * to scripts.
 */
#include "ScriptUI/Graphics/UIMaskableGraphic.h"
#include <algorithm>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptUI/Graphics/StencilMaterialCache.h"

namespace ScriptUI
{
namespace
{
// Eight levels fill eight bits: GetMaterial turns depth 8 into (1 << 8) - 1 = 255.
const int32_t kMostStencilDepth = 8;
} // namespace

void UIMaskableGraphic::ctor()
{
    maskable = true;
    maskStateStale = true;
    UIGraphic::ctor();
}

void UIMaskableGraphic::set_maskable(bool value)
{
    if (value == maskable)
        return;
    maskable = value;
    MarkMaterialDirty();
}

Ref<E::Material> UIMaskableGraphic::GetMaterial()
{
    // Has to come first, since underMask and stencilDepth below are its results.
    RefreshMaskState();
    Ref<E::Material> baseMaterial = UIGraphic::GetMaterial();
    if (!underMask)
        return baseMaterial;
    // Sets one low bit per counted mask: depth 3 gives (1 << 3) - 1 = 7. The variant is kept, so
    // later calls don't acquire another, and if none is obtained the base material is used.
    if (!maskMaterial)
        maskMaterial = StencilMaterialCache::Acquire(baseMaterial, (1 << stencilDepth) - 1);
    return maskMaterial ? maskMaterial : baseMaterial;
}

void UIMaskableGraphic::MarkMaterialDirty()
{
    UIGraphic::MarkMaterialDirty();
    // The kept variant was made from the earlier base material; once it is released, GetMaterial
    // acquires one for the current base.
    ReleaseMaskMaterial();
}

void UIMaskableGraphic::MaskStateChanged()
{
    maskStateStale = true;
    MarkMaterialDirty();
}

void UIMaskableGraphic::ReleaseMaskMaterial()
{
    StencilMaterialCache::Release(maskMaterial);
    // Clearing the field keeps one variant from being released twice.
    maskMaterial = nullptr;
}

void UIMaskableGraphic::RefreshMaskState()
{
    if (!maskStateStale)
        return;
    stencilDepth = CountMasksAbove();
    underMask = false;
    BorrowedComponentList sources;
    // Starts at the parent, so a mask on this object itself has no effect on it. With maskable off
    // the loop is skipped and underMask stays false.
    Ref<E::Transform> t = get_transform()->get_parentTransform();
    while (maskable && t.Get() != nullptr)
    {
        CollectImplementers(*t, UIClassKind::MaskSource, sources.Get());
        if (sources->get_Count() > 0)
        {
            underMask = true;
            break;
        }
        t = t->get_parentTransform();
    }
    maskStateStale = false;
}

int32_t UIMaskableGraphic::CountMasksAbove()
{
    int32_t depth = 0;
    BorrowedComponentList sources;
    for (Ref<E::Transform> t = get_transform()->get_parentTransform(); t.Get() != nullptr; t = t->get_parentTransform())
    {
        CollectImplementers(*t, UIClassKind::MaskSource, sources.Get());
        for (int32_t i = 0; i < sources->get_Count(); ++i)
        {
            auto* source = dynamic_cast<IMaskSource*>(sources->get_Item(i).Get());
            if (source != nullptr && source->IsMasking())
            {
                depth = std::clamp(depth + 1, 0, kMostStencilDepth);
                // An object adds one level at most, even with two masking components on it.
                break;
            }
        }
    }
    return depth;
}

void UIMaskableGraphic::OnEnable()
{
    UIGraphic::OnEnable();
    maskStateStale = true;
}

void UIMaskableGraphic::OnDisable()
{
    UIGraphic::OnDisable();
    ReleaseMaskMaterial();
}

void UIMaskableGraphic::OnTransformParentChanged()
{
    UIGraphic::OnTransformParentChanged();
    maskStateStale = true;
}

Durnex::Class* RegisterUIMaskableGraphicClasses(Durnex::Image* image, Durnex::Class* graphic)
{
    using namespace Durnex;
    SetUIClass(UIClassKind::MaskSource,
               InterfaceBuilder(image, kScriptUINamespace, "IMaskSource").Method<bool()>("IsMasking").Build());
    Class* listener = InterfaceBuilder(image, kScriptUINamespace, "IMaskStateListener").Method<void()>("MaskStateChanged").Build();
    SetUIClass(UIClassKind::MaskStateListener, listener);
    const uint16_t kRunTime = static_cast<uint16_t>(kFieldPrivate | kFieldNotSerialized);
    return ClassBuilder<UIMaskableGraphic>(image, kScriptUINamespace, "UIMaskableGraphic")
        .Parent(graphic)
        .Abstract()
        .Implements(listener)
        .Field("maskable", &UIMaskableGraphic::maskable, {.flags = kRunTime})
        .Field("maskMaterial", &UIMaskableGraphic::maskMaterial, {.flags = kRunTime})
        .Field("underMask", &UIMaskableGraphic::underMask, {.flags = kRunTime})
        .Field("stencilDepth", &UIMaskableGraphic::stencilDepth, {.flags = kRunTime})
        .Field("maskStateStale", &UIMaskableGraphic::maskStateStale, {.flags = kRunTime})
        .Constructor<&UIMaskableGraphic::ctor>({.flags = kMethodFamily})
        .Method<&UIMaskableGraphic::get_maskable>("get_maskable")
        .Method<&UIMaskableGraphic::set_maskable>("set_maskable")
        .Method<&UIMaskableGraphic::MaskStateChanged>("MaskStateChanged", {.flags = kMethodPublic | kMethodVirtual})
        .Method<&UIMaskableGraphic::RefreshMaskState>("RefreshMaskState", {.flags = kMethodPrivate})
        .Build();
}
} // namespace ScriptUI
