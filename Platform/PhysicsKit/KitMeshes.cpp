/*
 * Turns mesh descriptions into cooked byte streams and reads such streams back into meshes that
 * own their arrays. The cooking functions check the caller's data, drop degenerate triangles or
 * reduce points to their hull, and write only after the checks have passed, so a refused
 * description adds nothing to the stream. The readers do not rely on that work: they test header,
 * counts, coordinates and indices again, because mesh construction takes addresses into the arrays
 * unchecked. Height fields use no stream and copy their samples straight from a description.
 * Cooking has to be started before a mesh is cooked, while reading does not ask for it.
 */
#include <algorithm>
#include <cstring>
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <LinearMath/btConvexHullComputer.h>
#include "Platform/PhysicsKit/KitInternal.h"

// Our cooked mesh format: magic, kind, vertex count, triangle count, then the
// vertices (3 floats each) and, for triangle meshes, three 32-bit indices per
// triangle, all little-endian as the machine stores them. Cloth meshes add
// their mesh flags after the counts.

namespace
{
// Four plain characters without a closing null, compared and stored as raw bytes; a string literal
// would need a fifth element.
const char kCookedMagic[4] = {'O', 'K', 'M', '1'};
// These numbers are written into the stream, so changing one makes streams already cooked
// unreadable.
enum : uint32_t { kCookedTriangleMesh = 1, kCookedConvexMesh = 2, kCookedClothMesh = 3 };
// Counts above these are refused before any reading.
constexpr uint32_t kMaxCookedVertices = 1U << 24;
// At the limit of 16777216, three 4-byte indices per triangle take 201326592 bytes, as do three
// floats per vertex, so the 32-bit byte sizes computed from the counts cannot overflow.
constexpr uint32_t kMaxCookedTriangles = 1U << 24;

void StoreU32(PhysicsKitStream& stream, uint32_t v) { stream.StoreBuffer(&v, 4); }

void StoreHeader(PhysicsKitStream& stream, uint32_t kind, uint32_t vertexCount, uint32_t triangleCount)
{
    stream.StoreBuffer(kCookedMagic, 4);
    StoreU32(stream, kind);
    StoreU32(stream, vertexCount);
    StoreU32(stream, triangleCount);
}

// Must read the fields in the order StoreHeader writes them. On failure the counts may already be
// partly overwritten, so callers use them only after a true result.
bool ReadHeader(PhysicsKitStream& stream, uint32_t kind, uint32_t& vertexCount, uint32_t& triangleCount)
{
    char magic[4];
    uint32_t storedKind = 0;
    // The chain stops at the first failure, so storedKind is compared only once it has been
    // filled. A stream of another kind is refused here instead of being read with the wrong
    // layout.
    if (!stream.ReadBuffer(magic, 4) || std::memcmp(magic, kCookedMagic, 4) != 0 || !stream.ReadBuffer(&storedKind, 4) ||
        storedKind != kind || !stream.ReadBuffer(&vertexCount, 4) || !stream.ReadBuffer(&triangleCount, 4))
    {
        KIT_ERROR(kKitErrorInvalidParameter, "cooked mesh stream has no valid header");
        return false;
    }
    if (vertexCount > kMaxCookedVertices || triangleCount > kMaxCookedTriangles)
    {
        KIT_ERROR(kKitErrorInvalidParameter, "cooked mesh stream counts are too large");
        return false;
    }
    return true;
}

// Reads count elements in pieces, so that a count larger than the stream fails
// at the stream's end without a large allocation first.
template<class T>
bool ReadArray(PhysicsKitStream& stream, uint32_t count, std::vector<T>& out)
{
    constexpr uint32_t kChunk = 4096;
    out.clear();
    for (uint32_t done = 0; done < count;)
    {
        // A count of 10000 is read as 4096, 4096 and 1808 elements. If the second piece is
        // missing, only 8192 elements have been allocated, whatever the header promised.
        uint32_t n = count - done < kChunk ? count - done : kChunk;
        out.resize(done + n);
        if (!stream.ReadBuffer(out.data() + done, n * (uint32_t)sizeof(T)))
            return false;
        done += n;
    }
    return true;
}

bool AllFinite(const std::vector<Vector3f>& vertices)
{
    for (const Vector3f& v : vertices)
        if (!IsFinite(v))
            return false;
    return true;
}

// Repeated indices are caught without arithmetic; otherwise the area decides.
bool IsDegenerate(const std::vector<Vector3f>& v, uint32_t a, uint32_t b, uint32_t c)
{
    if (a == b || b == c || a == c)
        return true;
    btVector3 e0 = ToBt(v[b]) - ToBt(v[a]);
    btVector3 e1 = ToBt(v[c]) - ToBt(v[a]);
    // The cross product's length is twice the triangle's area, so its square against 1e-20 rejects
    // areas up to about 5e-11. Edges of 1e-6 at a right angle give a square of 1e-24 and are
    // dropped.
    return e0.cross(e1).length2() <= 1e-20F;
}

// Hull of the points: its vertices and outward planes; false without volume.
bool ComputeHull(const std::vector<Vector3f>& points, std::vector<Vector3f>& hullVertices, std::vector<btVector4>* planes)
{
    if (points.size() < 4)
        return false;
    btConvexHullComputer hull;
    // Bullet steps through the points by the stride in bytes, and the two zeros ask for no
    // shrinking, so the hull keeps its true size.
    hull.compute(&points[0].x, (int)sizeof(Vector3f), (int)points.size(), 0.0F, 0.0F);
    // The smallest closed solid is a tetrahedron with four vertices and four faces; anything less
    // encloses no volume.
    if (hull.vertices.size() < 4 || hull.faces.size() < 4)
        return false;
    hullVertices.clear();
    // The average of the hull's vertices lies inside it, which makes it a reference for telling
    // outward from inward normals.
    btVector3 centroid(0, 0, 0);
    for (int i = 0; i < hull.vertices.size(); ++i)
    {
        hullVertices.push_back(FromBt(hull.vertices[i]));
        centroid += hull.vertices[i];
    }
    centroid /= (btScalar)hull.vertices.size();
    if (planes == nullptr)
        return true;
    planes->clear();
    for (int f = 0; f < hull.faces.size(); ++f)
    {
        // Three successive corners are enough to fix the face's plane, even when the face has more
        // than three.
        const btConvexHullComputer::Edge* e = &hull.edges[hull.faces[f]];
        btVector3 a = hull.vertices[e->getSourceVertex()];
        e = e->getNextEdgeOfFace();
        btVector3 b = hull.vertices[e->getSourceVertex()];
        e = e->getNextEdgeOfFace();
        btVector3 c = hull.vertices[e->getSourceVertex()];
        btVector3 n = (b - a).cross(c - a);
        // Corners nearly in line give no usable normal, and normalizing one would divide by almost
        // zero.
        if (n.length2() <= 1e-24F)
            continue;
        n.normalize();
        btScalar d = n.dot(a);
        // A centroid on the positive side means the normal points inward. With the centroid at the
        // origin, n = (-1, 0, 0) and d = -1 give 0 + 1 > 0, so the plane becomes (1, 0, 0) with d
        // = 1. Points inside then satisfy n.dot(p) <= d, as RayPlanes expects.
        if (n.dot(centroid) - d > 0.0F)
        {
            n = -n;
            d = -d;
        }
        planes->push_back(btVector4(n.x(), n.y(), n.z(), d));
    }
    return planes->size() >= 4;
}
}

// Writes the vertices unchanged and the triangles that survive, always with 32-bit indices
// whatever width the description uses.
bool CookPhysicsKitTriangleMesh(const PhysicsKitTriangleMeshDesc& desc, PhysicsKitStream& stream)
{
    if (!KitCookingStarted())
    {
        KitReportCookingError("cooking has not been started", __FILE__, __LINE__);
        return false;
    }
    if (desc.vertexCount == 0 || desc.vertices == nullptr || desc.triangleCount == 0 || desc.indices == nullptr ||
        desc.vertexCount > kMaxCookedVertices || desc.triangleCount > kMaxCookedTriangles)
    {
        KitReportCookingError("triangle mesh has no vertices or no triangles", __FILE__, __LINE__);
        return false;
    }
    std::vector<Vector3f> vertices(desc.vertices, desc.vertices + desc.vertexCount);
    if (!AllFinite(vertices))
    {
        KitReportCookingError("triangle mesh vertex is not finite", __FILE__, __LINE__);
        return false;
    }
    std::vector<uint32_t> indices;
    indices.reserve((size_t)desc.triangleCount * 3);
    for (uint32_t t = 0; t < desc.triangleCount; ++t)
    {
        uint32_t i[3];
        for (int k = 0; k < 3; ++k)
            i[k] = desc.sixteenBitIndices ? static_cast<const uint16_t*>(desc.indices)[t * 3 + k]
                                          : static_cast<const uint32_t*>(desc.indices)[t * 3 + k];
        // This has to come before IsDegenerate, which uses the indices to look up vertices.
        if (i[0] >= desc.vertexCount || i[1] >= desc.vertexCount || i[2] >= desc.vertexCount)
        {
            KitReportCookingError("triangle mesh index is beyond its vertices", __FILE__, __LINE__);
            return false;
        }
        if (IsDegenerate(vertices, i[0], i[1], i[2]))
            continue;
        // Exchanging two corners reverses the winding, and with it the side the normal points to:
        // (4, 5, 6) becomes (4, 6, 5).
        if (desc.flipNormals)
            std::swap(i[1], i[2]);
        indices.insert(indices.end(), i, i + 3);
    }
    if (indices.empty())
    {
        KitReportCookingError("triangle mesh has only degenerate triangles", __FILE__, __LINE__);
        return false;
    }
    // The triangle count is that of the kept triangles. The vertex count stays the description's,
    // because vertices of dropped triangles are stored too and the remaining indices need no
    // renumbering.
    StoreHeader(stream, kCookedTriangleMesh, desc.vertexCount, (uint32_t)(indices.size() / 3));
    stream.StoreBuffer(vertices.data(), desc.vertexCount * (uint32_t)sizeof(Vector3f));
    stream.StoreBuffer(indices.data(), (uint32_t)(indices.size() * sizeof(uint32_t)));
    return true;
}

// Stores only the hull's vertices, so points inside the hull vanish and the order of the input is
// not kept. The planes are not stored; KitConvexMesh derives them when it is built.
bool CookPhysicsKitConvexMesh(const PhysicsKitConvexMeshDesc& desc, PhysicsKitStream& stream)
{
    if (!KitCookingStarted())
    {
        KitReportCookingError("cooking has not been started", __FILE__, __LINE__);
        return false;
    }
    if (desc.vertexCount == 0 || desc.vertices == nullptr || desc.vertexCount > kMaxCookedVertices)
    {
        KitReportCookingError("convex mesh has no vertices", __FILE__, __LINE__);
        return false;
    }
    std::vector<Vector3f> points(desc.vertices, desc.vertices + desc.vertexCount);
    std::vector<Vector3f> hull;
    // The finite test runs first so that the hull computation is not given NaN or infinite
    // coordinates.
    if (!AllFinite(points) || !ComputeHull(points, hull, nullptr))
    {
        KitReportCookingError("convex mesh has no volume", __FILE__, __LINE__);
        return false;
    }
    StoreHeader(stream, kCookedConvexMesh, (uint32_t)hull.size(), 0);
    stream.StoreBuffer(hull.data(), (uint32_t)(hull.size() * sizeof(Vector3f)));
    return true;
}

// Returns null after reporting an error when the stream is not a sound triangle mesh; otherwise
// the caller owns the result.
std::unique_ptr<KitTriangleMesh> KitReadTriangleMesh(PhysicsKitStream& stream)
{
    uint32_t vertexCount = 0, triangleCount = 0;
    if (!ReadHeader(stream, kCookedTriangleMesh, vertexCount, triangleCount))
        return nullptr;
    std::vector<Vector3f> vertices;
    std::vector<uint32_t> indices;
    if (vertexCount == 0 || triangleCount == 0 || !ReadArray(stream, vertexCount, vertices) ||
        !ReadArray(stream, triangleCount * 3, indices))
    {
        KIT_ERROR(kKitErrorInvalidParameter, "cooked triangle mesh is shorter than its counts");
        return nullptr;
    }
    if (!AllFinite(vertices))
    {
        KIT_ERROR(kKitErrorInvalidParameter, "cooked triangle mesh vertex is not finite");
        return nullptr;
    }
    // Bullet will follow these indices into the vertex array without a bounds check, so one bad
    // index refuses the whole mesh.
    for (uint32_t i : indices)
        if (i >= vertexCount)
        {
            KIT_ERROR(kKitErrorInvalidParameter, "cooked triangle mesh index is beyond its vertices");
            return nullptr;
        }
    return std::make_unique<KitTriangleMesh>(std::move(vertices), std::move(indices));
}

// A convex stream carries no triangles, so a triangle count other than zero marks it as damaged.
std::unique_ptr<KitConvexMesh> KitReadConvexMesh(PhysicsKitStream& stream)
{
    uint32_t vertexCount = 0, triangleCount = 0;
    if (!ReadHeader(stream, kCookedConvexMesh, vertexCount, triangleCount))
        return nullptr;
    std::vector<Vector3f> vertices;
    if (vertexCount < 4 || triangleCount != 0 || !ReadArray(stream, vertexCount, vertices) || !AllFinite(vertices))
    {
        KIT_ERROR(kKitErrorInvalidParameter, "cooked convex mesh is damaged");
        return nullptr;
    }
    std::vector<Vector3f> hull;
    // The hull is computed again, so a stream holding flat or interior points cannot produce a
    // mesh without volume or with needless vertices.
    if (!ComputeHull(vertices, hull, nullptr))
    {
        KIT_ERROR(kKitErrorInvalidParameter, "cooked convex mesh has no volume");
        return nullptr;
    }
    return std::make_unique<KitConvexMesh>(std::move(hull));
}

// Needs at least one vertex, since the address of the first is taken. The arrays are moved into
// the members before Bullet gets pointers to them.
KitTriangleMesh::KitTriangleMesh(std::vector<Vector3f> vertices, std::vector<uint32_t> indices)
    : m_Vertices(std::move(vertices)), m_Indices(std::move(indices))
{
    // Bullet keeps these pointers rather than copying the arrays, so m_Vertices and m_Indices must
    // not be resized while the interface is in use.
    m_Interface = std::make_unique<btTriangleIndexVertexArray>(
        (int)(m_Indices.size() / 3), reinterpret_cast<int*>(m_Indices.data()), (int)(3 * sizeof(uint32_t)),
        (int)m_Vertices.size(), &m_Vertices[0].x, (int)sizeof(Vector3f));
    // The two flags ask for quantized bounds in the tree and for the tree to be built at once.
    m_BvhOwner = std::make_unique<btBvhTriangleMeshShape>(m_Interface.get(), true, true);
}

KitTriangleMesh::~KitTriangleMesh() = default;

// Builds the edge data on the first call and returns the same map afterwards. The mesh keeps
// ownership, and the shape refers to the map too once it is generated.
btTriangleInfoMap* KitTriangleMesh::GetInternalEdgeInfo()
{
    if (!m_InternalEdges)
    {
        m_InternalEdges = std::make_unique<btTriangleInfoMap>();
        btGenerateInternalEdgeInfo(m_BvhOwner.get(), m_InternalEdges.get());
    }
    return m_InternalEdges.get();
}

KitConvexMesh::KitConvexMesh(std::vector<Vector3f> hull) : m_Vertices(std::move(hull))
{
    std::vector<Vector3f> unused;
    // Only the planes are wanted here: m_Vertices stays as passed in, and the recomputed vertices
    // are thrown away.
    ComputeHull(m_Vertices, unused, &m_Planes);
}

KitHeightField::KitHeightField(const PhysicsKitHeightFieldDesc& desc) : m_Rows(desc.rows), m_Columns(desc.columns)
{
    LoadSamples(desc);
}

// An invalid description leaves the old samples in place and returns false.
bool KitHeightField::LoadFromDesc(const PhysicsKitHeightFieldDesc& desc)
{
    if (!desc.IsValid())
        return false;
    LoadSamples(desc);
    // Shapes using this field are told after the arrays have been replaced, so that they reload
    // from the new samples.
    for (KitShape* shape : m_Shapes)
        shape->ReloadHeightField();
    return true;
}

// Needs at least one sample, because the height range starts from the first one.
void KitHeightField::LoadSamples(const PhysicsKitHeightFieldDesc& desc)
{
    m_Rows = desc.rows;
    m_Columns = desc.columns;
    size_t count = (size_t)m_Rows * m_Columns;
    m_Heights.resize(count);
    m_Materials0.resize(count);
    m_Materials1.resize(count);
    m_Tessellation.resize(count);
    m_MinHeight = m_MaxHeight = desc.samples[0].height;
    for (uint32_t r = 0; r < m_Rows; ++r)
        for (uint32_t c = 0; c < m_Columns; ++c)
        {
            const PhysicsKitHeightFieldSample& s = desc.samples[(size_t)r * m_Columns + c];
            // The description stores row after row, while the members store column after column.
            // With 2 rows and 3 columns, the sample at row 1, column 0 moves from index 3 to index
            // 1.
            size_t i = (size_t)c * m_Rows + r;
            m_Heights[i] = s.height;
            // Only the low seven bits are kept as the material index.
            m_Materials0[i] = s.materialIndex0 & 0x7F;
            m_Materials1[i] = s.materialIndex1 & 0x7F;
            m_Tessellation[i] = s.tessellationFlag ? 1 : 0;
            m_MinHeight = std::min(m_MinHeight, s.height);
            m_MaxHeight = std::max(m_MaxHeight, s.height);
        }
}

bool CookPhysicsKitClothMesh(const PhysicsKitClothMeshDesc& desc, PhysicsKitStream& stream)
{
    if (!KitCookingStarted())
    {
        KitReportCookingError("cooking has not been started", __FILE__, __LINE__);
        return false;
    }
    if (desc.numVertices == 0 || desc.points == nullptr || desc.numTriangles == 0 || desc.triangles == nullptr ||
        desc.numVertices > kMaxCookedVertices || desc.numTriangles > kMaxCookedTriangles || desc.pointStrideBytes < 12)
    {
        KitReportCookingError("cloth mesh has no vertices or no triangles", __FILE__, __LINE__);
        return false;
    }
    const bool sixteen = (desc.flags & kKitClothMesh16BitIndices) != 0;
    // A triangle takes three indices, so 6 bytes at 16 bits or 12 at 32 bits; a smaller stride
    // would make neighbouring triangles overlap.
    if (desc.triangleStrideBytes < (sixteen ? 6U : 12U))
    {
        KitReportCookingError("cloth mesh triangle stride is too small", __FILE__, __LINE__);
        return false;
    }
    if (sixteen && desc.numVertices > 0xFFFF)
    {
        KitReportCookingError("cloth mesh has too many vertices for 16-bit indices", __FILE__, __LINE__);
        return false;
    }
    std::vector<Vector3f> vertices(desc.numVertices);
    // Points may sit inside larger records: with a stride of 32, point 3 starts at byte 96.
    // Copying bytes avoids any demand on the alignment of the caller's data.
    for (uint32_t i = 0; i < desc.numVertices; ++i)
        std::memcpy(&vertices[i], static_cast<const uint8_t*>(desc.points) + (size_t)i * desc.pointStrideBytes, sizeof(Vector3f));
    if (!AllFinite(vertices))
    {
        KitReportCookingError("cloth mesh vertex is not finite", __FILE__, __LINE__);
        return false;
    }
    std::vector<uint32_t> indices;
    indices.reserve((size_t)desc.numTriangles * 3);
    for (uint32_t t = 0; t < desc.numTriangles; ++t)
    {
        const uint8_t* at = static_cast<const uint8_t*>(desc.triangles) + (size_t)t * desc.triangleStrideBytes;
        uint32_t i[3];
        for (int k = 0; k < 3; ++k)
        {
            if (sixteen)
            {
                uint16_t v;
                std::memcpy(&v, at + k * 2, 2);
                i[k] = v;
            }
            else
                std::memcpy(&i[k], at + k * 4, 4);
        }
        if (i[0] >= desc.numVertices || i[1] >= desc.numVertices || i[2] >= desc.numVertices)
        {
            KitReportCookingError("cloth mesh index is beyond its vertices", __FILE__, __LINE__);
            return false;
        }
        if (IsDegenerate(vertices, i[0], i[1], i[2]))
            continue;
        indices.insert(indices.end(), i, i + 3);
    }
    if (indices.empty())
    {
        KitReportCookingError("cloth mesh has only degenerate triangles", __FILE__, __LINE__);
        return false;
    }
    StoreHeader(stream, kCookedClothMesh, desc.numVertices, (uint32_t)(indices.size() / 3));
    // The flags go in unchanged, including the 16-bit one, although the indices that follow are 32
    // bits wide. KitReadClothMesh therefore takes only the tearable flag from them.
    StoreU32(stream, desc.flags);
    stream.StoreBuffer(vertices.data(), desc.numVertices * (uint32_t)sizeof(Vector3f));
    stream.StoreBuffer(indices.data(), (uint32_t)(indices.size() * sizeof(uint32_t)));
    return true;
}

std::unique_ptr<KitClothMesh> KitReadClothMesh(PhysicsKitStream& stream)
{
    uint32_t vertexCount = 0, triangleCount = 0, flags = 0;
    if (!ReadHeader(stream, kCookedClothMesh, vertexCount, triangleCount))
        return nullptr;
    std::vector<Vector3f> vertices;
    std::vector<uint32_t> indices;
    // Evaluation from left to right is what reads the stream in its stored order: flags, vertices,
    // indices. At most 65535 vertices are accepted, so the indices of a cloth that loads fit 16
    // bits.
    if (vertexCount == 0 || vertexCount > 0xFFFF || triangleCount == 0 || !stream.ReadBuffer(&flags, 4) ||
        !ReadArray(stream, vertexCount, vertices) || !ReadArray(stream, triangleCount * 3, indices))
    {
        KIT_ERROR(kKitErrorInvalidParameter, "cooked cloth mesh is damaged");
        return nullptr;
    }
    if (!AllFinite(vertices) || std::any_of(indices.begin(), indices.end(), [&](uint32_t i) { return i >= vertexCount; }))
    {
        KIT_ERROR(kKitErrorInvalidParameter, "cooked cloth mesh is damaged");
        return nullptr;
    }
    return std::make_unique<KitClothMesh>(std::move(vertices), std::move(indices), (flags & kKitClothMeshTearable) != 0);
}
