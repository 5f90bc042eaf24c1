#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Math.h"

class Renderer;

struct LODRenderer
{
    static const char* TypeName() { return "LODRenderer"; }
    PPtr<Renderer> renderer;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// One level of detail: used while the group's relative screen height is
// above screenRelativeHeight.
struct LOD
{
    static const char* TypeName() { return "LOD"; }
    float screenRelativeHeight = 0.0F;
    std::vector<LODRenderer> renderers;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Groups the renderers of one object into up to eight levels of detail.
// While registered, the group owns an entry of the LodGroupRegistry (or,
// disabled, index 0, which hides its renderers) and writes its index and
// each renderer's level mask into the renderers' scene nodes.
class LODGroup : public Component
{
    ORVEL_OBJECT_CLASS(LODGroup, Component, 205)
    ORVEL_OBJECT_TRANSFERS()
public:
    static const int kMaxLevels = 8;

    LODGroup(MemoryLabel label, ObjectCreationMode mode);
    ~LODGroup() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    void AwakeAfterLoad(AwakeMode mode) override;
    void Deactivate(DeactivateMode mode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void ResetFromContext() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // -1 not registered, 0 registered while disabled, else the entry's index.
    int32_t GetRegistryIndex() const { return m_RegistryIndex; }
    // Stores the index and writes it into the attached renderers' nodes.
    void SetRegistryIndex(int32_t index);
    void Register();
    void Unregister();
    // Registers again when registered.
    void Refresh();

    // A destroyed renderer leaves the attached list (the last one moves into its slot).
    void RemoveRenderer(Renderer& renderer);
    // The registry index and the renderer's level mask (bit i: listed in level i).
    void GetRendererLODInfo(const Renderer& renderer, int32_t& index, uint32_t& mask) const;

    Vector3f GetWorldReferencePoint() const;
    // The largest absolute component of the Transform's lossy scale.
    float GetWorldScaleFactor() const;
    float GetWorldSize() const { return GetWorldScaleFactor() * m_Size; }

    const std::vector<LOD>& GetLODs() const { return m_LODs; }
    void SetLODs(const std::vector<LOD>& levels) { m_LODs = levels; }
    Vector3f GetLocalReferencePoint() const { return m_LocalReferencePoint; }
    void SetLocalReferencePoint(const Vector3f& point) { m_LocalReferencePoint = point; }
    float GetSize() const { return m_Size; }
    void SetSize(float size) { m_Size = size; }
    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    float GetScreenRelativeTransitionHeight() const { return m_ScreenRelativeTransitionHeight; }
    void SetScreenRelativeTransitionHeight(float height) { m_ScreenRelativeTransitionHeight = height; }
    const std::vector<Renderer*>& GetAttachedRenderers() const { return m_AttachedRenderers; }

private:
    static void InitializeClass();
    static void OnTransformChanged(Object* receiver, int messageId, MessageData& data);
    void AttachRenderers();
    void DetachRenderers();

    Vector3f m_LocalReferencePoint = Vector3f(0, 0, 0);
    float m_Size = 1.0F;
    std::vector<LOD> m_LODs;
    int32_t m_RegistryIndex = -1;
    bool m_Enabled = true;
    float m_ScreenRelativeTransitionHeight = 0.0F;
    std::vector<Renderer*> m_AttachedRenderers;
};

extern const char* const kRendererInTwoLODGroupsMessage;
