// Links between polygons: inside a tile, across tile borders, and from
// stored off-mesh connections to the surface they start and end on. Link
// records come from each tile's own free list; when it runs dry a link is
// simply not made.
#include <cmath>
#include "Runtime/Navigation/PathFinding/NavGeometry.h"
#include "Runtime/Navigation/PathFinding/NavMeshTiles.h"

namespace
{
// Used in two ways: as the widest gap allowed between two border lines, and as an inset at both
// ends of a slab. The inset keeps edges that merely touch at a corner from being linked: for
// stretches 0 to 5 and 5 to 10 the shared part runs from 5.01 to 4.99 and is rejected.
const float kBorderTolerance = 0.01F;
// Sizes the stack arrays in linkTileBorders, so one border edge gets at most four links per call;
// further matches are dropped.
const int kMaxBorderResults = 4;

// Pops the head of the free list. Free records and polygon lists are threaded through the same
// next field, so a record can be in one list at a time, and a taken record still points into the
// free list until LinkPush overwrites next.
uint32_t LinkTake(dtMeshTile* tile)
{
    const uint32_t index = tile->linkFreeList;
    if (index == kDtNoLink)
        return kDtNoLink;
    tile->linkFreeList = tile->links[index].next;
    return index;
}

// Takes a record and puts it on the front of the polygon's list; false when none is left.
bool LinkPush(dtMeshTile* tile, dtPolygon& polygon, dtPolyId target, uint8_t edge, uint8_t side, uint8_t portalMin,
              uint8_t portalMax)
{
    // The record is taken before the polygon is touched, so a failure leaves its list as it was.
    const uint32_t index = LinkTake(tile);
    if (index == kDtNoLink)
        return false;
    dtPolyLink& link = tile->links[index];
    link.target = target;
    link.edge = edge;
    link.side = side;
    link.portalMin = portalMin;
    link.portalMax = portalMax;
    // The old head has to be saved in next before firstLink is replaced, or the rest of the
    // polygon's list would be lost.
    link.next = polygon.firstLink;
    polygon.firstLink = index;
    return true;
}

uint8_t LinkPortalFraction(float t)
{
    // Written as a negated test so that NaN also gives 0; an edge with no length along the border
    // can produce it through 0/0. The cast below truncates: 0.5 becomes 127, and exactly 1 becomes
    // 255.
    if (!(t >= 0.0F))
        return 0;
    if (t > 1.0F)
        return 255;
    return static_cast<uint8_t>(t * 255.0F);
}

// A segment's ends as (position along the border, height), ordered along it.
void LinkSlabEnds(const float* va, const float* vb, int side, float* outMin, float* outMax)
{
    // Borders on sides 0 and 4 run along z, those on 2 and 6 along x. Other sides have no axis and
    // give zero ends, which LinkSlabsOverlap rejects because its inset turns them into 0.01 to
    // -0.01.
    int axis = -1;
    if (side == 0 || side == 4)
        axis = 2;
    else if (side == 2 || side == 6)
        axis = 0;
    if (axis < 0)
    {
        outMin[0] = outMin[1] = outMax[0] = outMax[1] = 0.0F;
        return;
    }
    // Ordering by position makes the result independent of the direction the edge runs in, so
    // edges of two facing polygons can be compared directly.
    if (va[axis] < vb[axis])
    {
        outMin[0] = va[axis], outMin[1] = va[1];
        outMax[0] = vb[axis], outMax[1] = vb[1];
    }
    else
    {
        outMin[0] = vb[axis], outMin[1] = vb[1];
        outMax[0] = va[axis], outMax[1] = va[1];
    }
}

// The coordinate across the border, the counterpart of the position along it that LinkSlabEnds
// gives: x for sides 0 and 4, z for 2 and 6.
float LinkSlabPosition(const float* v, int side)
{
    if (side == 0 || side == 4)
        return v[0];
    if (side == 2 || side == 6)
        return v[2];
    return 0.0F;
}

// Treats both edges as straight lines of height over position and compares the heights at the two
// ends of the stretch they share.
bool LinkSlabsOverlap(const float* amin, const float* amax, const float* bmin, const float* bmax, float climb)
{
    const float minx = std::fmax(amin[0] + kBorderTolerance, bmin[0] + kBorderTolerance);
    const float maxx = std::fmin(amax[0] - kBorderTolerance, bmax[0] - kBorderTolerance);
    if (minx > maxx)
        return false;
    // The check above leaves slabs at least about 0.02 long, so the divisor is not zero as long as
    // coordinates are small enough for 0.01 to register.
    const float ad = (amax[1] - amin[1]) / (amax[0] - amin[0]);
    const float ak = amin[1] - ad * amin[0];
    const float bd = (bmax[1] - bmin[1]) / (bmax[0] - bmin[0]);
    const float bk = bmin[1] - bd * bmin[0];
    const float dmin = (bd * minx + bk) - (ad * minx + ak);
    const float dmax = (bd * maxx + bk) - (ad * maxx + ak);
    // Differences of opposite sign mean that the lines cross within the shared stretch, so the
    // heights meet there however far apart the ends are.
    if (dmin * dmax < 0.0F)
        return true;
    // Squares stand in for absolute values. With a climb of 0.5 the limit is a height difference
    // of 1.0, and one end within it is enough: differences of 0.4 and 3 still link.
    const float threshold = (climb * 2.0F) * (climb * 2.0F);
    return dmin * dmin <= threshold || dmax * dmax <= threshold;
}

const float* LinkVertex(const dtMeshTile* tile, const dtPolygon& polygon, int j)
{
    return &tile->vertices[polygon.vertices[j] * 3];
}

// On a connection a link's edge holds the number of the vertex it lands, 0 for the start and 1 for
// the end, so edge 1 means that the end has already found ground.
bool LinkHasEndLanding(const dtMeshTile* tile, const dtPolygon& connection)
{
    for (uint32_t i = connection.firstLink; i != kDtNoLink; i = tile->links[i].next)
    {
        if (tile->links[i].edge == 1)
            return true;
    }
    return false;
}
} // namespace

// Resets the list heads without giving records back to the free list, so it has to run before the
// other linking methods put links on this tile's polygons.
void dtNavMesh::linkInternalEdges(dtMeshTile* tile)
{
    const dtPolyId base = tileRefOf(tile);
    const int polygonCount = tile->header->polygonCount;
    for (int i = 0; i < polygonCount; ++i)
        tile->polygons[i].firstLink = kDtNoLink;
    for (int i = 0; i < polygonCount; ++i)
    {
        dtPolygon& polygon = tile->polygons[i];
        // Connections have no shared edges to follow; they get their links in the landing methods.
        if (polygon.type() == kDtConnectionPolygon)
            continue;
        // LinkPush adds at the front, so going from the last edge to the first leaves the list in
        // ascending edge order.
        for (int j = polygon.vertexCount - 1; j >= 0; --j)
        {
            // Zero means no neighbour, and the border flag marks an edge left to linkTileBorders.
            // Otherwise the code is a polygon index plus one: 5 stands for polygon 4 of this tile.
            const uint16_t code = polygon.neighbours[j];
            if (code == 0 || (code & kDtBorderEdge) != 0)
                continue;
            LinkPush(tile, polygon, base | static_cast<dtPolyId>(code - 1), static_cast<uint8_t>(j), kDtInsideSide, 0, 0);
        }
    }
}

// Writes links in one direction, from tile into target; the way back needs a second call with the
// two swapped. A side of -1 takes in border edges of whatever side.
void dtNavMesh::linkTileBorders(dtMeshTile* tile, dtMeshTile* target, int side)
{
    if (tile == nullptr || target == nullptr)
        return;
    const int polygonCount = tile->header->polygonCount;
    for (int i = 0; i < polygonCount; ++i)
    {
        dtPolygon& polygon = tile->polygons[i];
        for (int j = 0; j < polygon.vertexCount; ++j)
        {
            const uint16_t code = polygon.neighbours[j];
            if ((code & kDtBorderEdge) == 0)
                continue;
            const int edgeSide = code & 0xFF;
            if (side != -1 && edgeSide != side)
                continue;
            const float* va = LinkVertex(tile, polygon, j);
            const float* vb = LinkVertex(tile, polygon, (j + 1) % polygon.vertexCount);
            dtPolyId refs[kMaxBorderResults];
            float intervals[kMaxBorderResults * 2];
            // The matching edge in the target faces the other way, so its side is four steps on,
            // modulo eight: 0 looks for 4, and 6 looks for 2.
            const int n = findBorderPolys(va, vb, target, (edgeSide + 4) & 7, refs, intervals, kMaxBorderResults);
            for (int k = 0; k < n; ++k)
            {
                uint8_t portalMin = 0, portalMax = 0;
                const int axis = (edgeSide == 0 || edgeSide == 4) ? 2 : ((edgeSide == 2 || edgeSide == 6) ? 0 : -1);
                if (axis >= 0)
                {
                    // Turns the shared stretch from border coordinates into fractions of the edge
                    // from va to vb. For an edge running from 10 down to 0 and a stretch of 2.5 to
                    // 5, the fractions are 0.75 and 0.5; the swap orders them and 127 and 191 are
                    // stored.
                    float tmin = (intervals[k * 2] - va[axis]) / (vb[axis] - va[axis]);
                    float tmax = (intervals[k * 2 + 1] - va[axis]) / (vb[axis] - va[axis]);
                    if (tmin > tmax)
                    {
                        const float swap = tmin;
                        tmin = tmax;
                        tmax = swap;
                    }
                    portalMin = LinkPortalFraction(tmin);
                    portalMax = LinkPortalFraction(tmax);
                }
                // Once the free list is empty the remaining pushes would fail as well, so the
                // whole pass stops. Links made so far stay.
                if (!LinkPush(tile, polygon, refs[k], static_cast<uint8_t>(j), static_cast<uint8_t>(edgeSide), portalMin,
                              portalMax))
                    return;
            }
        }
    }
}

// Collects the target's polygons that have an edge facing the segment va-vb. The side is the one
// seen from the target; its opposite has the same axis, so both edges can be measured with it.
int dtNavMesh::findBorderPolys(const float* va, const float* vb, const dtMeshTile* target, int side,
                               dtPolyId* outRefs, float* outIntervals, int maxResults) const
{
    float amin[2], amax[2];
    LinkSlabEnds(va, vb, side, amin, amax);
    const float apos = LinkSlabPosition(va, side);
    const int polygonCount = target->header->polygonCount;
    if (polygonCount == 0)
        return 0;
    const dtPolyId base = tileRefOf(target);
    // The whole code is compared, flag and side together, so inner edges and edges on other sides
    // drop out in one test.
    const uint16_t wanted = static_cast<uint16_t>(kDtBorderEdge | (side & 0xFF));
    int n = 0;
    for (int i = 0; i < polygonCount; ++i)
    {
        const dtPolygon& polygon = target->polygons[i];
        for (int j = 0; j < polygon.vertexCount; ++j)
        {
            if (polygon.neighbours[j] != wanted)
                continue;
            const float* vc = LinkVertex(target, polygon, j);
            const float* vd = LinkVertex(target, polygon, (j + 1) % polygon.vertexCount);
            // Edges must lie on the same border line. The negated form rejects a NaN position too.
            if (!(std::fabs(apos - LinkSlabPosition(vc, side)) <= kBorderTolerance))
                continue;
            float bmin[2], bmax[2];
            LinkSlabEnds(vc, vd, side, bmin, bmax);
            if (!LinkSlabsOverlap(amin, amax, bmin, bmax, target->header->agentClimb))
                continue;
            if (n < maxResults)
            {
                outRefs[n] = base | static_cast<dtPolyId>(i);
                // The interval is the plain overlap in border coordinates, without the inset used
                // for the test, so edges that match exactly yield a portal over their full length.
                outIntervals[n * 2] = std::fmax(amin[0], bmin[0]);
                outIntervals[n * 2 + 1] = std::fmin(amax[0], bmax[0]);
                n++;
            }
            // A polygon is reported at most once, through the first of its edges that matches.
            break;
        }
    }
    return n;
}

// Lands the start of each connection on this tile's ground, and its end as well when the record's
// side says that it lies in this tile. Other ends are left to landOffMeshEnds.
void dtNavMesh::landOffMeshStarts(dtMeshTile* tile)
{
    const dtTileHeader& header = *tile->header;
    const dtPolyId base = tileRefOf(tile);
    for (int i = 0; i < header.offMeshCount; ++i)
    {
        const dtOffMeshRecord& record = tile->offMeshRecords[i];
        const int polygonIndex = header.firstOffMeshPolygon + i;
        dtPolygon& connection = tile->polygons[polygonIndex];
        const float extents[3] = {record.radius, header.agentClimb, record.radius};
        for (int k = 0; k < 2; ++k)
        {
            if (k == 1 && record.side != kDtInsideSide)
                continue;
            const float* point = k == 0 ? record.start : record.end;
            float nearest[3];
            const dtPolyId landing = findNearestPolyInTile(tile, point, extents, nearest);
            // The extents reach a radius along x and z separately, while the landing must lie
            // within the circle. With radius 1, a point off by 0.8 on both axes has a squared
            // distance of 1.28 and is refused.
            if (landing == 0 || dtDistanceSq2D(point, nearest) > record.radius * record.radius)
                continue;
            // Moves the connection's vertex onto the surface; the record keeps the stored point.
            dtCopy3(&tile->vertices[connection.vertices[k] * 3], nearest);
            if (!LinkPush(tile, connection, landing, static_cast<uint8_t>(k), kDtInsideSide, 0, 0))
                continue;
            // The ground gets a link back into the connection at its start, but at its end only if
            // the connection works both ways. A one-way connection thus cannot be entered from its
            // end.
            if (k == 0 || (record.flags & kDtOffMeshBidirectional) != 0)
            {
                dtPolygon& landed = tile->polygons[polygonIndexOf(landing)];
                LinkPush(tile, landed, base | static_cast<dtPolyId>(polygonIndex), kDtConnectionEdge, kDtInsideSide, 0, 0);
            }
        }
    }
}

// Side -1, another layer of the same cell: a connection whose end point lies
// inside its own tile's bounds (side 255) and found no polygon there lands on
// the other layer. Both links get sides other than 255 (3 on the connection,
// its opposite 7 on the landing polygon), so that erasing either tile takes
// them out again like border links.
void dtNavMesh::landOffMeshEnds(dtMeshTile* tile, dtMeshTile* target, int side)
{
    // The connections belong to target here, while tile supplies the ground they end on.
    if (tile == nullptr || target == nullptr)
        return;
    const dtTileHeader& targetHeader = *target->header;
    const bool sameCell = side < 0;
    const uint8_t wantedSide = sameCell ? kDtInsideSide : static_cast<uint8_t>((side + 4) & 7);
    // For a neighbouring tile on side 2, records with side 6 are wanted, the connection's link
    // gets 6 and the landing polygon's link gets 2.
    const uint8_t connectionSide = static_cast<uint8_t>((side + 4) & 7);
    const uint8_t landingSide = sameCell ? static_cast<uint8_t>((connectionSide + 4) & 7) : static_cast<uint8_t>(side);
    const dtPolyId targetBase = tileRefOf(target);
    for (int i = 0; i < targetHeader.offMeshCount; ++i)
    {
        const dtOffMeshRecord& record = target->offMeshRecords[i];
        if (record.side != wantedSide)
            continue;
        dtPolygon& connection = target->polygons[targetHeader.firstOffMeshPolygon + i];
        // Stops a connection that has already landed, in its own tile or on another layer, from
        // getting a second end.
        if (sameCell && LinkHasEndLanding(target, connection))
            continue;
        const float extents[3] = {record.radius, targetHeader.agentClimb, record.radius};
        float nearest[3];
        const dtPolyId landing = findNearestPolyInTile(tile, record.end, extents, nearest);
        if (landing == 0 || dtDistanceSq2D(record.end, nearest) > record.radius * record.radius)
            continue;
        dtCopy3(&target->vertices[connection.vertices[1] * 3], nearest);
        // Without a record for the connection's own link the return link is not tried either.
        if (!LinkPush(target, connection, landing, 1, connectionSide, 0, 0))
            continue;
        if ((record.flags & kDtOffMeshBidirectional) != 0)
        {
            dtPolygon& landed = tile->polygons[polygonIndexOf(landing)];
            LinkPush(tile, landed, targetBase | record.polygon, kDtConnectionEdge, landingSide, 0, 0);
        }
    }
}

// Removes the links that lead from tile into target and returns their records to tile's free list.
// The slot comes from pointer arithmetic, so target must be an element of m_Tiles.
void dtNavMesh::unlinkTileBorders(dtMeshTile* tile, const dtMeshTile* target)
{
    const uint32_t targetSlot = static_cast<uint32_t>(target - m_Tiles);
    const int polygonCount = tile->header->polygonCount;
    for (int i = 0; i < polygonCount; ++i)
    {
        dtPolygon& polygon = tile->polygons[i];
        // Points at the field that refers to the current record, be it firstLink or a
        // predecessor's next, so the head needs no special case.
        uint32_t* previous = &polygon.firstLink;
        while (*previous != kDtNoLink)
        {
            const uint32_t index = *previous;
            dtPolyLink& link = tile->links[index];
            uint32_t generation, slot, polygonIndex;
            decodeRef(link.target, &generation, &slot, &polygonIndex);
            // Links marked as inside stay, even when tile and target are the same.
            if (link.side != kDtInsideSide && slot == targetSlot)
            {
                *previous = link.next;
                // The list was joined around the record first, because next is now reused for the
                // free list. The pointer previous stays put, so the successor is examined next.
                link.next = tile->linkFreeList;
                tile->linkFreeList = index;
            }
            else
            {
                previous = &link.next;
            }
        }
    }
}
