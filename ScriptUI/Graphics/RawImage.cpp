/*
 * Draws a texture as a single quad whose texture coordinates come straight from uvRect.
 * FillVertices and MatchContentSize both start from GetMainTexture and measure with CoveredTexels,
 * so the drawn quad and the matched size agree on the texel count. The setters only store a value
 * and set dirty marks; the geometry itself is made in FillVertices.
 */
#include "ScriptUI/Graphics/RawImage.h"
#include <cmath>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/MathValues.h"
#include "ScriptAPI/ScriptBinding.h"
#include "ScriptUI/ScriptUIScriptImage.h"

namespace ScriptUI
{
void RawImage::ctor()
{
    UIMaskableGraphic::ctor();
    uvRect = E::Rect{0.0F, 0.0F, 1.0F, 1.0F};
}

void RawImage::set_texture(Ref<E::Texture> value)
{
    if (E::Object::op_Equality(Ref<E::Object>(texture), Ref<E::Object>(value)))
        return;
    texture = value;
    // A new texture affects both: the quad's extent depends on the texture's size, and the
    // material has to bind the other texture. A change of uvRect alone needs only the vertices.
    MarkVerticesDirty();
    MarkMaterialDirty();
}

void RawImage::set_uvRect(E::Rect value)
{
    if (uvRect == value)
        return;
    uvRect = value;
    MarkVerticesDirty();
}

Ref<E::Texture> RawImage::GetMainTexture()
{
    if (texture)
        return texture;
    return UIMaskableGraphic::GetMainTexture();
}

E::Vector2 RawImage::CoveredTexels(Ref<E::Texture> shown)
{
    // For a texture 256 wide and a uvRect width of 0.5 this gives 128. A half goes to the even
    // neighbour: 5 * 0.5 = 2.5 becomes 2, while 7 * 0.5 = 3.5 becomes 4.
    const int32_t w = E::Mathf::RoundHalfEvenToInt(static_cast<float>(shown->get_width()) * uvRect.width);
    const int32_t h = E::Mathf::RoundHalfEvenToInt(static_cast<float>(shown->get_height()) * uvRect.height);
    return E::Vector2{static_cast<float>(w), static_cast<float>(h)};
}

void RawImage::MatchContentSize()
{
    Ref<E::Texture> shown = GetMainTexture();
    if (!shown)
        return;
    Ref<E::RectTransform> rect = GetRectTransform();
    // sizeDelta is measured against the distance between the anchors. Once they coincide that
    // distance is zero, and the delta set next is the size itself.
    rect->set_anchorMax(rect->get_anchorMin());
    rect->set_sizeDelta(CoveredTexels(shown));
}

void RawImage::FillVertices(Ref<VertexList> vertices)
{
    Ref<E::Texture> shown = GetMainTexture();
    if (!shown)
        return;
    const E::Vector2 texels = CoveredTexels(shown);
    // An odd texel count leaves the quad one texel short of the far edges,
    // so that texels stay on pixels. The parity is taken on the float: a
    // count saturated by a huge rect (2^31 as a float) has no int32 value.
    const auto evenUp = [](float n) { return std::fmod(n, 2.0F) != 0.0F ? n + 1.0F : n; };
    // With 5 texels pw is 6, so the quad covers 5/6 of the width. In a rect 100 wide with pivot
    // 0.5 it runs from -50 to about 33.3; with 4 texels it would reach 50.
    const float pw = evenUp(texels.x);
    const float ph = evenUp(texels.y);
    Ref<E::RectTransform> rect = GetRectTransform();
    const E::Rect bounds = rect->get_rect();
    const E::Vector2 pivot = rect->get_pivot();
    // Positions are relative to the pivot, which lies at the origin of the rect's local space.
    const float x0 = -pivot.x * bounds.width;
    const float y0 = -pivot.y * bounds.height;
    // No texels on an axis: the quad is empty there rather than undefined.
    const float x1 = ((pw != 0.0F ? texels.x / pw : 0.0F) - pivot.x) * bounds.width;
    const float y1 = ((ph != 0.0F ? texels.y / ph : 0.0F) - pivot.y) * bounds.height;
    // The coordinates are not clamped: a uvRect width of 2 from x = 0 gives right = 2, and the
    // texture's wrap mode decides what appears beyond 1.
    const float left = uvRect.x;
    const float right = uvRect.x + uvRect.width;
    const float bottom = uvRect.y;
    const float top = uvRect.y + uvRect.height;
    const E::Color32 colour = E::Color32::FromColor(color);
    const auto corner = [&](float x, float y, float u, float v) {
        E::UIVertex vertex = E::UIVertex::get_simpleVert();
        vertex.color = colour;
        vertex.position = E::Vector3{x, y, 0.0F};
        vertex.uv0 = E::Vector2{u, v};
        vertices->Add(vertex);
    };
    vertices->Clear();
    // The corners go clockwise from the lower left, each with its matching texture corner.
    // Changing the order of one without the other would twist the picture.
    corner(x0, y0, left, bottom);
    corner(x0, y1, left, top);
    corner(x1, y1, right, top);
    corner(x1, y0, right, bottom);
}

void RegisterRawImageClass(Durnex::Image* image, Durnex::Class* maskable)
{
    using namespace Durnex;
    const MemberOptions overridable{.flags = kMethodPublic | kMethodVirtual};
    // Both fields are private to scripts and are serialized through this attribute; texture also
    // accepts data saved under its former name.
    Class* serializeField = FindClass(FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "SerializeField");
    ClassBuilder<RawImage>(image, kScriptUINamespace, "RawImage")
        .Parent(maskable)
        .Attribute(Attr<E::ComponentMenuPathAttribute>(NewString("UI/Raw Image"), 12))
        .Field("texture", &RawImage::texture,
               {.flags = kFieldPrivate,
                .attributes = {Attr(serializeField), Attr<E::Serialization::FormerlySerializedAsAttribute>(NewString("m_Tex"))}})
        .Field("uvRect", &RawImage::uvRect, {.flags = kFieldPrivate, .attributes = {Attr(serializeField)}})
        .Constructor<&RawImage::ctor>()
        .Method<&RawImage::get_texture>("get_texture")
        .Method<&RawImage::set_texture>("set_texture")
        .Method<&RawImage::get_uvRect>("get_uvRect")
        .Method<&RawImage::set_uvRect>("set_uvRect")
        .Method<&RawImage::GetMainTexture>("GetMainTexture", overridable)
        .Method<&RawImage::MatchContentSize>("MatchContentSize", overridable)
        .Method<&RawImage::FillVertices>("FillVertices", overridable)
        .Build();
}
} // namespace ScriptUI
