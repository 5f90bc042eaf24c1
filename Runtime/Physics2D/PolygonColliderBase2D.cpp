/*
 * Turns a collider's outline paths into convex Box2D polygons and attaches them to a body.
 * CreateShapes finds the body and the matrix into its frame, DecomposePaths sends each path
 * through TransformPath and tessellates them together, and the resulting pieces become fixtures.
 * When no piece comes out, ReportRefusedPath walks the same points again to find one worth
 * reporting. Its tests therefore have to stay in step with those in TransformPath.
 */
#include "Runtime/Physics2D/PolygonColliderBase2D.h"
#include <cmath>
#include <box2d/box2d.h>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Geometry.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Physics2D/Box2DAdapter.h"
#include "Runtime/Physics2D/Physics2DModulePrivate.h"
#include "Runtime/Physics2D/PolygonShapeValidation.h"

namespace
{
// Both the corner limit given to the tessellator and the stride of its element array, so the two
// uses must change together. It equals Box2D's usual limit on polygon vertices.
constexpr int kMaxPieceCorners = 8;
// Points closer (squared) than this to the previous kept one are welded.
constexpr float kPieceWeldDistanceSquared = 2.5e-5f;
// Squared distance from the body origin beyond which a path is refused.
constexpr float kFarthestSquared = 1e12f;

float DistanceSquared(const Vector2f& a, const Vector2f& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}
} // namespace

ORVEL_IMPLEMENT_CLASS_REGISTRATION(PolygonColliderBase2D, nullptr, true)

template<class TransferFunction>
void PolygonColliderBase2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
ORVEL_INSTANTIATE_TRANSFER(PolygonColliderBase2D);

int PolygonColliderBase2D::TransformPath(const OutlinePath& path, const Matrix4x4f& matrix, Vector2f* out)
{
    int kept = 0;
    for (const Vector2f& point : path)
    {
        // The matrix is stored by columns, with the translation in 12 to 14. Path points have no
        // depth of their own, so the third column is not needed.
        const float x = matrix[12] + point.x * matrix[0] + point.y * matrix[4];
        const float y = matrix[13] + point.x * matrix[1] + point.y * matrix[5];
        const float z = matrix[14] + point.x * matrix[2] + point.y * matrix[6];
        // One bad point refuses the whole path, as leaving it out would change the outline. The
        // distance counts, not each axis: (800000, 700000) has a squared length of 1.13e12 and is
        // refused.
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) || x * x + y * y + z * z > kFarthestSquared)
            return 0;
        const Vector2f placed(x, y);
        // Compared with the last kept point, not the last one seen, so a run of tiny steps is not
        // lost. Of x = 0, 0.004 and 0.008, the middle one is dropped and 0.008 stays.
        if (kept > 0 && DistanceSquared(placed, out[kept - 1]) <= kPieceWeldDistanceSquared)
            continue;
        out[kept++] = placed;
    }
    return kept;
}

int PolygonColliderBase2D::DecomposePaths(const OutlinePaths& paths, const Matrix4x4f& matrix, DynamicArray<b2PolygonShape>& shapes)
{
    Tessellator tessellator;
    bool anyPath = false;
    DynamicArray<Vector2f> scratch(kMemTempAlloc);
    for (const OutlinePath& path : paths)
    {
        if (path.size() < 3)
            continue;
        anyPath = true;
        scratch.ResizeUninitialized(path.size());
        const int count = TransformPath(path, matrix, scratch.Data());
        // A refused path arrives here with a count of 0 and adds no corners, while the other paths
        // still take part.
        tessellator.AddContour(scratch.Data(), sizeof(Vector2f), static_cast<size_t>(count));
    }
    if (!anyPath)
        return 0;
    tessellator.Tessellate(kTessWindingOdd, kMaxPieceCorners);
    const size_t elements = tessellator.ElementCount();
    if (elements == 0)
        return 0;

    const float radius = physics2d_module::GetTuning().polygonRadius;
    // The array may already hold shapes, so the start is remembered and only the new ones are
    // counted in the result.
    const size_t first = shapes.size();
    shapes.Reserve(first + elements);
    for (size_t e = 0; e < elements; ++e)
    {
        // Each element takes 8 index slots; one with fewer corners is filled up with kUndef, which
        // ends the loop below.
        const uint32_t* element = tessellator.Elements() + e * kMaxPieceCorners;
        Vector2f corners[kMaxPieceCorners];
        int count = 0;
        for (int i = 0; i < kMaxPieceCorners && element[i] != Tessellator::kUndef; ++i)
        {
            const Vector2f corner(tessellator.Vertices()[element[i] * 2], tessellator.Vertices()[element[i] * 2 + 1]);
            // Tessellation can create new corners very close together, so the pieces are welded
            // again. A thin piece may drop below 3 corners here and is then skipped.
            if (count > 0 && DistanceSquared(corner, corners[count - 1]) <= kPieceWeldDistanceSquared)
                continue;
            corners[count++] = corner;
        }
        if (count < 3 || !IsValidPolygonShape(corners, count))
            continue;
        b2Vec2 vertices[kMaxPieceCorners];
        for (int i = 0; i < count; ++i)
            vertices[i].Set(corners[i].x, corners[i].y);
        b2PolygonShape polygon;
        if (box2d_adapter::MakePolygon(vertices, count, radius, polygon))
            shapes.PushBack(polygon);
    }
    return static_cast<int>(shapes.size() - first);
}

void PolygonColliderBase2D::ReportRefusedPath(const OutlinePaths& paths, const Matrix4x4f& matrix)
{
    // The first point TransformPath refuses, reported as a box or circle
    // reports its own. Paths that are merely degenerate still leave the
    // collider without a shape silently, as a degenerate box does.
    for (const OutlinePath& path : paths)
    {
        // The same skip as in DecomposePaths: a path too short to be used is not blamed for the
        // missing shape.
        if (path.size() < 3)
            continue;
        for (const Vector2f& point : path)
        {
            const b2Vec2 placed(matrix[12] + point.x * matrix[0] + point.y * matrix[4],
                                matrix[13] + point.x * matrix[1] + point.y * matrix[5]);
            const float z = matrix[14] + point.x * matrix[2] + point.y * matrix[6];
            const char* what = "a polygon point";
            // The finite test runs first, so the reach test sees only real numbers. Returning at
            // the first bad point keeps it to one message.
            if (!CheckFiniteGeometry(&placed, 1, what) || !CheckGeometryInReach(&placed, 1, what))
                return;
            if (!std::isfinite(z))
            {
                ReportGeometryRefusal(FormatString("A 2D collider cannot be built from a polygon point whose depth "
                                                   "is not finite (%g, %g, %g); it has no shape",
                                                   placed.x, placed.y, z));
                return;
            }
            // Catches a point that is in reach on the plane but not with its depth: (800000, 0,
            // 700000) passes the check above and fails here.
            if (placed.x * placed.x + placed.y * placed.y + z * z > kFarthestSquared)
            {
                ReportGeometryRefusal(FormatString("A 2D collider cannot be built from a polygon point farther than %g "
                                                   "from its body counting its depth (%g, %g, %g); it has no shape",
                                                   box2d_adapter::kMaxShapeReach, placed.x, placed.y, z));
                return;
            }
        }
    }
}

void PolygonColliderBase2D::CreateShapes(const Rigidbody2D* ignore)
{
    if (!IsGameObjectActive())
        return;
    const OutlinePaths& paths = GetPaths();
    if (paths.size() == 0 || paths[0].size() < 3)
        return;
    b2Body* body = nullptr;
    Matrix4x4f matrix;
    if (!FindBodyAndShapeMatrix(ignore, body, matrix))
        return;

    DynamicArray<b2PolygonShape> pieces(kMemTempAlloc);
    const int count = DecomposePaths(paths, matrix, pieces);
    if (count == 0)
    {
        ReportRefusedPath(paths, matrix);
        return;
    }
    // These pointers lead into `pieces`, which must neither grow nor go away before AddFixtures
    // returns.
    DynamicArray<const b2Shape*> shapes(kMemTempAlloc);
    shapes.Reserve(static_cast<size_t>(count));
    for (const b2PolygonShape& piece : pieces)
        shapes.PushBack(&piece);
    AddFixtures(*body, shapes.Data(), count);
}
