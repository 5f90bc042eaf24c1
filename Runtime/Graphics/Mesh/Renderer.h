#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/BaseObject/Component.h"
#include "Runtime/BaseObject/PPtr.h"
#include "Runtime/Shaders/Material.h"

// Abstract; no serialized fields yet: registered under its id, name and base so
// that data naming it loads. The mesh and renderer code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h, and only the operations below, which
// the primitives need, are in place.
class Renderer : public Component
{
    ORVEL_OBJECT_CLASS(Renderer, Component, 25)
    ORVEL_OBJECT_TRANSFERS()
public:
    Renderer(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();

    // Stores the material reference (0 = none) in the slot; the list grows to
    // hold the slot. A negative slot is refused with a logged error.
    void SetMaterial(InstanceID material, int slot);
    int GetMaterialCount() const { return static_cast<int>(m_Materials.size()); }
    // 0 for a slot the renderer does not have.
    InstanceID GetMaterialInstanceID(int slot) const;
    // The renderer's own copy of the slot's material, made on first use so
    // that changes stay with this renderer; null for an empty or missing slot.
    Material* GetOrCloneMaterial(int slot);

    // Index into the active LightmapSettings' lightmaps; the two top values
    // mean the renderer is not lightmapped.
    enum : uint8_t
    {
        kNotLightmappedIndex = 254,
        kNoLightmapIndex = 255,
    };
    bool IsLightmapped() const { return m_LightmapIndex < kNotLightmappedIndex; }
    uint8_t GetLightmapIndex() const { return m_LightmapIndex; }
    // The index as an int: 255 gives -1.
    int GetLightmapIndexSigned() const { return static_cast<int8_t>(m_LightmapIndex); }
    void SetLightmapIndex(int index) { m_LightmapIndex = static_cast<uint8_t>(index); }

    // Whether a camera saw it last frame. Listeners hear event 0 when it
    // becomes visible and 1 when it becomes invisible.
    enum : int
    {
        kBecameVisibleEvent = 0,
        kBecameInvisibleEvent = 1,
    };
    bool IsVisibleInScene() const { return m_VisibleInScene; }
    void SetVisibleInScene(bool visible);

private:
    std::vector<PPtr<Material>> m_Materials;
    // Copies this renderer made (ordinary objects: they go with the scene).
    std::vector<InstanceID> m_MaterialCopies;
    uint8_t m_LightmapIndex = kNoLightmapIndex;
    bool m_VisibleInScene = false;
};
