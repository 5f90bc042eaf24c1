/*
 * Holds a scene's halos in a flat list and draws them as one triangle strip for a camera. Halo
 * components and lights add an entry, keep its handle, and update or delete the entry through it.
 * DrawAtQueue has WriteHaloVertices turn the entries into view-space corners and draws them under
 * an identity view matrix. The functions at the end form a table through which lights reach the
 * scene's halo manager and the flare manager.
 */
#include "Runtime/Camera/HaloManager.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/InternalShaders.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(HaloManager, &ProduceObject<HaloManager>, false)

namespace
{
// Position, packed colour, one 2D texture coordinate.
const uint32_t kHaloChannels = (1U << kShaderChannelVertex) | (1U << kShaderChannelColor) | (1U << kShaderChannelTexCoord0);

// Laid over the raw vertex buffer, so the fields must match kHaloChannels in order and size.
struct HaloVertex
{
    float x, y, z;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(HaloVertex) == HaloManager::kVertexBytes, "24-byte halo vertices");
} // namespace

HaloManager::~HaloManager()
{
    // The registry was given a pointer to this object, which must be taken out before the object
    // goes. The registry itself may already have been destroyed.
    if (m_Registered)
    {
        if (CameraRegistry* registry = GetCameraRegistryPtr())
            registry->RemoveRenderable(this);
    }
}

void HaloManager::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    if (CameraRegistry* registry = GetCameraRegistryPtr())
    {
        // Removing first keeps a single registration when awake runs again.
        registry->RemoveRenderable(this);
        registry->AddRenderable(this, kRenderQueue);
        m_Registered = true;
    }
}

int HaloManager::AddHalo()
{
    HaloEntry entry;
    // Entries are appended and erasing keeps their order, so the last one has the highest handle.
    // With 1, 2 and 3 in the list, deleting 2 makes the next handle 4, but deleting 3 makes it 3
    // again: a holder must forget its handle once it has deleted the entry.
    entry.handle = m_Halos.empty() ? 1 : m_Halos.back().handle + 1;
    entry.color = PackColor(ColorRGBA(0.0F, 0.0F, 0.0F, 1.0F));
    m_Halos.push_back(entry);
    return entry.handle;
}

void HaloManager::UpdateHalo(int handle, const PackedColorRGBA& color, uint32_t layerBit, const Vector3f& position,
                             float size)
{
    for (HaloEntry& entry : m_Halos)
    {
        if (entry.handle != handle)
            continue;
        entry.position = position;
        entry.color = color;
        entry.size = size;
        entry.layerBit = layerBit;
        return;
    }
}

void HaloManager::DeleteHalo(int handle)
{
    auto found = std::find_if(m_Halos.begin(), m_Halos.end(), [handle](const HaloEntry& e) { return e.handle == handle; });
    if (found != m_Halos.end())
        m_Halos.erase(found);
}

int HaloManager::WriteHaloVertices(const HaloEntry* entries, int count, const Matrix4x4f& m, uint32_t cullingMask,
                                   uint8_t* out)
{
    const int n = std::min(count, static_cast<int>(kMaxHalos));
    HaloVertex* v = reinterpret_cast<HaloVertex*>(out);
    int written = 0;
    for (int i = 0; i < n; ++i)
    {
        const HaloEntry& entry = entries[i];
        const float s = entry.size;
        const Vector3f& p = entry.position;
        // View-space depth; the camera looks along negative z, so a halo is kept only when it lies
        // at least its own radius in front of the camera.
        const float z = m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3);
        // Written so that a NaN size or depth skips the halo instead of
        // putting NaN corners into the shared strip.
        if (!(z <= -s) || (entry.layerBit & cullingMask) == 0)
            continue;
        PackedColorRGBA color = entry.color;
        // The size is above 0 in this branch: with size 0 the test before asks for z <= 0 and this
        // one for z > 0, so the division is never by zero.
        if (z > -2.0F * s)
        {
            // From 1 just in front of the disc to 256 at twice its size.
            const int f = static_cast<int>(std::floor(-255.0F * z / s - 255.0F + 0.5F)) + 1;
            // With size 5 and depth -7.5 the factor is 129, and a channel of 128 becomes 128 * 129
            // >> 8 = 64. A factor of 256 would leave it unchanged, which joins smoothly with the
            // undimmed halos further away.
            color.r = static_cast<uint8_t>((color.r * f) >> 8);
            color.g = static_cast<uint8_t>((color.g * f) >> 8);
            color.b = static_cast<uint8_t>((color.b * f) >> 8);
            color.a = static_cast<uint8_t>((color.a * f) >> 8);
        }
        const uint32_t packed = color.GetUInt32();
        const float x = m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3);
        const float y = m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3);
        // The centre is pulled a third of the radius towards the camera, making the disc a flat
        // cone. As z is at most -s, it still stays in front of the camera.
        const HaloVertex c = {x, y, z + 0.333F * s, packed, 0.5F, 0.5F};
        const HaloVertex l = {x - s, y, z, packed, 0.0F, 0.5F};
        const HaloVertex lb = {x - s, y - s, z, packed, 0.0F, 0.0F};
        const HaloVertex b = {x, y - s, z, packed, 0.5F, 0.0F};
        const HaloVertex rb = {x + s, y - s, z, packed, 1.0F, 0.0F};
        const HaloVertex r = {x + s, y, z, packed, 1.0F, 0.5F};
        const HaloVertex rt = {x + s, y + s, z, packed, 1.0F, 1.0F};
        const HaloVertex t = {x, y + s, z, packed, 0.5F, 1.0F};
        const HaloVertex lt = {x - s, y + s, z, packed, 0.0F, 1.0F};
        // The doubled centres at both ends join consecutive halos with degenerate triangles.
        v[0] = c;
        v[1] = c;
        // Rim and centre alternate, so every second triangle has an area: l-c-lb, lb-c-b and so on
        // round to lt-c-l, eight in all. Those between use the centre twice and vanish.
        v[2] = l;
        v[3] = c;
        v[4] = lb;
        v[5] = c;
        v[6] = b;
        v[7] = c;
        v[8] = rb;
        v[9] = c;
        v[10] = r;
        v[11] = c;
        v[12] = rt;
        v[13] = c;
        v[14] = t;
        v[15] = c;
        v[16] = lt;
        v[17] = c;
        v[18] = l;
        v[19] = c;
        v[20] = c;
        // Moves on only for a halo that was written, so skipped ones leave no gap in the strip.
        v += kVerticesPerHalo;
        ++written;
    }
    return written;
}

void HaloManager::DrawAtQueue(int, Camera& camera, const CameraCullOutput* cullOutput)
{
    // A camera that renders with a replacement shader shows no halos.
    if (m_Halos.empty() || (cullOutput != nullptr && cullOutput->replacementShader != nullptr))
        return;
    Material* material = GetHaloMaterial();
    GfxDevice* device = GetActiveGfxDevice();
    if (material == nullptr || device == nullptr)
        return;
    Shader* shader = material->GetShader();
    const int n = std::min(static_cast<int>(m_Halos.size()), static_cast<int>(kMaxHalos));
    DynamicVBO& vbo = device->GetDynamicVBO();
    void* vertices = nullptr;
    void* noIndices = nullptr;
    // Room is asked for all n halos, because how many the camera admits is known only after
    // writing.
    if (!vbo.GetChunk(kHaloChannels, static_cast<uint32_t>(kVerticesPerHalo * n), 0, kDynamicVBOTriangleStripNoIndices,
                      &vertices, &noIndices) ||
        vertices == nullptr)
        return;
    const int written = WriteHaloVertices(m_Halos.data(), n, camera.GetWorldToCameraMatrix(), camera.GetCullingMask(),
                                          static_cast<uint8_t*>(vertices));
    // Gives back the chunk with the count really used, also when that is 0, so each chunk obtained
    // is released before the draw.
    vbo.ReleaseChunk(static_cast<uint32_t>(kVerticesPerHalo * written), 0);

    const Matrix4x4f savedView = device->GetViewMatrix();
    const Matrix4x4f savedWorld = device->GetWorldMatrix();
    // The corners are already in view space; the camera's view matrix would move them a second
    // time. Both saved matrices are put back for whatever is drawn next.
    device->SetViewMatrix(Matrix4x4f::Identity());
    const ChannelAssigns* channels =
        material->SetPassWithShader(0, shader, shader != nullptr ? shader->GetActiveSubShaderIndex() : 0);
    if (channels != nullptr && written > 0)
        vbo.DrawChunk(*channels);
    device->SetViewMatrix(savedView);
    device->SetWorldMatrix(savedWorld);
}

HaloManager* GetHaloManager()
{
    Object* manager = ManagerSlotAt(kHaloManagerSlot);
    // The slot may be empty or hold an object of another class, which the static cast below would
    // not notice.
    if (manager == nullptr || !IsClassDerivedFrom(manager->GetClassID(), HaloManager::kClassID))
        return nullptr;
    return static_cast<HaloManager*>(manager);
}

namespace
{
int AddLightHalo()
{
    HaloManager* manager = GetHaloManager();
    // No entry has handle 0, so a light that got it can update and delete without effect.
    return manager != nullptr ? manager->AddHalo() : 0;
}

void UpdateLightHalo(int handle, const LightHaloEntry& entry)
{
    // Looked up at each call instead of being kept, so a call while the scene has no manager does
    // nothing.
    if (HaloManager* manager = GetHaloManager())
        manager->UpdateHalo(handle, PackedColorRGBA(entry.color[0], entry.color[1], entry.color[2], entry.color[3]),
                            entry.layerMask, entry.position, entry.size);
}

void DeleteLightHalo(int handle)
{
    if (HaloManager* manager = GetHaloManager())
        manager->DeleteHalo(handle);
}

int AddLightFlare()
{
    return FlareManager::Get().AddFlare();
}

void UpdateLightFlare(int slot, const LightFlareEntry& entry)
{
    FlareManager::Get().UpdateFlare(slot, entry.flare, entry.position, entry.directional, entry.color, entry.layerMask,
                                    entry.ignoreLayers, entry.brightness, entry.fadeSpeed);
}

void DeleteLightFlare(int slot)
{
    FlareManager::Get().DeleteFlare(slot);
}
} // namespace

void InstallLightEffectManagers()
{
    LightEffectManagers managers;
    managers.addHalo = &AddLightHalo;
    managers.updateHalo = &UpdateLightHalo;
    managers.deleteHalo = &DeleteLightHalo;
    managers.addFlare = &AddLightFlare;
    managers.updateFlare = &UpdateLightFlare;
    managers.deleteFlare = &DeleteLightFlare;
    SetLightEffectManagers(managers);
}
