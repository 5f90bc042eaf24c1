#include "Runtime/Graphics/SpriteRenderer.h"
#include <cmath>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/BatchCopy.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/Graphics/SpriteRendererAnimationBinding.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Shaders/ColorSpaceConversion.h"
#include "Runtime/Shaders/RendererPropertyBlock.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
const char kDefaultMaterialName[] = "Sprites-Default.mat";

PPtr<Material> s_DefaultMaterial;
SpriteRendererAnimationBinding* s_AnimationBinding = nullptr;

} // namespace

// The renderers of a batch run, with their ids taken before any of them is
// resolved: a sprite reference naming an object of another class is logged
// as it resolves, and a script log handler may destroy renderers of the run
// there. Looks nothing up unless an object was destroyed since.
class SpriteRenderer::RunLives
{
public:
    RunLives(const BatchInstanceData* entries, size_t count)
        : m_Entries(entries), m_Base(Ids().size()), m_Withdrawals(CountObjectWithdrawals())
    {
        for (size_t i = 0; i < count; ++i)
            Ids().push_back(entries[i].renderer != nullptr ? entries[i].renderer->GetInstanceID() : 0);
    }
    ~RunLives() { Ids().resize(m_Base); }
    RunLives(const RunLives&) = delete;
    RunLives& operator=(const RunLives&) = delete;

    // Entry i's renderer; null once it is destroyed.
    const SpriteRenderer* At(size_t i) const
    {
        const Renderer* renderer = m_Entries[i].renderer;
        if (renderer == nullptr ||
            (CountObjectWithdrawals() != m_Withdrawals && FindLiveObject(Ids()[m_Base + i]) != renderer))
            return nullptr;
        return static_cast<const SpriteRenderer*>(renderer);
    }

private:
    // One list per thread; a nested run's ids lie above its caller's.
    static std::vector<InstanceID>& Ids()
    {
        thread_local std::vector<InstanceID> t_Ids;
        return t_Ids;
    }
    const BatchInstanceData* m_Entries;
    size_t m_Base;
    uint64_t m_Withdrawals;
};

// --- Class life --------------------------------------------------------------

void SpriteRenderer::RegisterClass()
{
    if (FindClassRecord(Renderer::kClassID) == nullptr)
        Renderer::RegisterClass();
    RegisterObjectClass<SpriteRenderer>(&ProduceObject<SpriteRenderer>, false);
}

void SpriteRenderer::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, &CleanupClass);
}

void SpriteRenderer::InitializeClass()
{
    GetGlobalCallbacks()[kGraphicsInitializedCallbacks].Register(&LoadDefaultMaterial);
    if (s_AnimationBinding == nullptr)
        s_AnimationBinding = new SpriteRendererAnimationBinding();
    if (AnimationBindingRegistry* registry = GetAnimationBindingRegistry())
        registry->RegisterBinding(kClassID, SpriteRendererAnimationBinding::kBindingType, s_AnimationBinding);
}

void SpriteRenderer::CleanupClass()
{
    GetGlobalCallbacks()[kGraphicsInitializedCallbacks].Unregister(&LoadDefaultMaterial);
    if (s_AnimationBinding != nullptr)
    {
        if (AnimationBindingRegistry* registry = GetAnimationBindingRegistry())
            registry->UnregisterBinding(s_AnimationBinding);
        delete s_AnimationBinding;
        s_AnimationBinding = nullptr;
    }
    s_DefaultMaterial = PPtr<Material>();
}

void SpriteRenderer::LoadDefaultMaterial()
{
    Object* found = Shader::FindBuiltinResource(Material::kClassID, kDefaultMaterialName);
    auto* material = dynamic_cast<Material*>(found);
    if (material == nullptr && found == nullptr)
        ErrorString(std::string("The resource ") + kDefaultMaterialName + " could not be loaded from the resource file!");
    s_DefaultMaterial = material;
}

Material* SpriteRenderer::GetDefaultMaterial()
{
    return s_DefaultMaterial.Get();
}

// --- Object life ---------------------------------------------------------------

SpriteRenderer::SpriteRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(kRendererSprite, label, mode)
{
    // Sprites neither cast nor receive shadows.
    m_CastShadows = false;
    m_ReceiveShadows = false;
}

SpriteRenderer::~SpriteRenderer() = default;

template<class TransferFunction>
void SpriteRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Sprite, "m_Sprite", 0);
    transfer.Transfer(m_Color, "m_Color");
    transfer.AlignTo4();
}
ORVEL_INSTANTIATE_TRANSFER(SpriteRenderer);

void SpriteRenderer::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    MarkBoundsDirty();
    UpdateSpriteProperties();
}

void SpriteRenderer::ResetFromContext()
{
    ResizeMaterials(1);
    const Material* material = GetDefaultMaterial();
    SetMaterial(material != nullptr ? material->GetInstanceID() : 0, 0);
}

void SpriteRenderer::SetSprite(InstanceID sprite)
{
    if (sprite == m_Sprite.GetInstanceID())
        return;
    m_Sprite.SetInstanceID(sprite);
    MarkBoundsDirty();
    UpdateSpriteProperties();
}

// --- Properties and placement ----------------------------------------------------

namespace
{
// What the sprite's texture gives "_MainTex" and "_MainTex_TexelSize".
struct SpriteTextureValues
{
    TextureID id;
    float texelSize[4] = {0.0F, 0.0F, 0.0F, 0.0F};
};

SpriteTextureValues TextureValuesOf(const Sprite& sprite)
{
    SpriteTextureValues values;
    if (const Texture2D* texture = sprite.GetRenderData().texture.Get())
    {
        values.id = texture->GetUnscaledTextureID();
        values.texelSize[0] = texture->GetTexelSizeX();
        values.texelSize[1] = texture->GetTexelSizeY();
        values.texelSize[2] = static_cast<float>(texture->GetDataWidth());
        values.texelSize[3] = static_cast<float>(texture->GetDataHeight());
    }
    return values;
}
} // namespace

void SpriteRenderer::WriteSpriteTextureProperties(const Sprite& sprite, RendererPropertyBlock& block)
{
    const SpriteTextureValues values = TextureValuesOf(sprite);
    block.ReplaceTexture(FastPropertyName("_MainTex"), 2, values.id);
    block.ReplaceVector(FastPropertyName("_MainTex_TexelSize"), values.texelSize);
}

void SpriteRenderer::UpdateSpriteProperties()
{
    // A reference of another class or a property of another kind is logged,
    // and a script log handler may destroy the renderer or change its block
    // there: each step looks again.
    const ObjectLifeCheck life(*this);
    const Sprite* sprite = m_Sprite.Get();
    if (sprite == nullptr)
        return;
    const SpriteTextureValues values = TextureValuesOf(*sprite);
    if (!life.IsAlive())
        return;
    GetOrCreatePropertyBlock().ReplaceTexture(FastPropertyName("_MainTex"), 2, values.id);
    if (!life.IsAlive())
        return;
    GetOrCreatePropertyBlock().ReplaceVector(FastPropertyName("_MainTex_TexelSize"), values.texelSize);
    if (!life.IsAlive())
        return;
    UpdatePropertyBlockHash();
}

void SpriteRenderer::ComputeLocalBounds()
{
    const Sprite* sprite = m_Sprite.Get();
    const AABB empty(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    m_TransformInfo.localAABB = sprite != nullptr ? sprite->ComputeBounds(0.0F, 0.0F) : empty;
    // A sprite with pixels-to-units 0 (or a broken rect) gives an infinite or
    // NaN box, which culling and depth sorting cannot cope with.
    const Vector3f& centre = m_TransformInfo.localAABB.GetCenter();
    const Vector3f& extent = m_TransformInfo.localAABB.GetExtent();
    if (std::isfinite(centre.x) && std::isfinite(centre.y) && std::isfinite(centre.z) && std::isfinite(extent.x) &&
        std::isfinite(extent.y) && std::isfinite(extent.z))
        return;
    // A script log handler may destroy the renderer while the error is logged.
    const ObjectLifeCheck life(*this);
    ErrorString(std::string("Sprite '") + sprite->GetName() + "' has no finite bounds (pixels to units " +
                std::to_string(sprite->GetPixelsToUnits()) + "); its renderer uses an empty box.");
    if (life.IsAlive())
        m_TransformInfo.localAABB = empty;
}

void SpriteRenderer::RefreshTransformAndBounds()
{
    TransformInfo& info = m_TransformInfo;
    if (m_TransformDirty != 0)
    {
        int type = 0;
        if (const Transform* transform = GetRenderTransform())
            type = static_cast<int>(transform->CalculateLocalToWorldMatrix(info.worldMatrix));
        else
            info.worldMatrix = Matrix4x4f::Identity();
        // A sprite is always drawn as if non-uniformly scaled: its vertices
        // go through the full matrix; the odd-negative bit is kept.
        info.transformType = (type & ~kUniformScaleTransform) | kNonUniformScaleTransform;
        info.invScale = 1.0F;
    }
    if (m_BoundsDirty != 0)
    {
        // A sprite without finite bounds logs there, and a script log handler
        // may destroy the renderer; the check looks nothing up unless an
        // object was destroyed meanwhile.
        const ObjectLifeCheck life(*this);
        ComputeLocalBounds();
        if (!life.IsAlive())
            return;
    }
    info.worldAABB = TransformAABBCorners(info.localAABB, info.worldMatrix);
    m_TransformDirty = 0;
    m_BoundsDirty = 0;
}

// --- Geometry ----------------------------------------------------------------------

void SpriteRenderer::GetGeometryCounts(uint32_t& indexCount, uint32_t& vertexCount) const
{
    indexCount = 0;
    vertexCount = 0;
    const Sprite* sprite = m_Sprite.Get();
    if (sprite == nullptr)
        return;
    const SpriteRenderData& data = sprite->GetRenderData();
    if (data.indices.empty())
        return;
    indexCount = static_cast<uint32_t>(data.indices.size());
    vertexCount = static_cast<uint32_t>(data.vertices.size());
}

void SpriteRenderer::GetGeometry(const SpriteVertex*& vertices, const uint16_t*& indices) const
{
    vertices = nullptr;
    indices = nullptr;
    const Sprite* sprite = m_Sprite.Get();
    if (sprite == nullptr)
        return;
    const SpriteRenderData& data = sprite->GetRenderData();
    vertices = data.vertices.data();
    indices = data.indices.data();
}

uint32_t SpriteRenderer::PackSpriteColor(const ColorRGBA& color)
{
    return PackColor(ProjectUsesLinearSpace() ? GammaToLinearSpace(color) : color).GetUInt32();
}

// --- Drawing -------------------------------------------------------------------------

void SpriteRenderer::Render(int, const ChannelAssigns& channels)
{
    if (const Sprite* sprite = m_Sprite.Get())
        DrawSprite(*sprite, GetPackedColor(), m_PropertyBlock, channels);
}

void SpriteRenderer::DrawSprite(const Sprite& sprite, uint32_t packedColor, const RendererPropertyBlock* block,
                                const ChannelAssigns& channels)
{
    GfxDevice* device = GetActiveGfxDevice();
    const SpriteRenderData& data = sprite.GetRenderData();
    if (device == nullptr || data.indices.empty())
        return;
    const uint32_t indexCount = static_cast<uint32_t>(data.indices.size());
    const uint32_t vertexCount = static_cast<uint32_t>(data.vertices.size());
    const uint32_t mask = SpriteChannelMask(channels);
    DynamicVBO& vbo = device->GetDynamicVBO();
    void* chunkVertices = nullptr;
    void* chunkIndices = nullptr;
    if (!vbo.GetChunk(mask, vertexCount, indexCount, kDynamicVBOTriangles, &chunkVertices, &chunkIndices) ||
        chunkVertices == nullptr || chunkIndices == nullptr)
        return;
    // The device's world matrix is already the renderer's: local space.
    const uint32_t stride = CopyBatchVerticesAndIndices(
        static_cast<uint8_t*>(chunkVertices), static_cast<uint16_t*>(chunkIndices), mask, Matrix4x4f::Identity(),
        reinterpret_cast<const uint8_t*>(data.vertices.data()), vertexCount, data.indices.data(), indexCount, packedColor, 0);
    if (stride == 0)
    {
        // An index past the sprite's vertices would read another draw's
        // vertices or past the buffer: the chunk goes back empty and nothing
        // is drawn. Told last, as a script log handler may destroy the sprite.
        vbo.ReleaseChunk(0, 0);
        ErrorStringObject(FormatString("Sprite '%s' has an index past its %u vertices; sprite not drawn", sprite.GetName(),
                                       static_cast<unsigned>(vertexCount)),
                          sprite.GetInstanceID());
        return;
    }
    vbo.ReleaseChunk(vertexCount, indexCount);
    if (block != nullptr)
        ApplyDevicePropertyBlock(*device, *block);
    vbo.DrawChunk(channels);
}

void SpriteRenderer::RenderBatch(const BatchInstanceData* entries, size_t count, const ChannelAssigns& channels)
{
    if (entries == nullptr || count == 0)
        return;
    const RunLives lives(entries, count);
    size_t groupStart = 0;
    uint32_t indexTotal = 0;
    uint32_t vertexTotal = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const SpriteRenderer* renderer = lives.At(i);
        if (renderer == nullptr || renderer->GetSprite() == nullptr)
            continue;
        // Resolving the sprite may have destroyed the renderer.
        renderer = lives.At(i);
        if (renderer == nullptr)
            continue;
        uint32_t indices = 0;
        uint32_t vertices = 0;
        renderer->GetGeometryCounts(indices, vertices);
        const bool overIndices = indexTotal + indices > kMaxBatchIndices;
        const bool overVertices = vertexTotal + vertices > kMaxBatchVertices;
        if (overIndices || overVertices)
        {
            if (indexTotal == 0)
            {
                // Too big for any group: drawn on its own.
                DrawBatchRun(entries, lives, i, 1, indices, vertices, channels);
                groupStart = i + 1;
                continue;
            }
            DrawBatchRun(entries, lives, groupStart, i - groupStart, indexTotal, vertexTotal, channels);
            groupStart = i;
            indexTotal = 0;
            vertexTotal = 0;
        }
        indexTotal += indices;
        vertexTotal += vertices;
    }
    if (indexTotal != 0)
        DrawBatchRun(entries, lives, groupStart, count - groupStart, indexTotal, vertexTotal, channels);
}

void SpriteRenderer::DrawBatchRun(const BatchInstanceData* entries, const RunLives& lives, size_t first,
                                  size_t entryCount, uint32_t indexTotal, uint32_t vertexTotal,
                                  const ChannelAssigns& channels)
{
    GfxDevice* device = GetActiveGfxDevice();
    if (device == nullptr || entryCount == 0)
        return;
    // The render loop starts a new run whenever the block's hash changes: the
    // first entry's block serves the whole group.
    if (const SpriteRenderer* head = lives.At(first))
        head->ApplyPropertyBlock(*device);
    const uint32_t mask = SpriteChannelMask(channels);
    const uint32_t fence = device->GetNextCPUFence();
    device->BeginDynamicBatching(channels, mask, vertexTotal, indexTotal, kPrimitiveTriangles);
    for (size_t i = first; i < first + entryCount; ++i)
    {
        const SpriteRenderer* renderer = lives.At(i);
        Sprite* sprite = renderer != nullptr ? renderer->GetSprite() : nullptr;
        // Resolving the sprite may have destroyed the renderer.
        if (sprite == nullptr || lives.At(i) == nullptr)
            continue;
        uint32_t indexCount = 0;
        uint32_t vertexCount = 0;
        renderer->GetGeometryCounts(indexCount, vertexCount);
        if (indexCount == 0)
            continue;
        sprite->StampRenderFence(fence);
        const SpriteRenderData& data = sprite->GetRenderData();
        device->DynamicBatchSprite(entries[i].matrix, reinterpret_cast<const uint8_t*>(data.vertices.data()),
                                   vertexCount, data.indices.data(), indexCount, renderer->GetPackedColor());
    }
    device->SetInverseScale(1.0F);
    device->EndDynamicBatching(0);
    device->InsertCPUFence();
}
