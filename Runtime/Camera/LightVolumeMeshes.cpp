/*
 * Generates closed triangle shapes in code and hands them to a mesh chosen by name. The round ones
 * start as an icosahedron with its corners on the unit sphere, may be subdivided once, and are
 * then enlarged, because flat faces cut inside the sphere their corners lie on.
 */
#include "Runtime/Camera/LightVolumeMeshes.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>
#include <vector>
#include "Runtime/Core/Math.h"
#include "Runtime/Graphics/Mesh/Mesh.h"

namespace
{
struct VolumeGeometry
{
    std::vector<Vector3f> vertices;
    std::vector<uint32_t> triangles;
};

VolumeGeometry Icosahedron()
{
    // The golden ratio, about 1.618: with it the twelve corners are evenly spaced, and dividing
    // each by its length then puts them on the unit sphere.
    const float t = (1.0F + std::sqrt(5.0F)) * 0.5F;
    VolumeGeometry g;
    g.vertices = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                  {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    for (Vector3f& v : g.vertices)
        v = v / Magnitude(v);
    g.triangles = {0, 11, 5, 0, 5, 1, 0, 1, 7, 0, 7, 10, 0, 10, 11, 1, 5, 9, 5, 11, 4, 11, 10, 2, 10, 7, 6, 7, 1, 8,
                   3, 9, 4, 3, 4, 2, 3, 2, 6, 3, 6, 8, 3, 8, 9, 4, 9, 5, 2, 4, 11, 6, 2, 10, 8, 6, 7, 9, 8, 1};
    return g;
}

// Each face split into four, the new corners pushed out onto the sphere.
VolumeGeometry Subdivided(const VolumeGeometry& in)
{
    VolumeGeometry g;
    g.vertices = in.vertices;
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> middles;
    // Gives the vertex halfway along an edge, made at the first request. Neighbouring faces walk a
    // shared edge in opposite directions, so the key is ordered: (5, 0) and (0, 5) find the same
    // vertex. An icosahedron's 30 edges thus take the count from 12 to 42.
    auto middle = [&](uint32_t a, uint32_t b) {
        const auto key = std::minmax(a, b);
        auto found = middles.find(key);
        if (found != middles.end())
            return found->second;
        const Vector3f m = (g.vertices[a] + g.vertices[b]) * 0.5F;
        g.vertices.push_back(m / Magnitude(m));
        const uint32_t index = static_cast<uint32_t>(g.vertices.size() - 1);
        middles[key] = index;
        return index;
    };
    for (size_t i = 0; i < in.triangles.size(); i += 3)
    {
        const uint32_t a = in.triangles[i], b = in.triangles[i + 1], c = in.triangles[i + 2];
        const uint32_t ab = middle(a, b), bc = middle(b, c), ca = middle(c, a);
        // Three corner triangles, then the middle one, each in the parent's winding.
        for (uint32_t index : {a, ab, ca, b, bc, ab, c, ca, bc, ab, bc, ca})
            g.triangles.push_back(index);
    }
    return g;
}

// Scales a sphere-like shape so that its nearest face touches the unit sphere.
void EncloseUnitSphere(VolumeGeometry& g)
{
    float nearest = 1.0F;
    for (size_t i = 0; i < g.triangles.size(); i += 3)
    {
        const Vector3f& a = g.vertices[g.triangles[i]];
        const Vector3f n = Normalize(Cross(g.vertices[g.triangles[i + 1]] - a, g.vertices[g.triangles[i + 2]] - a));
        // The distance of the face's plane from the origin. For the icosahedron it is about 0.795,
        // so dividing by it moves the corners out to about 1.258.
        nearest = std::min(nearest, std::fabs(Dot(n, a)));
    }
    for (Vector3f& v : g.vertices)
        v = v / nearest;
}

VolumeGeometry Pyramid()
{
    VolumeGeometry g;
    g.vertices = {{0, 0, 0}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}};
    g.triangles = {0, 2, 1, 0, 3, 2, 0, 4, 3, 0, 1, 4, 1, 2, 3, 1, 3, 4};
    return g;
}
} // namespace

bool BuildLightVolumeMesh(Mesh& mesh, const char* builtinName)
{
    VolumeGeometry g;
    if (std::strcmp(builtinName, "icosahedron.fbx") == 0)
    {
        g = Icosahedron();
        EncloseUnitSphere(g);
    }
    else if (std::strcmp(builtinName, "icosphere.fbx") == 0)
    {
        g = Subdivided(Icosahedron());
        EncloseUnitSphere(g);
    }
    else if (std::strcmp(builtinName, "pyramid.fbx") == 0)
        g = Pyramid();
    else
        return false;
    mesh.SetVertices(g.vertices.data(), g.vertices.size());
    mesh.SetTriangles(g.triangles.data(), g.triangles.size(), 0);
    mesh.RecalculateBounds();
    return true;
}
