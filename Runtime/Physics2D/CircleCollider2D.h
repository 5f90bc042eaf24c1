#pragma once
#include "Runtime/Core/Math.h"
#include "Runtime/Physics2D/Collider2D.h"

// A circle of `m_Radius` around `m_Center`: one circle fixture. The centre
// follows the whole transform; the radius grows with the larger of the x
// and y world scales.
class CircleCollider2D : public Collider2D
{
    ORVEL_OBJECT_CLASS(CircleCollider2D, Collider2D, 58)
    ORVEL_OBJECT_TRANSFERS()
public:
    CircleCollider2D(MemoryLabel label, ObjectCreationMode mode);

    static void RegisterClass();
    static void RegisterClassCallbacks();

    // Radius into [0.0001, 1000000]; a centre not finite becomes (0, 0).
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void ResetFromContext() override;
    void CreateShapes(const Rigidbody2D* ignore) override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    float GetRadius() const { return m_Radius; }
    const Vector2f& GetCenter() const { return m_Center; }

private:
    float m_Radius;
    Vector2f m_Center;
};
