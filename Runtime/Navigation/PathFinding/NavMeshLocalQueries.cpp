// Queries that follow the surface near an agent: corner points of a polygon
// path, sliding towards a target, rays along the surface (recording the
// polygons crossed, or adding up their cost), a polygon's wall and portal
// segments, and the non-overlapping polygons around a point. None allocates:
// fixed stack arrays and the 64-node small pool.
#include <cmath>
#include "Runtime/Navigation/PathFinding/NavGeometry.h"
#include "Runtime/Navigation/PathFinding/NavMeshQuery.h"

namespace
{
// A squared distance: points closer than about 0.00006 count as the same.
const float kLocalEqualSq = 3.7252903e-9F;
const int kLocalQueueSize = 48;
const int kLocalMaxEdgeNeighbours = 8;
// Link intervals kept per border edge in collectPolyWallSegments; its array has two more places
// for the end markers.
const int kLocalMaxIntervals = 16;

// Twice the signed area of the triangle in the xz plane, with height ignored. The sign tells on
// which side of the line a-b the point c lies: with a at the origin and b at z = 1, a c at x = 1
// gives +1. Zero means that the three are in line.
float LocalArea2D(const float* a, const float* b, const float* c)
{
    return (c[0] - a[0]) * (b[2] - a[2]) - (b[0] - a[0]) * (c[2] - a[2]);
}

bool LocalSamePoint(const float* a, const float* b)
{
    return dtDistanceSq3D(a, b) < kLocalEqualSq;
}

// Copies the corners into one packed array for the geometry helpers. The buffer must hold three
// floats per vertex, hence the kDtMaxPolygonVertices * 3 arrays of the callers.
int LocalVertices(const dtMeshTile* tile, const dtPolygon* polygon, float* out)
{
    for (int i = 0; i < polygon->vertexCount; ++i)
        dtCopy3(&out[i * 3], &tile->vertices[polygon->vertices[i] * 3]);
    return polygon->vertexCount;
}

// A reference that does not resolve counts as not passing, so callers can hand over link targets
// unchecked.
bool LocalPassesMask(const dtNavMesh& mesh, dtPolyId ref, const dtQueryFilter& filter)
{
    const dtMeshTile* tile = nullptr;
    const dtPolygon* polygon = nullptr;
    return !dtFailed(mesh.resolvePolyRef(ref, &tile, &polygon)) && (polygon->layerMask & filter.layerMask) != 0;
}

// The corner list of a straight path.
class StraightPathWriter
{
public:
    // The flag and reference arrays may be null and are then skipped; the point array is required.
    StraightPathWriter(float* points, uint8_t* flags, dtPolyId* refs, int maxPoints)
        : m_Points(points), m_Flags(flags), m_Refs(refs), m_Max(maxPoints)
    {
    }

    // Does not check for room. Callers must know that a place is free, either from an earlier
    // append that returned false or from the count.
    void store(const float* point, uint8_t flag, dtPolyId ref)
    {
        dtCopy3(&m_Points[m_Count * 3], point);
        if (m_Flags != nullptr)
            m_Flags[m_Count] = flag;
        if (m_Refs != nullptr)
            m_Refs[m_Count] = ref;
        m_Count++;
    }

    // True when the path is complete (an end point, or no more room).
    bool append(const float* point, uint8_t flag, dtPolyId ref)
    {
        // A corner equal to the last one takes no new place: the stored position stays, while flag
        // and polygon are replaced by the newer ones.
        if (m_Count > 0 && LocalSamePoint(&m_Points[(m_Count - 1) * 3], point))
        {
            if (m_Flags != nullptr)
                m_Flags[m_Count - 1] = flag;
            if (m_Refs != nullptr)
                m_Refs[m_Count - 1] = ref;
        }
        else
        {
            store(point, flag, ref);
        }
        return flag == kDtStraightPathEnd || m_Count >= m_Max;
    }

    void finishWithEnd(const float* end)
    {
        // An end that equals the last corner is merged into it, which works even in a full list.
        // Otherwise it needs a free place and is dropped when there is none.
        if (m_Count > 0 && LocalSamePoint(&m_Points[(m_Count - 1) * 3], end))
        {
            dtCopy3(&m_Points[(m_Count - 1) * 3], end);
            if (m_Flags != nullptr)
                m_Flags[m_Count - 1] = kDtStraightPathEnd;
            if (m_Refs != nullptr)
                m_Refs[m_Count - 1] = 0;
        }
        else if (m_Count < m_Max)
        {
            store(end, kDtStraightPathEnd, 0);
        }
    }

    // The detail bit is set as soon as the list is full, so a path of three corners in a buffer of
    // three reports it too.
    dtResult success() const { return kDtSuccess | (m_Count >= m_Max ? kDtBufferTooSmall : 0u); }
    int count() const { return m_Count; }

private:
    float* m_Points;
    uint8_t* m_Flags;
    dtPolyId* m_Refs;
    int m_Max;
    int m_Count = 0;
};

// A zero reference means that no polygon follows, which is the case just for the final target.
uint8_t StraightCornerFlag(dtPolyId ref, uint8_t type)
{
    if (ref == 0)
        return kDtStraightPathEnd;
    return type == kDtConnectionPolygon ? kDtStraightPathOffMesh : 0;
}

// A breadth-first queue of at most 48 waiting nodes.
class LocalQueue
{
public:
    // Both counters only grow and are reduced modulo 48 on access. Their difference is the number
    // waiting, so a full queue and an empty one are not confused.
    bool empty() const { return m_Head == m_Tail; }
    int waiting() const { return m_Tail - m_Head; }
    // Overwrites the oldest waiting node if the queue is full, so callers compare waiting() with
    // the limit first.
    void push(dtSearchNode* node)
    {
        m_Nodes[m_Tail % kLocalQueueSize] = node;
        m_Tail++;
    }
    // Must not be called on an empty queue; the walks test empty() before it.
    dtSearchNode* pop()
    {
        dtSearchNode* node = m_Nodes[m_Head % kLocalQueueSize];
        m_Head++;
        return node;
    }

private:
    dtSearchNode* m_Nodes[kLocalQueueSize];
    int m_Head = 0;
    int m_Tail = 0;
};

// A breadth-first walk starts with the pool cleared and the start closed and queued.
void LocalBeginWalk(dtSearchNodePool& pool, dtPolyId startRef, LocalQueue& queue)
{
    // Clearing drops the nodes of the previous walk, so node pointers and parent links do not
    // outlive it. The start gets the closed flag without a parent index, which ends the chain that
    // parentOf follows.
    pool.clear();
    dtSearchNode* start = pool.getNode(startRef);
    start->word = kDtNodeClosed;
    queue.push(start);
}

// The edge turned by a quarter in the xz plane and scaled to length one: an edge along +x gives
// (0, 0, -1). An edge without horizontal length gives a zero vector instead of a division by zero.
void LocalEdgeNormal(const float* va, const float* vb, float* out)
{
    const float ex = vb[0] - va[0], ez = vb[2] - va[2];
    const float length = std::sqrt(ex * ex + ez * ez);
    out[0] = length > 0.0F ? ez / length : 0.0F;
    out[1] = 0.0F;
    out[2] = length > 0.0F ? -ex / length : 0.0F;
}
} // namespace

// Pulls a string through the portals of the polygon path. The funnel from the apex narrows portal
// by portal; when one side crosses the other, that other side's point becomes a corner and the
// scan restarts there. The count is kept up to date along the way, so it is right at the early
// returns too.
dtResult dtNavMeshQuery::buildStraightPath(const float* startPos, const float* endPos, const dtPolyId* path,
                                           int pathSize, float* outPoints, uint8_t* outFlags, dtPolyId* outRefs,
                                           int* outCount, int maxPoints) const
{
    *outCount = 0;
    // Nothing is written to an output that has no room.
    if (outPoints == nullptr || maxPoints < 1 || path == nullptr || pathSize < 1)
        return kDtFailure | kDtInvalidParam;
    if (path[0] == 0)
        return kDtFailure | kDtInvalidParam;
    StraightPathWriter writer(outPoints, outFlags, outRefs, maxPoints);
    writer.store(startPos, kDtStraightPathStart, path[0]);
    *outCount = 1;
    if (maxPoints == 1)
    {
        // The end replaces a start it equals, and no more points fit.
        writer.finishWithEnd(endPos);
        *outCount = writer.count();
        return writer.success();
    }
    if (pathSize >= 2)
    {
        // The funnel: its apex and its two sides, each a portal end with the
        // polygon after it and the path index where it was set.
        struct FunnelSide
        {
            float point[3];
            dtPolyId ref;
            uint8_t type;
            int index;
        };
        float apex[3];
        dtCopy3(apex, startPos);
        int apexIndex = 0;
        // Both sides start on the apex, a funnel of zero width, and meet() lets a portal end
        // replace a side that sits on the apex.
        FunnelSide left = {{startPos[0], startPos[1], startPos[2]}, path[0], 0, 0};
        FunnelSide right = left;
        // A side becomes a corner: the apex moves there and the funnel
        // restarts from it. True when the path is complete.
        const auto turn = [&](const FunnelSide& side) {
            // The argument refers to left or right itself, so its point and index must be copied
            // out before both sides are reset.
            dtCopy3(apex, side.point);
            apexIndex = side.index;
            const bool full = writer.append(apex, StraightCornerFlag(side.ref, side.type), side.ref);
            *outCount = writer.count();
            dtCopy3(left.point, apex);
            dtCopy3(right.point, apex);
            left.index = right.index = apexIndex;
            return full;
        };
        // One side meets the portal's end on that side (sign -1 for the right,
        // +1 for the left): it narrows, or crosses the other side, which then
        // becomes a corner (1, or 2 when the path is complete). A side whose
        // corner would be the apex itself narrows instead: the funnel would
        // restart where it stands and never end.
        const auto meet = [&](FunnelSide& near, const FunnelSide& far, const float* end, float sign, dtPolyId ref,
                              uint8_t type, int i) {
            // An end that would widen the funnel on this side is ignored, and the side keeps its
            // earlier, tighter point.
            if (!(sign * LocalArea2D(apex, near.point, end) >= 0.0F))
                return 0;
            if (LocalSamePoint(apex, near.point) || LocalSamePoint(apex, far.point) ||
                sign * LocalArea2D(apex, far.point, end) < 0.0F)
            {
                dtCopy3(near.point, end);
                near.ref = ref;
                near.type = type;
                // Remembers the portal that set this point, which is where the scan resumes if it
                // becomes a corner.
                near.index = i;
                return 0;
            }
            return turn(far) ? 2 : 1;
        };
        for (int i = 0; i < pathSize; ++i)
        {
            float portalLeft[3], portalRight[3];
            uint8_t toType = 0;
            if (i + 1 < pathSize)
            {
                if (dtFailed(portalBetween(path[i], path[i + 1], portalLeft, portalRight, nullptr, &toType)))
                {
                    float point[3];
                    // The path is broken after polygon i. The result then ends at the point of
                    // that polygon's boundary nearest the target and is marked partial. If that
                    // polygon gives no point either, the call fails, but the corners already
                    // written stay counted.
                    if (dtFailed(nearestPointOnPolyBoundary(path[i], endPos, point)))
                    {
                        *outCount = writer.count();
                        return kDtFailure | kDtInvalidParam;
                    }
                    if (writer.count() < maxPoints)
                        writer.store(point, 0, path[i]);
                    *outCount = writer.count();
                    return kDtSuccess | kDtPartialResult | (writer.count() >= maxPoints ? kDtBufferTooSmall : 0u);
                }
                if (i == 0)
                {
                    float t;
                    // The limit is a distance of about 0.001. Seen from a point on the portal, its
                    // two ends lie in opposite directions and make no usable funnel, so a first
                    // portal the start stands on is skipped.
                    if (distanceToSegmentSq2D(apex, portalLeft, portalRight, &t) < 1.0000001e-6F)
                        continue;
                }
            }
            else
            {
                // The target acts as a last portal of zero width, so the same narrowing and
                // crossing tests decide whether it is in straight view from the apex.
                dtCopy3(portalLeft, endPos);
                dtCopy3(portalRight, endPos);
                toType = 0;
            }
            const dtPolyId nextRef = i + 1 < pathSize ? path[i + 1] : 0;
            // The left side is tried only if the right one made no corner, because a corner moves
            // the apex and resets both sides.
            int turned = meet(right, left, portalRight, -1.0F, nextRef, toType, i);
            if (turned == 0)
                turned = meet(left, right, portalLeft, 1.0F, nextRef, toType, i);
            if (turned == 2)
                return writer.success();
            // The loop's increment then continues with the portal after the corner's. If a
            // crossing at portal 5 turns a point set at portal 2 into a corner, scanning resumes
            // at 3.
            if (turned == 1)
                i = apexIndex;
        }
    }
    writer.finishWithEnd(endPos);
    *outCount = writer.count();
    return writer.success();
}

// Searches breadth-first from the start polygon for the reachable point closest to endPos. If a
// visited polygon contains the target, that is the answer; otherwise it is the closest point on
// the edges of the visited polygons. The polygons from the start to the one holding the result are
// returned in order.
dtResult dtNavMeshQuery::slideAlongSurface(dtPolyId startRef, const float* startPos, const float* endPos,
                                           const dtQueryFilter& filter, float* outPos, dtPolyId* outVisited,
                                           int* outVisitedCount, int maxVisited)
{
    *outVisitedCount = 0;
    const dtMeshTile* startTile = nullptr;
    const dtPolygon* startPolygon = nullptr;
    if (startRef == 0 || dtFailed(m_Mesh->resolvePolyRef(startRef, &startTile, &startPolygon)))
        return kDtFailure | kDtInvalidParam;
    // A start on an excluded layer fails without the invalid-parameter bit, so callers can tell it
    // from a bad reference.
    if ((startPolygon->layerMask & filter.layerMask) == 0)
        return kDtFailure;
    float center[3];
    // Keeps the walk local: edges farther than the radius from the midpoint of the move are not
    // crossed. A move of 4 units gives a radius of 2.001, the small extra covering rounding and a
    // move of zero length.
    dtLerp3(center, startPos, endPos, 0.5F);
    const float radius = std::sqrt(dtDistanceSq3D(startPos, endPos)) * 0.5F + 0.001F;
    const float radiusSq = radius * radius;

    LocalQueue queue;
    LocalBeginWalk(m_SmallPool, startRef, queue);
    float bestPos[3];
    dtCopy3(bestPos, startPos);
    float bestDistance = kDtLargestFloat;
    dtSearchNode* bestNode = nullptr;
    while (!queue.empty())
    {
        dtSearchNode* current = queue.pop();
        const dtMeshTile* tile = nullptr;
        const dtPolygon* polygon = nullptr;
        m_Mesh->resolvePolyRefUnchecked(current->ref, &tile, &polygon);
        float vertices[kDtMaxPolygonVertices * 3];
        const int n = LocalVertices(tile, polygon, vertices);
        if (pointInConvexPolygon(endPos, vertices, n))
        {
            bestNode = current;
            // The height is copied from endPos as well and is not fitted to the surface here.
            dtCopy3(bestPos, endPos);
            break;
        }
        // The index j trails i, so edge j runs from vertex j to vertex i, and the first one
        // handled is the closing edge from the last vertex to vertex 0.
        for (int i = 0, j = n - 1; i < n; j = i++)
        {
            dtPolyId neighbours[kLocalMaxEdgeNeighbours];
            int count = 0;
            const uint16_t code = polygon->neighbours[j];
            // A border edge can lead to several polygons and needs the link list. An inner edge
            // has one neighbour, which its code gives directly.
            if ((code & kDtBorderEdge) != 0)
            {
                for (uint32_t k = polygon->firstLink; k != kDtNoLink; k = tile->links[k].next)
                {
                    const dtPolyLink& link = tile->links[k];
                    if (link.edge != j || link.target == 0 || !LocalPassesMask(*m_Mesh, link.target, filter))
                        continue;
                    if (count < kLocalMaxEdgeNeighbours)
                        neighbours[count++] = link.target;
                }
            }
            else if (code != 0)
            {
                const dtPolyId ref = m_Mesh->tileRefOf(tile) | static_cast<dtPolyId>(code - 1);
                if (LocalPassesMask(*m_Mesh, ref, filter))
                    neighbours[count++] = ref;
            }
            const float* va = &vertices[j * 3];
            const float* vb = &vertices[i * 3];
            float t;
            // Measured for open edges too, so a usable point remains when the neighbour behind is
            // not entered. The strict comparison keeps the polygon found first when two share the
            // closest point.
            const float d = distanceToSegmentSq2D(endPos, va, vb, &t);
            if (d < bestDistance)
            {
                dtLerp3(bestPos, va, vb, t);
                bestDistance = d;
                bestNode = current;
            }
            for (int k = 0; k < count; ++k)
            {
                dtSearchNode* node = m_SmallPool.getNode(neighbours[k]);
                // A null node means that the pool is used up; a closed one has been queued or
                // visited already. Both are passed over and the walk goes on with what it has.
                if (node == nullptr || (node->word & kDtNodeClosed) != 0)
                    continue;
                float u;
                if (distanceToSegmentSq2D(center, va, vb, &u) > radiusSq)
                    continue;
                // Checked before the node is closed, so a polygon turned away by a full queue can
                // still be reached later from another neighbour.
                if (queue.waiting() >= kLocalQueueSize)
                    continue;
                // One word holds both the closed flag and the parent's index plus one, which
                // leaves zero for no parent.
                node->word = kDtNodeClosed | m_SmallPool.indexPlusOne(current);
                queue.push(node);
            }
        }
    }
    dtCopy3(outPos, bestPos);
    // Reached when no edge distance came below the initial value. The result is then the start
    // position with no visited polygons.
    if (bestNode == nullptr)
        return kDtSuccess;
    int length = 0;
    for (const dtSearchNode* node = bestNode; node != nullptr; node = m_SmallPool.parentOf(node))
        length++;
    // The chain runs from the best node back; the first maxVisited from the start are kept.
    const int kept = length < maxVisited ? length : (maxVisited > 0 ? maxVisited : 0);
    // Parents lead backwards, so slots are filled from the far end. With a chain of 5 and room for
    // 3 the index counts 4, 3, 2, 1, 0 and the last three are written.
    int index = length - 1;
    for (const dtSearchNode* node = bestNode; node != nullptr; node = m_SmallPool.parentOf(node), --index)
    {
        if (index < kept)
            outVisited[index] = node->ref;
    }
    *outVisitedCount = kept;
    return kDtSuccess | (length > maxVisited ? kDtBufferTooSmall : 0u);
}

// Follows the ray from polygon to polygon through the edge by which it leaves. On a wall outT is
// the fraction travelled, and when the end is reached it is the largest float. The normal must
// have room for three floats; outHitPos may be null and is written on a wall hit alone.
dtResult dtNavMeshQuery::castRay(dtPolyId startRef, const float* startPos, const float* endPos,
                                 const dtQueryFilter& filter, float* outT, float* outHitPos, float* outHitNormal,
                                 dtPolyId* outPath, int* outPathCount, int maxPath) const
{
    *outT = 0.0F;
    if (outPathCount != nullptr)
        *outPathCount = 0;
    if (startRef == 0 || !m_Mesh->isPolyRefValid(startRef))
        return kDtFailure | kDtInvalidParam;
    outHitNormal[0] = outHitNormal[1] = outHitNormal[2] = 0.0F;
    dtResult detail = 0;
    int count = 0;
    // Running out of room does not stop the ray, so outT and the normal still describe the whole
    // cast.
    const auto record = [&](dtPolyId ref) {
        if (outPath != nullptr && count < maxPath)
            outPath[count++] = ref;
        else
            detail |= kDtBufferTooSmall;
    };
    const auto done = [&]() {
        if (outPathCount != nullptr)
            *outPathCount = count;
        return kDtSuccess | detail;
    };
    dtPolyId current = startRef;
    // A path over a mesh crosses every polygon at most once; the bound only guards a broken mesh.
    for (int guard = 0; guard < 65536 && current != 0; ++guard)
    {
        const dtMeshTile* tile = nullptr;
        const dtPolygon* polygon = nullptr;
        m_Mesh->resolvePolyRefUnchecked(current, &tile, &polygon);
        float vertices[kDtMaxPolygonVertices * 3];
        const int n = LocalVertices(tile, polygon, vertices);
        float tmin = 0.0F, tmax = 0.0F;
        int segMin = -1, segMax = -1;
        const bool clipped = clipSegmentToPolygon(startPos, endPos, vertices, n, &tmin, &tmax, &segMin, &segMax);
        // Without an exit edge the ray ends in this polygon. The largest float sets this apart
        // from a hit, whose value is a fraction of the ray.
        if (segMax == -1)
        {
            record(current);
            *outT = kDtLargestFloat;
            return done();
        }
        if (!clipped)
            return done();
        *outT = tmax > *outT ? tmax : *outT;
        record(current);
        dtPolyId next = 0;
        // The loop ends with the first link accepted for the exit edge.
        for (uint32_t k = polygon->firstLink; k != kDtNoLink && next == 0; k = tile->links[k].next)
        {
            const dtPolyLink& link = tile->links[k];
            if (link.edge != segMax)
                continue;
            const dtMeshTile* nextTile = nullptr;
            const dtPolygon* nextPolygon = nullptr;
            // Off-mesh connections and polygons on excluded layers are skipped; if nothing else is
            // linked at this spot, the edge acts as a wall.
            if (dtFailed(m_Mesh->resolvePolyRef(link.target, &nextTile, &nextPolygon)) ||
                nextPolygon->type() != kDtGroundPolygon || (nextPolygon->layerMask & filter.layerMask) == 0)
                continue;
            // The neighbour covers the whole edge, so there is no need to look at where the ray
            // crosses it.
            if (link.side == kDtInsideSide || (link.portalMin == 0 && link.portalMax == 255))
            {
                next = link.target;
                continue;
            }
            int axis = -1;
            if (link.side == 0 || link.side == 4)
                axis = 2;
            else if (link.side == 2 || link.side == 6)
                axis = 0;
            if (axis < 0)
                continue;
            const float* va = &vertices[link.edge * 3];
            const float* vb = &vertices[((link.edge + 1) % n) * 3];
            // Turns the portal bytes back into coordinates along the border. On an edge from 0 to
            // 10 a portal of 127 to 191 spans about 4.98 to 7.49: a ray leaving at 6 goes through,
            // while one at 3 needs another link or hits the wall.
            float lo = va[axis] + (vb[axis] - va[axis]) * (link.portalMin / 255.0F);
            float hi = va[axis] + (vb[axis] - va[axis]) * (link.portalMax / 255.0F);
            if (lo > hi)
            {
                const float swap = lo;
                lo = hi;
                hi = swap;
            }
            const float at = startPos[axis] + (endPos[axis] - startPos[axis]) * tmax;
            if (at >= lo && at <= hi)
                next = link.target;
        }
        if (next == 0)
        {
            const float* va = &vertices[segMax * 3];
            const float* vb = &vertices[((segMax + 1) % n) * 3];
            LocalEdgeNormal(va, vb, outHitNormal);
            if (outHitPos != nullptr)
            {
                dtLerp3(outHitPos, startPos, endPos, *outT);
                // The ray's own height can differ from the surface, so the height is taken from
                // the wall edge at the spot nearest the hit.
                float u;
                distanceToSegmentSq2D(outHitPos, va, vb, &u);
                u = u < 0.0F ? 0.0F : (u > 1.0F ? 1.0F : u);
                outHitPos[1] = va[1] + (vb[1] - va[1]) * u;
            }
            return done();
        }
        current = next;
    }
    return done();
}

// Like castRay, but adds up horizontal length times layer cost and also reports a layer mask and a
// height. The normal, cost and height pointers may be null, while outT and outHitFlags are
// required. If the start is invalid, no output is written.
dtResult dtNavMeshQuery::castRayWithCost(dtPolyId startRef, const float* startPos, const float* endPos,
                                         const dtQueryFilter& filter, float* outT, float* outHitNormal,
                                         uint32_t* outHitFlags, float* outCost, float* outHeight) const
{
    if (startRef == 0 || !m_Mesh->isPolyRefValid(startRef))
        return kDtFailure | kDtInvalidParam;
    const float dir[3] = {endPos[0] - startPos[0], endPos[1] - startPos[1], endPos[2] - startPos[2]};
    // The direction is not normalised, so the values below carry its length as a factor, and the
    // crossing formula divides by the squared length.
    const float dirLengthSq = dir[0] * dir[0] + dir[2] * dir[2];
    const float length = std::sqrt(dirLengthSq);
    float entry = 0.0F, cost = 0.0F;
    dtPolyId current = startRef, previous = 0, heightRef = startRef;
    float t = 0.0F;
    if (outHitNormal != nullptr)
        outHitNormal[0] = outHitNormal[1] = outHitNormal[2] = 0.0F;
    for (int guard = 0; guard < 65536; ++guard)
    {
        const dtMeshTile* tile = nullptr;
        const dtPolygon* polygon = nullptr;
        m_Mesh->resolvePolyRefUnchecked(current, &tile, &polygon);
        // The layer is tested on entry, so the ray stops at the fraction where it came in, and the
        // height is taken from the polygon before. If the start itself is refused there is none,
        // and the height falls back to that of the ray.
        if ((polygon->layerMask & filter.layerMask) == 0)
        {
            t = entry;
            cost = kDtLargestFloat;
            *outHitFlags = polygon->layerMask;
            heightRef = previous;
            break;
        }
        heightRef = current;
        const int n = polygon->vertexCount;
        float s[kDtMaxPolygonVertices], along[kDtMaxPolygonVertices];
        for (int v = 0; v < n; ++v)
        {
            const float* p = &tile->vertices[polygon->vertices[v] * 3];
            const float x = p[0] - startPos[0], z = p[2] - startPos[2];
            // The sign of s tells on which side of the ray's line a vertex lies, and along is its
            // projection on the ray. Both are computed once per vertex because two edges share it.
            s[v] = dir[0] * z - dir[2] * x;
            along[v] = dir[0] * x + dir[2] * z;
        }
        float bestU = 1.0F;
        int bestEdge = -1;
        const dtPolyLink* bestLink = nullptr;
        for (int j = 0; j < n; ++j)
        {
            const int k = (j + 1) % n;
            // Counts edges passing from the positive side to the negative one, so the edge crossed
            // in the opposite sense, where the ray comes in, is left out. One end must be clear of
            // the line, so an edge lying along the ray is no crossing. A ray without horizontal
            // length crosses nothing and ends at t = 1.
            const bool crosses = (s[j] > 0.0001F && s[k] <= 0.0F) || (s[j] >= 0.0F && s[k] < -0.0001F);
            if (!crosses || dirLengthSq <= 0.0F)
                continue;
            // Weights the projections by the distance of the ends from the ray. For a direction of
            // (4, 0, 0) and an edge at x = 2 from z = 1 to z = -1, s is 4 and -4 and along is 8
            // twice, giving 64 / 8 / 16 = 0.5.
            const float u = (s[j] * along[k] - s[k] * along[j]) / (s[j] - s[k]) / dirLengthSq;
            const dtPolyLink* link = nullptr;
            for (uint32_t l = polygon->firstLink; l != kDtNoLink; l = tile->links[l].next)
            {
                if (tile->links[l].edge == j)
                {
                    link = &tile->links[l];
                    break;
                }
            }
            // The nearest crossing before the ray's end wins. On a tie, as when the ray leaves
            // through a corner, an edge without a link gives way to the other, so the ray does not
            // stop at a wall it could pass beside.
            if (u < bestU || (bestEdge >= 0 && u == bestU && bestLink == nullptr))
            {
                bestU = u;
                bestEdge = j;
                bestLink = link;
            }
        }
        // The mask keeps the index within 32 entries. Only the part between entry and exit is
        // charged: on a ray of length 10, going from 0.2 to 0.5 at a layer cost of 2 adds 6.
        const float layerCost = filter.layerCosts[polygon->layer() & 31];
        // The stretch inside the polygon where the ray ends is costed at its layer too.
        cost += length * ((bestEdge >= 0 ? bestU : 1.0F) - entry) * layerCost;
        // Also catches a crossing so close to the end that going on would gain nothing; it counts
        // as having arrived.
        if (bestU > 0.9999F)
        {
            t = 1.0F;
            *outHitFlags = polygon->layerMask;
            if (outHitNormal != nullptr)
                outHitNormal[0] = outHitNormal[1] = outHitNormal[2] = 0.0F;
            break;
        }
        if (bestLink != nullptr)
        {
            // Rounding, or a start slightly outside its polygon, can put the crossing before the
            // start; clamping keeps the fraction from turning negative.
            entry = bestU > 0.0F ? bestU : 0.0F;
            previous = current;
            current = bestLink->target;
            // A link into a polygon that no longer resolves ends the ray as a wall would.
            if (!m_Mesh->isPolyRefValid(current))
            {
                current = previous;
                t = entry;
                *outHitFlags = 0;
                break;
            }
            continue;
        }
        // No link on the exit edge: the ray stops at a wall, which flags of zero tell apart from a
        // refused layer.
        t = bestU > 0.0F ? bestU : 0.0F;
        *outHitFlags = 0;
        if (outHitNormal != nullptr)
        {
            const float* va = &tile->vertices[polygon->vertices[bestEdge] * 3];
            const float* vb = &tile->vertices[polygon->vertices[(bestEdge + 1) % n] * 3];
            LocalEdgeNormal(va, vb, outHitNormal);
        }
        break;
    }
    *outT = t;
    if (outCost != nullptr)
        *outCost = cost;
    if (outHeight != nullptr)
    {
        float point[3];
        dtLerp3(point, startPos, endPos, t);
        float height = point[1];
        // The surface height replaces the ray's height if the polygon can supply one. On failure
        // the value is set again, so nothing the query may have written is passed on.
        if (heightRef == 0 || dtFailed(polyHeightAt(heightRef, point, &height)))
            height = point[1];
        *outHeight = height;
    }
    return kDtSuccess;
}

// Walks outwards from the start polygon and keeps polygons that can be entered through a portal
// within the radius and do not overlap the ones already kept. The caller thus gets a flat patch
// even where the mesh passes over itself.
dtResult dtNavMeshQuery::collectLocalNeighbourhood(dtPolyId startRef, const float* center, float radius,
                                                   const dtQueryFilter& filter, dtPolyId* outRefs,
                                                   dtPolyId* outParents, int* outCount, int maxResults)
{
    *outCount = 0;
    if (startRef == 0 || !m_Mesh->isPolyRefValid(startRef))
        return kDtFailure | kDtInvalidParam;
    const float radiusSq = radius * radius;
    LocalQueue queue;
    LocalBeginWalk(m_SmallPool, startRef, queue);
    dtResult detail = 0;
    int n = 0;
    if (maxResults <= 0)
    {
        // With no room at all the walk still runs and the status alone reports it.
        detail |= kDtBufferTooSmall;
    }
    else
    {
        outRefs[n] = startRef;
        if (outParents != nullptr)
            outParents[n] = 0;
        n++;
    }
    while (!queue.empty())
    {
        dtSearchNode* current = queue.pop();
        const dtMeshTile* tile = nullptr;
        const dtPolygon* polygon = nullptr;
        m_Mesh->resolvePolyRefUnchecked(current->ref, &tile, &polygon);
        for (uint32_t k = polygon->firstLink; k != kDtNoLink; k = tile->links[k].next)
        {
            const dtPolyId candidate = tile->links[k].target;
            if (candidate == 0)
                continue;
            dtSearchNode* node = m_SmallPool.getNode(candidate);
            if (node == nullptr || (node->word & kDtNodeClosed) != 0)
                continue;
            const dtMeshTile* candidateTile = nullptr;
            const dtPolygon* candidatePolygon = nullptr;
            if (dtFailed(m_Mesh->resolvePolyRef(candidate, &candidateTile, &candidatePolygon)) ||
                candidatePolygon->type() == kDtConnectionPolygon ||
                (candidatePolygon->layerMask & filter.layerMask) == 0)
                continue;
            float left[3], right[3];
            if (dtFailed(portalBetween(current->ref, candidate, left, right, nullptr, nullptr)))
                continue;
            float t;
            // The distance to the portal decides, not that to the polygon, so a large polygon is
            // kept if its entrance is near enough.
            if (distanceToSegmentSq2D(center, left, right, &t) > radiusSq)
                continue;
            // Closed before the overlap test, so a polygon refused there is not tried again from
            // another neighbour. It is not queued either, and the walk does not continue through
            // it.
            node->word = kDtNodeClosed | m_SmallPool.indexPlusOne(current);
            float candidateVertices[kDtMaxPolygonVertices * 3];
            const int nc = LocalVertices(candidateTile, candidatePolygon, candidateVertices);
            bool overlaps = false;
            // Compares the candidate with the polygons kept so far, leaving out those that the
            // current polygon links to.
            for (int r = 0; r < n && !overlaps; ++r)
            {
                bool linked = false;
                for (uint32_t l = polygon->firstLink; l != kDtNoLink && !linked; l = tile->links[l].next)
                    linked = tile->links[l].target == outRefs[r];
                if (linked)
                    continue;
                const dtMeshTile* storedTile = nullptr;
                const dtPolygon* storedPolygon = nullptr;
                m_Mesh->resolvePolyRefUnchecked(outRefs[r], &storedTile, &storedPolygon);
                float storedVertices[kDtMaxPolygonVertices * 3];
                const int ns = LocalVertices(storedTile, storedPolygon, storedVertices);
                overlaps = convexPolygonsOverlap(candidateVertices, nc, storedVertices, ns);
            }
            if (overlaps)
                continue;
            // With a full list the walk goes on, but the candidate is missing from later overlap
            // tests as well.
            if (n < maxResults)
            {
                outRefs[n] = candidate;
                if (outParents != nullptr)
                    outParents[n] = current->ref;
                n++;
            }
            else
            {
                detail |= kDtBufferTooSmall;
            }
            // If the queue is full the candidate stays in the result, but the walk does not spread
            // from it.
            if (queue.waiting() < kLocalQueueSize)
                queue.push(node);
        }
    }
    *outCount = n;
    return kDtSuccess | detail;
}

// A null outSegmentRefs asks for walls alone. Otherwise portals are written too, with the polygon
// behind them, and walls carry the reference 0.
dtResult dtNavMeshQuery::collectPolyWallSegments(dtPolyId ref, const dtQueryFilter& filter, float* outSegments,
                                                 dtPolyId* outSegmentRefs, int* outCount, int maxSegments) const
{
    *outCount = 0;
    const dtMeshTile* tile = nullptr;
    const dtPolygon* polygon = nullptr;
    if (dtFailed(m_Mesh->resolvePolyRef(ref, &tile, &polygon)))
        return kDtFailure | kDtInvalidParam;
    dtResult detail = 0;
    int n = 0;
    // A segment takes six floats, two points cut from the edge va-vb at the fractions t0 and t1.
    // Segments beyond the limit are dropped and reported in the status.
    const auto store = [&](const float* va, const float* vb, float t0, float t1, dtPolyId segmentRef) {
        if (n >= maxSegments)
        {
            detail |= kDtBufferTooSmall;
            return;
        }
        dtLerp3(&outSegments[n * 6], va, vb, t0);
        dtLerp3(&outSegments[n * 6 + 3], va, vb, t1);
        if (outSegmentRefs != nullptr)
            outSegmentRefs[n] = segmentRef;
        n++;
    };
    const int count = polygon->vertexCount;
    for (int i = 0, j = count - 1; i < count; j = i++)
    {
        const float* va = &tile->vertices[polygon->vertices[j] * 3];
        const float* vb = &tile->vertices[polygon->vertices[i] * 3];
        const uint16_t code = polygon->neighbours[j];
        if ((code & kDtBorderEdge) != 0)
        {
            dtSegmentInterval intervals[kLocalMaxIntervals + 2];
            int stored = 0;
            // Keeps the intervals sorted by position along the edge, shifting later ones up to
            // make room. The limit is passed in so that links cannot take the two places needed by
            // the end markers.
            const auto insert = [&](dtPolyId intervalRef, int16_t start, int16_t end, int limit) {
                if (stored >= limit)
                    return;
                int at = 0;
                while (at < stored && intervals[at].start < end)
                    at++;
                for (int m = stored; m > at; --m)
                    intervals[m] = intervals[m - 1];
                intervals[at] = dtSegmentInterval{intervalRef, start, end};
                stored++;
            };
            for (uint32_t k = polygon->firstLink; k != kDtNoLink; k = tile->links[k].next)
            {
                const dtPolyLink& link = tile->links[k];
                if (link.edge != j || link.target == 0 || !LocalPassesMask(*m_Mesh, link.target, filter))
                    continue;
                insert(link.target, link.portalMin, link.portalMax, kLocalMaxIntervals);
            }
            // The two markers close off the ends of the edge, so walls are simply the gaps between
            // neighbours in the sorted list. One link from 51 to 204 leaves gaps 0 to 51 and 204
            // to 255, the fractions 0 to 0.2 and 0.8 to 1. Without links the single gap is the
            // whole edge.
            insert(0, -1, 0, kLocalMaxIntervals + 2);
            insert(0, 255, 256, kLocalMaxIntervals + 2);
            for (int m = 1; m < stored; ++m)
            {
                // Markers carry the reference 0 and so are not written as portals.
                if (outSegmentRefs != nullptr && intervals[m].ref != 0)
                    store(va, vb, intervals[m].start / 255.0F, intervals[m].end / 255.0F, intervals[m].ref);
                if (intervals[m - 1].end != intervals[m].start)
                    store(va, vb, intervals[m - 1].end / 255.0F, intervals[m].start / 255.0F, 0);
            }
        }
        else if (code != 0)
        {
            const dtPolyId neighbour = m_Mesh->tileRefOf(tile) | static_cast<dtPolyId>(code - 1);
            if (outSegmentRefs != nullptr)
                store(va, vb, 0.0F, 1.0F, neighbour);
            else if (!LocalPassesMask(*m_Mesh, neighbour, filter))
                store(va, vb, 0.0F, 1.0F, 0);
        }
        else
        {
            store(va, vb, 0.0F, 1.0F, 0);
        }
    }
    *outCount = n;
    return kDtSuccess | detail;
}
