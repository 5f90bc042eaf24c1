#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/Core/Containers/ListNode.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/SkinMeshRecord.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/GfxDevice/VBO.h"

class GpuProgram;
class GpuProgramCreateStatus;

// The one interface through which engine code renders. The base holds the
// state every device shares and the behaviour that is the same on every
// device (batching, CPU skinning, immediate shapes, texture ids,
// statistics); each device supplies the rest.
class GfxDevice
{
public:
    enum { kMaxStaticBatchIndices = 49152 };

    GfxDevice();
    virtual ~GfxDevice();
    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;

    // Life and render states.
    virtual void InvalidateState() = 0;
    virtual void BeforePluginRendering() { InvalidateState(); }
    virtual void AfterPluginRendering() { InvalidateState(); }
    virtual void StoreIntegerSetting(int value) { m_IntegerSetting = value; }
    virtual void Clear(uint32_t clearFlags, const ColorRGBA& color, float depth, int stencil) = 0;
    virtual void SetProjectionFlipped(bool flipped);
    virtual DeviceBlendState* CreateBlendState(const GfxBlendState& state) = 0;
    virtual DeviceDepthState* CreateDepthState(const GfxDepthState& state) = 0;
    virtual DeviceStencilState* CreateStencilState(const GfxStencilState& state) = 0;
    virtual DeviceRasterState* CreateRasterState(const GfxRasterState& state) = 0;
    virtual void SetBlendState(const DeviceBlendState* state, float alphaRef) = 0;
    virtual void SetRasterState(const DeviceRasterState* state) = 0;
    virtual void SetDepthState(const DeviceDepthState* state) = 0;
    virtual void SetStencilState(const DeviceStencilState* state, int stencilRef) = 0;

    // Matrices and fixed-function lighting.
    virtual void SetWorldMatrixAndType(const Matrix4x4f& matrix, int transformType);
    virtual void SetWorldMatrix(const Matrix4x4f& matrix) = 0;
    virtual void SetViewMatrix(const Matrix4x4f& matrix) = 0;
    virtual void SetProjectionMatrix(const Matrix4x4f& matrix) = 0;
    virtual const Matrix4x4f& GetWorldMatrix() const = 0;
    virtual const Matrix4x4f& GetViewMatrix() const = 0;
    virtual const Matrix4x4f& GetProjectionMatrix() const = 0;
    virtual void SetInverseScale(float invScale);
    virtual void SetNormalizationAndWinding(int normalization, bool oddNegativeScale) = 0;
    virtual void SetViewport(const GfxIntRect& rect) = 0;
    virtual GfxIntRect GetViewport() const = 0;
    virtual void DisableLights(int startLight) = 0;
    virtual void SetLight(int light, const GfxVertexLight& data) = 0;
    virtual void SetAmbient(const float ambient[4]) = 0;
    virtual void SetFog(const GfxFogParams& fog) { m_FogParams = fog; }
    virtual void DisableFog() = 0;

    // Textures and programs.
    virtual void SetTexture(int shaderType, int unit, int samplerUnit, TextureID texture, int dimension, float mipBias) = 0;
    virtual GpuProgram* CreateGpuProgram(const char* source, GpuProgramCreateStatus& status);
    virtual void DestroyGpuProgram(GpuProgram* program);

    // Buffers, skinning and batching.
    virtual VBO* CreateVBO() = 0;
    virtual void DeleteVBO(VBO* vbo) = 0;
    virtual DynamicVBO& GetDynamicVBO() = 0;
    virtual void BeginSkinning(int maxSkinCount);
    virtual bool SkinMesh(const SkinMeshRecord& skin, VBO* destination);
    virtual void EndSkinning();
    virtual void BeginStaticBatching(const ChannelAssigns& channels, int primitiveType);
    virtual void StaticBatchMesh(uint32_t firstVertex, uint32_t vertexCount, const uint16_t* indices,
                                 uint32_t firstIndexByte, uint32_t indexCount);
    virtual void EndStaticBatching(VBO& vbo, const Matrix4x4f& matrix, int transformType);
    virtual void BeginDynamicBatching(const ChannelAssigns& channels, uint32_t channelMask, uint32_t maxVertices,
                                      uint32_t maxIndices, int primitiveType);
    virtual void DynamicBatchMesh(const VertexBufferData& vertices, uint32_t firstVertex, uint32_t vertexCount,
                                  const uint16_t* indices, uint32_t firstIndexByte, uint32_t indexCount);
    virtual void EndDynamicBatching(int transformType);
    // Sprite vertices: position (3 floats) followed by stride - 12 bytes copied as they are.
    virtual void DynamicBatchSprite(const Matrix4x4f& matrix, const uint8_t* vertices, uint32_t vertexCount,
                                    uint32_t stride, const uint16_t* indices, uint32_t indexCount);
    virtual void AddBatchingStats(int batchedTris, int batchedVerts, int batchedCalls);

    // Textures ids.
    virtual TextureID CreateTextureID();
    virtual void FreeTextureID(TextureID) {}
    virtual uint64_t TranslateNativeTexture(uint64_t nativeTexture) { return nativeTexture; }
    virtual void RegisterNativeTexture(TextureID texture, uint64_t nativeTexture);
    virtual uint32_t GetNativeTextureName(TextureID texture);
    virtual void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int dataSize, int width,
                                 int height, TextureFormat format, int mipCount, uint32_t uploadFlags, int usage) = 0;
    virtual void DeleteTexture(TextureID texture) = 0;

    // Frames.
    virtual bool PresentsAfterEndFrame() const { return true; }
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    virtual void PresentToScreen() = 0;
    virtual void PresentFrame(const void* presentRegion) { PresentToScreen(); }
    virtual bool IsValidState() = 0;
    virtual bool RecoverFromInvalidState() { return true; }
    virtual void FinishRendering() = 0;
    virtual uint32_t InsertCPUFence() { return 0; }
    virtual uint32_t GetNextCPUFence() { return 0; }
    virtual void WaitOnCPUFence(uint32_t) {}
    virtual void AcquireThreadOwnership() {}
    virtual void ReleaseThreadOwnership() {}

    // Immediate mode.
    virtual void ImmediateShape(int shape, float x, float y, float z, float size);
    virtual void ImmediateVertex(float x, float y, float z) = 0;
    virtual void ImmediateNormal(float x, float y, float z) = 0;
    virtual void ImmediateColor(float r, float g, float b, float a) = 0;
    virtual void ImmediateTexCoordAll(float x, float y, float z) = 0;
    virtual void ImmediateTexCoord(int unit, float x, float y, float z) = 0;
    virtual void ImmediateBegin(int primitiveType) = 0;
    virtual void ImmediateEnd() = 0;
    virtual void BeforeDrawCall(bool immediateMode) = 0;

    // Statistics.
    virtual void ResetFrameStats() { m_Stats.ClearCounters(); }
    virtual void BeginFrameStats() { m_Stats.BeginTimer(); }
    virtual void EndFrameStats() { m_Stats.EndFrameTimer(); }
    virtual const GfxDeviceStats& GetFrameStats();
    virtual GfxDeviceStats& SynchronizeStats();

    // Miscellaneous.
    virtual int GetCurrentTargetWidth() const { return 0; }
    virtual int GetCurrentTargetHeight() const { return 0; }
    virtual int GetDefaultRenderTextureFormat() const { return 0; }
    virtual int GetDefaultHDRRenderTextureFormat() const { return 2; }
    virtual int CreateBufferID();
    virtual void FreeBufferID(int) {}

    // Not virtual: the bound of a static batch.
    int GetMaxStaticBatchIndices() const { return kMaxStaticBatchIndices; }

    int GetRenderer() const { return m_Renderer; }
    bool IsProjectionFlipped() const { return m_ProjectionFlipped; }
    bool IsInsideFrame() const { return m_InsideFrame; }
    bool IsThreadable() const { return m_IsThreadable; }
    bool UsesOpenGLTextureCoords() const { return m_UsesOpenGLTextureCoords; }
    bool UsesHalfTexelOffset() const { return m_UsesHalfTexelOffset; }
    int GetIntegerSetting() const { return m_IntegerSetting; }
    BuiltinShaderParams& GetBuiltinParamValues() { return m_BuiltinParamValues; }
    const GfxFogParams& GetFogParams() const { return m_FogParams; }
    GfxDeviceStats& GetStats() { return m_Stats; }
    RenderSurfaceHandle GetBackBufferColorSurface() const { return m_BackBufferColor; }
    RenderSurfaceHandle GetBackBufferDepthSurface() const { return m_BackBufferDepth; }
    void SetBackBufferColorSurface(RenderSurfaceHandle handle) { m_BackBufferColor = handle; }
    void SetBackBufferDepthSurface(RenderSurfaceHandle handle) { m_BackBufferDepth = handle; }

    // The device's VBOs: CreateVBO links each new one at the front.
    void LinkVBO(VBO& vbo);
    void UnlinkVBO(VBO& vbo);
    ListHead<VBO>& GetVBOList() { return *m_VBOList; }

protected:
    BuiltinShaderParams m_BuiltinParamValues;
    GfxFogParams m_FogParams;
    GfxDeviceStats m_Stats;
    GfxDeviceStats m_SnapshotStats;
    bool m_InsideFrame = false;
    bool m_IsRecording = false;
    bool m_IsThreadable = false;
    void* m_ActiveRenderTextures[4] = {};
    int m_ActiveRenderTargetCount = 1;
    BuiltinParamIndices m_NullParamIndices;
    BuiltinParamIndices* m_BuiltinParamIndices[kShaderTypeCount];
    bool m_ProjectionFlipped = false;
    int m_Renderer = kGfxRendererNull;
    bool m_UsesOpenGLTextureCoords = false;
    bool m_UsesHalfTexelOffset = false;
    int m_IntegerSetting = 0;
    int m_BackBufferDepthFormat = 0;
    RenderSurfaceHandle m_BackBufferColor = nullptr;
    RenderSurfaceHandle m_BackBufferDepth = nullptr;
    ListHead<VBO>* m_VBOList;
};

// Walk the device's VBO list.
void MarkAllVBOsLost(GfxDevice& device);
void RecreateAllVBOs(GfxDevice& device);

// Fills the built-in vectors of fixed-function light `index` (0-7) from a
// light record and the built-in view matrix.
void StoreVertexLightParams(GfxDevice& device, int index, const GfxVertexLight& light);

// The matrix the API receives for a projection: unchanged with GL texture
// origin; else the second row negated when flipped and depth mapped to [0, 1].
Matrix4x4f GetProjectionForDeviceDepth(const Matrix4x4f& matrix, bool openGLTextureOrigin, bool projectionFlipped);

// The chunk topology code of a primitive type.
int DynamicVBOTopologyForPrimitive(int primitiveType);
