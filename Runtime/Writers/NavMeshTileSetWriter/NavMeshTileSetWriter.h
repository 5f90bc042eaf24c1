#pragma once
// Writes navigation tile sets (the bytes a NavMesh asset's "m_MeshData"
// holds) from polygon soups, for tests and benchmarks: the set-up record,
// tiles with their polygons, links area, detail meshes, bounding-volume trees
// and off-mesh records. Never linked into the player.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace NavMeshTileSetWriter
{
typedef std::array<float, 3> NavPoint;

struct NavTileSetLayout
{
    NavPoint origin = {0, 0, 0};
    float tileSizeX = 10.0F;
    float tileSizeZ = 10.0F;
    int32_t maxTiles = 64;
    int32_t maxPolygons = 256;
};

// A convex polygon of 1 to 6 vertices in the winding the runtime tests
// inside against: walking along +z first, then +x, for an axis-aligned square.
struct NavSoupPolygon
{
    std::vector<NavPoint> vertices;
    uint32_t layerMask = 1;
    uint8_t layer = 0;
    // When not empty, the stored neighbour codes as they are (one per edge);
    // otherwise shared edges link inside the tile and edges on the cell's
    // border are marked with their side.
    std::vector<uint16_t> neighbourCodes;
};

struct NavSoupConnection
{
    NavPoint start = {0, 0, 0};
    NavPoint end = {0, 0, 0};
    float radius = 0.5F;
    bool bidirectional = false;
    uint32_t userId = 0;
    uint8_t layer = 0;
};

enum class NavDetailKind
{
    Fan,          // triangles (0, i, i + 1) over the polygon's own vertices
    CentreVertex, // one detail vertex per polygon at its centroid, raised by centreLift
    None,         // sub-meshes without triangles
};

struct NavSoupTile
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t layer = 0;
    std::vector<NavSoupPolygon> polygons;
    std::vector<NavSoupConnection> connections;
    float agentHeight = 2.0F;
    float agentRadius = 0.5F;
    float agentClimb = 0.5F;
    bool heightMesh = false;
    bool boundsTree = true;
    NavDetailKind detail = NavDetailKind::Fan;
    float centreLift = 0.0F;
    // -1: enough for every link the tile can need.
    int32_t linkCapacity = -1;
};

struct NavTileSetEntry
{
    uint32_t ref = 0;
    std::vector<uint8_t> data;
};

// The reference bits the runtime derives from the layout.
int NavTileBits(const NavTileSetLayout& layout);
int NavPolygonBits(const NavTileSetLayout& layout);
// The reference of a tile in a slot with a generation.
uint32_t NavTileRef(const NavTileSetLayout& layout, uint32_t slot, uint32_t generation = 1);

std::vector<uint8_t> WriteNavTile(const NavTileSetLayout& layout, const NavSoupTile& tile);
std::vector<uint8_t> WriteNavTileSet(const NavTileSetLayout& layout, const std::vector<NavTileSetEntry>& entries);
// The tiles in slot order, each with generation 1.
std::vector<uint8_t> WriteNavTileSet(const NavTileSetLayout& layout, const std::vector<NavSoupTile>& tiles);

// A tilesX x tilesY grid of tiles, each cut into quads x quads squares whose
// heights follow `height` (x, z), so shared border vertices meet exactly.
std::vector<NavSoupTile> NavGridSoup(const NavTileSetLayout& layout, int tilesX, int tilesY, int quads,
                                     const std::function<float(float, float)>& height);

bool WriteNavFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadNavFile(const std::string& path);
} // namespace NavMeshTileSetWriter
