#pragma once
#include "ScriptUI/Graphics/UIGraphic.h"

// OrvelEngine.UI.UIMaskableGraphic: a graphic that stencil masks above it
// clip. It counts the enabled masks among its ancestors and draws with the
// cache's stencil variant of its material for that depth.
namespace ScriptUI
{
// What mask components implement: whether the mask is in effect.
class IMaskSource
{
public:
    virtual ~IMaskSource() = default;
    virtual bool IsMasking() = 0;
};
// Told by a mask above when its state changes.
class IMaskStateListener
{
public:
    virtual ~IMaskStateListener() = default;
    virtual void MaskStateChanged() = 0;
};

class UIMaskableGraphic : public UIGraphic, public IMaskStateListener
{
public:
    bool maskable;
    Ref<E::Material> maskMaterial;
    bool underMask;
    int32_t stencilDepth;
    bool maskStateStale;

    void ctor();

    bool get_maskable() { return maskable; }
    // Marks the material dirty; the mask state is left as it was until
    // something else makes it stale.
    void set_maskable(bool value);

    Ref<E::Material> GetMaterial() override;
    void MarkMaterialDirty() override;
    void MaskStateChanged() override;
    void ReleaseMaskMaterial();
    // Recomputes the depth and whether a mask sits above, when stale.
    void RefreshMaskState();
    // Enabled masks among the ancestors, at most 8.
    int32_t CountMasksAbove();

    void OnEnable() override;
    void OnDisable() override;
    void OnTransformParentChanged() override;
};

Durnex::Class* RegisterUIMaskableGraphicClasses(Durnex::Image* image, Durnex::Class* graphic);
} // namespace ScriptUI
