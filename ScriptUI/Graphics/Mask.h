#pragma once
#include "ScriptUI/Graphics/UIMaskableGraphic.h"

// OrvelEngine.UI.Mask ("UI/Mask"): clips the maskable graphics below it to
// the shape of the graphic on its own object through the stencil buffer.
// Its own graphic draws with a copy of its material whose colour writes are
// off unless showGraphic is set, and its canvas renderer is marked a mask
// for the native batching.
namespace ScriptUI
{
class Mask : public UIComponentBase,
             public IMaskSource,
             public IRenderMaterialModifier,
             public IGraphicEnableListener,
             public E::IRaycastLocationFilter
{
public:
    bool showGraphic;
    Ref<E::Material> m_MaskMaterial;
    Ref<UIGraphic> m_Graphic;
    Ref<E::RectTransform> m_RectTransform;

    void ctor();

    bool get_showGraphic() { return showGraphic; }
    void set_showGraphic(bool value);
    Ref<UIGraphic> GetGraphic();
    Ref<E::RectTransform> GetRectTransform();

    bool IsMasking() override;
    void GraphicEnabledChanged() override { AnnounceMaskChange(); }
    bool AcceptsHitAt(E::Vector2 screenPoint, Ref<E::Camera> eventCamera) override;
    // A fresh copy of the base on every call (made after a material-dirty mark).
    Ref<E::Material> ModifyRenderMaterial(Ref<E::Material> baseMaterial) override;

    void AnnounceMaskChange();
    void DropMaskMaterial();

    void OnEnable() override;
    void OnDisable() override;
};

void RegisterMaskClass(Durnex::Image* image, Durnex::Class* componentBase);
} // namespace ScriptUI
