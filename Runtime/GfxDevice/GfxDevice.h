#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/SkinMeshRecord.h"
#include "Runtime/Graphics/Image/TextureFormat.h"
#include "Runtime/GfxDevice/VBO.h"

class GpuProgram;
class GpuProgramCreateStatus;
class GpuProgramParameters;
class GPUSkinningInfo;
struct PassStageProgram;
namespace Teolin
{
class PropertySheet;
}

// One property of a renderer's per-draw block (16 bytes): the property's
// name id, its kind (1 vector, 4 matrix), for a texture its dimension (0:
// not a texture), a vector's own column count, and where its value starts
// among the block's floats (a texture's value is its TextureID).
struct MaterialPropertyEntry
{
    int32_t nameIndex = -1;
    uint8_t kind = 0;
    uint8_t isTexture = 0;
    uint8_t columns = 0;
    uint8_t padding = 0;
    int32_t valueOffset = 0;
    int32_t reserved = 0;
};
static_assert(sizeof(MaterialPropertyEntry) == 16, "property entries are 16 bytes");

// The properties a renderer sets for its next draw over the material's, as
// the device keeps them.
struct DevicePropertyBlock
{
    std::vector<MaterialPropertyEntry> entries;
    std::vector<float> values;
};

// The fixed-function texture stages of a pass, as a device built them.
struct TextureCombinersHandle
{
    void* object = nullptr;
    bool IsValid() const { return object != nullptr; }
};

// The programs of a pass bound on the render thread: per stage the program,
// its parameters and its prepared values buffer (null: no program).
// What a compute dispatch reads and writes, at most kMaxComputeBuffers of
// each kind: textures with their bind points, built-in samplers, input
// buffers with theirs, and output buffers with a second value (a counter or
// a texture) each.
struct ComputeResourceBindings
{
    int textureCount = 0;
    intptr_t textures[kMaxComputeBuffers] = {};
    int32_t textureBindPoints[kMaxComputeBuffers] = {};
    int samplerCount = 0;
    int32_t samplers[kMaxComputeBuffers] = {};
    int inputCount = 0;
    intptr_t inputBuffers[kMaxComputeBuffers] = {};
    int32_t inputBindPoints[kMaxComputeBuffers] = {};
    int outputCount = 0;
    intptr_t outputBuffers[kMaxComputeBuffers] = {};
    intptr_t outputSecondValues[kMaxComputeBuffers] = {};
    int32_t outputBindPoints[kMaxComputeBuffers] = {};
};

struct GpuShaderPrograms
{
    GpuProgram* programs[6] = {};
    const GpuProgramParameters* params[6] = {};
    const uint8_t* values[6] = {};
    // For a device that is not threadable: the pass's stages, from which it
    // picks each layout for its fog mode and writes the values itself.
    const PassStageProgram* stages[6] = {};
};

// A recorded piece of device calls that can be played again: kept by the
// shader passes per material pass. Playing may hold a reference past the
// owner's Release.
class GfxDisplayList : public ThreadSharedObject
{
public:
    virtual void Call() = 0;
};

// How a shader sub-program is destroyed and freed. The shader code owns the
// type and installs the deleter; a device's DestroySubProgram runs it, so a
// sub-program handed to a device is gone afterwards.
typedef void (*SubProgramDeleter)(void* subProgram);
void SetSubProgramDeleter(SubProgramDeleter deleter);
// Runs the installed deleter; null is ignored.
void DeleteSubProgram(void* subProgram);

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
    // The object CreateRasterState gives for the description, kept only
    // while holders count it (HeldRasterState) once the frame it was asked
    // for ends; for a caller whose descriptions may never repeat (a pass
    // whose offset a script animates). A device that keeps every object
    // answers CreateRasterState.
    virtual DeviceRasterState* CreateHeldRasterState(const GfxRasterState& state) { return CreateRasterState(state); }
    virtual void SetBlendState(const DeviceBlendState* state, float alphaRef) = 0;
    virtual void SetRasterState(const DeviceRasterState* state) = 0;
    virtual void SetDepthState(const DeviceDepthState* state) = 0;
    virtual void SetStencilState(const DeviceStencilState* state, int stencilRef) = 0;
    // The recording forms, whose values are shader properties resolved when a
    // display list plays: only a recording client has them.
    virtual void RecordSetBlendState(const DeviceBlendState* state, int alphaRefProperty, const Teolin::PropertySheet* props);
    virtual void RecordSetMaterial(const int colorProperties[4], int shininessProperty, const Teolin::PropertySheet* props);
    virtual void RecordSetColor(int colorProperty, const Teolin::PropertySheet* props);
    virtual void RecordSetFog(int fogMode, int colorProperty, int densityProperty, const Teolin::PropertySheet* props);
    virtual void SetLinearToSRGBWrite(bool enable) = 0;
    virtual bool GetLinearToSRGBWrite() const = 0;
    virtual void SetInvertCulling(bool invert) = 0;
    virtual void SetWireframe(bool wireframe) = 0;
    virtual bool GetWireframe() const = 0;

    // Matrices and fixed-function lighting.
    virtual void SetWorldMatrixAndType(const Matrix4x4f& matrix, int transformType);
    virtual void SetWorldMatrix(const Matrix4x4f& matrix) = 0;
    virtual void SetViewMatrix(const Matrix4x4f& matrix) = 0;
    virtual void SetProjectionMatrix(const Matrix4x4f& matrix) = 0;
    virtual const Matrix4x4f& GetWorldMatrix() const = 0;
    virtual const Matrix4x4f& GetViewMatrix() const = 0;
    virtual const Matrix4x4f& GetProjectionMatrix() const = 0;
    virtual void GetWorldViewMatrix(Matrix4x4f& out) const = 0;
    // The projection as the API receives it.
    virtual const Matrix4x4f& GetDeviceProjectionMatrix() const = 0;
    virtual void SetInverseScale(float invScale);
    virtual void SetNormalizationAndWinding(int normalization, bool oddNegativeScale) = 0;
    virtual void SetViewport(const GfxIntRect& rect) = 0;
    virtual GfxIntRect GetViewport() const = 0;
    virtual void SetScissorRect(const GfxIntRect& rect) = 0;
    virtual void DisableScissor() = 0;
    virtual bool IsScissorEnabled() const = 0;
    virtual GfxIntRect GetScissorRect() const = 0;
    virtual void SetFFLighting(bool on, bool separateSpecular, int colorMaterial) = 0;
    virtual void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                             const float emissive[4], float shininess) = 0;
    virtual void SetColor(const float color[4]) = 0;
    virtual void DisableLights(int startLight) = 0;
    virtual void SetLight(int light, const GfxVertexLight& data) = 0;
    virtual void SetAmbient(const float ambient[4]) = 0;
    virtual void SetFog(const GfxFogParams& fog) { m_FogParams = fog; }
    virtual void DisableFog() = 0;

    // Textures and programs.
    // texEnvs: the pass's fixed-function texture stage records.
    virtual TextureCombinersHandle CreateTextureCombiners(int count, const void* texEnvs, const Teolin::PropertySheet* props,
                                                          bool hasVertexColor, bool usesLighting) = 0;
    virtual void DeleteTextureCombiners(TextureCombinersHandle& combiners) = 0;
    virtual void SetTextureCombiners(TextureCombinersHandle combiners, const Teolin::PropertySheet* props) = 0;
    // A mip bias of +infinity leaves the bias as it is.
    virtual void SetTexture(int shaderType, int unit, int samplerUnit, TextureID texture, int dimension, float mipBias) = 0;
    virtual void SetTextureParams(TextureID texture, int dimension, int filter, int wrap, int anisoLevel, bool hasMipMaps,
                                  bool sRGB) = 0;
    virtual void SetTextureTransform(int unit, int dimension, int texGen, bool identity, const float matrix[16]) = 0;
    virtual void SetTextureName(TextureID texture, const char* name) = 0;
    virtual GpuProgram* CreateGpuProgram(const char* source, GpuProgramCreateStatus& status);
    virtual void SetShadersMainThread(const GpuShaderPrograms& programs, const Teolin::PropertySheet* props) = 0;
    virtual bool IsShaderActive(int shaderType) const = 0;
    // Destroys the sub-program and frees it (null is ignored).
    virtual void DestroySubProgram(void* subProgram) = 0;
    virtual void DestroyGpuProgram(GpuProgram* program);
    virtual void RegisterConstantBuffer(int name, int size, void* data) {}
    // Kept for the next draw, which applies them to its program and empties
    // them (devices without that step only keep them).
    virtual void SetMaterialProperties(const DevicePropertyBlock& block);
    const DevicePropertyBlock& GetMaterialProperties() const { return m_MaterialProperties; }
    // Where a caller builds the block it hands to SetMaterialProperties: it
    // keeps its storage from draw to draw, so a steady frame's blocks take
    // no heap memory.
    DevicePropertyBlock& GetPropertyBlockScratch() { return m_PropertyBlockScratch; }

    // Buffers, skinning and batching.
    virtual VBO* CreateVBO() = 0;
    virtual void DeleteVBO(VBO* vbo) = 0;
    virtual DynamicVBO& GetDynamicVBO() = 0;
    virtual void BeginSkinning(int maxSkinCount);
    virtual bool SkinMesh(const SkinMeshRecord& skin, VBO* destination);
    virtual void EndSkinning();
    // A batched mesh or sprite is left out with one logged error when its counts pass the batch's room
    // or it has counts without data; in a dynamic batch also when its vertices lie past its vertex data
    // or an index names a vertex outside its own (firstVertex to firstVertex + vertexCount for meshes,
    // from 0 for sprites). The rest of the batch is as it would be without it. A part or an end outside
    // a batch draws nothing.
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
    // 20-byte sprite vertices (position, uv0) written in the open batch's
    // channel layout with the packed tint in every vertex, transformed by the
    // matrix; the indices are offset by the vertices written so far.
    virtual void DynamicBatchSprite(const Matrix4x4f& matrix, const uint8_t* spriteVertices, uint32_t vertexCount,
                                    const uint16_t* indices, uint32_t indexCount, uint32_t packedColor);
    virtual void AddBatchingStats(int batchedTris, int batchedVerts, int batchedCalls);
    // GPU skinning: only devices that skin on the GPU give an info.
    virtual GPUSkinningInfo* CreateGPUSkinningInfo() = 0;
    virtual void DeleteGPUSkinningInfo(GPUSkinningInfo* info) = 0;
    virtual void SkinOnGPU(GPUSkinningInfo* info, bool lastThisFrame) = 0;
    virtual void UpdateSkinSourceData(GPUSkinningInfo* info, const void* vertices, const void* influences, bool dirty) = 0;
    virtual void UpdateSkinBonePoses(GPUSkinningInfo* info, int boneCount, const Matrix4x4f* poses) = 0;

    // Render surfaces.
    virtual RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int width, int height, int samples,
                                                         int depth, int dimension, int format, uint32_t flags) = 0;
    virtual RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                         int dimension, int depthFormat, uint32_t flags) = 0;
    virtual void DestroyRenderSurface(RenderSurfaceHandle& surface) = 0;
    virtual void SetRenderTargets(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth, int mipLevel,
                                  int cubeFace) = 0;
    virtual void SetRenderTargetsWithFlags(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                                           int mipLevel, int cubeFace, uint32_t flags)
    {
        SetRenderTargets(count, colors, depth, mipLevel, cubeFace);
    }
    virtual void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) = 0;
    virtual void DiscardContents(RenderSurfaceHandle& surface) = 0;
    virtual void IgnoreNextResolveOnActiveTargets() {}
    virtual void IgnoreNextResolveOnSurface(RenderSurfaceHandle) {}
    virtual void ResolveDepthIntoTexture(RenderSurfaceHandle, RenderSurfaceHandle) {}
    virtual RenderSurfaceHandle GetActiveRenderColorSurface(int index) const = 0;
    virtual RenderSurfaceHandle GetActiveRenderDepthSurface() const = 0;
    virtual bool IsRenderTargetSizeSupported(int width, int height, int format, int depthFormat) const;
    virtual void SetSurfaceHints(RenderSurfaceHandle surface, int hint, int value) = 0;

    // Textures ids.
    virtual TextureID CreateTextureID();
    virtual void FreeTextureID(TextureID) {}
    virtual uint64_t TranslateNativeTexture(uint64_t nativeTexture) { return nativeTexture; }
    virtual void RegisterNativeTexture(TextureID texture, uint64_t nativeTexture);
    virtual uint32_t GetNativeTextureName(TextureID texture);
    // The device's own texture record for a native texture that has no
    // TextureID (the Metal device's entry, holding the texture with zero
    // sampler settings); null on devices that keep none. Not entered in the
    // texture table; the caller gives it back through the release.
    virtual void* WrapNativeTexture(void* /*nativeTexture*/) { return nullptr; }
    virtual void ReleaseWrappedNativeTexture(void* /*wrapped*/) {}
    // Levels lie back to back from the largest; the first skippedMipLevels are
    // not stored. Colour space 1 or 2 marks sRGB data (the texture's own colour
    // space in a linear project, else 0).
    virtual void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int dataSize, int width,
                                 int height, TextureFormat format, int mipCount, uint32_t uploadFlags,
                                 int skippedMipLevels, int lightmapFormat, int colorSpace) = 0;
    virtual void UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x, int y,
                                        int width, int height, TextureFormat format, int colorSpace) = 0;
    virtual void UploadTextureCube(TextureID texture, const uint8_t* data, int dataSize, int faceDataSize, int size,
                                   TextureFormat format, int mipCount, int colorSpace) = 0;
    virtual void UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height, int depth,
                                 TextureFormat format, int mipCount) = 0;
    virtual void DeleteTexture(TextureID texture) = 0;
    // Nothing in the engine calls these two.
    virtual void SyncQueryPair(int& first, int& second) { first = 1; second = 1; }
    virtual void SendDataRegion(const void*, int) {}

    // Frames.
    virtual bool PresentsAfterEndFrame() const { return true; }
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    virtual void PresentToScreen() = 0;
    virtual void PresentFrame(const void* presentRegion) { PresentToScreen(); }
    virtual bool IsValidState() = 0;
    // Whether a frame can be rendered now (false while the device is lost).
    virtual bool CanBeginFrame() const { return true; }
    virtual bool RecoverFromInvalidState() { return true; }
    virtual void NotifyBackend() {}
    virtual void FinishRendering() = 0;
    // Waits until the render thread has passed the fence; at once without one.
    virtual void WaitForFence(uint32_t) {}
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
    virtual bool CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba) = 0;
    virtual bool ReadbackImage(void* image, int x, int y, int width, int height, int destX, int destY) = 0;
    virtual void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                                       int height) = 0;
    virtual void BeforeDrawCall(bool immediateMode) = 0;
    virtual void DrawCallHook() {}
    virtual bool IsPositionRequiredForTexGen(int unit) const = 0;
    virtual bool IsNormalRequiredForTexGen(int unit) const = 0;
    virtual bool IsPositionRequiredForTexGenAnyUnit() const = 0;
    virtual bool IsNormalRequiredForTexGenAnyUnit() const = 0;
    virtual void ForwardedHook(int, const void*) {}

    // Statistics.
    virtual void ResetFrameStats() { m_Stats.ClearCounters(); }
    virtual void BeginFrameStats() { m_Stats.BeginTimer(); }
    virtual void EndFrameStats() { m_Stats.EndFrameTimer(); }
    virtual const GfxDeviceStats& GetFrameStats();
    virtual GfxDeviceStats& SynchronizeStats();
    virtual void StatsHook() {}

    // Miscellaneous.
    virtual int GetCurrentTargetWidth() const { return 0; }
    virtual int GetCurrentTargetHeight() const { return 0; }
    virtual int GetDefaultRenderTextureFormat() const { return 0; }
    virtual int GetDefaultHDRRenderTextureFormat() const { return 2; }
    virtual void ReservedQueryA() {}
    virtual void ReservedQueryB() {}
    virtual void ResetDeviceObjects() = 0;
    // Display lists: only a device client records them. BeginRecording is
    // false elsewhere; EndRecording gives the list when every recorded call
    // can be played again (false and null otherwise, the calls having taken
    // effect once all the same).
    virtual bool BeginRecording() { return false; }
    virtual bool EndRecording(GfxDisplayList** outList)
    {
        if (outList != nullptr)
            *outList = nullptr;
        return false;
    }
    // A call whose values cannot be replayed was recorded: the list is not kept.
    virtual void MarkRecordingUncacheable() {}
    virtual void* GetNativeDevice() { return nullptr; }
    virtual void* GetNativeTexture(TextureID) { return nullptr; }
    // The registered render-plugin callbacks with the event id, each between
    // BeforePluginRendering and AfterPluginRendering.
    virtual void RunPluginRenderCallbacks(int eventID);
    virtual int CreateBufferID();
    virtual void FreeBufferID(int) {}
    // Compute and stream output: no device here has them. Programs and
    // constant buffers are opaque handles (0 for none): the device's own, or
    // the device client's records around them.
    virtual void WriteBufferData(int, const void*, int) {}
    virtual void ReadBufferData(int, void*, int) {}
    virtual void CopyBufferCounter(int, int, int) {}
    virtual void BindOutputTexture(int, TextureID) {}
    virtual void BindOutputBuffer(int, int) {}
    virtual void ClearOutputBindings() {}
    virtual ComputeProgramHandle CreateComputeProgram(const uint8_t*, size_t) { return 0; }
    virtual void DestroyComputeProgram(ComputeProgramHandle&) {}
    // At most kMaxComputeBuffers buffers a call.
    virtual void CreateComputeConstantBuffers(int, const uint32_t*, ComputeBufferHandle*) {}
    virtual void DestroyComputeConstantBuffers(int, const ComputeBufferHandle*) {}
    virtual void CreateBuffer(int, int, int, uint32_t) {}
    virtual void DestroyBuffer(int) {}
    // count buffers with the dirty mask, the data block, and each buffer's
    // size, offset into the block and bind point.
    virtual void UpdateComputeConstantBuffers(int, const ComputeBufferHandle*, uint32_t, const void*, size_t,
                                              const uint32_t*, const uint32_t*, const int*)
    {
    }
    virtual void UpdateComputeResources(const ComputeResourceBindings&) {}
    virtual void DispatchComputeProgram(ComputeProgramHandle, int, int, int) {}
    virtual void DrawWithoutGeometry(int, int, int) {}
    virtual void DrawWithoutGeometryIndirect(int, int, int) {}
    virtual void SetStereoTarget(int) {}
    virtual int ReservedQueryC() { return 0; }
    virtual int SetDisplayTarget(int) { return 0; }

    // Not virtual: the bound of a static batch.
    int GetMaxStaticBatchIndices() const { return kMaxStaticBatchIndices; }

    int GetRenderer() const { return m_Renderer; }
    // True while a display list is being recorded: pass values then go to
    // the Record forms unresolved.
    bool IsRecordingDisplayList() const { return m_IsRecording; }
    bool IsProjectionFlipped() const { return m_ProjectionFlipped; }
    bool IsInsideFrame() const { return m_InsideFrame; }
    bool IsThreadable() const { return m_IsThreadable; }
    bool UsesOpenGLTextureCoords() const { return m_UsesOpenGLTextureCoords; }
    bool UsesHalfTexelOffset() const { return m_UsesHalfTexelOffset; }
    // Whether screen rectangles need flipping only while the projection is
    // flipped (devices whose back buffer has the bottom-left origin).
    bool FlipsRectsOnlyWithFlippedProjection() const { return m_FlipRectsOnlyWithFlippedProjection; }
    // The render texture bound as colour target 0; null for the back buffer.
    void* GetActiveRenderTexture() const { return m_ActiveRenderTextures[0]; }
    int GetIntegerSetting() const { return m_IntegerSetting; }
    BuiltinShaderParams& GetBuiltinParamValues() { return m_BuiltinParamValues; }
    const GfxFogParams& GetFogParams() const { return m_FogParams; }
    GfxDeviceStats& GetStats() { return m_Stats; }
    RenderSurfaceHandle GetBackBufferColorSurface() const { return m_BackBufferColor; }
    RenderSurfaceHandle GetBackBufferDepthSurface() const { return m_BackBufferDepth; }
    void SetBackBufferColorSurface(RenderSurfaceHandle handle) { m_BackBufferColor = handle; }
    void SetBackBufferDepthSurface(RenderSurfaceHandle handle) { m_BackBufferDepth = handle; }
    // The render textures that are the current targets (recorded by the
    // render-texture code; null entries for the back buffer).
    void* GetActiveRenderTexture(int index) const
    {
        return index >= 0 && index < 4 ? m_ActiveRenderTextures[index] : nullptr;
    }
    int GetActiveRenderTargetCount() const { return m_ActiveRenderTargetCount; }
    void SetActiveRenderTextures(void* const* textures, int count)
    {
        for (int i = 0; i < 4; ++i)
            m_ActiveRenderTextures[i] = textures != nullptr && i < count ? textures[i] : nullptr;
        m_ActiveRenderTargetCount = count;
    }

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
    bool m_FlipRectsOnlyWithFlippedProjection = false;
    int m_IntegerSetting = 0;
    int m_BackBufferDepthFormat = 0;
    RenderSurfaceHandle m_BackBufferColor = nullptr;
    RenderSurfaceHandle m_BackBufferDepth = nullptr;
    ListHead<VBO>* m_VBOList;
    DevicePropertyBlock m_MaterialProperties;
    DevicePropertyBlock m_PropertyBlockScratch;
};

// The class between GfxDevice and the devices that a render worker can
// drive: shaders are bound from already-resolved data on the device's thread.
class GfxThreadableDevice : public GfxDevice
{
public:
    GfxThreadableDevice() { m_IsThreadable = true; }

    // Refused: passes go through the render-thread form.
    void SetShadersMainThread(const GpuShaderPrograms& programs, const Teolin::PropertySheet* props) final;

    virtual void InitializeOnThread(bool onRenderThread) {}
    virtual bool IsCombinerSupported(uint32_t combiner) const = 0;
    // The stages of combiners with their textures already resolved:
    // bindingRecords holds one 88-byte texture binding record per stage
    // (up to the texture-unit limit), colors one constant colour per stage.
    virtual void ApplyPassTexturesThreadable(TextureCombinersHandle combiners, const uint8_t* bindingRecords,
                                             const Vector4f* colors) = 0;
    virtual void SetShadersRenderThread(const GpuShaderPrograms& programs) = 0;
    // Rewrites a program with the fog code of a fog mode; false when it cannot.
    virtual bool PatchFogIntoProgram(GpuProgram& program, int fogMode) { return false; }
    // The same on a GLSL device: the fog variant's uniforms are gathered into
    // params (the pass's list for that mode); returns the fog mode in use, 0
    // when the variant cannot be made.
    virtual int PatchFogIntoProgram(GpuProgram& program, int fogMode, GpuProgramParameters& params,
                                    ChannelAssigns& channels)
    {
        return 0;
    }
    virtual int AttachNativeTexture(TextureID texture, void* nativeObject) { return 0; }
};

// Binds one texture environment (an 88-byte binding record) on the backend
// device: its texture, and for units 0-7 its texture transform.
void ApplyTexEnv(int unit, int samplerUnit, const uint8_t* bindingRecord);

// What ReloadGraphicsResources runs, installed by the subsystems that own
// the resources (null: nothing for that bit).
struct GraphicsResourceReloaders
{
    void (*reloadTextures)() = nullptr;        // bit 2
    void (*reloadShaders)() = nullptr;         // bit 1
    void (*releaseRenderTextures)() = nullptr; // bit 0
};
void SetGraphicsResourceReloaders(const GraphicsResourceReloaders& reloaders);
void ReloadGraphicsResources(uint32_t flags);

// Render-plugin callbacks in registration order (the shell's plugin list).
typedef void (*PluginRenderCallback)(int eventID);
void RegisterPluginRenderCallback(PluginRenderCallback callback);
void ClearPluginRenderCallbacks();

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
