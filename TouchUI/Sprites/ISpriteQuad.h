#pragma once
// Where a sprite's quad lives: a mesh of its own (OwnSpriteQuad) or four
// entries of a sprite manager's shared mesh (SharedSpriteQuad). The sprite
// writes four positions and four UVs into the arrays the quad exposes and
// asks it to push them. Vertex order: 0 top left, 1 bottom left, 2 bottom
// right, 3 top right; triangles (0, 3, 1) and (3, 2, 1).
#include "ScriptAPI/MathValues.h"

namespace OrvelEngine
{
class Material;
class Texture;
} // namespace OrvelEngine

class SpriteRoot;

class ISpriteQuad
{
public:
    virtual ~ISpriteQuad() = default;

    virtual SpriteRoot* get_sprite() = 0;
    virtual void set_sprite(SpriteRoot* sprite) = 0;
    virtual OrvelEngine::Texture* get_texture() = 0;
    virtual OrvelEngine::Material* get_material() = 0;
    virtual OrvelEngine::Vector3* get_vertices() = 0;
    virtual OrvelEngine::Vector2* get_uvs() = 0;
    virtual OrvelEngine::Vector2* get_uvs2() = 0;
    virtual bool get_useUV2() = 0;
    virtual void set_useUV2(bool use) = 0;
    virtual void Init() = 0;
    virtual void PushVertices() = 0;
    virtual void PushUVs() = 0;
    virtual void PushColors(OrvelEngine::Color color) = 0;
    virtual void Hide(bool hide) = 0;
    virtual bool IsHidden() = 0;
};
