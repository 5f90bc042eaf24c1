/*
 * Tests change a written tile's bytes in place, through its header or at computed section offsets,
 * and load a tile set into a mesh. Two owner structs tie the mesh and the query over it to a
 * scope. The other helpers count a loaded tile's links or replace the path-finding allocator, so
 * that one chosen request can fail. The edits check no bounds: an offset is only as good as the
 * header counts it came from.
 */
#pragma once
// Shared pieces of the path-finding tests: a runtime started for each case,
// meshes built from the tile-set writer's bytes, and an allocator that
// records and refuses requests.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/TestSupport/RuntimeShutdown.h"
#include "Runtime/Navigation/PathFinding/NavAlloc.h"
#include "Runtime/Navigation/PathFinding/NavMeshQuery.h"
#include "Runtime/Writers/NavMeshTileSetWriter/NavMeshTileSetWriter.h"

namespace NavTest
{
using namespace NavMeshTileSetWriter;

// The engine's memory manager serves label 63 while a case runs.
class NavRuntimeTest : public ::testing::Test, protected ShutsRuntimeDownAtEnd
{
protected:
    void SetUp() override { RuntimeInitialize(); }
};

// Copies are deleted because two owners would destroy the same mesh.
struct NavMeshOwner
{
    NavMeshOwner() : mesh(createNavMesh()) {}
    ~NavMeshOwner() { destroyNavMesh(mesh); }
    NavMeshOwner(const NavMeshOwner&) = delete;
    NavMeshOwner& operator=(const NavMeshOwner&) = delete;
    dtNavMesh* operator->() const { return mesh; }
    dtNavMesh* mesh;
};

// The mesh is borrowed by raw pointer. Declare its owner first, so that reverse destruction
// releases the query before the mesh.
struct NavQueryOwner
{
    explicit NavQueryOwner(const dtNavMesh* mesh, int maxNodes = 0) : query(createNavMeshQuery(mesh, maxNodes)) {}
    ~NavQueryOwner() { destroyNavMeshQuery(query); }
    NavQueryOwner(const NavQueryOwner&) = delete;
    NavQueryOwner& operator=(const NavQueryOwner&) = delete;
    dtNavMeshQuery* operator->() const { return query; }
    dtNavMeshQuery* query;
};

// An axis-aligned square at height y, wound as the runtime expects.
inline NavSoupPolygon NavSquare(float x0, float z0, float x1, float z1, float y = 0.0F)
{
    NavSoupPolygon polygon;
    // For 0, 0, 1, 1 the corners run (0, 0), (0, 1), (1, 1), (1, 0) in x and z; passing just one
    // pair of bounds reversed flips the winding.
    polygon.vertices = {{x0, y, z0}, {x0, y, z1}, {x1, y, z1}, {x1, y, z0}};
    return polygon;
}

inline NavSoupTile NavTileOf(int x, int y, std::vector<NavSoupPolygon> polygons, int layer = 0)
{
    NavSoupTile tile;
    tile.x = x;
    tile.y = y;
    tile.layer = layer;
    tile.polygons = std::move(polygons);
    return tile;
}

inline dtResult NavLoad(dtNavMesh* mesh, const std::vector<uint8_t>& set)
{
    return mesh->initFromTileSet(set.data(), static_cast<int>(set.size()));
}

inline dtQueryFilter NavAllLayers()
{
    dtQueryFilter filter;
    for (float& cost : filter.layerCosts)
        cost = 1.0F;
    filter.layerMask = 0xFFFFFFFFu;
    return filter;
}

inline dtTileHeader NavHeaderOf(const std::vector<uint8_t>& tile)
{
    dtTileHeader header;
    // The result is a copy, so a change to it reaches the tile only through NavPutHeader.
    std::memcpy(&header, tile.data(), sizeof(header));
    return header;
}

inline void NavPutHeader(std::vector<uint8_t>& tile, const dtTileHeader& header)
{
    std::memcpy(tile.data(), &header, sizeof(header));
}

// Byte offsets of a tile's sections, from its header.
struct NavTileSections
{
    size_t vertices, polygons, links, subMeshes, detailVertices, triangles, nodes, offMesh, end;
};

inline NavTileSections NavSectionsOf(const std::vector<uint8_t>& tile)
{
    const dtTileHeader h = NavHeaderOf(tile);
    NavTileSections s;
    s.vertices = sizeof(dtTileHeader);
    // Each section starts where the one before ends: 4 vertices and 1 polygon put the polygons 48
    // bytes and the links 84 bytes after the header. The strides must stay equal to the record
    // sizes of the tile format.
    s.polygons = s.vertices + h.vertexCount * 12u;
    s.links = s.polygons + h.polygonCount * 36u;
    s.subMeshes = s.links + h.linkCapacity * 12u;
    s.detailVertices = s.subMeshes + h.detailSubMeshCount * 12u;
    s.triangles = s.detailVertices + h.detailVertexCount * 12u;
    s.nodes = s.triangles + h.detailTriangleCount * 8u;
    s.offMesh = s.nodes + h.boundsNodeCount * 16u;
    s.end = s.offMesh + h.offMeshCount * 40u;
    return s;
}

template<class T>
void NavPut(std::vector<uint8_t>& bytes, size_t offset, T value)
{
    // T sets how many bytes are written: a plain 1 writes a whole int, so pass a uint8_t to change
    // a single byte.
    std::memcpy(bytes.data() + offset, &value, sizeof(value));
}

// Counts the links of a polygon that satisfy a predicate.
template<class Predicate>
int NavCountLinks(const dtMeshTile* tile, int polygon, Predicate predicate)
{
    int n = 0;
    // The links form a list threaded by index through the tile's array; a polygon without links
    // starts at kDtNoLink and counts 0.
    for (uint32_t i = tile->polygons[polygon].firstLink; i != kDtNoLink; i = tile->links[i].next)
        n += predicate(tile->links[i]) ? 1 : 0;
    return n;
}

inline int NavCountAllLinks(const dtMeshTile* tile, int polygon)
{
    return NavCountLinks(tile, polygon, [](const dtPolyLink&) { return true; });
}

// Serves the shims from the memory manager under label 63, recording every
// request; the request numbered refuseAt (0 = the next) comes back null.
class NavRecordingAllocator
{
public:
    NavRecordingAllocator()
    {
        m_Functions = {Allocate, Reallocate, Free, this};
        dtSetAllocatorFunctions(&m_Functions);
    }
    ~NavRecordingAllocator() { dtSetAllocatorFunctions(nullptr); }
    NavRecordingAllocator(const NavRecordingAllocator&) = delete;
    NavRecordingAllocator& operator=(const NavRecordingAllocator&) = delete;

    // Compared with the running count in requests, so after 5 requests a value of 5 refuses the
    // next one; -1 matches none.
    int refuseAt = -1;
    int requests = 0;
    // Addresses as Allocate returned them; a block later moved or freed keeps its entry, so
    // compare these and don't read through them.
    std::vector<const void*> blocks;

private:
    static void* Allocate(size_t size, void* user)
    {
        NavRecordingAllocator& self = *static_cast<NavRecordingAllocator*>(user);
        if (self.requests++ == self.refuseAt)
            return nullptr;
        void* p = AllocateWithLabel(size, 16, kMemNavigation, kAllocateOptionNone, "", __LINE__);
        self.blocks.push_back(p);
        return p;
    }
    static void* Reallocate(void* block, size_t size, void* user)
    {
        NavRecordingAllocator& self = *static_cast<NavRecordingAllocator*>(user);
        // Shares the count with Allocate. A refusal leaves the old block as it was, still owned by
        // the caller.
        if (self.requests++ == self.refuseAt)
            return nullptr;
        return ReallocateWithLabel(block, size, 16, kMemNavigation, kAllocateOptionNone, "", __LINE__);
    }
    static void Free(void* block, void*) { FreeWithLabel(block, kMemNavigation); }

    dtAllocatorFunctions m_Functions;
};
} // namespace NavTest
