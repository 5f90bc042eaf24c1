/*
 * Keeps a navigation mesh as a fixed array of tile slots and gives out references made of
 * generation, slot and polygon, which stop resolving once their tile is erased. The set-up fixes
 * the slots and the bit layout and has to succeed before a tile is taken. An insertion checks the
 * data, takes a slot from the free list, enters it in two chains keyed by cell, points into the
 * data and links the tile with its neighbours; an erasure undoes this. Tile sets go through the
 * same insertion, on copies the mesh owns.
 */
#include "Runtime/Navigation/PathFinding/NavMeshTiles.h"
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include "Runtime/Navigation/PathFinding/NavAlloc.h"

namespace
{
// Magic, version and tile count take 12 bytes and the set-up record follows. Each entry then has a
// 4-byte reference and a 4-byte size before its data.
const int kTileSetHeaderBytes = 40;
const int kTileSetEntryHeaderBytes = 8;
// This is 2^24, up to which a float holds every whole number exactly, so the conversions in
// CellOfCoordinate lose nothing.
const float kCellClamp = 16777216.0F;

// The shifts copy the highest set bit into all lower ones, and adding 1 gives the power. 5 becomes
// 4, then 7, then 8; the first decrement keeps 8 at 8. A value above 2^31 would wrap to 0, and the
// callers here stay below that.
uint32_t NextPowerOfTwo(uint32_t v)
{
    if (v <= 1)
        return 1;
    v--;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return v + 1;
}

int Log2(uint32_t v)
{
    int bits = 0;
    while (v > 1)
    {
        v >>= 1;
        ++bits;
    }
    return bits;
}

// Reference bits for a setup count: the log2 of its next power of two, with
// counts at or beyond 2^31 taking 31 bits and negative counts none.
int BitsFor(int32_t count)
{
    if (count <= 1)
        return 0;
    if (static_cast<uint32_t>(count) > 0x40000000u)
        return 31;
    return Log2(NextPowerOfTwo(static_cast<uint32_t>(count)));
}

// Shifts and masks of the reference layout; a mesh whose set-up failed may
// hold widths that add up past 32 (or a negative generation width).
uint32_t TilesLowMask(int bits)
{
    if (bits <= 0)
        return 0;
    // Shifting a 32-bit value by 32 or more is undefined in C++, so full widths are handled apart
    // here and in the two shifts below.
    return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u;
}

uint32_t TilesShiftLeft(uint32_t v, int bits)
{
    return bits >= 32 ? 0 : v << bits;
}

uint32_t TilesShiftRight(uint32_t v, int bits)
{
    return bits >= 32 ? 0 : v >> bits;
}

uint32_t ReadU32(const unsigned char* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

int32_t ReadI32(const unsigned char* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The neighbouring cell of a side, in wrapping arithmetic.
void CellOnSide(int x, int y, int side, int* outX, int* outY)
{
    // Side 0 is +x, 2 is +y, 4 is -x, 6 is -y, and the odd sides are the diagonals between them.
    // The opposite side is therefore (side + 4) & 7: side 1 is (1, 1) and side 5 is (-1, -1). A
    // side outside 0 to 7 gives the cell itself.
    static const int kDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
    static const int kDy[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    uint32_t ux = static_cast<uint32_t>(x), uy = static_cast<uint32_t>(y);
    if (side >= 0 && side < 8)
    {
        ux += static_cast<uint32_t>(kDx[side]);
        uy += static_cast<uint32_t>(kDy[side]);
    }
    *outX = static_cast<int>(ux);
    *outY = static_cast<int>(uy);
}

int CellOfCoordinate(float value, float origin, float size)
{
    float q = (value - origin) / size;
    // True only for NaN, as from 0 / 0. It has to go before the cast to int, which is undefined
    // for NaN; infinities are caught by the clamp.
    if (!(q == q))
        return 0;
    if (q < -kCellClamp)
        q = -kCellClamp;
    if (q > kCellClamp)
        q = kCellClamp;
    // Within the clamp the truncation is exact; one down for a negative
    // fraction is the floor, without a call into the maths library.
    const int truncated = static_cast<int>(q);
    // The cast rounds towards zero, so only negative fractions need the step down: -0.5 becomes 0,
    // which is greater than -0.5, and gives cell -1, while 2.7 gives 2.
    return truncated - (static_cast<float>(truncated) > q ? 1 : 0);
}

// A null header is what marks a slot as empty. The generation, next and the data pointer are left
// to eraseTile.
void ClearTileSections(dtMeshTile& tile)
{
    tile.header = nullptr;
    tile.polygons = nullptr;
    tile.vertices = nullptr;
    tile.links = nullptr;
    tile.detailSubMeshes = nullptr;
    tile.detailVertices = nullptr;
    tile.detailTriangles = nullptr;
    tile.boundsNodes = nullptr;
    tile.offMeshRecords = nullptr;
    tile.linkFreeList = 0;
    tile.flags = 0;
}

// Walks a tile set's entries within its bytes. Returns the offset of entry
// `index`, or -1 when an entry runs past the end.
int EntryOffset(const unsigned char* bytes, int byteCount, int index)
{
    // Entries vary in size, so the ones before index have to be walked: a first entry of 100 bytes
    // puts the second at 40 + 8 + 100 = 148. Sizes are compared with the bytes that remain, which
    // avoids an overflowing sum.
    int offset = kTileSetHeaderBytes;
    for (int i = 0;; ++i)
    {
        if (byteCount - offset < kTileSetEntryHeaderBytes)
            return -1;
        const int32_t size = ReadI32(bytes + offset + 4);
        if (size < 0 || size > byteCount - offset - kTileSetEntryHeaderBytes)
            return -1;
        if (i == index)
            return offset;
        offset += kTileSetEntryHeaderBytes + size;
    }
}

// How far the heights the nearest-point steps can give a ground polygon of
// the tile lie beyond the heights of the polygon's own vertices: the detail
// vertices of its triangles (a height-mesh tile takes its heights from the
// polygon's fan), 0 when they all lie within. Infinite when the tile gives
// no such reach: a coordinate that is not finite, or a vertex of a ground
// polygon shared with the ends that landing an off-mesh connection writes.
// Called on checked data: every index stays inside its section.
float TileGroundHeightReach(const dtMeshTile& tile)
{
    const float kNoReach = std::numeric_limits<float>::infinity();
    const dtTileHeader& header = *tile.header;
    const bool fromDetail = (header.flags & kDtTileHeightMesh) == 0;
    // The range of the vertices landing writes (most often the last ones),
    // so that most ground vertices need no look at each connection.
    int writtenLo = INT_MAX, writtenHi = -1;
    // Without connections the range stays empty, from INT_MAX down to -1, and the inner scan for
    // shared vertices below never runs.
    for (int k = 0; k < header.offMeshCount; ++k)
    {
        const dtPolygon& connection = tile.polygons[header.firstOffMeshPolygon + k];
        for (int e = 0; e < 2; ++e)
        {
            writtenLo = std::min(writtenLo, static_cast<int>(connection.vertices[e]));
            writtenHi = std::max(writtenHi, static_cast<int>(connection.vertices[e]));
        }
    }
    float reach = 0.0F;
    for (int i = 0; i < header.polygonCount; ++i)
    {
        const dtPolygon& polygon = tile.polygons[i];
        if (polygon.type() == kDtConnectionPolygon || polygon.vertexCount == 0)
            continue;
        float lo = kNoReach, hi = -kNoReach;
        for (int j = 0; j < polygon.vertexCount; ++j)
        {
            const uint16_t index = polygon.vertices[j];
            const float* v = &tile.vertices[index * 3];
            if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2]))
                return kNoReach;
            for (int k = 0; index >= writtenLo && index <= writtenHi && k < header.offMeshCount; ++k)
            {
                const dtPolygon& connection = tile.polygons[header.firstOffMeshPolygon + k];
                if (connection.vertices[0] == index || connection.vertices[1] == index)
                    return kNoReach;
            }
            lo = std::min(lo, v[1]);
            hi = std::max(hi, v[1]);
        }
        // Sub-meshes go with polygons by index. The tests of the polygon's own vertices have
        // already run, so they hold for height-mesh tiles too.
        if (!fromDetail || i >= header.detailSubMeshCount)
            continue;
        const dtDetailSubMesh& sub = tile.detailSubMeshes[i];
        for (int t = 0; t < sub.triangleCount; ++t)
        {
            for (int k = 0; k < 3; ++k)
            {
                const float y = dtDetailTriangleVertex(&tile, &polygon, sub, t, k)[1];
                if (!std::isfinite(y))
                    return kNoReach;
                // For polygon heights 2 to 5, a detail height of 6.5 reaches 1.5 beyond and one of
                // 1 reaches 1. A height within the range makes both differences 0 or less and
                // changes nothing.
                reach = std::max(reach, std::max(lo - y, y - hi));
            }
        }
    }
    return reach;
}
} // namespace

// The object is built in memory from navAllocate, so it must go back through destroyNavMesh and
// not through delete.
dtNavMesh* createNavMesh()
{
    void* memory = navAllocate(sizeof(dtNavMesh));
    if (memory == nullptr)
        return nullptr;
    return new (memory) dtNavMesh();
}

// Copes with a mesh whose set-up stopped halfway, hence the null tests. What the slots own goes
// first, as the arrays are needed to find it; tile data without kDtTileOwnsData stays with the
// caller.
void destroyNavMesh(dtNavMesh* mesh)
{
    if (mesh == nullptr)
        return;
    if (mesh->m_RuntimeTables != nullptr)
    {
        for (int i = 0; i < mesh->m_SlotCount; ++i)
        {
            navFree(mesh->m_RuntimeTables[i].polygonHeads);
            navFree(mesh->m_RuntimeTables[i].links);
            navFree(mesh->m_RuntimeTables[i].connections);
        }
    }
    if (mesh->m_Tiles != nullptr)
    {
        for (int i = 0; i < mesh->m_SlotCount; ++i)
        {
            dtMeshTile& tile = mesh->m_Tiles[i];
            if ((tile.flags & kDtTileOwnsData) != 0)
                navFree(tile.data);
        }
    }
    navFree(mesh->m_RuntimeTables);
    // The cell records, chain heads and height reaches lie in this same block and have no release
    // of their own.
    navFree(mesh->m_Tiles);
    navFree(mesh->m_Lookup);
    mesh->~dtNavMesh();
    navFree(mesh);
}

// The cell range starts inverted, minimum at INT_MAX and maximum at INT_MIN, so that the first
// tile inserted sets both.
dtNavMesh::dtNavMesh()
    : m_RuntimeTables(nullptr), m_Origin{0, 0, 0}, m_TileSizeX(0), m_TileSizeZ(0), m_SlotCount(0), m_LookupSize(0),
      m_LookupMask(0), m_TilesInUse(0), m_Lookup(nullptr), m_FreeSlots(nullptr), m_Tiles(nullptr),
      m_GenerationBits(0), m_TileBits(0), m_PolygonBits(0), m_ChangeCounter(1), m_MinTileX(INT_MAX),
      m_MinTileY(INT_MAX), m_MaxTileX(INT_MIN), m_MaxTileY(INT_MIN), m_SetUp(false), m_CellLinks(nullptr),
      m_CellHeads(nullptr), m_CellHeadBits(0), m_GroundHeightReach(nullptr)
{
}

// A failure leaves what was allocated in place for destroyNavMesh, and those pointers then refuse
// a second attempt. m_SetUp is set as the last step, so a half-made mesh takes no tiles.
dtResult dtNavMesh::setup(const dtNavMeshSetup& setupRecord, int slotCount)
{
    // A mesh is set up once; a second set-up would lose the first one's tiles.
    if (m_Tiles != nullptr || m_RuntimeTables != nullptr || m_Lookup != nullptr || slotCount < 0)
        return kDtFailure | kDtInvalidParam;
    std::memcpy(m_Origin, setupRecord.origin, sizeof(m_Origin));
    m_TileSizeX = setupRecord.tileSizeX;
    m_TileSizeZ = setupRecord.tileSizeZ;

    const int quarter = slotCount / 4;
    // About one bucket for four slots: 100 slots give 25, rounded up to 32. The size has to be a
    // power of two because bucketOf masks with it.
    const uint32_t lookupSize = quarter == 0 ? 1u : NextPowerOfTwo(static_cast<uint32_t>(quarter));
    m_RuntimeTables = static_cast<dtRuntimeLinkTable*>(navAllocate(sizeof(dtRuntimeLinkTable) * (size_t)slotCount + 1));
    if (m_RuntimeTables == nullptr)
        return kDtFailure | kDtOutOfMemory;
    m_SlotCount = slotCount;
    for (int i = 0; i < slotCount; ++i)
    {
        dtRuntimeLinkTable& table = m_RuntimeTables[i];
        table.polygonCount = 0;
        table.polygonHeads = nullptr;
        table.linkFreeHead = -1;
        table.linkCapacity = 0;
        table.links = nullptr;
        table.connectionFreeHead = -1;
        table.connectionCapacity = 0;
        table.connections = nullptr;
        table.connectionsInUse = -1;
    }
    // The slots, their cell records, those records' chain heads and the
    // slots' height reaches in one block.
    const int64_t twiceSlots = std::min<int64_t>(2 * int64_t(slotCount), int64_t(1) << 30);
    // At least two heads per slot below the cap, so that chains stay short: 100 slots give 200,
    // rounded up to 256.
    const uint32_t cellHeads = NextPowerOfTwo(static_cast<uint32_t>(twiceSlots));
    const size_t tileBytes = sizeof(dtMeshTile) * (size_t)slotCount;
    const size_t linkBytes = sizeof(CellLink) * (size_t)slotCount;
    const size_t headBytes = sizeof(int32_t) * cellHeads;
    unsigned char* slots = static_cast<unsigned char*>(
        navAllocate(tileBytes + linkBytes + headBytes + sizeof(float) * (size_t)slotCount + 1));
    if (slots == nullptr)
        return kDtFailure | kDtOutOfMemory;
    // The tiles hold pointers and therefore go first, where the alignment of the block is
    // strongest. Zeroed memory gives each slot a null header, which means empty.
    m_Tiles = reinterpret_cast<dtMeshTile*>(slots);
    std::memset(m_Tiles, 0, tileBytes);
    m_CellLinks = reinterpret_cast<CellLink*>(slots + tileBytes);
    m_CellHeads = reinterpret_cast<int32_t*>(slots + tileBytes + linkBytes);
    for (uint32_t i = 0; i < cellHeads; ++i)
        m_CellHeads[i] = -1;
    m_GroundHeightReach = reinterpret_cast<float*>(slots + tileBytes + linkBytes + headBytes);
    for (int i = 0; i < slotCount; ++i)
        m_GroundHeightReach[i] = std::numeric_limits<float>::infinity();
    m_CellHeadBits = Log2(cellHeads);
    m_Lookup = static_cast<dtMeshTile**>(navAllocate(sizeof(dtMeshTile*) * lookupSize));
    if (m_Lookup == nullptr)
        return kDtFailure | kDtOutOfMemory;
    std::memset(m_Lookup, 0, sizeof(dtMeshTile*) * lookupSize);
    m_LookupSize = static_cast<int>(lookupSize);
    m_LookupMask = m_LookupSize - 1;

    m_FreeSlots = nullptr;
    // Run backwards so that slot 0 ends up at the head and is handed out first. Generations start
    // at 1, since generation 0 in slot 0 would make reference 0, which names nothing.
    for (int i = slotCount - 1; i >= 0; --i)
    {
        m_Tiles[i].generation = 1;
        m_Tiles[i].next = m_FreeSlots;
        m_FreeSlots = &m_Tiles[i];
    }

    // The 32 bits of a reference are shared out here. 1000 tiles take 10 bits and 4096 polygons
    // take 12, which leaves 10 for the generation, just enough; 2000 tiles would take 11, leave 9
    // and be refused.
    m_TileBits = BitsFor(setupRecord.maxTiles);
    if (m_TileBits < 1)
        m_TileBits = 1;
    m_PolygonBits = BitsFor(setupRecord.maxPolygons);
    int generationBits = 32 - m_TileBits - m_PolygonBits;
    if (generationBits > 31)
        generationBits = 31;
    m_GenerationBits = generationBits;
    if (generationBits < 10)
        return kDtFailure | kDtInvalidParam;
    // More slots than the tile bits can name would give slots past the first
    // 2^tile bits references that resolve to other slots.
    if (static_cast<int64_t>(slotCount) > (int64_t(1) << m_TileBits))
        return kDtFailure | kDtInvalidParam;
    m_SetUp = true;
    return kDtSuccess;
}

// Makes one slot for each entry, empty ones included, and inserts the entries under their stored
// references. A set without tiles succeeds without a set-up. If an entry fails, the tiles before
// it stay in the mesh.
dtResult dtNavMesh::initFromTileSet(const unsigned char* tileSetBytes, int byteCount)
{
    if (tileSetBytes == nullptr || byteCount < 12)
        return kDtFailure | kDtInvalidParam;
    if (ReadU32(tileSetBytes) != kDtTileSetMagic)
        return kDtFailure | kDtWrongMagic;
    if (ReadI32(tileSetBytes + 4) != kDtTileSetVersion)
        return kDtFailure | kDtWrongVersion;
    const int32_t tileCount = ReadI32(tileSetBytes + 8);
    if (tileCount == 0)
    {
        m_TilesInUse = 0;
        return kDtSuccess;
    }
    // Every entry takes at least its 8-byte head, so the bytes bound the count.
    if (tileCount < 0 || byteCount < kTileSetHeaderBytes ||
        tileCount > (byteCount - kTileSetHeaderBytes) / kTileSetEntryHeaderBytes)
        return kDtFailure | kDtInvalidParam;
    dtNavMeshSetup setupRecord;
    std::memcpy(&setupRecord, tileSetBytes + 12, sizeof(setupRecord));
    const dtResult setupResult = setup(setupRecord, tileCount);
    if (dtFailed(setupResult))
        return setupResult;

    int offset = kTileSetHeaderBytes;
    for (int i = 0; i < tileCount; ++i)
    {
        if (byteCount - offset < kTileSetEntryHeaderBytes)
            return kDtFailure | kDtInvalidParam;
        const dtTileId ref = ReadU32(tileSetBytes + offset);
        const int32_t size = ReadI32(tileSetBytes + offset + 4);
        if (size < 0 || size > byteCount - offset - kTileSetEntryHeaderBytes)
            return kDtFailure | kDtInvalidParam;
        const unsigned char* data = tileSetBytes + offset + kTileSetEntryHeaderBytes;
        // Moved on before the test for an empty entry, so that skipping one still leads to the
        // next.
        offset += kTileSetEntryHeaderBytes + size;
        if (ref == 0 || size == 0)
            continue;
        const dtResult inserted = insertCopy(data, size, ref);
        if (dtFailed(inserted))
            return inserted;
    }
    return kDtSuccess;
}

// The mesh works inside the tile data and writes to it, so the caller's bytes are copied first.
// insertTile stores the pointer only once nothing can fail, so on failure the copy is still ours
// to free.
dtResult dtNavMesh::insertCopy(const unsigned char* bytes, int size, dtTileId previousRef)
{
    unsigned char* copy = static_cast<unsigned char*>(navAllocate(static_cast<size_t>(size)));
    if (copy == nullptr)
        return kDtFailure | kDtOutOfMemory;
    std::memcpy(copy, bytes, static_cast<size_t>(size));
    const dtResult inserted = insertTile(copy, size, kDtTileOwnsData, previousRef, nullptr);
    if (dtFailed(inserted))
        navFree(copy);
    return inserted;
}

int dtNavMesh::bucketOf(int x, int y) const
{
    const uint32_t h = static_cast<uint32_t>(x) * 0x8DA6B343u + static_cast<uint32_t>(y) * 0xD8163841u;
    return static_cast<int>(h & static_cast<uint32_t>(m_LookupMask));
}

// Hashes like bucketOf but takes the top bits: 256 heads use h >> 24. A single head needs no bits,
// and the shift by 32 it would ask for is undefined.
int dtNavMesh::cellHeadOf(int x, int y) const
{
    const uint32_t h = static_cast<uint32_t>(x) * 0x8DA6B343u + static_cast<uint32_t>(y) * 0xD8163841u;
    return m_CellHeadBits == 0 ? 0 : static_cast<int>(h >> (32 - m_CellHeadBits));
}

// From the top: generation, slot, polygon. With 10 tile bits and 12 polygon bits, generation 1,
// slot 3 and polygon 5 give (1 << 22) | (3 << 12) | 5 = 4206597. The polygon is not masked, so it
// must fit its bits, which insertTile sees to.
dtPolyId dtNavMesh::encodeRef(uint32_t generation, uint32_t slot, uint32_t polygon) const
{
    return TilesShiftLeft(generation, m_PolygonBits + m_TileBits) | TilesShiftLeft(slot, m_PolygonBits) | polygon;
}

// Splits the bits without judging them: callers still have to compare the slot with m_SlotCount
// and the generation with the slot's.
void dtNavMesh::decodeRef(dtPolyId ref, uint32_t* generation, uint32_t* slot, uint32_t* polygon) const
{
    *generation = TilesShiftRight(ref, m_PolygonBits + m_TileBits) & TilesLowMask(m_GenerationBits);
    *slot = TilesShiftRight(ref, m_PolygonBits) & TilesLowMask(m_TileBits);
    *polygon = ref & TilesLowMask(m_PolygonBits);
}

// The polygon part is 0, so a tile's reference equals that of its first polygon.
dtTileId dtNavMesh::tileRefOf(const dtMeshTile* tile) const
{
    if (tile == nullptr)
        return 0;
    const uint32_t slot = static_cast<uint32_t>(tile - m_Tiles);
    return encodeRef(tile->generation, slot, 0);
}

// Different cells can share a chain, so each record is compared in full. insertTile relies on this
// to keep to one tile for a cell and layer.
const dtMeshTile* dtNavMesh::tileAtCell(int x, int y, int layer) const
{
    if (m_CellHeads == nullptr)
        return nullptr;
    for (int32_t s = m_CellHeads[cellHeadOf(x, y)]; s >= 0; s = m_CellLinks[s].next)
    {
        const CellLink& link = m_CellLinks[s];
        if (link.x == x && link.y == y && link.layer == layer)
            return &m_Tiles[s];
    }
    return nullptr;
}

int dtNavMesh::tilesInCell(int x, int y, const dtMeshTile** out, int max) const
{
    if (m_CellHeads == nullptr)
        return 0;
    int n = 0;
    // Every tile of the chain is written and only those of the cell are
    // counted: a box query's cells match in no pattern a branch could learn.
    const dtMeshTile* beyond = nullptr;
    for (int32_t s = m_CellHeads[cellHeadOf(x, y)]; s >= 0; s = m_CellLinks[s].next)
    {
        const CellLink& link = m_CellLinks[s];
        // Once max tiles are found, further writes go to a dummy and n stands still, so surplus
        // tiles are dropped without notice. A tile of another cell is written too but not counted,
        // so entries of out from the returned count on mean nothing.
        const bool room = n < max;
        *(room ? &out[n] : &beyond) = &m_Tiles[s];
        n += static_cast<int>((link.x == x) & (link.y == y) & room);
    }
    return n;
}

int dtNavMesh::neighbourTilesInCell(int x, int y, int side, const dtMeshTile** out, int max) const
{
    int nx, ny;
    CellOnSide(x, y, side, &nx, &ny);
    return tilesInCell(nx, ny, out, max);
}

// Cells lie in the ground plane: the position's x gives the cell's x and its z gives the cell's y.
void dtNavMesh::cellOfPosition(const float* position, int* outX, int* outY) const
{
    *outX = CellOfCoordinate(position[0], m_Origin[0], m_TileSizeX);
    *outY = CellOfCoordinate(position[2], m_Origin[2], m_TileSizeZ);
}

// Does not ask whether the slot holds a tile: an empty slot whose generation matches comes back
// with a null header, which is why the path search tests the header as well.
const dtMeshTile* dtNavMesh::tileOfRef(dtTileId ref) const
{
    if (ref == 0)
        return nullptr;
    uint32_t generation, slot, polygon;
    decodeRef(ref, &generation, &slot, &polygon);
    if (slot >= static_cast<uint32_t>(m_SlotCount))
        return nullptr;
    if (m_Tiles[slot].generation != generation)
        return nullptr;
    return &m_Tiles[slot];
}

// The full test of a polygon reference: slot, generation, a tile in the slot, and the polygon's
// index. Both outputs are optional and stay untouched on failure.
dtResult dtNavMesh::resolvePolyRef(dtPolyId ref, const dtMeshTile** outTile, const dtPolygon** outPoly) const
{
    if (ref == 0)
        return kDtFailure;
    uint32_t generation, slot, polygon;
    decodeRef(ref, &generation, &slot, &polygon);
    if (slot >= static_cast<uint32_t>(m_SlotCount))
        return kDtFailure | kDtInvalidParam;
    const dtMeshTile& tile = m_Tiles[slot];
    if (tile.generation != generation || tile.header == nullptr)
        return kDtFailure | kDtInvalidParam;
    if (polygon >= static_cast<uint32_t>(tile.header->polygonCount))
        return kDtFailure | kDtInvalidParam;
    if (outTile != nullptr)
        *outTile = &tile;
    if (outPoly != nullptr)
        *outPoly = &tile.polygons[polygon];
    return kDtSuccess;
}

// Meant for references that have just been validated: a stale one gives wrong pointers, and a slot
// out of range reads past the array.
void dtNavMesh::resolvePolyRefUnchecked(dtPolyId ref, const dtMeshTile** outTile, const dtPolygon** outPoly) const
{
    uint32_t generation, slot, polygon;
    decodeRef(ref, &generation, &slot, &polygon);
    *outTile = &m_Tiles[slot];
    *outPoly = &m_Tiles[slot].polygons[polygon];
}

bool dtNavMesh::isPolyRefValid(dtPolyId ref) const
{
    return ref != 0 && !dtFailed(resolvePolyRef(ref, nullptr, nullptr));
}

// On failure the mesh is unchanged and data stays with the caller. On success the tile is used in
// place, so data must outlive it. A previousRef other than 0 asks for that very slot and
// generation, so that references kept from before resolve again.
dtResult dtNavMesh::insertTile(unsigned char* data, int size, int flags, dtTileId previousRef, dtTileId* outTileRef)
{
    const dtResult checked = dtCheckTileData(data, size);
    if (dtFailed(checked))
        return checked;
    dtTileHeader* header = reinterpret_cast<dtTileHeader*>(data);
    // A mesh without slots, or one whose set-up failed, takes no tiles.
    if (!m_SetUp)
        return kDtFailure | kDtInvalidParam;
    if (tileAtCell(header->x, header->y, header->layer) != nullptr)
        return kDtFailure;
    // With 12 polygon bits, 4096 polygons fit and 4097 do not, as the last index would spill into
    // the slot bits. At 31 bits no 32-bit count can be too large.
    if (m_PolygonBits < 31 && static_cast<int64_t>(header->polygonCount) > (int64_t(1) << m_PolygonBits))
        return kDtFailure;

    // The slot, unlinked from the free list only once nothing can fail.
    dtMeshTile* tile = nullptr;
    dtMeshTile* previousFree = nullptr;
    uint32_t generation = 0;
    if (previousRef != 0)
    {
        uint32_t polygon, slot;
        decodeRef(previousRef, &generation, &slot, &polygon);
        if (slot >= static_cast<uint32_t>(m_SlotCount))
            return kDtFailure | kDtOutOfMemory;
        // The wanted slot must be free. The one before it is remembered because the list is singly
        // linked and the slot may sit in its middle.
        for (dtMeshTile* free = m_FreeSlots; free != nullptr; previousFree = free, free = free->next)
        {
            if (free == &m_Tiles[slot])
            {
                tile = free;
                break;
            }
        }
        if (tile == nullptr)
            return kDtFailure | kDtOutOfMemory;
        // Generation 0 would make the reference of slot 0's first polygon 0, which names nothing.
        if (generation == 0)
            generation = 1;
    }
    else
    {
        tile = m_FreeSlots;
        if (tile == nullptr)
            return kDtFailure | kDtOutOfMemory;
    }

    const int slotIndex = static_cast<int>(tile - m_Tiles);
    dtRuntimeLinkTable& table = m_RuntimeTables[slotIndex];
    int32_t* heads = nullptr;
    // The last thing that can fail, done while the free list and the chains are still as they
    // were.
    if (header->polygonCount > 0)
    {
        heads = static_cast<int32_t*>(navAllocate(sizeof(int32_t) * static_cast<size_t>(header->polygonCount)));
        if (heads == nullptr)
            return kDtFailure | kDtOutOfMemory;
    }

    // The slot must leave the free list before it enters a bucket, because both chains run through
    // the same next field.
    if (previousFree != nullptr)
        previousFree->next = tile->next;
    else
        m_FreeSlots = tile->next;
    if (previousRef != 0)
        tile->generation = generation;

    const int bucket = bucketOf(header->x, header->y);
    tile->next = m_Lookup[bucket];
    m_Lookup[bucket] = tile;
    // The cells have a second set of chains, made of slot indices, which the cell lookups walk.
    // The new slot becomes the head and points to the former one.
    int32_t& cellHead = m_CellHeads[cellHeadOf(header->x, header->y)];
    m_CellLinks[slotIndex] = CellLink{header->x, header->y, header->layer, cellHead};
    cellHead = slotIndex;

    // The sections follow one another in the order dtCheckTileData measured, which has shown that
    // they fit within size.
    unsigned char* p = data + sizeof(dtTileHeader);
    tile->vertices = reinterpret_cast<float*>(p);
    p += static_cast<size_t>(header->vertexCount) * kDtVertexBytes;
    tile->polygons = reinterpret_cast<dtPolygon*>(p);
    p += static_cast<size_t>(header->polygonCount) * sizeof(dtPolygon);
    tile->links = reinterpret_cast<dtPolyLink*>(p);
    p += static_cast<size_t>(header->linkCapacity) * sizeof(dtPolyLink);
    tile->detailSubMeshes = reinterpret_cast<dtDetailSubMesh*>(p);
    p += static_cast<size_t>(header->detailSubMeshCount) * sizeof(dtDetailSubMesh);
    tile->detailVertices = reinterpret_cast<float*>(p);
    p += static_cast<size_t>(header->detailVertexCount) * kDtVertexBytes;
    tile->detailTriangles = reinterpret_cast<uint16_t*>(p);
    p += static_cast<size_t>(header->detailTriangleCount) * kDtDetailTriangleBytes;
    tile->boundsNodes = header->boundsNodeCount > 0 ? reinterpret_cast<dtBoundsNode*>(p) : nullptr;
    p += static_cast<size_t>(header->boundsNodeCount) * sizeof(dtBoundsNode);
    tile->offMeshRecords = reinterpret_cast<dtOffMeshRecord*>(p);

    // Threads the link records into a free list before connectNewTile runs: with 3 records it goes
    // 0, 1, 2, kDtNoLink. What the file held in next is overwritten.
    tile->linkFreeList = header->linkCapacity > 0 ? 0 : kDtNoLink;
    for (int i = 0; i < header->linkCapacity; ++i)
        tile->links[i].next = i + 1 < header->linkCapacity ? static_cast<uint32_t>(i + 1) : kDtNoLink;

    // The header must be in place for the next steps, as TileGroundHeightReach and connectNewTile
    // both read it through the tile.
    tile->header = header;
    tile->data = data;
    tile->dataSize = size;
    tile->flags = flags;
    m_GroundHeightReach[slotIndex] = TileGroundHeightReach(*tile);

    connectNewTile(tile);

    if (outTileRef != nullptr)
        *outTileRef = tileRefOf(tile);

    table.polygonCount = header->polygonCount;
    table.polygonHeads = heads;
    for (int i = 0; i < header->polygonCount; ++i)
        heads[i] = -1;
    // The link and connection arrays are kept from the slot's earlier tile, so their records are
    // all returned to the free lists here, the lowest index first.
    table.linkFreeHead = -1;
    for (int i = table.linkCapacity - 1; i >= 0; --i)
    {
        table.links[i].next = static_cast<uint32_t>(table.linkFreeHead);
        table.linkFreeHead = i;
    }
    table.connectionFreeHead = -1;
    for (int i = table.connectionCapacity - 1; i >= 0; --i)
    {
        // A reference kept from before a reinsertion names a record without links.
        table.connections[i].firstLink = -1;
        table.connections[i].next = table.connectionFreeHead;
        table.connectionFreeHead = i;
    }
    table.connectionsInUse = -1;

    // The range of cells only grows: eraseTile does not shrink it, so it may be wider than the
    // tiles now present.
    m_TilesInUse++;
    if (header->x < m_MinTileX)
        m_MinTileX = header->x;
    if (header->y < m_MinTileY)
        m_MinTileY = header->y;
    if (header->x > m_MaxTileX)
        m_MaxTileX = header->x;
    if (header->y > m_MaxTileY)
        m_MaxTileY = header->y;
    return kDtSuccess;
}

// A link belongs to the tile it starts from, so each pair is joined in both directions. The tile's
// own edges and connection starts come first, then the other tiles of its cell, then the eight
// cells around it.
void dtNavMesh::connectNewTile(dtMeshTile* tile)
{
    linkInternalEdges(tile);
    landOffMeshStarts(tile);

    dtMeshTile* others[kDtMaxTilesPerCell];
    const int sameCell = gatherNeighbourTiles(tile, -1, others, kDtMaxTilesPerCell);
    for (int i = 0; i < sameCell; ++i)
    {
        linkTileBorders(tile, others[i], -1);
        linkTileBorders(others[i], tile, -1);
        landOffMeshEnds(tile, others[i], -1);
        landOffMeshEnds(others[i], tile, -1);
    }
    for (int side = 0; side < 8; ++side)
    {
        const int opposite = (side + 4) & 7;
        const int n = gatherNeighbourTiles(tile, side, others, kDtMaxTilesPerCell);
        for (int i = 0; i < n; ++i)
        {
            linkTileBorders(tile, others[i], side);
            linkTileBorders(others[i], tile, opposite);
            landOffMeshEnds(tile, others[i], side);
            landOffMeshEnds(others[i], tile, opposite);
        }
    }
}

// The tiles of the cell on a side of the tile's cell (side -1: its own cell,
// the tile itself left out).
int dtNavMesh::gatherNeighbourTiles(const dtMeshTile* tile, int side, dtMeshTile** out, int max)
{
    // In its own cell the tile finds itself too, hence one place more, so that leaving it out does
    // not cost another tile its place.
    const dtMeshTile* found[kDtMaxTilesPerCell + 1];
    const int n = side < 0 ? tilesInCell(tile->header->x, tile->header->y, found, kDtMaxTilesPerCell + 1)
                           : neighbourTilesInCell(tile->header->x, tile->header->y, side, found, kDtMaxTilesPerCell);
    int count = 0;
    for (int i = 0; i < n && count < max; ++i)
    {
        if (found[i] != tile)
            out[count++] = const_cast<dtMeshTile*>(found[i]);
    }
    return count;
}

// Takes the run-time links that face the tile's cell out of the tables of the surrounding tiles: a
// neighbour on side 2 holds them under side 6. It reads the tile's cell from the header and so has
// to run before the sections are cleared.
void dtNavMesh::dropRuntimeLinksInto(const dtMeshTile* tile)
{
    for (int side = 0; side < 8; ++side)
    {
        const dtMeshTile* neighbours[kDtMaxTilesPerCell];
        const int n = neighbourTilesInCell(tile->header->x, tile->header->y, side, neighbours, kDtMaxTilesPerCell);
        const uint8_t facing = static_cast<uint8_t>((side + 4) & 7);
        for (int i = 0; i < n; ++i)
        {
            dtRuntimeLinkTable& table = m_RuntimeTables[neighbours[i] - m_Tiles];
            for (int p = 0; p < table.polygonCount; ++p)
            {
                int32_t* previous = &table.polygonHeads[p];
                // previous points at the field that names the current link, either the polygon's
                // head or the next of the link before. Removing a link so needs no special case
                // for the first one, and previous then stays where it is.
                while (*previous >= 0)
                {
                    dtPolyLink& link = table.links[*previous];
                    const int32_t index = *previous;
                    if (link.side == facing)
                    {
                        *previous = static_cast<int32_t>(link.next);
                        link.next = static_cast<uint32_t>(table.linkFreeHead);
                        table.linkFreeHead = index;
                    }
                    else
                    {
                        // next is unsigned while the heads are signed; the end mark -1, stored as
                        // 0xFFFFFFFF, reads as -1 again and stops the loop.
                        previous = reinterpret_cast<int32_t*>(&link.next);
                    }
                }
            }
        }
    }
    // A polygon count of 0 makes later passes skip this table. Its link and connection arrays stay
    // allocated for the next tile in the slot.
    dtRuntimeLinkTable& own = m_RuntimeTables[tile - m_Tiles];
    own.polygonCount = 0;
    navFree(own.polygonHeads);
    own.polygonHeads = nullptr;
    own.connectionsInUse = -1;
}

// The header gives the cell for each unlinking step, so the data goes last. Data the mesh does not
// own is handed back through outData for the caller to free; owned data is freed here and the
// outputs say null and 0.
dtResult dtNavMesh::eraseTile(dtTileId tileRef, unsigned char** outData, int* outSize)
{
    if (tileRef == 0 || m_Tiles == nullptr)
        return kDtFailure | kDtInvalidParam;
    uint32_t generation, slot, polygon;
    decodeRef(tileRef, &generation, &slot, &polygon);
    if (slot >= static_cast<uint32_t>(m_SlotCount))
        return kDtFailure | kDtInvalidParam;
    dtMeshTile* tile = &m_Tiles[slot];
    if (tile->generation != generation || tile->header == nullptr)
        return kDtFailure | kDtInvalidParam;

    dropRuntimeLinksInto(tile);

    const int bucket = bucketOf(tile->header->x, tile->header->y);
    dtMeshTile** previous = &m_Lookup[bucket];
    while (*previous != nullptr && *previous != tile)
        previous = &(*previous)->next;
    if (*previous == tile)
        *previous = tile->next;
    tile->next = nullptr;
    int32_t* previousSlot = &m_CellHeads[cellHeadOf(tile->header->x, tile->header->y)];
    while (*previousSlot >= 0 && *previousSlot != static_cast<int32_t>(slot))
        previousSlot = &m_CellLinks[*previousSlot].next;
    if (*previousSlot == static_cast<int32_t>(slot))
        *previousSlot = m_CellLinks[slot].next;

    // Only the links other tiles hold into this one need removing, as its own lie in its data. The
    // tile has already left the cell chains, but its header still tells where the neighbours are.
    dtMeshTile* others[kDtMaxTilesPerCell];
    const int sameCell = gatherNeighbourTiles(tile, -1, others, kDtMaxTilesPerCell);
    for (int i = 0; i < sameCell; ++i)
        unlinkTileBorders(others[i], tile);
    for (int side = 0; side < 8; ++side)
    {
        const int n = gatherNeighbourTiles(tile, side, others, kDtMaxTilesPerCell);
        for (int i = 0; i < n; ++i)
            unlinkTileBorders(others[i], tile);
    }

    if ((tile->flags & kDtTileOwnsData) != 0)
    {
        navFree(tile->data);
        tile->data = nullptr;
        tile->dataSize = 0;
        if (outData != nullptr)
            *outData = nullptr;
        if (outSize != nullptr)
            *outSize = 0;
    }
    else
    {
        if (outData != nullptr)
            *outData = tile->data;
        if (outSize != nullptr)
            *outSize = tile->dataSize;
    }
    ClearTileSections(*tile);

    // The new generation makes the references given out so far stop resolving. With 10 bits, 1023
    // + 1 wraps to 0, which is passed over for 1, so a very old reference could match again after
    // 1023 erasures of the slot.
    tile->generation = (tile->generation + 1u) & TilesLowMask(m_GenerationBits);
    if (tile->generation == 0)
        tile->generation = 1;

    tile->next = m_FreeSlots;
    m_FreeSlots = tile;
    m_TilesInUse--;
    return kDtSuccess;
}

// Swaps a slot's tile for the entry of the same index in the set. The erasure puts the slot at the
// head of the free list and the insertion without a previous reference takes that head, so the
// tile returns to its slot under a new generation. If the entry turns out to be empty or broken,
// the slot stays empty.
dtResult dtNavMesh::reloadTileFromSet(const unsigned char* tileSetBytes, int byteCount, int slotIndex)
{
    if (tileSetBytes == nullptr || byteCount < 12)
        return kDtFailure | kDtInvalidParam;
    if (ReadU32(tileSetBytes) != kDtTileSetMagic)
        return kDtFailure | kDtWrongMagic;
    if (ReadI32(tileSetBytes + 4) != kDtTileSetVersion)
        return kDtFailure | kDtWrongVersion;
    // Only a slot of this mesh is erased (its reference built from its generation).
    if (slotIndex >= 0 && slotIndex < m_SlotCount)
        eraseTile(encodeRef(m_Tiles[slotIndex].generation, static_cast<uint32_t>(slotIndex), 0), nullptr, nullptr);
    const int32_t tileCount = ReadI32(tileSetBytes + 8);
    if (slotIndex < 0 || slotIndex >= tileCount)
        return kDtFailure;
    const int offset = EntryOffset(tileSetBytes, byteCount, slotIndex);
    if (offset < 0)
        return kDtFailure | kDtInvalidParam;
    const dtTileId ref = ReadU32(tileSetBytes + offset);
    const int32_t size = ReadI32(tileSetBytes + offset + 4);
    if (ref == 0 || size == 0)
        return kDtFailure;
    return insertCopy(tileSetBytes + offset + kTileSetEntryHeaderBytes, size, 0);
}
