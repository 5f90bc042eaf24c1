/*
 * Draws a cube or a rough sphere through the device's immediate mode, as one
 * ImmediateBegin/ImmediateEnd pair per shape. The cube's corners are computed on each call from
 * the centre and half edge. The sphere is a dodecahedron whose unit-size faces are built once, on
 * first use, then scaled and moved to the centre for each draw. Faces of both shapes wind
 * counter-clockwise seen from outside in right-handed axes.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
struct Point
{
    float x, y, z;
};

// The twelve pentagons of a regular dodecahedron of radius 1, each with its
// corners in order around the face.
struct Dodecahedron
{
    std::array<std::array<Point, 5>, 12> faces;

    Dodecahedron()
    {
        // Unit radius with a face on top: rings of five corners at the heights
        // 0.795 and 0.188 (below them mirrored and turned by 36 degrees), the
        // top ring with a corner at (0.607, 0, 0.795).
        const float kPi = 3.14159265F;
        // The top height is also the distance of every face from the centre, which the sphere's
        // scale in ImmediateShape relies on.
        const float topHeight = 0.794654F, midHeight = 0.187592F;
        const float topRadius = std::sqrt(1.0F - topHeight * topHeight);
        const float midRadius = std::sqrt(1.0F - midHeight * midHeight);
        std::array<Point, 20> corners;
        for (int k = 0; k < 5; ++k)
        {
            const float up = 2.0F * kPi * k / 5.0F;
            const float down = up + kPi / 5.0F;
            corners[k] = {topRadius * std::cos(up), topRadius * std::sin(up), topHeight};
            corners[5 + k] = {midRadius * std::cos(up), midRadius * std::sin(up), midHeight};
            corners[10 + k] = {midRadius * std::cos(down), midRadius * std::sin(down), -midHeight};
            corners[15 + k] = {topRadius * std::cos(down), topRadius * std::sin(down), -topHeight};
        }
        // Face centres: the two poles and two rings of five at height 1/sqrt(5).
        const float ringHeight = 1.0F / std::sqrt(5.0F);
        // Height and radius give unit length (1/5 + 4/5 = 1), so the dot products below are
        // comparable between faces.
        const float ringRadius = 2.0F / std::sqrt(5.0F);
        std::array<Point, 12> centres;
        centres[0] = {0.0F, 0.0F, 1.0F};
        centres[1] = {0.0F, 0.0F, -1.0F};
        for (int k = 0; k < 5; ++k)
        {
            const float between = 2.0F * kPi * k / 5.0F + kPi / 5.0F;
            const float below = 2.0F * kPi * k / 5.0F;
            centres[2 + k] = {ringRadius * std::cos(between), ringRadius * std::sin(between), ringHeight};
            centres[7 + k] = {ringRadius * std::cos(below), ringRadius * std::sin(below), -ringHeight};
        }
        for (int f = 0; f < 12; ++f)
        {
            const Point c = centres[f];
            std::array<int, 20> order;
            for (int i = 0; i < 20; ++i)
                order[i] = i;
            auto dot = [&](int i) { return corners[i].x * c.x + corners[i].y * c.y + corners[i].z * c.z; };
            // The face's own corners all have a dot product of about 0.795 with its centre
            // direction and the next nearest only about 0.188, so rounding cannot pull in a wrong
            // corner. It can change the order among the five, hence the sort by angle.
            std::partial_sort(order.begin(), order.begin() + 5, order.end(), [&](int a, int b) { return dot(a) > dot(b); });
            // Order the five corners by angle around the centre direction.
            Point u = {corners[order[0]].x, corners[order[0]].y, corners[order[0]].z};
            const float length = std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
            const Point axis = {c.x / length, c.y / length, c.z / length};
            const float along = u.x * axis.x + u.y * axis.y + u.z * axis.z;
            // Removing the part along the axis leaves u in the plane of the face, pointing from
            // its centre to one corner.
            u = {u.x - axis.x * along, u.y - axis.y * along, u.z - axis.z * along};
            // The cross product of axis and u has the length of u, so atan2 yields true angles,
            // and they grow counter-clockwise seen from outside. The corners come out near -144,
            // -72, 0, 72 and 144 degrees, far enough apart for a stable order.
            const Point v = {axis.y * u.z - axis.z * u.y, axis.z * u.x - axis.x * u.z, axis.x * u.y - axis.y * u.x};
            std::array<std::pair<float, int>, 5> angles;
            for (int k = 0; k < 5; ++k)
            {
                const Point& p = corners[order[k]];
                angles[k] = {std::atan2(p.x * v.x + p.y * v.y + p.z * v.z, p.x * u.x + p.y * u.y + p.z * u.z), order[k]};
            }
            std::sort(angles.begin(), angles.end());
            for (int k = 0; k < 5; ++k)
                faces[f][k] = corners[angles[k].second];
        }
    }
};

const Dodecahedron& GetDodecahedron()
{
    // Built on the first sphere drawn; later calls reuse the same faces.
    static const Dodecahedron s_Shape;
    return s_Shape;
}
} // namespace

void GfxDevice::ImmediateShape(int shape, float x, float y, float z, float size)
{
    if (shape == kImmediateShapeCube)
    {
        ImmediateBegin(kPrimitiveQuads);
        ImmediateNormal(0.0F, 0.0F, 0.0F);
        // The size is half an edge: size 1 at the origin spans -1 to 1 on each axis.
        const float lo[3] = {x - size, y - size, z - size};
        const float hi[3] = {x + size, y + size, z + size};
        // Per axis, the face at the low and at the high end.
        for (int axis = 0; axis < 3; ++axis)
        {
            // Taking the other two axes in cyclic order (axis 1 gives a = 2, b = 0) makes a cross
            // b point along +axis, so the corner list below winds the same way for all three axes.
            const int a = (axis + 1) % 3, b = (axis + 2) % 3;
            for (int side = 0; side < 2; ++side)
            {
                const float fixed = side == 0 ? lo[axis] : hi[axis];
                const float corners[4][2] = {{lo[a], lo[b]}, {hi[a], lo[b]}, {hi[a], hi[b]}, {lo[a], hi[b]}};
                for (int k = 0; k < 4; ++k)
                {
                    // The low face looks towards -axis, so its corners are sent in reverse;
                    // otherwise it would wind opposite to the high face when seen from outside.
                    const int c = side == 0 ? 3 - k : k;
                    float p[3];
                    p[axis] = fixed;
                    p[a] = corners[c][0];
                    p[b] = corners[c][1];
                    ImmediateVertex(p[0], p[1], p[2]);
                }
            }
        }
        ImmediateEnd();
    }
    else if (shape == kImmediateShapeSphere)
    {
        ImmediateBegin(kPrimitiveTriangles);
        ImmediateNormal(0.0F, 0.0F, 0.0F);
        // The factor is 1 / 0.794654, which puts the faces, not the corners, at distance size from
        // the centre: the solid encloses a sphere of that radius and its corners reach about 1.26
        // times as far.
        const float scale = 1.258408F * size;
        for (const auto& face : GetDodecahedron().faces)
        {
            // Each pentagon becomes a fan around its first corner: (0, 1, 2), (0, 2, 3) and (0, 3,
            // 4). Twelve faces make 36 triangles, or 108 vertices.
            for (int t = 1; t < 4; ++t)
            {
                for (int corner : {0, t, t + 1})
                {
                    const Point& p = face[corner];
                    ImmediateVertex(x + p.x * scale, y + p.y * scale, z + p.z * scale);
                }
            }
        }
        ImmediateEnd();
    }
    else
    {
        // Nothing has been begun on this path, so an unknown shape logs the error and draws
        // nothing.
        ErrorString("Unknown ImmediateShape");
    }
}
