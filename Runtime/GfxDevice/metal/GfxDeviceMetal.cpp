/*
 * Implements the graphics device on Metal. Most state setters only record a value and raise a
 * dirty flag or update a built-in shader vector, while targets, viewport, scissor, textures and
 * vertex buffers are passed on at once. Records for blend, depth, stencil and raster states are
 * shared per distinct state, so comparing pointers is enough to see a change. InvalidateState
 * forgets what is bound and runs whenever targets change or a frame is presented, so pass state
 * has to be set again afterwards. Per-frame rings for constants, indices and dynamic vertices
 * follow the frame number given to BeginFrameNumber and released through CompleteFrameNumber.
 */
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Platform/UIKit/ShellServices.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/FogShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertyAccess.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/TextureStageRecord.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/Graphics/Image/BlitImage.h"
#include "Runtime/Graphics/Image/ImageSizes.h"
#include "Runtime/Graphics/Image/PixelImage.h"
#include "Runtime/Graphics/Image/TextureFormat.h"

namespace
{

// Built-in vectors the device writes.
enum
{
    // These are slots in m_BuiltinParamValues: SetAmbient, SetColor and SetBlendState fill the
    // first three, and SetFog fills the last two together.
    kVecAmbient = 32,
    kVecFFColor = 101,
    kVecAlphaRef = 115,
    kVecFogColor = 116,
    kVecFogParams = 117,
};

// Marks a texture slot with nothing known to be bound. The constructor gives the same value to
// m_Textures as its empty key.
constexpr uint32_t kNoTexture = 0xFFFFFFFFu;

// What a TextureCombinersHandle points to. texEnvs is borrowed: DeleteTextureCombiners frees this
// record but not the stage array, and ApplyPassTexturesThreadable still reads the array later, so
// it must live at least as long as the handle. texCoordModes packs four bits a stage, stage 0
// lowest.
struct MetalTextureCombiners
{
    int32_t count = 0;
    const void* texEnvs = nullptr;
    uint32_t texCoordModes = 0;
};

// With forceOpaque the alpha of the input is dropped for 1. SetMaterial keeps the given alpha for
// the diffuse colour alone.
void CopyColor(float out[4], const float in[4], bool forceOpaque)
{
    std::memcpy(out, in, 4 * sizeof(float));
    if (forceOpaque)
        out[3] = 1.0F;
}

// One record a distinct state, made the first time the state is asked for.
template<class Record, class Cache, class State>
Record* CachedState(Cache& cache, const State& state)
{
    // Indexing the cache adds an empty entry for a state not seen before, which the next test
    // fills. The cache owns the record and callers get a bare pointer. Because the entry holds a
    // unique_ptr, that pointer stays good when the container moves its entries about.
    std::unique_ptr<Record>& entry = cache[state];
    if (!entry)
        entry.reset(new Record{state});
    return entry.get();
}
} // namespace

// Orders keys by their raw bytes, so padding counts as well: two states with equal fields but
// different padding bytes are two keys. The resulting order has no numeric meaning; it only has to
// be consistent.
template <typename T>
bool GfxDeviceMetal::BytesLess::operator()(const T& a, const T& b) const
{
    return std::memcmp(&a, &b, sizeof(T)) < 0;
}

// ---- Life ------------------------------------------------------------------------
GfxDeviceMetal::GfxDeviceMetal(MTLDevice* device)
{
    // Both keys have to be set before the table is first used, and neither value may then serve as
    // a real texture id, since the table uses them to mark free and erased buckets.
    m_Textures.set_empty_key(0xFFFFFFFFu);
    m_Textures.set_deleted_key(0xFFFFFFFEu);
    SetGpuProgramFactory(kGpuProgramKindMetal, MakeGpuProgramMetal);
    LoadMetalDescriptorClasses();
    // The frame state must be set up before the lines below take the addresses of its back-buffer
    // surfaces and open the constant buffers for frame 0.
    InitMetalFrameState(device);
    MetalFrameState& state = GetMetalFrameState();
    m_BackBufferColor = &state.backBufferColor;
    m_BackBufferDepth = &state.backBufferDepth;
    m_ConstantBuffers.BeginFrame(0);
    TextureIdMap::Initialize();
    InvalidateState();
    ResetFrameStats();
    m_Renderer = kGfxRendererMetal;
    m_UsesOpenGLTextureCoords = false;
    m_IntegerSetting = -1;
    m_BackBufferDepthFormat = 2;
    m_FlipRectsOnlyWithFlippedProjection = true;
    // A single opaque white colour, 16 bytes long, which BindDefaultColorBuffer binds where
    // vertices bring no colour of their own.
    const float ones[4] = {1.0F, 1.0F, 1.0F, 1.0F};
    m_DefaultColorBuffer = device->NewBufferWithBytes(ones, sizeof(ones), 0);
    m_FogBuffer = device->NewBufferWithLength(kFogBufferBytes, 0);
    if (m_FogBuffer != nullptr)
        m_FogBuffer->SetLabel("FogConstantBuffer");
    m_World.MakeIdentity();
    m_View.MakeIdentity();
    m_Projection.MakeIdentity();
    m_DeviceProjection.MakeIdentity();
    m_ViewProjection.MakeIdentity();
    m_WorldView.MakeIdentity();
}

GfxDeviceMetal::~GfxDeviceMetal()
{
    // A frame still in flight would report its completion to a device that
    // is gone, or to the next one as that device's frame of the same number.
    WaitForMetalFramesInFlight();
    // The open pass is ended before any buffer goes, as its encoder may still refer to the rings,
    // the fog buffer and the default colour released below.
    EndMetalRenderPass();
    MetalSharedIndexRings::ReleaseAll();
    m_DynamicVBO.reset();
    m_VertexLayouts.Clear();
    m_ConstantBuffers.Release();
    MetalRelease(m_FogBuffer);
    MetalRelease(m_DefaultColorBuffer);
    m_ImmediateVertices.clear();
    m_ImmediateVertices.shrink_to_fit();
    ReleaseTextures();
    ReleaseStateCaches();
    // The two pointers are cleared only while they still point into the frame state, which is
    // released just below. They are set as a pair, so testing the colour one covers both.
    if (m_BackBufferColor == &GetMetalFrameState().backBufferColor)
    {
        m_BackBufferColor = nullptr;
        m_BackBufferDepth = nullptr;
    }
    ReleaseMetalFrameState();
}

// Gives null for a null device, for another renderer, and also for a device that reports Metal
// without being of this class, because the dynamic_cast decides last.
GfxDeviceMetal* GfxDeviceMetal::FromDevice(GfxDevice* device)
{
    if (device == nullptr || device->GetRenderer() != kGfxRendererMetal)
        return nullptr;
    return dynamic_cast<GfxDeviceMetal*>(device);
}

// Brings the cached view of the device back to "nothing is set". The sentinels are chosen so that
// the next setter sees a difference: null records, offset -1, stencil reference -1 and kNoTexture.
// Were a cache left filled when a new encoder starts, the setter would skip a binding that the new
// encoder does not have. Immediate vertices not yet drawn are dropped as well, and the current
// colour, normal and coordinates return to their defaults.
void GfxDeviceMetal::InvalidateState()
{
    m_ImmediateVertices.clear();
    m_ImmediateVertices.shrink_to_fit();
    m_ImmediateCurrent = MetalImmediateVertex{};
    m_ImmediateColorGiven = false;
    m_BlendState = nullptr;
    m_RasterState = nullptr;
    m_DepthState = nullptr;
    m_StencilState = nullptr;
    m_RasterDirty = true;
    m_DepthStencilDirty = true;
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        m_Programs[stage] = nullptr;
        m_Parameters[stage] = nullptr;
        m_QueryPrograms[stage] = nullptr;
        for (uint32_t& bound : m_BoundTextures[stage])
            bound = kNoTexture;
    }
    for (int slot = 0; slot < 4; ++slot)
    {
        m_BoundVertexBuffers[slot] = nullptr;
        m_BoundVertexOffsets[slot] = -1;
    }
    m_StencilRef = -1;
    m_LastPipeline = nullptr;
    m_FixedFunctionActive = false;
    m_BuiltinsDirty = true;
    m_ActiveTextureStages = 0;
    for (MetalTextureStage& stage : m_TextureStages)
        stage = MetalTextureStage();
    m_TexGenPositionMask = 0;
    m_TexGenNormalMask = 0;
}

// ---- Render states ----------------------------------------------------------------
void GfxDeviceMetal::Clear(uint32_t clearFlags, const ColorRGBA& color, float depth, int stencil)
{
    // ClearMetalTargets takes the stencil value before the depth, the reverse of this method. Both
    // are numbers, so a swapped pair would convert silently.
    ClearMetalTargets(clearFlags, color, stencil, depth);
}

void GfxDeviceMetal::SetProjectionFlipped(bool flipped)
{
    if (flipped == m_ProjectionFlipped)
        return;
    // Mirroring the picture turns the winding of triangles on screen around, so raster and
    // depth-stencil state are marked for renewal here although their records have not changed.
    GfxDevice::SetProjectionFlipped(flipped);
    MarkProjectionDirty();
    m_RasterDirty = true;
    m_DepthStencilDirty = true;
}

DeviceBlendState* GfxDeviceMetal::CreateBlendState(const GfxBlendState& state)
{
    return CachedState<DeviceBlendState>(m_BlendStates, state);
}

DeviceDepthState* GfxDeviceMetal::CreateDepthState(const GfxDepthState& state)
{
    return CachedState<DeviceDepthState>(m_DepthStates, state);
}

DeviceStencilState* GfxDeviceMetal::CreateStencilState(const GfxStencilState& state)
{
    return CachedState<DeviceStencilState>(m_StencilStates, state);
}

DeviceRasterState* GfxDeviceMetal::CreateRasterState(const GfxRasterState& state)
{
    // Unlike the blend, depth and stencil records, raster records are swept in EndFrame, so a
    // pointer from here should not be taken to last as long as the device.
    return m_RasterStates.Intern(state);
}

DeviceRasterState* GfxDeviceMetal::CreateHeldRasterState(const GfxRasterState& state)
{
    return m_RasterStates.InternHeld(state);
}

void GfxDeviceMetal::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    m_BlendState = state;
    // The reference fills all four components, so a shader can read it from whichever one it
    // likes: 0.5 becomes (0.5, 0.5, 0.5, 0.5).
    m_BuiltinParamValues.GetVector(kVecAlphaRef) = Vector4f(alphaRef, alphaRef, alphaRef, alphaRef);
}

void GfxDeviceMetal::SetRasterState(const DeviceRasterState* state)
{
    if (state != m_RasterState)
        m_RasterDirty = true;
    m_RasterState = state;
}

void GfxDeviceMetal::SetDepthState(const DeviceDepthState* state)
{
    if (state != m_DepthState)
        m_DepthStencilDirty = true;
    m_DepthState = state;
}

void GfxDeviceMetal::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    // The reference value is part of the comparison: the same record with another reference still
    // needs the state sent again.
    if (state != m_StencilState || stencilRef != m_StencilRef)
        m_DepthStencilDirty = true;
    m_StencilState = state;
    m_StencilRef = stencilRef;
}

void GfxDeviceMetal::SetInvertCulling(bool invert)
{
    if (invert != m_InvertCulling)
        m_RasterDirty = true;
    m_InvertCulling = invert;
}

void GfxDeviceMetal::SetWireframe(bool wireframe)
{
    if (wireframe != m_Wireframe)
        m_RasterDirty = true;
    m_Wireframe = wireframe;
}

// ---- Matrices ------------------------------------------------------------------------
void GfxDeviceMetal::SetWorldMatrix(const Matrix4x4f& matrix)
{
    m_World = matrix;
    m_WorldDirty = true;
    m_BuiltinsDirty = true;
}

// Setting the view also resets the world matrix to identity, so a caller sets the view first and
// the world after it; in the other order the world matrix is lost. The view-projection product is
// renewed at once, while world-view waits for GetWorldViewMatrix.
void GfxDeviceMetal::SetViewMatrix(const Matrix4x4f& matrix)
{
    m_View = matrix;
    m_ViewProjection = m_DeviceProjection * m_View;
    m_BuiltinParamValues.GetMatrix(kShaderMatView) = m_View;
    m_World.MakeIdentity();
    m_WorldDirty = true;
    m_ViewDirty = true;
    m_BuiltinsDirty = true;
}

void GfxDeviceMetal::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_Projection = matrix;
    // m_Projection keeps the matrix as the caller gave it, and m_DeviceProjection is the form
    // converted for the device's depth range and the current flip. Shaders and the view-projection
    // product use the converted one.
    m_DeviceProjection = GetProjectionForDeviceDepth(matrix, false, m_ProjectionFlipped);
    m_BuiltinParamValues.GetMatrix(kShaderMatProj) = m_DeviceProjection;
    MarkProjectionDirty();
}

void GfxDeviceMetal::GetWorldViewMatrix(Matrix4x4f& out) const
{
    // The product is made only when asked for after a change, so several world or view changes
    // between two queries cost one multiplication. One flag is enough to require it, and both are
    // cleared since the product covers both matrices.
    if (m_WorldDirty || m_ViewDirty)
    {
        m_WorldView = m_View * m_World;
        m_WorldDirty = false;
        m_ViewDirty = false;
    }
    out = m_WorldView;
}

void GfxDeviceMetal::SetInverseScale(float invScale)
{
    GfxDevice::SetInverseScale(invScale);
    m_BuiltinsDirty = true;
}

void GfxDeviceMetal::SetNormalizationAndWinding(int normalization, bool oddNegativeScale)
{
    m_Normalization = normalization;
    m_BuiltinsDirty = true;
    // Only a change of winding touches raster state. The normalization mode goes no further than
    // the built-in values, so that flag is raised without a comparison.
    if (oddNegativeScale != m_Winding)
        m_RasterDirty = true;
    m_Winding = oddNegativeScale;
}

void GfxDeviceMetal::SetViewport(const GfxIntRect& rect)
{
    m_Viewport = rect;
    ApplyMetalViewport(rect);
}

void GfxDeviceMetal::SetScissorRect(const GfxIntRect& rect)
{
    m_Scissor = rect;
    ApplyMetalScissor(rect);
}

// ---- Fixed-function lighting and fog ---------------------------------------------------
void GfxDeviceMetal::SetFFLighting(bool on, bool separateSpecular, int colorMaterial)
{
    m_Lighting = on;
    m_SeparateSpecular = separateSpecular;
    m_ColorMaterial = colorMaterial;
}

void GfxDeviceMetal::SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                                 const float emissive[4], float shininess)
{
    CopyColor(m_MaterialAmbient, ambient, true);
    CopyColor(m_MaterialDiffuse, diffuse, false);
    CopyColor(m_MaterialSpecular, specular, true);
    CopyColor(m_MaterialEmission, emissive, true);
    // Shininess comes in as 0 to 1 and is kept as an exponent of 0 to 128: 0.25 gives 32, and 2.0
    // is clamped to 1 and gives 128.
    m_MaterialShininess = std::clamp(shininess, 0.0F, 1.0F) * 128.0F;
}

void GfxDeviceMetal::SetColor(const float color[4])
{
    m_BuiltinParamValues.GetVector(kVecFFColor) = Vector4f(color[0], color[1], color[2], color[3]);
}

// startLight is both the first light switched off and the number left on. With 3, lights 0 to 2
// stay as they are, and 3 to 7 get a black colour and a plain direction along z (w is 0), so a
// shader that still loops over them adds nothing. Values outside 0 to 8 are clamped.
void GfxDeviceMetal::DisableLights(int startLight)
{
    const int maxLights = 8;
    m_EnabledLights = std::clamp(startLight, 0, maxLights);
    for (int light = m_EnabledLights; light < maxLights; ++light)
    {
        m_BuiltinParamValues.GetVector(kShaderVecLightPosition0 + light) = Vector4f(0, 0, 1, 0);
        m_BuiltinParamValues.GetVector(kShaderVecLightColor0 + light) = Vector4f(0, 0, 0, 0);
    }
}

// Stores the type and the shader values of one light but leaves m_EnabledLights alone;
// DisableLights sets that count. An index outside 0 to 7 is ignored.
void GfxDeviceMetal::SetLight(int light, const GfxVertexLight& data)
{
    if (light < 0 || light >= 8)
        return;
    m_LightTypes[light] = data.type;
    StoreVertexLightParams(*this, light, data);
}

void GfxDeviceMetal::SetAmbient(const float ambient[4])
{
    m_BuiltinParamValues.GetVector(kVecAmbient) = Vector4f(ambient[0], ambient[1], ambient[2], ambient[3]);
}

void GfxDeviceMetal::SetFog(const GfxFogParams& fog)
{
    m_FogParams = fog;
    m_BuiltinParamValues.GetVector(kVecFogColor) = Vector4f(fog.color.r, fog.color.g, fog.color.b, fog.color.a);
    const Vector4f params = FogShaderParams(fog, fog.mode);
    const float values[8] = {params.x, params.y, params.z, params.w, fog.color.r, fog.color.g, fog.color.b, fog.color.a};
    m_BuiltinParamValues.GetVector(kVecFogParams) = params;
    // The built-in vectors above are written on each call, but the buffer gets a new record only
    // when one of the eight floats differs bytewise from the last one stored.
    if (std::memcmp(values, m_LastFog, sizeof(values)) == 0 || m_FogBuffer == nullptr)
        return;
    std::memcpy(m_LastFog, values, sizeof(values));
    // The offset moves on before the write, so draws already encoded with the former record go on
    // reading their own values. At the end of the buffer it starts over at 0, which makes the
    // buffer a ring of kFogRecordBytes slots.
    m_FogOffset += kFogRecordBytes;
    if (m_FogOffset >= kFogBufferBytes)
        m_FogOffset = 0;
    uint8_t* record = MetalBufferContents(m_FogBuffer, m_FogOffset);
    // A record holds the four fog parameters as floats in its first 16 bytes, then the colour as
    // four half floats in the next 8. Generated shaders reading it depend on this layout.
    std::memcpy(record, values, 16);
    uint16_t halves[4];
    for (int i = 0; i < 4; ++i)
        halves[i] = ConvertFloatToHalf(values[4 + i]);
    std::memcpy(record + 16, halves, sizeof(halves));
}

// Only the recorded mode and density are cleared. The fog vectors and the last buffer record keep
// their values, so a later SetFog with the same values writes no new record.
void GfxDeviceMetal::DisableFog()
{
    m_FogParams.mode = 0;
    m_FogParams.density = 0.0F;
}

// ---- Textures and programs ----------------------------------------------------------
TextureCombinersHandle GfxDeviceMetal::CreateTextureCombiners(int count, const void* texEnvs,
                                                              const Teolin::PropertySheet*, bool, bool)
{
    TextureCombinersHandle handle;
    if (count < 0)
        return handle;
    MetalTextureCombiners* record = new MetalTextureCombiners();
    record->count = count;
    record->texEnvs = texEnvs;
    // Every stage takes its coordinate mode from its binding (15: keep).
    for (int stage = 0; stage < std::min(count, 8); ++stage)
        record->texCoordModes |= 15u << (4 * stage);
    handle.object = record;
    return handle;
}

void GfxDeviceMetal::DeleteTextureCombiners(TextureCombinersHandle& combiners)
{
    delete static_cast<MetalTextureCombiners*>(combiners.object);
    // Clearing the handle makes a second call with it a plain delete of null, which does nothing.
    // Copies of the handle held elsewhere are not cleared.
    combiners.object = nullptr;
}

void GfxDeviceMetal::SetTextureCombiners(TextureCombinersHandle combiners, const Teolin::PropertySheet* props)
{
    const auto* record = static_cast<const MetalTextureCombiners*>(combiners.object);
    if (record == nullptr)
        return;
    const int units = std::clamp(record->count, 0, static_cast<int>(kMaxTextureStages));
    // At least one element is allocated even for a count of 0, so data() gives a real address.
    // Colours are sized by the full count and bindings by the clamped number of units, matching
    // the two counts passed on below.
    std::vector<uint8_t> bindings(static_cast<size_t>(std::max(units, 1)) * sizeof(TextureBindingRecord));
    std::vector<Vector4f> colors(static_cast<size_t>(std::max(record->count, 1)));
    WriteTextureStageValues(static_cast<const uint8_t*>(record->texEnvs), record->count, units, props,
                            bindings.data(), colors.data());
    for (int stage = 0; stage < units; ++stage)
    {
        const uint32_t mode = (record->texCoordModes >> (4 * stage)) & 15u;
        if (mode == 15)
            continue;
        TextureBindingRecord binding;
        std::memcpy(&binding, bindings.data() + stage * sizeof(TextureBindingRecord), sizeof(binding));
        // The coordinate mode sits in bits 4 to 7 of the flags, where ApplyPassTexturesThreadable
        // reads it. The other bits, such as the dimension in bits 0 to 3 and the identity flag
        // 0x100, are kept.
        binding.flags = static_cast<uint16_t>((binding.flags & ~0xF0u) | (mode << 4));
        std::memcpy(bindings.data() + stage * sizeof(TextureBindingRecord), &binding, sizeof(binding));
    }
    ApplyPassTexturesThreadable(combiners, bindings.data(), colors.data());
}

// Applies one pass's textures from prepared binding records, one for each active stage. Textures
// and transforms go through the backend device, or through this one when there is none, while
// combiners, constant colours and dimension are stored here in m_TextureStages. With null colors
// the stage keeps its earlier constant colour, and with null texEnvs its earlier combiners.
void GfxDeviceMetal::ApplyPassTexturesThreadable(TextureCombinersHandle combiners, const uint8_t* bindingRecords,
                                                 const Vector4f* colors)
{
    const auto* record = static_cast<const MetalTextureCombiners*>(combiners.object);
    if (record == nullptr || bindingRecords == nullptr)
        return;
    m_ActiveTextureStages = std::clamp(record->count, 0, static_cast<int>(kMaxTextureStages));
    m_BuiltinsDirty = true;
    GfxDevice* backend = GetBackendGfxDevice();
    if (backend == nullptr)
        backend = this;
    const auto* stages = static_cast<const uint8_t*>(record->texEnvs);
    for (int unit = 0; unit < m_ActiveTextureStages; ++unit)
    {
        TextureBindingRecord binding;
        // The records arrive as plain bytes with no promise of alignment, so each is copied into a
        // local instead of being read through a cast pointer.
        std::memcpy(&binding, bindingRecords + static_cast<size_t>(unit) * sizeof(TextureBindingRecord),
                    sizeof(binding));
        const int dimension = binding.flags & 0xF;
        backend->SetTexture(kShaderFragment, unit, unit, TextureID(static_cast<uint32_t>(binding.textureID)), dimension,
                            binding.mipBias);
        backend->SetTextureTransform(unit, dimension, (binding.flags >> 4) & 0xF, (binding.flags & 0x100) != 0,
                                     binding.matrix);
        MetalTextureStage& stage = m_TextureStages[unit];
        if (colors != nullptr)
        {
            stage.constantColor[0] = colors[unit].x;
            stage.constantColor[1] = colors[unit].y;
            stage.constantColor[2] = colors[unit].z;
            stage.constantColor[3] = colors[unit].w;
        }
        if (stages != nullptr)
        {
            TextureStageRecord stageRecord;
            std::memcpy(&stageRecord, stages + static_cast<size_t>(unit) * sizeof(TextureStageRecord),
                        sizeof(stageRecord));
            stage.colorCombiner = static_cast<int32_t>(stageRecord.colorCombiner);
            stage.alphaCombiner = static_cast<int32_t>(stageRecord.alphaCombiner);
        }
        stage.dimension = static_cast<uint8_t>(dimension);
    }
    // Drops the generation bits of stages beyond the active count, which an earlier pass with more
    // stages may have left. With 2 active stages the mask is 3, so a stale bit for stage 2 or
    // above no longer makes the any-unit queries ask for positions or normals.
    const uint32_t kept = (1u << m_ActiveTextureStages) - 1u;
    m_TexGenPositionMask &= kept;
    m_TexGenNormalMask &= kept;
}

void GfxDeviceMetal::SetTextureTransform(int unit, int dimension, int texGen, bool identity, const float matrix[16])
{
    if (unit < 0 || unit >= kMaxTextureStages)
        return;
    MetalTextureStage& stage = m_TextureStages[unit];
    m_BuiltinsDirty = true;
    stage.texGen = static_cast<uint8_t>(texGen);
    // Modes 2 and 3 build coordinates from the vertex position, and 1, 4 and 5 from the normal.
    // Mode 0 needs neither, and the mesh's own coordinates do.
    stage.needsPosition = texGen == 2 || texGen == 3;
    stage.needsNormal = texGen == 1 || texGen == 4 || texGen == 5;
    if (identity || matrix == nullptr)
        stage.matrix.MakeIdentity();
    else
        std::memcpy(stage.matrix.GetPtr(), matrix, 16 * sizeof(float));
    stage.identity = identity;
    const float* m = stage.matrix.GetPtr();
    // Column-major: the fourth row is elements 3, 7, 11, 15.
    const bool lastRowPlain = m[3] == 0.0F && m[7] == 0.0F && m[11] == 0.0F && m[15] == 1.0F;
    // A fourth row of 0, 0, 0, 1 leaves the last coordinate as it was, so no divide is needed. A
    // projector matrix with m[11] = 1 and m[15] = 0 fails that test and makes a 2D stage
    // projective; other dimensions are never marked so.
    stage.projective = dimension == kTexDim2D && !identity && !lastRowPlain;
    const uint32_t bit = 1u << unit;
    // The bit is set or cleared on each call, so the masks always agree with the two flags of the
    // stage. Unit 2, for example, owns the value 4.
    m_TexGenPositionMask = stage.needsPosition ? (m_TexGenPositionMask | bit) : (m_TexGenPositionMask & ~bit);
    m_TexGenNormalMask = stage.needsNormal ? (m_TexGenNormalMask | bit) : (m_TexGenNormalMask & ~bit);
}

bool GfxDeviceMetal::IsShaderActive(int shaderType) const
{
    // Asks the programs the pass itself supplied, kept in m_QueryPrograms, and not m_Programs.
    return shaderType >= 0 && shaderType < kShaderTypeCount && m_QueryPrograms[shaderType] != nullptr;
}

void GfxDeviceMetal::DestroySubProgram(void* subProgram)
{
    if (subProgram != nullptr)
        DeleteSubProgram(subProgram);
}

void GfxDeviceMetal::SetShadersRenderThread(const GpuShaderPrograms& programs)
{
    // The channels come with the programs' parameters; a pass without a
    // vertex program draws with an empty assignment.
    m_Channels = ChannelAssigns();
    m_FixedFunctionActive = false;
    // The rings and the render pass must both be open before the constant block begins, because
    // the programs applied below write into the rings and bind on the pass's encoder.
    EnsureFrameRingsOpen();
    EnsureMetalRenderPass();
    m_ConstantBuffers.BeginBlock();
    for (int stage = 1; stage < kShaderTypeCount; ++stage)
    {
        m_Programs[stage] = programs.programs[stage];
        m_Parameters[stage] = programs.params[stage];
        m_QueryPrograms[stage] = programs.programs[stage];
        // Room is reserved for the first constant buffer of each stage only, and a negative size
        // counts as 0. A stage without a program, parameters or constant buffers reserves nothing.
        if (m_Programs[stage] != nullptr && m_Parameters[stage] != nullptr &&
            !m_Parameters[stage]->GetConstantBuffers().empty())
            m_ConstantBuffers.ReserveStage(
                stage, static_cast<uint32_t>(std::max(m_Parameters[stage]->GetConstantBuffers()[0].size, 0)));
    }
    // Applying is a second loop because the layout of the block is settled only after each stage
    // has reserved its part; values written earlier would have no final place.
    m_ConstantBuffers.FinishLayout();
    for (int stage = 1; stage < kShaderTypeCount; ++stage)
        if (m_Programs[stage] != nullptr && m_Parameters[stage] != nullptr)
            m_Programs[stage]->ApplyGpuProgram(*m_Parameters[stage], programs.values[stage]);
}

// ---- Buffers --------------------------------------------------------------------------
VBO* GfxDeviceMetal::CreateVBO()
{
    MetalVBO* vbo = new MetalVBO(*this);
    LinkVBO(*vbo);
    return vbo;
}

void GfxDeviceMetal::DeleteVBO(VBO* vbo)
{
    if (vbo == nullptr)
        return;
    // The buffer leaves the device's list before it is deleted, so a later walk over that list
    // does not meet a dead object.
    UnlinkVBO(*vbo);
    delete vbo;
}

DynamicVBO& GfxDeviceMetal::GetDynamicVBO()
{
    // The rings are created on first use, so a device that draws nothing dynamic never allocates
    // them. ImmediateEnd relies on the object being a DynamicMetalVBO when it casts the result.
    if (!m_DynamicVBO)
        m_DynamicVBO = std::make_unique<DynamicMetalVBO>(*this, kVertexRingBytes, kIndexRingBytes);
    return *m_DynamicVBO;
}

void GfxDeviceMetal::SetVertexBufferCached(MTLBuffer* buffer, uint64_t offset, int slot)
{
    if (slot < 0 || slot >= 4)
        return;
    // Bound for a draw: the pass the draw opens (after new targets or a readback) is opened now, or
    // the draw would find its buffers bound in no encoder.
    EnsureMetalRenderPass();
    MTLRenderCommandEncoder* encoder = GetMetalFrameState().encoder;
    if (encoder == nullptr)
        return;
    if (m_BoundVertexBuffers[slot] == buffer && m_BoundVertexOffsets[slot] == static_cast<int64_t>(offset))
        return;
    // Slots 0 to 3 take Metal buffer indices 1 to 4. Index 5 belongs to BindDefaultColorBuffer, so
    // that binding never upsets the cache kept here.
    encoder->SetVertexBuffer(buffer, offset, static_cast<uint32_t>(slot + 1));
    m_BoundVertexBuffers[slot] = buffer;
    m_BoundVertexOffsets[slot] = static_cast<int64_t>(offset);
}

void GfxDeviceMetal::BindDefaultColorBuffer()
{
    EnsureMetalRenderPass();
    if (MTLRenderCommandEncoder* encoder = GetMetalFrameState().encoder)
        encoder->SetVertexBuffer(m_DefaultColorBuffer, 0, 5);
}

// ---- Render surfaces ---------------------------------------------------------------------
void GfxDeviceMetal::SetRenderTargets(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                                      int mipLevel, int cubeFace)
{
    MetalRenderTargetSet set;
    set.colorCount = std::clamp(count, 0, 4);
    for (int i = 0; i < set.colorCount; ++i)
        set.colors[i] = colors != nullptr ? AsMetalSurface(colors[i]) : nullptr;
    set.depth = AsMetalSurface(depth);
    // A level the surface does not have would size the viewport by a shift
    // past the width and attach a level no texture holds.
    const MetalRenderSurface* sized = set.colors[0] != nullptr ? set.colors[0] : set.depth;
    ORVEL_GUARD(mipLevel == 0 || (mipLevel > 0 && sized != nullptr &&
                                  mipLevel < CountMipLevels(sized->width, sized->height, 1)),
                FormatString("Metal: render target mip level %i is not one of the surface's", mipLevel));
    set.mipLevel = mipLevel;
    set.face = std::clamp(cubeFace, 0, 5);
    MetalFrameState& state = GetMetalFrameState();
    // Setting the same targets again keeps the current pass and its bound state, unless the frame
    // state has marked them stale. Otherwise the cached state is thrown away first, because the
    // encoder for the new targets starts with nothing bound.
    if (set == state.targets && !state.targetsStale)
        return;
    m_Stats.renderTargetChanges += 1;
    InvalidateState();
    ApplyMetalRenderTargets(set);
}

void GfxDeviceMetal::DiscardContents(RenderSurfaceHandle& surface)
{
    // Only sets a mark on the surface; nothing is cleared or freed here. A handle without a Metal
    // surface is passed over.
    if (MetalRenderSurface* record = AsMetalSurface(surface))
        record->doNotLoad = true;
}

RenderSurfaceHandle GfxDeviceMetal::GetActiveRenderColorSurface(int index) const
{
    return index >= 0 && index < 4 ? GetMetalFrameState().targets.colors[index] : nullptr;
}

RenderSurfaceHandle GfxDeviceMetal::GetActiveRenderDepthSurface() const
{
    return GetMetalFrameState().targets.depth;
}

int GfxDeviceMetal::GetCurrentTargetWidth() const
{
    const MetalRenderSurface* color = GetMetalFrameState().targets.colors[0];
    // With a depth-only target set there is no first colour surface, and both size queries answer
    // 0 instead of the depth surface's size.
    return color != nullptr ? color->width : 0;
}

int GfxDeviceMetal::GetCurrentTargetHeight() const
{
    const MetalRenderSurface* color = GetMetalFrameState().targets.colors[0];
    return color != nullptr ? color->height : 0;
}

void* GfxDeviceMetal::GetNativeDevice()
{
    return OrvelGetMetalDevice();
}

// ---- Frames -----------------------------------------------------------------------------
void GfxDeviceMetal::BeginFrame()
{
    // The shell hears of a frame once per number: a second BeginFrame under the same number skips
    // the call. m_AnnouncedAny covers the first frame, whose number could equal the initial
    // m_AnnouncedFrame.
    if (!m_AnnouncedAny || m_FrameNumber != m_AnnouncedFrame)
    {
        OrvelStartFrameRendering();
        m_AnnouncedFrame = m_FrameNumber;
        m_AnnouncedAny = true;
    }
    m_InsideFrame = true;
    EnsureFrameRingsOpen();
    EnsureMetalCommandBuffer();
}

void GfxDeviceMetal::EndFrame()
{
    // A freed object's address may come back for a new description: the
    // record of the one set last goes with it, so that setting the new one
    // is not skipped as already set.
    m_RasterStates.Sweep(m_RasterState);
    m_InsideFrame = false;
}

void GfxDeviceMetal::PresentToScreen()
{
    // The encoder has to be closed before the hook presents, as a Metal command buffer cannot be
    // committed while an encoder on it is still open. The bindings went with it, hence the reset
    // afterwards.
    EndMetalRenderPass();
    if (GetMetalDeviceHooks().presentFrame != nullptr)
        GetMetalDeviceHooks().presentFrame();
    InvalidateState();
}

void GfxDeviceMetal::BeginFrameNumber(int32_t frameNumber)
{
    MetalFrameState& state = GetMetalFrameState();
    m_FrameNumber = frameNumber;
    // Work drawn since the last frame's buffer was taken opened this frame's
    // rings in the command buffer this frame goes on in: starting them again
    // would write over what that work reads.
    const bool goOn = m_RingsOpenedEarly && frameNumber == m_RingFrame && !state.frameTaken;
    m_RingsOpenedEarly = false;
    state.frameTaken = false;
    if (goOn)
        return;
    m_RingFrame = frameNumber;
    m_ConstantBuffers.BeginFrame(frameNumber);
    MetalSharedIndexRings::BeginFrame(frameNumber);
    if (m_DynamicVBO)
        m_DynamicVBO->BeginFrame(frameNumber);
    state.currentFrame.store(frameNumber, std::memory_order_release);
}

// Opens the rings for the frame after m_RingFrame when work is drawn before that frame has been
// announced. BeginFrameNumber later recognises this through m_RingsOpenedEarly and the number
// stored here. Constants continue in their buffer, while the index and vertex rings begin the new
// frame.
void GfxDeviceMetal::OpenNextFrameRings()
{
    MetalFrameState& state = GetMetalFrameState();
    state.frameTaken = false;
    m_RingsOpenedEarly = true;
    // Counted without overflow: a frame number past the largest wraps as the shell's counter does.
    m_RingFrame = static_cast<int32_t>(static_cast<uint32_t>(m_RingFrame) + 1u);
    m_ConstantBuffers.ContinueInFrame(m_RingFrame);
    MetalSharedIndexRings::BeginFrame(m_RingFrame);
    if (m_DynamicVBO)
        m_DynamicVBO->BeginFrame(m_RingFrame);
    // Meshes drawn now are read until the next frame completes.
    state.currentFrame.store(m_RingFrame, std::memory_order_release);
}

void GfxDeviceMetal::CompleteFrameNumber(int32_t frameNumber)
{
    m_ConstantBuffers.SetCompletedFrame(frameNumber);
    // The release store comes after the constant rings have been told, so a thread that reads this
    // number with acquire order also sees that update.
    GetMetalFrameState().completedFrame.store(frameNumber, std::memory_order_release);
}

// ---- Immediate mode ------------------------------------------------------------------
int GfxDeviceMetal::ImmediateLayoutFlags() const
{
    int flags = kMetalImmediatePosition | kMetalImmediateNormal;
    // Just one of the two colour flags is set: vertices use their own colour if ImmediateColor was
    // called since ImmediateBegin, else the default colour. Position and normal are always
    // present.
    flags |= m_ImmediateColorGiven ? kMetalImmediateColor : kMetalImmediateDefaultColor;
    return flags;
}

void GfxDeviceMetal::ImmediateBegin(int primitiveType)
{
    m_ImmediateMode = primitiveType;
    m_ImmediateVertices.clear();
    m_ImmediateVertices.shrink_to_fit();
    m_ImmediateColorGiven = false;
}

void GfxDeviceMetal::ImmediateVertex(float x, float y, float z)
{
    const size_t count = m_ImmediateVertices.size();
    // A long batch is drawn in parts, and only where a whole primitive ends: at a multiple of 3
    // for triangles and of 4 for the other modes. Cutting elsewhere would split a primitive
    // between two draws.
    const size_t primitive = m_ImmediateMode == kPrimitiveTriangles ? 3 : 4;
    if (count > kImmediateFlushVertices && count % primitive == 0)
    {
        // ImmediateBegin clears the colour mark, so it is carried across the split; otherwise the
        // rest of the batch would switch to the default colour. The current colour, normal and
        // coordinates survive by themselves.
        const bool colorGiven = m_ImmediateColorGiven;
        ImmediateEnd();
        ImmediateBegin(m_ImmediateMode);
        m_ImmediateColorGiven = colorGiven;
    }
    if (m_ImmediateVertices.size() == m_ImmediateVertices.capacity())
        m_ImmediateVertices.reserve(std::max<size_t>(1, m_ImmediateVertices.capacity() * 2));
    MetalImmediateVertex vertex = m_ImmediateCurrent;
    vertex.position[0] = x;
    vertex.position[1] = y;
    vertex.position[2] = z;
    m_ImmediateVertices.push_back(vertex);
}

void GfxDeviceMetal::ImmediateNormal(float x, float y, float z)
{
    m_ImmediateCurrent.normal[0] = x;
    m_ImmediateCurrent.normal[1] = y;
    m_ImmediateCurrent.normal[2] = z;
}

void GfxDeviceMetal::ImmediateColor(float r, float g, float b, float a)
{
    m_ImmediateCurrent.color[0] = ChannelToByte(r);
    m_ImmediateCurrent.color[1] = ChannelToByte(g);
    m_ImmediateCurrent.color[2] = ChannelToByte(b);
    m_ImmediateCurrent.color[3] = ChannelToByte(a);
    m_ImmediateColorGiven = true;
}

void GfxDeviceMetal::ImmediateTexCoordAll(float x, float y, float z)
{
    for (float* coords : m_ImmediateCurrent.texCoords)
    {
        coords[0] = x;
        coords[1] = y;
        coords[2] = z;
    }
}

void GfxDeviceMetal::ImmediateTexCoord(int unit, float x, float y, float z)
{
    // An invalid unit is reported and, unlike in ImmediateTexCoordAll, could otherwise index past
    // the four coordinate sets of the current vertex.
    ORVEL_GUARD(unit >= 0 && unit <= 3,
                FormatString("Invalid unit for GL texcoord (got %i but only 0..%i valid)", unit, 3));
    m_ImmediateCurrent.texCoords[unit][0] = x;
    m_ImmediateCurrent.texCoords[unit][1] = y;
    m_ImmediateCurrent.texCoords[unit][2] = z;
}

void GfxDeviceMetal::ImmediateEnd()
{
    if (m_ImmediateVertices.empty())
        return;
    int texCoordCount = 0;
    const ChannelAssigns* channels = &m_Channels;
    // The fixed-function programs an earlier draw of the pass generated are
    // no program of the pass's own: a later batch keeps the stages' texture
    // coordinates.
    if (NoVertexProgram())
    {
        // Without a vertex program of the pass's own, the coordinate count follows the active
        // texture stages and only the position channel is bound. Otherwise the count stays 0 and
        // the program's channels decide.
        texCoordCount = m_ActiveTextureStages;
        m_ImmediateChannels = ChannelAssigns();
        m_ImmediateChannels.Bind(kShaderChannelVertex, kVertexCompVertex);
        channels = &m_ImmediateChannels;
    }
    DynamicMetalVBO& dynamic = static_cast<DynamicMetalVBO&>(GetDynamicVBO());
    dynamic.DrawImmediate(m_ImmediateMode, texCoordCount, *channels, static_cast<uint32_t>(m_ImmediateVertices.size()),
                          m_ImmediateVertices.data());
    m_ImmediateVertices.clear();
    m_ImmediateVertices.shrink_to_fit();
}

// ---- Texture-coordinate generation queries ------------------------------------------------
bool GfxDeviceMetal::IsPositionRequiredForTexGen(int unit) const
{
    // Generation matters only while no vertex program of the pass runs, as such a program makes
    // its own coordinates. Units outside the active stages answer false.
    return unit >= 0 && unit < m_ActiveTextureStages && NoVertexProgram() &&
           m_TextureStages[unit].needsPosition;
}

bool GfxDeviceMetal::IsNormalRequiredForTexGen(int unit) const
{
    return unit >= 0 && unit < m_ActiveTextureStages && NoVertexProgram() &&
           m_TextureStages[unit].needsNormal;
}

bool GfxDeviceMetal::IsPositionRequiredForTexGenAnyUnit() const
{
    // Reads the mask instead of walking the stages, which holds because SetTextureTransform
    // updates it and ApplyPassTexturesThreadable trims it to the active stages.
    return m_TexGenPositionMask != 0 && NoVertexProgram();
}

bool GfxDeviceMetal::IsNormalRequiredForTexGenAnyUnit() const
{
    return m_TexGenNormalMask != 0 && NoVertexProgram();
}

// ---- Creation ---------------------------------------------------------------------------
void InitMetalCapabilities(GraphicsCapabilities& caps, MTLDevice* device)
{
    ConsolePrint("Initializing Metal device caps\n");
    caps.rendererString = device != nullptr ? device->Name() : std::string();
    caps.vendorString = "Apple";
    caps.versionString = "Metal";
    caps.fullVersionString = "Metal";
    caps.driverVersionString = "Metal";
    caps.reservedFlags = 0;
    caps.shaderCapsLevel = 30;
    caps.videoMemoryMB = 128.0F;
    caps.maxLights = 8;
    caps.maxAnisoLevel = 16;
    caps.maxTexUnits = 16;
    caps.maxTexCoords = 16;
    caps.maxTexImageUnits = 16;
    caps.maxTextureSize = 4096;
    caps.maxCubeMapSize = 4096;
    caps.maxRenderTextureSize = 4096;
    caps.maxMRTs = 4;
    caps.hasAnisoFilter = true;
    caps.hasMipLevelBias = true;
    caps.hasMipMaxLevel = true;
    caps.hasMultiSample = true;
    caps.hasBlendSquare = true;
    caps.hasSeparateAlphaBlend = true;
    caps.hasBlendSub = true;
    caps.hasBlendMinMax = true;
    caps.hasMipImageLoad = false;
    caps.hasAutoMipRenderTextures = true;
    for (int format : {14, 30, 31, 32, 33, 41, 42, 43, 44, 45, 46, 47})
        caps.supportsTextureFormat[format] = true;
    caps.supportsTextureFormat[9] = false;
    for (int format : {0, 1, 2, 3, 4, 5, 6, 8, 11, 12, 13, 14, 15, 16, 17, 18, 19})
        caps.supportsRenderTextureFormat[format] = true;
    caps.has3DTextures = true;
    caps.npotTextures = 2;
    caps.npotRenderTextures = 2;
    caps.hasSRGBReadWrite = true;
    caps.clearRespectsViewport = false;
    caps.hasRenderToTexture = true;
    caps.hasRenderToCubemap = true;
    caps.hasStencil = true;
    caps.hasRenderTargetStencil = true;
    caps.hasNativeDepthTexture = true;
    caps.hasStencilInDepthTexture = true;
    caps.hasNativeShadowMap = true;
    caps.hasScreenSpaceShadows = false;
    caps.backBufferSetupFlag = true;
    caps.hasTwoSidedStencil = true;
    caps.forwardMultiTextureOption = false;
    caps.meshDataOption = false;
    caps.hasVertexHalfFloat = true;
    caps.disableShadows = false;
}

GfxDevice* CreateGfxDeviceMetal(int)
{
    int32_t width = 0;
    int32_t height = 0;
    // The display comes first, since it yields the screen size for the window hook and is set up
    // before the Metal device is asked for. Without a device the result is null, and the global
    // capabilities are left untouched.
    OrvelInitMainDisplayRendering(&width, &height);
    ConsolePrint("Init: screen size %ix%i\n", width, height);
    if (GetMetalDeviceHooks().setWindowRect != nullptr)
        GetMetalDeviceHooks().setWindowRect(width, height);
    MTLDevice* device = OrvelGetMetalDevice();
    if (device == nullptr)
        return nullptr;
    InitMetalCapabilities(GetGraphicsCaps(), device);
    return new GfxDeviceMetal(device);
}

void RegisterGfxDeviceMetal()
{
    SetGfxDeviceFactory(kGfxRendererMetal, &CreateGfxDeviceMetal);
}
