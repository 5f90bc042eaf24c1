/*
 * Turns random draws into start offsets, directions and, for meshes, colours of new particles, and
 * works out the box they can reach. AwakeFromLoad resolves the mesh and BuildMeshTables copies its
 * vertices and triangles into tables, so emission reads the tables and not the mesh. Start runs
 * SampleShape for each new particle, which hands the mesh case to SampleMesh, and then applies the
 * result to the particle arrays. The sampling draws from the one generator m_Random, so for a
 * fixed seed the number and order of the draws decide the result. ExtendBounds repeats the shapes
 * and direction ranges of the sampling and has to change with them.
 */
#include "Runtime/Particles/Modules/ShapeModule.h"
#include <algorithm>
#include <cmath>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Geometry.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Particles/ParticleArrays.h"
#include "Runtime/Particles/ParticleMeshSource.h"
#include "Runtime/Particles/ParticleSystemSettings.h"
#include "Runtime/Serialize/SerializeTraits.h"

namespace
{
constexpr int32_t kShapeModuleLayoutVersion = 2;
constexpr float kTwoPi = 6.28318530718F;
constexpr float kShortVector = 1e-5F;

float AngleAround(float u)
{
    return (1.0F - u) * kTwoPi;
}

// A vector no longer than kShortVector becomes zero instead of being divided by almost nothing. A
// NaN length fails the comparison and also ends as zero.
Vector3f NormalizedOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > kShortVector ? v / length : Vector3f(0, 0, 0);
}

// The clamp keeps the cast inside a byte and the added half rounds to nearest: 1.0 gives 255.5,
// cut to 255, and 0.5 gives 128.
uint8_t ColorByte(float value)
{
    return static_cast<uint8_t>(std::clamp(value, 0.0F, 1.0F) * 255.0F + 0.5F);
}

// Adding 1 to the vertex channel makes 255 neutral while the division stays by 256: 200 tinted by
// 255 stays 200, 200 by 127 gives 100, and a vertex channel of 0 gives 0.
uint8_t TintByte(uint8_t particle, uint8_t vertex)
{
    return static_cast<uint8_t>((static_cast<uint32_t>(particle) * (static_cast<uint32_t>(vertex) + 1u)) / 256u);
}
} // namespace

ShapeModule::ShapeModule() : ParticleSystemModule(true)
{
}

template<class TransferFunction>
void ShapeModule::Transfer(TransferFunction& transfer)
{
    transfer.SetLayoutVersion(kShapeModuleLayoutVersion);
    // The base's switch comes first in the stream. The order of the calls below is the stored
    // order, so moving one changes the layout.
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(type, "type");
    transfer.Transfer(radius, "radius");
    transfer.Transfer(angle, "angle");
    transfer.Transfer(length, "length");
    transfer.Transfer(boxX, "boxX");
    transfer.Transfer(boxY, "boxY");
    transfer.Transfer(boxZ, "boxZ");
    transfer.Transfer(placementMode, "placementMode");
    transfer.Transfer(mesh, "m_Mesh");
    transfer.Transfer(randomDirection, "randomDirection");
    transfer.AlignTo4();
}
// The body of Transfer is visible in this file alone, so the instantiations that other files link
// against have to be made here.
ORVEL_INSTANTIATE_TRANSFER(ShapeModule);

void ShapeModule::CheckConsistency()
{
    type = std::clamp<int32_t>(type, kSphere, kConeVolumeShell);
    // A size that is not a finite number (NaN fails the comparison) takes
    // the lower bound: an infinite one would place particles at infinity.
    const auto sizeAtLeast = [](float value, float lowest) { return std::isfinite(value) && value >= lowest ? value : lowest; };
    radius = sizeAtLeast(radius, 0.01F);
    // Written so that NaN fails the comparison and becomes 0; -3 also becomes 0, while 120 and
    // infinity become 90.
    angle = angle >= 0.0F ? std::min(angle, 90.0F) : 0.0F;
    length = sizeAtLeast(length, 0.0F);
    boxX = sizeAtLeast(boxX, 0.0F);
    boxY = sizeAtLeast(boxY, 0.0F);
    boxZ = sizeAtLeast(boxZ, 0.0F);
    placementMode = std::clamp<int32_t>(placementMode, kVertex, kTriangle);
}

void ShapeModule::AwakeFromLoad(Object& system, const ParticleSystemSettings& settings)
{
    m_MeshUser = std::make_unique<ListNode<Object>>(&system);
    // The pointer and the id are stored together: ForgetDeadMesh later looks the id up and
    // compares addresses, without having to read through a pointer that may be stale.
    m_ResolvedMesh = mesh.Get();
    m_ResolvedMeshId = m_ResolvedMesh != nullptr ? m_ResolvedMesh->GetInstanceID() : 0;
    if (m_ResolvedMesh != nullptr)
        m_ResolvedMesh->AddMessageUser(*m_MeshUser);
    // Needs m_ResolvedMesh set above; with no mesh it just empties the tables.
    BuildMeshTables();
    Reseed(settings);
}

void ShapeModule::Reseed(const ParticleSystemSettings& settings)
{
    // A seed of 0 asks for an automatic one; any other value restarts the same sequence on each
    // call.
    m_Random.Seed(settings.randomSeed != 0 ? settings.randomSeed : NextAutomaticParticleSeed());
}

void ShapeModule::OnMeshDeleted()
{
    // The node is missing until AwakeFromLoad has run. It is only unlinked here, not destroyed.
    if (m_MeshUser != nullptr)
        m_MeshUser->RemoveFromList();
    // Clearing the pointer is enough to stop emission, because SampleMesh tests it before it
    // touches the tables, which stay filled. Only AwakeFromLoad sets it again.
    m_ResolvedMesh = nullptr;
    m_ResolvedMeshId = 0;
    m_MeshBoundsMin = m_MeshBoundsMax = Vector3f(0, 0, 0);
}

void ShapeModule::ForgetDeadMesh()
{
    // The mesh tells its users when it goes; until every mesh does, a mesh
    // that is gone from the id table is never read.
    if (m_ResolvedMesh != nullptr && FindLiveObject(m_ResolvedMeshId) != m_ResolvedMesh)
        OnMeshDeleted();
}

void ShapeModule::CaptureMeshBounds()
{
    ForgetDeadMesh();
    if (m_ResolvedMesh == nullptr)
    {
        // With no mesh the box shrinks to the emitter's origin, so ExtendBounds does not keep the
        // extent of a mesh that is gone.
        m_MeshBoundsMin = m_MeshBoundsMax = Vector3f(0, 0, 0);
        return;
    }
    const AABB& box = m_ResolvedMesh->GetBounds();
    m_MeshBoundsMin = box.GetMin();
    m_MeshBoundsMax = box.GetMax();
}

void ShapeModule::BuildMeshTables()
{
    // Emptied before anything can fail: each early return below then leaves empty tables, for
    // which SampleMesh places nothing.
    m_Vertices.Clear();
    m_Triangles.Clear();
    m_TotalArea = 0;
    // Has to come before the null test, since it may find the mesh dead and clear m_ResolvedMesh.
    CaptureMeshBounds();
    if (m_ResolvedMesh == nullptr)
        return;
    ParticleMeshSource source;
    if (!ReadParticleMeshSource(*m_ResolvedMesh, source))
        return;

    const uint16_t* triangles = source.indices;
    size_t triangleCount = 0;
    // Declared outside the branch because `triangles` may point into it until the copy loop is
    // done.
    std::vector<uint16_t> stripTriangles;
    // The division drops an incomplete last triangle: 8 indices make 2 triangles.
    if (source.topology == ParticleMeshSource::kTriangles)
        triangleCount = source.indexCount / 3;
    else if (source.topology == ParticleMeshSource::kStrip)
    {
        stripTriangles.resize(static_cast<size_t>(CountStripTriangles(source.indices, source.indexCount)) * 3);
        // The count returned here, not the size of the buffer, limits the copy loop.
        triangleCount = StripToTriangles16(source.indices, source.indexCount, stripTriangles.data());
        triangles = stripTriangles.data();
    }
    else
    {
        // Lines and points have no surface to emit from.
        OnMeshDeleted();
        return;
    }

    // Both tables are reserved before either is filled; if one fails, both are emptied, so that no
    // triangle refers to a vertex that was not stored.
    if (!m_Vertices.Reserve(source.vertexCount) || !m_Triangles.Reserve(triangleCount))
    {
        m_Vertices.Clear();
        m_Triangles.Clear();
        return;
    }
    for (size_t v = 0; v < source.vertexCount; ++v)
    {
        MeshVertex vertex;
        vertex.position = source.positions[v];
        // Without normals the direction is zero, and Start then gives the particle zero velocity
        // unless randomDirection replaces it. The white default leaves the particle's colour as it
        // was.
        vertex.normal = source.normals ? source.normals[v] : Vector3f(0, 0, 0);
        vertex.color = source.colors ? source.colors[v] : PackedColorRGBA(255, 255, 255, 255);
        m_Vertices.PushBack(vertex);
    }
    for (size_t t = 0; t < triangleCount; ++t)
    {
        MeshTriangle triangle;
        bool inRange = true;
        for (int corner = 0; corner < 3; ++corner)
        {
            triangle.indices[corner] = triangles[t * 3 + static_cast<size_t>(corner)];
            inRange = inRange && triangle.indices[corner] < source.vertexCount;
        }
        // An index past the vertices would read outside them later.
        if (!inRange)
            continue;
        triangle.area = TriangleArea(source.positions[triangle.indices[0]], source.positions[triangle.indices[1]], source.positions[triangle.indices[2]]);
        m_TotalArea += triangle.area;
        m_Triangles.PushBack(triangle);
    }
    // Larger triangles come first, so the binary search has its widest steps at the front. Areas
    // 1, 5 and 2 are stored as 5, 2, 1 with running sums 5, 7, 8.
    std::sort(m_Triangles.begin(), m_Triangles.end(), [](const MeshTriangle& a, const MeshTriangle& b) { return a.area > b.area; });
    float sum = 0;
    for (MeshTriangle& triangle : m_Triangles)
    {
        sum += triangle.area;
        triangle.areaSoFar = sum;
    }
}

bool ShapeModule::SampleMesh(Vector3f& offset, Vector3f& direction, PackedColorRGBA& color)
{
    // Vertex placement needs triangles too. The test for empty vertices also keeps the modulo
    // below from dividing by zero.
    if (m_ResolvedMesh == nullptr || m_Vertices.Empty() || m_Triangles.Empty())
        return false;
    if (placementMode == kVertex)
    {
        const MeshVertex& vertex = m_Vertices[m_Random.Next() % m_Vertices.Size()];
        offset = vertex.position;
        direction = vertex.normal;
        color = vertex.color;
        return true;
    }
    // Picks triangles in proportion to their area. With running sums 5, 7, 8 a draw of 0.25 gives
    // f = 6, and the first sum that reaches it is 7, the second triangle.
    const float f = (1.0F - m_Random.NextFloat()) * m_TotalArea;
    // The first triangle whose running sum reaches f; triangle 0 when none does.
    const MeshTriangle* found = std::lower_bound(m_Triangles.begin(), m_Triangles.end(), f,
                                                 [](const MeshTriangle& t, float value) { return t.areaSoFar < value; });
    // m_TotalArea was summed before the sort and the running sums after it, so rounding can leave
    // f slightly above the last sum.
    const size_t chosen = found == m_Triangles.end() ? 0 : static_cast<size_t>(found - m_Triangles.begin());
    float m = m_Random.NextFloat();
    float n = m_Random.NextFloat();
    // Two free weights cover a square, of which half lies outside the triangle; that half is
    // mirrored back. 0.7 and 0.6 become 0.3 and 0.4, leaving p = 0.3 where it would have been
    // -0.3.
    if (m + n > 1.0F)
    {
        m = 1.0F - m;
        n = 1.0F - n;
    }
    float p = 1.0F - m - n;
    if (placementMode == kEdge)
    {
        if ((m_Random.Next() & 1u) != 0)
        {
            // Shares n equally between the other two weights, so the sum stays 1 and the point
            // lands on the edge of corners 0 and 2. From m = 0.2, n = 0.4 come p = 0.6 and m =
            // 0.4. p must be computed first, while m and n still hold their old values.
            p = n / 2 + (1.0F - m - n);
            m = m + n / 2;
            n = 0;
        }
        else
        {
            // The same with m shared out, which puts the point on the edge of corners 1 and 2.
            p = m / 2 + (1.0F - m - n);
            n = n + m / 2;
            m = 0;
        }
    }
    const MeshTriangle& triangle = m_Triangles[chosen];
    const MeshVertex& a = m_Vertices[triangle.indices[0]];
    const MeshVertex& b = m_Vertices[triangle.indices[1]];
    const MeshVertex& c = m_Vertices[triangle.indices[2]];
    offset = a.position * m + b.position * n + c.position * p;
    direction = a.normal * m + b.normal * n + c.normal * p;
    // Blends one channel as floats and rounds once at the end: 100 and 200 at equal weights give
    // 150.
    auto channel = [&](uint8_t PackedColorRGBA::*member) {
        return ColorByte((a.color.*member * m + b.color.*member * n + c.color.*member * p) / 255.0F);
    };
    color = PackedColorRGBA(channel(&PackedColorRGBA::r), channel(&PackedColorRGBA::g), channel(&PackedColorRGBA::b), channel(&PackedColorRGBA::a));
    return true;
}

// The offset is unscaled and the direction need not have unit length; Start scales the one and
// normalizes the other.
bool ShapeModule::SampleShape(Vector3f& offset, Vector3f& direction, PackedColorRGBA& meshColor, bool& usesMeshColor)
{
    const float theta = angle / 360.0F * kTwoPi;
    const float sinTheta = std::sin(theta), cosTheta = std::cos(theta);
    usesMeshColor = false;
    // A point of the unit disc drawn with more points towards the rim: φ and sqrt(1 - u).
    auto discPoint = [&](float& c, float& s, float& scale) {
        const float phi = AngleAround(m_Random.NextFloat());
        c = std::cos(phi);
        s = std::sin(phi);
        // Half the radius encloses a quarter of the disc, and the root gives it a quarter of the
        // range: draws from 0.75 up. Without the root, points would crowd at the centre.
        scale = std::sqrt(1.0F - m_Random.NextFloat());
    };
    auto rimPoint = [&](float& c, float& s) {
        const float phi = AngleAround(m_Random.NextFloat());
        const Vector3f rim = NormalizedOrZero(Vector3f(std::cos(phi), std::sin(phi), 0));
        c = rim.x;
        s = rim.y;
    };
    switch (type)
    {
        case kSphere:
        case kSphereShell:
        case kHemisphere:
        case kHemisphereShell:
        {
            // An evenly drawn height z spreads points evenly over a sphere's surface. The max
            // keeps rounding from putting a negative number under the root.
            const float z = 1.0F - 2.0F * m_Random.NextFloat();
            const float rho = std::sqrt(std::max(1.0F - z * z, 0.0F));
            const float phi = AngleAround(m_Random.NextFloat());
            const bool shell = type == kSphereShell || type == kHemisphereShell;
            // The cube root fills the volume evenly: half the radius holds an eighth of it, and a
            // draw of 0.125 gives 0.5. Shells skip this draw.
            const float v = shell ? 1.0F : std::cbrt(m_Random.NextFloat());
            offset = Vector3f(rho * std::cos(phi) * v, rho * std::sin(phi) * v, z * v) * radius;
            // Folds the lower half of the sphere onto the upper one.
            if (type == kHemisphere || type == kHemisphereShell)
                offset.z = std::fabs(offset.z);
            direction = offset;
            return true;
        }
        case kCone:
        {
            float c, s, scale;
            discPoint(c, s, scale);
            offset = Vector3f(c * scale, s * scale, 0) * radius;
            // A second disc point makes the direction independent of the position but keeps it
            // within the cone, which is why Start leaves the two flat cones out of its own random
            // direction.
            if (randomDirection)
                discPoint(c, s, scale);
            // The tilt grows with the distance from the axis: straight along z at the centre, the
            // full angle at the rim. At 30 degrees and scale 0.5 this is 0.25 sideways to 0.866
            // forward, about 16 degrees.
            direction = Vector3f(sinTheta * c * scale, sinTheta * s * scale, cosTheta);
            return true;
        }
        case kConeShell:
        {
            float c, s;
            rimPoint(c, s);
            offset = Vector3f(c, s, 0) * radius;
            if (randomDirection)
            {
                float scale;
                // Takes the whole disc, not just the rim, so that random directions fill the cone
                // instead of lying on its surface.
                discPoint(c, s, scale);
                c *= scale;
                s *= scale;
            }
            direction = Vector3f(sinTheta * c, sinTheta * s, cosTheta);
            return true;
        }
        case kConeVolume:
        case kConeVolumeShell:
        {
            float c, s, scale = 1.0F;
            if (type == kConeVolume)
                discPoint(c, s, scale);
            else
                rimPoint(c, s);
            // Computed before the offset, which starts on the base disc and then moves along this
            // direction by up to `length`.
            direction = Vector3f(sinTheta * c * scale, sinTheta * s * scale, cosTheta);
            const float along = length * m_Random.NextFloat();
            offset = Vector3f(c * scale, s * scale, 0) * radius + NormalizedOrZero(direction) * along;
            return true;
        }
        case kBox:
        {
            const float u1 = m_Random.NextFloat(), u2 = m_Random.NextFloat(), u3 = m_Random.NextFloat();
            offset = Vector3f(boxX * (0.5F - u1), boxY * (0.5F - u2), boxZ * (0.5F - u3));
            direction = Vector3f(0, 0, 1);
            return true;
        }
        case kMesh:
            usesMeshColor = SampleMesh(offset, direction, meshColor);
            return usesMeshColor;
        default:
            return false;
    }
}

// Expects the new particles to have a position and a velocity already: the offset is added to the
// position, and the velocity gives the speed. A particle for which SampleShape returns false keeps
// both.
void ShapeModule::Start(const ParticleSystemSettings&, const ParticleSystemPlayState& state, ParticleArrays& store, const Matrix4x4f& emissionMatrix, size_t first, float)
{
    const size_t count = store.GetCount();
    // A frame job leaves the mesh alone: its update's preparation looked.
    if (type == kMesh && first < count && !state.runsAsFrameJob)
        ForgetDeadMesh();
    for (size_t i = first; i < count; ++i)
    {
        Vector3f offset, direction;
        PackedColorRGBA meshColor;
        bool usesMeshColor = false;
        if (!SampleShape(offset, direction, meshColor, usesMeshColor))
            continue;
        // Replaces the direction after the position is settled, with a point spread evenly over
        // the unit sphere.
        if (randomDirection && type != kCone && type != kConeShell)
        {
            const float z = 1.0F - 2.0F * m_Random.NextFloat();
            const float rho = std::sqrt(std::max(1.0F - z * z, 0.0F));
            const float phi = AngleAround(m_Random.NextFloat());
            direction = Vector3f(rho * std::cos(phi), rho * std::sin(phi), z);
        }
        direction = NormalizedOrZero(direction);
        store.position[i] = store.position[i] + emissionMatrix.MultiplyVector3(Scale(offset, state.emitterScale));
        // Only the length of the old velocity survives, so it is read before the assignment. A
        // velocity of (0, 0, 5) with direction (1, 0, 0) becomes the matrix's image of x, times 5.
        store.velocity[i] = emissionMatrix.MultiplyVector3(direction) * Magnitude(store.velocity[i]);
        if (store.UsesRotationAxis())
        {
            // At right angles to both the direction and the z axis, so it vanishes when the
            // direction runs along z, as for a box. The offset then supplies the axis, and y does
            // so when that is also too short; Normalize thus never gets a zero vector.
            Vector3f axis(-direction.y, direction.x, 0);
            if (SqrMagnitude(axis) <= 0.01F)
                axis = Vector3f(-offset.y, offset.x, 0);
            if (SqrMagnitude(axis) <= 0.01F)
                axis = Vector3f(0, 1, 0);
            store.rotationAxis[i] = Normalize(axis);
        }
        if (usesMeshColor)
        {
            PackedColorRGBA& color = store.color[i];
            color = PackedColorRGBA(TintByte(color.r, meshColor.r), TintByte(color.g, meshColor.g), TintByte(color.b, meshColor.b), TintByte(color.a, meshColor.a));
        }
    }
}

// Overwrites both corners; what they held before is not merged in.
void ShapeModule::ExtendBounds(Vector3f& outMinimum, Vector3f& outMaximum, const Vector3f& emitterScale, float nearTravel, float farTravel) const
{
    const float r = radius;
    const float theta = angle / 360.0F * kTwoPi;
    const float sinTheta = std::sin(theta);
    Vector3f shapeMin(-r, -r, -r), shapeMax(r, r, r);
    switch (type)
    {
        case kHemisphere:
        case kHemisphereShell:
            shapeMin.z = 0;
            break;
        case kCone:
        case kConeShell:
            shapeMin.z = shapeMax.z = 0;
            break;
        case kBox:
            shapeMax = Vector3f(boxX, boxY, boxZ) * 0.5F;
            shapeMin = shapeMax * -1.0F;
            break;
        case kMesh:
        {
            // The box kept before the update: the mesh itself may be going
            // on the main thread while a frame job runs this.
            shapeMin = m_MeshBoundsMin;
            shapeMax = m_MeshBoundsMax;
            break;
        }
        case kConeVolume:
        case kConeVolumeShell:
        {
            // The widest reach is a particle on the rim moved the full length outwards: radius 1,
            // length 5 and 25 degrees give about 3.11.
            const float e = r + length * sinTheta;
            shapeMin = Vector3f(-e, -e, 0);
            shapeMax = Vector3f(e, e, length * std::cos(theta));
            break;
        }
        default:
            break;
    }
    // Scales the shape but not the directions, as Start does.
    shapeMin = Scale(shapeMin, emitterScale);
    shapeMax = Scale(shapeMax, emitterScale);

    const bool cone = type == kCone || type == kConeShell || type == kConeVolume || type == kConeVolumeShell;
    Vector3f dirMin(-1, -1, -1), dirMax(1, 1, 1);
    if (randomDirection)
    {
        // Matches Start: only the flat cones keep random directions inside the cone. Elsewhere a
        // direction can point any way, so the sign of the travel has no meaning and its size is
        // used.
        if (type == kCone || type == kConeShell)
        {
            dirMin = Vector3f(-sinTheta, -sinTheta, 0);
            dirMax = Vector3f(sinTheta, sinTheta, 1);
        }
        else
        {
            nearTravel = std::fabs(nearTravel);
            farTravel = std::fabs(farTravel);
        }
    }
    else if (type == kHemisphere || type == kHemisphereShell)
        dirMin.z = 0;
    else if (type == kBox)
    {
        dirMin = Vector3f(0, 0, 0);
        dirMax = Vector3f(0, 0, 1);
    }
    else if (cone)
    {
        dirMin = Vector3f(-sinTheta, -sinTheta, 0);
        dirMax = Vector3f(sinTheta, sinTheta, 1);
    }
    for (int axis = 0; axis < 3; ++axis)
    {
        const float lo = dirMin[axis], hi = dirMax[axis];
        // For a sphere of radius 1 at scale 1, travel from 0 to 5 gives -6 to 6 on each axis. For
        // a box of depth 1, whose direction is fixed to +z, z runs from -0.5 to 5.5.
        outMinimum[axis] = std::min({nearTravel * lo, nearTravel * hi, shapeMin[axis] + farTravel * lo, shapeMin[axis]});
        outMaximum[axis] = std::max({shapeMax[axis], shapeMax[axis] + farTravel * hi, nearTravel * hi, nearTravel * lo});
    }
}
