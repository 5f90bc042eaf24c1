#pragma once
#include "ScriptUI/Graphics/UIGraphic.h"

// Vertex effects: components beside a graphic that edit its vertex list in
// place after the graphic fills it. OrvelEngine.UI.UIVertexEffect is the
// abstract base; Shadow ("UI/Effects/Shadow") draws an offset, recoloured
// copy of every vertex beneath it; Outline ("UI/Effects/Outline") draws four,
// one per diagonal; PositionAsUV1 ("UI/Effects/Position As UV1") copies each
// vertex's position into its second texture coordinate.
namespace ScriptUI
{
class UIVertexEffect : public UIComponentBase, public IVertexListModifier
{
public:
    Ref<UIGraphic> m_Graphic;

    void ctor() { UIComponentBase::ctor(); }

    // The object's graphic, looked up again when the cached one is missing or destroyed.
    Ref<UIGraphic> GetGraphic();
    void OnEnable() override;
    void OnDisable() override;

protected:
    // Marks the graphic's vertices dirty when it is live.
    void MarkGraphicVertices();
};

class Shadow : public UIVertexEffect
{
public:
    E::Color shadowColor;
    E::Vector2 shadowOffset;
    bool inheritAlpha;

    // Half-transparent black, one unit right and down, inheriting alpha.
    void ctor();

    E::Color get_shadowColor() { return shadowColor; }
    // Stores without comparing and marks the vertices.
    void set_shadowColor(E::Color value);
    E::Vector2 get_shadowOffset() { return shadowOffset; }
    // Each component clamped to [-600, 600]; an equal offset marks nothing.
    void set_shadowOffset(E::Vector2 value);
    bool get_inheritAlpha() { return inheritAlpha; }
    void set_inheritAlpha(bool value);

    void ModifyVertexList(Ref<VertexList> vertices) override;

    // Copies [start, end) to the end of the list and turns the range into
    // the shadow copies: moved by (dx, dy), in the colour (its alpha scaled
    // by the source's when alpha is inherited).
    void AppendShadowPass(Ref<VertexList> vertices, E::Color32 colour, int32_t start, int32_t end, float dx, float dy);

    static constexpr float kOffsetLimit = 600.0F;
};

class Outline : public Shadow
{
public:
    void ctor() { Shadow::ctor(); }
    void ModifyVertexList(Ref<VertexList> vertices) override;
};

class PositionAsUV1 : public UIVertexEffect
{
public:
    void ctor() { UIVertexEffect::ctor(); }
    void ModifyVertexList(Ref<VertexList> vertices) override;
};

void RegisterVertexEffectClasses(Durnex::Image* image, Durnex::Class* componentBase);
} // namespace ScriptUI
