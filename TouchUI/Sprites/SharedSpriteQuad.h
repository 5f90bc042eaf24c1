#pragma once
// One quad inside a sprite manager's shared mesh. It scatters its four
// entries into the manager's shared arrays at the indices the manager gave
// it and raises the matching change flag; the manager uploads once per
// frame. Owned and recycled by its manager, which keeps it in its pooled
// lists of active and free quads.
#include <cstdint>
#include "TouchUI/Sprites/ISpriteQuad.h"
#include "TouchUI/Sprites/PooledLinkedList.h"

class SpriteManager;

class SharedSpriteQuad : public ISpriteQuad, public ILinkedListItem<SharedSpriteQuad>
{
public:
    SpriteRoot* get_sprite() override { return sprite; }
    void set_sprite(SpriteRoot* s) override;
    OrvelEngine::Texture* get_texture() override { return texture; }
    OrvelEngine::Material* get_material() override { return material; }
    OrvelEngine::Vector3* get_vertices() override { return vertices; }
    OrvelEngine::Vector2* get_uvs() override { return uvs; }
    OrvelEngine::Vector2* get_uvs2() override { return uvs2; }
    bool get_useUV2() override { return useUV2; }
    void set_useUV2(bool use) override { useUV2 = use; }
    void Init() override;
    void PushVertices() override;
    void PushUVs() override;
    void PushColors(OrvelEngine::Color c) override;
    void Hide(bool h) override;
    bool IsHidden() override { return hidden; }

    SharedSpriteQuad* get_prev() override { return prev; }
    void set_prev(SharedSpriteQuad* item) override { prev = item; }
    SharedSpriteQuad* get_next() override { return next; }
    void set_next(SharedSpriteQuad* item) override { next = item; }

    // The manager's four arrays (given again whenever it grows its mesh).
    void AttachSharedArrays(OrvelEngine::Vector3* v, OrvelEngine::Vector2* uv, OrvelEngine::Vector2* uv2, OrvelEngine::Color* c);
    SpriteManager* get_manager() const { return manager; }
    void set_manager(SpriteManager* m);
    void ClearHidden() { hidden = false; }
    int32_t get_drawOrder() const { return drawOrder; }
    void set_drawOrder(int32_t value) { drawOrder = value; }

    SpriteRoot* sprite = nullptr;
    bool hidden = false;
    // The quad's place in its manager's slots.
    int32_t slotIndex = 0;
    int32_t drawOrder = 0;
    SpriteManager* manager = nullptr;
    SharedSpriteQuad* prev = nullptr;
    SharedSpriteQuad* next = nullptr;
    OrvelEngine::Vector3 vertices[4] = {};
    OrvelEngine::Vector2 uvs[4] = {};
    OrvelEngine::Vector2 uvs2[4] = {};
    bool useUV2 = false;
    OrvelEngine::Material* material = nullptr;
    OrvelEngine::Texture* texture = nullptr;
    OrvelEngine::Vector3* sharedVertices = nullptr;
    OrvelEngine::Vector2* sharedUVs = nullptr;
    OrvelEngine::Vector2* sharedUVs2 = nullptr;
    OrvelEngine::Color* sharedColors = nullptr;
    int32_t vertexIndices[4] = {};
    int32_t uvIndices[4] = {};
    int32_t colorIndices[4] = {};
};
