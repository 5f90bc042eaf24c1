#pragma once
// The path-finding runtime's result words, references and the stored layouts
// of a tile's data (little-endian, read in place). Nothing here logs.
#include <cstddef>
#include <cstdint>

// Every operation's outcome: bit 31 failure, bit 30 success, bit 29 in
// progress; the low 24 bits carry the detail.
typedef uint32_t dtResult;
// A polygon: generation, tile slot and polygon index packed from the top down.
typedef uint32_t dtPolyId;
// A tile: the same with polygon index 0.
typedef uint32_t dtTileId;

const dtResult kDtFailure = 0x80000000u;
const dtResult kDtSuccess = 0x40000000u;
const dtResult kDtInProgress = 0x20000000u;
const dtResult kDtWrongMagic = 1u;
const dtResult kDtWrongVersion = 2u;
const dtResult kDtOutOfMemory = 4u;
const dtResult kDtInvalidParam = 8u;
const dtResult kDtBufferTooSmall = 16u;
const dtResult kDtOutOfNodes = 32u;
const dtResult kDtPartialResult = 64u;

inline bool dtFailed(dtResult r) { return static_cast<int32_t>(r) < 0; }
inline bool dtSucceeded(dtResult r) { return (r & kDtSuccess) != 0; }

const uint32_t kDtTileSetMagic = 0x4D534554u; // "TESM"
const int32_t kDtTileSetVersion = 1;
const uint32_t kDtTileMagic = 0x444E4156u; // "VAND"
const int32_t kDtTileVersion = 13;

const int kDtMaxPolygonVertices = 6;
const uint32_t kDtNoLink = 0xFFFFFFFFu;
const uint16_t kDtBorderEdge = 0x8000;
const uint8_t kDtInsideSide = 255;
const uint8_t kDtConnectionEdge = 255;
const int kDtMaxTilesPerCell = 32;
const int kDtBatchSize = 32;
const float kDtLargestFloat = 3.4028235e38F;

enum dtPolygonType
{
    kDtGroundPolygon = 0,
    kDtConnectionPolygon = 1,
};

// Tile flag bit 0: the tile's heights come from a height mesh.
const uint8_t kDtTileHeightMesh = 1;
// Slot flag bit 0: the tile owns its data and frees it on removal.
const int32_t kDtTileOwnsData = 1;

#pragma pack(push, 4)
struct dtNavMeshSetup
{
    float origin[3];
    float tileSizeX;
    float tileSizeZ;
    int32_t maxTiles;
    int32_t maxPolygons;
};

struct dtTileHeader
{
    uint32_t magic;
    int32_t version;
    int32_t x;
    int32_t y;
    int32_t layer;
    uint32_t reserved;
    int32_t polygonCount;
    int32_t vertexCount;
    int32_t linkCapacity;
    int32_t detailSubMeshCount;
    int32_t detailVertexCount;
    int32_t detailTriangleCount;
    int32_t boundsNodeCount;
    int32_t offMeshCount;
    int32_t firstOffMeshPolygon;
    uint8_t flags;
    uint8_t padding[3];
    float agentHeight;
    float agentRadius;
    float agentClimb;
    float boundsMin[3];
    float boundsMax[3];
    float boundsQuantFactor;
};

struct dtPolygon
{
    uint32_t firstLink;
    uint16_t vertices[kDtMaxPolygonVertices];
    uint16_t neighbours[kDtMaxPolygonVertices];
    uint32_t layerMask;
    uint8_t vertexCount;
    uint8_t layerAndType;
    uint16_t padding;

    int layer() const { return layerAndType & 0x3F; }
    int type() const { return layerAndType >> 6; }
};

struct dtPolyLink
{
    dtPolyId target;
    uint32_t next;
    uint8_t edge;
    uint8_t side;
    uint8_t portalMin;
    uint8_t portalMax;
};

struct dtDetailSubMesh
{
    uint32_t firstVertex;
    uint32_t firstTriangle;
    uint16_t unused;
    uint16_t triangleCount;
};

struct dtBoundsNode
{
    uint16_t quantMin[3];
    uint16_t quantMax[3];
    int32_t index;
};

struct dtOffMeshRecord
{
    float start[3];
    float end[3];
    float radius;
    float costOverride;
    uint16_t polygon;
    uint8_t flags;
    uint8_t side;
    uint32_t userId;
};
#pragma pack(pop)

static_assert(sizeof(dtNavMeshSetup) == 28);
static_assert(sizeof(dtTileHeader) == 104);
static_assert(offsetof(dtTileHeader, flags) == 60 && offsetof(dtTileHeader, agentHeight) == 64);
static_assert(offsetof(dtTileHeader, boundsQuantFactor) == 100);
static_assert(sizeof(dtPolygon) == 36 && offsetof(dtPolygon, layerMask) == 28 && offsetof(dtPolygon, vertexCount) == 32);
static_assert(sizeof(dtPolyLink) == 12);
static_assert(sizeof(dtDetailSubMesh) == 12 && offsetof(dtDetailSubMesh, triangleCount) == 10);
static_assert(sizeof(dtBoundsNode) == 16);
static_assert(sizeof(dtOffMeshRecord) == 40 && offsetof(dtOffMeshRecord, polygon) == 32);

// Off-mesh record flag bit 0: the connection runs both ways.
const uint8_t kDtOffMeshBidirectional = 1;

// Sizes of the stored sections, in the order they follow the header.
const int kDtVertexBytes = 12;
const int kDtDetailTriangleBytes = 8;

// A run-time off-mesh connection: its first fields read like a stored record.
struct dtRuntimeOffMeshLink
{
    dtOffMeshRecord record;
    int32_t firstLink;
    float landedStart[3];
    float landedEnd[3];
    uint32_t layerMask;
    uint8_t layer;
    int32_t next;
};

// Per tile slot, outside the tile data: the slot's run-time connections and
// the links that join them to the surface.
struct dtRuntimeLinkTable
{
    int32_t polygonCount;
    int32_t* polygonHeads;
    int32_t linkFreeHead;
    int32_t linkCapacity;
    dtPolyLink* links;
    int32_t connectionFreeHead;
    int32_t connectionCapacity;
    dtRuntimeOffMeshLink* connections;
    int32_t connectionsInUse;
};

// One tile slot.
struct dtMeshTile
{
    uint32_t generation;
    uint32_t linkFreeList;
    dtTileHeader* header;
    dtPolygon* polygons;
    float* vertices;
    dtPolyLink* links;
    dtDetailSubMesh* detailSubMeshes;
    float* detailVertices;
    uint16_t* detailTriangles; // 4 words per triangle, the last not read
    dtBoundsNode* boundsNodes;
    dtOffMeshRecord* offMeshRecords;
    unsigned char* data;
    int32_t dataSize;
    int32_t flags;
    dtMeshTile* next;
};

// Receives the polygons of a box query, 1 to 32 at a time.
class dtQueryCallback
{
public:
    virtual ~dtQueryCallback() = default;
    virtual void process(const dtMeshTile* tile, const dtPolyId* refs, const dtPolygon* const* polygons, int count) = 0;
};

// A polygon's detail sub-mesh, or null when the tile stores none for it.
inline const dtDetailSubMesh* dtDetailSubMeshOf(const dtMeshTile* tile, const dtPolygon* polygon)
{
    const long index = polygon - tile->polygons;
    return index < tile->header->detailSubMeshCount ? &tile->detailSubMeshes[index] : nullptr;
}

// Vertex k of detail triangle t of a sub-mesh: an index below the polygon's
// vertex count names that polygon vertex, a larger one a detail vertex.
inline const float* dtDetailTriangleVertex(const dtMeshTile* tile, const dtPolygon* polygon,
                                           const dtDetailSubMesh& sub, int t, int k)
{
    const uint16_t index = tile->detailTriangles[(static_cast<size_t>(sub.firstTriangle) + t) * 4 + k];
    if (index < polygon->vertexCount)
        return &tile->vertices[polygon->vertices[index] * 3];
    return &tile->detailVertices[(sub.firstVertex + (index - polygon->vertexCount)) * 3];
}
