#pragma once
#include "ScriptUI/Graphics/UIMaskableGraphic.h"

// OrvelEngine.UI.RawImage ("UI/Raw Image"): draws any texture as one quad
// with an explicit rectangle of texture coordinates; no sprite, slicing or
// filling. Without a live texture it draws with the shared white texture.
namespace ScriptUI
{
class RawImage : public UIMaskableGraphic
{
public:
    Ref<E::Texture> texture;
    E::Rect uvRect;

    // No texture, the whole texture (0, 0, 1, 1).
    void ctor();

    Ref<E::Texture> get_texture() { return texture; }
    // A destroyed texture equals none; a change marks vertices and material.
    void set_texture(Ref<E::Texture> value);
    E::Rect get_uvRect() { return uvRect; }
    // Marks the vertices when any of the four values differs.
    void set_uvRect(E::Rect value);

    Ref<E::Texture> GetMainTexture() override;
    // Anchors collapsed to the minimum, size the texels uvRect covers.
    void MatchContentSize() override;
    void FillVertices(Ref<VertexList> vertices) override;

    // Texels uvRect covers on each axis, rounded half to even.
    E::Vector2 CoveredTexels(Ref<E::Texture> shown);
};

void RegisterRawImageClass(Durnex::Image* image, Durnex::Class* maskable);
} // namespace ScriptUI
