/*
 * Builds a renderer for one sprite and puts it in a camera's list or the global one. Create
 * allocates it, InitializeSprite fills its state and links it to the sprite's users, and Render
 * later draws from that state. OnAssetDeleted clears the sprite, after which Render draws nothing.
 */
#include "Runtime/Camera/SpriteIntermediateRenderer.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingScene.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteRenderer.h"

// Pool blocks have one fixed size, so a larger request, such as one for a bigger derived class,
// goes to the global heap.
void* SpriteIntermediateRenderer::operator new(size_t size)
{
    IntermediateRendererPool& pool = GetSpriteIntermediateRendererPool();
    return size <= pool.GetBlockSize() ? pool.Allocate() : ::operator new(size);
}

void SpriteIntermediateRenderer::operator delete(void* block)
{
    GetSpriteIntermediateRendererPool().Deallocate(block);
}

void SpriteIntermediateRenderer::InitializeSprite(const Matrix4x4f& matrix, Sprite* sprite, const ColorRGBA& color,
                                                  PPtr<Material> material, int layer)
{
    m_Sprite = sprite;
    m_Color = color;
    // The link has to leave any earlier sprite before it can join the new one's users.
    ObjectUserList::RemoveUser(m_UserLink);
    m_Block.Clear();
    const AABB bounds = sprite != nullptr ? sprite->ComputeBounds(0.0F, 0.0F) : AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    if (sprite != nullptr)
    {
        sprite->GetUsers().AddUser(m_UserLink);
        SpriteRenderer::WriteSpriteTextureProperties(*sprite, m_Block);
        m_PropertyBlock = &m_Block;
    }
    // Hashed only after the texture properties are written, since the hash has to match the
    // block's contents.
    m_PropertyBlockHash = HashPropertyBlock(m_PropertyBlock);
    // Sprites cast and receive no shadows.
    Initialize(matrix, bounds, material, layer, false, false);
    // As for a SpriteRenderer: always the non-uniform kind, the odd-negative bit kept.
    m_TransformInfo.transformType = (m_TransformInfo.transformType & ~kUniformScaleTransform) | kNonUniformScaleTransform;
    // Set after Initialize, so that these values stand over whatever it stored.
    m_TransformInfo.invScale = 1.0F;
    m_TransformInfo.worldAABB = TransformAABBCorners(bounds, matrix);
}

SpriteIntermediateRenderer* SpriteIntermediateRenderer::Create(const Matrix4x4f& matrix, Sprite* sprite, const ColorRGBA& color,
                                                               PPtr<Material> material, int layer, Camera* camera)
{
    auto* renderer = new SpriteIntermediateRenderer();
    renderer->InitializeSprite(matrix, sprite, color, material, layer);
    IntermediateRendererList& list =
        camera != nullptr ? camera->GetIntermediateRenderers() : GetCullingScene().GetGlobalIntermediateRenderers();
    list.Add(renderer, renderer->GetLayer());
    return renderer;
}

void SpriteIntermediateRenderer::OnAssetDeleted()
{
    m_Sprite = nullptr;
    ObjectUserList::RemoveUser(m_UserLink);
}

void SpriteIntermediateRenderer::Render(int, const ChannelAssigns& channels)
{
    // Covers both a renderer created without a sprite and one whose sprite was destroyed.
    if (m_Sprite == nullptr)
        return;
    SpriteRenderer::DrawSprite(*m_Sprite, SpriteRenderer::PackSpriteColor(m_Color), m_PropertyBlock, channels);
}
