#pragma once
// A stand-in for the sprite manager behind its header: shared vertex, UV,
// second-UV and colour arrays, quads handed out from a free list to an
// active list (two pooled lists), index tables of four consecutive entries
// per quad (laid out backwards in the arrays, so a scatter through the
// tables shows), the three change flags, and sprites kept pending until the
// manager is ready.
#include <algorithm>
#include <memory>
#include <vector>
#include "TouchUI/Sprites/PooledLinkedList.h"
#include "TouchUI/Sprites/SharedSpriteQuad.h"
#include "TouchUI/Sprites/SpriteManager.h"
#include "TouchUI/Sprites/SpriteRoot.h"

namespace kit_test
{
class FakeSpriteManager : public SpriteManager
{
public:
    explicit FakeSpriteManager(int capacity = 64)
    {
        vertices.assign(static_cast<size_t>(capacity) * 4, OrvelEngine::Vector3{});
        uvs.assign(static_cast<size_t>(capacity) * 4, OrvelEngine::Vector2{});
        uvs2.assign(static_cast<size_t>(capacity) * 4, OrvelEngine::Vector2{});
        colors.assign(static_cast<size_t>(capacity) * 4, OrvelEngine::Color{});
        for (int i = 0; i < capacity; ++i)
        {
            quads.push_back(std::make_unique<SharedSpriteQuad>());
            SharedSpriteQuad& quad = *quads.back();
            quad.AttachSharedArrays(vertices.data(), uvs.data(), uvs2.data(), colors.data());
            const int base = (capacity - 1 - i) * 4;
            for (int k = 0; k < 4; ++k)
                quad.vertexIndices[k] = quad.uvIndices[k] = quad.colorIndices[k] = base + k;
            freeList.Add(&quad);
        }
    }

    SharedSpriteQuad* AddSprite(SpriteRoot* sprite) override
    {
        if (auto* own = dynamic_cast<SharedSpriteQuad*>(sprite->spriteQuad); own != nullptr && own->manager == this)
            return own;
        if (!ready)
        {
            pending.push_back(sprite);
            return nullptr;
        }
        SharedSpriteQuad* quad = freeList.get_Head();
        if (quad == nullptr)
            return nullptr;
        freeList.Remove(quad);
        activeList.Add(quad);
        quad->ClearHidden();
        quad->set_manager(this);
        quad->set_drawOrder(sprite->drawOrder);
        sprite->inManager = true;
        quad->set_sprite(sprite);
        sprite->set_quad(quad);
        quad->Init();
        SortDrawingOrder();
        return quad;
    }
    void RemoveSprite(SpriteRoot* sprite) override
    {
        auto* quad = dynamic_cast<SharedSpriteQuad*>(sprite->spriteQuad);
        if (quad == nullptr || quad->manager != this)
            return;
        sprite->manager = nullptr;
        sprite->inManager = false;
        quad->Hide(true);
        quad->sprite = nullptr;
        activeList.Remove(quad);
        freeList.Add(quad);
        ++removals;
    }
    void SortDrawingOrder() override { ++sorts; }
    OrvelEngine::Material* SharedMaterial() override { return material; }

    // The manager becomes ready: pending sprites get their quads.
    void Initialize()
    {
        ready = true;
        std::vector<SpriteRoot*> waiting;
        waiting.swap(pending);
        for (SpriteRoot* sprite : waiting)
            AddSprite(sprite);
    }
    void ClearFlags() { vertsChanged = uvsChanged = colorsChanged = false; }

    bool ready = true;
    int sorts = 0;
    int removals = 0;
    OrvelEngine::Material* material = nullptr;
    std::vector<OrvelEngine::Vector3> vertices;
    std::vector<OrvelEngine::Vector2> uvs, uvs2;
    std::vector<OrvelEngine::Color> colors;
    std::vector<std::unique_ptr<SharedSpriteQuad>> quads;
    PooledLinkedList<SharedSpriteQuad> freeList, activeList;
    std::vector<SpriteRoot*> pending;
};
} // namespace kit_test
