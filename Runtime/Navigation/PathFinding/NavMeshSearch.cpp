// The query filter, the node pools and open heap, portals between adjacent
// polygons, and the sliced A* path search over ground polygons, stored
// connections and run-time connections.
#include <cmath>
#include "Runtime/Navigation/PathFinding/NavAlloc.h"
#include "Runtime/Navigation/PathFinding/NavGeometry.h"
#include "Runtime/Navigation/PathFinding/NavMeshQuery.h"

namespace
{
// Ends a bucket chain. init caps the capacity at 65535, so the highest node index is 65534 and
// cannot be mistaken for it.
const uint16_t kSearchNullIndex = 0xFFFF;
// Just under 1, so the distance still to go is estimated slightly short: 100 units count as 99.9.
const float kSearchHeuristicScale = 0.999F;

// Drops the top byte and keeps the low 24 bits, which callers join to a fresh kDtSuccess or
// kDtFailure so that details gathered earlier survive the change of state.
dtResult SearchDetail(dtResult r)
{
    return r & 0x00FFFFFFu;
}

// The projection of p onto the segment a-b in xz, clamped to 0.05 ... 0.95.
void SearchPortalPoint(const float* left, const float* right, const float* p, float* out)
{
    float t = 0.0F;
    // Called for t alone. On an edge 10 units long the clamp below keeps the point 0.5 to 9.5
    // units from left, away from both corners.
    distanceToSegmentSq2D(p, left, right, &t);
    t = t < 0.05F ? 0.05F : (t > 0.95F ? 0.95F : t);
    dtLerp3(out, left, right, t);
}
} // namespace

// The pool takes its bucket from the low bits, while references also differ in slot and generation
// bits further up. The right shifts carry those down, so that polygons of different tiles spread
// over the buckets.
uint32_t dtNodeHash(dtPolyId ref)
{
    uint32_t h = ~(ref * 0x7FFFu);
    h ^= h >> 10;
    h *= 9u;
    h ^= h >> 6;
    h += ~(h << 11);
    h ^= h >> 16;
    return h;
}

// Leaves the pool complete or empty: a bad argument or failed allocation ends with capacity 0,
// which beginPathSearch reports as kDtOutOfNodes.
bool dtSearchNodePool::init(int capacity, int bucketCount)
{
    release();
    // The bucket is found with a mask of bucketCount - 1, so only powers of two will do: 64 & 63
    // is 0 and passes, 48 & 47 is 32 and fails.
    if (capacity < 1 || capacity > 65535 || bucketCount < 1 || (bucketCount & (bucketCount - 1)) != 0)
        return false;
    m_Nodes = static_cast<dtSearchNode*>(navAllocate(sizeof(dtSearchNode) * static_cast<size_t>(capacity)));
    m_Next = static_cast<uint16_t*>(navAllocate(sizeof(uint16_t) * static_cast<size_t>(capacity)));
    m_Heads = static_cast<uint16_t*>(navAllocate(sizeof(uint16_t) * static_cast<size_t>(bucketCount)));
    if (m_Nodes == nullptr || m_Next == nullptr || m_Heads == nullptr)
    {
        release();
        return false;
    }
    for (int i = 0; i < capacity; ++i)
    {
        m_Nodes[i] = dtSearchNode{{0, 0, 0}, 0, 0, 0, 0};
        m_Next[i] = kSearchNullIndex;
    }
    // clear() loops over m_BucketCount, which release() has set to 0, so the count must be stored
    // first or the heads would stay uninitialised.
    m_Capacity = capacity;
    m_BucketCount = bucketCount;
    clear();
    return true;
}

void dtSearchNodePool::release()
{
    navFree(m_Nodes);
    navFree(m_Next);
    navFree(m_Heads);
    m_Nodes = nullptr;
    m_Next = m_Heads = nullptr;
    m_Capacity = m_BucketCount = m_Used = 0;
}

// Resets the chain heads but not the nodes: without a head no old node is reachable, and getNode
// rewrites cost, total, word and ref before handing one out.
void dtSearchNodePool::clear()
{
    for (int i = 0; i < m_BucketCount; ++i)
        m_Heads[i] = kSearchNullIndex;
    m_Used = 0;
}

dtSearchNode* dtSearchNodePool::findNode(dtPolyId ref) const
{
    if (m_BucketCount == 0)
        return nullptr;
    for (uint16_t i = m_Heads[dtNodeHash(ref) & static_cast<uint32_t>(m_BucketCount - 1)]; i != kSearchNullIndex;
         i = m_Next[i])
    {
        if (m_Nodes[i].ref == ref)
            return &m_Nodes[i];
    }
    return nullptr;
}

// Finds the node of ref or takes the next unused one. Nodes are not moved or given back singly, so
// the pointers in the open heap and m_LastBestNode hold until clear() or release(). Null means the
// pool is full or not set up.
dtSearchNode* dtSearchNodePool::getNode(dtPolyId ref)
{
    if (m_BucketCount == 0)
        return nullptr;
    const uint32_t bucket = dtNodeHash(ref) & static_cast<uint32_t>(m_BucketCount - 1);
    for (uint16_t i = m_Heads[bucket]; i != kSearchNullIndex; i = m_Next[i])
    {
        if (m_Nodes[i].ref == ref)
            return &m_Nodes[i];
    }
    if (m_Used >= m_Capacity)
        return nullptr;
    const uint16_t index = static_cast<uint16_t>(m_Used++);
    dtSearchNode& node = m_Nodes[index];
    node.cost = 0.0F;
    node.total = 0.0F;
    // A word of 0 means neither open nor closed and no parent; expandLink reads it as a node whose
    // position is still to be set.
    node.word = 0;
    node.ref = ref;
    m_Next[index] = m_Heads[bucket];
    m_Heads[bucket] = index;
    return &node;
}

bool dtOpenHeap::init(int capacity)
{
    release();
    if (capacity < 1)
        return false;
    m_Nodes = static_cast<dtSearchNode**>(navAllocate(sizeof(dtSearchNode*) * (static_cast<size_t>(capacity) + 1)));
    if (m_Nodes == nullptr)
        return false;
    m_Capacity = capacity;
    m_Size = 0;
    return true;
}

void dtOpenHeap::release()
{
    navFree(m_Nodes);
    m_Nodes = nullptr;
    m_Capacity = m_Size = 0;
}

// Moves node up a binary heap with the lowest total at slot 0 and the children of i at 2i + 1 and
// 2i + 2. Slot i is overwritten, so its content must be spare or node itself. With total 3 in slot
// 0 and 8 in slot 1, a node of total 5 starting at slot 4 moves the 8 down to 4 and ends in 1.
void dtOpenHeap::bubbleUp(int i, dtSearchNode* node)
{
    int parent = (i - 1) / 2;
    while (i > 0 && m_Nodes[parent]->total > node->total)
    {
        m_Nodes[i] = m_Nodes[parent];
        i = parent;
        parent = (i - 1) / 2;
    }
    m_Nodes[i] = node;
}

void dtOpenHeap::push(dtSearchNode* node)
{
    // A node is in the heap at most once and the pool is no larger, so this holds but for misuse.
    if (m_Size >= m_Capacity)
        return;
    m_Size++;
    bubbleUp(m_Size - 1, node);
}

// The hole left by the root sinks along the smaller children to the bottom, then the last node is
// bubbled up from there. Totals 1, 4, 2, 9, 5 give back the 1: the 2 moves to slot 0, the 5 lands
// in slot 2, leaving 2, 4, 5, 9.
dtSearchNode* dtOpenHeap::pop()
{
    if (m_Size == 0)
        return nullptr;
    dtSearchNode* root = m_Nodes[0];
    m_Size--;
    dtSearchNode* last = m_Nodes[m_Size];
    if (m_Size == 0)
        return root;
    int i = 0;
    int child = 1;
    while (child < m_Size)
    {
        if (child + 1 < m_Size && m_Nodes[child + 1]->total < m_Nodes[child]->total)
            child++;
        m_Nodes[i] = m_Nodes[child];
        i = child;
        child = i * 2 + 1;
    }
    bubbleUp(i, last);
    return root;
}

// Restores the order after a total was lowered. The node moves only towards the root, so a raised
// total would stay misplaced; expandLink calls this just when the new total is smaller.
void dtOpenHeap::modify(dtSearchNode* node)
{
    for (int i = 0; i < m_Size; ++i)
    {
        if (m_Nodes[i] == node)
        {
            bubbleUp(i, node);
            return;
        }
    }
}

// A run-time connection's layer is an index turned into a bit, layer 35 giving bit 3 through the &
// 31, and a record without links is refused. A polygon passes when its mask shares a bit with the
// filter's.
bool dtNavMeshQuery::passesFilter(dtPolyId ref, const dtQueryFilter& filter) const
{
    if (const dtRuntimeOffMeshLink* runtime = m_Mesh->runtimeLinkOfRef(ref))
        return ((1u << (runtime->layer & 31)) & filter.layerMask) != 0 && runtime->firstLink >= 0;
    const dtMeshTile* tile = nullptr;
    const dtPolygon* polygon = nullptr;
    if (dtFailed(m_Mesh->resolvePolyRef(ref, &tile, &polygon)))
        return false;
    return (polygon->layerMask & filter.layerMask) != 0;
}

namespace
{
// A cost override stored in tile data comes from a file: only what setOffMeshCost
// keeps (0 or more) overrides, anything else uses the layer cost, since a
// negative or NaN cost keeps lowering or unordering the totals and the search
// never ends.
bool dtOverridesCost(float costOverride)
{
    return costOverride >= 0.0F;
}
} // namespace

// Gives the price per unit of distance, which expandLink multiplies by the length of a stretch. A
// reference that does not resolve gets the largest float, so a way over it loses to ways of
// ordinary cost.
float dtNavMeshQuery::traversalCost(dtPolyId ref, const dtQueryFilter& filter) const
{
    if (const dtRuntimeOffMeshLink* runtime = m_Mesh->runtimeLinkOfRef(ref))
        return dtOverridesCost(runtime->record.costOverride) ? runtime->record.costOverride
                                                             : filter.layerCosts[runtime->layer & 31];
    const dtMeshTile* tile = nullptr;
    const dtPolygon* polygon = nullptr;
    if (dtFailed(m_Mesh->resolvePolyRef(ref, &tile, &polygon)))
        return kDtLargestFloat;
    if (polygon->type() == kDtConnectionPolygon)
    {
        // Off-mesh polygons lie in one block, with their records in the same order: if the block
        // starts at 40, polygon 42 has record 2. The tile check does not compare types with the
        // block, so an index outside it falls back to the layer cost.
        const long index = (polygon - tile->polygons) - tile->header->firstOffMeshPolygon;
        if (index >= 0 && index < tile->header->offMeshCount)
        {
            const float costOverride = tile->offMeshRecords[index].costOverride;
            if (dtOverridesCost(costOverride))
                return costOverride;
        }
    }
    return filter.layerCosts[polygon->layer() & 31];
}

// Either side may be a polygon or a run-time connection. Two ground polygons give a segment; with
// a connection involved, left and right are one point, an end of that connection. The type outputs
// are optional and are already written when a later step fails.
dtResult dtNavMeshQuery::portalBetween(dtPolyId fromRef, dtPolyId toRef, float* outLeft, float* outRight,
                                       uint8_t* outFromType, uint8_t* outToType) const
{
    const dtMeshTile* fromTile = nullptr;
    const dtPolygon* from = nullptr;
    const dtMeshTile* toTile = nullptr;
    const dtPolygon* to = nullptr;
    const bool fromPolygon = !dtFailed(m_Mesh->resolvePolyRef(fromRef, &fromTile, &from));
    const bool toPolygon = !dtFailed(m_Mesh->resolvePolyRef(toRef, &toTile, &to));
    if (!fromPolygon)
        fromTile = m_Mesh->tileOfRef(fromRef);
    if (!toPolygon)
        toTile = m_Mesh->tileOfRef(toRef);
    if (fromTile == nullptr || toTile == nullptr || fromTile->header == nullptr || toTile->header == nullptr)
        return kDtFailure | kDtInvalidParam;
    const uint8_t connectionType = kDtConnectionPolygon;
    const uint8_t fromType = fromPolygon ? static_cast<uint8_t>(from->type()) : connectionType;
    const uint8_t toType = toPolygon ? static_cast<uint8_t>(to->type()) : connectionType;
    if (outFromType != nullptr)
        *outFromType = fromType;
    if (outToType != nullptr)
        *outToType = toType;

    if (fromPolygon && toPolygon)
    {
        const auto vertex = [](const dtMeshTile* tile, const dtPolygon* p, int k) {
            return &tile->vertices[p->vertices[k] * 3];
        };
        const auto findLink = [](const dtMeshTile* tile, const dtPolygon* p, dtPolyId target) -> const dtPolyLink* {
            for (uint32_t i = p->firstLink; i != kDtNoLink; i = tile->links[i].next)
            {
                if (tile->links[i].target == target)
                    return &tile->links[i];
            }
            return nullptr;
        };
        if (from->type() == kDtGroundPolygon && to->type() == kDtGroundPolygon)
        {
            const dtPolyLink* link = findLink(fromTile, from, toRef);
            if (link == nullptr || link->edge >= from->vertexCount)
                return kDtFailure | kDtInvalidParam;
            const float* va = vertex(fromTile, from, link->edge);
            const float* vb = vertex(fromTile, from, (link->edge + 1) % from->vertexCount);
            dtCopy3(outLeft, va);
            dtCopy3(outRight, vb);
            // A border link may cover only part of the edge: portalMin and portalMax count in
            // 255ths from va to vb. On a 10-unit edge, 51 and 204 give 0.2 and 0.8, so the portal
            // runs from 2 to 8 units.
            if (link->side != kDtInsideSide && !(link->portalMin == 0 && link->portalMax == 255))
            {
                float tmin = link->portalMin / 255.0F, tmax = link->portalMax / 255.0F;
                tmin = tmin < 0.0F ? 0.0F : (tmin > 1.0F ? 1.0F : tmin);
                tmax = tmax < 0.0F ? 0.0F : (tmax > 1.0F ? 1.0F : tmax);
                dtLerp3(outLeft, va, vb, tmin);
                dtLerp3(outRight, va, vb, tmax);
            }
            return kDtSuccess;
        }
        // Both directions read the link held by the connection polygon, since there the edge
        // number is also the vertex number of the end concerned.
        const bool toConnection = from->type() == kDtGroundPolygon;
        const dtMeshTile* holderTile = toConnection ? toTile : fromTile;
        const dtPolygon* holder = toConnection ? to : from;
        const dtPolyLink* link = findLink(holderTile, holder, toConnection ? fromRef : toRef);
        if (link == nullptr || link->edge >= holder->vertexCount)
            return kDtFailure | kDtInvalidParam;
        dtCopy3(outLeft, vertex(holderTile, holder, link->edge));
        dtCopy3(outRight, outLeft);
        return kDtSuccess;
    }

    // A run-time connection on either side: the run-time link of from whose target is to.
    int k = -1;
    for (const dtPolyLink* link = m_Mesh->firstRuntimeLink(fromTile, fromRef); link != nullptr;
         link = m_Mesh->nextRuntimeLink(fromTile, link))
    {
        if (link->target == toRef)
        {
            k = link->edge;
            break;
        }
    }
    if (k < 0)
        return kDtFailure;
    const dtRuntimeOffMeshLink* connection = m_Mesh->runtimeLinkOfRef(fromRef);
    if (connection == nullptr)
        connection = m_Mesh->runtimeLinkOfRef(toRef);
    if (connection == nullptr)
        return kDtFailure;
    dtCopy3(outLeft, k == 0 ? connection->landedStart : connection->landedEnd);
    dtCopy3(outRight, outLeft);
    return kDtSuccess;
}

// Result 0 lacks kDtInProgress, so a later stepPathSearch returns at once. The pool and the heap
// keep their content until beginPathSearch clears them.
void dtNavMeshQuery::clearSearch()
{
    m_SearchResult = 0;
    m_LastBestNode = nullptr;
    m_LastBestHeuristic = 0.0F;
    m_StartRef = m_EndRef = 0;
    m_StartPos[0] = m_StartPos[1] = m_StartPos[2] = 0.0F;
    m_EndPos[0] = m_EndPos[1] = m_EndPos[2] = 0.0F;
    m_Filter = nullptr;
}

// Keeps a pointer to filter, not a copy, so the filter has to live until the search is finished.
// Both references must name polygons. Only the start is tested against the filter here; the end is
// tested when a link reaches it.
dtResult dtNavMeshQuery::beginPathSearch(dtPolyId startRef, dtPolyId endRef, const float* startPos,
                                         const float* endPos, const dtQueryFilter& filter)
{
    clearSearch();
    m_StartRef = startRef;
    m_EndRef = endRef;
    dtCopy3(m_StartPos, startPos);
    dtCopy3(m_EndPos, endPos);
    m_Filter = &filter;
    // Set before the tests, so that an early return leaves a failed search for the finishing calls
    // to report and clear.
    m_SearchResult = kDtFailure;
    if (startRef == 0 || endRef == 0 || !m_Mesh->isPolyRefValid(startRef) || !m_Mesh->isPolyRefValid(endRef))
        return kDtFailure | kDtInvalidParam;
    const dtMeshTile* tile = nullptr;
    const dtPolygon* start = nullptr;
    m_Mesh->resolvePolyRefUnchecked(startRef, &tile, &start);
    if ((start->layerMask & filter.layerMask) == 0)
        return kDtFailure;
    if (startRef == endRef)
    {
        m_SearchResult = kDtSuccess;
        return kDtSuccess;
    }
    // Without a main pool no search can run.
    if (m_MainPool.capacity() == 0)
        return kDtFailure | kDtOutOfNodes;
    m_MainPool.clear();
    m_OpenHeap.clear();
    float nearest[3];
    nearestPointOnPoly(startRef, endPos, nearest);
    const float heuristic = std::sqrt(dtDistanceSq3D(endPos, nearest)) * kSearchHeuristicScale;
    dtSearchNode* node = m_MainPool.getNode(startRef);
    dtCopy3(node->position, startPos);
    node->cost = 0.0F;
    node->total = heuristic;
    node->word = kDtNodeOpen;
    m_OpenHeap.push(node);
    // With the start as the first best node, a search that gets nowhere still yields a path of the
    // start polygon.
    m_LastBestNode = node;
    m_LastBestHeuristic = heuristic;
    m_SearchResult = kDtInProgress;
    return m_SearchResult;
}

void dtNavMeshQuery::expandLink(dtSearchNode* current, const dtMeshTile* tile, const dtPolygon* polygon,
                                dtPolyId parentRef, dtPolyId neighbour)
{
    (void)tile;
    (void)polygon;
    if (neighbour == 0 || neighbour == parentRef || !passesFilter(neighbour, *m_Filter))
        return;
    dtSearchNode* node = m_MainPool.getNode(neighbour);
    if (node == nullptr)
    {
        m_SearchResult |= kDtOutOfNodes;
        return;
    }
    // The position is chosen when the first portal is found and kept, even if a cheaper parent
    // turns up later. If the portal fails, the word is still 0, so another link may try again.
    if ((node->word & (kDtNodeOpen | kDtNodeClosed)) == 0)
    {
        float left[3], right[3];
        if (dtFailed(portalBetween(current->ref, neighbour, left, right, nullptr, nullptr)))
            return;
        if (dtDistanceSq3D(left, right) > 0.0001F)
            SearchPortalPoint(left, right, current->position, node->position);
        else
            dtCopy3(node->position, left);
    }
    // The stretch crosses current, so current's price applies: with cost 10 so far, 4 units at
    // price 2 make 18.
    float cost = current->cost +
                 std::sqrt(dtDistanceSq3D(current->position, node->position)) * traversalCost(current->ref, *m_Filter);
    float heuristic = 0.0F;
    float nearest[3];
    if (neighbour == m_EndRef)
    {
        // At the goal the last stretch to m_EndPos is added and the estimate stays 0, so total is
        // the price of the whole path.
        cost += std::sqrt(dtDistanceSq3D(node->position, m_EndPos)) * traversalCost(neighbour, *m_Filter);
    }
    else if (!dtFailed(nearestPointOnPoly(neighbour, m_EndPos, nearest)))
    {
        heuristic = std::sqrt(dtDistanceSq3D(m_EndPos, nearest)) * kSearchHeuristicScale;
    }
    else if (const dtRuntimeOffMeshLink* connection = m_Mesh->runtimeLinkOfRef(neighbour))
    {
        const float toStart = std::sqrt(dtDistanceSq3D(m_EndPos, connection->landedStart));
        const float toEnd = std::sqrt(dtDistanceSq3D(m_EndPos, connection->landedEnd));
        heuristic = toStart < toEnd ? toStart : toEnd;
    }
    // Remembers the node with the lowest estimate, from which a partial path is built when the
    // goal is not reached. Ties keep the earlier node.
    if (heuristic < m_LastBestHeuristic)
    {
        m_LastBestNode = node;
        m_LastBestHeuristic = heuristic;
    }
    const float total = cost + heuristic;
    const bool open = (node->word & kDtNodeOpen) != 0;
    const bool closed = (node->word & kDtNodeClosed) != 0;
    // Equal totals are turned away too: a known 25 stays against a new 25 and gives way to 24.
    // This also gives modify the lowered total it needs.
    if ((open || closed) && total >= node->total)
        return;
    // The word holds the parent's index plus one, 0 for none, beside the flags. Rebuilding it
    // leaves out kDtNodeClosed, so a closed node reached more cheaply is opened again.
    node->word = (m_MainPool.indexPlusOne(current) & kDtNodeParentMask) | (node->word & kDtNodeOpen);
    node->ref = neighbour;
    node->cost = cost;
    node->total = total;
    if (open)
    {
        m_OpenHeap.modify(node);
    }
    else
    {
        node->word |= kDtNodeOpen;
        m_OpenHeap.push(node);
    }
}

// Expands at most maxIterations nodes and can be called again while the result holds
// kDtInProgress. Both references are tested anew each time, since a tile may have been erased
// between two calls.
dtResult dtNavMeshQuery::stepPathSearch(int maxIterations, int* outDoneIterations)
{
    if ((m_SearchResult & kDtInProgress) == 0)
        return m_SearchResult;
    if (!m_Mesh->isPolyRefValid(m_StartRef) || !m_Mesh->isPolyRefValid(m_EndRef))
    {
        m_SearchResult = kDtFailure;
        return m_SearchResult;
    }
    int done = 0;
    const auto finish = [&](dtResult r) {
        m_SearchResult = r;
        if (outDoneIterations != nullptr)
            *outDoneIterations = done;
        return r;
    };
    while (done < maxIterations)
    {
        if (m_OpenHeap.empty())
            break;
        dtSearchNode* current = m_OpenHeap.pop();
        done++;
        current->word = (current->word & ~kDtNodeOpen) | kDtNodeClosed;
        // Tested when the node leaves the heap, not when it is first found, so cheaper ways found
        // in the meantime count.
        if (current->ref == m_EndRef)
        {
            // Needed although the goal has estimate 0: another node may have had 0 first and kept
            // its place in the tie.
            m_LastBestNode = current;
            return finish(kDtSuccess | SearchDetail(m_SearchResult));
        }
        const dtMeshTile* tile = nullptr;
        const dtPolygon* polygon = nullptr;
        if (dtFailed(m_Mesh->resolvePolyRef(current->ref, &tile, &polygon)))
        {
            // Without a polygon the reference is handled as a run-time connection, which needs
            // only its tile; the null polygon skips the stored links below.
            polygon = nullptr;
            tile = m_Mesh->tileOfRef(current->ref);
            if (tile == nullptr || tile->header == nullptr)
                return finish(kDtFailure);
        }
        dtPolyId parentRef = 0;
        if (const dtSearchNode* parent = m_MainPool.parentOf(current))
        {
            parentRef = parent->ref;
            const dtMeshTile* parentTile = m_Mesh->tileOfRef(parentRef);
            if (parentTile == nullptr || parentTile->header == nullptr)
                return finish(kDtFailure);
            if (!m_Mesh->runtimeRefSplit(parentRef, nullptr, nullptr) && !m_Mesh->isPolyRefValid(parentRef))
                return finish(kDtFailure | SearchDetail(m_SearchResult));
        }
        for (const dtPolyLink* link = m_Mesh->firstRuntimeLink(tile, current->ref); link != nullptr;
             link = m_Mesh->nextRuntimeLink(tile, link))
            expandLink(current, tile, polygon, parentRef, link->target);
        if (polygon != nullptr)
        {
            for (uint32_t i = polygon->firstLink; i != kDtNoLink; i = tile->links[i].next)
                expandLink(current, tile, polygon, parentRef, tile->links[i].target);
        }
    }
    // An empty heap counts as success even when the goal was not reached; finishPathSearch then
    // adds kDtPartialResult. Otherwise the search stays in progress.
    if (m_OpenHeap.empty())
        m_SearchResult = kDtSuccess | SearchDetail(m_SearchResult);
    if (outDoneIterations != nullptr)
        *outDoneIterations = done;
    return m_SearchResult;
}

// The parents lead from last back to the start, so the chain A, B, C is first met as C, B, A.
// After the reversal it is written from A: with maxPath 2 the path is A, B plus kDtBufferTooSmall,
// so a short buffer loses the far end. The old chains are gone afterwards, so the search ends
// here.
dtResult dtNavMeshQuery::writeChain(dtSearchNode* last, dtPolyId* outPath, int* outCount, int maxPath,
                                    dtResult detail)
{
    // Reverse the parent chain in place, so that it runs from the start.
    dtSearchNode* previous = nullptr;
    dtSearchNode* node = last;
    while (node != nullptr)
    {
        // Read before the word is overwritten, or the rest of the chain would be lost.
        dtSearchNode* next = m_MainPool.parentOf(node);
        const uint32_t link = previous != nullptr ? m_MainPool.indexPlusOne(previous) : 0u;
        node->word = (node->word & ~kDtNodeParentMask) | link;
        previous = node;
        node = next;
    }
    int n = 0;
    for (node = previous; node != nullptr; node = m_MainPool.parentOf(node))
    {
        if (n >= maxPath)
        {
            detail |= kDtBufferTooSmall;
            break;
        }
        outPath[n++] = node->ref;
    }
    clearSearch();
    *outCount = n;
    return kDtSuccess | detail;
}

dtResult dtNavMeshQuery::finishAtStart(dtPolyId* outPath, int* outCount)
{
    outPath[0] = m_StartRef;
    const dtResult detail = SearchDetail(m_SearchResult);
    clearSearch();
    *outCount = 1;
    return kDtSuccess | detail;
}

// Ends the search and writes the path to the goal, or else to the node with the lowest estimate. A
// missing buffer is refused without clearing, so the call can be repeated with room.
dtResult dtNavMeshQuery::finishPathSearch(dtPolyId* outPath, int* outCount, int maxPath)
{
    *outCount = 0;
    // Nothing is written to an output that has no room.
    if (outPath == nullptr || maxPath < 1)
        return kDtFailure | kDtInvalidParam;
    if (dtFailed(m_SearchResult))
    {
        clearSearch();
        return kDtFailure;
    }
    if (m_StartRef == m_EndRef)
        return finishAtStart(outPath, outCount);
    dtResult detail = SearchDetail(m_SearchResult);
    if (m_LastBestNode == nullptr)
    {
        clearSearch();
        return kDtFailure;
    }
    if (m_LastBestNode->ref != m_EndRef)
        detail |= kDtPartialResult;
    return writeChain(m_LastBestNode, outPath, outCount, maxPath, detail);
}

// Ends the path at the furthest polygon of existingPath for which the search has a node: with A,
// B, C, D given and nodes for A to C, it ends at C. The way there is the one the search found and
// may differ from existingPath.
dtResult dtNavMeshQuery::finishPartialPathSearch(const dtPolyId* existingPath, int existingCount, dtPolyId* outPath,
                                                 int* outCount, int maxPath)
{
    *outCount = 0;
    if (outPath == nullptr || maxPath < 1)
        return kDtFailure | kDtInvalidParam;
    if (existingCount <= 0 || existingPath == nullptr)
        return kDtFailure;
    if (dtFailed(m_SearchResult))
    {
        clearSearch();
        return kDtFailure;
    }
    if (m_StartRef == m_EndRef)
        return finishAtStart(outPath, outCount);
    dtSearchNode* node = nullptr;
    for (int i = existingCount - 1; i >= 0 && node == nullptr; --i)
        node = m_MainPool.findNode(existingPath[i]);
    if (node == nullptr)
        return kDtFailure;
    return writeChain(node, outPath, outCount, maxPath, SearchDetail(m_SearchResult));
}
