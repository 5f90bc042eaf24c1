/*
 * Cuts convex hulls out of a tile's polygons and keeps the remainder as convex polygons on a
 * vertex grid. FillFromTile copies the tile in, ClipByHulls runs the polygons through one hull
 * after another, and WeldAndLink renumbers vertices and pairs up edges. For a touched polygon,
 * ClipLoopByHull finds the part inside the hull, TriangulateOutside covers the rest, and
 * MergeConvexPieces joins the triangles before AddPolygon stores them. TileFitsGrid has to pass
 * first, because hashing a vertex casts its grid steps to integers. WeldAndLink comes last, since
 * it leaves the hash chains out of date.
 */
#include "Runtime/Navigation/CarveMesh.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Navigation/PathFinding/NavMeshTypes.h"

namespace
{
// Must stay equal to the range of the mask in QuantisedBucket, 0 to 0xFFF.
const int kCarveBuckets = 4096;
const int kCarveChain = 65536;
// Ends a vertex chain or edge list and means "no polygon" in CarveEdge, so it can't be a real
// index: vertex and edge indices stop at 65534.
const uint16_t kCarveEnd = 0xFFFF;
// Tag i describes the loop edge that ends at point i. With this bit set, the low seven bits are a
// hull plane's index (plane 3 gives 0x83); without it, the tag is the source vertex at which the
// original edge ends.
const uint8_t kCarvePlaneTag = 0x80;
// How many grid steps from the tile centre a vertex may lie: its steps are
// taken as 32-bit integers, and points made from it by clipping and snapping
// stay well within them.
const float kCarveGridReach = 1073741824.0F;

// Twice the signed area of the triangle seen in the xz plane; y plays no part. Positive is the
// winding that counts as convex here: p (0,0,0), q (0,0,1), r (1,0,0) gives 1 * 1 - 0 * 0 = 1.
float CarveCross(const Vector3f& p, const Vector3f& q, const Vector3f& r)
{
    return (q.z - p.z) * (r.x - p.x) - (q.x - p.x) * (r.z - p.z);
}

float PlaneDistance(const Vector4f& plane, const Vector3f& p)
{
    return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w;
}

// Tests the full 3D normal for exactly zero length, so a thin or vertical triangle still passes as
// long as its area does not vanish.
bool IsDegenerate(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    const Vector3f u = b - a;
    const Vector3f v = c - a;
    const Vector3f n(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
    return n.x * n.x + n.y * n.y + n.z * n.z == 0.0F;
}

// Exact comparison is enough because grid positions are computed from whole steps: equal steps
// give equal floats.
bool SamePoint(const Vector3f& a, const Vector3f& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

struct CarveEdge
{
    // An undirected edge, low < high. first is the polygon that runs it from low to high, second
    // the one that runs it back, and firstEdge and secondEdge are the edge's slots in those two
    // polygons.
    uint16_t low, high, first, second, firstEdge, secondEdge;
};
} // namespace

bool TryMergeCarvePieces(const CarvePiece& a, const CarvePiece& b, CarvePiece& merged)
{
    const int na = a.count;
    const int nb = b.count;
    // The shared edge's two vertices are counted in both pieces, hence the - 2: two quads give 4 +
    // 4 - 2 = 6 and fit, a pentagon and a quad give 7 and do not.
    if (na < 3 || nb < 3 || na + nb - 2 > 6)
        return false;
    int ea = -1, eb = -1;
    // Pieces with the same winding run a shared edge in opposite directions, so a's edge i to i +
    // 1 is compared with b's edge j + 1 to j.
    for (int i = 0; i < na && ea < 0; ++i)
        for (int j = 0; j < nb; ++j)
            if (SamePoint(a.points[i], b.points[(j + 1) % nb]) && SamePoint(a.points[(i + 1) % na], b.points[j]))
            {
                ea = i;
                eb = j;
                break;
            }
    if (ea < 0)
        return false;
    const Vector3f& aPrev = a.points[(ea + na - 1) % na];
    const Vector3f& aAt = a.points[ea];
    const Vector3f& aNext = a.points[(ea + 1) % na];
    const Vector3f& aNext2 = a.points[(ea + 2) % na];
    const Vector3f& bNext2 = b.points[(eb + 2) % nb];
    const Vector3f& bPrev = b.points[(eb + nb - 1) % nb];
    // Only the corners at the two ends of the shared edge change their neighbours, so they are
    // tested before anything is built. The negated form also refuses a result that is not a
    // number.
    if (!(CarveCross(aPrev, aAt, bNext2) > 0.0F) || !(CarveCross(aNext, aNext2, bPrev) > 0.0F))
        return false;
    CarvePiece out;
    // Starts at the far end of the shared edge and stops before a.points[ea]. That point then
    // comes in as the first one taken from b, so each shared vertex appears once.
    for (int k = 1; k < na; ++k)
        out.points[out.count++] = a.points[(ea + k) % na];
    for (int k = 1; k < nb; ++k)
        out.points[out.count++] = b.points[(eb + k) % nb];
    for (int k = 0; k < out.count; ++k)
    {
        const Vector3f& p = out.points[(k + out.count - 1) % out.count];
        const Vector3f& q = out.points[k];
        const Vector3f& r = out.points[(k + 1) % out.count];
        // Stricter than the test above and applied to every corner: nearly straight corners, with
        // twice the area at 0.01 or less, block the merge as well.
        if (!(CarveCross(p, q, r) > 0.01F))
            return false;
    }
    merged = out;
    return true;
}

void MergeConvexPieces(DynamicArray<CarvePiece>& pieces)
{
    for (size_t i = 0; i < pieces.Size(); ++i)
    {
        CarvePiece current = pieces[i];
        // Going down means Erase shifts only entries that were already tried. A piece refused
        // early is not tried again after current has grown, so the result depends on the order of
        // the list.
        for (size_t j = pieces.Size() - 1; j > i; --j)
        {
            CarvePiece merged;
            if (TryMergeCarvePieces(current, pieces[j], merged))
            {
                current = merged;
                pieces.Erase(pieces.begin() + j, pieces.begin() + j + 1);
            }
        }
        pieces[i] = current;
    }
}

CarveMesh::CarveMesh(float cellSize)
    : m_Polygons(kMemDynamicArray),
      m_Vertices(kMemDynamicArray),
      m_SourceIndices(kMemDynamicArray),
      m_BucketHeads(kMemTempAlloc),
      m_VertexChain(kMemTempAlloc)
{
    // A cell size of 0.15 gives an inverse of about 6.67, n = 6 and a quantum of 1/6. A cell size
    // of 2 gives 0.5, n = 0 and a quantum of 0.
    const float inverse = cellSize > 0.0F ? 1.0F / cellSize : 0.0F;
    // The bound is the largest float below 2^31. Casting anything greater, or infinity from a tiny
    // cell size, to int32_t would be undefined.
    const int32_t n = inverse < 2147483520.0F ? static_cast<int32_t>(inverse) : 0;
    m_Quantum = n > 0 ? 1.0F / static_cast<float>(n) : 0.0F;
    m_BucketHeads.ResizeInitialized(kCarveBuckets, kCarveEnd);
    // Sized for every 16-bit index up front, so AppendVertex can write its entry without growing
    // the chain.
    m_VertexChain.ResizeInitialized(kCarveChain, kCarveEnd);
}

// Rounds to the nearest grid step, halves upwards: with a quantum of 0.25, 0.3 becomes floor(1.2 +
// 0.5) = 1 step, or 0.25. Divides by the quantum, so the mesh must be usable.
Vector3f CarveMesh::Snap(const Vector3f& point) const
{
    return Vector3f(m_Quantum * std::floor(point.x / m_Quantum + 0.5F), m_Quantum * std::floor(point.y / m_Quantum + 0.5F),
                    m_Quantum * std::floor(point.z / m_Quantum + 0.5F));
}

// Gives both the snapped position and its hash bucket. The casts are defined only for steps that
// fit 32 bits, which is what TileFitsGrid establishes for a tile's own vertices.
int CarveMesh::QuantisedBucket(const Vector3f& point, Vector3f& position) const
{
    const int32_t qx = static_cast<int32_t>(std::floor(point.x / m_Quantum + 0.5F));
    const int32_t qy = static_cast<int32_t>(std::floor(point.y / m_Quantum + 0.5F));
    const int32_t qz = static_cast<int32_t>(std::floor(point.z / m_Quantum + 0.5F));
    position = Vector3f(m_Quantum * static_cast<float>(qx), m_Quantum * static_cast<float>(qy),
                        m_Quantum * static_cast<float>(qz));
    // Unsigned arithmetic, so that the products may wrap; negative steps convert to unsigned in a
    // defined way too.
    const uint32_t hash = static_cast<uint32_t>(qx) * 0x8DA6B343u + static_cast<uint32_t>(qy) * 0xD8163841u +
                          static_cast<uint32_t>(qz) * 0xCB1AB31Fu;
    return static_cast<int>(hash & 0xFFFu);
}

// Stores the snapped point without looking for an equal one, so each successful call yields the
// next index in sequence.
int CarveMesh::AppendVertex(const Vector3f& point)
{
    Vector3f position;
    const int bucket = QuantisedBucket(point, position);
    const size_t index = m_Vertices.Size();
    // On overflow the returned 0 is only a placeholder that keeps indexing valid; the flag is what
    // tells the caller.
    if (index >= kCarveEnd)
    {
        m_Overflowed = true;
        return 0;
    }
    // The new vertex becomes the head of its bucket, so among vertices at one position AddVertex
    // finds the one added last.
    m_VertexChain[index] = m_BucketHeads[static_cast<size_t>(bucket)];
    m_BucketHeads[static_cast<size_t>(bucket)] = static_cast<uint16_t>(index);
    m_Vertices.PushBack(position);
    return static_cast<int>(index);
}

int CarveMesh::AddVertex(const Vector3f& point)
{
    Vector3f position;
    const int bucket = QuantisedBucket(point, position);
    for (uint16_t i = m_BucketHeads[static_cast<size_t>(bucket)]; i != kCarveEnd; i = m_VertexChain[i])
        if (SamePoint(m_Vertices[i], position))
            return i;
    return AppendVertex(point);
}

// The count must not exceed 6, the size of the vertex array; merged pieces keep to that.
// Neighbours start at zero, meaning none, until BuildNeighbours.
void CarveMesh::AddPolygon(const Vector3f* points, int count, int32_t sourceIndex, uint8_t carved)
{
    CarvePolygon polygon = {};
    polygon.vertexCount = static_cast<uint8_t>(count);
    polygon.carved = carved;
    for (int i = 0; i < count; ++i)
        polygon.vertices[i] = static_cast<uint16_t>(AddVertex(points[i]));
    m_Polygons.PushBack(polygon);
    // m_SourceIndices runs parallel to m_Polygons, so every push, move or erase has to be done on
    // both.
    m_SourceIndices.PushBack(sourceIndex);
}

bool CarveMesh::TileFitsGrid(const dtMeshTile* tile, const Vector3f& centre) const
{
    if (tile == nullptr || tile->header == nullptr || !IsUsable())
        return false;
    for (int i = 0; i < tile->header->vertexCount * 3; ++i)
    {
        // The vertices are a flat x, y, z list, so i % 3 picks the axis: i = 7 is the y of vertex
        // 2.
        const float offset = tile->vertices[i] - centre.GetPtr()[i % 3];
        // Written so that a coordinate that is not a number fails too.
        if (!(std::fabs(offset / m_Quantum) < kCarveGridReach))
            return false;
    }
    return true;
}

bool CarveMesh::FillFromTile(const dtMeshTile* tile, const Vector3f& centre)
{
    if (tile == nullptr || tile->header == nullptr)
        return false;
    const dtTileHeader& header = *tile->header;
    m_Polygons.Reserve(static_cast<size_t>(header.polygonCount));
    m_SourceIndices.Reserve(static_cast<size_t>(header.polygonCount));
    m_Vertices.Reserve(static_cast<size_t>(header.vertexCount));
    for (int i = 0; i < header.vertexCount; ++i)
    {
        const float* v = &tile->vertices[3 * i];
        // Appended rather than welded, so vertex i keeps index i and the tile's polygon indices
        // can be copied unchanged below.
        AppendVertex(Vector3f(v[0] - centre.x, v[1] - centre.y, v[2] - centre.z));
    }
    for (int i = 0; i < header.polygonCount; ++i)
    {
        const dtPolygon& source = tile->polygons[i];
        // Values from 64 up have at least one of the top two bits set; such polygons are left out
        // of the carving.
        if (source.layerAndType >= 64)
            continue;
        CarvePolygon polygon = {};
        polygon.vertexCount = source.vertexCount;
        for (int k = 0; k < source.vertexCount && k < 6; ++k)
            polygon.vertices[k] = source.vertices[k];
        m_Polygons.PushBack(polygon);
        // Records the index in the tile, which differs from the position in m_Polygons once a
        // polygon has been skipped.
        m_SourceIndices.PushBack(i);
    }
    return true;
}

// Walks the loop edge by edge, keeps points on or behind the plane and inserts a point where an
// edge crosses it. Distances of -2, -2, 2, 2 leave four points: the crossing on the edge from
// point 3 to point 0, points 0 and 1, and the crossing on the edge from 1 to 2.
int CarveMesh::ClipLoopByPlane(DynamicArray<Vector3f>& loop, DynamicArray<uint8_t>& tags, const Vector4f& plane,
                               int planeIndex) const
{
    const size_t n = loop.Size();
    float distances[64];
    if (n == 0 || n > 64)
        return 1;
    float smallest = kDtLargestFloat, largest = -kDtLargestFloat;
    for (size_t i = 0; i < n; ++i)
    {
        float d = PlaneDistance(plane, loop[i]);
        // Points closer than a quantum count as lying on the plane, which avoids slivers thinner
        // than the grid can hold.
        if (std::fabs(d) < m_Quantum)
            d = 0.0F;
        distances[i] = d;
        smallest = std::min(smallest, d);
        largest = std::max(largest, d);
    }
    if (largest < 0.0F)
        return -1;
    if (smallest > 0.0F)
        return 1;
    // Neither test above returned, so the single point lies on the plane and is kept.
    if (n == 1)
        return -1;
    DynamicArray<Vector3f> outLoop(kMemTempAlloc);
    DynamicArray<uint8_t> outTags(kMemTempAlloc);
    outLoop.Reserve(n + 1);
    outTags.Reserve(n + 1);
    const uint8_t planeTag = static_cast<uint8_t>(kCarvePlaneTag | planeIndex);
    for (size_t i = 0; i < n; ++i)
    {
        const size_t previous = i == 0 ? n - 1 : i - 1;
        const float b = distances[previous];
        const float g = distances[i];
        if ((b > 0.0F && g < 0.0F) || (b < 0.0F && g > 0.0F))
        {
            // The signs differ, so the divisor is not zero: b = 3 and g = -1 give t = 3 / 4, three
            // quarters of the way from p to q.
            const float t = b / (b - g);
            const Vector3f& p = loop[previous];
            const Vector3f& q = loop[i];
            outLoop.PushBack(p + (q - p) * t);
            // Coming back from outside, the edge that ends here runs along the plane. Going out,
            // it is the remainder of the edge to point i and keeps that edge's tag.
            outTags.PushBack(b > 0.0F ? planeTag : tags[i]);
        }
        if (g <= 0.0F)
        {
            outLoop.PushBack(loop[i]);
            // Here the loop comes back exactly at an existing point, so no crossing was inserted
            // and this point has to carry the plane's tag.
            outTags.PushBack(b > 0.0F && g == 0.0F ? planeTag : tags[i]);
        }
    }
    loop.Swap(outLoop);
    tags.Swap(outTags);
    return 0;
}

void CarveMesh::ClipLoopByHull(DynamicArray<Vector3f>& loop, DynamicArray<uint8_t>& tags, const CarveHull& hull) const
{
    tags.Clear();
    for (size_t i = 0; i < loop.Size(); ++i)
        tags.PushBack(static_cast<uint8_t>(i));
    // The limit keeps the plane index within the seven bits below kCarvePlaneTag.
    for (size_t k = 0; k < hull.Size() && k < 127; ++k)
    {
        // One plane with the whole loop in front of it is enough to separate polygon and hull. The
        // emptied loop is how ClipByHulls sees that the polygon was not touched.
        if (ClipLoopByPlane(loop, tags, hull[k], static_cast<int>(k)) == 1)
        {
            loop.Clear();
            tags.Clear();
            return;
        }
    }
}

bool CarveMesh::AddTriangle(const Vector3f& a, const Vector3f& b, const Vector3f& c, bool snapA, bool snapB,
                            DynamicArray<CarvePiece>& triangles) const
{
    if (IsDegenerate(a, b, c))
        return false;
    const Vector3f sa = snapA ? Snap(a) : a;
    const Vector3f sb = snapB ? Snap(b) : b;
    // Tested again because snapping can pull the corners of a thin triangle onto one line. c is
    // used as it is: callers pass a polygon vertex, which is already on the grid.
    if (IsDegenerate(sa, sb, c))
        return false;
    CarvePiece piece;
    piece.points[0] = sa;
    piece.points[1] = sb;
    piece.points[2] = c;
    piece.count = 3;
    triangles.PushBack(piece);
    return true;
}

// First each loop edge lying on a hull plane gets a triangle to a source vertex beyond that plane,
// then the gaps are fanned from the loop's points. A square cut in half leaves one plane edge: its
// first triangle goes to one outer corner, and a second, fanned from an end of that edge, takes in
// the other corner.
void CarveMesh::TriangulateOutside(const Vector3f* polygon, int m, const DynamicArray<Vector3f>& inside,
                                   const DynamicArray<uint8_t>& tags, const CarveHull& hull,
                                   DynamicArray<CarvePiece>& triangles) const
{
    const int n = static_cast<int>(inside.Size());
    uint8_t marks[6] = {};
    for (int i = 0; i < n; ++i)
        if (tags[static_cast<size_t>(i)] < kCarvePlaneTag && tags[static_cast<size_t>(i)] < m)
            marks[tags[static_cast<size_t>(i)]] = 1;
    if (n == 1)
    {
        for (int j = 0; j < m; ++j)
            if (marks[j] == 0)
                AddTriangle(inside[0], polygon[j], polygon[(j + 1) % m], true, false, triangles);
        return;
    }
    int A[64], B[64];
    for (int i = 0; i < n; ++i)
        A[i] = B[i] = -1;
    for (int i = 0; i < n; ++i)
    {
        const int g = i == 0 ? n - 1 : i - 1;
        const uint8_t tag = tags[static_cast<size_t>(i)];
        if ((tag & kCarvePlaneTag) == 0 || static_cast<size_t>(tag & 0x7F) >= hull.Size())
            continue;
        const Vector4f& plane = hull[tag & 0x7F];
        int farthest = -1;
        float best = 0.0F;
        for (int j = 0; j < m; ++j)
        {
            const float d = PlaneDistance(plane, polygon[j]);
            // Takes the vertex farthest in front of the plane; on a tie the first one stays.
            if (d > 0.0F && (farthest < 0 || d > best))
            {
                farthest = j;
                best = d;
            }
        }
        if (farthest < 0)
            continue;
        // A[i] is the far vertex of the plane edge ending at inside point i, B[i] that of the
        // plane edge starting there; -1 means that edge is not on a plane.
        A[i] = farthest;
        B[g] = farthest;
        // (Q[i], Q[g], P[l]) with both inside points snapped.
        if (!IsDegenerate(inside[static_cast<size_t>(i)], inside[static_cast<size_t>(g)], polygon[farthest]))
        {
            const Vector3f a = Snap(inside[static_cast<size_t>(i)]);
            const Vector3f b = Snap(inside[static_cast<size_t>(g)]);
            if (!IsDegenerate(a, b, polygon[farthest]))
            {
                CarvePiece piece;
                // The loop runs this edge from g to i, so taking it backwards gives the outer
                // triangle the same winding as the polygon.
                piece.points[0] = a;
                piece.points[1] = b;
                piece.points[2] = polygon[farthest];
                piece.count = 3;
                triangles.PushBack(piece);
            }
        }
    }
    for (int j = 0; j < n; ++j)
    {
        const Vector3f& q = inside[static_cast<size_t>(j)];
        // When A and B are equal, the triangles of both plane edges already meet at that vertex
        // and leave no gap to fill.
        if (A[j] != -1 && A[j] != B[j])
        {
            int o = A[j];
            for (int guard = 0; guard < m; ++guard)
            {
                const int pos = (o + 1) % m;
                if (marks[pos] != 0)
                    break;
                if (!AddTriangle(q, polygon[o], polygon[pos], true, false, triangles))
                    break;
                // Marking the edge keeps the backward walk and the later inside points from
                // covering it a second time.
                marks[pos] = 1;
                o = pos;
                if (pos == B[j])
                    break;
            }
        }
        if (B[j] != -1 && B[j] != A[j])
        {
            // The same fan walked backwards from B[j]. It passes previous before pos, so the
            // winding stays the same.
            int pos = B[j];
            for (int guard = 0; guard < m; ++guard)
            {
                const int previous = pos == 0 ? m - 1 : pos - 1;
                if (marks[pos] != 0)
                    break;
                if (!AddTriangle(q, polygon[previous], polygon[pos], true, false, triangles))
                    break;
                marks[pos] = 1;
                pos = previous;
                if (previous == A[j])
                    break;
            }
        }
    }
}

bool CarveMesh::ClipByHulls(const DynamicArray<CarveHull>& hulls)
{
    bool changed = false;
    DynamicArray<Vector3f> loop(kMemTempAlloc);
    DynamicArray<uint8_t> tags(kMemTempAlloc);
    DynamicArray<CarvePiece> pieces(kMemTempAlloc);
    loop.Reserve(32);
    tags.Reserve(32);
    pieces.Reserve(12);
    for (size_t h = 0; h < hulls.Size() && !m_Overflowed; ++h)
    {
        const CarveHull& hull = hulls[h];
        // Fixed before the loop, so pieces appended for this hull are not tested against it again;
        // the next hull does see them.
        const size_t count = m_Polygons.Size();
        size_t removed = 0;
        for (size_t k = 0; k < count; ++k)
        {
            Vector3f points[6];
            // A copy, because the slot may be overwritten below and AddPolygon may move the array.
            const CarvePolygon polygon = m_Polygons[k];
            const int m = std::min<int>(polygon.vertexCount, 6);
            loop.Clear();
            for (int i = 0; i < m; ++i)
            {
                points[i] = m_Vertices[polygon.vertices[i]];
                loop.PushBack(points[i]);
            }
            ClipLoopByHull(loop, tags, hull);
            if (loop.Size() == 0)
                continue;
            const int32_t source = m_SourceIndices[k];
            pieces.Clear();
            TriangulateOutside(points, m, loop, tags, hull, pieces);
            MergeConvexPieces(pieces);
            if (k != removed)
            {
                // Slots below removed are dead. The kept polygon at the front moves into the freed
                // slot, so one Erase at the end suffices. If 1 and 3 of four polygons are touched,
                // 0 moves to slot 1 and then to slot 3, and the order left is 2, 0.
                m_Polygons[k] = m_Polygons[removed];
                m_SourceIndices[k] = m_SourceIndices[removed];
            }
            ++removed;
            for (size_t p = 0; p < pieces.Size(); ++p)
                AddPolygon(pieces[p].points, pieces[p].count, source, 1);
            // Set even when no pieces came out: a polygon wholly inside the hull simply
            // disappears.
            changed = true;
        }
        if (removed > 0)
        {
            m_Polygons.Erase(m_Polygons.begin(), m_Polygons.begin() + removed);
            m_SourceIndices.Erase(m_SourceIndices.begin(), m_SourceIndices.begin() + removed);
        }
    }
    return changed;
}

// Drops vertices that no polygon uses. The bucket heads and chains still hold the old indices, so
// no vertex may be added after this.
void CarveMesh::CompactVertices()
{
    DynamicArray<int32_t> remap(kMemTempAlloc);
    remap.ResizeInitialized(m_Vertices.Size(), -1);
    DynamicArray<Vector3f> compact(kMemDynamicArray);
    compact.Reserve(m_Vertices.Size());
    for (size_t j = 0; j < m_Polygons.Size(); ++j)
    {
        CarvePolygon& polygon = m_Polygons[j];
        for (int e = 0; e < polygon.vertexCount; ++e)
        {
            const uint16_t old = polygon.vertices[e];
            // New numbers follow first use: polygons (5, 2, 9) and (9, 2, 7) become (0, 1, 2) and
            // (2, 1, 3).
            if (remap[old] < 0)
            {
                remap[old] = static_cast<int32_t>(compact.Size());
                compact.PushBack(m_Vertices[old]);
            }
            polygon.vertices[e] = static_cast<uint16_t>(remap[old]);
        }
    }
    m_Vertices.Swap(compact);
}

// Relies on neighbouring polygons running their common edge in opposite directions. The first pass
// files the edges that go from a lower to a higher vertex under the lower one; the second looks up
// those that go the other way.
void CarveMesh::BuildNeighbours()
{
    const size_t vertexCount = m_Vertices.Size();
    DynamicArray<CarveEdge> edges(kMemTempAlloc);
    DynamicArray<uint16_t> firstEdge(kMemTempAlloc);
    DynamicArray<uint16_t> nextEdge(kMemTempAlloc);
    firstEdge.ResizeInitialized(vertexCount, kCarveEnd);
    // Six edges per polygon is the upper bound, so nextEdge never has to grow.
    nextEdge.ResizeInitialized(6 * m_Polygons.Size(), kCarveEnd);
    for (size_t j = 0; j < m_Polygons.Size(); ++j)
    {
        const CarvePolygon& polygon = m_Polygons[j];
        for (int e = 0; e < polygon.vertexCount; ++e)
        {
            const uint16_t a = polygon.vertices[e];
            const uint16_t b = polygon.vertices[(e + 1) % polygon.vertexCount];
            if (a >= b)
                continue;
            if (edges.Size() >= kCarveEnd)
            {
                m_Overflowed = true;
                return;
            }
            const uint16_t index = static_cast<uint16_t>(edges.Size());
            edges.PushBack(CarveEdge{a, b, static_cast<uint16_t>(j), kCarveEnd, static_cast<uint16_t>(e), kCarveEnd});
            nextEdge[index] = firstEdge[a];
            firstEdge[a] = index;
        }
    }
    for (size_t j = 0; j < m_Polygons.Size(); ++j)
    {
        const CarvePolygon& polygon = m_Polygons[j];
        for (int e = 0; e < polygon.vertexCount; ++e)
        {
            const uint16_t a = polygon.vertices[e];
            const uint16_t b = polygon.vertices[(e + 1) % polygon.vertexCount];
            if (a <= b)
                continue;
            for (uint16_t i = firstEdge[b]; i != kCarveEnd; i = nextEdge[i])
            {
                CarveEdge& edge = edges[i];
                if (edge.high == a && edge.low == b)
                {
                    // Of several polygons running back along one edge, the last is linked.
                    edge.second = static_cast<uint16_t>(j);
                    edge.secondEdge = static_cast<uint16_t>(e);
                    break;
                }
            }
        }
    }
    for (size_t i = 0; i < edges.Size(); ++i)
    {
        const CarveEdge& edge = edges[i];
        // An edge with no polygon on its other side keeps the zero it was created with.
        if (edge.second == kCarveEnd)
            continue;
        // Stored plus one because zero means none: polygons 0 and 1 sharing an edge store 2 and 1.
        m_Polygons[edge.first].neighbours[edge.firstEdge] = static_cast<uint16_t>(edge.second + 1);
        m_Polygons[edge.second].neighbours[edge.secondEdge] = static_cast<uint16_t>(edge.first + 1);
    }
}

// Call this after the last ClipByHulls, which moves polygons about and would make the neighbour
// indices stale.
void CarveMesh::WeldAndLink()
{
    CompactVertices();
    BuildNeighbours();
}
