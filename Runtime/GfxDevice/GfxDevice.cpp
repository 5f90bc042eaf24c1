/*
 * Supplies the device behaviour that concrete devices inherit unless they override it, plus free
 * functions that work on whichever device is active or passed in. The id counters, plugin
 * callbacks, resource reloaders and sub-program deleter are shared by the whole process rather
 * than held per device; only the counters are atomic. Reloaders and the deleter have to be
 * installed before the functions that run them have any effect. Matrix, light and projection
 * values go into the device's built-in shader parameters, so the view matrix must be stored there
 * before lights are derived from it.
 */
#include "Runtime/GfxDevice/GfxDevice.h"
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertyAccess.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/TextureIdMap.h"

// Batching keeps its index scratch between batches; a device's end frees it.
void FreeStaticBatchScratch();

namespace
{
// Starts at 1, so id 0 is not handed out before the 32-bit counter wraps.
std::atomic<uint32_t> s_NextTextureID{1};
std::atomic<int> s_NextBufferID{1};
GraphicsResourceReloaders s_Reloaders;
std::vector<PluginRenderCallback> s_PluginCallbacks;

void LogNoRecording()
{
    ErrorString("GfxDevice does not support recording");
}
} // namespace

// This and the three Record functions after it are the fallback for devices that do not record:
// they log an error and leave device state unchanged.
void GfxDevice::RecordSetBlendState(const DeviceBlendState*, int, const Teolin::PropertySheet*)
{
    LogNoRecording();
}

void GfxDevice::RecordSetMaterial(const int[4], int, const Teolin::PropertySheet*)
{
    LogNoRecording();
}

void GfxDevice::RecordSetColor(int, const Teolin::PropertySheet*)
{
    LogNoRecording();
}

void GfxDevice::RecordSetFog(int, int, int, const Teolin::PropertySheet*)
{
    LogNoRecording();
}

bool GfxDevice::IsRenderTargetSizeSupported(int width, int height, int, int) const
{
    // One limit serves both sides and is itself allowed; the format arguments play no part in this
    // base answer.
    const int maximum = GetGraphicsCaps().maxRenderTextureSize;
    return width <= maximum && height <= maximum;
}

void GfxDevice::RunPluginRenderCallbacks(int eventID)
{
    if (GetActiveGfxDevice() == nullptr)
        return;
    // A callback must not register or clear callbacks from inside this loop, because changing the
    // vector can invalidate the iteration.
    for (PluginRenderCallback callback : s_PluginCallbacks)
    {
        if (callback == nullptr)
            continue;
        // The hooks surround each callback, not the whole loop. In the base class both call
        // InvalidateState, so one plugin's changes to API state are not mistaken for cached state
        // by the next plugin or the engine.
        BeforePluginRendering();
        callback(eventID);
        AfterPluginRendering();
    }
}

void RegisterPluginRenderCallback(PluginRenderCallback callback)
{
    // Duplicates are kept, so a callback registered twice runs twice per event.
    s_PluginCallbacks.push_back(callback);
}

void ClearPluginRenderCallbacks()
{
    s_PluginCallbacks.clear();
}

void GfxThreadableDevice::SetShadersMainThread(const GpuShaderPrograms&, const Teolin::PropertySheet*)
{
    ErrorString("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead");
}

void ApplyTexEnv(int unit, int samplerUnit, const uint8_t* bindingRecord)
{
    GfxDevice* device = GetBackendGfxDevice();
    if (device == nullptr)
        return;
    TextureBindingRecord record;
    // Copying into a local record avoids any alignment demand on the byte pointer.
    std::memcpy(&record, bindingRecord, sizeof(record));
    // The flags pack the dimension in bits 0-3, the texgen mode in bits 4-7 and the identity mark
    // in bit 8. For example, 0x112 gives dimension 2, texgen 1 and identity true.
    const int dimension = record.flags & 0xF;
    device->SetTexture(kShaderFragment, unit, samplerUnit, TextureID(static_cast<uint32_t>(record.textureID)), dimension,
                       record.mipBias);
    if (unit < 8)
        device->SetTextureTransform(unit, dimension, (record.flags >> 4) & 0xF, (record.flags & 0x100) != 0, record.matrix);
}

void SetGraphicsResourceReloaders(const GraphicsResourceReloaders& reloaders)
{
    s_Reloaders = reloaders;
}

// Bits combine, and the order is fixed whatever the mask: textures, shaders, then render textures.
// Flags of 5 run the first and the last; a reloader that is not installed is skipped.
void ReloadGraphicsResources(uint32_t flags)
{
    if ((flags & 4) && s_Reloaders.reloadTextures != nullptr)
        s_Reloaders.reloadTextures();
    if ((flags & 2) && s_Reloaders.reloadShaders != nullptr)
        s_Reloaders.reloadShaders();
    if ((flags & 1) && s_Reloaders.releaseRenderTextures != nullptr)
        s_Reloaders.releaseRenderTextures();
}

GfxDevice::GfxDevice()
{
    // Every shader type points at the shared empty index set from the start, so these pointers can
    // be followed before a program supplies its own.
    for (BuiltinParamIndices*& indices : m_BuiltinParamIndices)
        indices = &m_NullParamIndices;
    m_Stats.ClearCounters();
    m_SnapshotStats.ClearCounters();
    m_VBOList = new ListHead<VBO>();
    TextureIdMap::Initialize();
}

GfxDevice::~GfxDevice()
{
    // The buffers belong to their owners; they only leave the list.
    delete m_VBOList;
    FreeStaticBatchScratch();
}

void GfxDevice::SetProjectionFlipped(bool flipped)
{
    // Needed for correctness, not just speed: the negations below toggle, so repeating them for
    // the same value would undo the flip.
    if (m_ProjectionFlipped == flipped)
        return;
    m_ProjectionFlipped = flipped;
    m_BuiltinParamValues.GetVector(kShaderVecProjectionParams).x = flipped ? -1.0F : 1.0F;
    Matrix4x4f& projection = m_BuiltinParamValues.GetMatrix(kShaderMatProj);
    // Edits the stored projection in place, touching only the second row's y scale and translation
    // terms.
    projection.Get(1, 1) = -projection.Get(1, 1);
    projection.Get(1, 3) = -projection.Get(1, 3);
}

void GfxDevice::SetWorldMatrixAndType(const Matrix4x4f& matrix, int transformType)
{
    SetWorldMatrix(matrix);
    // Bits 0-1 carry the normalization mode and bit 2 the odd negative scale. A type of 5 means
    // mode 1 with the winding reversed by the scale.
    SetNormalizationAndWinding(transformType & 3, ((transformType >> 2) & 1) != 0);
}

void GfxDevice::SetMaterialProperties(const DevicePropertyBlock& block)
{
    // Copies the block, so the caller may refill its own at once.
    m_MaterialProperties = block;
}

void GfxDevice::SetInverseScale(float invScale)
{
    m_BuiltinParamValues.GetScale() = Vector4f(0.0F, 0.0F, 0.0F, invScale);
}

GpuProgram* GfxDevice::CreateGpuProgram(const char* source, GpuProgramCreateStatus& status)
{
    GfxDevice* backend = GetBackendGfxDevice();
    // The backend's renderer decides the program type when there is a backend; this device's own
    // renderer is only the fallback.
    const int renderer = backend != nullptr ? backend->GetRenderer() : m_Renderer;
    return CreateGpuProgramForRenderer(renderer, source, status);
}

namespace
{
SubProgramDeleter& InstalledSubProgramDeleter()
{
    // A function-local static is initialised on first use, so a deleter can be installed even
    // during another source's static initialisation.
    static SubProgramDeleter deleter = nullptr;
    return deleter;
}
} // namespace

void SetSubProgramDeleter(SubProgramDeleter deleter)
{
    InstalledSubProgramDeleter() = deleter;
}

void DeleteSubProgram(void* subProgram)
{
    if (subProgram != nullptr && InstalledSubProgramDeleter() != nullptr)
        InstalledSubProgramDeleter()(subProgram);
}

void GfxDevice::DestroyGpuProgram(GpuProgram* program)
{
    delete program;
}

void GfxDevice::AddBatchingStats(int batchedTris, int batchedVerts, int batchedCalls)
{
    // The counter call takes calls first, unlike this method's parameters.
    m_Stats.AddBatch(batchedCalls, batchedTris, batchedVerts, 0);
}

TextureID GfxDevice::CreateTextureID()
{
    return TextureID(s_NextTextureID.fetch_add(1, std::memory_order_seq_cst));
}

void GfxDevice::RegisterNativeTexture(TextureID texture, uint64_t nativeTexture)
{
    TextureIdMap::Register(texture, nativeTexture);
}

uint32_t GfxDevice::GetNativeTextureName(TextureID texture)
{
    // Keeps only the low 32 bits of the registered 64-bit value, which suits APIs whose texture
    // names are 32-bit integers.
    return static_cast<uint32_t>(TextureIdMap::Lookup(texture));
}

int GfxDevice::CreateBufferID()
{
    return s_NextBufferID.fetch_add(1, std::memory_order_seq_cst);
}

// Refreshes the snapshot from the live counters and returns a reference to it, so the values
// change again at the next call. SynchronizeStats copies the other way, overwriting the live
// values with the snapshot.
const GfxDeviceStats& GfxDevice::GetFrameStats()
{
    m_SnapshotStats.CopyDeviceCounters(m_Stats);
    m_SnapshotStats.CopyMainThreadValues(m_Stats);
    return m_SnapshotStats;
}

GfxDeviceStats& GfxDevice::SynchronizeStats()
{
    m_Stats.CopyDeviceCounters(m_SnapshotStats);
    m_Stats.CopyMainThreadValues(m_SnapshotStats);
    return m_Stats;
}

void GfxDevice::LinkVBO(VBO& vbo)
{
    // Front of the list: just after the head.
    m_VBOList->PushFront(vbo.GetListNode());
}

void GfxDevice::UnlinkVBO(VBO& vbo)
{
    vbo.GetListNode().RemoveFromList();
}

void MarkAllVBOsLost(GfxDevice& device)
{
    ListHead<VBO>& list = device.GetVBOList();
    // The next node is read after the owner's call, so MarkBuffersLost must leave the buffer
    // linked; the same holds for Recreate below.
    for (ListNode<VBO>* node = list.First(); node != nullptr; node = list.Next(node))
        node->GetOwner()->MarkBuffersLost();
}

void RecreateAllVBOs(GfxDevice& device)
{
    ListHead<VBO>& list = device.GetVBOList();
    for (ListNode<VBO>* node = list.First(); node != nullptr; node = list.Next(node))
        node->GetOwner()->Recreate();
    if (GfxDevice* active = GetActiveGfxDevice())
        active->GetDynamicVBO().ReleaseBuffers();
}

void StoreVertexLightParams(GfxDevice& device, int index, const GfxVertexLight& light)
{
    BuiltinShaderParams& params = device.GetBuiltinParamValues();
    const Matrix4x4f& view = params.GetMatrix(kShaderMatView);
    // Applies only the upper 3x3 of the view matrix, so directions are not translated and the
    // input's w is ignored.
    auto rotate = [&view](const Vector4f& v) {
        return Vector4f(view.Get(0, 0) * v.x + view.Get(0, 1) * v.y + view.Get(0, 2) * v.z,
                        view.Get(1, 0) * v.x + view.Get(1, 1) * v.y + view.Get(1, 2) * v.z,
                        view.Get(2, 0) * v.x + view.Get(2, 1) * v.y + view.Get(2, 2) * v.z, 0.0F);
    };
    params.GetVector(kShaderVecLightColor0 + index) = Vector4f(light.color.r, light.color.g, light.color.b, light.color.a);

    Vector4f position;
    if (light.type == 1)
    {
        // A type 1 light has a direction rather than a place: it is negated to point towards the
        // light, and w = 0 marks it. Other types take the view translation and w = 1.
        position = -rotate(light.position);
        position.w = 0.0F;
    }
    else
    {
        position = rotate(light.position);
        position.x += view.Get(0, 3);
        position.y += view.Get(1, 3);
        position.z += view.Get(2, 3);
        position.w = 1.0F;
    }
    params.GetVector(kShaderVecLightPosition0 + index) = position;

    const float rangeSquared = light.range * light.range;
    if (light.spotAngle > 0.0F)
    {
        Vector4f spot = -rotate(light.spotDirection);
        spot.w = 0.0F;
        params.GetVector(kShaderVecSpotDirection0 + index) = spot;
        const float angle = light.spotAngle / 360.0F * 2.0F * 3.1415927F;
        // For a 60 degree spot, cosHalf is cos 30 = 0.866 and cosQuarter is cos 15 = 0.966, so
        // inverse is about 10. That scales the cosine span between the outer and inner cone to
        // 0-1.
        const float cosHalf = std::cos(angle * 0.5F);
        const float cosQuarter = std::cos(angle * 0.25F);
        const float difference = cosQuarter - cosHalf;
        // Guards against dividing by zero when the angle is so small that both cosines round to
        // the same float.
        const float inverse = difference != 0.0F ? 1.0F / difference : 1.0F;
        params.GetVector(kShaderVecLightAtten0 + index) = Vector4f(cosHalf, inverse, light.quadAtten, rangeSquared);
    }
    else
    {
        params.GetVector(kShaderVecSpotDirection0 + index) = Vector4f(0.0F, 0.0F, 1.0F, 0.0F);
        // A cosine limit of -1 with scale 1 excludes no direction, so lights without a cone can
        // share the spot layout.
        params.GetVector(kShaderVecLightAtten0 + index) = Vector4f(-1.0F, 1.0F, light.quadAtten, rangeSquared);
    }
}

Matrix4x4f GetProjectionForDeviceDepth(const Matrix4x4f& matrix, bool openGLTextureOrigin, bool projectionFlipped)
{
    Matrix4x4f result = matrix;
    // Returns before the flip is looked at, so projectionFlipped has no effect with GL texture
    // origin.
    if (openGLTextureOrigin)
        return result;
    if (projectionFlipped)
    {
        for (int column = 0; column < 4; ++column)
            result.Get(1, column) = -result.Get(1, column);
    }
    // Clip depth runs from -w to w in GL style; averaging it with the w row gives 0 to w. Depth -w
    // becomes 0, 0 becomes w/2, and w stays w.
    for (int column = 0; column < 4; ++column)
        result.Get(2, column) = 0.5F * result.Get(2, column) + 0.5F * result.Get(3, column);
    return result;
}

int DynamicVBOTopologyForPrimitive(int primitiveType)
{
    static const int kCodes[6] = {kDynamicVBOTriangles, kDynamicVBOTriangleStrip, kDynamicVBOTrianglesAlt,
                                  kDynamicVBOLines, kDynamicVBOTriangles, kDynamicVBOPoints};
    // Values outside 0-5 fall back to triangles, which is also the code for 4.
    return primitiveType >= 0 && primitiveType < 6 ? kCodes[primitiveType] : kDynamicVBOTriangles;
}
