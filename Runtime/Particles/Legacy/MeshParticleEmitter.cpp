/*
 * Starts new legacy particles on the surface of a mesh: at its vertices in turn, at random
 * vertices, or at random points of the triangles of its first sub-mesh. InitParticles picks the
 * point and normal for each new particle, and InitParticleAt turns them into position, velocity,
 * rotation, colour and size. Without usable mesh data the particles start at the emitter itself.
 * The draws share one generator, reseeded after a level load, so their order is part of the
 * result. The class also lets MeshFilter read and set the emitter's mesh.
 */
#include "Runtime/Particles/Legacy/MeshParticleEmitter.h"
#include <cmath>
#include <cstring>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Particles/MeshNormalReader.h"
#include "Runtime/Serialize/SerializeTraits.h"

namespace
{
// Random strip positions tried before the strip is scanned from its start.
constexpr int kStripDraws = 32;

// False, with mesh untouched, when the object has no such emitter; that differs from an emitter
// whose mesh is unset.
bool EmitterMesh(GameObject& gameObject, InstanceID& mesh)
{
    auto* emitter = static_cast<MeshParticleEmitter*>(gameObject.FindComponent(MeshParticleEmitter::kClassID));
    if (emitter == nullptr)
        return false;
    mesh = emitter->GetMesh().GetInstanceID();
    return true;
}

void SetEmitterMesh(GameObject& gameObject, InstanceID mesh)
{
    if (auto* emitter = static_cast<MeshParticleEmitter*>(gameObject.FindComponent(MeshParticleEmitter::kClassID)))
        emitter->SetMesh(PPtr<Mesh>(mesh));
}

// The triangle is named by its last index, so k must be at least 2. Strips repeat an index to join
// separate pieces, and such triangles have no area.
bool Degenerate(const uint16_t* strip, uint32_t k)
{
    const uint16_t a = strip[k - 2], b = strip[k - 1], c = strip[k];
    return a == b || b == c || a == c;
}
} // namespace

// What every particle of one call shares.
struct MeshParticleEmitter::Placement
{
    Vector3f baseVelocity;
    Matrix3x3f rotation;
    Matrix3x3f scale;
    Matrix3x3f normalMatrix;
    float dt;
};

void MeshParticleEmitter::RegisterClass()
{
    RegisterObjectClass<MeshParticleEmitter>(&ProduceObject<MeshParticleEmitter>, false);
}

void MeshParticleEmitter::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, &CleanupClass);
}

void MeshParticleEmitter::InitializeClass()
{
    GetGlobalCallbacks()[kLevelLoadedCallbacks].Register(&ReseedMeshRandom);
    // MeshFilter reaches the emitter only through these two functions; CleanupClass replaces them
    // with an empty set, so the two calls must stay paired.
    MeshFilter::MeshEmitterAccess access;
    access.getMesh = &EmitterMesh;
    access.setMesh = &SetEmitterMesh;
    MeshFilter::SetMeshEmitterAccess(access);
}

void MeshParticleEmitter::CleanupClass()
{
    GetGlobalCallbacks()[kLevelLoadedCallbacks].Unregister(&ReseedMeshRandom);
    MeshFilter::SetMeshEmitterAccess(MeshFilter::MeshEmitterAccess());
}

template<class TransferFunction>
void MeshParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_InterpolateTriangles, "m_InterpolateTriangles");
    transfer.Transfer(m_Systematic, "m_Systematic");
    // Pads after the two flags so that the floats start on a 4-byte boundary.
    transfer.AlignTo4();
    transfer.Transfer(m_MinNormalVelocity, "m_MinNormalVelocity");
    transfer.Transfer(m_MaxNormalVelocity, "m_MaxNormalVelocity");
    transfer.Transfer(m_Mesh, "m_Mesh");
}
ORVEL_INSTANTIATE_TRANSFER(MeshParticleEmitter);

void MeshParticleEmitter::ResetToDefaults()
{
    // The mesh reference and the vertex cursor are not among the values set here.
    Super::ResetToDefaults();
    m_InterpolateTriangles = false;
    m_Systematic = false;
    m_MinNormalVelocity = 0.0F;
    m_MaxNormalVelocity = 0.0F;
}

// Finishes a particle whose energy the caller has already set. Widening the bounds is left to the
// caller too.
void MeshParticleEmitter::InitParticleAt(LegacyParticle& p, const Placement& place, const Vector3f& point, const Vector3f& normal,
                                         bool hasNormal, float)
{
    ParticleRandomGenerator& random = GetLegacyRandom(kLegacyMeshRandom);
    // The point is scaled in the mesh's own axes first and rotated after; the other order would
    // skew it under uneven scale.
    p.position = EmitPosition(random, place.baseVelocity, place.dt) + place.rotation.MultiplyVector3(place.scale.MultiplyVector3(point));
    Vector3f n(0, 0, 0);
    if (hasNormal)
    {
        n = place.normalMatrix.MultiplyVector3(normal);
        const float length = std::sqrt(SqrMagnitude(n));
        // A zero normal stays zero and adds no speed; dividing by its length would put NaN into
        // the velocity.
        if (length != 0.0F)
            n /= length;
    }
    // Drawn even without normals.
    const float speed = LegacyRandomBetween(random, m_MinNormalVelocity, m_MaxNormalVelocity);
    p.velocity = place.baseVelocity + n * speed + RandomVelocity(random, place.rotation);
    InitRotation(random, p);
    InitColorAndSize(random, p);
}

void MeshParticleEmitter::InitParticles(LegacyParticleArray& particles, const Vector3f& baseVelocity, const Matrix3x3f& rotation,
                                        size_t first)
{
    ParticleRandomGenerator& random = GetLegacyRandom(kLegacyMeshRandom);
    Placement place;
    place.baseVelocity = baseVelocity;
    place.rotation = rotation;
    place.dt = m_EmitDelta;
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    if (transform != nullptr)
    {
        Matrix4x4f scale;
        transform->CalculateWorldScaleMatrix(scale);
        place.scale = Matrix3x3f(scale);
    }
    // The inverse transpose keeps normals at right angles to a surface that is scaled unevenly.
    // With scale (2, 1, 1) and no rotation, the normal (1, 1, 0) becomes (0.5, 1, 0), which
    // InitParticleAt then brings to unit length.
    place.normalMatrix = rotation;
    place.normalMatrix *= place.scale;
    place.normalMatrix.InvertTranspose();

    Mesh* mesh = m_Mesh.Get();
    // Vertices released after upload leave the layout without data.
    const bool usable = mesh != nullptr && mesh->GetSubMeshCount() > 0 && mesh->GetSubMesh(0).indexCount != 0 &&
                        mesh->GetSubMeshIndexPointer(0) != nullptr && mesh->GetVertexData().GetDataPtr() != nullptr &&
                        static_cast<bool>(mesh->GetVertexData().ChannelPointer<Vector3f>(0));
    if (!usable)
    {
        // At the emitter's own position, with no normal speed.
        for (size_t i = first; i < particles.size(); ++i)
        {
            LegacyParticle& p = particles[i];
            InitParticleEnergy(random, p, place.dt);
            InitParticleAt(p, place, Vector3f(0, 0, 0), Vector3f(0, 0, 0), false, 0.0F);
            m_Info.Encapsulate(p.position);
        }
        return;
    }

    const StridedPointer<Vector3f> positions = mesh->GetVertexData().ChannelPointer<Vector3f>(0);
    const MeshNormalReader normals(mesh->GetVertexData());
    const bool hasNormals = static_cast<bool>(normals);
    // Only triangle sampling is limited to the first sub-mesh; the vertex modes below choose among
    // all the mesh's vertices.
    const uint16_t* indices = mesh->GetSubMeshIndexPointer(0);
    const uint32_t indexCount = mesh->GetSubMesh(0).indexCount;
    const int topology = mesh->GetSubMesh(0).topology;
    const uint32_t vertexCount = mesh->GetVertexCount();
    const auto normalAt = [&](uint32_t v) { return hasNormals ? normals[v] : Vector3f(0, 0, 0); };
    // Indices pointing past the vertices are treated like missing triangles.
    const auto inRange = [&](uint32_t a, uint32_t b, uint32_t c) { return a < vertexCount && b < vertexCount && c < vertexCount; };

    // A strip whose triangles are all degenerate has nothing to sample.
    bool stripHasTriangle = false;
    // With fewer than three indices the loop does not run and the flag stays false, which also
    // keeps the strip draw below from taking a remainder by zero.
    if (m_InterpolateTriangles && topology == kMeshTopologyTriangleStrip)
        for (uint32_t k = 2; k < indexCount && !stripHasTriangle; ++k)
            stripHasTriangle = !Degenerate(indices, k);

    for (size_t i = first; i < particles.size(); ++i)
    {
        LegacyParticle& p = particles[i];
        // Takes precedence over triangle interpolation when both flags are set.
        if (m_Systematic)
        {
            if (vertexCount == 0)
                continue;
            // The cursor outlives the call, so the next batch carries on where this one stopped.
            // It may therefore point past the end of a mesh that has since become smaller.
            if (m_VertexCursor < 0 || static_cast<uint32_t>(m_VertexCursor) >= vertexCount)
                m_VertexCursor = 0;
            const uint32_t v = static_cast<uint32_t>(m_VertexCursor);
            // With 4 vertices, cursor 3 emits at vertex 3 and wraps to 0.
            m_VertexCursor = v + 1 >= vertexCount ? 0 : static_cast<int>(v + 1);
            InitParticleEnergy(random, p, place.dt);
            InitParticleAt(p, place, positions[v], normalAt(v), hasNormals, 0.0F);
        }
        else if (m_InterpolateTriangles && (topology == kMeshTopologyTriangles || topology == kMeshTopologyTriangleStrip))
        {
            // A sub-mesh without a proper triangle leaves the particle zero-filled.
            const bool hasTriangle = topology == kMeshTopologyTriangles ? indexCount >= 3 : stripHasTriangle;
            if (!hasTriangle)
                continue;
            InitParticleEnergy(random, p, place.dt);
            uint32_t a = 0, b = 0, c = 0;
            if (topology == kMeshTopologyTriangles)
            {
                // Leftover indices are ignored: 7 indices make 2 triangles, and k = 1 reads
                // entries 3, 4 and 5.
                const uint32_t triangles = indexCount / 3;
                const uint32_t k = random.Next() % triangles;
                a = indices[3 * k];
                b = indices[3 * k + 1];
                c = indices[3 * k + 2];
            }
            else
            {
                uint32_t k = 0;
                bool found = false;
                // Each draw picks a last index from 2 up and walks forward to the next proper
                // triangle; reaching the end costs one draw. With 10 indices, k starts between 2
                // and 9. A triangle that follows a run of degenerate ones is picked more often.
                for (int draw = 0; draw < kStripDraws && !found; ++draw)
                    for (k = 2 + random.Next() % (indexCount - 2); k < indexCount; ++k)
                        if (!Degenerate(indices, k))
                        {
                            found = true;
                            break;
                        }
                // Happens when the proper triangles lie near the start and every draw landed
                // behind them. The scan has no bound of its own: it ends because stripHasTriangle
                // was checked above.
                if (!found)
                    for (k = 2; Degenerate(indices, k); ++k) {}
                // The winding, which alternates along a strip, does not matter here, since only
                // positions and vertex normals are blended.
                a = indices[k - 2];
                b = indices[k - 1];
                c = indices[k];
            }
            if (!inRange(a, b, c))
            {
                // The energy was already drawn, so the whole particle is cleared again to match
                // the other skipped ones.
                p = LegacyParticle{};
                continue;
            }
            float u = random.NextFloat();
            float w = random.NextFloat();
            // Folds the outer half of the unit square back onto the triangle, which keeps the
            // spread even. For example u = 0.7, w = 0.6 becomes 0.3 and 0.4, leaving 0.3 for the
            // third corner.
            if (u + w > 1.0F)
            {
                u = 1.0F - u;
                w = 1.0F - w;
            }
            const float rest = 1.0F - u - w;
            const Vector3f point = positions[a] * u + positions[b] * w + positions[c] * rest;
            // Blended normals are usually shorter than 1; InitParticleAt normalizes after
            // transforming.
            const Vector3f normal = normalAt(a) * u + normalAt(b) * w + normalAt(c) * rest;
            InitParticleAt(p, place, point, normal, hasNormals, 0.0F);
        }
        else if (!m_InterpolateTriangles && vertexCount > 0)
        {
            const uint32_t v = random.Next() % vertexCount;
            InitParticleEnergy(random, p, place.dt);
            InitParticleAt(p, place, positions[v], normalAt(v), hasNormals, 0.0F);
        }
        else
            continue;
        // Only placed particles get here. Skipped ones, including those of an interpolating
        // emitter whose topology is neither triangles nor a strip, would otherwise stretch the
        // bounds with a position that was never chosen.
        m_Info.Encapsulate(p.position);
    }
}
