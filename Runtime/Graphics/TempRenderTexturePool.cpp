/*
 * Lends out render textures for short use and keeps returned ones for later requests of the same
 * description. Acquire takes a match from m_Free or creates a texture, and lists its id in
 * m_InUse; Release moves the id to m_Free with a frame stamp; CollectUnused advances the frame
 * count and destroys entries that have waited too long. Both lists hold instance ids, not
 * pointers, so a texture destroyed elsewhere simply fails to resolve. The free functions at the
 * end drive the one shared pool, or an installed backend in its place.
 */
#include "Runtime/Graphics/TempRenderTexturePool.h"
#include <memory>
#include <cstdint>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/Graphics/PowerOfTwo.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RenderTextureCameraHooks.h"

namespace
{
// Main thread only, like engine start and teardown.
TempRenderTexturePoolBackend* s_PoolBackend = nullptr;
std::unique_ptr<TempRenderTexturePool> s_Pool;

constexpr int kPoolHideFlags = 4;

// The class id is compared before the static_cast, so an id that now names no object, or one of
// another class, gives null.
RenderTexture* Resolve(InstanceID id)
{
    Object* object = FindLiveObject(id);
    return object != nullptr && object->GetClassID() == RenderTexture::kClassID ? static_cast<RenderTexture*>(object)
                                                                                : nullptr;
}

void DestroyTexture(InstanceID id)
{
    if (RenderTexture* texture = Resolve(id))
        DestroyObjectImmediate(texture);
}
} // namespace

TempRenderTexturePool::~TempRenderTexturePool()
{
    ReleaseAll();
}

void TempRenderTexturePool::Create()
{
    if (s_Pool == nullptr)
        s_Pool = std::make_unique<TempRenderTexturePool>();
}

void TempRenderTexturePool::Destroy()
{
    // reset clears the pointer before deleting, so Get already returns null while the destructor
    // releases the textures.
    s_Pool.reset();
}

TempRenderTexturePool* TempRenderTexturePool::Get()
{
    return s_Pool.get();
}

// Reduces the request to concrete formats and sizes first, so that differently worded requests for
// the same texture can share one. Returns null for a size that cannot be settled, a cube that is
// not square with a power-of-two edge, a bad sample count or a failed creation.
RenderTexture* TempRenderTexturePool::Acquire(int width, int height, int depthFormat, int colorFormat, uint32_t flags,
                                              int readWrite, int samples)
{
    GfxDevice* device = GetActiveGfxDevice();
    // Needed even when the caller names a format: a texture in the HDR format is never treated as
    // sRGB below.
    const int hdrFormat = device != nullptr ? device->GetDefaultHDRRenderTextureFormat() : kRTFormatRGBAHalf;
    if (colorFormat == kRTFormatDefault)
        colorFormat = device != nullptr ? device->GetDefaultRenderTextureFormat() : kRTFormatRGBA8;
    if (colorFormat == kRTFormatDefaultHDR)
        colorFormat = hdrFormat;
    const bool cube = (flags & kTempRTCube) != 0;
    const int dimension = cube ? kTexDimCube : kTexDim2D;
    const bool sRGB =
        (readWrite == kTempRTReadWriteSRGB || (readWrite == kTempRTReadWriteDefault && ProjectColorSpace() == 1)) &&
        colorFormat != hdrFormat;
    const bool sharedDepth = (flags & kTempRTSharedDepth) != 0;
    // What the texture stores of the request: sRGB exists only in a linear
    // project, so a gamma project's sRGB request must still find its texture.
    const bool storedSRGB = sRGB && ProjectColorSpace() == 1;

    if (width < 1 || height < 1)
    {
        if (cube)
            return nullptr;
        const auto& cameraSize = GetRenderTextureCameraHooks().currentCameraPixelSize;
        int cameraWidth = 0;
        int cameraHeight = 0;
        if (!cameraSize || !cameraSize(cameraWidth, cameraHeight))
            return nullptr;
        // Both edges follow the camera: -n divides its edge, anything else takes it.
        // Divided in 64 bits: the most negative int has no int negation.
        const auto edge = [](int requested, int camera) {
            return requested < 0 ? static_cast<int>(camera / -static_cast<int64_t>(requested)) : camera;
        };
        // With a 1920x1080 camera, a request of -2 by -4 becomes 960x270, and 256 by 0 becomes
        // 1920x1080: the positive edge is not kept once the other is below 1.
        width = edge(width, cameraWidth);
        height = edge(height, cameraHeight);
    }
    if (cube && (width != height || !IsPowerOfTwo(width)))
        return nullptr;
    // Leaves 1, 2, 4 and 8.
    if (samples < 1 || samples > 8 || !IsPowerOfTwo(samples))
        return nullptr;

    // Release appends at the back, so the match that has been free longest is taken first.
    for (auto it = m_Free.begin(); it != m_Free.end(); ++it)
    {
        RenderTexture* texture = Resolve(it->textureId);
        if (texture == nullptr || texture->GetDepthFormat() != depthFormat ||
            texture->GetColorFormat() != colorFormat || texture->GetDimension() != dimension ||
            texture->GetSRGB() != storedSRGB || texture->GetAntiAliasing() != samples ||
            texture->GetSharedDepthFlag() != sharedDepth || texture->GetWidth() != width ||
            texture->GetHeight() != height)
            continue;
        // The id is read before erase frees the entry; the iterator is not used again.
        m_InUse.insert(it->textureId);
        m_Free.erase(it);
        // Sampling settings are not part of the match and the last user may have changed them, so
        // they are set anew.
        GLTextureSettings& settings = texture->GetSettings();
        settings.m_FilterMode = kTexFilterBilinear;
        settings.m_Aniso = 0;
        settings.m_MipBias = 0.0F;
        settings.m_WrapMode = kTexWrapClamp;
        texture->ApplySettings();
        // Without this flag the pool clears nothing, and the new user must expect old contents.
        if ((flags & kTempRTDiscardContents) != 0 && texture->IsCreated())
            RenderTexture::DiscardContents(texture, true, true);
        return texture;
    }

    // Counts attempts, failed ones included, rather than living textures; it only serves to number
    // the names.
    ++m_CreatedCount;
    Object* object = CreateObjectOfClass(RenderTexture::kClassID, 0, kMemTexture, kCreateObjectDefault);
    auto* texture = static_cast<RenderTexture*>(object);
    if (texture == nullptr)
        return nullptr;
    texture->ResetToDefaults();
    texture->SetHideFlags(kPoolHideFlags);
    texture->SetName(FormatString("TempBuffer %d", m_CreatedCount).c_str());
    texture->SetWidth(width);
    texture->SetHeight(height);
    texture->SetColorFormat(colorFormat);
    texture->SetDepthFormat(depthFormat);
    texture->SetDimension(dimension);
    texture->SetSRGB(sRGB);
    texture->SetAntiAliasing(samples);
    texture->SetSharedDepthFlag(sharedDepth);
    // Runs after the setters, so the texture wakes with its full description.
    texture->AwakeAfterLoad(kAwakeInstantiated);
    m_InUse.insert(texture->GetInstanceID());
    return texture;
}

void TempRenderTexturePool::Release(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    // A second Release of the same texture is caught here too, as the first took its id out of
    // m_InUse. The guard has to come before the erase, which must not be given end().
    const auto found = m_InUse.find(texture->GetInstanceID());
    ORVEL_GUARD_OBJECT(found != m_InUse.end(),
                       "Attempting to release RenderTexture that were not gotten as a temp buffer",
                       texture->GetInstanceID());
    m_InUse.erase(found);
    m_Free.push_back(FreeEntry{m_FrameCount, texture->GetInstanceID()});
}

// One call counts as one frame. An entry released at count 10 with maxAge 2 survives the calls
// that reach 11 and 12 and is destroyed at 13. A stamp ahead of the counter also counts as
// expired.
void TempRenderTexturePool::CollectUnused(int maxAge)
{
    ++m_FrameCount;
    for (auto it = m_Free.begin(); it != m_Free.end();)
    {
        const int age = m_FrameCount - it->frameStamp;
        if (age > maxAge || age < 0)
        {
            const InstanceID id = it->textureId;
            it = m_Free.erase(it);
            DestroyTexture(id);
        }
        else
        {
            ++it;
        }
    }
}

void TempRenderTexturePool::ReleaseAll()
{
    // Destroys lent textures as well, so pointers from Acquire must not be used afterwards. Both
    // lists are emptied into locals before their textures are destroyed, so the loops do not
    // depend on the members; clear is needed because a moved-from container has no guaranteed
    // content.
    const std::set<InstanceID> inUse = std::move(m_InUse);
    m_InUse.clear();
    for (InstanceID id : inUse)
        DestroyTexture(id);
    const std::list<FreeEntry> free = std::move(m_Free);
    m_Free.clear();
    for (const FreeEntry& entry : free)
        DestroyTexture(entry.textureId);
}

void SetTempRenderTexturePoolBackend(TempRenderTexturePoolBackend* backend)
{
    // Not owned, and an existing pool is not carried over: creation and destruction must run under
    // the same setting to reach the same pool. Null selects the built-in pool.
    s_PoolBackend = backend;
}

void CreateTempRenderTexturePool()
{
    if (s_PoolBackend != nullptr)
        s_PoolBackend->CreatePool();
    else
        TempRenderTexturePool::Create();
}

void DestroyTempRenderTexturePool()
{
    if (s_PoolBackend != nullptr)
        s_PoolBackend->DestroyPool();
    else
        TempRenderTexturePool::Destroy();
}

bool TempRenderTexturePoolExists()
{
    return s_PoolBackend != nullptr ? s_PoolBackend->Exists() : TempRenderTexturePool::Get() != nullptr;
}

void ReleaseAllTempRenderTextures()
{
    // Empties the pool but keeps it for further use; does nothing when there is none.
    if (s_PoolBackend != nullptr)
        s_PoolBackend->ReleaseAll();
    else if (TempRenderTexturePool* pool = TempRenderTexturePool::Get())
        pool->ReleaseAll();
}
