#pragma once
// Draws any number of managed sprites as one skinned mesh: one quad slot and
// one bone (the sprite's own transform) per sprite, so moving a sprite's
// object moves its quad through skinning without touching the vertices.
// Slots are handed out from a free list (last released, first reused) and
// grow in blocks; the triangle array follows the draw-order list, which
// holds every slot, used or free. Uploads are per channel and only for the
// channels a slot marked as changed; a change of the triangles (attach,
// growth, draw order) rebuilds the whole mesh.
//
// A script component: its working arrays live on the C++ heap and are let
// go in Finalize.
#include <cstdint>
#include <memory>
#include <vector>
#include "ScriptAPI/MathValues.h"
#include "TouchUI/Sprites/PooledLinkedList.h"
#include "TouchUI/Sprites/SharedSpriteQuad.h"
#include "TouchUI/Sprites/SpriteScriptCalls.h"
#include "TouchUI/Sprites/SpriteManager.h"

namespace OrvelEngine
{
class GameObject;
class Renderer;
class Transform;
} // namespace OrvelEngine

// Orders slots by draw layer, ascending.
struct SlotLayerComparer
{
    static int Compare(const SharedSpriteQuad* a, const SharedSpriteQuad* b)
    {
        if (a->drawOrder > b->drawOrder)
            return 1;
        return a->drawOrder < b->drawOrder ? -1 : 0;
    }
};

class SpriteBatchManager : public SpriteManager
{
public:
    // Serialized settings.
    int32_t triangleWinding = 1;
    int32_t blockSize = 10;
    bool boundsFollowVertices = true;
    bool debugDrawBounds = false;
    bool keepAcrossScenes = false;

    // One-time set-up, run when the component first wakes.
    void Awake() { SetUp(); }
    void SetUp();
    void LateUpdate();
    // The upload at edit time; nothing while the application plays.
    void EditorRefresh();
    // The slots go with the manager: sprites still holding one are left
    // without a quad (their manager field stays, as it does in the scene).
    void OnDestroy();
    void Finalize() override;

    // Sprites.
    SharedSpriteQuad* Attach(SpriteRoot* sprite);
    // The sprite component of the object, attached; null when it has none.
    SharedSpriteQuad* Attach(OrvelEngine::GameObject* gameObject);
    // A clone of the prefab, attached; its sprite component.
    SpriteRoot* Spawn(OrvelEngine::GameObject* prefab);
    SpriteRoot* Spawn(OrvelEngine::GameObject* prefab, OrvelEngine::Vector3 position, OrvelEngine::Quaternion rotation);
    void Detach(SpriteRoot* sprite);
    void ReleaseSlot(SharedSpriteQuad* slot);
    bool HoldsSprite(SpriteRoot* sprite);
    SharedSpriteQuad* GetSlot(int32_t index) const;
    int32_t SlotCount() const { return static_cast<int32_t>(m_Slots.size()); }

    // Draw order.
    void BringToTop(SharedSpriteQuad* slot);
    void SendToBottom(SharedSpriteQuad* slot);
    void PlaceAbove(SharedSpriteQuad* slot, SharedSpriteQuad* other);
    void PlaceBelow(SharedSpriteQuad* slot, SharedSpriteQuad* other);
    void RebuildDrawOrder();

    // Buffers, marked by the slots after writing the shared arrays.
    void MarkVerticesChanged() { vertsChanged = true; }
    void MarkUVsChanged() { uvsChanged = true; }
    void MarkColorsChanged() { colorsChanged = true; }
    void RefreshBounds() { m_BoundsDirty = true; }
    void StartBoundsRefresh(float seconds);
    void StopBoundsRefresh();

    // Queries.
    bool IsSetUp() const { return m_SetUp; }
    OrvelEngine::Renderer* GetSkinnedRenderer();
    OrvelEngine::Vector2 PixelSizeToUV(float x, float y);
    OrvelEngine::Vector2 PixelSizeToUV(int32_t x, int32_t y) { return PixelSizeToUV(static_cast<float>(x), static_cast<float>(y)); }
    OrvelEngine::Vector2 PixelToUV(float x, float y);
    OrvelEngine::Vector2 PixelToUV(int32_t x, int32_t y) { return PixelToUV(static_cast<float>(x), static_cast<float>(y)); }

    // The sprite layer's seam.
    SharedSpriteQuad* AddSprite(SpriteRoot* sprite) override { return Attach(sprite); }
    void RemoveSprite(SpriteRoot* sprite) override { Detach(sprite); }
    void ForgetSprite(SpriteRoot* sprite) override;
    void SortDrawingOrder() override { RebuildDrawOrder(); }
    OrvelEngine::Material* SharedMaterial() override;

    // Read access for tests and the debug drawing.
    const std::vector<SharedSpriteQuad*>& DrawOrder() const { return m_DrawOrder; }
    const std::vector<int32_t>& Triangles() const { return m_Triangles; }
    const std::vector<OrvelEngine::Vector3>& Vertices() const { return m_Vertices; }
    const std::vector<OrvelEngine::Vector2>& UVs() const { return m_UVs; }
    const std::vector<OrvelEngine::Color>& Colors() const { return m_Colors; }
    const std::vector<OrvelEngine::Transform*>& Bones() const { return m_Bones; }
    const std::vector<OrvelEngine::Matrix4x4>& BindPoses() const { return m_BindPoses; }
    const std::vector<SpriteBoneWeight>& BoneWeights() const { return m_BoneWeights; }
    OrvelEngine::Mesh* GetMesh() const { return m_Mesh; }
    int32_t FreeSlots() const { return m_FreeList.get_Count(); }
    int32_t ActiveSlots() const { return m_ActiveList.get_Count(); }
    bool TrianglesChanged() const { return m_TrianglesDirty; }

    static constexpr const char* kRefreshBoundsMethod = "RefreshBounds";
    // The mesh indexes its vertices with 16 bits: at most 65535 vertices,
    // four per slot.
    static constexpr int32_t kMaxSlots = 65535 / 4;

private:
    int32_t GrowSlots(int32_t count);
    void WriteTriangles(int32_t position, int32_t firstVertex, int32_t winding);
    int32_t PositionOf(const SharedSpriteQuad* slot) const;
    OrvelEngine::Matrix4x4 BindPoseFor(OrvelEngine::Transform* bone, OrvelEngine::Transform* of);
    void Upload(bool editTime);
    OrvelEngine::Texture* LiveTexture();

    bool m_SetUp = false;
    bool m_TrianglesDirty = false;
    bool m_BoundsDirty = false;
    float m_BoundsInterval = 0.0F;
    PooledLinkedList<SharedSpriteQuad> m_FreeList;
    PooledLinkedList<SharedSpriteQuad> m_ActiveList;
    std::vector<std::unique_ptr<SharedSpriteQuad>> m_Slots;
    std::vector<SharedSpriteQuad*> m_DrawOrder;
    std::vector<SpriteRoot*> m_Pending;
    OrvelEngine::Renderer* m_Renderer = nullptr;
    OrvelEngine::Mesh* m_Mesh = nullptr;
    OrvelEngine::Texture* m_Texture = nullptr;
    std::vector<OrvelEngine::Transform*> m_Bones;
    std::vector<SpriteBoneWeight> m_BoneWeights;
    std::vector<OrvelEngine::Matrix4x4> m_BindPoses;
    std::vector<OrvelEngine::Vector3> m_Vertices;
    std::vector<int32_t> m_Triangles;
    std::vector<OrvelEngine::Vector2> m_UVs;
    // Handed to the slots with the other arrays; never filled or uploaded.
    std::vector<OrvelEngine::Vector2> m_SecondUVs;
    std::vector<OrvelEngine::Color> m_Colors;
};
