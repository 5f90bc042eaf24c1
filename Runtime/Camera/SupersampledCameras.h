#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Math.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class CameraRegistry;
class RenderTexture;

// A frame rendered again n x n times with sub-pixel shifted projections (a
// supersized screenshot) must leave the next frame as it would have been:
// this saves what the tiles change (the on-screen cameras' projections and
// viewports, the registry's current camera, the textures' mip biases and
// the anisotropy limits) and puts it all back.
class SupersampledCameras
{
public:
    // Saves, then lowers every mip-mapped texture's bias by 1 + log2(n) and
    // raises both anisotropy limits to 16.
    void Begin(CameraRegistry& registry, int32_t superSize);
    // Gives each saved camera its projection shifted for tile (column, row).
    void ShiftProjections(int32_t column, int32_t row, int32_t superSize);
    // Puts back what Begin saved; cameras destroyed meanwhile are skipped.
    void End();

    // A column-major projection shifted by tile (column, row) of n x n: the
    // offset of (column / n - 0.5, row / n - 0.5) pixels divided by half the
    // pixel size gives clip units; a perspective projection adds it to the x
    // and y of its third column, an orthographic one subtracts it from those
    // of its fourth.
    static void ShiftProjection(float projection[16], bool orthographic, int32_t column, int32_t row,
                                int32_t superSize, float pixelWidth, float pixelHeight);

private:
    struct SavedCamera
    {
        InstanceID id;
        Rectf viewport;
        bool implicitProjection;
        Matrix4x4f projection;
        RenderTexture* currentTarget;
    };
    struct SavedTexture
    {
        InstanceID id;
        float mipBias;
    };

    CameraRegistry* m_Registry = nullptr;
    std::vector<SavedCamera> m_Cameras;
    std::vector<SavedTexture> m_Textures;
    int m_AnisoMinimum = 1;
    int m_AnisoMaximum = 1;
    InstanceID m_CurrentCamera = 0;
    GfxIntRect m_CurrentViewport;
};
