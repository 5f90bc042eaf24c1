/*
 * Saves camera, texture and registry state, shifts the cameras' projections tile by tile, and puts
 * the saved state back. Begin comes first because the other two methods walk the lists it fills;
 * ShiftProjections can then run once per tile, and End closes the sequence by emptying the lists.
 * Cameras and textures are kept by instance ID and looked up again on use, so one destroyed in
 * between is skipped.
 */
#include "Runtime/Camera/SupersampledCameras.h"
#include <cmath>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Graphics/Texture.h"

void SupersampledCameras::Begin(CameraRegistry& registry, int32_t superSize)
{
    m_Registry = &registry;
    m_Cameras.clear();
    m_Textures.clear();
    m_CurrentCamera = registry.GetCurrentCameraID();
    m_CurrentViewport = registry.GetCurrentViewport();
    for (InstanceID id : registry.GetOnScreenCameras())
    {
        if (Camera* camera = PPtr<Camera>(id).Get())
            m_Cameras.push_back({id, camera->GetNormalizedViewportRect(), camera->IsProjectionImplicit(),
                                 camera->GetProjectionMatrix(), camera->GetCurrentTargetTexture()});
    }

    // superSize must be positive for the logarithm. A size of 4 gives 1 + 2 = 3, so a bias of 0.5
    // becomes -2.5.
    const float lowerBy = 1.0f + std::log2(static_cast<float>(superSize));
    std::vector<Object*> textures;
    FindAllObjectsOfClass(Texture::kClassID, &textures, true);
    for (Object* object : textures)
    {
        Texture& texture = *static_cast<Texture*>(object);
        const float bias = texture.GetSettings().m_MipBias;
        m_Textures.push_back({texture.GetInstanceID(), bias});
        if (texture.HasMipMap())
            texture.SetMipBias(bias - lowerBy);
    }
    Texture::GetGlobalAnisoLimits(m_AnisoMinimum, m_AnisoMaximum);
    Texture::SetGlobalAnisoLimits(16, 16);
}

void SupersampledCameras::ShiftProjections(int32_t column, int32_t row, int32_t superSize)
{
    for (const SavedCamera& saved : m_Cameras)
    {
        Camera* camera = PPtr<Camera>(saved.id).Get();
        if (camera == nullptr)
            continue;
        // A projection set from script is the one to shift; otherwise the
        // camera's own, computed afresh.
        Matrix4x4f projection = saved.projection;
        if (saved.implicitProjection)
        {
            // The previous tile left its shifted matrix on the camera; resetting first keeps the
            // shifts from adding up.
            camera->ResetProjectionMatrix();
            projection = camera->GetProjectionMatrix();
        }
        const Rectf pixels = camera->GetPixelRect();
        ShiftProjection(projection.GetPtr(), camera->GetOrthographic(), column, row, superSize, pixels.width,
                        pixels.height);
        camera->SetProjectionMatrix(projection);
    }
}

void SupersampledCameras::End()
{
    Texture::SetGlobalAnisoLimits(m_AnisoMinimum, m_AnisoMaximum);
    for (const SavedTexture& saved : m_Textures)
        if (Texture* texture = PPtr<Texture>(saved.id).Get())
            texture->SetMipBias(saved.mipBias);
    for (const SavedCamera& saved : m_Cameras)
    {
        Camera* camera = PPtr<Camera>(saved.id).Get();
        if (camera == nullptr)
            continue;
        camera->SetNormalizedViewportRect(saved.viewport);
        if (saved.implicitProjection)
            camera->ResetProjectionMatrix();
        else
            camera->SetProjectionMatrix(saved.projection);
        camera->SetCurrentTargetTexture(saved.currentTarget);
    }
    if (m_Registry != nullptr)
    {
        // A current camera destroyed meanwhile resolves to null, and the registry is then given
        // null.
        m_Registry->SetCurrentCamera(PPtr<Camera>(m_CurrentCamera).Get());
        m_Registry->SetCurrentViewport(m_CurrentViewport);
    }
    m_Cameras.clear();
    m_Textures.clear();
    m_Registry = nullptr;
}

void SupersampledCameras::ShiftProjection(float projection[16], bool orthographic, int32_t column, int32_t row,
                                          int32_t superSize, float pixelWidth, float pixelHeight)
{
    const float n = static_cast<float>(superSize);
    // With n = 2 and 100 pixels across, column 0 gives -0.5 / 50 = -0.01 and column 1 gives 0. The
    // pixel size must not be zero.
    const float offsetX = (static_cast<float>(column) / n - 0.5f) / (pixelWidth * 0.5f);
    const float offsetY = (static_cast<float>(row) / n - 0.5f) / (pixelHeight * 0.5f);
    if (orthographic)
    {
        projection[12] -= offsetX;
        projection[13] -= offsetY;
    }
    else
    {
        // x gains offset * z and is then divided by w = -z, so the image moves by -offset, the
        // same way as in the orthographic branch, where w is 1.
        projection[8] += offsetX;
        projection[9] += offsetY;
    }
}
