/*
 * Supplies the callbacks through which the shader system's grab textures reach the current camera,
 * the render target and the temporary texture pool. The callbacks keep no state of their own: each
 * looks up the camera, pool or device it needs on every call, and quietly does nothing or reports
 * failure when that is absent. Textures cross the interface as void pointers and are cast back to
 * RenderTexture here, so only pointers to that type may be passed in.
 */
#include "Runtime/Camera/GrabPassServices.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Camera/DeviceViewUtility.h"
#include "Runtime/Core/Math.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TempRenderTexturePool.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnv.h"

namespace
{
Camera* CurrentCamera()
{
    CameraRegistry* registry = GetCameraRegistryPtr();
    return registry != nullptr ? registry->GetCurrentCamera() : nullptr;
}

// The outputs are written only when this returns true. An active render texture decides the size;
// otherwise the camera's pixel rectangle is rounded to nearest, so a width of 639.6 becomes 640.
// HDR comes from the camera in both cases.
bool CurrentTarget(int* width, int* height, bool* hdr)
{
    Camera* camera = CurrentCamera();
    if (camera == nullptr)
        return false;
    if (RenderTexture* target = GetCurrentRenderTexture())
    {
        *width = target->GetWidth();
        *height = target->GetHeight();
    }
    else
    {
        // The current camera need not be one that rendered: a viewport that
        // is not a number gives no size.
        const Rectf rect = camera->GetPixelRect(true);
        *width = SaturatingTruncate(rect.width + 0.5F);
        *height = SaturatingTruncate(rect.height + 0.5F);
    }
    *hdr = camera->IsHDRActive();
    return true;
}

void* Acquire(int width, int height, bool hdr)
{
    // A camera without pixels has nothing to grab (the pool would read a
    // size below 1 as the camera's own size).
    TempRenderTexturePool* pool = TempRenderTexturePool::Get();
    if (pool == nullptr || width < 1 || height < 1)
        return nullptr;
    return pool->Acquire(width, height, 2, hdr ? kRTFormatDefaultHDR : kRTFormatDefault, 0, kTempRTReadWriteDefault, 1);
}

void Release(void* texture)
{
    if (TempRenderTexturePool* pool = TempRenderTexturePool::Get())
        pool->Release(static_cast<RenderTexture*>(texture));
}

void Grab(void* texture)
{
    Camera* camera = CurrentCamera();
    if (camera == nullptr)
        return;
    const GfxIntRect rect = RoundRectToPixels(camera->GetRenderTargetRect());
    auto* grab = static_cast<RenderTexture*>(texture);
    grab->GrabFromCurrentTarget(rect.x, rect.y, rect.width, rect.height);
    // A pooled texture may come back with the texel size image filters flipped.
    Texture::SetTexelSizeFlip(grab, false);
}

// Clip space of the current camera to the grab texture's coordinates.
void BindGlobal(void* texture, int32_t property)
{
    auto* grab = static_cast<RenderTexture*>(texture);
    Teolin::PropertySheet* global = Teolin::PropertySheet::GetGlobal();
    Camera* camera = CurrentCamera();
    if (global == nullptr || camera == nullptr)
        return;
    grab->SetFilterMode(kTexFilterBilinear);
    // The property arrives as a ready index, so no name lookup is needed.
    FastPropertyName name;
    name.index = property;
    Teolin::TexEnv* env = global->SetTexture(name, grab);
    if (env == nullptr)
        return;
    const GfxDevice* device = GetActiveGfxDevice();
    // The sign decides which way up the grab is sampled. With w = 1, clip y = 1 maps to -0.5 + 0.5
    // = 0 by default, and to 0.5 + 0.5 = 1 when the projection is flipped or OpenGL coordinates
    // are used.
    float flipY = -0.5F;
    if (device != nullptr && (device->IsProjectionFlipped() || device->UsesOpenGLTextureCoords()))
        flipY = 0.5F;
    Matrix4x4f clipToTexture;
    clipToTexture.Get(0, 0) = 0.5F;
    clipToTexture.Get(0, 3) = 0.5F;
    clipToTexture.Get(1, 1) = flipY;
    clipToTexture.Get(1, 3) = 0.5F;
    clipToTexture.Get(2, 2) = 0.5F;
    clipToTexture.Get(2, 3) = 0.5F;
    // The projection applies first, then the scale and offset. The offsets sit in the w column, so
    // x from -w to w becomes 0 to w, and the range 0 to 1 appears only after the divide by w.
    const Matrix4x4f matrix = clipToTexture * camera->GetProjectionMatrix();
    env->SetMatrix(matrix.m_Data);
    env->SetTexGen(Teolin::kTexGenEyeLinear);
}
} // namespace

void InstallGrabPassServices()
{
    Teolin::GrabTextureServices services;
    services.currentTarget = &CurrentTarget;
    services.acquire = &Acquire;
    services.release = &Release;
    services.grab = &Grab;
    services.bindGlobal = &BindGlobal;
    Teolin::SetGrabTextureServices(services);
}

void RemoveGrabPassServices()
{
    // Reset runs while the callbacks are still installed; afterwards the table holds only default
    // values and Release can no longer be reached through it.
    Teolin::ResetGrabTextures();
    Teolin::SetGrabTextureServices(Teolin::GrabTextureServices());
}
