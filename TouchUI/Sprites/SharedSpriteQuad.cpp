/*
 * Copies one sprite's corners, UVs and colour into arrays the manager shares out, at the places
 * the quad's index lists name. A push writes the entries and raises the manager's matching flag;
 * the mesh itself is not touched here. Arrays and manager must both be set first, because until
 * then each push returns without writing.
 */
#include "TouchUI/Sprites/SharedSpriteQuad.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/Sprites/SpriteScriptCalls.h"
#include "TouchUI/Sprites/SpriteManager.h"
#include "TouchUI/Sprites/SpriteRoot.h"

using namespace OrvelEngine;

void SharedSpriteQuad::AttachSharedArrays(Vector3* v, Vector2* uv, Vector2* uv2, Color* c)
{
    sharedVertices = v;
    sharedUVs = uv;
    sharedUVs2 = uv2;
    sharedColors = c;
}

void SharedSpriteQuad::set_manager(SpriteManager* m)
{
    manager = m;
    material = m != nullptr ? m->SharedMaterial() : nullptr;
    if (SpriteScriptCalls::IsLive(material))
        texture = SpriteScriptCalls::MaterialTexture(material, KitLiterals::kSpriteTextureProperty);
}

void SharedSpriteQuad::set_sprite(SpriteRoot* s)
{
    // The sprite's colour goes out at once, provided arrays and manager are already there.
    sprite = s;
    if (s != nullptr)
        PushColors(s->color);
}

void SharedSpriteQuad::Init()
{
    if (!sprite->started)
        sprite->Start();
    // Only the first Init resets the UVs, so a repeated one keeps the frame then shown.
    if (!sprite->uvsReady)
    {
        sprite->ResetUVs();
        sprite->uvsReady = true;
    }
    sprite->SetEdgeInset();
    if (sprite->pixelPerfect)
    {
        if (SpriteScriptCalls::IsLive(texture))
            sprite->RefreshTexelScale(texture);
        Camera* camera = sprite->viewCamera != nullptr ? sprite->viewCamera.Get() : SpriteScriptCalls::MainCamera();
        sprite->AttachCamera(camera);
    }
    else if (!sprite->hiddenAtStart)
        sprite->SetSize(sprite->width, sprite->height);
    sprite->SetColor(sprite->color);
}

void SharedSpriteQuad::PushVertices()
{
    // While the quad is hidden, new corners stay in `vertices`, so resizing a hidden sprite does
    // not make it show.
    if (hidden || sharedVertices == nullptr || manager == nullptr)
        return;
    // Component by component: the sprite has just written the entries one
    // float at a time, and whole-vector loads of them would stall.
    for (int i = 0; i < 4; ++i)
    {
        Vector3& target = sharedVertices[vertexIndices[i]];
        target.x = vertices[i].x;
        target.y = vertices[i].y;
        target.z = vertices[i].z;
    }
    manager->vertsChanged = true;
}

// A quad the manager has not given its arrays yet has nowhere to write.
void SharedSpriteQuad::PushUVs()
{
    if (sharedUVs == nullptr || manager == nullptr)
        return;
    for (int i = 0; i < 4; ++i)
    {
        Vector2& target = sharedUVs[uvIndices[i]];
        target.x = uvs[i].x;
        target.y = uvs[i].y;
    }
    if (useUV2 && sharedUVs2 != nullptr)
        for (int i = 0; i < 4; ++i)
            sharedUVs2[uvIndices[i]] = uvs2[i];
    manager->uvsChanged = true;
}

void SharedSpriteQuad::PushColors(Color c)
{
    if (sharedColors == nullptr || manager == nullptr)
        return;
    for (int i = 0; i < 4; ++i)
        sharedColors[colorIndices[i]] = c;
    manager->colorsChanged = true;
}

void SharedSpriteQuad::Hide(bool h)
{
    if (h)
    {
        for (Vector3& v : vertices)
            v = Vector3{0.0F, 0.0F, 0.0F};
        // The zeroed corners must go out before `hidden` is set, because PushVertices returns at
        // once on a hidden quad.
        PushVertices();
        hidden = true;
        return;
    }
    // Cleared before the size is worked out again, so that the new corners can be pushed over the
    // zeros.
    hidden = false;
    if (sprite == nullptr)
        return;
    if (sprite->pixelPerfect)
        sprite->RecomputeSize();
    else
        sprite->SetSize(sprite->width, sprite->height);
}
