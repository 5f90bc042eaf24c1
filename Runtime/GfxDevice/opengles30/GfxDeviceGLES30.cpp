/*
 * Implements the OpenGL ES 3.0 graphics device on top of the ES 2.0 device: texture binding,
 * constant buffers, vertex buffers, GPU skinning, immediate-mode drawing and frame boundaries.
 * Most state changes pass through the GLES state shadow while m_State keeps the device's own
 * record, and the two have to stay in step or later binds are wrongly skipped. Immediate-mode
 * vertices collect in a vector and are drawn by ImmediateEnd, with larger batches going through
 * buffers from the shared pool. CreateGfxDeviceGLES30 fills the capabilities before it constructs
 * the device, and ResetDeviceObjects rebuilds everything once the GL context has been lost.
 */
#include "Runtime/GfxDevice/opengles30/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/opengles/GLESStateShadow.h"
#include "Runtime/GfxDevice/opengles30/TexturesGLES30.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/GfxDevice/opengles/GLESState.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/PlatformGLES.h"
#include "Runtime/GfxDevice/opengles30/DataBufferGLES30.h"
#include "Runtime/GfxDevice/opengles30/GLES30Capabilities.h"
#include "Runtime/GfxDevice/opengles30/RenderSurfacesGLES30.h"
#include "Runtime/GfxDevice/opengles30/TransformFeedbackSkinningGLES30.h"
#include "Runtime/GfxDevice/opengles30/VertexBuffersGLES30.h"

namespace
{
// The device constructed last, not owned. Null before the first one exists and after that one is
// destroyed.
GfxDeviceGLES30* g_DeviceGLES30 = nullptr;

// Vertex count from which ImmediateVertex looks for a place to split the batch. It is 511 whole
// quads, so a quad batch stays within the 512 quads of the shared index buffer.
const size_t kImmediateFlushAt = 2044;
// Gives 2048 vertices and 3072 indices. The highest index is 2047, well within uint16_t.
const int kQuadIndexBufferQuads = 512;
// In bytes, not vertices. Smaller batches are drawn straight from client memory.
const int kImmediateBufferThreshold = 2048;

// Clamps to the range 0 to 1 and truncates rather than rounds, so 0.5 becomes 127 and 1.0 becomes
// 255.
uint8_t PackColorChannel(float value)
{
    // NaN packs as 0 too: converting it to a byte is undefined.
    if (!(value >= 0.0F))
        return 0;
    if (value > 1.0F)
        return 255;
    return static_cast<uint8_t>(value * 255.0F);
}

// Returns 0 for a dimension with no GL target here, which the callers take as a reason to stop.
GLenum TextureTarget(int dimension)
{
    switch (dimension)
    {
    case kTexDim2D: return GL_TEXTURE_2D;
    case kTexDim3D: return GL_TEXTURE_3D;
    case kTexDimCube: return GL_TEXTURE_CUBE_MAP;
    default: return 0;
    }
}

// Null slots and dummy surfaces don't count as colour, so a depth-only framebuffer gives false
// even if its key lists colour entries.
bool HasColorAttachment(const FramebufferObjectGLES30& object)
{
    const FramebufferAttachmentsGLES30& key = object.GetKey();
    for (int i = 0; i < key.colorCount && i < FramebufferAttachmentsGLES30::kMaxColors; ++i)
    {
        if (key.colors[i] != nullptr && !key.colors[i]->IsDummy())
            return true;
    }
    return false;
}
} // namespace

GfxDeviceGLES30* GetCurrentGfxDeviceGLES30()
{
    return g_DeviceGLES30;
}

GfxDeviceGLES30::GfxDeviceGLES30() : GfxDeviceGLES20(SharedCoreTag())
{
    g_DeviceGLES30 = this;
    ConsolePrint("Creating OpenGL ES 3.0 graphics device\n");
    InvalidateState();
    m_Renderer = kGfxRendererGLES30;
    m_UsesOpenGLTextureCoords = true;
    m_UsesHalfTexelOffset = false;
    m_FlipRectsOnlyWithFlippedProjection = true;
    m_State.currentBlend = nullptr;
    m_State.currentStencil = nullptr;
    m_State.currentRaster = nullptr;
    SetBackBufferColorSurface(CreateBackBufferColorSurfaceGLES30());
    SetBackBufferDepthSurface(CreateBackBufferDepthSurfaceGLES30());
}

// Everything that holds pooled buffers lets go of them before the pool is cleared, and the back
// buffer surfaces go after the framebuffer cache that may refer to them. The GL context must still
// be current.
GfxDeviceGLES30::~GfxDeviceGLES30()
{
    ReleaseTransformFeedbackPrograms();
    m_FixedFunctionCache.Clear();
    m_ConstantBuffers.Clear();
    m_DynamicVBO3.reset();
    GetFramebufferCacheGLES30().Clear();
    m_BoundFramebuffer = nullptr;
    ReleaseQuadIndexBuffer();
    m_ImmediateVertices.clear();
    // Pooled buffers belong to this device's context.
    DataBufferPoolGLES30::Get().Clear();
    delete ToSurfaceGLES30(m_BackBufferColor);
    delete ToSurfaceGLES30(m_BackBufferDepth);
    m_BackBufferColor = m_BackBufferDepth = nullptr;
    // A newer device may have replaced this one already, in which case its pointer is left alone.
    if (g_DeviceGLES30 == this)
        g_DeviceGLES30 = nullptr;
}

// May be called with no buffer present. ImmediateEnd builds a new one at the next quad batch.
void GfxDeviceGLES30::ReleaseQuadIndexBuffer()
{
    if (m_QuadIndexBuffer != nullptr)
        m_QuadIndexBuffer->Release();
    m_QuadIndexBuffer = nullptr;
}

void GfxDeviceGLES30::ResetImmediateGLES30()
{
    m_ImmediateCurrent = ImmediateVertexGLES30{};
}

// Also called from the constructor and at the end of ResetDeviceObjects. The quad index buffer is
// given up here as well, which costs a rebuild but no correctness.
void GfxDeviceGLES30::InvalidateState()
{
    GfxDeviceGLES20::InvalidateState();
    ReleaseQuadIndexBuffer();
    ResetImmediateGLES30();
    DisableAllVertexAttributes();
}

// No framebuffer object recorded means the back buffer, which counts as writable.
bool GfxDeviceGLES30::CanWriteColorToTarget() const
{
    return m_BoundFramebuffer == nullptr || HasColorAttachment(*m_BoundFramebuffer);
}

void GfxDeviceGLES30::ApplyViewport(const GfxIntRect& rect)
{
    GetGLESStateShadow().Viewport(rect.x, rect.y, rect.width, rect.height);
}

void GfxDeviceGLES30::ApplyScissor(const GfxIntRect& rect)
{
    GetGLESStateShadow().Scissor(rect.x, rect.y, rect.width, rect.height);
}

void GfxDeviceGLES30::UseProgramGLES30(unsigned program)
{
    UseProgramGLES(GetGLESCurrentObjects(), program);
}

// Binds a GL name that has no TextureID. The record of unit 0 is reset because it would otherwise
// still name the previous texture, and SetTexture would skip rebinding that one.
void GfxDeviceGLES30::BindRawTextureOnUnit0(unsigned target, unsigned name)
{
    GLESStateShadow& shadow = GetGLESStateShadow();
    shadow.ActiveTexture(0);
    m_State.activeTextureUnit = 0;
    shadow.BindTexture(target, name);
    m_State.textures[0].Reset();
}

// Binds a texture to a unit and updates the unit's record. Units out of range, unknown dimensions
// and textures without a GL name are ignored, leaving the old binding in place.
void GfxDeviceGLES30::SetTexture(int, int unit, int, TextureID texture, int dimension, float mipBias)
{
    if (unit < 0 || unit >= DeviceStateGLES::kMaxTextureUnits)
        return;
    const GLenum target = TextureTarget(dimension);
    const int name = static_cast<int>(TextureIdMap::Lookup(texture));
    if (target == 0 || name == 0)
        return;
    TextureUnitStateGLES& record = m_State.textures[unit];
    // A record is trusted only below unitsInUse. With unitsInUse at 2, unit 2 is bound whatever
    // its record says, and the count then rises to 3.
    if (unit < m_State.unitsInUse && record.texture == name)
        return;
    GLESStateShadow& shadow = GetGLESStateShadow();
    shadow.ActiveTexture(unit);
    m_State.activeTextureUnit = unit;
    shadow.BindTexture(target, static_cast<GLuint>(name));
    m_State.unitsInUse = std::max(m_State.unitsInUse, unit + 1);
    record.texture = name;
    record.dimension = dimension;
    if (record.texGenMode == -1)
        record.texGenMode = 0;
    // Each unit has one bit in both masks, so unit 3 sets or clears 0x8 according to what its
    // texture generation needs.
    const uint32_t bit = 1U << unit;
    m_State.texGenPositionUnits = record.needsPosition ? (m_State.texGenPositionUnits | bit)
                                                       : (m_State.texGenPositionUnits & ~bit);
    m_State.texGenNormalUnits =
        record.needsNormal ? (m_State.texGenNormalUnits | bit) : (m_State.texGenNormalUnits & ~bit);
    // INFINITY stands for no new bias and keeps the recorded one.
    if (mipBias != INFINITY)
        record.mipBias = mipBias;
}

void GfxDeviceGLES30::SetTextureParams(TextureID texture, int dimension, int filter, int wrap, int anisoLevel,
                                       bool hasMipMaps, bool)
{
    GLESFunctions& gl = GetGL();
    // First use of this texture: the name has to be registered before SetTexture is called,
    // because SetTexture ignores a texture whose lookup gives 0.
    if (TextureIdMap::Lookup(texture) == 0)
    {
        GLuint name = 0;
        gl.GenTextures(1, &name);
        TextureIdMap::Register(texture, name);
    }
    const GLenum target = TextureTarget(dimension);
    if (target == 0)
        return;
    SetTexture(kShaderFragment, 0, 0, texture, dimension, INFINITY);
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    // The enum is valid only with the extension. A request for 16 on hardware with a maximum of 8
    // is set to 8.
    if (caps.hasAnisoFilter)
        gl.TexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, static_cast<float>(std::min(anisoLevel, caps.maxAnisoLevel)));
    const GLint wrapMode = wrap == 0 ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    gl.TexParameteri(target, GL_TEXTURE_WRAP_S, wrapMode);
    gl.TexParameteri(target, GL_TEXTURE_WRAP_T, wrapMode);
    if (filter == 2 && !hasMipMaps)
        filter = 1;
    const GLint magFilter = filter == 0 ? GL_NEAREST : GL_LINEAR;
    static const GLint kMipFilters[] = {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR};
    gl.TexParameteri(target, GL_TEXTURE_MAG_FILTER, magFilter);
    // A mipmapped minification filter on a texture without mipmaps makes it incomplete, and it
    // would sample as black. Such textures therefore reuse the magnification filter.
    gl.TexParameteri(target, GL_TEXTURE_MIN_FILTER, hasMipMaps ? kMipFilters[std::clamp(filter, 0, 2)] : magFilter);
}

void GfxDeviceGLES30::DeleteTexture(TextureID texture)
{
    const GLuint name = static_cast<GLuint>(TextureIdMap::Lookup(texture));
    if (name == 0)
        return;
    UntrackGpuAllocation(TextureMemoryKey(texture));
    GLESFunctions& gl = GetGL();
    GetGLESStateShadow().DeleteTextures(1, &name);
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    if (caps.isDesktopEmulator)
    {
        // The emulator hands a deleted name out again while it is still in use.
        GLuint spare = 0;
        gl.GenTextures(1, &spare);
    }
    const int limit = std::min(caps.maxTexUnits, static_cast<int>(DeviceStateGLES::kMaxTextureUnits));
    // GL may give the deleted name to a new texture. A record still holding it would make
    // SetTexture believe the new texture is already bound.
    for (int unit = 0; unit < limit; ++unit)
    {
        if (m_State.textures[unit].texture == static_cast<int>(name))
            m_State.textures[unit].Reset();
    }
    // Once erased, the id looks unregistered, so a second delete returns early and
    // SetTextureParams creates a fresh name.
    TextureIdMap::Erase(texture);
}

// Registers a name and size pair once; repeated calls for the same pair change nothing.
void GfxDeviceGLES30::RegisterConstantBuffer(int name, int size, void*)
{
    if (m_ConstantBuffers.Find(name, size, -1) < 0)
        m_ConstantBuffers.Register(name, size);
}

// Routes a matrix by where the shader keeps it. A negative gpuIndex means there is nowhere to
// write, a cbID of -1 goes to the ES 2.0 path, and anything else is written into the constant
// buffer whose bind index equals cbID. If no buffer matches, nothing is written.
void GfxDeviceGLES30::UploadBuiltinMatrix(const GpuProgramParameters& params,
                                          const BuiltinParamIndices::MatrixParamData& param, const float* values,
                                          int floats)
{
    if (param.gpuIndex < 0)
        return;
    if (param.cbID == -1)
    {
        GfxDeviceGLES20::UploadBuiltinMatrix(params, param, values, floats);
        return;
    }
    for (const GpuProgramParameters::ConstantBuffer& buffer : params.GetConstantBuffers())
    {
        if (buffer.bindIndex != param.cbID)
            continue;
        // Buffers not announced through RegisterConstantBuffer are registered on first use and
        // then looked up again to get their entry.
        int entry = m_ConstantBuffers.Find(buffer.name.index, buffer.size, buffer.bindIndex);
        if (entry < 0)
        {
            m_ConstantBuffers.Register(buffer.name.index, buffer.size);
            entry = m_ConstantBuffers.Find(buffer.name.index, buffer.size, buffer.bindIndex);
        }
        // Here gpuIndex is a byte offset. A 16-float matrix takes 64 bytes, so in a 128-byte
        // buffer offset 64 just fits, while offset 80 would end at 144 and is dropped.
        if (entry >= 0 && param.gpuIndex + floats * 4 <= buffer.size)
            m_ConstantBuffers.Write(entry, param.gpuIndex, values, floats * 4);
        return;
    }
}

// Matrix writes go into m_ConstantBuffers one at a time, and this single Upload follows once the
// material's values are in.
void GfxDeviceGLES30::AfterMaterialProperties()
{
    m_ConstantBuffers.Upload();
}

// ---- Buffers and skinning ------------------------------------------------------

VBO* GfxDeviceGLES30::CreateVBO()
{
    // The caller gets a raw pointer and must hand it back to DeleteVBO, which unlinks the buffer
    // before deleting it.
    auto* vbo = new GLES3VBO();
    LinkVBO(*vbo);
    return vbo;
}

void GfxDeviceGLES30::DeleteVBO(VBO* vbo)
{
    if (vbo == nullptr)
        return;
    UnlinkVBO(*vbo);
    delete vbo;
}

// Created on first use and kept until the device is destroyed; a context reset releases its
// buffers but keeps the object.
DynamicVBO& GfxDeviceGLES30::GetDynamicVBO()
{
    if (m_DynamicVBO3 == nullptr)
        m_DynamicVBO3 = std::make_unique<DynamicGLES3VBO>();
    return *m_DynamicVBO3;
}

// Returns null when GPU skinning is off. The skinning calls below accept that null and do nothing.
GPUSkinningInfo* GfxDeviceGLES30::CreateGPUSkinningInfo()
{
    if (!GetGraphicsCaps().gpuSkinning)
        return nullptr;
    return new TransformFeedbackSkinningInfo();
}

void GfxDeviceGLES30::DeleteGPUSkinningInfo(GPUSkinningInfo* info)
{
    delete info;
}

void GfxDeviceGLES30::SkinOnGPU(GPUSkinningInfo* info, bool lastThisFrame)
{
    if (info != nullptr)
        info->SkinMesh(lastThisFrame);
}

void GfxDeviceGLES30::UpdateSkinSourceData(GPUSkinningInfo* info, const void* vertices, const void* influences,
                                           bool dirty)
{
    if (info != nullptr)
        info->UpdateSourceData(vertices, influences, dirty);
}

void GfxDeviceGLES30::UpdateSkinBonePoses(GPUSkinningInfo* info, int boneCount, const Matrix4x4f* poses)
{
    if (info != nullptr)
        info->UpdateSourceBones(boneCount, poses);
}

// ---- Immediate mode -------------------------------------------------------------

void GfxDeviceGLES30::ImmediateBegin(int primitiveType)
{
    // Vertices left from a batch that was never ended are discarded.
    m_State.immediateMode = primitiveType;
    m_ImmediateVertices.clear();
}

// Completes a vertex: the position is stored and the whole current vertex is copied into the
// batch. Normal, colour and texture coordinates must therefore be set before the position, and
// they carry over to later vertices until changed.
void GfxDeviceGLES30::ImmediateVertex(float x, float y, float z)
{
    const size_t count = m_ImmediateVertices.size();
    if (count >= kImmediateFlushAt)
    {
        // A batch may be split only between whole primitives. Quads and lines can split at 2044
        // vertices, but 2044 is not a multiple of 3, so a triangle list goes on to 2046.
        const bool boundary = m_State.immediateMode == 0 ? count % 3 == 0 : count % 4 == 0;
        if (boundary)
        {
            const int mode = m_State.immediateMode;
            ImmediateEnd();
            ImmediateBegin(mode);
        }
    }
    m_ImmediateCurrent.position[0] = x;
    m_ImmediateCurrent.position[1] = y;
    m_ImmediateCurrent.position[2] = z;
    m_ImmediateVertices.push_back(m_ImmediateCurrent);
}

void GfxDeviceGLES30::ImmediateNormal(float x, float y, float z)
{
    m_ImmediateCurrent.normal[0] = x;
    m_ImmediateCurrent.normal[1] = y;
    m_ImmediateCurrent.normal[2] = z;
}

void GfxDeviceGLES30::ImmediateColor(float r, float g, float b, float a)
{
    m_ImmediateCurrent.color[0] = PackColorChannel(r);
    m_ImmediateCurrent.color[1] = PackColorChannel(g);
    m_ImmediateCurrent.color[2] = PackColorChannel(b);
    m_ImmediateCurrent.color[3] = PackColorChannel(a);
}

void GfxDeviceGLES30::ImmediateTexCoordAll(float x, float y, float z)
{
    const int sets = std::clamp(GetGraphicsCaps().maxTexUnits, 0, 32);
    for (int set = 0; set < sets; ++set)
    {
        m_ImmediateCurrent.texCoords[set][0] = x;
        m_ImmediateCurrent.texCoords[set][1] = y;
        m_ImmediateCurrent.texCoords[set][2] = z;
    }
}

// Eight sets match the number that ImmediateEnd can feed to the shader.
void GfxDeviceGLES30::ImmediateTexCoord(int unit, float x, float y, float z)
{
    ORVEL_GUARD(!(unit < 0 || unit >= 8), "Invalid unit for texcoord");
    m_ImmediateCurrent.texCoords[unit][0] = x;
    m_ImmediateCurrent.texCoords[unit][1] = y;
    m_ImmediateCurrent.texCoords[unit][2] = z;
}

// Draws the collected vertices and empties the batch. An empty batch returns before any state is
// touched.
void GfxDeviceGLES30::ImmediateEnd()
{
    const size_t count = m_ImmediateVertices.size();
    if (count == 0)
        return;
    const int n = static_cast<int>(count);
    const int bytes = n * static_cast<int>(sizeof(ImmediateVertexGLES30));
    DataBufferPoolGLES30& pool = DataBufferPoolGLES30::Get();
    DataBufferGLES30* data = nullptr;
    if (bytes >= kImmediateBufferThreshold)
    {
        data = pool.Acquire(bytes, kDataBufferArrayDynamic);
        data->Upload(0, bytes, m_ImmediateVertices.data());
    }
    const bool quads = m_State.immediateMode == 2;
    // GL ES has no quad primitive, so quads are drawn as indexed triangles. The index buffer has
    // the same content for every batch and is built once, at the first quad batch.
    if (quads && m_QuadIndexBuffer == nullptr)
    {
        std::vector<uint16_t> indices;
        indices.reserve(kQuadIndexBufferQuads * 6);
        for (int v = 0; v < kQuadIndexBufferQuads * 4; v += 4)
        {
            // Two triangles per quad: the first quad gives 1, 2, 0 and 2, 3, 0, the second 5, 6, 4
            // and 6, 7, 4.
            for (int offset : {1, 2, 0, 2, 3, 0})
                indices.push_back(static_cast<uint16_t>(v + offset));
        }
        const int indexBytes = static_cast<int>(indices.size() * sizeof(uint16_t));
        m_QuadIndexBuffer = pool.Acquire(indexBytes, kDataBufferElementStatic);
        m_QuadIndexBuffer->Allocate(indexBytes, indices.data());
    }

    AttributeLayoutGLES30 layout;
    const uint32_t buffer = data != nullptr ? data->GetName() : 0;
    // With buffer 0, GL reads the attribute offset as a client memory address. The vector must not
    // grow or be cleared until the draw call has been issued.
    const uint64_t base = data != nullptr ? 0 : reinterpret_cast<uintptr_t>(m_ImmediateVertices.data());
    auto feed = [&](int location, int offset, int format, int dimension) {
        VertexAttributeGLES30& attribute = layout.attributes[location];
        attribute.buffer = buffer;
        attribute.offset = base + static_cast<uint64_t>(offset);
        attribute.format = static_cast<uint8_t>(format);
        attribute.dimension = static_cast<uint8_t>(dimension);
        attribute.stride = sizeof(ImmediateVertexGLES30);
        layout.enabledMask |= 1U << location;
    };
    feed(0, offsetof(ImmediateVertexGLES30, position), 0, 3);
    feed(1, offsetof(ImmediateVertexGLES30, color), 2, 4);
    feed(2, offsetof(ImmediateVertexGLES30, normal), 0, 3);
    const int attributes = std::min(GetGraphicsCaps().maxVertexAttribs, static_cast<int>(AttributeLayoutGLES30::kLocations));
    // Texture coordinates start at location 3 and each set is three floats, 12 bytes. With 11
    // attributes all eight sets are fed; with 8 attributes only sets 0 to 4 are.
    for (int set = 0; set < 8 && 3 + set < attributes; ++set)
        feed(3 + set, static_cast<int>(offsetof(ImmediateVertexGLES30, texCoords)) + 12 * set, 0, 3);

    m_State.vertexColorBound = true;
    BeforeDrawCall(true);
    ApplyAttributeLayout(layout);

    GLESFunctions& gl = GetGL();
    int primitives = 0;
    switch (m_State.immediateMode)
    {
    case 0: gl.DrawArrays(GL_TRIANGLES, 0, n); primitives = n / 3; break;
    case 1: gl.DrawArrays(GL_TRIANGLE_STRIP, 0, n); primitives = n - 2; break;
    case 2:
        GetGLESStateShadow().BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_QuadIndexBuffer->GetName());
        // Each 4 vertices take 6 indices, so 8 vertices draw 12 indices, counted as 4 triangles.
        // The null pointer is offset 0 in the bound index buffer.
        gl.DrawElements(GL_TRIANGLES, (n / 4) * 6, GL_UNSIGNED_SHORT, nullptr);
        // Left bound, the buffer would turn a later draw's client index pointer into an offset.
        GetGLESStateShadow().BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        m_QuadIndexBuffer->MarkUsed();
        primitives = n / 2;
        break;
    case 3: gl.DrawArrays(GL_LINES, 0, n); primitives = n / 2; break;
    default: break;
    }
    m_Stats.AddDrawCall(primitives, n);
    if (data != nullptr)
    {
        data->MarkUsed();
        data->Release();
    }
    m_ImmediateVertices.clear();
}

// ---- Frames ----------------------------------------------------------------------

void GfxDeviceGLES30::BeginFrame()
{
    // Set even when the start-of-frame clear is not needed and the function returns early.
    m_InsideFrame = true;
    if (!GetGraphicsCaps().needsFrameStartClear)
        return;
    FramebufferObjectGLES30* backBuffer = GetBackBufferFramebufferGLES30();
    if (backBuffer == nullptr || m_BoundFramebuffer != backBuffer)
        BindBackBuffer();
    GLESFunctions& gl = GetGL();
    const bool scissor = m_State.scissorEnabled == 1;
    // Scissoring limits glClear, so it is switched off for the clear and restored afterwards.
    if (scissor)
        GetGLESStateShadow().SetEnabled(GL_SCISSOR_TEST, false);
    // A mask left off by the last frame would keep the clear from reaching a buffer.
    if (m_State.colorMask != 15)
    {
        GetGLESStateShadow().ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        m_State.colorMask = 15;
        // The colour mask no longer matches the blend state recorded as current, so that record is
        // dropped.
        m_State.currentBlend = nullptr;
    }
    ResetDepthState(true);
    m_State.currentStencil = nullptr;
    GetGLESStateShadow().StencilMask(0xFF);
    GetGLESStateShadow().Viewport(0, 0, 4096, 4096);
    GetGLESStateShadow().ClearColor(0.0F, 0.0F, 0.0F, 1.0F);
    GetGLESStateShadow().ClearStencil(0);
    GetGLESStateShadow().ClearDepth(1.0F);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // The large viewport above was not written to m_State, so the recorded one can be put back
    // from here.
    const GfxIntRect& viewport = m_State.viewport;
    GetGLESStateShadow().Viewport(viewport.x, viewport.y, viewport.width, viewport.height);
    if (scissor)
        GetGLESStateShadow().SetEnabled(GL_SCISSOR_TEST, true);
}

void GfxDeviceGLES30::EndFrame()
{
    if (m_BoundFramebuffer == nullptr)
    {
        // The depth of the framebuffer drawn last is not needed after the
        // frame; the default framebuffer names its buffers, not attachment points.
        GLESFunctions& gl = GetGL();
        // A null m_BoundFramebuffer doesn't prove that name 0 is bound, so GL is asked which
        // framebuffer it is.
        GLint bound = 0;
        gl.GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        const GLenum attachment = bound == 0 ? GL_DEPTH : GL_DEPTH_ATTACHMENT;
        gl.InvalidateFramebuffer(GL_FRAMEBUFFER, 1, &attachment);
    }
    DataBufferPoolGLES30::Get().EndFrame();
    m_State.rasterStates.Sweep(m_State.currentRaster);
    m_InsideFrame = false;
}

// Recovers after the GL context was lost. Old names mean nothing in the new context and deleting
// them could hit unrelated new objects, so the caches are told to forget theirs, where the
// destructor clears them.
void GfxDeviceGLES30::ResetDeviceObjects()
{
    // The streaming buffers go back first so that the pool drops their dead
    // names with its own instead of handing them out again.
    if (m_DynamicVBO3 != nullptr)
        m_DynamicVBO3->ReleaseBuffers();
    DataBufferPoolGLES30::Get().Forget();
    // The quad index buffer went with the pool's context.
    if (m_QuadIndexBuffer != nullptr)
    {
        // The name is dropped before the delete because it belongs to the lost context.
        m_QuadIndexBuffer->ForgetName();
        delete m_QuadIndexBuffer;
        m_QuadIndexBuffer = nullptr;
    }
    RecreateAllVBOs(*this);
    ReloadGraphicsResources(7);
    m_FixedFunctionCache.Clear(true);
    GetFramebufferCacheGLES30().Forget();
    m_BoundFramebuffer = nullptr;
    // Comes last, with the quad index buffer already null, so InvalidateState has no buffer from
    // the old context to release.
    InvalidateState();
}

// Returns null if the platform's GL setup fails, before the capabilities are touched. They are
// filled ahead of construction because the device reads them, and the caller owns the result.
GfxDevice* CreateGfxDeviceGLES30(int)
{
    if (!PlatformInitGLES())
        return nullptr;
    InitGLES30Capabilities(GetGraphicsCaps());
    return new GfxDeviceGLES30();
}

// Stores the factory only; no GL work happens until it is called.
void RegisterGfxDeviceGLES30()
{
    SetGfxDeviceFactory(kGfxRendererGLES30, &CreateGfxDeviceGLES30);
}
