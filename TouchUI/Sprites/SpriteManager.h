#pragma once
// The sprite manager as the sprite layer sees it: the component that
// batches managed sprites into one shared mesh. It hands out SharedSpriteQuad
// quads (with their index tables, the shared arrays and the draw layer),
// takes them back, re-sorts its drawing order and uploads the arrays whose
// change flag a quad raised, once per frame.
#include "ScriptAPI/SceneClasses.h"

namespace OrvelEngine
{
class Material;
} // namespace OrvelEngine

class SharedSpriteQuad;
class SpriteRoot;

class SpriteManager : public OrvelEngine::DurnexBehaviour
{
public:
    // The sprite's quad: its existing one of this manager, else a free one
    // given to it and initialised; null while the manager is not ready (the
    // sprite is then kept pending).
    virtual SharedSpriteQuad* AddSprite(SpriteRoot* sprite) = 0;
    // Takes the sprite's quad back when it is one of this manager's.
    virtual void RemoveSprite(SpriteRoot* sprite) = 0;
    // The sprite is going away: a manager still holding it in a queue lets
    // go of it.
    virtual void ForgetSprite(SpriteRoot* sprite) = 0;
    virtual void SortDrawingOrder() = 0;
    // The material of the renderer that draws the shared mesh.
    virtual OrvelEngine::Material* SharedMaterial() = 0;

    // The three change flags a quad raises after writing the shared arrays.
    bool vertsChanged;
    bool uvsChanged;
    bool colorsChanged;
};
