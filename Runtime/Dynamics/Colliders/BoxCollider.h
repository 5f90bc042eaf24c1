#pragma once
#include "Runtime/Dynamics/Colliders/Collider.h"
#include "Runtime/Core/Math/Vector3.h"

// No serialized fields yet: registered under its id, name and base so
// that data naming it loads. The 3D physics code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h, and only the operations below, which
// the primitives need, are in place (the shape sizes itself without any
// physics scene behind it).
class BoxCollider : public Collider
{
    ORVEL_OBJECT_CLASS(BoxCollider, Collider, 65)
    ORVEL_OBJECT_TRANSFERS()
public:
    BoxCollider(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();

    // Size 1 on every axis around the origin.
    void ResetToDefaults() override;
    // Fits the box to the bounds of the game object's MeshFilter mesh, when
    // there is one.
    void ResetFromContext() override;

    const Vector3f& GetSize() const { return m_Size; }
    void SetSize(const Vector3f& size) { m_Size = size; }
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center) { m_Center = center; }

private:
    Vector3f m_Size;
    Vector3f m_Center;
};
