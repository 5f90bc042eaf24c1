// Tile data comes from files: before a tile is inserted its header must fit
// the data, its sections must fit the size, and every index must stay inside
// its section, so that nothing the mesh does with the tile reads or writes
// outside it.
#include <cstring>
#include "Runtime/Navigation/PathFinding/NavMeshTiles.h"

namespace
{
const dtResult kTileCheckRefused = kDtFailure | kDtInvalidParam;

bool TileCheckPolygons(const dtTileHeader& h, const dtPolygon* polygons)
{
    for (int i = 0; i < h.polygonCount; ++i)
    {
        const dtPolygon& polygon = polygons[i];
        if (polygon.vertexCount > kDtMaxPolygonVertices)
            return false;
        // A connection polygon's vertices 0 and 1 are its two ends.
        if (polygon.type() == kDtConnectionPolygon && polygon.vertexCount < 2)
            return false;
        for (int j = 0; j < polygon.vertexCount; ++j)
        {
            if (polygon.vertices[j] >= h.vertexCount)
                return false;
            // 0 is no neighbour and kDtBorderEdge marks an edge on the tile border; other codes
            // are a polygon index plus one. With 10 polygons, code 10 names polygon 9 and code 11
            // is refused.
            const uint16_t code = polygon.neighbours[j];
            if (code != 0 && (code & kDtBorderEdge) == 0 && code - 1 >= h.polygonCount)
                return false;
        }
    }
    return true;
}

bool TileCheckDetail(const dtTileHeader& h, const dtPolygon* polygons, const dtDetailSubMesh* subMeshes,
                     const uint16_t* triangles)
{
    for (int i = 0; i < h.detailSubMeshCount; ++i)
    {
        const dtDetailSubMesh& sub = subMeshes[i];
        // Summed in 64 bits, so that a huge firstTriangle cannot wrap round to a small end.
        if (static_cast<int64_t>(sub.firstTriangle) + sub.triangleCount > h.detailTriangleCount)
            return false;
        // A sub-mesh beyond the polygons is never read; its triangles need only exist.
        if (i >= h.polygonCount)
            continue;
        const int polygonVertices = polygons[i].vertexCount;
        for (int t = 0; t < sub.triangleCount; ++t)
        {
            const uint16_t* triangle = &triangles[(static_cast<size_t>(sub.firstTriangle) + t) * 4];
            for (int k = 0; k < 3; ++k)
            {
                if (triangle[k] < polygonVertices)
                    continue;
                // Corners below the polygon's vertex count name its own vertices, the rest count
                // on from firstVertex. With 5 polygon vertices and firstVertex 20, corner 7 is
                // detail vertex 22.
                const int64_t detail = static_cast<int64_t>(sub.firstVertex) + triangle[k] - polygonVertices;
                if (detail >= h.detailVertexCount)
                    return false;
            }
        }
    }
    return true;
}

bool TileCheckBoundsNodes(const dtTileHeader& h, const dtBoundsNode* nodes)
{
    for (int i = 0; i < h.boundsNodeCount; ++i)
    {
        // An index of 0 or more is a leaf's polygon; a negative one is how many nodes to skip.
        // Node 3 with index -4 leads to node 7, which is allowed from 7 nodes on, as landing just
        // past the last one ends the walk. INT32_MIN is refused because it cannot be negated in 32
        // bits.
        const int32_t index = nodes[i].index;
        if (index >= 0)
        {
            if (index >= h.polygonCount)
                return false;
        }
        else if (index == INT32_MIN || static_cast<int64_t>(i) - index > h.boundsNodeCount)
        {
            return false;
        }
    }
    return true;
}

bool TileCheckOffMesh(const dtTileHeader& h, const dtPolygon* polygons, const dtOffMeshRecord* records)
{
    if (h.offMeshCount == 0)
        return true;
    if (h.firstOffMeshPolygon < 0 || static_cast<int64_t>(h.firstOffMeshPolygon) + h.offMeshCount > h.polygonCount)
        return false;
    for (int i = 0; i < h.offMeshCount; ++i)
    {
        // Its two end points are its vertices 0 and 1.
        if (polygons[h.firstOffMeshPolygon + i].vertexCount < 2)
            return false;
        if (records[i].polygon >= h.polygonCount)
            return false;
    }
    return true;
}
} // namespace

// Must succeed before the data is used as a tile. The links are checked for room only, since
// insertTile rebuilds their free list; coordinates are not looked at here.
dtResult dtCheckTileData(const unsigned char* data, int size)
{
    // Eight bytes hold the magic and the version. They are judged before the full header size, so
    // that data of another version is reported as such even when it is shorter.
    if (data == nullptr || size < 8)
        return kTileCheckRefused;
    uint32_t magic;
    int32_t version;
    // Copied out, because the alignment of data has not been tested yet.
    std::memcpy(&magic, data, 4);
    std::memcpy(&version, data + 4, 4);
    if (magic != kDtTileMagic)
        return kDtFailure | kDtWrongMagic;
    if (version != kDtTileVersion)
        return kDtFailure | kDtWrongVersion;
    // The tile is read in place: its records need their 4-byte alignment.
    if (size < static_cast<int>(sizeof(dtTileHeader)) || (reinterpret_cast<uintptr_t>(data) & 3) != 0)
        return kTileCheckRefused;
    const dtTileHeader& h = *reinterpret_cast<const dtTileHeader*>(data);
    // The order of the sections in the data. It must match the order in which insertTile walks
    // them, and the sizes below must match its strides.
    const int32_t counts[8] = {h.vertexCount,        h.polygonCount,        h.linkCapacity,    h.detailSubMeshCount,
                               h.detailVertexCount,  h.detailTriangleCount, h.boundsNodeCount, h.offMeshCount};
    const int64_t sizes[8] = {kDtVertexBytes, sizeof(dtPolygon), sizeof(dtPolyLink), sizeof(dtDetailSubMesh),
                              kDtVertexBytes, kDtDetailTriangleBytes, sizeof(dtBoundsNode), sizeof(dtOffMeshRecord)};
    int64_t offsets[8];
    int64_t total = sizeof(dtTileHeader);
    for (int i = 0; i < 8; ++i)
    {
        // A negative count would pull the offsets of the later sections back over earlier ones.
        if (counts[i] < 0)
            return kTileCheckRefused;
        offsets[i] = total;
        total += counts[i] * sizes[i];
    }
    // Data longer than its sections is accepted. The section pointers below are formed only after
    // this test.
    if (total > size)
        return kTileCheckRefused;
    const dtPolygon* polygons = reinterpret_cast<const dtPolygon*>(data + offsets[1]);
    const dtDetailSubMesh* subMeshes = reinterpret_cast<const dtDetailSubMesh*>(data + offsets[3]);
    const uint16_t* triangles = reinterpret_cast<const uint16_t*>(data + offsets[5]);
    const dtBoundsNode* nodes = reinterpret_cast<const dtBoundsNode*>(data + offsets[6]);
    const dtOffMeshRecord* records = reinterpret_cast<const dtOffMeshRecord*>(data + offsets[7]);
    if (!TileCheckPolygons(h, polygons) || !TileCheckDetail(h, polygons, subMeshes, triangles) ||
        !TileCheckBoundsNodes(h, nodes) || !TileCheckOffMesh(h, polygons, records))
        return kTileCheckRefused;
    return kDtSuccess;
}
