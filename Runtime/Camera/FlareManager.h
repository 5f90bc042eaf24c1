#pragma once
#include <cstdint>
#include <map>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Math.h"

class Camera;

// One flare source: a lens flare component or a light with a flare.
struct FlareEntry
{
    ColorRGBA color = ColorRGBA(0.0F, 0.0F, 0.0F, 0.0F);
    // A world position, or the direction the light shines for directional sources.
    Vector3f position = Vector3f(0, 0, 0);
    InstanceID flare = 0;
    uint32_t layerBit = 0xFFFFFFFFU;
    uint32_t ignoreLayers = 0xFFFFFFFFU;
    float brightness = 0.0F;
    float fadeSpeed = 3.0F;
    bool directional = false;
    bool used = false;
};

// Every flare source as a slot, and for every camera that draws flares one
// brightness per slot that fades towards the source's visibility each time
// that camera renders.
class FlareManager
{
public:
    static FlareManager& Get();

    int AddFlare();
    void UpdateFlare(int slot, InstanceID flare, const Vector3f& position, bool directional, const ColorRGBA& color,
                     uint32_t layerBit, uint32_t ignoreLayers, float brightness, float fadeSpeed);
    void DeleteFlare(int slot);
    void AddCamera(const Camera& camera);
    void RemoveCamera(const Camera& camera);

    // For the registry's current camera: fades the brightness values, then
    // draws every slot that shows.
    void UpdateBrightness();
    void RenderFlares();

    const std::vector<FlareEntry>& GetSlots() const { return m_Slots; }
    // The camera's brightness values; null for a camera that draws no flares.
    const std::vector<float>* GetBrightness(const Camera& camera) const;
    // Forgets every slot and camera (the process-wide manager between tests).
    void Reset();

private:
    std::map<const Camera*, std::vector<float>> m_CameraBrightness;
    std::vector<FlareEntry> m_Slots;
};
