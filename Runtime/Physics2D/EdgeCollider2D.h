#pragma once
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"

// An open poly-line through `m_Points`, solid from both sides. The library's
// chains collide from one side only, so the line is two chains, one in each
// direction. Points closer than about 0.007 to the previous kept one are
// dropped; fewer than two left make no fixture.
class EdgeCollider2D : public Collider2D
{
    ORVEL_OBJECT_CLASS(EdgeCollider2D, Collider2D, 68)
    ORVEL_OBJECT_TRANSFERS()
public:
    EdgeCollider2D(MemoryLabel label, ObjectCreationMode mode);

    static void RegisterClass();
    static void RegisterClassCallbacks();

    void ResetToDefaults() override;
    // The end points from the game object's bounds, when it has any.
    void ResetFromContext() override;
    void CreateShapes(const Rigidbody2D* ignore) override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // False, changing nothing, for fewer than two points; else replaces the
    // points and rebuilds.
    bool SetPoints(const Vector2f* points, int count);
    int GetPointCount() const { return static_cast<int>(m_Points.size()); }
    const Vector2f& GetPoint(int index) const { return m_Points[static_cast<size_t>(index)]; }

protected:
    // Both chains follow the layers.
    int GetRefilteredFixtureCount() const override { return static_cast<int>(GetFixtures().size()); }

private:
    void SetDefaultPoints();

    DynamicArray<Vector2f> m_Points;
};
