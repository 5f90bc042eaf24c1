/*
 * Gives the graphic on the mask's object a material copy with colour writes on or off, and tells
 * the objects below when masking may have changed. ModifyRenderMaterial makes the copy and records
 * it in m_MaskMaterial, through which DropMaskMaterial later destroys it. OnEnable, OnDisable and
 * GraphicEnabledChanged all lead to AnnounceMaskChange, which updates the canvas renderer, marks
 * the material dirty and notifies the listeners further down. Both lookups, the graphic and the
 * rect transform, are cached on first use.
 */
#include "ScriptUI/Graphics/Mask.h"
#include <string>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/ScriptBinding.h"
#include "ScriptUI/Shared/UIDestroyUtility.h"

namespace ScriptUI
{
namespace
{
const char* const kColorMaskProperty = "_ColorMask";
// One bit for each of the four channels: 1 + 2 + 4 + 8 = 15 writes them all, 0 writes none.
const int32_t kAllChannels = 15;
} // namespace

void Mask::ctor()
{
    showGraphic = true;
    UIComponentBase::ctor();
}

void Mask::set_showGraphic(bool value)
{
    if (value == showGraphic)
        return;
    showGraphic = value;
    // The existing copy is not edited here. The dirty mark makes the graphic ask for its material
    // again, and the new copy picks up the flag.
    Ref<UIGraphic> graphic = GetGraphic();
    if (graphic)
        graphic->MarkMaterialDirty();
}

Ref<UIGraphic> Mask::GetGraphic()
{
    // This tests for a live graphic, so one that was destroyed is looked up again on the next
    // call. The result can still be none.
    if (!m_Graphic)
        m_Graphic = GetComponent<UIGraphic>();
    return m_Graphic;
}

Ref<E::RectTransform> Mask::GetRectTransform()
{
    if (m_RectTransform.Get() == nullptr)
        m_RectTransform = GetComponent<E::RectTransform>();
    return m_RectTransform;
}

bool Mask::IsMasking()
{
    if (!IsLive())
        return false;
    // Both the mask and its graphic must be live: a live mask on an object without a graphic
    // reports false.
    Ref<UIGraphic> graphic = GetGraphic();
    return graphic && graphic->IsLive();
}

bool Mask::AcceptsHitAt(E::Vector2 screenPoint, Ref<E::Camera> eventCamera)
{
    // The whole rectangle counts as a hit; the graphic's transparent pixels play no part.
    return E::RectTransformUtility::RectangleContainsScreenPoint(GetRectTransform(), screenPoint, eventCamera);
}

Ref<E::Material> Mask::ModifyRenderMaterial(Ref<E::Material> baseMaterial)
{
    // The old copy goes first, also when the mask is no longer live. The reference is overwritten
    // below, and after that nothing here could destroy the old copy.
    DropMaskMaterial();
    if (!IsLive())
        return baseMaterial;
    const std::string baseName = Durnex::StringToUtf8(baseMaterial->get_name());
    Ref<E::Material> copy = Durnex::New<E::Material>(baseMaterial);
    copy->set_name(Durnex::NewString(("Mask Material (" + baseName + ")").c_str()));
    copy->set_hideFlags(E::HideFlags::HideAndDontSave);
    Ref<System::String> colorMask = Durnex::NewString(kColorMaskProperty);
    // A material without the property is still copied and returned, with a warning; only the
    // colour write setting is left out.
    if (copy->HasProperty(colorMask))
        copy->SetIntAsFloat(colorMask, showGraphic ? kAllChannels : 0);
    else
    {
        const std::string warning = "Material " + baseName + " doesn't have a colour mask property, so the mask stays visible";
        E::Debug::WriteWarningWithContext(Ref<System::Object>(Durnex::NewString(warning.c_str()).Get()), Ref<E::Object>(baseMaterial));
    }
    m_MaskMaterial = copy;
    return copy;
}

void Mask::AnnounceMaskChange()
{
    Ref<UIGraphic> graphic = GetGraphic();
    if (graphic && graphic->IsLive())
    {
        // The flag follows the mask's live state at the moment of the call, so one method serves
        // switching on and off.
        graphic->GetCanvasRenderer()->set_isMask(IsLive());
        graphic->MarkMaterialDirty();
    }
    BorrowedComponentList below;
    GetComponentsInSelfAndChildren<E::Component>(below.Get());
    Ref<E::GameObject> own = get_ownerGameObject();
    for (int32_t i = 0; i < below->get_Count(); ++i)
    {
        Ref<E::Component> component = below->get_Item(i);
        // Everything on the mask's own object is passed over, as its graphic was dealt with above.
        if (!component || E::Object::op_Equality(Ref<E::Object>(component->get_ownerGameObject()), Ref<E::Object>(own)))
            continue;
        if (auto* listener = dynamic_cast<IMaskStateListener*>(component.Get()))
            listener->MaskStateChanged();
    }
}

void Mask::DropMaskMaterial()
{
    if (m_MaskMaterial)
        UIDestroyUtility::DestroyNow(Ref<E::Object>(m_MaskMaterial));
    m_MaskMaterial = nullptr;
}

void Mask::OnEnable()
{
    UIComponentBase::OnEnable();
    AnnounceMaskChange();
}

void Mask::OnDisable()
{
    UIComponentBase::OnDisable();
    // The copy can go before the announcement: when the graphic asks again, ModifyRenderMaterial
    // hands back the base material while the mask is not live.
    DropMaskMaterial();
    AnnounceMaskChange();
}

void RegisterMaskClass(Durnex::Image* image, Durnex::Class* componentBase)
{
    using namespace Durnex;
    // The cached references are kept out of serialization and are found or made again on demand.
    const uint16_t kRunTime = static_cast<uint16_t>(kFieldPrivate | kFieldNotSerialized);
    Class* locationFilter = FindClass(FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "IRaycastLocationFilter");
    ClassBuilder<Mask>(image, kScriptUINamespace, "Mask")
        .Parent(componentBase)
        .Attribute(Attr<E::ComponentMenuPathAttribute>(NewString("UI/Mask")))
        .Implements(UIClass(UIClassKind::MaskSource))
        .Implements(UIClass(UIClassKind::RenderMaterialModifier))
        .Implements(UIClass(UIClassKind::GraphicEnableListener))
        .Implements(locationFilter)
        .Field("showGraphic", &Mask::showGraphic,
               {.flags = kFieldPublic,
                .attributes = {Attr<E::Serialization::FormerlySerializedAsAttribute>(NewString("m_ShowGraphic"))}})
        .Field("m_MaskMaterial", &Mask::m_MaskMaterial, {.flags = kRunTime})
        .Field("m_Graphic", &Mask::m_Graphic, {.flags = kRunTime})
        .Field("m_RectTransform", &Mask::m_RectTransform, {.flags = kRunTime})
        .Constructor<&Mask::ctor>()
        .Method<&Mask::get_showGraphic>("get_showGraphic")
        .Method<&Mask::set_showGraphic>("set_showGraphic")
        .Method<&Mask::IsMasking>("IsMasking", {.flags = kMethodPublic | kMethodVirtual})
        .Method<&Mask::GraphicEnabledChanged>("GraphicEnabledChanged", {.flags = kMethodPublic | kMethodVirtual})
        .Method<&Mask::AcceptsHitAt>("AcceptsHitAt", {.flags = kMethodPublic | kMethodVirtual})
        .Method<&Mask::ModifyRenderMaterial>("ModifyRenderMaterial", {.flags = kMethodPublic | kMethodVirtual})
        .Build();
}
} // namespace ScriptUI
