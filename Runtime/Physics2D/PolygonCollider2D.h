#pragma once
#include "Runtime/Graphics/Polygon2D.h"
#include "Runtime/Physics2D/PolygonColliderBase2D.h"

// A polygon collider whose paths are its own `m_Poly`. Added next to a
// sprite renderer, it takes the sprite's outline (holes included).
class PolygonCollider2D : public PolygonColliderBase2D
{
    ORVEL_OBJECT_CLASS(PolygonCollider2D, PolygonColliderBase2D, 60)
    ORVEL_OBJECT_TRANSFERS()
public:
    PolygonCollider2D(MemoryLabel label, ObjectCreationMode mode) : PolygonColliderBase2D(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The regular pentagon of radius 1 around the origin.
    void ResetToDefaults() override;
    // The outline of the game object's sprite; without one, a pentagon
    // sized by the game object's bounds, else the unit pentagon.
    void ResetFromContext() override;

    const OutlinePaths& GetPaths() const override { return m_Poly.GetPaths(); }
    const Polygon2D& GetPolygon() const { return m_Poly; }

    // Replaces the paths with one regular polygon of `corners` corners: the
    // first straight above the centre, then clockwise.
    void MakeRegularPolygon(int corners, const Vector2f& scale, const Vector2f& offset);
    // Each edit rebuilds the fixtures.
    void SetPathCount(int count);
    void SetPath(int index, const OutlinePath& points);

private:
    Polygon2D m_Poly;
};
