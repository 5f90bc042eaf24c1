#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/BaseObject/Component.h"
#include "Runtime/BaseObject/PPtr.h"
#include "Runtime/Graphics/Mesh/BaseRenderer.h"
#include "Runtime/Shaders/Material.h"

// Abstract; no serialized fields yet: registered under its id, name and base so
// that data naming it loads. The mesh and renderer code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h, and only the operations below, which
// the primitives need, and the BaseRenderer part culling reads, are in place.
class Renderer : public Component, public BaseRenderer
{
    ORVEL_OBJECT_CLASS(Renderer, Component, 25)
    ORVEL_OBJECT_TRANSFERS()
public:
    Renderer(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode), BaseRenderer(kRendererDefault) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();

    // Stores the material reference (0 = none) in the slot; the list grows to
    // hold the slot. A negative slot is refused with a logged error.
    void SetMaterial(InstanceID material, int slot);
    int GetMaterialCount() const override { return static_cast<int>(m_Materials.size()); }
    PPtr<Material> GetMaterial(int index) const override { return PPtr<Material>(GetMaterialInstanceID(index)); }
    // The game object's layer (0 when detached).
    int GetLayer() const override;
    // 0 for a slot the renderer does not have.
    InstanceID GetMaterialInstanceID(int slot) const;
    // The renderer's own copy of the slot's material, made on first use so
    // that changes stay with this renderer; null for an empty or missing slot.
    Material* GetOrCloneMaterial(int slot);

    // Whether a camera saw it last frame. Listeners hear event 0 when it
    // becomes visible and 1 when it becomes invisible.
    enum : int
    {
        kBecameVisibleEvent = 0,
        kBecameInvisibleEvent = 1,
    };
    void SetVisibleInScene(bool visible);
    void BecameVisible() override { SetVisibleInScene(true); }
    void BecameInvisible() override { SetVisibleInScene(false); }

protected:
    // The transform's local-to-world matrix; until a subclass gives it
    // bounds a renderer is a point at its transform's position.
    Matrix4x4f ComputeWorldMatrix() const override;

private:
    std::vector<PPtr<Material>> m_Materials;
    // Copies this renderer made (ordinary objects: they go with the scene).
    std::vector<InstanceID> m_MaterialCopies;
};
