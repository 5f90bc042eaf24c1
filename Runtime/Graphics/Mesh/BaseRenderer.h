#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Geometry.h"
#include "Runtime/Core/Math.h"

class ChannelAssigns;
class Material;
class RendererPropertyBlock;
class Shader;
struct DevicePropertyBlock;
class GfxDevice;

// What a renderer's property block changed in a material's runtime sheet
// for one draw. Restoring (at the latest when the scope ends) puts every
// changed value back and removes the values the block added, so the next
// renderer sharing the material draws with the material's own values.
class PropertyBlockMaterialScope
{
public:
    PropertyBlockMaterialScope() = default;
    ~PropertyBlockMaterialScope() { Restore(); }
    PropertyBlockMaterialScope(const PropertyBlockMaterialScope&) = delete;
    PropertyBlockMaterialScope& operator=(const PropertyBlockMaterialScope&) = delete;

    void Restore();
    bool IsEmpty() const { return m_Changes.empty(); }

private:
    friend class BaseRenderer;
    enum Kind : uint8_t
    {
        kVector,
        kFloat,
        kMatrix
    };
    struct Change
    {
        int32_t name;
        Kind kind;
        bool hadValue;
        int32_t count;
        float values[16];
    };
    Material* m_Material = nullptr;
    std::vector<Change> m_Changes;
};

// A renderer's cached placement, copied per visible renderer by culling.
struct TransformInfo
{
    Matrix4x4f worldMatrix;
    AABB worldAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    AABB localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    float invScale = 1.0F;
    // The scale kind of the world matrix (ClassifyMatrixScale).
    int32_t transformType = 0;
};

// Everything that draws: renderer components and the one-frame renderers
// without a component. Culling and the render loops reach renderers only
// through this interface.
class BaseRenderer
{
public:
    enum RendererType : uint8_t
    {
        kRendererDefault = 0,
        kRendererMesh = 1,
        kRendererSkinnedMesh = 2,
        kRendererSprite = 4,
        kRendererParticleSystem = 8,
        kRendererIntermediate = 9,
    };
    // Index into the active LightmapSettings' lightmaps; the two top values
    // mean the renderer is not lightmapped.
    enum : uint8_t
    {
        kNotLightmappedIndex = 254,
        kNoLightmapIndex = 255,
    };

    explicit BaseRenderer(uint8_t rendererType);
    virtual ~BaseRenderer();

    // The operations in their slot order.
    virtual void Render(int subsetIndex, const ChannelAssigns& channels) {}
    // Recomputes the world matrix and bounds and clears both dirty marks.
    virtual void RefreshTransformAndBounds();
    virtual void BecameVisible() { m_IsVisibleInScene = 1; }
    virtual void BecameInvisible() { m_IsVisibleInScene = 0; }
    virtual int GetLayer() const = 0;
    virtual float GetSortingFudge() const { return 0.0F; }
    virtual int GetMaterialCount() const = 0;
    virtual PPtr<Material> GetMaterial(int index) const = 0;
    virtual int GetSubsetIndex(int index) const { return index; }
    virtual int GetStaticBatchMeshId() const { return 0; }
    virtual int GetMeshId() const { return 0; }
    virtual int GetDistanceSortingOrder() const { return 0; }

    uint8_t GetRendererType() const { return m_RendererType; }

    // The world bounds, refreshed first when the transform or bounds changed.
    // A refresh may log, and a script log handler may destroy the renderer
    // there: false then, `out` is left alone and the renderer must not be
    // touched again.
    bool GetWorldBounds(AABB& out);
    // RefreshTransformAndBounds; false when it destroyed the renderer.
    bool RefreshTransformAndBoundsSurviving();
    const TransformInfo& GetTransformInfo() const { return m_TransformInfo; }
    TransformInfo& GetTransformInfoForWrite() { return m_TransformInfo; }
    bool IsTransformOrBoundsDirty() const { return m_TransformDirty != 0 || m_BoundsDirty != 0; }
    void SetTransformDirty() { m_TransformDirty = 1; }
    void SetBoundsDirty() { m_BoundsDirty = 1; }

    bool IsLightmapped() const { return m_LightmapIndex < kNotLightmappedIndex; }
    bool HasLightmapIndex() const { return m_LightmapIndex != kNoLightmapIndex; }
    uint8_t GetLightmapIndex() const { return m_LightmapIndex; }
    // The index as an int: 255 gives -1.
    int GetLightmapIndexSigned() const { return m_LightmapIndex == kNoLightmapIndex ? -1 : m_LightmapIndex; }
    // Above 255 logs an error and stores "no lightmap"; negative values wrap.
    void SetLightmapIndex(int index);
    const Vector4f& GetLightmapST() const { return m_LightmapST; }
    void SetLightmapST(const Vector4f& scaleOffset) { m_LightmapST = scaleOffset; }

    bool GetCastShadows() const { return m_CastShadows; }
    bool GetReceiveShadows() const { return m_ReceiveShadows; }
    void SetCastShadows(bool on) { m_CastShadows = on; }
    void SetReceiveShadows(bool on) { m_ReceiveShadows = on; }
    bool IsVisibleInScene() const { return m_IsVisibleInScene != 0; }

    // Set by culling in the deferred path for renderers whose shaders have
    // no deferred pass.
    bool NeedsForwardInDeferred() const { return m_NeedsForwardInDeferred != 0; }
    void SetNeedsForwardInDeferred(bool on) { m_NeedsForwardInDeferred = on ? 1 : 0; }

    const RendererPropertyBlock* GetPropertyBlock() const { return m_PropertyBlock; }
    // MurmurHash2 of the block's values; 0 without a block.
    static uint32_t HashPropertyBlock(const RendererPropertyBlock* block);
    uint32_t GetPropertyBlockHash() const { return m_PropertyBlockHash; }
    // The block's values the subshader's passes read go into the material's
    // runtime sheet for the next pass setup: 1 x 4 entries as vectors, 1 x 1
    // as floats, 4 x 4 as matrices; other shapes, textures and names no pass
    // of the subshader reads are skipped. The saved properties are never
    // touched. The scope restores what was there before (first, when it
    // still holds an earlier draw's changes).
    void ApplyPropertyBlockToMaterial(Material& material, Shader* shader, int subShaderIndex,
                                      PropertyBlockMaterialScope& scope) const;
    // Sorting layer value in the low 16 bits, order in the high 16 bits.
    uint32_t GetSortingKey() const { return m_SortingKey; }
    void SetSortingKey(uint32_t key) { m_SortingKey = key; }

    // Index of the renderer's node in the culling scene; -1 when not in it.
    int32_t GetSceneHandle() const { return m_SceneHandle; }
    void SetSceneHandle(int32_t handle) { m_SceneHandle = handle; }

protected:
    // The world matrix of the renderer's placement; the identity by default.
    virtual Matrix4x4f ComputeWorldMatrix() const { return Matrix4x4f::Identity(); }

    TransformInfo m_TransformInfo;
    Vector4f m_LightmapST = Vector4f(1.0F, 1.0F, 0.0F, 0.0F);
    RendererPropertyBlock* m_PropertyBlock = nullptr;
    uint32_t m_PropertyBlockHash = 0;
    uint32_t m_SortingKey = 0;
    int32_t m_SceneHandle = -1;
    uint8_t m_RendererType;
    uint8_t m_LightmapIndex = kNoLightmapIndex;
    bool m_CastShadows = true;
    bool m_ReceiveShadows = true;
    uint8_t m_IsVisibleInScene = 0;
    uint8_t m_TransformDirty = 1;
    uint8_t m_BoundsDirty = 1;
    uint8_t m_NeedsForwardInDeferred = 0;
};

// The block as the device takes it for the next draw: floats and vectors as
// 4-float vectors, 4 x 4 matrices, textures by id.
DevicePropertyBlock ToDevicePropertyBlock(const RendererPropertyBlock& block);
// The same written into `out`, whose storage is reused.
void ToDevicePropertyBlock(const RendererPropertyBlock& block, DevicePropertyBlock& out);
// The block handed to the device for the next draw, built in the device's
// scratch block (no heap memory once it has grown to the frame's blocks).
void ApplyDevicePropertyBlock(GfxDevice& device, const RendererPropertyBlock& block);
