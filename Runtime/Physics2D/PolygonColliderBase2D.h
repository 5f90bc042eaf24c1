#pragma once
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Graphics/SpriteOutline.h"
#include "Runtime/Physics2D/Collider2D.h"

class b2PolygonShape;

// Any number of closed outlines (paths) made into convex library polygons:
// the paths are brought into the body's frame and tessellated under the odd
// winding rule (a path inside another cuts a hole) into convex pieces of at
// most 8 corners; every piece that makes a proper polygon becomes one
// fixture. Bad geometry is dropped piece by piece; a collider left without
// any piece because a point is not finite or out of reach says so once.
class PolygonColliderBase2D : public Collider2D
{
    ORVEL_OBJECT_CLASS(PolygonColliderBase2D, Collider2D, 69)
    ORVEL_OBJECT_TRANSFERS()
public:
    PolygonColliderBase2D(MemoryLabel label, ObjectCreationMode mode) : Collider2D(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Nothing when there is no path or the first path has fewer than 3
    // points, whatever the other paths hold.
    void CreateShapes(const Rigidbody2D* ignore) override;

    // The outlines to decompose, in the collider's local space.
    virtual const OutlinePaths& GetPaths() const = 0;

    // The convex pieces of `paths` brought through `matrix`, appended to
    // `shapes` (which must not grow while its shapes are in use); the number
    // appended.
    static int DecomposePaths(const OutlinePaths& paths, const Matrix4x4f& matrix, DynamicArray<b2PolygonShape>& shapes);
    // The path's points through `matrix` into `out` (room for every point),
    // each closer than 0.005 to the one kept before it dropped; 0 when any
    // point is not finite or lies farther than 1,000,000 from the origin.
    static int TransformPath(const OutlinePath& path, const Matrix4x4f& matrix, Vector2f* out);
    // Logs, once per refusal, the first point of `paths` through `matrix`
    // that TransformPath refuses (not finite, or out of the library's reach
    // with its depth counted), for a collider left without a shape.
    void ReportRefusedPath(const OutlinePaths& paths, const Matrix4x4f& matrix);
};
