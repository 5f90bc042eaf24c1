#pragma once
#include <deque>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RasterStatePool.h"
#include <memory>
#include <vector>
#include "Runtime/GfxDevice/opengles/GLESState.h"

class DynamicGLES2VBO;
class FixedFunctionCacheGLES;

// Built-in vectors the ES 2.0 draw preparation writes.
enum
{
    kShaderVecLightModelAmbient = 32,
    kShaderVecFFColor = 101,
    kShaderVecTextureEnvColor0 = 102,
    kShaderVecFrontMaterialEmission = 110,
    kShaderVecFrontMaterialAmbient = 111,
    kShaderVecFrontMaterialDiffuse = 112,
    kShaderVecFrontMaterialSpecular = 113,
    kShaderVecFrontMaterialShininess = 114,
    kShaderVecAlphaTestReference = 115,
    kShaderVecFogColor = 116,
    kShaderVecFogParams = 117,
};
// The built-in state matrices a program may use, by location-table index.
enum
{
    kStateMatrixMVP = 0,
    kStateMatrixModelView = 1,
    kStateMatrixObject2World = 2,
    kStateMatrixWorld2Object = 3,
    kStateMatrixTransposeModelView = 4,
    kStateMatrixInvTransModelView = 5,
    kStateMatrixTexture0 = 6,
    kStateMatrixNormal = 14,
};
class GlslGpuProgramGLES;
class GpuProgramParameters;

// One vertex collected by immediate mode (124 bytes).
struct ImmediateVertexGLES
{
    float position[3];
    float normal[3];
    uint8_t color[4];
    float texCoords[8][3];
};
static_assert(sizeof(ImmediateVertexGLES) == 124, "immediate vertices are drawn with a 124-byte stride");

// The texture stages of a fixed-function pass: their count and the pass's
// stage records.
struct TextureCombinersGLES
{
    int count = 0;
    const void* stages = nullptr;
};

// The interned state objects of the OpenGL ES 2.0 device: the description
// plus its GL enums.
struct DeviceDepthStateGLES : DeviceDepthState
{
    unsigned glFunc = 0;
};
struct DeviceStencilStateGLES : DeviceStencilState
{
    unsigned glFuncFront = 0, glFuncBack = 0;
    unsigned glFailFront = 0, glZFailFront = 0, glPassFront = 0;
    unsigned glFailBack = 0, glZFailBack = 0, glPassBack = 0;
};

// The shadow copy of the GL state the device set; the sentinels make the
// first call after a reset reach GL.
struct DeviceStateGLES
{
    enum { kMaxTextureUnits = 32 };

    Matrix4x4f worldMatrix;
    Matrix4x4f projectionMatrix;
    Matrix4x4f worldViewMatrix;
    int matrixDirty = 7;
    TextureUnitStateGLES textures[kMaxTextureUnits];
    int unitsInUse = 0;
    int glProgram = -1;
    float alphaRef = -1.0F;
    int alphaFunc = 255;
    int blendEnabled = -1;
    unsigned blendFactors[4] = {~0U, ~0U, ~0U, ~0U};
    unsigned blendEquations[2] = {~0U, ~0U};
    int cullMode = -1;
    bool windingFlip = false;
    bool invertCulling = false;
    int normalization = -1;
    int scissorEnabled = -1;
    float material[4][4];
    float ambient[4];
    float shininess = -1.0F;
    float polygonOffset[2] = {-1000.0F, -1000.0F};
    int colorMask = -1;
    float color[4];
    int activeTextureUnit = -1;
    uint32_t texGenPositionUnits = 0;
    uint32_t texGenNormalUnits = 0;
    GfxIntRect viewport;
    GfxIntRect scissor;
    const DeviceBlendState* currentBlend = nullptr;
    const DeviceDepthStateGLES* currentDepth = nullptr;
    const DeviceStencilStateGLES* currentStencil = nullptr;
    int stencilRef = -1;
    const DeviceRasterState* currentRaster = nullptr;
    int topology = 0;
    bool vertexColorBound = true;
    bool lightingOn = false;
    bool separateSpecular = false;
    int colorMaterial = 255;
    int lightTypes[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    int enabledLights = 0;
    // The GLSL program of the pass, its layout and a private copy of its values.
    GlslGpuProgramGLES* program = nullptr;
    const GpuProgramParameters* programParams = nullptr;
    std::vector<uint8_t> programValues;

    // Immediate mode: the collected vertices, the one being built, the mode
    // (0 triangles, 1 strip, 2 quads, 3 lines) and the quad indices.
    std::vector<ImmediateVertexGLES> immediateVertices;
    ImmediateVertexGLES immediateCurrent{};
    int immediateMode = 0;
    std::vector<uint16_t> immediateQuadTable;
    unsigned immediateQuadBuffer = 0;

    // The interned state objects live as long as the device (a deque keeps
    // their addresses); the reset keeps them. Raster states, whose biases a
    // script may animate, also come held, and those go when nothing holds
    // them (swept at the end of a frame).
    std::deque<DeviceBlendState> blendStates;
    std::deque<DeviceDepthStateGLES> depthStates;
    std::deque<DeviceStencilStateGLES> stencilStates;
    RasterStatePool rasterStates;

    DeviceStateGLES() { ResetCaches(); }
    // The reset values of everything but matrices and state maps.
    void ResetCaches();
};

// The state record of the most recently constructed GLES device.
DeviceStateGLES* GetCurrentDeviceStateGLES();

// The OpenGL ES 2.0 device (renderer 8). It talks to GL directly on the
// thread owning the context and keeps a shadow of every GL state it sets, so
// that a state call that changes nothing never reaches GL. The back buffer is
// the framebuffer bound when the device first touches it.
class GfxDeviceGLES20 : public GfxThreadableDevice
{
public:
    GfxDeviceGLES20();
    ~GfxDeviceGLES20() override;

    void InvalidateState() override;
    void BeforePluginRendering() override { BindPendingTarget(); }
    void AfterPluginRendering() override { InvalidateState(); }
    void Clear(uint32_t clearFlags, const ColorRGBA& color, float depth, int stencil) override;
    void SetProjectionFlipped(bool) override {}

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
    void SetWireframe(bool) override {}
    bool GetWireframe() const override { return false; }

    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    const Matrix4x4f& GetWorldMatrix() const override { return m_State.worldMatrix; }
    // The built-in view matrix.
    const Matrix4x4f& GetViewMatrix() const override { return m_BuiltinParamValues.GetMatrix(kShaderMatView); }
    const Matrix4x4f& GetProjectionMatrix() const override { return m_State.projectionMatrix; }
    const Matrix4x4f& GetDeviceProjectionMatrix() const override { return m_State.projectionMatrix; }
    void GetWorldViewMatrix(Matrix4x4f& out) const override;
    void SetNormalizationAndWinding(int normalization, bool oddNegativeScale) override;
    void SetViewport(const GfxIntRect& rect) override;
    GfxIntRect GetViewport() const override { return m_State.viewport; }
    void SetScissorRect(const GfxIntRect& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_State.scissorEnabled == 1; }
    GfxIntRect GetScissorRect() const override { return m_State.scissor; }
    void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4], const float emissive[4],
                     float shininess) override;
    void SetColor(const float color[4]) override;
    void SetFFLighting(bool on, bool separateSpecular, int colorMaterial) override
    {
        m_State.lightingOn = on;
        m_State.separateSpecular = separateSpecular;
        m_State.colorMaterial = colorMaterial;
    }
    void DisableFog() override;
    void SetFog(const GfxFogParams& fog) override { m_FogParams = fog; }
    void DisableLights(int startLight) override;
    void SetLight(int light, const GfxVertexLight& data) override;
    void SetAmbient(const float ambient[4]) override;

    // Draw preparation: the pass's GLSL program, the per-draw uniforms, and
    // immediate mode.
    void SetShadersRenderThread(const GpuShaderPrograms& programs) override;
    using GfxThreadableDevice::PatchFogIntoProgram;
    int PatchFogIntoProgram(GpuProgram& program, int fogMode, GpuProgramParameters& params,
                            ChannelAssigns& channels) override;
    bool IsShaderActive(int) const override { return m_State.program != nullptr; }
    void SetTextureName(TextureID, const char*) override {}
    // No skinning on the GPU.
    GPUSkinningInfo* CreateGPUSkinningInfo() override { return nullptr; }
    void DeleteGPUSkinningInfo(GPUSkinningInfo*) override {}
    void SkinOnGPU(GPUSkinningInfo*, bool) override {}
    void UpdateSkinSourceData(GPUSkinningInfo*, const void*, const void*, bool) override {}
    void UpdateSkinBonePoses(GPUSkinningInfo*, int, const Matrix4x4f*) override {}
    void BeforeDrawCall(bool immediateMode) override;
    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateTexCoord(int unit, float x, float y, float z) override;
    void ImmediateBegin(int primitiveType) override;
    void ImmediateEnd() override;
    bool IsPositionRequiredForTexGen(int unit) const override;
    bool IsNormalRequiredForTexGen(int unit) const override;
    bool IsPositionRequiredForTexGenAnyUnit() const override;
    bool IsNormalRequiredForTexGenAnyUnit() const override;
    void SetTopology(int primitiveType) { m_State.topology = primitiveType; }
    void SetVertexColorBound(bool bound) { m_State.vertexColorBound = bound; }

    VBO* CreateVBO() override;
    void DeleteVBO(VBO* vbo) override;
    DynamicVBO& GetDynamicVBO() override;

    // A pass's texture stages: refused when the stages and the three other
    // vertex inputs do not fit the vertex-attribute limit.
    TextureCombinersHandle CreateTextureCombiners(int count, const void* texEnvs, const Teolin::PropertySheet* props,
                                                  bool hasVertexColor, bool usesLighting) override;
    void DeleteTextureCombiners(TextureCombinersHandle& combiners) override;
    void SetTextureCombiners(TextureCombinersHandle combiners, const Teolin::PropertySheet* props) override;
    void ApplyPassTexturesThreadable(TextureCombinersHandle combiners, const uint8_t* bindingRecords,
                                     const Vector4f* colors) override;
    bool IsCombinerSupported(uint32_t) const override { return true; }
    void SetTexture(int shaderType, int unit, int samplerUnit, TextureID texture, int dimension, float mipBias) override;
    void SetTextureParams(TextureID texture, int dimension, int filter, int wrap, int anisoLevel, bool hasMipMaps,
                          bool sRGB) override;
    void SetTextureTransform(int unit, int dimension, int texGen, bool identity, const float matrix[16]) override;
    void DeleteTexture(TextureID texture) override;
    void* GetNativeTexture(TextureID texture) override;
    // Bodies in TexturesGLES20.cpp.
    void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int dataSize, int width, int height,
                         TextureFormat format, int mipCount, uint32_t uploadFlags, int skippedMipLevels,
                         int lightmapFormat, int colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x, int y,
                                int width, int height, TextureFormat format, int colorSpace) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, int dataSize, int faceDataSize, int size,
                           TextureFormat format, int mipCount, int colorSpace) override;
    // OpenGL ES 2.0 has no volume textures: logs and stores nothing.
    void UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height, int depth,
                         TextureFormat format, int mipCount) override;
    void DestroySubProgram(void* subProgram) override { DeleteSubProgram(subProgram); }
    // With the re-upload workaround: before the first upload of a frame into
    // a texture that already has a GL name, the GL work queued so far is
    // finished (at most once per frame; EndFrame re-arms it).
    void SyncBeforeReupload(TextureID texture);
    bool IsReuploadSyncedThisFrame() const { return m_ReuploadSynced; }

    void BeginFrame() override;
    void EndFrame() override;
    void PresentToScreen() override;
    bool IsValidState() override { return true; }
    void FinishRendering() override;
    bool CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba) override;
    // image: a PixelImage of format Alpha8, RGB24, RGBA32, ARGB32 or RGB565.
    bool ReadbackImage(void* image, int x, int y, int width, int height, int destX, int destY) override;
    int GetDefaultRenderTextureFormat() const override;
    int GetDefaultHDRRenderTextureFormat() const override;

    const DeviceStateGLES& GetStateGLES() const { return m_State; }

    // Render surfaces: recorded as the pending set, bound lazily.
    RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int depth,
                                                 int dimension, int format, uint32_t flags) override;
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int width, int height, int samples, int dimension,
                                                 int depthFormat, uint32_t flags) override;
    void DestroyRenderSurface(RenderSurfaceHandle& surface) override;
    void SetRenderTargets(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth, int mipLevel,
                          int cubeFace) override;
    void DiscardContents(RenderSurfaceHandle& surface) override;
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                               int height) override;
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) const override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() const override;
    // The size of the colour target the next draw goes to (the display's
    // records for the back buffer).
    int GetCurrentTargetWidth() const override;
    int GetCurrentTargetHeight() const override;
    void SetSurfaceHints(RenderSurfaceHandle, int, int) override {}

    bool CanBeginFrame() const override;
    bool RecoverFromInvalidState() override;
    void ResetDeviceObjects() override;
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;

protected:
    // For a device that shares this state core but has its own render
    // targets: nothing is bound, printed or reset here; the derived
    // constructor finishes the set-up.
    struct SharedCoreTag
    {
    };
    explicit GfxDeviceGLES20(SharedCoreTag);

    // Where the two GLES devices differ inside the shared core.
    // Binds what the next draw, clear or read goes to.
    virtual void BindPendingTarget();
    // False while the target has no colour buffer.
    virtual bool CanWriteColorToTarget() const;
    virtual void PrepareTargetForClear();
    virtual void ApplyViewport(const GfxIntRect& rect);
    virtual void ApplyScissor(const GfxIntRect& rect);
    // One built-in matrix of the program (floats: 16, or 9 for the normal matrix).
    virtual void UploadBuiltinMatrix(const GpuProgramParameters& params,
                                     const BuiltinParamIndices::MatrixParamData& param, const float* values, int floats);
    // Runs after the per-draw properties went to the program.
    virtual void AfterMaterialProperties() {}
    virtual FixedFunctionCacheGLES& GetFixedFunctionCache();
    // The GLSL version of generated fixed-function programs (200 or 300).
    virtual int GetFixedFunctionVersion() const { return 200; }

    void ApplyFrontFace();
    void ResetDepthState(bool write);
    void ResetImmediate();
    void UploadBuiltinMatrices(const GpuProgramParameters& params);
    // The renderer's per-draw properties, applied to the program of the draw.
    void ApplyMaterialProperties(GlslGpuProgramGLES& program, int fogMode, const GpuProgramParameters& params);
    void UpdateFixedFunctionVectors();

    DeviceStateGLES m_State;
    std::unique_ptr<DynamicGLES2VBO> m_DynamicVBO;
    bool m_ReuploadSynced = false;
};

// Installs the maker of renderer 8: the capability fill, then the device,
// over the GL context current on the calling thread.
void RegisterGfxDeviceGLES20();
GfxDevice* CreateGfxDeviceGLES20(int flag);
