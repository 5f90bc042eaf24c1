/*
 * Keeps the flare sources in numbered slots, fades them separately for each registered camera and
 * draws those that show. A slot number also indexes the brightness values of every camera, so
 * slots are reused but not erased one by one, and AddFlare keeps the sizes in step. AddFlare hands
 * out a slot, UpdateFlare fills it in, and RenderFlares first lets UpdateBrightness move the
 * current camera's values and then draws from them. A camera that was not added gets neither step.
 */
#include "Runtime/Camera/FlareManager.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/InternalShaders.h"
#include "Runtime/Camera/RenderEnvironment.h"
#include "Runtime/Core/Shaders.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// A directional source has no distance of its own, so its occlusion ray needs a fixed length.
constexpr float kDirectionalRayLength = 10000.0F;
} // namespace

FlareManager& FlareManager::Get()
{
    // Allocated on first use and never deleted, so it stays usable while other static objects are
    // destroyed at exit.
    static FlareManager* manager = new FlareManager();
    return *manager;
}

int FlareManager::AddFlare()
{
    for (size_t i = 0; i < m_Slots.size(); ++i)
    {
        if (m_Slots[i].used)
            continue;
        // The new owner starts dark for every camera instead of inheriting the brightness of the
        // former one. The other fields keep their old values until UpdateFlare.
        m_Slots[i].used = true;
        for (auto& [camera, brightness] : m_CameraBrightness)
            brightness[i] = 0.0F;
        return static_cast<int>(i);
    }
    FlareEntry entry;
    entry.used = true;
    m_Slots.push_back(entry);
    for (auto& [camera, brightness] : m_CameraBrightness)
        brightness.push_back(0.0F);
    return static_cast<int>(m_Slots.size() - 1);
}

void FlareManager::UpdateFlare(int slot, InstanceID flare, const Vector3f& position, bool directional, const ColorRGBA& color,
                               uint32_t layerBit, uint32_t ignoreLayers, float brightness, float fadeSpeed)
{
    if (slot < 0 || slot >= static_cast<int>(m_Slots.size()))
        return;
    FlareEntry& entry = m_Slots[static_cast<size_t>(slot)];
    entry.flare = flare;
    entry.position = position;
    entry.directional = directional;
    entry.color = color;
    entry.layerBit = layerBit;
    entry.ignoreLayers = ignoreLayers;
    entry.brightness = brightness;
    entry.fadeSpeed = fadeSpeed;
}

// Marks the slot free without removing it, because erasing would shift the numbers other sources
// hold.
void FlareManager::DeleteFlare(int slot)
{
    if (slot >= 0 && slot < static_cast<int>(m_Slots.size()))
        m_Slots[static_cast<size_t>(slot)].used = false;
}

void FlareManager::AddCamera(const Camera& camera)
{
    // Adding a camera again starts all its flares from dark.
    m_CameraBrightness[&camera].assign(m_Slots.size(), 0.0F);
}

void FlareManager::RemoveCamera(const Camera& camera)
{
    m_CameraBrightness.erase(&camera);
}

const std::vector<float>* FlareManager::GetBrightness(const Camera& camera) const
{
    auto found = m_CameraBrightness.find(&camera);
    return found != m_CameraBrightness.end() ? &found->second : nullptr;
}

void FlareManager::Reset()
{
    m_CameraBrightness.clear();
    m_Slots.clear();
}

void FlareManager::UpdateBrightness()
{
    CameraRegistry* registry = GetCameraRegistryPtr();
    Camera* camera = registry != nullptr ? registry->GetCurrentCamera() : nullptr;
    if (camera == nullptr)
        return;
    auto found = m_CameraBrightness.find(camera);
    if (found == m_CameraBrightness.end())
        return;
    std::vector<float>& values = found->second;
    const Vector3f cameraPosition = camera->GetPosition();
    const float deltaTime = GetFrameDeltaTime();
    IRaycast* raycast = IRaycast::Get();
    for (size_t s = 0; s < m_Slots.size() && s < values.size(); ++s)
    {
        const FlareEntry& entry = m_Slots[s];
        // A source shows only if its layer is not among the ignored ones. A fresh entry has all
        // bits set in both masks and is therefore skipped until UpdateFlare fills it in.
        if (!entry.used || (entry.layerBit & ~entry.ignoreLayers) == 0)
            continue;
        const float step = entry.fadeSpeed * deltaTime;
        // A NaN step would leave a NaN brightness that no later step undoes.
        if (std::isnan(step))
            continue;
        float target = 0.0F;
        const Vector3f p = camera->WorldToViewportPoint(entry.directional ? cameraPosition + entry.position : entry.position);
        // Directional sources have no distance to compare with the far plane. The negated test
        // also counts a depth that is not a number as too far.
        const bool beyondFar = !entry.directional && !(p.z < camera->GetFar());
        if (!beyondFar && p.x > 0.0F && p.x < 1.0F && p.y > 0.0F && p.y < 1.0F)
        {
            target = 1.0F;
            if (raycast != nullptr)
            {
                Vector3f direction;
                float length;
                if (entry.directional)
                {
                    // The stored position is the direction the light shines, so the ray runs
                    // against it, towards the source.
                    direction = -entry.position;
                    length = kDirectionalRayLength;
                }
                else
                {
                    // The ray ends at the source, so geometry behind it does not hide the flare.
                    direction = entry.position - cameraPosition;
                    length = Magnitude(direction);
                }
                const float directionLength = Magnitude(direction);
                // A camera exactly at the source has no ray direction; the source then counts as
                // visible.
                if (directionLength > 0.0F)
                {
                    direction = direction / directionLength;
                    IntersectionHit hit;
                    if (raycast->IntersectRay(cameraPosition, direction, ~entry.ignoreLayers, hit, length))
                        target = 0.0F;
                }
            }
        }
        // Fading out takes twice as long as fading in: at speed 3 and 0.02 seconds a frame, the
        // value rises by 0.06 or falls by 0.03. The clamps keep it between 0 and 1.
        float& b = values[s];
        if (target > b)
            b = std::min(b + step, 1.0F);
        else if (target < b)
            b = std::max(b - step * 0.5F, 0.0F);
    }
}

void FlareManager::RenderFlares()
{
    Material* material = GetFlareMaterial();
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    CameraRegistry* registry = GetCameraRegistryPtr();
    Camera* camera = registry != nullptr ? registry->GetCurrentCamera() : nullptr;
    GfxDevice* device = GetActiveGfxDevice();
    if (shader == nullptr || camera == nullptr || device == nullptr)
        return;
    auto found = m_CameraBrightness.find(camera);
    if (found == m_CameraBrightness.end())
        return;
    UpdateBrightness();

    const Matrix4x4f savedView = device->GetViewMatrix();
    const Matrix4x4f savedWorld = device->GetWorldMatrix();
    // The quads are written in view space, so the camera's own view must not be applied a second
    // time.
    device->SetViewMatrix(Matrix4x4f::Identity());
    static const CachedPropertyName kFlareTexture("_FlareTexture");
    // A reference of another class is logged as it resolves, and so may be
    // what setting the pass meets: a script log handler may destroy the
    // camera, the flare or change the slots there. The walk looks again after
    // each such point and ends with the camera or its brightness values.
    const ObjectLifeCheck cameraLife(*camera);
    const Texture* previousTexture = nullptr;
    const ChannelAssigns* channels = nullptr;
    for (size_t s = 0; s < m_Slots.size() && s < found->second.size(); ++s)
    {
        // A copy, since a script run further down may add slots and move the vector's storage.
        const FlareEntry entry = m_Slots[s];
        const float b = found->second[s];
        if (!entry.used || !(b > 0.0F))
            continue;
        Flare* flare = PPtr<Flare>(entry.flare).Get();
        Texture* texture = flare != nullptr ? flare->GetTexture() : nullptr;
        if (texture == nullptr)
        {
            if (!cameraLife.IsAlive() || (found = m_CameraBrightness.find(camera)) == m_CameraBrightness.end())
                break;
            continue;
        }
        const Matrix4x4f& worldToCamera = camera->GetWorldToCameraMatrix();
        Vector3f view;
        // For a directional source, the negated direction points at the light and is placed at
        // twice the near distance: with a near plane of 0.3, a light straight ahead lands at z =
        // -0.6. The distance itself hardly matters, as quads grow with depth.
        if (entry.directional)
            view = worldToCamera.MultiplyVector3(entry.position) * (-2.0F * camera->GetNear());
        else
            view = worldToCamera.MultiplyPoint3(entry.position);
        // Neighbouring slots with the same texture share one pass setup and its channels.
        if (texture != previousTexture)
        {
            const ObjectLifeCheck flareLife(*flare);
            SetGlobalTexture(kFlareTexture, texture);
            channels = material->SetPassWithShader(0, shader, shader->GetActiveSubShaderIndex());
            previousTexture = texture;
            if (!cameraLife.IsAlive() || (found = m_CameraBrightness.find(camera)) == m_CameraBrightness.end())
                break;
            if (!flareLife.IsAlive())
                continue;
        }
        if (channels != nullptr)
            flare->Render(view, entry, *channels, b * entry.brightness);
    }
    // The loop leaves by break and not by return, so that both matrices are restored even when the
    // camera has gone.
    device->SetViewMatrix(savedView);
    device->SetWorldMatrix(savedWorld);
}
