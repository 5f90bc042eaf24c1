// Polygon routes (splicing, start and end moves, link passes, corners and
// shortcuts) and the shared path request queue.
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/Navigation/PathFinding/CrowdTypes.h"
#include "Runtime/Navigation/PathFinding/NavAlloc.h"
#include "Runtime/Navigation/PathFinding/NavGeometry.h"

namespace
{
// Small limits keep the cost of one ShortcutTopology call low, whatever the length of the route.
const int kTopologyIterations = 8;
const int kTopologyPath = 8;
// Squared, so corners within 0.01 units of the position count as reached.
const float kCornerNearSq = 1e-4F;
// How far along the route a polygon holding the start is looked for, and how
// near (squared, in xz) and how high above or below the position its nearest
// point must be to hold it.
const int kStartHolderLookAhead = 8;
const float kStartHolderNearSq = 1e-6F;
const float kStartHolderHeight = 0.25F;

int RouteIndexOf(const dtPolyId* list, int n, dtPolyId ref)
{
    for (int j = 0; j < n; ++j)
        if (list[j] == ref)
            return j;
    return -1;
}
} // namespace

// Visited runs from the old start to the new one. The furthest route polygon that was also visited
// is the joint: everything before it is replaced by the visited polygons in reverse. Route A B C D
// with visited A B E joins at B (i = 1, j = 1), takes a head of 2 and a tail of 2, and becomes E B
// C D. With no shared polygon the route is unchanged.
int SpliceMovedStart(dtPolyId* path, int count, int capacity, const dtPolyId* visited, int visitedCount)
{
    int i = count - 1, j = -1;
    for (; i >= 0; --i)
        if ((j = RouteIndexOf(visited, visitedCount, path[i])) >= 0)
            break;
    if (i < 0)
        return count;
    const int head = std::min(visitedCount - j, capacity);
    // When capacity is short the far end of the route is lost, not the polygons around the start.
    const int tail = std::max(0, std::min(count - i - 1, capacity - head));
    // The tail moves before the head is written, because a longer head would overwrite polygons
    // the tail still needs.
    std::memmove(path + head, path + i + 1, static_cast<size_t>(tail) * sizeof(dtPolyId));
    for (int k = 0; k < head; ++k)
        path[k] = visited[visitedCount - 1 - k];
    return head + tail;
}

// Visited runs from the old end to the new one. The joint is the first route polygon that was
// visited, so moving the end back shortens the route: A B C with visited C B becomes A B, while
// visited C D makes it A B C D.
int SpliceMovedEnd(dtPolyId* path, int count, int capacity, const dtPolyId* visited, int visitedCount)
{
    int i = 0, j = -1;
    for (; i < count; ++i)
        if ((j = RouteIndexOf(visited, visitedCount, path[i])) >= 0)
            break;
    if (i == count)
        return count;
    const int extra = std::max(0, std::min(visitedCount - j - 1, capacity - (i + 1)));
    for (int k = 0; k < extra; ++k)
        path[i + 1 + k] = visited[j + 1 + k];
    return i + 1 + extra;
}

// Here visited leads forward from the start, so it is copied in its own order up to the joint.
// Route A B C D with visited A E D joins at D (i = 3, j = 2) and becomes A E D. If the joint is
// the first visited polygon there is nothing to put in front of it.
int SpliceShortcut(dtPolyId* path, int count, int capacity, const dtPolyId* visited, int visitedCount)
{
    int i = count - 1, j = -1;
    for (; i >= 0; --i)
        if ((j = RouteIndexOf(visited, visitedCount, path[i])) >= 0)
            break;
    if (i < 0 || j <= 0)
        return count;
    const int head = std::min(j, capacity);
    const int tail = std::max(0, std::min(count - i, capacity - head));
    std::memmove(path + head, path + i, static_cast<size_t>(tail) * sizeof(dtPolyId));
    std::memcpy(path, visited, static_cast<size_t>(head) * sizeof(dtPolyId));
    return head + tail;
}

bool PolygonRoute::Init(const dtNavMesh* navMesh, int maxPolygons)
{
    Release();
    polygons = static_cast<dtPolyId*>(navAllocate(sizeof(dtPolyId) * static_cast<size_t>(maxPolygons)));
    if (polygons == nullptr)
        return false;
    mesh = navMesh;
    capacity = maxPolygons;
    // With a count of 0 the moves and shortcuts return at once, until Reset or Assign gives the
    // route a polygon.
    count = 0;
    flags = kRouteValid;
    SetStale(false);
    return true;
}

void PolygonRoute::Release()
{
    navFree(polygons);
    polygons = nullptr;
    capacity = 0;
    count = 0;
}

void PolygonRoute::Reset(dtPolyId polygon, const Vector3f& point)
{
    position = point;
    target = point;
    // Written without a check, so Init must have succeeded with room for at least one polygon.
    polygons[0] = polygon;
    count = 1;
    flags = kRouteValid;
    SetStale(false);
}

void PolygonRoute::Assign(const Vector3f& end, const dtPolyId* path, int pathCount, bool partial,
                          const dtNavMeshQuery& query)
{
    target = end;
    count = std::min(pathCount, capacity);
    // The path may be the route's own buffer, or overlap it, hence the test and memmove.
    if (path != polygons)
        std::memmove(polygons, path, static_cast<size_t>(count) * sizeof(dtPolyId));
    SetValid(count > 0);
    SetPartial(partial);
    float h = 0.0F;
    // The height comes from the last polygon kept; if that fails, the height passed in stays.
    if (count > 0 && !dtFailed(query.polyHeightAt(polygons[count - 1], target.GetPtr(), &h)))
        target.y = h;
}

void PolygonRoute::SnapToTarget()
{
    position = target;
    if (count > 0)
    {
        // The last polygon is the one that goes with the target, so it alone remains as the start.
        polygons[0] = polygons[count - 1];
        count = 1;
    }
}

void PolygonRoute::MoveStart(const Vector3f& point, dtNavMeshQuery& query, const dtQueryFilter& filter)
{
    // Only x and z count as a move; a change in height alone is ignored.
    if (count == 0 || (point.x == position.x && point.z == position.z))
        return;
    dtPolyId visited[kCrowdSlideVisited];
    int n = 0;
    Vector3f moved;
    // The slide begins in polygons[0], so the position must lie in that polygon. MoveStart keeps
    // this true by splicing the visited polygons in before it stores the new position.
    if (dtFailed(query.slideAlongSurface(polygons[0], position.GetPtr(), point.GetPtr(), filter, moved.GetPtr(),
                                         visited, &n, kCrowdSlideVisited)))
    {
        SetValid(false);
        return;
    }
    count = SpliceMovedStart(polygons, count, capacity, visited, n);
    float h = 0.0F;
    // Read after the splice, when polygons[0] is the polygon the slide ended in. If no height is
    // found the old one is kept.
    moved.y = !dtFailed(query.polyHeightAt(polygons[0], moved.GetPtr(), &h)) ? h : position.y;
    position = moved;
    StartAtFurthestHolder(query);
}

// Drops leading polygons that the position has already reached the far side of. If the position is
// on a corner shared by the first three polygons of a route of five, the search stops at i = 2 and
// three polygons remain.
void PolygonRoute::StartAtFurthestHolder(const dtNavMeshQuery& query)
{
    if (count < 2 || mesh == nullptr)
        return;
    // The position lies inside route[0]; another polygon can hold it only
    // when it is on route[0]'s boundary.
    float onBoundary[3];
    if (dtFailed(query.nearestPointOnPolyBoundary(polygons[0], position.GetPtr(), onBoundary)) ||
        dtDistanceSq2D(onBoundary, position.GetPtr()) > kStartHolderNearSq)
        return;
    // Polygons are looked at up to the first off-mesh connection only: a
    // route never skips one.
    int last = 0;
    while (last + 1 < std::min(count, kStartHolderLookAhead))
    {
        const dtMeshTile* tile = nullptr;
        const dtPolygon* polygon = nullptr;
        if (dtFailed(mesh->resolvePolyRef(polygons[last + 1], &tile, &polygon)) ||
            polygon->type() == kDtConnectionPolygon)
            break;
        ++last;
    }
    // Searched from the far end, so the first match cuts the most. The height test rejects a
    // polygon that lies over or under the position on another level.
    for (int i = last; i > 0; --i)
    {
        float nearest[3];
        if (dtFailed(query.nearestPointOnPoly(polygons[i], position.GetPtr(), nearest)) ||
            dtDistanceSq2D(nearest, position.GetPtr()) > kStartHolderNearSq ||
            std::fabs(nearest[1] - position.y) > kStartHolderHeight)
            continue;
        std::memmove(polygons, polygons + i, static_cast<size_t>(count - i) * sizeof(dtPolyId));
        count -= i;
        return;
    }
}

// The counterpart of MoveStart at the other end: the slide begins in the last polygon, which must
// hold the target, and the route grows or shrinks there.
void PolygonRoute::MoveEnd(const Vector3f& point, dtNavMeshQuery& query, const dtQueryFilter& filter)
{
    if (count == 0 || (point.x == target.x && point.z == target.z))
        return;
    dtPolyId visited[kCrowdSlideVisited];
    int n = 0;
    Vector3f moved;
    if (dtFailed(query.slideAlongSurface(polygons[count - 1], target.GetPtr(), point.GetPtr(), filter,
                                         moved.GetPtr(), visited, &n, kCrowdSlideVisited)))
    {
        SetValid(false);
        return;
    }
    count = SpliceMovedEnd(polygons, count, capacity, visited, n);
    float h = 0.0F;
    moved.y = !dtFailed(query.polyHeightAt(polygons[count - 1], moved.GetPtr(), &h)) ? h : target.y;
    target = moved;
}

bool PolygonRoute::PassLink(dtPolyId connection, Vector3f& outStart, Vector3f& outEnd)
{
    const int at = RouteIndexOf(polygons, count, connection);
    if (at < 0 || mesh == nullptr)
        return false;
    dtPolyId previous = 0;
    if (at > 0)
    {
        // The polygon before the connection tells the mesh from which side it is entered, and so
        // which end point is the start. It is read before the move overwrites it. Route A B L C D
        // with connection L gives B as previous and leaves C D.
        previous = polygons[at - 1];
        std::memmove(polygons, polygons + at + 1, static_cast<size_t>(count - at - 1) * sizeof(dtPolyId));
        count -= at + 1;
    }
    if (dtFailed(mesh->offMeshEndPoints(previous, connection, outStart.GetPtr(), outEnd.GetPtr())))
        return false;
    // The position jumps to the far end of the connection, where the remaining route begins.
    position = outEnd;
    return true;
}

dtResult PolygonRoute::FindCorners(Vector3f* points, uint8_t* cornerFlags, dtPolyId* refs, int* outCount,
                                   int maxCorners, const dtNavMeshQuery& query) const
{
    // Holds kCrowdMaxCorners points, so maxCorners must not be larger. The caller's flag and
    // reference arrays need room for maxCorners entries too, as the query writes to them directly
    // before they are compacted.
    float raw[kCrowdMaxCorners * 3];
    int n = 0;
    const dtResult r = query.buildStraightPath(position.GetPtr(), target.GetPtr(), polygons, count, raw,
                                               cornerFlags, refs, &n, maxCorners);
    *outCount = 0;
    if (n == 0)
        return kDtSuccess;
    int first = 0;
    // Corners already reached are skipped, but not the start of an off-mesh connection: the caller
    // must still see it in order to take the connection.
    while (first < n && (cornerFlags[first] & kDtStraightPathOffMesh) == 0 &&
           dtDistanceSq2D(&raw[first * 3], position.GetPtr()) <= kCornerNearSq)
        ++first;
    int kept = 0;
    for (int i = first; i < n; ++i)
    {
        // Packing in place works because kept never passes i, so no entry is overwritten before it
        // is read.
        points[kept] = Vector3f(raw[i * 3], raw[i * 3 + 1], raw[i * 3 + 2]);
        cornerFlags[kept] = cornerFlags[i];
        refs[kept] = refs[i];
        ++kept;
        // Nothing after the connection is reported, since those corners are reached only once it
        // has been passed.
        if ((cornerFlags[i] & kDtStraightPathOffMesh) != 0)
            break;
    }
    *outCount = kept;
    return kDtSuccess | (r & kDtPartialResult);
}

void PolygonRoute::ShortcutTowards(const Vector3f& point, const dtNavMeshQuery& query, const dtQueryFilter& filter)
{
    if (count == 0)
        return;
    dtPolyId visited[kCrowdRayVisited];
    int n = 0;
    float t = 0.0F, hit[3], normal[3];
    query.castRay(polygons[0], position.GetPtr(), point.GetPtr(), filter, &t, hit, normal, visited, &n, kCrowdRayVisited);
    // The ray must have come almost all the way to the point, through at least two polygons; a ray
    // within one polygon cannot shorten the route. If the cast fills in nothing, n stays 0 and the
    // route is kept.
    if (n >= 2 && t > 0.99F)
        count = SpliceShortcut(polygons, count, capacity, visited, n);
}

// Runs a short search from the start towards the end of the route and splices in what it finds. It
// uses the query's search state, so the query must not be in the middle of another stepped search.
bool PolygonRoute::ShortcutTopology(dtNavMeshQuery& query, const dtQueryFilter& filter)
{
    if (count <= 2)
        return false;
    query.beginPathSearch(polygons[0], polygons[count - 1], position.GetPtr(), target.GetPtr(), filter);
    int done = 0;
    // Unless the step reports success, the route stays as it was.
    if (!dtSucceeded(query.stepPathSearch(kTopologyIterations, &done)))
        return false;
    dtPolyId shortcut[kTopologyPath];
    int n = 0;
    if (dtFailed(query.finishPartialPathSearch(polygons, count, shortcut, &n, kTopologyPath)) || n < 1)
        return false;
    count = SpliceShortcut(polygons, count, capacity, shortcut, n);
    return true;
}

bool PathRequestQueue::Init(int maxPath, int searchNodes, const dtNavMesh* mesh)
{
    Release();
    m_Query = createNavMeshQuery(mesh, searchNodes);
    if (m_Query == nullptr)
        return false;
    m_MaxPath = maxPath;
    // Each slot gets its path buffer here and keeps it from request to request. If one allocation
    // fails, Release gives back those already made. The ticket counter is not reset, so tickets
    // from before do not start over.
    for (PathRequestSlot& slot : m_Slots)
    {
        slot.path = static_cast<dtPolyId*>(navAllocate(sizeof(dtPolyId) * static_cast<size_t>(maxPath)));
        if (slot.path == nullptr)
        {
            Release();
            return false;
        }
    }
    m_Head = 0;
    return true;
}

void PathRequestQueue::Release()
{
    for (PathRequestSlot& slot : m_Slots)
    {
        navFree(slot.path);
        slot = PathRequestSlot{};
    }
    destroyNavMeshQuery(m_Query);
    m_Query = nullptr;
}

// Returns the ticket for the other calls, or 0 when no slot is free. The filter is copied, so
// later changes to the caller's filter do not reach this request.
int32_t PathRequestQueue::Submit(dtPolyId startRef, dtPolyId endRef, const Vector3f& start, const Vector3f& end,
                                 const dtQueryFilter& filter)
{
    for (PathRequestSlot& slot : m_Slots)
    {
        // After Release the paths are null, so this test also keeps a queue without a query from
        // going further.
        if (slot.ticket != 0 || slot.path == nullptr)
            continue;
        slot.ticket = m_NextTicket;
        // Stepped as unsigned: past the largest ticket it wraps to the
        // negative ones, and 0 (no ticket) is skipped.
        const uint32_t next = static_cast<uint32_t>(m_NextTicket) + 1u;
        m_NextTicket = static_cast<int32_t>(next == 0 ? 1u : next);
        slot.start = start;
        slot.end = end;
        slot.startRef = startRef;
        slot.endRef = endRef;
        slot.filter = filter;
        slot.count = 0;
        slot.status = 0;
        slot.keepAlive = 0;
        // Not 0 (the counter never is), so that a result marked stale before
        // its search begins stays stale.
        slot.stamp = m_Query->mesh()->changeCounter();
        return slot.ticket;
    }
    return 0;
}

// Works through the slots in turn with one budget of search iterations. With a budget of 100, a
// search that takes 60 leaves 40 for the next. All requests share one query, which holds one
// search at a time, so an unfinished search has to be resumed before another begins.
void PathRequestQueue::Update(int budget)
{
    for (int examined = 0; examined < kPathQueueSlots; ++examined)
    {
        PathRequestSlot& slot = m_Slots[m_Head % kPathQueueSlots];
        if (slot.ticket == 0)
        {
            ++m_Head;
            continue;
        }
        if ((slot.status & (kDtSuccess | kDtFailure)) != 0)
        {
            // A finished result waits for its owner through two visits (keepAlive 0, then 1) and
            // is dropped on the third, so an abandoned request cannot hold its slot for good.
            if (slot.keepAlive++ >= 2)
            {
                slot.ticket = 0;
                slot.status = 0;
            }
            ++m_Head;
            continue;
        }
        if (slot.status == 0)
        {
            slot.status = m_Query->beginPathSearch(slot.startRef, slot.endRef, slot.start.GetPtr(), slot.end.GetPtr(),
                                                   slot.filter);
            // The mesh may have changed while the request waited, so the stamp is taken again as
            // the search begins. A stamp of 0 is left alone to stay stale.
            if (slot.stamp != 0)
                slot.stamp = m_Query->mesh()->changeCounter();
        }
        if ((slot.status & kDtInProgress) != 0)
        {
            int done = 0;
            slot.status = m_Query->stepPathSearch(budget, &done);
            budget -= done;
        }
        // The status of finishing replaces that of the search and is what StatusOf reports from
        // then on.
        if (dtSucceeded(slot.status))
        {
            int n = 0;
            slot.status = m_Query->finishPathSearch(slot.path, &n, m_MaxPath);
            slot.count = n;
        }
        // The head stays on this slot, so the next Update goes on with the same search.
        if (budget < 1)
            return;
        ++m_Head;
    }
}

PathRequestSlot* PathRequestQueue::SlotOf(int32_t ticket)
{
    // Free slots carry ticket 0, so without the first test a ticket of 0 would match one of them.
    for (PathRequestSlot& slot : m_Slots)
        if (ticket != 0 && slot.ticket == ticket)
            return &slot;
    return nullptr;
}

const PathRequestSlot* PathRequestQueue::SlotOf(int32_t ticket) const
{
    return const_cast<PathRequestQueue*>(this)->SlotOf(ticket);
}

dtResult PathRequestQueue::StatusOf(int32_t ticket) const
{
    const PathRequestSlot* slot = SlotOf(ticket);
    // A ticket that was taken or has expired reads as a failure. A status of 0 means that the
    // search has not begun.
    return slot != nullptr ? slot->status : kDtFailure;
}

// Hands the result over once: the slot is freed, and a second call with the same ticket fails. The
// status is not looked at here, so ask StatusOf first whether the search is done.
dtResult PathRequestQueue::TakeResult(int32_t ticket, dtPolyId* buffer, int maxPath, int* outCount, uint32_t* outStamp)
{
    PathRequestSlot* slot = SlotOf(ticket);
    if (slot == nullptr)
        return kDtFailure;
    const int n = std::min(slot->count, maxPath);
    std::memcpy(buffer, slot->path, static_cast<size_t>(n) * sizeof(dtPolyId));
    *outCount = slot->count;
    *outStamp = slot->stamp;
    slot->ticket = 0;
    slot->status = 0;
    return kDtSuccess;
}

void PathRequestQueue::MarkResultStale(int32_t ticket)
{
    // Also before the search begins: it runs with the filter copied at submission.
    PathRequestSlot* slot = SlotOf(ticket);
    // Only unfinished requests are marked; a finished one keeps the stamp of the mesh state its
    // search began with.
    if (slot != nullptr && (slot->status & (kDtSuccess | kDtFailure)) == 0)
        slot->stamp = 0;
}
