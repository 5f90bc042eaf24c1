/*
 * Edits a graphic's vertex list in place to add shadows, outlines or a second texture coordinate,
 * and registers the effect classes. A change to a setting, or switching an effect on or off, only
 * marks the graphic's vertices dirty; the work is done when ModifyVertexList is called with the
 * filled list. Each effect leaves the list untouched while it is not live. Shadow and Outline
 * share AppendShadowPass, which grows the list, and Outline chains four such passes that depend on
 * where the previous one left the source vertices.
 */
#include "ScriptUI/Effects/UIVertexEffects.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/ScriptBinding.h"
#include "ScriptUI/ScriptUIScriptImage.h"
#include "ScriptUI/Shared/UIScriptClasses.h"

namespace ScriptUI
{
Ref<UIGraphic> UIVertexEffect::GetGraphic()
{
    // The cached reference can outlive the graphic it names, so being non-null is not enough and
    // IsGone is asked as well.
    if (!m_Graphic || m_Graphic->IsGone())
        m_Graphic = GetComponent<UIGraphic>();
    return m_Graphic;
}

void UIVertexEffect::MarkGraphicVertices()
{
    Ref<UIGraphic> graphic = GetGraphic();
    if (graphic && graphic->IsLive())
        graphic->MarkVerticesDirty();
}

void UIVertexEffect::OnEnable()
{
    UIComponentBase::OnEnable();
    MarkGraphicVertices();
}

void UIVertexEffect::OnDisable()
{
    // Marks the vertices here too, so that the list is filled again without this effect; otherwise
    // its last result would stay on show.
    MarkGraphicVertices();
    UIComponentBase::OnDisable();
}

void Shadow::ctor()
{
    UIVertexEffect::ctor();
    shadowColor = E::Color{0.0F, 0.0F, 0.0F, 0.5F};
    shadowOffset = E::Vector2{1.0F, -1.0F};
    inheritAlpha = true;
}

void Shadow::set_shadowColor(E::Color value)
{
    shadowColor = value;
    MarkGraphicVertices();
}

void Shadow::set_shadowOffset(E::Vector2 value)
{
    // Limits each axis by itself, so (700, -1) becomes (600, -1). The comparison below uses the
    // limited value, so setting 700 again when 600 is stored marks nothing.
    const auto clamp = [](float v) { return v < -kOffsetLimit ? -kOffsetLimit : (v > kOffsetLimit ? kOffsetLimit : v); };
    const E::Vector2 clamped{clamp(value.x), clamp(value.y)};
    if (clamped == shadowOffset)
        return;
    shadowOffset = clamped;
    MarkGraphicVertices();
}

void Shadow::set_inheritAlpha(bool value)
{
    inheritAlpha = value;
    MarkGraphicVertices();
}

void Shadow::AppendShadowPass(Ref<VertexList> vertices, E::Color32 colour, int32_t start, int32_t end, float dx, float dy)
{
    // One reallocation at most for the whole pass.
    const int32_t count = vertices->get_Count();
    // Twice the count is enough because a pass adds one vertex per vertex in its range, and the
    // range lies within the list.
    if (vertices->get_Capacity() < count * 2)
        vertices->set_Capacity(count * 2);
    // The untouched vertex is added at the end first, then its local copy is changed and written
    // back over index i. Shadows thus come earlier in the list than their sources and are drawn
    // beneath them. The bound is the fixed end, not the growing count, so vertices added here are
    // not visited.
    for (int32_t i = start; i < end; ++i)
    {
        E::UIVertex vertex = vertices->get_Item(i);
        vertices->Add(vertex);
        vertex.position.x += dx;
        vertex.position.y += dy;
        E::Color32 shade = colour;
        // Multiplies as int32_t, since the product of two bytes can reach 65025, and divides by
        // 255 to return to byte range: 128 with 128 gives 16384 / 255, cut to 64. A source alpha
        // of 255 leaves the colour's alpha as it is.
        if (inheritAlpha)
            shade.a = static_cast<uint8_t>(static_cast<int32_t>(colour.a) * static_cast<int32_t>(vertex.color.a) / 255);
        vertex.color = shade;
        vertices->set_Item(i, vertex);
    }
}

void Shadow::ModifyVertexList(Ref<VertexList> vertices)
{
    if (!IsLive())
        return;
    // The count is read before the pass adds anything, so the range is exactly the vertices that
    // came in.
    AppendShadowPass(vertices, E::Color32::FromColor(shadowColor), 0, vertices->get_Count(), shadowOffset.x, shadowOffset.y);
}

void Outline::ModifyVertexList(Ref<VertexList> vertices)
{
    if (!IsLive())
        return;
    // Read once, because the list grows by n in each pass. With n = 6 the sources move from 0-5 to
    // 6-11, 12-17, 18-23 and finally 24-29, leaving 24 outline vertices before them and 30 in all.
    // Every pass reads unchanged sources, so inherited alpha is scaled once per copy and does not
    // build up.
    const int32_t n = vertices->get_Count();
    const E::Color32 c = E::Color32::FromColor(shadowColor);
    const float dx = shadowOffset.x;
    const float dy = shadowOffset.y;
    // Each pass takes the sources the previous one moved to the end.
    AppendShadowPass(vertices, c, 0, n, dx, dy);
    AppendShadowPass(vertices, c, n, 2 * n, dx, -dy);
    AppendShadowPass(vertices, c, 2 * n, 3 * n, -dx, dy);
    AppendShadowPass(vertices, c, 3 * n, 4 * n, -dx, -dy);
}

void PositionAsUV1::ModifyVertexList(Ref<VertexList> vertices)
{
    if (!IsLive())
        return;
    for (int32_t i = 0; i < vertices->get_Count(); ++i)
    {
        E::UIVertex vertex = vertices->get_Item(i);
        // Takes x and y as they are at this moment and drops z. If a Shadow has already edited the
        // list, its moved copies get their moved positions. The vertex is a local copy, so it has
        // to be written back.
        vertex.uv1 = E::Vector2{vertex.position.x, vertex.position.y};
        vertices->set_Item(i, vertex);
    }
}

void RegisterVertexEffectClasses(Durnex::Image* image, Durnex::Class* componentBase)
{
    using namespace Durnex;
    // The cached graphic is kept out of saved data, as GetGraphic can find it again.
    const uint16_t kRunTime = static_cast<uint16_t>(kFieldPrivate | kFieldNotSerialized);
    const MemberOptions overridable{.flags = kMethodPublic | kMethodVirtual};
    const MemberOptions stored{.flags = kFieldPrivate,
                               .attributes = {Attr(FindClass(FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "SerializeField"))}};
    // Each class needs its parent's finished Class, so the order is fixed: the abstract base, then
    // Shadow, then Outline on top of Shadow.
    Class* effect = ClassBuilder<UIVertexEffect>(image, kScriptUINamespace, "UIVertexEffect")
                        .Parent(componentBase)
                        .Abstract()
                        .Implements(UIClass(UIClassKind::VertexListModifier))
                        .Field("m_Graphic", &UIVertexEffect::m_Graphic, {.flags = kRunTime})
                        .Constructor<&UIVertexEffect::ctor>({.flags = kMethodFamily})
                        .Method<&UIVertexEffect::GetGraphic>("GetGraphic")
                        .Build();
    Class* shadow = ClassBuilder<Shadow>(image, kScriptUINamespace, "Shadow")
                        .Parent(effect)
                        .Attribute(Attr<E::ComponentMenuPathAttribute>(NewString("UI/Effects/Shadow")))
                        .Field("shadowColor", &Shadow::shadowColor, stored)
                        .Field("shadowOffset", &Shadow::shadowOffset, stored)
                        .Field("inheritAlpha", &Shadow::inheritAlpha, stored)
                        .Constructor<&Shadow::ctor>()
                        .Method<&Shadow::get_shadowColor>("get_shadowColor")
                        .Method<&Shadow::set_shadowColor>("set_shadowColor")
                        .Method<&Shadow::get_shadowOffset>("get_shadowOffset")
                        .Method<&Shadow::set_shadowOffset>("set_shadowOffset")
                        .Method<&Shadow::get_inheritAlpha>("get_inheritAlpha")
                        .Method<&Shadow::set_inheritAlpha>("set_inheritAlpha")
                        .Method<&Shadow::ModifyVertexList>("ModifyVertexList", overridable)
                        .Method<&Shadow::AppendShadowPass>("AppendShadowPass")
                        .Build();
    // Adds no fields of its own: colour, offset and alpha inheritance come from Shadow, and only
    // ModifyVertexList differs.
    ClassBuilder<Outline>(image, kScriptUINamespace, "Outline")
        .Parent(shadow)
        .Attribute(Attr<E::ComponentMenuPathAttribute>(NewString("UI/Effects/Outline")))
        .Constructor<&Outline::ctor>()
        .Method<&Outline::ModifyVertexList>("ModifyVertexList", overridable)
        .Build();
    ClassBuilder<PositionAsUV1>(image, kScriptUINamespace, "PositionAsUV1")
        .Parent(effect)
        .Attribute(Attr<E::ComponentMenuPathAttribute>(NewString("UI/Effects/Position As UV1")))
        .Constructor<&PositionAsUV1::ctor>()
        .Method<&PositionAsUV1::ModifyVertexList>("ModifyVertexList", overridable)
        .Build();
}
} // namespace ScriptUI
