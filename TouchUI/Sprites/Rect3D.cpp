/*
 * Moves a rectangle through a matrix by three of its corners and rebuilds it aligned to the axes.
 */
#include <algorithm>
#include "TouchUI/Sprites/SpriteGeometry.h"

using namespace OrvelEngine;

Rect3D Rect3D::MultFast(const Rect3D& r, const Matrix4x4& m)
{
    const Vector3 tl = m.TransformPointAffine(r.topLeft);
    const Vector3 tr = m.TransformPointAffine(r.topRight);
    const Vector3 bl = m.TransformPointAffine(r.bottomLeft);
    // Taking minimum and maximum keeps left below right after mirroring: x values 2 and -2 give
    // minX -2.
    const float minX = std::min({tl.x, tr.x, bl.x});
    const float maxX = std::max({tl.x, tr.x, bl.x});
    const float minY = std::min({tl.y, tr.y, bl.y});
    const float maxY = std::max({tl.y, tr.y, bl.y});
    return Make(Vector3{minX, maxY, tl.z}, Vector3{maxX, maxY, tl.z}, Vector3{minX, minY, tl.z});
}
