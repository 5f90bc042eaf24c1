#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>
#include "Runtime/Core/Threads.h"
#include "Runtime/GfxDevice/GPUSkinningInfo.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"

class GfxDeviceWorker;
class ThreadedDynamicVBO;

// The client's state objects: what the caller asked for and, once the
// render thread made it, the real device's object.
struct ClientBlendState : DeviceBlendState
{
    const DeviceBlendState* real = nullptr;
};
struct ClientDepthState : DeviceDepthState
{
    const DeviceDepthState* real = nullptr;
};
struct ClientStencilState : DeviceStencilState
{
    const DeviceStencilState* real = nullptr;
};
// A raster record counts the holds of passes (HeldRasterState) on the
// client's thread over one hold the client keeps for itself, so that a
// pass letting go never frees it; the recorded lists that name it count in
// listHolds, which the thread that drops a list's last reference changes.
// One asked for held (heldReal) has a real object the worker holds and lets
// go of when the client releases the record.
struct ClientRasterState : DeviceRasterState
{
    DeviceRasterState* real = nullptr;
    bool heldReal = false;
    std::atomic<uint32_t> listHolds{0};
};
// The client's end of a held record reaches the worker as the record's
// create command with this bit set in the record's address (records are
// aligned past it), after every command that names the record.
enum : uint64_t
{
    kClientRasterStateReleased = 1
};
// The client's texture combiners: the real device's and the stages they
// were made from.
struct ClientTextureCombiners
{
    TextureCombinersHandle real;
    std::vector<uint8_t> stages;
    int count = 0;
};
// The client's render surface: what engine code reads of a surface, and
// the real device's surface once made (null: the real back buffer of the
// same kind).
struct ClientRenderSurface : RenderSurfaceBase
{
    RenderSurfaceHandle real = nullptr;
};
// The real surface a client record stands for (null for null).
inline RenderSurfaceHandle GfxClientRealSurface(RenderSurfaceHandle record)
{
    return record != nullptr ? static_cast<ClientRenderSurface*>(record)->real : nullptr;
}
// The client's GPU skinning state: the real device's state, asked and set on
// the calling thread, and the destination as the caller gave it (a client
// buffer; the real state gets the real buffer when it skins).
class ClientGPUSkinningInfo : public GPUSkinningInfo
{
public:
    explicit ClientGPUSkinningInfo(GPUSkinningInfo* real) : m_Real(real) {}
    GPUSkinningInfo* GetReal() const { return m_Real; }

    int GetVertexCount() const override { return m_Real->GetVertexCount(); }
    uint32_t GetChannelMask() const override { return m_Real->GetChannelMask(); }
    int GetStride() const override { return m_Real->GetStride(); }
    VBO* GetDestVBO() const override { return m_DestVBO; }
    int GetBonesPerVertex() const override { return m_Real->GetBonesPerVertex(); }
    void SetVertexCount(int count) override { m_Real->SetVertexCount(count); }
    void SetChannelMask(uint32_t mask) override { m_Real->SetChannelMask(mask); }
    void SetStride(int stride) override { m_Real->SetStride(stride); }
    void SetDestVBO(VBO* vbo) override { m_DestVBO = vbo; }
    void SetBonesPerVertex(int bones) override { m_Real->SetBonesPerVertex(bones); }
    // The device operations carry this work.
    void UpdateSourceData(const void*, const void*, bool) override {}
    void UpdateSourceBones(int, const Matrix4x4f*) override {}
    void SkinMesh(bool) override {}

private:
    GPUSkinningInfo* m_Real;
};
// The client's compute program and constant buffer: the real device's
// handle, filled by whichever thread made it.
struct ClientComputeProgram
{
    ComputeProgramHandle real = 0;
};
struct ClientComputeConstantBuffer
{
    uint32_t size = 0;
    ComputeBufferHandle real = 0;
};
class GfxCommandWriter;

// Stands in front of one real device and is the device engine code talks
// to. Threaded, it turns calls into commands of its stream, which a render
// worker replays on the real device on its own thread; not threaded, it
// calls the real device at once. The client owns the real device.
//
// The operations the stream does not carry yet reach the real device on the
// calling thread while the client holds the device (it takes the context
// from the worker and hands it back), so they stay correct, only slower.
class GfxDeviceClient : public GfxDevice
{
public:
    // bufferSize 0: the default ring of 8 MiB.
    GfxDeviceClient(GfxThreadableDevice* realDevice, bool threaded, uint32_t bufferSize);
    // Without real device and render worker: the stream is read by a
    // consumer outside the client (the operations that need the real device
    // log an error and do nothing).
    explicit GfxDeviceClient(uint32_t bufferSize);
    bool HasRealDevice() const { return m_Real != nullptr; }
    ~GfxDeviceClient() override;

    // Stops the worker (the calling thread then holds the context) and hands
    // the real device back to the caller; the client must only be destroyed
    // afterwards.
    GfxThreadableDevice* DetachRealDevice();

    bool IsThreaded() const { return m_Threaded; }
    GfxThreadableDevice& GetRealDevice() const { return *m_Real; }
    const GfxDeviceWorker* GetWorker() const { return m_Worker.get(); }
    CommandStreamBuffer& GetCommandStream() { return m_Stream; }
    // Reads the capability values through the read-back command (a worker,
    // or a reader of the stream standing in for one, answers).
    void ReadCapabilities(std::vector<uint8_t>& out);

    // Display lists. Recording does not nest: a second BeginRecording while
    // one records is refused (logged).
    bool BeginRecording() override;
    bool EndRecording(GfxDisplayList** outList) override;
    void MarkRecordingUncacheable() override { m_Current->uncacheable = true; }
    // Plays a list: into the current stream while commands are written
    // (the worker plays it), else at once on this thread.
    void PlayDisplayList(ThreadedDisplayList& list);
    // What a played list leaves behind.
    void SetFogModeOff() { m_FogParams.mode = 0; }
    void SetFogMirror(const GfxFogParams& fog) { m_FogParams = fog; }
    void SetStageFlags(const uint8_t flags[6]);
    bool IsSerializing() const { return m_Serializing; }
    // The writers of the current stream and of the ring (the client's
    // buffers write through them).
    GfxCommandWriter& GetWriter() { return *m_Writer; }
    GfxCommandWriter& GetRingWriter() { return *m_RingWriter; }
    const DisplayListRecordingContext& GetCurrentContext() const { return *m_Current; }

    void InvalidateState() override;
    void BeforePluginRendering() override;
    void AfterPluginRendering() override;
    void StoreIntegerSetting(int value) override;
    void Clear(uint32_t clearFlags, const ColorRGBA& color, float depth, int stencil) override;
    void SetProjectionFlipped(bool flipped) override;
    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    DeviceRasterState* CreateHeldRasterState(const GfxRasterState& state) override;
    // The raster records the client has (tests: the bound of a pass whose
    // offset is animated).
    size_t RasterStateRecordCount() const { return m_RasterStates.size(); }
    void SetBlendState(const DeviceBlendState* state, float alphaRef) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void RecordSetBlendState(const DeviceBlendState* state, int alphaRefProperty, const Teolin::PropertySheet* props) override;
    void RecordSetMaterial(const int colorProperties[4], int shininessProperty, const Teolin::PropertySheet* props) override;
    void RecordSetColor(int colorProperty, const Teolin::PropertySheet* props) override;
    void RecordSetFog(int fogMode, int colorProperty, int densityProperty, const Teolin::PropertySheet* props) override;
    void SetLinearToSRGBWrite(bool enable) override;
    bool GetLinearToSRGBWrite() const override { return m_SRGBWrite; }
    void SetInvertCulling(bool invert) override;
    void SetWireframe(bool wireframe) override;
    bool GetWireframe() const override { return m_Wireframe; }

    void SetWorldMatrixAndType(const Matrix4x4f& matrix, int transformType) override;
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    const Matrix4x4f& GetWorldMatrix() const override { return m_WorldMatrix; }
    const Matrix4x4f& GetViewMatrix() const override { return m_ViewMatrix; }
    const Matrix4x4f& GetProjectionMatrix() const override { return m_ProjectionMatrix; }
    void GetWorldViewMatrix(Matrix4x4f& out) const override;
    const Matrix4x4f& GetDeviceProjectionMatrix() const override { return m_DeviceProjectionMatrix; }
    void SetInverseScale(float invScale) override;
    void SetNormalizationAndWinding(int normalization, bool oddNegativeScale) override;
    void SetViewport(const GfxIntRect& rect) override;
    GfxIntRect GetViewport() const override { return m_Viewport; }
    void SetScissorRect(const GfxIntRect& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_ScissorEnabled; }
    GfxIntRect GetScissorRect() const override { return m_ScissorRect; }
    void SetFFLighting(bool on, bool separateSpecular, int colorMaterial) override;
    void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4], const float emissive[4],
                     float shininess) override;
    void SetColor(const float color[4]) override;
    void DisableLights(int startLight) override;
    void SetLight(int light, const GfxVertexLight& data) override;
    void SetAmbient(const float ambient[4]) override;
    void SetFog(const GfxFogParams& fog) override;
    void DisableFog() override;

    TextureCombinersHandle CreateTextureCombiners(int count, const void* texEnvs, const Teolin::PropertySheet* props,
                                                  bool hasVertexColor, bool usesLighting) override;
    void DeleteTextureCombiners(TextureCombinersHandle& combiners) override;
    void SetTextureCombiners(TextureCombinersHandle combiners, const Teolin::PropertySheet* props) override;
    void SetTexture(int shaderType, int unit, int samplerUnit, TextureID texture, int dimension, float mipBias) override;
    void SetTextureParams(TextureID texture, int dimension, int filter, int wrap, int anisoLevel, bool hasMipMaps,
                          bool sRGB) override;
    void SetTextureTransform(int unit, int dimension, int texGen, bool identity, const float matrix[16]) override;
    void SetTextureName(TextureID texture, const char* name) override;
    GpuProgram* CreateGpuProgram(const char* source, GpuProgramCreateStatus& status) override;
    void SetShadersMainThread(const GpuShaderPrograms& programs, const Teolin::PropertySheet* props) override;
    bool IsShaderActive(int shaderType) const override;
    void DestroySubProgram(void* subProgram) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void RegisterConstantBuffer(int name, int size, void* data) override;
    void SetMaterialProperties(const DevicePropertyBlock& block) override;

    VBO* CreateVBO() override;
    void DeleteVBO(VBO* vbo) override;
    DynamicVBO& GetDynamicVBO() override;
    void BeginSkinning(int maxSkinCount) override;
    bool SkinMesh(const SkinMeshRecord& skin, VBO* destination) override;
    void EndSkinning() override;
    void BeginStaticBatching(const ChannelAssigns& channels, int primitiveType) override;
    void StaticBatchMesh(uint32_t firstVertex, uint32_t vertexCount, const uint16_t* indices, uint32_t firstIndexByte,
                         uint32_t indexCount) override;
    void EndStaticBatching(VBO& vbo, const Matrix4x4f& matrix, int transformType) override;
    void BeginDynamicBatching(const ChannelAssigns& channels, uint32_t channelMask, uint32_t maxVertices,
                              uint32_t maxIndices, int primitiveType) override;
    void DynamicBatchMesh(const VertexBufferData& vertices, uint32_t firstVertex, uint32_t vertexCount,
                          const uint16_t* indices, uint32_t firstIndexByte, uint32_t indexCount) override;
    void EndDynamicBatching(int transformType) override;
    void DynamicBatchSprite(const Matrix4x4f& matrix, const uint8_t* vertices, uint32_t vertexCount, uint32_t stride,
                            const uint16_t* indices, uint32_t indexCount) override;
    void DynamicBatchSprite(const Matrix4x4f& matrix, const uint8_t* spriteVertices, uint32_t vertexCount,
                            const uint16_t* indices, uint32_t indexCount, uint32_t packedColor) override;
    void AddBatchingStats(int batchedTris, int batchedVerts, int batchedCalls) override;
    GPUSkinningInfo* CreateGPUSkinningInfo() override;
    void DeleteGPUSkinningInfo(GPUSkinningInfo* info) override;
    void SkinOnGPU(GPUSkinningInfo* info, bool lastThisFrame) override;
    void UpdateSkinSourceData(GPUSkinningInfo* info, const void* vertices, const void* influences, bool dirty) override;
    void UpdateSkinBonePoses(GPUSkinningInfo* info, int boneCount, const Matrix4x4f* poses) override;

    RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int depth,
                                                 int dimension, int format, uint32_t flags) override;
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int width, int height, int samples, int dimension,
                                                 int depthFormat, uint32_t flags) override;
    void DestroyRenderSurface(RenderSurfaceHandle& surface) override;
    void SetRenderTargets(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth, int mipLevel,
                          int cubeFace) override;
    void SetRenderTargetsWithFlags(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth, int mipLevel,
                                   int cubeFace, uint32_t flags) override;
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void DiscardContents(RenderSurfaceHandle& surface) override;
    void IgnoreNextResolveOnActiveTargets() override;
    void IgnoreNextResolveOnSurface(RenderSurfaceHandle surface) override;
    void ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth) override;
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) const override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() const override;
    bool IsRenderTargetSizeSupported(int width, int height, int format, int depthFormat) const override;
    void SetSurfaceHints(RenderSurfaceHandle surface, int hint, int value) override;

    TextureID CreateTextureID() override;
    void FreeTextureID(TextureID texture) override;
    uint64_t TranslateNativeTexture(uint64_t nativeTexture) override;
    void RegisterNativeTexture(TextureID texture, uint64_t nativeTexture) override;
    void* WrapNativeTexture(void* nativeTexture) override;
    void ReleaseWrappedNativeTexture(void* wrapped) override;
    uint32_t GetNativeTextureName(TextureID texture) override;
    void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int dataSize, int width, int height,
                         TextureFormat format, int mipCount, uint32_t uploadFlags, int skippedMipLevels,
                         int lightmapFormat, int colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x, int y,
                                int width, int height, TextureFormat format, int colorSpace) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, int dataSize, int faceDataSize, int size,
                           TextureFormat format, int mipCount, int colorSpace) override;
    void UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height, int depth,
                         TextureFormat format, int mipCount) override;
    void DeleteTexture(TextureID texture) override;
    void SyncQueryPair(int& first, int& second) override;
    void SendDataRegion(const void* data, int size) override;

    bool PresentsAfterEndFrame() const override;
    void BeginFrame() override;
    void EndFrame() override;
    void PresentToScreen() override;
    void PresentFrame(const void* presentRegion) override;
    bool IsValidState() override;
    bool CanBeginFrame() const override;
    bool RecoverFromInvalidState() override;
    void NotifyBackend() override;
    void FinishRendering() override;
    void WaitForFence(uint32_t fence) override;
    uint32_t InsertCPUFence() override;
    uint32_t GetNextCPUFence() override { return m_IssuedFences + 1; }
    void WaitOnCPUFence(uint32_t fence) override;
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;

    void ImmediateShape(int shape, float x, float y, float z, float size) override;
    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateTexCoord(int unit, float x, float y, float z) override;
    void ImmediateBegin(int primitiveType) override;
    void ImmediateEnd() override;
    bool CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba) override;
    bool ReadbackImage(void* image, int x, int y, int width, int height, int destX, int destY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                               int height) override;
    void BeforeDrawCall(bool immediateMode) override;
    void DrawCallHook() override;
    bool IsPositionRequiredForTexGen(int unit) const override;
    bool IsNormalRequiredForTexGen(int unit) const override;
    bool IsPositionRequiredForTexGenAnyUnit() const override;
    bool IsNormalRequiredForTexGenAnyUnit() const override;
    void ForwardedHook(int kind, const void* data) override;

    void ResetFrameStats() override;
    void BeginFrameStats() override;
    void EndFrameStats() override;
    const GfxDeviceStats& GetFrameStats() override;
    GfxDeviceStats& SynchronizeStats() override;
    void StatsHook() override;

    int GetCurrentTargetWidth() const override;
    int GetCurrentTargetHeight() const override;
    int GetDefaultRenderTextureFormat() const override;
    int GetDefaultHDRRenderTextureFormat() const override;
    void ResetDeviceObjects() override;
    void* GetNativeDevice() override;
    void* GetNativeTexture(TextureID texture) override;
    void RunPluginRenderCallbacks(int eventID) override;
    int CreateBufferID() override;
    void FreeBufferID(int id) override;

    // Compute and stream output, on the render thread when threaded.
    void WriteBufferData(int id, const void* data, int size) override;
    void ReadBufferData(int id, void* destination, int size) override;
    void CopyBufferCounter(int source, int destination, int offset) override;
    void BindOutputTexture(int index, TextureID texture) override;
    void BindOutputBuffer(int index, int id) override;
    void ClearOutputBindings() override;
    ComputeProgramHandle CreateComputeProgram(const uint8_t* code, size_t size) override;
    void DestroyComputeProgram(ComputeProgramHandle& program) override;
    void CreateComputeConstantBuffers(int count, const uint32_t* sizes, ComputeBufferHandle* handles) override;
    void DestroyComputeConstantBuffers(int count, const ComputeBufferHandle* handles) override;
    void CreateBuffer(int id, int count, int stride, uint32_t flags) override;
    void DestroyBuffer(int id) override;
    void UpdateComputeConstantBuffers(int count, const ComputeBufferHandle* buffers, uint32_t dirtyMask,
                                      const void* data, size_t dataSize, const uint32_t* sizes,
                                      const uint32_t* offsets, const int* bindPoints) override;
    void UpdateComputeResources(const ComputeResourceBindings& bindings) override;
    void DispatchComputeProgram(ComputeProgramHandle program, int x, int y, int z) override;
    void DrawWithoutGeometry(int primitiveType, int vertexCount, int instanceCount) override;
    void DrawWithoutGeometryIndirect(int primitiveType, int bufferId, int offset) override;
    void SetStereoTarget(int eye) override;
    int SetDisplayTarget(int displayIndex) override;

private:
    // Holds the real device on the calling thread for one direct call.
    class DirectScope
    {
    public:
        DirectScope(const GfxDeviceClient& client, bool changesState = true);
        ~DirectScope();
        DirectScope(const DirectScope&) = delete;
        DirectScope& operator=(const DirectScope&) = delete;

    private:
        GfxDeviceClient& m_Client;
        bool m_Holds;
    };

    // Publishes the ring and waits for the worker's one reply to a
    // synchronous command (always on the ring, also while recording).
    void SubmitAndWait();
    // A call not carried by the stream ran at once while a list records: the
    // list cannot be kept.
    void NoteDirectCallWhileRecording();
    // Prepares a pass stage's layout for fog mode fog on the real device
    // (threaded: on the render thread, waiting for it).
    void PatchFogIntoProgram(const PassStageProgram& stage, GpuProgramParameters& layout, int fog);
    void WriteShaderValues(const GpuProgramParameters& layout, const Teolin::PropertySheet* props, uint32_t bytes);
    void WriteOtherUpload(uint32_t command, TextureID texture, const uint8_t* data, int dataSize,
                          const int32_t (&values)[7]);
    void PatchTextureStages(const ClientTextureCombiners& record, const uint8_t* bindings, const Vector4f* colors,
                            const struct TextureStageSources& sources);
    // The value of a property for a record form, and its patch when it does
    // not come from the material's own sheet.
    void RecordFloatValue(int property, const Teolin::PropertySheet* props, uint8_t* out);
    void RecordVectorValue(int property, const Teolin::PropertySheet* props, uint8_t* out);
    void WriteMatrix(uint32_t command, const Matrix4x4f& matrix);
    void WriteRect(uint32_t command, const GfxIntRect& rect);
    void WriteVector3(uint32_t command, float x, float y, float z);
    void UpdateDeviceProjection();
    Matrix4x4f* BuiltinViewProjection();
    void StopWorker();
    template <class Record, class Desc, class MakeReal>
    Record* InternState(std::deque<Record>& records, const Desc& desc, uint32_t command, MakeReal makeReal);
    ClientRasterState* InternRasterState(const GfxRasterState& desc, bool held);
    void ReleaseUnheldRasterStates();
    void LetGoOfRealRasterStates();
    void CheckTargetDimensions(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth);
    // The active targets, then the command or the real call with the real
    // surfaces (the real back buffer for a null record or handle).
    void SetTargets(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth, int mipLevel,
                    int cubeFace, const uint32_t* flags);
    void WriteSurfaceCommand(uint32_t command, RenderSurfaceHandle surface);
    // A sprite of a dynamic batch with copies of its vertices and indices
    // (stride 0: the tinted form with its colour).
    void WriteBatchSprite(const Matrix4x4f& matrix, const uint8_t* vertices, uint32_t vertexCount, uint32_t stride,
                          const uint16_t* indices, uint32_t indexCount, uint32_t packedColor);
    // GPU skinning goes to the worker while commands are written and no
    // list records (a recording calls the real state at once).
    bool WritesSkinningCommands() const { return m_Serializing && m_RecordingDepth == 0; }
    // The render worker holds the context: synchronous calls go through the
    // ring and wait for its reply.
    bool WorkerHoldsDevice() const { return m_Worker != nullptr && m_OwnershipDepth == 0; }
    // The texture-generation masks (bit i: unit i), kept for the queries.
    void UpdateTexGenMasks(int unit, int mode);
    // From the first units bindings of a combiner use; units at and above
    // count are cleared.
    void UpdateCombinerTexGenMasks(const uint8_t* bindings, int count, int units);

    // The two back-buffer records installed, and the targets at the back buffer.
    bool CanMakeTextureCombiners(int count, const void* texEnvs, const Teolin::PropertySheet* props) const;
    void TakeBackBufferSize();
    void InstallBackBufferRecords();

    GfxThreadableDevice* m_Real;
    bool m_Threaded;
    // The stream's positions are written by both threads: kept off the
    // cache lines of the client's own fields.
    alignas(64) CommandStreamBuffer m_Stream;
    // Writes into the current stream: the ring, or the recording.
    std::unique_ptr<GfxCommandWriter> m_Writer;
    // Writes into the ring alone: ownership, synchronous and shutdown commands.
    std::unique_ptr<GfxCommandWriter> m_RingWriter;
    std::unique_ptr<GfxDeviceWorker> m_Worker;
    // The streaming buffer of a threaded client.
    std::unique_ptr<ThreadedDynamicVBO> m_DynamicVBO;
    // Plays lists on the calling thread when no commands are written.
    std::unique_ptr<GfxDeviceWorker> m_DirectPlayer;
    // Commands are written (threaded and the worker holds the device, or
    // recording) rather than called on the real device.
    bool m_Serializing = false;
    // The open dynamic batch's chunk as the device counts it (indices of
    // quads as triangles; zero when none is open or it cannot be reserved):
    // a mesh or sprite past it is refused before its geometry is copied.
    uint32_t m_BatchMaxVertices = 0;
    uint32_t m_BatchMaxIndices = 0;
    bool m_BatchQuads = false;
    int m_RecordingDepth = 0;
    // 0 for the ring (its stream unused: the ring is m_Stream), 1 records.
    DisplayListRecordingContext m_Contexts[2];
    DisplayListRecordingContext* m_Current = &m_Contexts[0];
    int m_OwnershipDepth = 0;
    uint32_t m_IssuedFences = 0;
    // Stable addresses: the stream carries pointers to the records.
    std::deque<ClientBlendState> m_BlendStates;
    std::deque<ClientDepthState> m_DepthStates;
    std::deque<ClientStencilState> m_StencilStates;
    // Raster records come and go (one a value of an animated offset): each
    // on its own, at an address that stays while it lives.
    std::vector<std::unique_ptr<ClientRasterState>> m_RasterStates;
    // The back-buffer records (installed as the client's back-buffer
    // surfaces) and the active targets, all client records.
    ClientRenderSurface m_BackColorRecord;
    ClientRenderSurface m_BackDepthRecord;
    RenderSurfaceHandle m_ActiveColors[4] = {};
    RenderSurfaceHandle m_ActiveDepth = nullptr;
    uint32_t m_TexGenPositionMask = 0;
    uint32_t m_TexGenNormalMask = 0;
    int32_t m_PresentCount = 0;
    bool m_PresentPending = false;
    // The ring writer's stall total when the frame's statistics began.
    double m_WriterStallAtFrameStart = 0.0;
    alignas(64) Matrix4x4f m_WorldMatrix;
    Matrix4x4f m_ViewMatrix;
    Matrix4x4f m_ProjectionMatrix;
    Matrix4x4f m_DeviceProjectionMatrix;
    GfxIntRect m_Viewport;
    GfxIntRect m_ScissorRect;
    bool m_ScissorEnabled = false;
    bool m_Wireframe = false;
    bool m_SRGBWrite = false;
};
