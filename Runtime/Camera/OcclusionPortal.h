#pragma once
#include <cstdint>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Math.h"

// A box standing for a gate of the scene's occlusion data. Once the
// culling scene has linked it to its gate, the portal keeps the gate open or
// closed with its own m_Open and its game object's activity: a portal that
// is not active never hides what lies behind it.
class OcclusionPortal : public Component
{
    ORVEL_OBJECT_CLASS(OcclusionPortal, Component, 41)
    ORVEL_OBJECT_TRANSFERS()
public:
    OcclusionPortal(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();

    void AwakeAfterLoad(AwakeMode mode) override;
    void Deactivate(DeactivateMode mode) override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // No game object, an inactive one, or m_Open.
    bool IsOpen() const;
    bool GetOpen() const { return m_Open; }
    // Takes effect at the next AwakeAfterLoad (as after loading).
    void SetOpen(bool open) { m_Open = open; }
    // The gate this portal drives; -1 when not linked.
    int32_t GetPortalIndex() const { return m_PortalIndex; }
    void SetPortalIndex(int32_t index) { m_PortalIndex = index; }
    Vector3f GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center) { m_Center = center; }
    Vector3f GetSize() const { return m_Size; }
    void SetSize(const Vector3f& size) { m_Size = size; }

private:
    Vector3f m_Center = Vector3f(0, 0, 0);
    Vector3f m_Size = Vector3f(1, 1, 1);
    int32_t m_PortalIndex = -1;
    bool m_Open = true;
};
