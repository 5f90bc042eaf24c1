/*
 * Defines a device that works with no graphics API, along with the static and streaming buffers it
 * hands out. State that can be asked for later is stored, while many other overrides are empty or
 * give a fixed answer. Draws go from a buffer to the statistics of the active device, and the
 * buffers keep their last draw or chunk so that it can be read back. The device owns its state
 * objects and combiners, but only points at render surfaces.
 */
#pragma once
#include <set>
#include <cstdint>
#include <vector>
#include "Runtime/GfxDevice/BufferedVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RasterStatePool.h"

// A VBO that keeps its vertex (packed) and index data in memory and draws
// nothing but the statistics.
class NullVBO : public BufferedVBO
{
public:
    void UpdateVertexData(const VertexBufferData& buffer) override;
    void UpdateIndexData(const IndexBufferData& buffer) override;
    void DrawVBO(const ChannelAssigns& channels, uint32_t firstIndexByte, uint32_t indexCount, int topology,
                 uint32_t firstVertex, uint32_t vertexCount) override;
    void DrawCustomIndexed(const ChannelAssigns& channels, const uint16_t* indices, uint32_t indexCount, int topology,
                           int vertexRangeBegin, int vertexRangeEnd, int vertexCount) override;
    // The data lives in ordinary memory, which no device reset can take away.
    bool IsVertexBufferLost() const override { return false; }

    // Covers both kinds of draw. Each draw replaces the list, so only the latest can be read.
    const std::vector<uint16_t>& GetLastDrawnIndices() const { return m_LastDrawnIndices; }
    int GetLastTopology() const { return m_LastTopology; }

private:
    // What DrawVBO draws from; DrawCustomIndexed neither reads nor changes it.
    std::vector<uint16_t> m_Indices;
    std::vector<uint16_t> m_LastDrawnIndices;
    // Stays -1 until the first draw.
    int m_LastTopology = -1;
};

// A streaming buffer whose chunks live in memory; drawing a chunk only counts it.
class NullDynamicVBO : public DynamicVBO
{
public:
    // Must come before ReleaseChunk and DrawChunk. On false the out pointers are not set and there
    // is no chunk to fill.
    bool GetChunk(uint32_t channelMask, uint32_t maxVertices, uint32_t maxIndices, int topology, void** outVertices,
                  void** outIndices) override;
    void ReleaseChunk(uint32_t actualVertices, uint32_t actualIndices) override;
    void DrawChunk(const ChannelAssigns& channels) override;

    // Points into the scratch memory: a later GetChunk may overwrite it, or move it when a larger
    // chunk makes the vector grow.
    const uint8_t* GetChunkVertices() const { return m_VertexScratch.data(); }
    const uint16_t* GetChunkIndices() const { return m_IndexScratch.data(); }
    // Vertices stated at ReleaseChunk, not those reserved. Between a successful GetChunk and its
    // release this is still the count of the chunk before.
    uint32_t GetChunkVertexCount() const { return static_cast<uint32_t>(m_LastChunkVertices); }
    uint32_t GetChunkIndexCount() const { return static_cast<uint32_t>(m_LastChunkIndices); }
    // Worked out from the channel mask at each GetChunk, a refused one included.
    uint32_t GetChunkStride() const { return m_LastChunkStride; }
    int GetChunkTopology() const { return m_LastTopology; }
    // Vertex bytes the last GetChunk reserved.
    size_t GetReservedVertexBytes() const { return m_ReservedVertexBytes; }

private:
    // May be less than the scratch size, which stays at the largest chunk so far; 0 after a
    // refused chunk.
    size_t m_ReservedVertexBytes = 0;
    std::vector<uint8_t> m_VertexScratch;
    // Sized in indices, not bytes: a request for 300 makes 300 elements, or 600 bytes.
    std::vector<uint16_t> m_IndexScratch;
};

// The device of renderer 4: no graphics API. It keeps the state it is given
// and counts draws, so that engine code runs headless and tests can read
// what reached the device. It holds nothing tied to a thread, so it counts
// as threadable.
class NullGfxDevice : public GfxThreadableDevice
{
public:
    NullGfxDevice();
    ~NullGfxDevice() override;

    void InvalidateState() override {}
    void Clear(uint32_t, const ColorRGBA&, float, int) override {}
    // Equal descriptors give the same pointer, for depth and stencil states too. The device owns
    // these objects, so callers must not delete them.
    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    // Unlike the result of CreateRasterState, this one lasts only while it is held, or until a
    // sweep at the end of a frame.
    DeviceRasterState* CreateHeldRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState*, float) override {}
    // No current state is recorded, which is why EndFrame has none to give to the pool's sweep.
    void SetRasterState(const DeviceRasterState*) override {}
    void SetDepthState(const DeviceDepthState*) override {}
    void SetStencilState(const DeviceStencilState*, int) override {}
    void SetLinearToSRGBWrite(bool enable) override { m_LinearToSRGBWrite = enable; }
    bool GetLinearToSRGBWrite() const override { return m_LinearToSRGBWrite; }
    void SetInvertCulling(bool invert) override { m_InvertCulling = invert; }
    void SetWireframe(bool wireframe) override { m_Wireframe = wireframe; }
    bool GetWireframe() const override { return m_Wireframe; }

    // Only stored, whereas the view and projection setters also write the builtin shader
    // parameters.
    void SetWorldMatrix(const Matrix4x4f& matrix) override { m_World = matrix; }
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    const Matrix4x4f& GetWorldMatrix() const override { return m_World; }
    const Matrix4x4f& GetViewMatrix() const override { return m_View; }
    const Matrix4x4f& GetProjectionMatrix() const override { return m_Projection; }
    // Multiplied anew at each call, so it follows a change of either matrix without a cached
    // product to refresh.
    void GetWorldViewMatrix(Matrix4x4f& out) const override { out = m_View * m_World; }
    // The same matrix as GetProjectionMatrix: the flip for m_ProjectionFlipped reaches only the
    // builtin parameter.
    const Matrix4x4f& GetDeviceProjectionMatrix() const override { return m_Projection; }
    void SetNormalizationAndWinding(int normalization, bool oddNegativeScale) override;
    void SetViewport(const GfxIntRect& rect) override { m_Viewport = rect; }
    GfxIntRect GetViewport() const override { return m_Viewport; }
    // Setting a rectangle also turns the scissor on. DisableScissor leaves the rectangle in place,
    // so GetScissorRect still returns the last one set.
    void SetScissorRect(const GfxIntRect& rect) override
    {
        m_Scissor = rect;
        m_ScissorEnabled = true;
    }
    void DisableScissor() override { m_ScissorEnabled = false; }
    bool IsScissorEnabled() const override { return m_ScissorEnabled; }
    GfxIntRect GetScissorRect() const override { return m_Scissor; }
    void SetFFLighting(bool, bool, int) override {}
    void SetMaterial(const float[4], const float[4], const float[4], const float[4], float) override {}
    void SetColor(const float[4]) override {}
    void DisableLights(int) override {}
    void SetLight(int light, const GfxVertexLight& data) override;
    void SetAmbient(const float[4]) override {}
    void DisableFog() override;

    TextureCombinersHandle CreateTextureCombiners(int count, const void*, const Teolin::PropertySheet*, bool, bool) override;
    // Takes the handle by reference and clears its object, so the caller's own copy no longer
    // points to freed memory.
    void DeleteTextureCombiners(TextureCombinersHandle& combiners) override;
    void SetTextureCombiners(TextureCombinersHandle, const Teolin::PropertySheet*) override {}
    void SetTexture(int, int, int, TextureID, int, float) override {}
    void SetTextureParams(TextureID, int, int, int, int, bool, bool) override {}
    void SetTextureTransform(int, int, int, bool, const float[16]) override {}
    void SetTextureName(TextureID, const char*) override {}
    bool IsShaderActive(int) const override { return false; }
    // Sub-programs are objects in memory even when nothing runs them, so they still have to be
    // deleted.
    void DestroySubProgram(void* subProgram) override { DeleteSubProgram(subProgram); }
    bool IsCombinerSupported(uint32_t) const override { return true; }
    void ApplyPassTexturesThreadable(TextureCombinersHandle, const uint8_t*, const Vector4f*) override {}
    void SetShadersRenderThread(const GpuShaderPrograms&) override {}
    // No skinning info is ever made, which leaves the skinning methods below with nothing to work
    // on.
    GPUSkinningInfo* CreateGPUSkinningInfo() override { return nullptr; }
    void DeleteGPUSkinningInfo(GPUSkinningInfo*) override {}
    void SkinOnGPU(GPUSkinningInfo*, bool) override {}
    void UpdateSkinSourceData(GPUSkinningInfo*, const void*, const void*, bool) override {}
    void UpdateSkinBonePoses(GPUSkinningInfo*, int, const Matrix4x4f*) override {}
    RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int depth,
                                                 int dimension, int format, uint32_t flags) override;
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int width, int height, int samples, int dimension,
                                                 int depthFormat, uint32_t flags) override;
    // Empties any active slot that holds the surface, then sets the caller's handle to null.
    void DestroyRenderSurface(RenderSurfaceHandle& surface) override;
    void SetRenderTargets(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth, int mipLevel,
                          int cubeFace) override;
    void ResolveColorSurface(RenderSurfaceHandle, RenderSurfaceHandle) override {}
    void DiscardContents(RenderSurfaceHandle&) override {}
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) const override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() const override { return m_ActiveDepth; }
    void SetSurfaceHints(RenderSurfaceHandle, int, int) override {}
    VBO* CreateVBO() override;
    // Accepts null. Buffers from CreateVBO must be freed through this call, which unlinks them
    // first.
    void DeleteVBO(VBO* vbo) override;
    // One buffer serves the whole device, so a new chunk replaces the last one, whoever asked for
    // it.
    DynamicVBO& GetDynamicVBO() override { return m_DynamicVBO; }
    void UploadTexture2D(TextureID texture, int, const uint8_t*, int, int, int, TextureFormat, int, uint32_t, int, int, int) override;
    void UploadTextureSubData2D(TextureID, const uint8_t*, int, int, int, int, int, int, TextureFormat, int) override {}
    void UploadTextureCube(TextureID texture, const uint8_t*, int, int, int, TextureFormat, int, int) override;
    void UploadTexture3D(TextureID texture, const uint8_t*, int, int, int, int, TextureFormat, int) override;
    void DeleteTexture(TextureID texture) override;

    void BeginFrame() override { m_InsideFrame = true; }
    // Besides leaving the frame, this lets the pool free raster states that are neither pinned nor
    // held.
    void EndFrame() override;
    void PresentToScreen() override {}
    bool IsValidState() override { return true; }
    void FinishRendering() override {}

    void ImmediateVertex(float, float, float) override {}
    void ImmediateNormal(float, float, float) override {}
    void ImmediateColor(float, float, float, float) override {}
    void ImmediateTexCoordAll(float, float, float) override {}
    void ImmediateTexCoord(int unit, float, float, float) override;
    void ImmediateBegin(int) override {}
    void ImmediateEnd() override {}
    // There are no pixels to read: both this and ReadbackImage report failure and leave the
    // caller's memory untouched.
    bool CaptureScreenshot(int, int, int, int, uint8_t*) override { return false; }
    bool ReadbackImage(void*, int, int, int, int, int, int) override { return false; }
    void GrabIntoRenderTexture(RenderSurfaceHandle, RenderSurfaceHandle, int, int, int, int) override {}
    void BeforeDrawCall(bool) override {}
    bool IsPositionRequiredForTexGen(int) const override { return false; }
    bool IsNormalRequiredForTexGen(int) const override { return false; }
    bool IsPositionRequiredForTexGenAnyUnit() const override { return false; }
    bool IsNormalRequiredForTexGenAnyUnit() const override { return false; }
    void ResetDeviceObjects() override {}

    int GetNormalization() const { return m_Normalization; }
    bool GetOddNegativeScale() const { return m_OddNegativeScale; }
    // The same object as GetDynamicVBO returns, but with its own type, so that the chunk getters
    // can be reached.
    NullDynamicVBO& GetNullDynamicVBO() { return m_DynamicVBO; }

protected:
    Matrix4x4f m_World, m_View, m_Projection;
    GfxIntRect m_Viewport;
    int m_Normalization = 0;
    bool m_OddNegativeScale = false;
    bool m_LinearToSRGBWrite = false;
    bool m_InvertCulling = false;
    bool m_Wireframe = false;
    GfxIntRect m_Scissor;
    bool m_ScissorEnabled = false;
    // Not owned. An empty slot is null, and DestroyRenderSurface clears a slot before its surface
    // is freed.
    RenderSurfaceHandle m_ActiveColors[4] = {};
    RenderSurfaceHandle m_ActiveDepth = nullptr;
    NullDynamicVBO m_DynamicVBO;
    // Combiners still held by passes when the device goes are freed with it.
    std::set<void*> m_LiveCombiners;
    // Each list has one entry per distinct descriptor and owns it; the device's destructor deletes
    // them.
    std::vector<DeviceBlendState*> m_BlendStates;
    std::vector<DeviceDepthState*> m_DepthStates;
    std::vector<DeviceStencilState*> m_StencilStates;
    // Destroyed with the device, yet an object that is still held outlives it and is freed by its
    // last drop.
    RasterStatePool m_RasterStates;
};
