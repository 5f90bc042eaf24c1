/*
 * Packs polygon soups into the bytes of navigation tiles and of the set that holds them.
 * WriteNavTile first gathers vertices, neighbour codes, detail triangles and tree nodes in local
 * arrays, because the tile's header carries their counts, and then emits the sections back to back
 * through a ByteSink. WriteNavTileSet puts a set header in front of such tiles and gives each one
 * a reference built by NavTileRef. NavGridSoup makes ready input for it, and WriteNavFile and
 * ReadNavFile move the result to and from disk. The functions share no state beyond constants, so
 * the order of the output calls is what defines the format.
 */
#include "Runtime/Writers/NavMeshTileSetWriter/NavMeshTileSetWriter.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

namespace NavMeshTileSetWriter
{
namespace
{
// Written low byte first on a little-endian host, this reads "VAND" at the start of a tile; the
// set's magic below reads "TESM" in the same way.
const uint32_t kWriterTileMagic = 0x444E4156u;
const uint32_t kWriterSetMagic = 0x4D534554u;
// An absolute distance in the units of the vertices, not a fraction of the tile size.
const float kWriterBorderEpsilon = 0.001F;

// Appends values in the host's byte order with no padding between them, so any alignment in the
// output has to be written out as explicit zero fields.
class ByteSink
{
public:
    void u8(uint8_t v) { bytes.push_back(v); }
    void u16(uint16_t v) { raw(&v, 2); }
    void u32(uint32_t v) { raw(&v, 4); }
    void i32(int32_t v) { raw(&v, 4); }
    void f32(float v) { raw(&v, 4); }
    void point(const NavPoint& p)
    {
        f32(p[0]);
        f32(p[1]);
        f32(p[2]);
    }
    void raw(const void* p, size_t n)
    {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
    std::vector<uint8_t> bytes;
};

// The smallest number of bits whose range covers `count` distinct values: 9 gives 4, because 8 < 9
// <= 16, and 5 gives 3. Zero, one and negative counts give 0.
int WriterBitsFor(int32_t count)
{
    if (count <= 1)
        return 0;
    int bits = 0;
    // The shift is done in 64 bits because a count above 2^30 needs 1 << 31, which a 32-bit int
    // can't hold.
    while ((int64_t(1) << bits) < count)
        ++bits;
    return bits;
}

// Starts inside out, so the first point grown sets both corners. A box that never grew stays
// inverted, and its user has to handle that.
struct WriterBounds
{
    NavPoint lo = {1e30F, 1e30F, 1e30F};
    NavPoint hi = {-1e30F, -1e30F, -1e30F};
    void grow(const NavPoint& p)
    {
        for (int k = 0; k < 3; ++k)
        {
            lo[k] = std::min(lo[k], p[k]);
            hi[k] = std::max(hi[k], p[k]);
        }
    }
};

// A box in quantised tile units. A leaf's index is its polygon's number, zero or more; an inner
// node's is negative, which is how a reader tells them apart. Each takes 16 bytes in the tile.
struct WriterNode
{
    uint16_t lo[3];
    uint16_t hi[3];
    int32_t index;
};

// Median split on the longest axis; nodes in depth-first order, an inner
// node holding minus its subtree's node count.
void WriterBuildTree(std::vector<int>& items, int begin, int end, const std::vector<WriterNode>& leaves,
                     std::vector<WriterNode>& out)
{
    // The range must hold at least one item, since an empty one would never reach this end of the
    // recursion. A range of n items appends 2n - 1 nodes.
    if (end - begin == 1)
    {
        out.push_back(leaves[items[begin]]);
        return;
    }
    WriterNode node;
    for (int k = 0; k < 3; ++k)
    {
        node.lo[k] = 0xFFFF;
        node.hi[k] = 0;
    }
    for (int i = begin; i < end; ++i)
    {
        for (int k = 0; k < 3; ++k)
        {
            node.lo[k] = std::min(node.lo[k], leaves[items[i]].lo[k]);
            node.hi[k] = std::max(node.hi[k], leaves[items[i]].hi[k]);
        }
    }
    int axis = 0;
    for (int k = 1; k < 3; ++k)
    {
        // The strict comparison lets the earlier axis win a tie, in the order x, y, z.
        if (node.hi[k] - node.lo[k] > node.hi[axis] - node.lo[axis])
            axis = k;
    }
    // Low plus high is twice the box's centre, which orders the same way without a division. The
    // 16-bit values are promoted to int, so the sum can't overflow.
    std::sort(items.begin() + begin, items.begin() + end, [&](int a, int b) {
        return leaves[a].lo[axis] + leaves[a].hi[axis] < leaves[b].lo[axis] + leaves[b].hi[axis];
    });
    // The node's place is kept as an index, not a reference, because the recursive calls push to
    // the same vector and may reallocate it.
    const size_t at = out.size();
    out.push_back(node);
    // With two or more items both halves are non-empty, so the recursion ends; three items split
    // into one and two.
    const int middle = begin + (end - begin) / 2;
    WriterBuildTree(items, begin, middle, leaves, out);
    WriterBuildTree(items, middle, end, leaves, out);
    // Known only once both halves are out. Two leaves under a root at 0 make the size 3, so the
    // root holds -3, and a reader that rejects a node's box can jump ahead by that amount.
    out[at].index = -static_cast<int32_t>(out.size() - at);
}

uint16_t WriterQuantise(float v)
{
    // Written as a negated test so that NaN also lands on 0. Both clamps come before the cast,
    // which is undefined for values outside the 16-bit range.
    if (!(v > 0.0F))
        return 0;
    if (v > 65535.0F)
        return 65535;
    return static_cast<uint16_t>(v);
}

// Numbers the eight regions around the box in the x-z plane, starting beyond high x and turning
// towards high z; height is ignored. The even results match the side numbers in the border edge
// codes. A point on the high border counts as outside and one on the low border as inside, and 255
// means the point is within the box on both axes.
uint8_t WriterSideOfBox(const NavPoint& p, const NavPoint& lo, const NavPoint& hi)
{
    const bool a = p[0] >= hi[0], b = p[2] >= hi[2], c = p[0] < lo[0], d = p[2] < lo[2];
    if (a && !b && !d)
        return 0;
    if (a && b)
        return 1;
    if (b && !a && !c)
        return 2;
    if (b && c)
        return 3;
    if (c && !b && !d)
        return 4;
    if (c && d)
        return 5;
    if (d && !a && !c)
        return 6;
    if (a && d)
        return 7;
    return 255;
}
} // namespace

int NavTileBits(const NavTileSetLayout& layout)
{
    // At least one bit is kept for the slot, even when the layout allows a single tile.
    // NavPolygonBits has no such floor and may give 0.
    return std::max(1, WriterBitsFor(layout.maxTiles));
}

int NavPolygonBits(const NavTileSetLayout& layout)
{
    return WriterBitsFor(layout.maxPolygons);
}

uint32_t NavTileRef(const NavTileSetLayout& layout, uint32_t slot, uint32_t generation)
{
    // From the high end down: generation, slot, then polygon bits left at zero. With 9 tiles and 5
    // polygons the widths are 4 and 3, so slot 2 of generation 3 gives (3 << 7) | (2 << 3) = 400.
    // A slot that needs more than its bits would run into the generation.
    const int polygonBits = NavPolygonBits(layout);
    return (generation << (polygonBits + NavTileBits(layout))) | (slot << polygonBits);
}

std::vector<uint8_t> WriteNavTile(const NavTileSetLayout& layout, const NavSoupTile& tile)
{
    // Shared vertices of the ground polygons; each connection has two of its own
    // (landing moves them).
    std::vector<NavPoint> vertices;
    // Points are merged only when all three floats compare equal. Corners that differ by a
    // rounding error stay separate vertices, and their edges then don't link.
    std::map<NavPoint, uint16_t> vertexIndex;
    std::vector<std::vector<uint16_t>> polygonVertices;
    for (const NavSoupPolygon& polygon : tile.polygons)
    {
        std::vector<uint16_t> indices;
        for (const NavPoint& p : polygon.vertices)
        {
            auto found = vertexIndex.find(p);
            if (found == vertexIndex.end())
            {
                found = vertexIndex.emplace(p, static_cast<uint16_t>(vertices.size())).first;
                vertices.push_back(p);
            }
            indices.push_back(found->second);
        }
        polygonVertices.push_back(indices);
    }
    // Connection polygons follow all the ground ones, so polygon i belongs to connection i -
    // tile.polygons.size(). Later loops and the header rely on this order.
    for (const NavSoupConnection& connection : tile.connections)
    {
        // The indices are taken before the two points are pushed, so they name the places those
        // points are about to get.
        polygonVertices.push_back({static_cast<uint16_t>(vertices.size()), static_cast<uint16_t>(vertices.size() + 1)});
        vertices.push_back(connection.start);
        vertices.push_back(connection.end);
    }

    // Only x and z of the cell's corners are used; the height range is found later from the
    // vertices.
    const NavPoint cellLo = {layout.origin[0] + tile.x * layout.tileSizeX, 0, layout.origin[2] + tile.y * layout.tileSizeZ};
    const NavPoint cellHi = {cellLo[0] + layout.tileSizeX, 0, cellLo[2] + layout.tileSizeZ};

    // Neighbour codes: a shared edge names the other polygon, an edge on the
    // cell's border its side.
    std::map<std::pair<uint16_t, uint16_t>, int> edgeOwner;
    // Edges are keyed by direction. Two polygons of the same winding walk a shared edge in
    // opposite directions, so each finds the other by looking up its own edge reversed.
    for (size_t i = 0; i < tile.polygons.size(); ++i)
    {
        const std::vector<uint16_t>& v = polygonVertices[i];
        for (size_t j = 0; j < v.size(); ++j)
            edgeOwner[{v[j], v[(j + 1) % v.size()]}] = static_cast<int>(i);
    }
    std::vector<std::vector<uint16_t>> codes(polygonVertices.size());
    int internalLinks = 0, borderEdges = 0;
    for (size_t i = 0; i < tile.polygons.size(); ++i)
    {
        const std::vector<uint16_t>& v = polygonVertices[i];
        for (size_t j = 0; j < v.size(); ++j)
        {
            uint16_t code = 0;
            // Given codes are taken unchecked, so the list needs one entry for each edge. They
            // still count towards the link capacity below.
            if (!tile.polygons[i].neighbourCodes.empty())
            {
                code = tile.polygons[i].neighbourCodes[j];
            }
            else
            {
                const NavPoint& a = vertices[v[j]];
                const NavPoint& b = vertices[v[(j + 1) % v.size()]];
                auto other = edgeOwner.find({v[(j + 1) % v.size()], v[j]});
                auto onLine = [](float p, float q, float line) {
                    return std::fabs(p - line) < kWriterBorderEpsilon && std::fabs(q - line) < kWriterBorderEpsilon;
                };
                // A neighbour inside the tile takes precedence over the border. Its index is
                // stored plus one because 0 means an edge with nothing behind it, while the top
                // bit marks a border side, so polygon 1 is stored as 2.
                if (other != edgeOwner.end())
                    code = static_cast<uint16_t>(other->second + 1);
                else if (onLine(a[0], b[0], cellHi[0]))
                    code = 0x8000 | 0;
                else if (onLine(a[2], b[2], cellHi[2]))
                    code = 0x8000 | 2;
                else if (onLine(a[0], b[0], cellLo[0]))
                    code = 0x8000 | 4;
                else if (onLine(a[2], b[2], cellLo[2]))
                    code = 0x8000 | 6;
            }
            // A shared edge is counted twice, once from each polygon, which gives one link for
            // each direction.
            if (code != 0 && (code & 0x8000) == 0)
                internalLinks++;
            else if ((code & 0x8000) != 0)
                borderEdges++;
            codes[i].push_back(code);
        }
    }
    for (size_t i = tile.polygons.size(); i < polygonVertices.size(); ++i)
        codes[i] = {0, 0};

    // Detail meshes, one sub-mesh per polygon.
    struct SubMesh
    {
        uint32_t firstVertex, firstTriangle;
        uint16_t count;
    };
    std::vector<SubMesh> subMeshes;
    std::vector<NavPoint> detailVertices;
    std::vector<std::array<uint16_t, 3>> triangles;
    // Connections and the None kind also get a sub-mesh, with no triangles, so that sub-mesh i
    // always describes polygon i.
    for (size_t i = 0; i < polygonVertices.size(); ++i)
    {
        SubMesh sub = {static_cast<uint32_t>(detailVertices.size()), static_cast<uint32_t>(triangles.size()), 0};
        const int n = static_cast<int>(polygonVertices[i].size());
        const bool ground = i < tile.polygons.size();
        if (ground && tile.detail == NavDetailKind::Fan)
        {
            // Indices are local to the polygon, and n corners give n - 2 triangles: a square
            // yields (0, 1, 2) and (0, 2, 3).
            for (int k = 1; k + 1 < n; ++k)
                triangles.push_back({0, static_cast<uint16_t>(k), static_cast<uint16_t>(k + 1)});
        }
        else if (ground && tile.detail == NavDetailKind::CentreVertex)
        {
            NavPoint centre = {0, 0, 0};
            for (uint16_t index : polygonVertices[i])
                for (int k = 0; k < 3; ++k)
                    centre[k] += vertices[index][k] / static_cast<float>(n);
            centre[1] += tile.centreLift;
            detailVertices.push_back(centre);
            // Local index n is one past the polygon's own corners and so names its detail vertex.
            // A square yields (0, 1, 4), (1, 2, 4), (2, 3, 4) and (3, 0, 4).
            for (int k = 0; k < n; ++k)
                triangles.push_back({static_cast<uint16_t>(k), static_cast<uint16_t>((k + 1) % n), static_cast<uint16_t>(n)});
        }
        sub.count = static_cast<uint16_t>(triangles.size() - sub.firstTriangle);
        subMeshes.push_back(sub);
    }

    WriterBounds bounds;
    for (const NavPoint& p : vertices)
        bounds.grow(p);
    for (const NavPoint& p : detailVertices)
        bounds.grow(p);
    // Nothing has grown the box of an empty tile, so its inverted height range is replaced by
    // zero.
    if (vertices.empty())
        bounds.lo[1] = bounds.hi[1] = 0;
    // In x and z the bounds are the whole cell, however little of it the polygons cover; only the
    // height follows the geometry, connection ends and lifted centres included.
    NavPoint boundsLo = {cellLo[0], bounds.lo[1], cellLo[2]};
    NavPoint boundsHi = {cellHi[0], bounds.hi[1], cellHi[2]};
    float extent = std::max({boundsHi[0] - boundsLo[0], boundsHi[1] - boundsLo[1], boundsHi[2] - boundsLo[2], 1.0F});
    // The longest axis maps to 60000, which leaves room below the 16-bit limit. A cell 10 wide and
    // lower than that gives 6000 steps per unit. The floor of 1 on the extent keeps the division
    // finite.
    const float quantFactor = 60000.0F / extent;

    std::vector<WriterNode> nodes;
    // Connections are left out of the tree, and a tile without ground polygons gets none because
    // WriterBuildTree needs at least one item.
    if (tile.boundsTree && !tile.polygons.empty())
    {
        std::vector<WriterNode> leaves;
        std::vector<int> items;
        for (size_t i = 0; i < tile.polygons.size(); ++i)
        {
            WriterBounds b;
            for (uint16_t index : polygonVertices[i])
                b.grow(vertices[index]);
            WriterNode leaf;
            for (int k = 0; k < 3; ++k)
            {
                // Low corners round down and high corners up, so quantising widens a box instead
                // of cutting into its polygon.
                leaf.lo[k] = WriterQuantise(std::floor((b.lo[k] - boundsLo[k]) * quantFactor));
                leaf.hi[k] = WriterQuantise(std::ceil((b.hi[k] - boundsLo[k]) * quantFactor));
            }
            leaf.index = static_cast<int32_t>(i);
            leaves.push_back(leaf);
            items.push_back(static_cast<int>(i));
        }
        WriterBuildTree(items, 0, static_cast<int>(items.size()), leaves, nodes);
    }

    // Any negative value asks for the derived capacity. Two squares side by side that fill a cell,
    // with one connection, give 2 + 6 * 4 + 4 + 8 = 38.
    const int32_t linkCapacity = tile.linkCapacity >= 0
                                     ? tile.linkCapacity
                                     : internalLinks + borderEdges * 4 + static_cast<int>(tile.connections.size()) * 4 + 8;
    const int32_t polygonCount = static_cast<int32_t>(polygonVertices.size());

    // The header takes 104 bytes. No section offsets are stored, so a reader finds each section
    // from the counts here, and the sections must follow in exactly this order and size.
    ByteSink out;
    out.u32(kWriterTileMagic);
    out.i32(13);
    out.i32(tile.x);
    out.i32(tile.y);
    out.i32(tile.layer);
    out.u32(0);
    out.i32(polygonCount);
    out.i32(static_cast<int32_t>(vertices.size()));
    out.i32(linkCapacity);
    out.i32(static_cast<int32_t>(subMeshes.size()));
    out.i32(static_cast<int32_t>(detailVertices.size()));
    out.i32(static_cast<int32_t>(triangles.size()));
    out.i32(static_cast<int32_t>(nodes.size()));
    out.i32(static_cast<int32_t>(tile.connections.size()));
    // The ground polygon count is also the index of the first connection polygon.
    out.i32(static_cast<int32_t>(tile.polygons.size()));
    out.u8(tile.heightMesh ? 1 : 0);
    out.u8(0);
    out.u8(0);
    out.u8(0);
    out.f32(tile.agentHeight);
    out.f32(tile.agentRadius);
    out.f32(tile.agentClimb);
    out.point(boundsLo);
    out.point(boundsHi);
    out.f32(quantFactor);
    for (const NavPoint& p : vertices)
        out.point(p);
    // A polygon record is 36 bytes whatever its corner count: the six vertex and six code slots
    // are filled up with zeros, and the count byte tells how many are real.
    for (size_t i = 0; i < polygonVertices.size(); ++i)
    {
        const bool ground = i < tile.polygons.size();
        out.u32(0xFFFFFFFFu);
        for (int k = 0; k < 6; ++k)
            out.u16(k < static_cast<int>(polygonVertices[i].size()) ? polygonVertices[i][k] : 0);
        for (int k = 0; k < 6; ++k)
            out.u16(k < static_cast<int>(codes[i].size()) ? codes[i][k] : 0);
        const uint8_t layer = ground ? tile.polygons[i].layer : tile.connections[i - tile.polygons.size()].layer;
        // The mask keeps the shift within 32 bits, where a larger one would be undefined; layer 33
        // therefore sets bit 1.
        out.u32(ground ? tile.polygons[i].layerMask : (1u << (layer & 31)));
        out.u8(static_cast<uint8_t>(polygonVertices[i].size()));
        // The layer keeps the low six bits, and 0x40 above them marks a connection polygon.
        out.u8(static_cast<uint8_t>((layer & 0x3F) | (ground ? 0 : 0x40)));
        out.u16(0);
    }
    // The tile reserves 12 bytes for each link, and no actual link is written here.
    for (int32_t i = 0; i < linkCapacity; ++i)
    {
        out.u32(0);
        out.u32(0xFFFFFFFFu);
        out.u32(0);
    }
    for (const SubMesh& sub : subMeshes)
    {
        out.u32(sub.firstVertex);
        out.u32(sub.firstTriangle);
        out.u16(0);
        out.u16(sub.count);
    }
    for (const NavPoint& p : detailVertices)
        out.point(p);
    for (const std::array<uint16_t, 3>& t : triangles)
    {
        out.u16(t[0]);
        out.u16(t[1]);
        out.u16(t[2]);
        // Fills the triangle record up to 8 bytes.
        out.u16(0);
    }
    for (const WriterNode& node : nodes)
    {
        for (int k = 0; k < 3; ++k)
            out.u16(node.lo[k]);
        for (int k = 0; k < 3; ++k)
            out.u16(node.hi[k]);
        out.i32(node.index);
    }
    for (size_t i = 0; i < tile.connections.size(); ++i)
    {
        const NavSoupConnection& c = tile.connections[i];
        out.point(c.start);
        out.point(c.end);
        out.f32(c.radius);
        out.f32(-1.0F);
        // Ties the 40-byte record to its two-vertex polygon, using the order set up at the start.
        out.u16(static_cast<uint16_t>(tile.polygons.size() + i));
        out.u8(c.bidirectional ? 1 : 0);
        // Gives 255 when the connection ends within this tile's own cell.
        out.u8(WriterSideOfBox(c.end, boundsLo, boundsHi));
        out.u32(c.userId);
    }
    return out.bytes;
}

std::vector<uint8_t> WriteNavTileSet(const NavTileSetLayout& layout, const std::vector<NavTileSetEntry>& entries)
{
    // The set header is 40 bytes. Each entry adds its reference, its length and its data without
    // padding, so a tile may start at an unaligned offset. An empty entry still takes 8 bytes.
    ByteSink out;
    out.u32(kWriterSetMagic);
    out.i32(1);
    out.i32(static_cast<int32_t>(entries.size()));
    out.point(layout.origin);
    out.f32(layout.tileSizeX);
    out.f32(layout.tileSizeZ);
    out.i32(layout.maxTiles);
    out.i32(layout.maxPolygons);
    for (const NavTileSetEntry& entry : entries)
    {
        out.u32(entry.ref);
        out.i32(static_cast<int32_t>(entry.data.size()));
        out.raw(entry.data.data(), entry.data.size());
    }
    return out.bytes;
}

std::vector<uint8_t> WriteNavTileSet(const NavTileSetLayout& layout, const std::vector<NavSoupTile>& tiles)
{
    std::vector<NavTileSetEntry> entries;
    // A tile's slot is its position in the list. The default layout has 6 slot bits and 8 polygon
    // bits, so the first tile gets 1 << 14 = 16384 and the second 16640.
    for (size_t i = 0; i < tiles.size(); ++i)
        entries.push_back({NavTileRef(layout, static_cast<uint32_t>(i)), WriteNavTile(layout, tiles[i])});
    return WriteNavTileSet(layout, entries);
}

std::vector<NavSoupTile> NavGridSoup(const NavTileSetLayout& layout, int tilesX, int tilesY, int quads,
                                     const std::function<float(float, float)>& height)
{
    std::vector<NavSoupTile> tiles;
    for (int ty = 0; ty < tilesY; ++ty)
    {
        // Tiles come out row by row with x running fastest, so tile (tx, ty) sits at ty * tilesX +
        // tx, which becomes its slot in WriteNavTileSet.
        for (int tx = 0; tx < tilesX; ++tx)
        {
            NavSoupTile tile;
            tile.x = tx;
            tile.y = ty;
            const float x0 = layout.origin[0] + tx * layout.tileSizeX;
            const float z0 = layout.origin[2] + ty * layout.tileSizeZ;
            const float dx = layout.tileSizeX / static_cast<float>(quads);
            const float dz = layout.tileSizeZ / static_cast<float>(quads);
            auto at = [&](int i, int j) {
                // The cell's edges exactly, so neighbouring tiles share them.
                const float x = i == quads ? x0 + layout.tileSizeX : x0 + static_cast<float>(i) * dx;
                // The last row and column use the same sum as WriteNavTile's high corner, so those
                // edges pass its border test without a rounding error.
                const float z = j == quads ? z0 + layout.tileSizeZ : z0 + static_cast<float>(j) * dz;
                return NavPoint{x, height(x, z), z};
            };
            for (int j = 0; j < quads; ++j)
            {
                for (int i = 0; i < quads; ++i)
                {
                    NavSoupPolygon polygon;
                    // Edge 0 lies on the low x side, 1 on high z, 2 on high x and 3 on low z.
                    // Neighbouring squares call `at` with the same indices, so their corners
                    // compare equal and merge.
                    polygon.vertices = {at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j)};
                    tile.polygons.push_back(polygon);
                }
            }
            tiles.push_back(tile);
        }
    }
    return tiles;
}

bool WriteNavFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // What is still buffered goes out at the close: a full disk shows only there.
    stream.close();
    // The failure state is sticky, so this one check covers a failed open, write or close.
    return !stream.fail();
}

std::vector<uint8_t> ReadNavFile(const std::string& path)
{
    // A file that can't be opened yields an empty vector, just as an empty file does.
    std::ifstream stream(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}
} // namespace NavMeshTileSetWriter
