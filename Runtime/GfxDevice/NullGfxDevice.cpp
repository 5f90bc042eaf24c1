/*
 * Carries out device calls without a graphics API: buffer data is copied into memory, textures are
 * only registered, states and surfaces become heap records, and draws become numbers in the
 * statistics. A streamed chunk goes through GetChunk, ReleaseChunk and DrawChunk in that order,
 * and m_LastChunkShaderChannelMask carries the outcome between them, zero meaning nothing to draw.
 * Both buffer types report to the active device and skip the count when there is none.
 */
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include <cstdint>
#include <cstring>
#include <string>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/TextureIdMap.h"

void NullVBO::UpdateVertexData(const VertexBufferData& buffer)
{
    CopyAllStreams(buffer);
}

void NullVBO::UpdateIndexData(const IndexBufferData& buffer)
{
    if (buffer.indices != nullptr)
        m_Indices.assign(buffer.indices, buffer.indices + buffer.count);
    else
        m_Indices.clear();
}

void NullVBO::DrawVBO(const ChannelAssigns&, uint32_t firstIndexByte, uint32_t indexCount, int topology,
                      uint32_t firstVertex, uint32_t vertexCount)
{
    const size_t first = firstIndexByte / 2;
    // The offset is in bytes and an index takes two, so 6 indices from byte 12 start at index 6
    // and need 12 held. The check comes before the copy, which would otherwise run past the end of
    // m_Indices.
    ORVEL_GUARD(first + indexCount <= m_Indices.size(), "Draw beyond the VBO's indices");
    m_LastDrawnIndices.assign(m_Indices.begin() + first, m_Indices.begin() + first + indexCount);
    m_LastTopology = topology;
    if (GfxDevice* device = GetActiveGfxDevice())
        device->GetStats().AddDrawCall(PrimitiveCountForIndices(topology, indexCount), vertexCount);
}

void NullVBO::DrawCustomIndexed(const ChannelAssigns&, const uint16_t* indices, uint32_t indexCount, int topology,
                                int, int, int vertexCount)
{
    // These indices come from the caller, and m_Indices stays as uploaded. The pointer must give
    // indexCount readable values.
    m_LastDrawnIndices.assign(indices, indices + indexCount);
    m_LastTopology = topology;
    if (GfxDevice* device = GetActiveGfxDevice())
        device->GetStats().AddDrawCall(PrimitiveCountForIndices(topology, indexCount), vertexCount);
}

bool NullDynamicVBO::GetChunk(uint32_t channelMask, uint32_t maxVertices, uint32_t maxIndices, int topology,
                              void** outVertices, void** outIndices)
{
    m_LastChunkStride = static_cast<uint32_t>(GetDefaultVertexStride(channelMask));
    // A request for zero vertices still reserves room for eight: with a stride of 24 that is 192
    // bytes.
    const size_t vertexBytes = static_cast<size_t>(m_LastChunkStride) * (maxVertices == 0 ? 8 : maxVertices);
    // As the other devices: a chunk past what its counts hold is not reserved.
    const size_t largest = static_cast<size_t>(INT32_MAX);
    if (vertexBytes > largest || 2 * static_cast<size_t>(maxIndices) > largest)
    {
        ErrorString("Dynamic geometry chunk of " + std::to_string(maxVertices) + " vertices and " +
                    std::to_string(maxIndices) + " indices could not be reserved");
        // Forgetting the chunk before makes a following DrawChunk return early instead of counting
        // old geometry again. The out pointers are left unwritten.
        m_LendedChunk = false;
        m_LastChunkShaderChannelMask = 0;
        m_LastChunkVertices = m_LastChunkIndices = 0;
        m_ReservedVertexBytes = 0;
        return false;
    }
    m_LendedChunk = true;
    m_LastChunkShaderChannelMask = channelMask;
    m_LastTopology = topology;
    m_ReservedVertexBytes = vertexBytes;
    // The scratch grows but does not shrink, so a later chunk reuses the memory and overwrites the
    // one before.
    if (m_VertexScratch.size() < vertexBytes)
        m_VertexScratch.resize(vertexBytes);
    *outVertices = m_VertexScratch.data();
    // For the two topologies without indices, or a request for none, *outIndices is not written,
    // so the caller must not rely on it.
    if (maxIndices != 0 && topology != kDynamicVBOTriangleStripNoIndices && topology != kDynamicVBOQuadsNoIndices)
    {
        if (m_IndexScratch.size() < maxIndices)
            m_IndexScratch.resize(maxIndices);
        *outIndices = m_IndexScratch.data();
    }
    return true;
}

void NullDynamicVBO::ReleaseChunk(uint32_t actualVertices, uint32_t actualIndices)
{
    m_LendedChunk = false;
    m_LastChunkVertices = static_cast<int32_t>(actualVertices);
    m_LastChunkIndices = static_cast<int32_t>(actualIndices);
    const bool noIndices = m_LastTopology == kDynamicVBOTriangleStripNoIndices || m_LastTopology == kDynamicVBOQuadsNoIndices;
    // An empty chunk is marked by a zero mask. Four vertices with no indices can be drawn as
    // kDynamicVBOQuadsNoIndices, but are an empty chunk as kDynamicVBOTriangles.
    if (actualVertices == 0 || (!noIndices && actualIndices == 0))
        m_LastChunkShaderChannelMask = 0;
}

void NullDynamicVBO::DrawChunk(const ChannelAssigns&)
{
    // A refused or empty chunk stops here, before the strip cases could turn a count of 0 into -2
    // primitives.
    if (m_LastChunkShaderChannelMask == 0)
        return;
    int primitives = 0;
    // Quads count as two triangles each, so 8 vertices without indices give 4. A strip gains a
    // triangle with each entry after the second, so 6 give 4. A topology not listed is still
    // counted as a draw, of zero primitives.
    switch (m_LastTopology)
    {
    case kDynamicVBOTriangleStripNoIndices: primitives = m_LastChunkVertices - 2; break;
    case kDynamicVBOQuadsNoIndices: primitives = m_LastChunkVertices / 2; break;
    case kDynamicVBOTriangleStrip: primitives = m_LastChunkIndices - 2; break;
    case kDynamicVBOLines: primitives = m_LastChunkIndices / 2; break;
    case kDynamicVBOPoints: primitives = m_LastChunkIndices; break;
    case kDynamicVBOTriangles: case kDynamicVBOTrianglesAlt: primitives = m_LastChunkIndices / 3; break;
    default: break;
    }
    if (GfxDevice* device = GetActiveGfxDevice())
        device->GetStats().AddDrawCall(primitives, m_LastChunkVertices);
}

NullGfxDevice::NullGfxDevice()
{
    m_Renderer = kGfxRendererNull;
    m_UsesOpenGLTextureCoords = true;
    m_UsesHalfTexelOffset = false;
    m_BuiltinParamValues.GetVector(kShaderVecProjectionParams).x = 1.0F;
}

namespace
{
struct NullCombiners
{
    int count;
};
} // namespace

// Raster states are not freed here: m_RasterStates does that in its own destructor, which runs
// after this body.
NullGfxDevice::~NullGfxDevice()
{
    // The set holds untyped pointers, so each is cast back to the type it was created as before
    // the delete.
    for (void* combiners : m_LiveCombiners)
        delete static_cast<NullCombiners*>(combiners);
    for (DeviceBlendState* state : m_BlendStates)
        delete state;
    for (DeviceDepthState* state : m_DepthStates)
        delete state;
    for (DeviceStencilState* state : m_StencilStates)
        delete state;
}

namespace
{
// Equal descriptors give the same state object, which lives as long as the device.
template<class State, class Descriptor>
State* InternState(std::vector<State*>& states, const Descriptor& descriptor)
{
    // A linear search: its cost grows with the number of distinct descriptors, as none is removed
    // while the device lives.
    for (State* state : states)
    {
        if (state->sourceState == descriptor)
            return state;
    }
    State* state = new State();
    state->sourceState = descriptor;
    states.push_back(state);
    return state;
}
} // namespace

DeviceBlendState* NullGfxDevice::CreateBlendState(const GfxBlendState& state)
{
    return InternState(m_BlendStates, state);
}

DeviceDepthState* NullGfxDevice::CreateDepthState(const GfxDepthState& state)
{
    return InternState(m_DepthStates, state);
}

DeviceStencilState* NullGfxDevice::CreateStencilState(const GfxStencilState& state)
{
    return InternState(m_StencilStates, state);
}

DeviceRasterState* NullGfxDevice::CreateRasterState(const GfxRasterState& state)
{
    // The pool pins this object, so the sweep in EndFrame passes it by and the caller needs no
    // hold.
    return m_RasterStates.Intern(state);
}

DeviceRasterState* NullGfxDevice::CreateHeldRasterState(const GfxRasterState& state)
{
    // Not pinned: a caller that keeps it must call HoldRasterState before EndFrame, or the sweep
    // may free it.
    return m_RasterStates.InternHeld(state);
}

void NullGfxDevice::EndFrame()
{
    // Nothing is set on this device: no record of the current state to clear.
    const DeviceRasterState* none = nullptr;
    m_RasterStates.Sweep(none);
    m_InsideFrame = false;
}

void NullGfxDevice::SetViewMatrix(const Matrix4x4f& matrix)
{
    m_View = matrix;
    m_BuiltinParamValues.GetMatrix(kShaderMatView) = matrix;
}

void NullGfxDevice::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    // The getters return this matrix as given; a flip alters only the copy in the builtin
    // parameters. m_ProjectionFlipped is read at this moment, so changing it later does not touch
    // a matrix already stored here.
    m_Projection = matrix;
    Matrix4x4f& builtin = m_BuiltinParamValues.GetMatrix(kShaderMatProj);
    builtin = matrix;
    if (m_ProjectionFlipped)
    {
        builtin.Get(1, 1) = -builtin.Get(1, 1);
        builtin.Get(1, 3) = -builtin.Get(1, 3);
    }
}

void NullGfxDevice::SetNormalizationAndWinding(int normalization, bool oddNegativeScale)
{
    m_Normalization = normalization;
    m_OddNegativeScale = oddNegativeScale;
}

void NullGfxDevice::SetLight(int light, const GfxVertexLight& data)
{
    // Lights are numbered 0 to 7; another number is ignored without an error.
    if (light >= 0 && light < 8)
        StoreVertexLightParams(*this, light, data);
}

void NullGfxDevice::DisableFog()
{
    if (m_FogParams.mode != 0)
    {
        m_FogParams.mode = 0;
        m_FogParams.density = 0.0F;
    }
}

VBO* NullGfxDevice::CreateVBO()
{
    NullVBO* vbo = new NullVBO();
    LinkVBO(*vbo);
    return vbo;
}

void NullGfxDevice::DeleteVBO(VBO* vbo)
{
    if (vbo == nullptr)
        return;
    // Unlinking needs the live object, so it comes before the delete.
    UnlinkVBO(*vbo);
    delete vbo;
}

void NullGfxDevice::UploadTexture2D(TextureID texture, int, const uint8_t*, int, int, int, TextureFormat, int, uint32_t, int, int, int)
{
    // No pixels are kept. The texture's id doubles as its native name, there being no API to hand
    // one out.
    RegisterNativeTexture(texture, texture.m_ID);
}

void NullGfxDevice::DeleteTexture(TextureID texture)
{
    TextureIdMap::Erase(texture);
}

void NullGfxDevice::ImmediateTexCoord(int unit, float, float, float)
{
    if (unit > 7)
        ErrorString("Invalid unit for texcoord");
}

namespace
{
// What the null device keeps of a render surface; handed out as the opaque handle.
// A plain surface record, so that code reading the common record sees real fields.
RenderSurfaceBase* NewNullRenderSurface(TextureID texture, int width, int height, int samples, int dimension,
                                        int format, uint32_t flags, bool color)
{
    // The device keeps no list of these records, so each lives until DestroyRenderSurface is
    // called with its handle.
    auto* surface = new RenderSurfaceBase();
    surface->texture = texture;
    surface->width = width;
    surface->height = height;
    surface->samples = samples;
    surface->dimension = dimension;
    surface->format = format;
    surface->flags = flags;
    surface->colorSurface = color;
    return surface;
}

} // namespace

TextureCombinersHandle NullGfxDevice::CreateTextureCombiners(int count, const void*, const Teolin::PropertySheet*, bool, bool)
{
    TextureCombinersHandle handle;
    handle.object = new NullCombiners{count};
    m_LiveCombiners.insert(handle.object);
    return handle;
}

void NullGfxDevice::DeleteTextureCombiners(TextureCombinersHandle& combiners)
{
    // Erasing gives 0 for a null handle, or for one already freed through another copy of it, and
    // then nothing is deleted.
    if (m_LiveCombiners.erase(combiners.object) != 0)
        delete static_cast<NullCombiners*>(combiners.object);
    combiners.object = nullptr;
}

RenderSurfaceHandle NullGfxDevice::CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int,
                                                            int dimension, int format, uint32_t flags)
{
    return NewNullRenderSurface(texture, width, height, samples, dimension, format, flags, true);
}

RenderSurfaceHandle NullGfxDevice::CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                            int dimension, int depthFormat, uint32_t flags)
{
    return NewNullRenderSurface(texture, width, height, samples, dimension, depthFormat, flags, false);
}

void NullGfxDevice::DestroyRenderSurface(RenderSurfaceHandle& surface)
{
    // Slots that still point to the surface are emptied first, or the getters would return a freed
    // pointer.
    for (RenderSurfaceHandle& active : m_ActiveColors)
    {
        if (active == surface)
            active = nullptr;
    }
    if (m_ActiveDepth == surface)
        m_ActiveDepth = nullptr;
    delete surface;
    surface = nullptr;
}

void NullGfxDevice::SetRenderTargets(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth, int, int)
{
    // One call adds at most one change, however many slots differ. Mip level and cube face are not
    // compared, so moving to another face of the same surface adds none.
    bool changed = m_ActiveDepth != depth;
    for (int i = 0; i < 4; ++i)
    {
        // Slots from count up are emptied: a count of 1 sets slots 1 to 3 to null. Entries after
        // the fourth are not read.
        RenderSurfaceHandle next = i < count ? colors[i] : nullptr;
        changed = changed || m_ActiveColors[i] != next;
        m_ActiveColors[i] = next;
    }
    m_ActiveDepth = depth;
    if (changed)
        m_Stats.renderTargetChanges += 1;
}

RenderSurfaceHandle NullGfxDevice::GetActiveRenderColorSurface(int index) const
{
    return index >= 0 && index < 4 ? m_ActiveColors[index] : nullptr;
}

void NullGfxDevice::UploadTextureCube(TextureID texture, const uint8_t*, int, int, int, TextureFormat, int, int)
{
    RegisterNativeTexture(texture, texture.m_ID);
}

void NullGfxDevice::UploadTexture3D(TextureID texture, const uint8_t*, int, int, int, int, TextureFormat, int)
{
    RegisterNativeTexture(texture, texture.m_ID);
}
