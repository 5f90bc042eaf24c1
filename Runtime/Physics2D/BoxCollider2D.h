#pragma once
#include "Runtime/Core/Math.h"
#include "Runtime/Physics2D/Collider2D.h"

// A rectangle of `m_Size` around `m_Center`, in the collider's local space:
// one polygon fixture, or none when the transformed corners make no proper
// convex polygon.
class BoxCollider2D : public Collider2D
{
    ORVEL_OBJECT_CLASS(BoxCollider2D, Collider2D, 61)
    ORVEL_OBJECT_TRANSFERS()
public:
    BoxCollider2D(MemoryLabel label, ObjectCreationMode mode);

    static void RegisterClass();
    static void RegisterClassCallbacks();

    // A size not finite becomes (1, 1), else each side at least 0.0001; a
    // centre not finite becomes (0, 0).
    void CheckConsistency() override;
    void ResetToDefaults() override;
    // Sized to the game object's own bounds, when it has any.
    void ResetFromContext() override;
    void CreateShapes(const Rigidbody2D* ignore) override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Each side at least 0.0001; rebuilds unless the value is the stored one.
    // Either setter refuses a value that is not finite with an error and
    // keeps the field and the shape.
    void SetSize(const Vector2f& size);
    void SetCenter(const Vector2f& center);
    const Vector2f& GetSize() const { return m_Size; }
    const Vector2f& GetCenter() const { return m_Center; }

private:
    Vector2f m_Size;
    Vector2f m_Center;
};
