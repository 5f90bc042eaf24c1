#pragma once
// The OpenGL ES 3.0 device (renderer 11). It shares the ES 2.0 device's
// state-caching core (state objects, matrices, lights, fog, texture units,
// fixed-function emulation, draw preparation) and has its own render
// targets (cached framebuffer objects with blit resolves and
// invalidation), pooled GL buffers, uniform-block matrices, texture
// uploads, read-back and GPU skinning by transform feedback.
#include <memory>
#include <vector>
#include "Runtime/GfxDevice/opengles/FixedFunctionCacheGLES.h"
#include "Runtime/GfxDevice/opengles/UniformBufferCacheGLES.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"

class DataBufferGLES30;
class DynamicGLES3VBO;
class FramebufferObjectGLES30;
struct FramebufferAttachmentsGLES30;

// One vertex collected by immediate mode (412 bytes): 32 texture-coordinate sets.
struct ImmediateVertexGLES30
{
    float position[3];
    float normal[3];
    uint8_t color[4];
    float texCoords[32][3];
};
static_assert(sizeof(ImmediateVertexGLES30) == 412, "immediate vertices are drawn with a 412-byte stride");

class GfxDeviceGLES30 : public GfxDeviceGLES20
{
public:
    GfxDeviceGLES30();
    ~GfxDeviceGLES30() override;

    void InvalidateState() override;
    void BeforePluginRendering() override {}
    void AfterPluginRendering() override { InvalidateState(); }

    void SetTexture(int shaderType, int unit, int samplerUnit, TextureID texture, int dimension, float mipBias) override;
    void SetTextureParams(TextureID texture, int dimension, int filter, int wrap, int anisoLevel, bool hasMipMaps,
                          bool sRGB) override;
    void DeleteTexture(TextureID texture) override;
    void RegisterConstantBuffer(int name, int size, void* data) override;

    VBO* CreateVBO() override;
    void DeleteVBO(VBO* vbo) override;
    DynamicVBO& GetDynamicVBO() override;

    GPUSkinningInfo* CreateGPUSkinningInfo() override;
    void DeleteGPUSkinningInfo(GPUSkinningInfo* info) override;
    void SkinOnGPU(GPUSkinningInfo* info, bool lastThisFrame) override;
    void UpdateSkinSourceData(GPUSkinningInfo* info, const void* vertices, const void* influences, bool dirty) override;
    void UpdateSkinBonePoses(GPUSkinningInfo* info, int boneCount, const Matrix4x4f* poses) override;

    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateTexCoord(int unit, float x, float y, float z) override;
    void ImmediateBegin(int primitiveType) override;
    void ImmediateEnd() override;

    void BeginFrame() override;
    void EndFrame() override;
    void ResetDeviceObjects() override;
    int GetDefaultRenderTextureFormat() const override { return 0; }
    int GetDefaultHDRRenderTextureFormat() const override { return 2; }

    // Render surfaces (RenderSurfacesGLES30.cpp).
    RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int depth,
                                                 int dimension, int format, uint32_t flags) override;
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int width, int height, int samples, int dimension,
                                                 int depthFormat, uint32_t flags) override;
    void DestroyRenderSurface(RenderSurfaceHandle& surface) override;
    void SetRenderTargets(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth, int mipLevel,
                          int cubeFace) override;
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth) override;
    void DiscardContents(RenderSurfaceHandle& surface) override;
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) const override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() const override;
    int GetCurrentTargetWidth() const override;
    int GetCurrentTargetHeight() const override;

    // Uploads (TexturesGLES30.cpp).
    void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int dataSize, int width, int height,
                         TextureFormat format, int mipCount, uint32_t uploadFlags, int skippedMipLevels,
                         int lightmapFormat, int colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x, int y,
                                int width, int height, TextureFormat format, int colorSpace) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, int dataSize, int faceDataSize, int size,
                           TextureFormat format, int mipCount, int colorSpace) override;
    void UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height, int depth,
                         TextureFormat format, int mipCount) override;

    // Read-back (ReadbackGLES30.cpp).
    bool CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba) override;
    bool ReadbackImage(void* image, int x, int y, int width, int height, int destX, int destY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                               int height) override;

    // The program current through the device's cache.
    void UseProgramGLES30(unsigned program);
    // Binds a GL texture the device does not track on unit 0; the unit's
    // record is forgotten so that the next SetTexture binds again.
    void BindRawTextureOnUnit0(unsigned target, unsigned name);
    // The framebuffer object bound for rendering (null: none).
    FramebufferObjectGLES30* GetBoundFramebuffer() const { return m_BoundFramebuffer; }
    // Binds the back buffer's framebuffer object (or the display's
    // framebuffer without one) and records it as bound.
    void BindBackBuffer();
    // Binds it again after a read or a blit left another bound.
    void RebindCurrentFramebuffer();
    // The cache frees this framebuffer object: the device stops recording it as bound.
    void ForgetFramebuffer(const FramebufferObjectGLES30* object);
    const UniformBufferCacheGLES& GetConstantBuffers() const { return m_ConstantBuffers; }
    FixedFunctionCacheGLES& GetFixedFunctionCacheGLES30() { return m_FixedFunctionCache; }
    size_t GetImmediateVertexCount() const { return m_ImmediateVertices.size(); }
    DataBufferGLES30* GetQuadIndexBuffer() const { return m_QuadIndexBuffer; }

protected:
    void BindPendingTarget() override {}
    bool CanWriteColorToTarget() const override;
    void PrepareTargetForClear() override {}
    void ApplyViewport(const GfxIntRect& rect) override;
    void ApplyScissor(const GfxIntRect& rect) override;
    void UploadBuiltinMatrix(const GpuProgramParameters& params, const BuiltinParamIndices::MatrixParamData& param,
                             const float* values, int floats) override;
    void AfterMaterialProperties() override;
    FixedFunctionCacheGLES& GetFixedFunctionCache() override { return m_FixedFunctionCache; }
    int GetFixedFunctionVersion() const override { return 300; }

private:
    void BindFramebuffer(FramebufferObjectGLES30* object);
    void ReleaseQuadIndexBuffer();
    void ResetImmediateGLES30();

    FramebufferObjectGLES30* m_BoundFramebuffer = nullptr;
    std::unique_ptr<DynamicGLES3VBO> m_DynamicVBO3;
    DataBufferGLES30* m_QuadIndexBuffer = nullptr;
    std::vector<ImmediateVertexGLES30> m_ImmediateVertices;
    ImmediateVertexGLES30 m_ImmediateCurrent{};
    UniformBufferCacheGLES m_ConstantBuffers;
    FixedFunctionCacheGLES m_FixedFunctionCache;
};

// The OpenGL ES 3.0 device that exists (null when none).
GfxDeviceGLES30* GetCurrentGfxDeviceGLES30();

// Installs the maker of renderer 11: the ES 3.0 capability fill, then the
// device, over the GL context the platform makes current.
void RegisterGfxDeviceGLES30();
GfxDevice* CreateGfxDeviceGLES30(int flag);
