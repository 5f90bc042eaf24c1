#pragma once
// The Metal graphics device (renderer 16): one command buffer per frame,
// render passes opened lazily, immutable state objects cached by their
// descriptions, a per-draw fog record in a small ring, fixed-function state
// kept for the program generator, and geometry and constants in the buffer
// rings of MetalBuffers.h. Main thread only, but CompleteFrameNumber.
#include <map>
#include <memory>
#include <vector>
#include <sparsehash/dense_hash_map>
#include "Runtime/Core/Math.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/MetalDeviceHooks.h"
#include "Runtime/GfxDevice/RasterStatePool.h"
#include "Runtime/GfxDevice/metal/MetalBuffers.h"
#include "Runtime/GfxDevice/metal/MetalFrames.h"
#include "Runtime/GfxDevice/metal/MetalVertexLayouts.h"

class GfxDeviceMetal;
struct GraphicsCapabilities;

// The 16-byte slots of the texture entries, in pages of 4 KiB on the
// GfxDevice memory label: 255 slots, the next page, the first free slot and
// the free count. A page's free slots are listed through their first byte.
// Pages stay until FreeAllPages (the process's shutdown). Main thread only.
class MetalTextureEntryPool
{
public:
    enum { kPageBytes = 4096, kSlotsPerPage = 255, kSlotBytes = 16 };
    ~MetalTextureEntryPool() { FreeAllPages(); }
    void* Allocate();
    // A slot of this pool (null is ignored).
    void Free(void* slot);
    void FreeAllPages();
    size_t PageCount() const;
    size_t FreeSlotCount() const;
    // The pool made by the start-up callback (made on first use before it).
    static MetalTextureEntryPool& Instance();

private:
    struct Page
    {
        uint8_t slots[kSlotsPerPage][kSlotBytes];
        Page* next;
        uint8_t firstFree;
        uint8_t freeCount;
    };
    static_assert(sizeof(Page) <= kPageBytes, "a page fits 4 KiB");
    static void* TakeFrom(Page& page);
    Page* m_Pages = nullptr;
    Page* m_LastAllocated = nullptr;
    Page* m_LastFreed = nullptr;
};

class GpuProgramMetal;
struct FixedFunctionStateMetal;

// The render pipeline a draw needs, compared bytewise (zeroed before
// filling): programs, vertex layout, blend state, attachment formats, the
// fog variant, samples, depth writes and whether a stencil is attached.
struct MetalPipelineKey
{
    const GpuProgramMetal* vertexProgram;
    const GpuProgramMetal* fragmentProgram;
    const MetalVertexLayoutEntry* vertexLayout;
    const DeviceBlendState* blendState;
    uint64_t colorFormats[4];
    uint64_t depthFormat;
    uint64_t stencilFormat;
    int32_t fogMode;
    int32_t sampleCount;
    uint8_t depthWrite;
    uint8_t stencilPresent;
    uint8_t padding[6];
};
static_assert(sizeof(MetalPipelineKey) == 96, "pipeline keys are 96 bytes");

struct MetalDepthStencilKey
{
    const DeviceDepthState* depthState;
    const DeviceStencilState* stencilState;
    uint8_t projectionFlipped;
    uint8_t padding[7];
};
static_assert(sizeof(MetalDepthStencilKey) == 24, "depth-stencil keys are 24 bytes");

// The 76-byte immediate-mode vertex.
struct MetalImmediateVertex
{
    float position[3];
    float normal[3];
    uint8_t color[4];
    float texCoords[4][3];
};
static_assert(sizeof(MetalImmediateVertex) == 76, "immediate vertices are 76 bytes");

struct MetalTextureStage
{
    Matrix4x4f matrix;
    float constantColor[4] = {-1.0F, -1.0F, -1.0F, -1.0F};
    int32_t colorCombiner = -1;
    int32_t alphaCombiner = -1;
    uint8_t dimension = 0;
    uint8_t texGen = 255;
    bool identity = true;
    bool projective = false;
    bool needsPosition = false;
    bool needsNormal = false;
    MetalTextureStage() { matrix.MakeIdentity(); }
};

class GfxDeviceMetal : public GfxThreadableDevice
{
public:
    enum
    {
        kFogBufferBytes = 32768,
        kFogRecordBytes = 32,
        kImmediateFlushVertices = 2043,
        kMaxTextureStages = 8,
        kTextureUnitsPerStage = 32,
        kVertexRingBytes = 1048576,
        kIndexRingBytes = 65536,
    };

    explicit GfxDeviceMetal(MTLDevice* device);
    ~GfxDeviceMetal() override;
    // The device when it is a Metal one.
    static GfxDeviceMetal* FromDevice(GfxDevice* device);

    void InvalidateState() override;
    void Clear(uint32_t clearFlags, const ColorRGBA& color, float depth, int stencil) override;
    void SetProjectionFlipped(bool flipped) override;
    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    DeviceRasterState* CreateHeldRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state, float alphaRef) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetLinearToSRGBWrite(bool) override {}
    bool GetLinearToSRGBWrite() const override { return false; }
    void SetInvertCulling(bool invert) override;
    void SetWireframe(bool wireframe) override;
    bool GetWireframe() const override { return m_Wireframe; }

    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    const Matrix4x4f& GetWorldMatrix() const override { return m_World; }
    const Matrix4x4f& GetViewMatrix() const override { return m_View; }
    const Matrix4x4f& GetProjectionMatrix() const override { return m_Projection; }
    void GetWorldViewMatrix(Matrix4x4f& out) const override;
    const Matrix4x4f& GetDeviceProjectionMatrix() const override { return m_DeviceProjection; }
    void SetNormalizationAndWinding(int normalization, bool oddNegativeScale) override;
    void SetInverseScale(float invScale) override;
    void SetViewport(const GfxIntRect& rect) override;
    GfxIntRect GetViewport() const override { return m_Viewport; }
    void SetScissorRect(const GfxIntRect& rect) override;
    void DisableScissor() override { ResetMetalScissor(); }
    bool IsScissorEnabled() const override { return false; }
    GfxIntRect GetScissorRect() const override { return m_Scissor; }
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
    void SetTextureParams(TextureID texture, int dimension, int filter, int wrap, int anisotropy, bool hasMipMaps,
                          bool) override;
    void SetTextureTransform(int unit, int dimension, int texGen, bool identity, const float matrix[16]) override;
    void SetTextureName(TextureID texture, const char* name) override;
    bool IsShaderActive(int shaderType) const override;
    void DestroySubProgram(void* subProgram) override;
    bool IsCombinerSupported(uint32_t) const override { return true; }
    void ApplyPassTexturesThreadable(TextureCombinersHandle combiners, const uint8_t* bindingRecords,
                                     const Vector4f* colors) override;
    void SetShadersRenderThread(const GpuShaderPrograms& programs) override;

    VBO* CreateVBO() override;
    void DeleteVBO(VBO* vbo) override;
    DynamicVBO& GetDynamicVBO() override;
    GPUSkinningInfo* CreateGPUSkinningInfo() override { return nullptr; }
    void DeleteGPUSkinningInfo(GPUSkinningInfo*) override {}
    void SkinOnGPU(GPUSkinningInfo*, bool) override {}
    void UpdateSkinSourceData(GPUSkinningInfo*, const void*, const void*, bool) override {}
    void UpdateSkinBonePoses(GPUSkinningInfo*, int, const Matrix4x4f*) override {}

    RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int depth,
                                                 int dimension, int format, uint32_t flags) override;
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int width, int height, int samples, int dimension,
                                                 int depthFormat, uint32_t flags) override;
    void DestroyRenderSurface(RenderSurfaceHandle& surface) override;
    void SetRenderTargets(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth, int mipLevel,
                          int cubeFace) override;
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void DiscardContents(RenderSurfaceHandle& surface) override;
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) const override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() const override;
    void SetSurfaceHints(RenderSurfaceHandle, int, int) override {}

    void RegisterNativeTexture(TextureID texture, uint64_t nativeTexture) override;
    void* WrapNativeTexture(void* nativeTexture) override;
    void ReleaseWrappedNativeTexture(void* wrapped) override;
    // The texture a wrapped entry holds (null for null).
    static MTLTexture* WrappedTexture(const void* wrapped);
    int AttachNativeTexture(TextureID texture, void* nativeObject) override;
    void UnregisterNativeTexture(TextureID texture);
    void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int dataSize, int width, int height,
                         TextureFormat format, int mipCount, uint32_t uploadFlags, int skippedMipLevels,
                         int lightmapFormat, int colorSpace) override;
    // Data shorter than the rectangle is refused with a logged error.
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x, int y,
                                int width, int height, TextureFormat format, int colorSpace) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, int dataSize, int faceDataSize, int size,
                           TextureFormat format, int mipCount, int colorSpace) override;
    void UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height, int depth,
                         TextureFormat format, int mipCount) override;
    void DeleteTexture(TextureID texture) override;

    void BeginFrame() override;
    void EndFrame() override;
    void PresentToScreen() override;
    bool IsValidState() override { return true; }
    void FinishRendering() override {}

    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateTexCoord(int unit, float x, float y, float z) override;
    void ImmediateBegin(int primitiveType) override;
    void ImmediateEnd() override;
    // Read the rectangle (origin bottom left) of the back buffer as RGBA32
    // rows, and of the current colour target into a PixelImage at (destX,
    // destY), bottom row first. Both stall until the frame so far completed
    // and go on in a new command buffer.
    bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba) override;
    bool ReadbackImage(void* image, int left, int bottom, int width, int height, int destX, int destY) override;
    // The rectangle of colour target 0 (origin bottom left) into the
    // surface's texture at (0, 0); nothing without an open pass.
    void GrabIntoRenderTexture(RenderSurfaceHandle surface, RenderSurfaceHandle depth, int x, int y, int width,
                               int height) override;
    void BeforeDrawCall(bool immediateMode) override;
    bool IsPositionRequiredForTexGen(int unit) const override;
    bool IsNormalRequiredForTexGen(int unit) const override;
    bool IsPositionRequiredForTexGenAnyUnit() const override;
    bool IsNormalRequiredForTexGenAnyUnit() const override;
    int GetCurrentTargetWidth() const override;
    int GetCurrentTargetHeight() const override;
    void ResetDeviceObjects() override {}
    void* GetNativeDevice() override;
    void* GetNativeTexture(TextureID texture) override;

    // Frames.
    void BeginFrameNumber(int32_t frameNumber);
    // Any thread (the completion handler).
    void CompleteFrameNumber(int32_t frameNumber);
    // Called before anything is written into the frame rings. Once the shell
    // took the frame's command buffer, the GPU may read the frame's rings
    // until the frame completes: what is drawn before the next frame starts
    // (a blit between frames, the engine's way, after BeginFrame) goes into
    // the next frame's rings, chosen as a frame start chooses them, and that
    // frame goes on in them.
    void EnsureFrameRingsOpen()
    {
        if (GetMetalFrameState().frameTaken)
            OpenNextFrameRings();
    }

    // Used by the buffers, layouts and the draw state.
    void SetVertexBufferCached(MTLBuffer* buffer, uint64_t offset, int slot);
    void BindDefaultColorBuffer();
    // The draw-state step of every draw: pipeline and depth-stencil state,
    // raster settings, fog buffer and the per-draw built-in values; false
    // skips the draw (no layout, or no pipeline could be made).
    bool ApplyDrawState(const MetalVertexLayoutEntry* layout, const ChannelAssigns& channels, bool immediateMode);
    bool ApplyMetalDrawState(const MetalVertexLayoutEntry& layout, const ChannelAssigns& channels, bool immediateMode)
    {
        return ApplyDrawState(&layout, channels, immediateMode);
    }
    MTLRenderPipelineState* GetPipelineState(const MetalPipelineKey& key);
    MTLDepthStencilState* GetDepthStencilState(const MetalDepthStencilKey& key);
    // The key of the pipeline the current state and programs need.
    void BuildPipelineKey(MetalPipelineKey& key, const MetalVertexLayoutEntry* layout) const;
    void BuildFixedFunctionState(FixedFunctionStateMetal& key, const ChannelAssigns& channels) const;
    // Replaces both current programs by the generated pair of the state.
    void SelectFixedFunctionPrograms(const ChannelAssigns& channels);
    size_t PipelineStateCount() const { return m_Pipelines.size(); }
    size_t DepthStencilStateCount() const { return m_DepthStencilStates.size(); }
    size_t RasterStateCount() const { return m_RasterStates.Count(); }
    size_t SamplerStateCount() const { return m_Samplers.size(); }
    bool UsesFixedFunctionPrograms() const { return m_FixedFunctionActive; }
    MetalVertexLayoutCache& GetVertexLayoutCache() { return m_VertexLayouts; }
    MetalConstantBufferRing& GetConstantBuffers() { return m_ConstantBuffers; }
    uint32_t TexGenPositionMask() const { return m_TexGenPositionMask; }
    uint32_t TexGenNormalMask() const { return m_TexGenNormalMask; }
    // Flags of the immediate layout: position, normal and colour (when given)
    // and the default colour (when not).
    int ImmediateLayoutFlags() const;

    // Read by the draw state and by tests.
    const DeviceBlendState* CurrentBlendState() const { return m_BlendState; }
    const DeviceRasterState* CurrentRasterState() const { return m_RasterState; }
    const DeviceDepthState* CurrentDepthState() const { return m_DepthState; }
    const DeviceStencilState* CurrentStencilState() const { return m_StencilState; }
    int StencilReference() const { return m_StencilRef; }
    bool IsRasterDirty() const { return m_RasterDirty; }
    bool IsDepthStencilDirty() const { return m_DepthStencilDirty; }
    void ClearDirtyFlags() { m_RasterDirty = m_DepthStencilDirty = false; }
    const MetalTextureStage& TextureStage(int stage) const { return m_TextureStages[stage]; }
    int ActiveTextureStages() const { return m_ActiveTextureStages; }
    const float* MaterialAmbient() const { return m_MaterialAmbient; }
    const float* MaterialDiffuse() const { return m_MaterialDiffuse; }
    const float* MaterialSpecular() const { return m_MaterialSpecular; }
    const float* MaterialEmission() const { return m_MaterialEmission; }
    float MaterialShininess() const { return m_MaterialShininess; }
    int EnabledLights() const { return m_EnabledLights; }
    int LightType(int light) const { return m_LightTypes[light]; }
    bool LightingEnabled() const { return m_Lighting; }
    bool SeparateSpecular() const { return m_SeparateSpecular; }
    int ColorMaterial() const { return m_ColorMaterial; }
    int Normalization() const { return m_Normalization; }
    bool FrontFaceClockwise() const { return m_Winding; }
    bool InvertCulling() const { return m_InvertCulling; }
    MTLBuffer* FogBuffer() const { return m_FogBuffer; }
    uint64_t FogOffset() const { return m_FogOffset; }
    MTLBuffer* DefaultColorBuffer() const { return m_DefaultColorBuffer; }
    const ChannelAssigns& CurrentChannels() const { return m_Channels; }
    GpuProgram* StageProgram(int stage) const { return m_Programs[stage]; }
    const GpuProgramParameters* StageParameters(int stage) const { return m_Parameters[stage]; }
    size_t ImmediateVertexCount() const { return m_ImmediateVertices.size(); }
    const MetalImmediateVertex& CurrentImmediateVertex() const { return m_ImmediateCurrent; }
    int32_t CurrentFrameNumber() const { return m_FrameNumber; }
    MTLTexture* TextureFor(TextureID texture) const;
    // The sampler settings of a texture entry: 8 bytes (zero word, filter,
    // wrap, anisotropy, flags); 0 without an entry.
    uint64_t SamplerKeyFor(TextureID texture) const;
    MTLSamplerState* SamplerFor(uint64_t samplerKey);
    size_t TextureEntryCount() const { return m_Textures.size(); }
    // Releases every texture and returns its entry to the pool (the
    // destructor, and the pool's shutdown while the device still lives).
    void ReleaseTextures();
    // Binds the 4 x 4 BGRA8Unorm stand-in texture (made once, contents
    // undefined) to the id with filter 1, wrap 1, anisotropy 1 and no mip
    // maps: what a camera texture shows before its first frame.
    void RegisterPlaceholderTexture(TextureID texture);
    // The texture last bound to a (stage, unit); all bits set when none.
    uint32_t BoundTexture(int stage, int unit) const { return m_BoundTextures[stage][unit]; }

private:
    void OpenNextFrameRings();
    void MarkProjectionDirty()
    {
        m_ProjectionDirty = true;
        m_BuiltinsDirty = true;
    }
    void WriteBuiltinMatrices(int stage, const GpuProgramParameters& params);
    void ReleaseStateCaches();
    bool NoVertexProgram() const { return m_Programs[kShaderVertex] == nullptr || m_FixedFunctionActive; }
    bool BindTexture(int stage, int unit, int samplerUnit, TextureID texture);
    struct TextureEntry
    {
        MTLTexture* texture = nullptr; // held
        uint32_t zero = 0;
        uint8_t filter = 0;
        uint8_t wrap = 0;
        uint8_t anisotropy = 0;
        uint8_t flags = 0;
    };
    static_assert(sizeof(TextureEntry) == MetalTextureEntryPool::kSlotBytes, "an entry is one pool slot");
    TextureEntry* FindTexture(TextureID texture);
    // Holds the texture under the id (the old one released; settings kept).
    void RegisterTexture(TextureID texture, MTLTexture* native);
    void ForgetTexture(TextureID texture);
    friend void RegisterMetalTexture(TextureID texture, MTLTexture* native);
    friend void UnregisterMetalTexture(TextureID texture);
    MTLTexture* TextureForUpload(TextureID texture, const MTLTextureDescriptor& descriptor, int64_t trackedBytes);

    MetalConstantBufferRing m_ConstantBuffers;
    GpuProgram* m_Programs[kShaderTypeCount] = {};
    const GpuProgramParameters* m_Parameters[kShaderTypeCount] = {};
    GpuProgram* m_QueryPrograms[kShaderTypeCount] = {};

    const DeviceBlendState* m_BlendState = nullptr;
    const DeviceRasterState* m_RasterState = nullptr;
    const DeviceDepthState* m_DepthState = nullptr;
    const DeviceStencilState* m_StencilState = nullptr;
    bool m_RasterDirty = true;
    bool m_DepthStencilDirty = true;
    int32_t m_StencilRef = -1;

    MTLBuffer* m_BoundVertexBuffers[4] = {};
    int64_t m_BoundVertexOffsets[4] = {-1, -1, -1, -1};
    uint32_t m_BoundTextures[kShaderTypeCount][kTextureUnitsPerStage];

    struct BytesLess
    {
        template <typename T>
        bool operator()(const T& a, const T& b) const;
    };
    std::map<GfxBlendState, std::unique_ptr<DeviceBlendState>, BytesLess> m_BlendStates;
    std::map<GfxDepthState, std::unique_ptr<DeviceDepthState>, BytesLess> m_DepthStates;
    std::map<GfxStencilState, std::unique_ptr<DeviceStencilState>, BytesLess> m_StencilStates;
    // Raster states, whose biases a script may animate, also come held and
    // go at a frame's end once nothing holds them. The encoder is handed
    // their values while a draw is encoded and no command refers to the
    // object afterwards, so a frame still in flight does not need it.
    RasterStatePool m_RasterStates;

    MetalVertexLayoutCache m_VertexLayouts;
    GfxIntRect m_Viewport;
    GfxIntRect m_Scissor;
    std::unique_ptr<DynamicMetalVBO> m_DynamicVBO;

    std::vector<MetalImmediateVertex> m_ImmediateVertices;
    MetalImmediateVertex m_ImmediateCurrent{};
    int32_t m_ImmediateMode = 0;
    bool m_ImmediateColorGiven = false;
    ChannelAssigns m_ImmediateChannels;
    ChannelAssigns m_Channels;

    MTLBuffer* m_DefaultColorBuffer = nullptr;
    MTLBuffer* m_FogBuffer = nullptr;
    uint64_t m_FogOffset = 0;
    float m_LastFog[8] = {-1, -1, -1, -1, -1, -1, -1, -1};

    int32_t m_FrameNumber = 0;
    int32_t m_AnnouncedFrame = 0;
    bool m_AnnouncedAny = false;
    // The frame the rings serve: the shell's frame, or the next one when work
    // drawn between frames opened its rings early.
    int32_t m_RingFrame = 0;
    bool m_RingsOpenedEarly = false;

    int32_t m_Normalization = -1;
    bool m_Winding = false;
    bool m_InvertCulling = false;
    bool m_Wireframe = false;

    MetalTextureStage m_TextureStages[kMaxTextureStages];
    int32_t m_ActiveTextureStages = 0;
    uint32_t m_TexGenPositionMask = 0;
    uint32_t m_TexGenNormalMask = 0;

    float m_MaterialAmbient[4] = {};
    float m_MaterialDiffuse[4] = {};
    float m_MaterialSpecular[4] = {};
    float m_MaterialEmission[4] = {};
    float m_MaterialShininess = 0.0F;
    int32_t m_LightTypes[8] = {};
    int32_t m_EnabledLights = 0;
    int32_t m_ColorMaterial = 0;
    bool m_Lighting = false;
    bool m_SeparateSpecular = false;

    Matrix4x4f m_World, m_View, m_Projection, m_DeviceProjection, m_ViewProjection;
    mutable Matrix4x4f m_WorldView;
    mutable bool m_WorldDirty = true;
    mutable bool m_ViewDirty = true;
    bool m_ProjectionDirty = true;

    // Textures by id (held): the device's own and the registered ones.
    // Slots of MetalTextureEntryPool by texture id: looked up at every bind.
    // Empty and deleted keys are ids the id counter never reaches.
    google::dense_hash_map<uint32_t, TextureEntry*> m_Textures;
    MTLTexture* m_PlaceholderTexture = nullptr; // held

    // State objects made once per distinct key (failures cached as null).
    std::map<MetalPipelineKey, MTLRenderPipelineState*, BytesLess> m_Pipelines;
    std::map<MetalDepthStencilKey, MTLDepthStencilState*, BytesLess> m_DepthStencilStates;
    std::map<uint64_t, MTLSamplerState*> m_Samplers;
    MTLRenderPipelineState* m_LastPipeline = nullptr;
    // Held, so that a new encoder never shares the address of the last one.
    MTLRenderCommandEncoder* m_LastEncoder = nullptr;
    bool m_ColorFromChannel = false;
    bool m_FixedFunctionActive = false;
    // The per-draw built-in values in the block are current while nothing
    // they follow changed and the block is a copy of the one they were
    // written into.
    bool m_BuiltinsDirty = true;
    uint32_t m_BuiltinsLayout = 0xFFFFFFFFu;
    // The block a recorded draw reads is copied forward before anything is
    // written into it again; it stays bound while draws change nothing.
    bool m_BlockInUse = false;
    uint32_t m_BlockInUseLayout = 0xFFFFFFFFu;
    const MTLBuffer* m_BoundBlockBuffer = nullptr;
    uint32_t m_BoundBlockOffset = 0;
    uint32_t m_BoundBlockLayout = 0xFFFFFFFFu;
    MTLRenderCommandEncoder* m_BoundBlockEncoder = nullptr; // held
    // The pass's own values of the block, kept from before the first draw
    // of the layout that has per-draw overrides; the draw after one with
    // overrides starts again from them.
    std::vector<uint8_t> m_PassBlockValues;
    uint32_t m_PassBlockLayout = 0xFFFFFFFFu;
    bool m_RestorePassBlock = false;
};

// The placeholder of GfxDeviceMetal::RegisterPlaceholderTexture on the
// backend device (nothing without a Metal one).
void RegisterPlaceholderMetalTexture(TextureID texture);
// The texture table of the backend Metal device (the engine's id map alone
// without one). Register replaces the texture of an entry the id has (its
// sampler settings kept), else enters the texture with zero settings;
// Unregister releases the entry's texture and erases the id (nothing when
// absent). Invalid ids are ignored.
void RegisterMetalTexture(TextureID texture, MTLTexture* native);
void UnregisterMetalTexture(TextureID texture);
// The id under which a texture the shell owns is registered: the surface's
// own, else a new one when a texture is given (kept by the surface); an
// invalid id when there is neither.
TextureID WrapMetalDrawableTexture(MetalRenderSurface* surface, MTLTexture* texture);

// Fills the capabilities record for the Metal device ("Initializing Metal
// device caps\n" first).
void InitMetalCapabilities(GraphicsCapabilities& caps, MTLDevice* device);
// The factory of renderer 16: null without the shell's Metal device.
GfxDevice* CreateGfxDeviceMetal(int flag);
void RegisterGfxDeviceMetal();
