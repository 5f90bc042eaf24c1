#pragma once
// The navigation mesh: a grid of tiles, each one block of tile data, and the
// checked 32-bit references of their polygons. Tiles are linked to their
// neighbours as they come in, and box and nearest-polygon queries run over
// them. One thread at a time; nothing here logs.
#include "Runtime/Navigation/PathFinding/NavMeshTypes.h"

class dtNavMesh;

// Null when the allocation fails.
dtNavMesh* createNavMesh();
// Frees the tables, the slots and every tile data block its tile owns; null is accepted.
void destroyNavMesh(dtNavMesh* mesh);

class dtNavMesh
{
public:
    // The whole tile set of a NavMesh asset. The entries are walked within
    // byteCount; every stored reference is inserted as the previous one, so
    // saved references keep resolving.
    dtResult initFromTileSet(const unsigned char* tileSetBytes, int byteCount);
    dtResult setup(const dtNavMeshSetup& setupRecord, int slotCount);

    // flags bit 0: the tile takes the data over and frees it on removal.
    dtResult insertTile(unsigned char* data, int size, int flags, dtTileId previousRef, dtTileId* outTileRef);
    dtResult eraseTile(dtTileId tileRef, unsigned char** outData, int* outSize);
    // Erases slot slotIndex and inserts the set's entry slotIndex again.
    dtResult reloadTileFromSet(const unsigned char* tileSetBytes, int byteCount, int slotIndex);

    const dtMeshTile* tileAtIndex(int i) const { return &m_Tiles[i]; }
    dtMeshTile* tileAtIndex(int i) { return &m_Tiles[i]; }
    dtTileId tileRefOf(const dtMeshTile* tile) const;
    const dtMeshTile* tileAtCell(int x, int y, int layer) const;
    int tilesInCell(int x, int y, const dtMeshTile** out, int max) const;
    int neighbourTilesInCell(int x, int y, int side, const dtMeshTile** out, int max) const;
    void cellOfPosition(const float* position, int* outX, int* outY) const;
    const dtMeshTile* tileOfRef(dtTileId ref) const;
    dtResult resolvePolyRef(dtPolyId ref, const dtMeshTile** outTile, const dtPolygon** outPoly) const;
    void resolvePolyRefUnchecked(dtPolyId ref, const dtMeshTile** outTile, const dtPolygon** outPoly) const;
    bool isPolyRefValid(dtPolyId ref) const;

    dtPolyId encodeRef(uint32_t generation, uint32_t slot, uint32_t polygon) const;
    void decodeRef(dtPolyId ref, uint32_t* generation, uint32_t* slot, uint32_t* polygon) const;
    uint32_t polygonIndexOf(dtPolyId ref) const
    {
        uint32_t generation, slot, polygon;
        decodeRef(ref, &generation, &slot, &polygon);
        return polygon;
    }

    // Linking (called by insertTile and eraseTile in their order).
    void linkInternalEdges(dtMeshTile* tile);
    void linkTileBorders(dtMeshTile* tile, dtMeshTile* target, int side);
    int findBorderPolys(const float* va, const float* vb, const dtMeshTile* target, int side, dtPolyId* outRefs,
                        float* outIntervals, int maxResults) const;
    void landOffMeshStarts(dtMeshTile* tile);
    void landOffMeshEnds(dtMeshTile* tile, dtMeshTile* target, int side);
    void unlinkTileBorders(dtMeshTile* tile, const dtMeshTile* target);

    // Box and nearest-polygon queries.
    void queryPolysInTile(const dtMeshTile* tile, const float* center, const float* halfExtents,
                          dtQueryCallback& callback) const;
    dtResult queryPolysInBox(const float* center, const float* halfExtents, dtQueryCallback& callback) const;
    // The tiles whose cells meet the box, in the order queryPolysInBox visits
    // them: the count of them all, of which the first max are written.
    int tilesInBox(const float* center, const float* halfExtents, const dtMeshTile** out, int max) const;
    dtPolyId findNearestPolyInTile(const dtMeshTile* tile, const float* center, const float* halfExtents,
                                   float* outNearestPoint) const;
    void closestPointOnDetail(const dtMeshTile* tile, const dtPolygon* polygon, const float* position,
                              float* outPoint) const;

    // Stored off-mesh connections (polygons of type 1 in the tile data).
    bool offMeshRecordOfRef(dtPolyId ref, const dtOffMeshRecord** outRecord, const dtPolygon** outPolygon) const;
    dtResult setOffMeshUserId(dtPolyId ref, uint32_t userId);
    // Active: the polygon's mask bits become exactly 1 << layer; inactive: 0.
    dtResult setOffMeshActive(dtPolyId ref, bool active);
    int offMeshIndexOfRef(dtPolyId ref) const;
    dtPolyId offMeshRefOf(int slotIndex, int recordIndex) const;

    // Both kinds. A negative cost means "use the layer cost" (stored as -1).
    dtResult setOffMeshCost(dtPolyId ref, float cost);
    dtResult offMeshUserId(dtPolyId ref, uint32_t* outUserId) const;
    // The two ends in the order an agent coming from previousRef meets them.
    dtResult offMeshEndPoints(dtPolyId previousRef, dtPolyId ref, float* outStart, float* outEnd) const;

    // Run-time connections: kept in the slots' run-time tables, outside the
    // tile data, with references beyond their start tile's polygons. 0 when
    // the connection cannot be placed (or a pool cannot grow).
    dtPolyId addRuntimeOffMeshLink(const float* start, const float* end, uint32_t userId, bool bidirectional,
                                   int layer);
    void removeRuntimeOffMeshLink(dtPolyId ref);
    const dtRuntimeOffMeshLink* runtimeLinkOfRef(dtPolyId ref) const;
    bool runtimeRefSplit(dtPolyId ref, int* outSlot, int* outIndex) const;
    const dtPolyLink* firstRuntimeLink(const dtMeshTile* tile, dtPolyId ref) const;
    const dtPolyLink* nextRuntimeLink(const dtMeshTile* tile, const dtPolyLink* link) const;
    bool isRuntimeLinkReachable(dtPolyId polyRef, dtPolyId connectionRef) const;
    // Empties every table; changeCounter keeps its value.
    void clearRuntimeOffMeshLinks();

    // How far above or below the heights of its own vertices the nearest
    // point of a ground polygon of the tile can lie, when no height query
    // is set; infinite when the tile gives no bound. Worked out when the
    // tile is inserted, from its data, which stays as it is while inserted.
    float groundHeightReach(const dtMeshTile* tile) const { return m_GroundHeightReach[tile - m_Tiles]; }

    int slotCount() const { return m_SlotCount; }
    int tilesInUse() const { return m_TilesInUse; }
    int generationBits() const { return m_GenerationBits; }
    int tileBits() const { return m_TileBits; }
    int polygonBits() const { return m_PolygonBits; }
    // Advances on every change of a connection; never 0.
    uint32_t changeCounter() const { return m_ChangeCounter; }
    // Carries a counter over from another mesh (0 is taken as 1).
    void setChangeCounter(uint32_t value) { m_ChangeCounter = value != 0 ? value : 1; }
    const dtRuntimeLinkTable& runtimeLinkTable(int slot) const { return m_RuntimeTables[slot]; }
    // The smallest and largest tile x and y ever inserted; never shrink.
    int smallestTileX() const { return m_MinTileX; }
    int smallestTileY() const { return m_MinTileY; }
    int largestTileX() const { return m_MaxTileX; }
    int largestTileY() const { return m_MaxTileY; }

private:
    friend dtNavMesh* createNavMesh();
    friend void destroyNavMesh(dtNavMesh* mesh);
    dtNavMesh();
    ~dtNavMesh() = default;
    dtNavMesh(const dtNavMesh&) = delete;
    dtNavMesh& operator=(const dtNavMesh&) = delete;

    int bucketOf(int x, int y) const;
    int gatherNeighbourTiles(const dtMeshTile* tile, int side, dtMeshTile** out, int max);
    void dropRuntimeLinksInto(const dtMeshTile* tile);
    void advanceChangeCounter();
    bool resolveStoredConnection(dtPolyId ref, const dtMeshTile** outTile, const dtPolygon** outPolygon) const;
    dtRuntimeOffMeshLink* runtimeLinkOfRefMutable(dtPolyId ref);
    void connectNewTile(dtMeshTile* tile);
    dtResult insertCopy(const unsigned char* bytes, int size, dtTileId previousRef);

    dtRuntimeLinkTable* m_RuntimeTables;
    float m_Origin[3];
    float m_TileSizeX;
    float m_TileSizeZ;
    int m_SlotCount;
    int m_LookupSize;
    int m_LookupMask;
    int m_TilesInUse;
    dtMeshTile** m_Lookup;
    dtMeshTile* m_FreeSlots;
    dtMeshTile* m_Tiles;
    int m_GenerationBits;
    int m_TileBits;
    int m_PolygonBits;
    uint32_t m_ChangeCounter;
    int m_MinTileX;
    int m_MinTileY;
    int m_MaxTileX;
    int m_MaxTileY;
    // Set by a set-up that succeeded: only then are tiles taken.
    bool m_SetUp;
    // The tiles by cell once more, beside the lookup chains: each used
    // slot's cell and layer with the next slot of its chain (-1 ends it),
    // and the first slot of each of twice as many buckets as slots (by the
    // hash's top bits), so a cell's walk reads a short chain of small records
    // instead of every tile header of a lookup chain. A cell's tiles share a
    // chain, newest first, as in the lookup table; insertTile and eraseTile
    // keep both.
    struct CellLink
    {
        int32_t x;
        int32_t y;
        int32_t layer;
        int32_t next;
    };
    CellLink* m_CellLinks;
    int32_t* m_CellHeads;
    int32_t m_CellHeadBits;
    int cellHeadOf(int x, int y) const;
    // Each slot's groundHeightReach, beside the cell records.
    float* m_GroundHeightReach;
};

// Checks a tile's data before it is inserted: the header, the sections
// fitting the size, and every index inside its section. Success or 0x80000008
// (wrong magic or version give their own words).
dtResult dtCheckTileData(const unsigned char* data, int size);

// The walk of a tile's bounding-volume tree for a box, shared by the box
// query and the nearest-polygon query: false, visiting nothing, when the
// box misses the tile's bounds; else every node is tested in stored order
// against the quantised box and visit(node, box) is called for each
// overlapping leaf. The visit may narrow the box (quantised minimum x, y, z
// then maximum x, y, z) for the rest of the walk, which then passes over the
// subtrees outside it.
namespace dtTreeWalk
{
inline float clampTo(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// The integer part of a quantised offset, kept within the 16-bit node range
// (and 0 for NaN), so no float outside int's range is ever converted.
inline int quantise(float v)
{
    if (!(v >= 0.0F))
        return 0;
    if (v > 131072.0F)
        return 131072;
    return static_cast<int>(v);
}
} // namespace dtTreeWalk

template <typename Visit>
bool dtWalkBoundsTree(const dtMeshTile* tile, const float* center, const float* halfExtents, Visit visit)
{
    const dtTileHeader& header = *tile->header;
    const float boxMin[3] = {center[0] - halfExtents[0], center[1] - halfExtents[1], center[2] - halfExtents[2]};
    const float boxMax[3] = {center[0] + halfExtents[0], center[1] + halfExtents[1], center[2] + halfExtents[2]};
    // A box wholly outside the tile would be clamped onto its boundary and
    // find the polygons there: it finds nothing instead.
    for (int k = 0; k < 3; ++k)
    {
        if (!(boxMin[k] <= header.boundsMax[k] && boxMax[k] >= header.boundsMin[k]))
            return false;
    }
    int box[6];
    for (int k = 0; k < 3; ++k)
    {
        const float lo = dtTreeWalk::clampTo(boxMin[k], header.boundsMin[k], header.boundsMax[k]) - header.boundsMin[k];
        const float hi = dtTreeWalk::clampTo(boxMax[k], header.boundsMin[k], header.boundsMax[k]) - header.boundsMin[k];
        box[k] = dtTreeWalk::quantise(header.boundsQuantFactor * lo) & ~1;
        box[3 + k] = dtTreeWalk::quantise(header.boundsQuantFactor * hi + 1.0F) | 1;
    }
    const dtBoundsNode* nodes = tile->boundsNodes;
    const int nodeCount = header.boundsNodeCount;
    int i = 0;
    while (i < nodeCount)
    {
        const dtBoundsNode& node = nodes[i];
        // All six tests at once: a walk over random boxes predicts their branches badly.
        const bool overlap = (node.quantMin[0] <= box[3]) & (node.quantMax[0] >= box[0]) &
                             (node.quantMin[1] <= box[4]) & (node.quantMax[1] >= box[1]) &
                             (node.quantMin[2] <= box[5]) & (node.quantMax[2] >= box[2]);
        const bool leaf = node.index >= 0;
        if (leaf && overlap)
            visit(node, box);
        i += (overlap | leaf) ? 1 : -node.index;
    }
    return true;
}
