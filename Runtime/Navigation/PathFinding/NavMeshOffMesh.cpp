// Off-mesh connections of the mesh: the stored ones in the tile data, and
// the run-time ones kept per slot in its run-time table with their links to
// the surface. Every change advances changeCounter.
#include <cstring>
#include "Runtime/Navigation/PathFinding/NavAlloc.h"
#include "Runtime/Navigation/PathFinding/NavGeometry.h"
#include "Runtime/Navigation/PathFinding/NavMeshTiles.h"

namespace
{
// Ends the index lists here. In a link's unsigned next it is stored as 0xFFFFFFFF and cast back to
// -1, so loops test the sign rather than compare with this constant.
const int32_t kOffMeshNone = -1;

// Numbers the eight sides around the box in steps of an eighth turn, from +x (0) through +z (2),
// -x (4) and -z (6), odd numbers being the corners, so the opposite side is always four away.
// Height plays no part. A point on the upper bound is already outside and one on the lower bound
// still inside: for a box from 0 to 10 in x and z, (10, 5) gives 0 and (0, 5) gives kDtInsideSide.
uint8_t OffMeshSideOfBox(const float* p, const float* lo, const float* hi)
{
    const bool a = p[0] >= hi[0], b = p[2] >= hi[2], c = p[0] < lo[0], d = p[2] < lo[2];
    if (a && !b && !c && !d)
        return 0;
    if (a && b && !c && !d)
        return 1;
    if (!a && b && !c && !d)
        return 2;
    if (!a && b && c && !d)
        return 3;
    if (!a && !b && c && !d)
        return 4;
    if (!a && !b && c && d)
        return 5;
    if (!a && !b && !c && d)
        return 6;
    if (a && !b && !c && d)
        return 7;
    return kDtInsideSide;
}

// Walks the whole free list, so its cost grows with the number of free records.
int OffMeshFreeCount(const dtPolyLink* records, int32_t head)
{
    int n = 0;
    for (int32_t i = head; i >= 0; i = static_cast<int32_t>(records[i].next))
        n++;
    return n;
}

// Grows a pool (to 4 records when it had none, else to twice its capacity)
// until `needed` records are free; the new records are chained in index
// order ahead of the free list. False when a block cannot be had.
bool OffMeshReserveLinks(dtRuntimeLinkTable& table, int needed)
{
    // Counted again after each doubling, as one may not be enough. An empty pool asked for 3 gets
    // 4 records and stops.
    while (OffMeshFreeCount(table.links, table.linkFreeHead) < needed)
    {
        const int32_t old = table.linkCapacity;
        const int32_t grown = old == 0 ? 4 : old * 2;
        // Held apart from table.links so that a failed call leaves the table's pointer and
        // capacity as they were. The block may move: links name each other by index and survive
        // that, but a dtPolyLink pointer or reference taken earlier does not.
        void* block = navReallocate(table.links, sizeof(dtPolyLink) * static_cast<size_t>(grown));
        if (block == nullptr)
            return false;
        table.links = static_cast<dtPolyLink*>(block);
        table.linkCapacity = grown;
        // Runs downwards so that the lowest new index ends up first. Growing from 4 to 8 with
        // record 2 free gives the chain 4, 5, 6, 7, 2.
        for (int32_t i = grown - 1; i >= old; --i)
        {
            table.links[i].next = static_cast<uint32_t>(table.linkFreeHead);
            table.linkFreeHead = i;
        }
    }
    return true;
}

// Makes sure one connection record is free, growing only when the free list is empty. As with the
// links, growth may move the block, so references into connections must be taken afterwards.
bool OffMeshReserveConnection(dtRuntimeLinkTable& table)
{
    if (table.connectionFreeHead >= 0)
        return true;
    const int32_t old = table.connectionCapacity;
    const int32_t grown = old == 0 ? 4 : old * 2;
    void* block = navReallocate(table.connections, sizeof(dtRuntimeOffMeshLink) * static_cast<size_t>(grown));
    if (block == nullptr)
        return false;
    table.connections = static_cast<dtRuntimeOffMeshLink*>(block);
    table.connectionCapacity = grown;
    for (int32_t i = grown - 1; i >= old; --i)
    {
        // Reallocated memory has no defined content past the old capacity, so each new record is
        // cleared before its two list fields are set.
        std::memset(&table.connections[i], 0, sizeof(dtRuntimeOffMeshLink));
        table.connections[i].firstLink = kOffMeshNone;
        table.connections[i].next = table.connectionFreeHead;
        table.connectionFreeHead = i;
    }
    return true;
}

// Takes the first free link and fills every field. It does not test for an empty pool: the caller
// must have reserved enough links with OffMeshReserveLinks beforehand.
int32_t OffMeshTakeLink(dtRuntimeLinkTable& table, dtPolyId target, uint8_t edge, uint8_t side)
{
    const int32_t index = table.linkFreeHead;
    dtPolyLink& link = table.links[index];
    // The free list's next must be read before the following line overwrites it.
    table.linkFreeHead = static_cast<int32_t>(link.next);
    link.next = static_cast<uint32_t>(kOffMeshNone);
    link.target = target;
    link.edge = edge;
    link.side = side;
    link.portalMin = 0;
    link.portalMax = 0;
    return index;
}

// The head may be a polygon's entry in polygonHeads or a connection's firstLink, but it must
// belong to the same table as the link, since the index has a meaning only there.
void OffMeshPushFront(dtRuntimeLinkTable& table, int32_t* head, int32_t index)
{
    table.links[index].next = static_cast<uint32_t>(*head);
    *head = index;
}

// Overwrites next, so the caller must have read it and unhooked the link from its list first.
void OffMeshReturnLink(dtRuntimeLinkTable& table, int32_t index)
{
    table.links[index].next = static_cast<uint32_t>(table.linkFreeHead);
    table.linkFreeHead = index;
}

// Takes every link whose target is ref out of a list and returns it to the pool.
void OffMeshDropLinksTo(dtRuntimeLinkTable& table, int32_t* head, dtPolyId ref)
{
    // Points at whichever field holds the current index, the head or the next of the link before,
    // so removing the first link needs no case of its own. After a removal it stays put, and the
    // link that moved up is tested in turn.
    int32_t* previous = head;
    while (*previous >= 0)
    {
        const int32_t index = *previous;
        dtPolyLink& link = table.links[index];
        if (link.target == ref)
        {
            *previous = static_cast<int32_t>(link.next);
            OffMeshReturnLink(table, index);
        }
        else
        {
            // Reads the unsigned next as a signed value, so the end mark 0xFFFFFFFF shows up as -1
            // and stops the loop.
            previous = reinterpret_cast<int32_t*>(&link.next);
        }
    }
}
} // namespace

// Wraps from 0xFFFFFFFF to 1, so an advance never leaves the counter at 0.
void dtNavMesh::advanceChangeCounter()
{
    m_ChangeCounter = m_ChangeCounter == 0xFFFFFFFFu ? 1u : m_ChangeCounter + 1u;
}

// Shared check behind the stored-connection methods: the reference must resolve, its polygon must
// be of the connection type, and it must lie in the tile's off-mesh range. The outputs are written
// only on success.
bool dtNavMesh::resolveStoredConnection(dtPolyId ref, const dtMeshTile** outTile, const dtPolygon** outPolygon) const
{
    const dtMeshTile* tile = nullptr;
    const dtPolygon* polygon = nullptr;
    if (dtFailed(resolvePolyRef(ref, &tile, &polygon)) || polygon->type() != kDtConnectionPolygon)
        return false;
    // Connection polygons and their records run in parallel. With firstOffMeshPolygon 10 and
    // offMeshCount 3, polygons 10 to 12 give records 0 to 2, and anything else is refused.
    const long index = (polygon - tile->polygons) - tile->header->firstOffMeshPolygon;
    if (index < 0 || index >= tile->header->offMeshCount)
        return false;
    *outTile = tile;
    *outPolygon = polygon;
    return true;
}

// Either output may be null when the caller needs only the other.
bool dtNavMesh::offMeshRecordOfRef(dtPolyId ref, const dtOffMeshRecord** outRecord, const dtPolygon** outPolygon) const
{
    const dtMeshTile* tile = nullptr;
    const dtPolygon* polygon = nullptr;
    if (!resolveStoredConnection(ref, &tile, &polygon))
        return false;
    if (outRecord != nullptr)
        *outRecord = &tile->offMeshRecords[(polygon - tile->polygons) - tile->header->firstOffMeshPolygon];
    if (outPolygon != nullptr)
        *outPolygon = polygon;
    return true;
}

int dtNavMesh::offMeshIndexOfRef(dtPolyId ref) const
{
    const dtMeshTile* tile = nullptr;
    const dtPolygon* polygon = nullptr;
    if (!resolveStoredConnection(ref, &tile, &polygon))
        return -1;
    return static_cast<int>((polygon - tile->polygons) - tile->header->firstOffMeshPolygon);
}

// The inverse of offMeshIndexOfRef. Nothing is checked: the slot must hold a tile with a header,
// and recordIndex must be within its offMeshCount.
dtPolyId dtNavMesh::offMeshRefOf(int slotIndex, int recordIndex) const
{
    const dtMeshTile& tile = m_Tiles[slotIndex];
    return encodeRef(tile.generation, static_cast<uint32_t>(slotIndex),
                     static_cast<uint32_t>(tile.header->firstOffMeshPolygon + recordIndex));
}

dtResult dtNavMesh::setOffMeshUserId(dtPolyId ref, uint32_t userId)
{
    const dtOffMeshRecord* record = nullptr;
    if (!offMeshRecordOfRef(ref, &record, nullptr))
        return kDtFailure;
    // The tile is reached through const pointers, so the cast is what lets the record be changed
    // in place in the tile data.
    const_cast<dtOffMeshRecord*>(record)->userId = userId;
    return kDtSuccess;
}

dtResult dtNavMesh::setOffMeshActive(dtPolyId ref, bool active)
{
    const dtPolygon* polygon = nullptr;
    if (!offMeshRecordOfRef(ref, nullptr, &polygon))
        return kDtFailure;
    // Inactive means an empty mask, which shares no bit with any filter's mask. The layer number
    // itself stays in the polygon, so switching on again rebuilds the same bit: layer 3 gives 8.
    // The & 31 keeps the shift within 32 bits.
    const_cast<dtPolygon*>(polygon)->layerMask = active ? 1u << (polygon->layer() & 31) : 0u;
    advanceChangeCounter();
    return kDtSuccess;
}

dtResult dtNavMesh::setOffMeshCost(dtPolyId ref, float cost)
{
    // Any negative cost becomes -1, the value a new run-time connection starts with, and so does
    // NaN, as it fails the comparison. Zero is kept as a cost.
    const float stored = cost >= 0.0F ? cost : -1.0F;
    // The run-time table is asked first; only a reference that does not belong there is looked up
    // among the stored records.
    if (dtRuntimeOffMeshLink* runtime = runtimeLinkOfRefMutable(ref))
        runtime->record.costOverride = stored;
    else
    {
        const dtOffMeshRecord* record = nullptr;
        if (!offMeshRecordOfRef(ref, &record, nullptr))
            return kDtFailure;
        const_cast<dtOffMeshRecord*>(record)->costOverride = stored;
    }
    advanceChangeCounter();
    return kDtSuccess;
}

// Reads the id of either kind of connection. With a null outUserId it only tells whether the
// reference names one.
dtResult dtNavMesh::offMeshUserId(dtPolyId ref, uint32_t* outUserId) const
{
    const dtOffMeshRecord* record = nullptr;
    if (const dtRuntimeOffMeshLink* runtime = runtimeLinkOfRef(ref))
        record = &runtime->record;
    else if (!offMeshRecordOfRef(ref, &record, nullptr))
        return kDtFailure;
    if (outUserId != nullptr)
        *outUserId = record->userId;
    return kDtSuccess;
}

// Gives the ends in the order of travel for someone who comes from previousRef, so a connection
// entered at its end has start and end swapped.
dtResult dtNavMesh::offMeshEndPoints(dtPolyId previousRef, dtPolyId ref, float* outStart, float* outEnd) const
{
    int slot = 0, index = 0;
    if (runtimeRefSplit(ref, &slot, &index))
    {
        const dtRuntimeLinkTable& table = m_RuntimeTables[slot];
        const dtRuntimeOffMeshLink& connection = table.connections[index];
        // A run-time connection's own links lead to the polygons it lands on, edge 0 for the start
        // and edge 1 for the end. The one that matches previousRef tells the direction; if none
        // does, the call fails and the outputs stay untouched.
        for (int32_t i = connection.firstLink; i >= 0; i = static_cast<int32_t>(table.links[i].next))
        {
            if (table.links[i].target != previousRef)
                continue;
            const bool fromStart = table.links[i].edge == 0;
            dtCopy3(outStart, fromStart ? connection.landedStart : connection.landedEnd);
            dtCopy3(outEnd, fromStart ? connection.landedEnd : connection.landedStart);
            return kDtSuccess;
        }
        return kDtFailure;
    }
    const dtMeshTile* tile = nullptr;
    const dtPolygon* polygon = nullptr;
    if (dtFailed(resolvePolyRef(ref, &tile, &polygon)) || polygon->type() != kDtConnectionPolygon)
        return kDtFailure;
    // For a stored connection the link with edge 0 settles the direction: travel is from the start
    // if it leads to previousRef, else from the end. Without such a link the stored order is kept,
    // so an unrelated previousRef does not fail here.
    bool fromStart = true;
    for (uint32_t i = polygon->firstLink; i != kDtNoLink; i = tile->links[i].next)
    {
        if (tile->links[i].edge == 0)
        {
            fromStart = tile->links[i].target == previousRef;
            break;
        }
    }
    const float* v0 = &tile->vertices[polygon->vertices[0] * 3];
    const float* v1 = &tile->vertices[polygon->vertices[1] * 3];
    dtCopy3(outStart, fromStart ? v0 : v1);
    dtCopy3(outEnd, fromStart ? v1 : v0);
    return kDtSuccess;
}

// Tells run-time references from those of stored polygons and splits them. Run-time connections
// are numbered on from the tile's own polygons: with polygonCount 100 and capacity 4, polygon
// numbers 100 to 103 give indices 0 to 3. The test is against the capacity, so it does not tell
// whether the record is in use.
bool dtNavMesh::runtimeRefSplit(dtPolyId ref, int* outSlot, int* outIndex) const
{
    if (ref == 0 || m_Tiles == nullptr)
        return false;
    uint32_t generation, slot, polygon;
    decodeRef(ref, &generation, &slot, &polygon);
    if (slot >= static_cast<uint32_t>(m_SlotCount))
        return false;
    const dtMeshTile& tile = m_Tiles[slot];
    const dtRuntimeLinkTable& table = m_RuntimeTables[slot];
    // A generation other than the slot's current one means the reference was made for another
    // state of the slot.
    if (tile.header == nullptr || tile.generation != generation)
        return false;
    if (polygon < static_cast<uint32_t>(table.polygonCount))
        return false;
    const uint32_t index = polygon - static_cast<uint32_t>(table.polygonCount);
    if (index >= static_cast<uint32_t>(table.connectionCapacity))
        return false;
    if (outSlot != nullptr)
        *outSlot = static_cast<int>(slot);
    if (outIndex != nullptr)
        *outIndex = static_cast<int>(index);
    return true;
}

// The pointer goes into the table's pool and holds only until that pool grows.
const dtRuntimeOffMeshLink* dtNavMesh::runtimeLinkOfRef(dtPolyId ref) const
{
    int slot = 0, index = 0;
    if (!runtimeRefSplit(ref, &slot, &index))
        return nullptr;
    return &m_RuntimeTables[slot].connections[index];
}

dtRuntimeOffMeshLink* dtNavMesh::runtimeLinkOfRefMutable(dtPolyId ref)
{
    return const_cast<dtRuntimeOffMeshLink*>(runtimeLinkOfRef(ref));
}

// Starts the walk over a polygon's or a connection's run-time links, which nextRuntimeLink
// continues. The tile must be an element of m_Tiles, because its slot is worked out from its
// address.
const dtPolyLink* dtNavMesh::firstRuntimeLink(const dtMeshTile* tile, dtPolyId ref) const
{
    if (tile == nullptr)
        return nullptr;
    const dtRuntimeLinkTable& table = m_RuntimeTables[tile - m_Tiles];
    int32_t head = kOffMeshNone;
    int slot = 0, index = 0;
    if (runtimeRefSplit(ref, &slot, &index))
    {
        // The head would be an index into another slot's pool, so a tile that does not match the
        // reference gets no links.
        if (&m_Tiles[slot] != tile)
            return nullptr;
        head = table.connections[index].firstLink;
    }
    else
    {
        const uint32_t polygon = polygonIndexOf(ref);
        if (polygon < static_cast<uint32_t>(table.polygonCount))
            head = table.polygonHeads[polygon];
    }
    return head >= 0 ? &table.links[head] : nullptr;
}

// The link must come from this same tile's table, as its next is an index into that table's pool.
const dtPolyLink* dtNavMesh::nextRuntimeLink(const dtMeshTile* tile, const dtPolyLink* link) const
{
    if (tile == nullptr || link == nullptr)
        return nullptr;
    const int32_t next = static_cast<int32_t>(link->next);
    return next >= 0 ? &m_RuntimeTables[tile - m_Tiles].links[next] : nullptr;
}

// Restricts only the step from a surface polygon onto a run-time connection; every other pair is
// answered true. The step needs a link in the polygon's list, and a one-way connection puts none
// at its end polygon, so it cannot be entered from there.
bool dtNavMesh::isRuntimeLinkReachable(dtPolyId polyRef, dtPolyId connectionRef) const
{
    if (!runtimeRefSplit(connectionRef, nullptr, nullptr) || runtimeRefSplit(polyRef, nullptr, nullptr))
        return true;
    const dtMeshTile* tile = tileOfRef(polyRef);
    for (const dtPolyLink* link = firstRuntimeLink(tile, polyRef); link != nullptr; link = nextRuntimeLink(tile, link))
    {
        if (link->target == connectionRef)
            return true;
    }
    return false;
}

// Snaps both ends to the surface, reserves all records, then links the connection to the polygons
// it landed on. Returns 0 when any step before the linking fails. The connection lives in the
// start tile's table, even when its end lies in a neighbouring tile.
dtPolyId dtNavMesh::addRuntimeOffMeshLink(const float* start, const float* end, uint32_t userId, bool bidirectional,
                                          int layer)
{
    if (m_TilesInUse == 0 || layer < 0 || layer > 31)
        return 0;
    int cx, cy;
    cellOfPosition(start, &cx, &cy);
    const dtMeshTile* startTile = tileAtCell(cx, cy, 0);
    if (startTile == nullptr)
        return 0;
    const dtTileHeader& header = *startTile->header;
    const uint8_t side = OffMeshSideOfBox(end, header.boundsMin, header.boundsMax);
    const dtMeshTile* endTile = startTile;
    // An end outside the start tile is looked for only in the adjacent cell on that side, and only
    // in a tile of layer 0, like the start. A connection that spans farther finds no polygon there
    // and is refused.
    if (side != kDtInsideSide)
    {
        endTile = nullptr;
        const dtMeshTile* neighbours[kDtMaxTilesPerCell];
        const int n = neighbourTilesInCell(header.x, header.y, side, neighbours, kDtMaxTilesPerCell);
        for (int i = 0; i < n && endTile == nullptr; ++i)
        {
            if (neighbours[i]->header->layer == 0)
                endTile = neighbours[i];
        }
        if (endTile == nullptr)
            return 0;
    }
    const float extents[3] = {header.agentRadius, header.agentClimb, header.agentRadius};
    float landedStart[3], landedEnd[3];
    const dtPolyId s = findNearestPolyInTile(startTile, start, extents, landedStart);
    const dtPolyId e = findNearestPolyInTile(endTile, end, extents, landedEnd);
    if (s == 0 || e == 0)
        return 0;
    const float radiusSq = header.agentRadius * header.agentRadius;
    // The search box reaches farther at its corners than the radius, hence this round test in xz.
    // With radius 0.5 the limit is 0.25: a landing point 0.25 off on both axes (0.125) passes, one
    // 0.5 and 0.25 off (0.3125) does not. The height may differ by agentClimb up or down.
    const auto lands = [&](const float* given, const float* landed) {
        const float dy = landed[1] - given[1];
        return dtDistanceSq2D(given, landed) <= radiusSq && dy <= header.agentClimb && -dy <= header.agentClimb;
    };
    if (!lands(start, landedStart) || !lands(end, landedEnd))
        return 0;

    const int startSlot = static_cast<int>(startTile - m_Tiles);
    const int endSlot = static_cast<int>(endTile - m_Tiles);
    dtRuntimeLinkTable& table = m_RuntimeTables[startSlot];
    dtRuntimeLinkTable& endTable = m_RuntimeTables[endSlot];
    // Every record is had before anything changes, so a pool that cannot grow adds nothing.
    const bool sameTable = startSlot == endSlot;
    // Three links always go into the start's table: two from the connection to its landing
    // polygons and one from the start polygon to it. A bidirectional one needs a fourth, taken
    // from the end tile's table when that is another slot.
    if (!OffMeshReserveConnection(table) || !OffMeshReserveLinks(table, bidirectional && sameTable ? 4 : 3) ||
        (bidirectional && !sameTable && !OffMeshReserveLinks(endTable, 1)))
        return 0;
    // Only looked at here and taken off the free list further down, so the return below has
    // nothing to undo.
    const int32_t index = table.connectionFreeHead;
    // The reference must fit the polygon bits, or it would name another slot's polygon.
    const int64_t polygonIndex = static_cast<int64_t>(table.polygonCount) + index;
    // With 10 polygon bits the last number that fits is 1023, so polygonCount 1022 with index 2
    // (1024) is refused.
    if (m_PolygonBits < 31 && polygonIndex >= (int64_t(1) << m_PolygonBits))
        return 0;
    const dtPolyId ref = encodeRef(startTile->generation, static_cast<uint32_t>(startSlot),
                                   static_cast<uint32_t>(polygonIndex));

    // Taken only now, after the pools have grown, as growth could have moved the record.
    dtRuntimeOffMeshLink& connection = table.connections[index];
    // The same next field serves the free list and the in-use list, so the free head must move on
    // before next is overwritten.
    table.connectionFreeHead = connection.next;
    connection.next = table.connectionsInUse;
    table.connectionsInUse = index;
    dtCopy3(connection.record.start, start);
    dtCopy3(connection.record.end, end);
    connection.record.radius = header.agentRadius;
    connection.record.costOverride = -1.0F;
    connection.record.polygon = 0;
    connection.record.flags = bidirectional ? 1 : 0;
    connection.record.side = side;
    connection.record.userId = userId;
    connection.firstLink = kOffMeshNone;
    // The record keeps the points as given; these snapped ones are what offMeshEndPoints returns.
    dtCopy3(connection.landedStart, landedStart);
    dtCopy3(connection.landedEnd, landedEnd);
    connection.layerMask = 1u << layer;
    connection.layer = static_cast<uint8_t>(layer);

    // These two links record where the connection lands, and removal relies on them to find the
    // polygons that link back. Being pushed in front, the end's link comes first in the list.
    OffMeshPushFront(table, &connection.firstLink, OffMeshTakeLink(table, s, 0, kDtInsideSide));
    OffMeshPushFront(table, &connection.firstLink, OffMeshTakeLink(table, e, 1, kDtInsideSide));
    // The way onto the connection from the surface, and what isRuntimeLinkReachable looks for.
    OffMeshPushFront(table, &table.polygonHeads[polygonIndexOf(s)], OffMeshTakeLink(table, ref, 0, kDtInsideSide));
    if (bidirectional)
    {
        // Seen from the end tile the connection lies on the opposite side: side 1 becomes 5 and
        // side 6 becomes 2.
        const uint8_t back = static_cast<uint8_t>((side + 4) & 7);
        OffMeshPushFront(endTable, &endTable.polygonHeads[polygonIndexOf(e)], OffMeshTakeLink(endTable, ref, 1, back));
    }
    advanceChangeCounter();
    return ref;
}

// Undoes addRuntimeOffMeshLink in two passes: first the polygons' links to the connection, then
// the connection's own. A reference that does not name a connection in use changes nothing.
void dtNavMesh::removeRuntimeOffMeshLink(dtPolyId ref)
{
    int slot = 0, index = 0;
    if (!runtimeRefSplit(ref, &slot, &index))
        return;
    dtRuntimeLinkTable& table = m_RuntimeTables[slot];
    // Only a connection in use is removed: a freed record is already on the free list.
    int32_t* previous = &table.connectionsInUse;
    while (*previous >= 0 && *previous != index)
        previous = &table.connections[*previous].next;
    if (*previous != index)
        return;
    dtRuntimeOffMeshLink& connection = table.connections[index];
    // The connection's own links must still be whole here, since they name the polygons to clean
    // up. Dropping links from the polygons' lists leaves this chain alone, even within the same
    // pool.
    for (int32_t i = connection.firstLink; i >= 0; i = static_cast<int32_t>(table.links[i].next))
    {
        const dtPolyId landing = table.links[i].target;
        const dtMeshTile* landingTile = tileOfRef(landing);
        // The landing tile may no longer be there; then there is no list of its to clean.
        if (landingTile == nullptr || landingTile->header == nullptr)
            continue;
        dtRuntimeLinkTable& landingTable = m_RuntimeTables[landingTile - m_Tiles];
        const uint32_t polygon = polygonIndexOf(landing);
        if (polygon < static_cast<uint32_t>(landingTable.polygonCount))
            OffMeshDropLinksTo(landingTable, &landingTable.polygonHeads[polygon], ref);
    }
    while (connection.firstLink >= 0)
    {
        const int32_t i = connection.firstLink;
        // Moves the head on before the link is returned, as that overwrites its next.
        connection.firstLink = static_cast<int32_t>(table.links[i].next);
        OffMeshReturnLink(table, i);
    }
    *previous = connection.next;
    // The line above has already taken the record out of the in-use list through the old next,
    // which can now be reused for the free list.
    connection.next = table.connectionFreeHead;
    table.connectionFreeHead = index;
    advanceChangeCounter();
}

// Rebuilds the lists from scratch instead of removing connections one by one. The pools keep their
// memory and capacity for later additions.
void dtNavMesh::clearRuntimeOffMeshLinks()
{
    for (int slot = 0; slot < m_SlotCount; ++slot)
    {
        dtRuntimeLinkTable& table = m_RuntimeTables[slot];
        table.linkFreeHead = kOffMeshNone;
        // Every link becomes free, whichever list held it, so each connection's firstLink and each
        // polygon's head must be reset as well, or they would lead into the free list. Counting
        // down leaves record 0 first.
        for (int32_t i = table.linkCapacity - 1; i >= 0; --i)
            OffMeshReturnLink(table, i);
        table.connectionFreeHead = kOffMeshNone;
        for (int32_t i = table.connectionCapacity - 1; i >= 0; --i)
        {
            table.connections[i].firstLink = kOffMeshNone;
            table.connections[i].next = table.connectionFreeHead;
            table.connectionFreeHead = i;
        }
        table.connectionsInUse = kOffMeshNone;
        for (int32_t p = 0; p < table.polygonCount; ++p)
            table.polygonHeads[p] = kOffMeshNone;
    }
}
