#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Core/Math.h"

// One glowing disc: where it is, its colour, radius, handle and the layer
// bit of the object it belongs to.
struct HaloEntry
{
    Vector3f position = Vector3f(0, 0, 0);
    PackedColorRGBA color;
    float size = 1.0F;
    int32_t handle = 0;
    uint32_t layerBit = 1;
};

// The scene's halos, drawn when a camera's loop reaches queue 3000: every
// disc the camera's culling mask admits becomes a camera-facing fan of eight
// triangles (one strip for all halos, one draw).
class HaloManager : public LevelGameManager, public Renderable
{
    ORVEL_OBJECT_CLASS(HaloManager, LevelGameManager, 127)
    ORVEL_OBJECT_TRANSFERS()
public:
    enum : int
    {
        kRenderQueue = 3000,
        kVerticesPerHalo = 21,
        kMaxHalos = 3120,
        kVertexBytes = 24,
    };

    HaloManager(MemoryLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}
    ~HaloManager() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    void AwakeAfterLoad(AwakeMode mode) override;

    // 1 for the first entry, else one above the last entry's handle.
    int AddHalo();
    // Nothing happens for a handle no entry has.
    void UpdateHalo(int handle, const PackedColorRGBA& color, uint32_t layerBit, const Vector3f& position, float size);
    void DeleteHalo(int handle);
    const std::vector<HaloEntry>& GetEntries() const { return m_Halos; }

    void DrawAtQueue(int queue, Camera& camera, const CameraCullOutput* cullOutput) override;

    // Writes the strip of the first min(count, 3120) entries seen through
    // worldToCamera and admitted by the culling mask into out (room for 21
    // vertices each); answers how many halos were written.
    static int WriteHaloVertices(const HaloEntry* entries, int count, const Matrix4x4f& worldToCamera,
                                 uint32_t cullingMask, uint8_t* out);

private:
    std::vector<HaloEntry> m_Halos;
    bool m_Registered = false;
};

// The halo manager of the loaded scene, null when it has none.
HaloManager* GetHaloManager();
// Lets lights keep their halos and lens flares in the scene's halo manager
// and the flare manager.
void InstallLightEffectManagers();
