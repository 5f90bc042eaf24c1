// A tile set as a NavMesh asset hands it over: loaded whole, queried (nearest
// polygons, a path search through a run-time connection, straight paths,
// sliding, rays, walls, neighbourhoods), its tiles erased and reloaded; and its first entry inserted on its own into a
// mesh of fixed set-up, as obstacle carving inserts a tile.
#include <cstdint>
#include <cstring>
#include <vector>
#include "Runtime/Navigation/PathFinding/NavMeshQuery.h"

namespace
{
// Runs each search once over the same pair of polygons and ignores what the searches report, so
// only a crash or a sanitizer finding counts. Every capacity passed below stays within the
// smallest array it is written to.
void NavFuzzLocalQueries(dtNavMeshQuery* query, dtPolyId from, dtPolyId to, const float* a, const float* b,
                         const dtQueryFilter& filter)
{
    dtPolyId path[32];
    int count = 0;
    dtResult r = query->beginPathSearch(from, to, a, b, filter);
    // Bounded to 64 slices of 8, so a search still in progress cannot hold up the run; it is then
    // finished as it stands.
    for (int slice = 0; slice < 64 && (r & kDtInProgress) != 0; ++slice)
        r = query->stepPathSearch(8, nullptr);
    query->finishPathSearch(path, &count, 32);
    // With no path there is no first polygon to start corners from; count began at 0 for that
    // case.
    if (count > 0)
    {
        float points[16 * 3];
        uint8_t flags[16];
        dtPolyId refs[16];
        int corners = 0;
        query->buildStraightPath(a, b, path, count, points, flags, refs, &corners, 16);
    }
    float out[3], t = 0, normal[3], cost = 0, height = 0;
    uint32_t hitFlags = 0;
    // From here on path and count are only scratch output, overwritten by each call; nothing reads
    // the route found above again.
    query->slideAlongSurface(from, a, b, filter, out, path, &count, 16);
    query->castRay(from, a, b, filter, &t, out, normal, path, &count, 32);
    query->castRayWithCost(from, a, b, filter, &t, normal, &hitFlags, &cost, &height);
    float segments[18 * 6];
    dtPolyId segmentRefs[18];
    query->collectPolyWallSegments(from, filter, segments, segmentRefs, &count, 18);
    // Without a reference array the portals are left out, so the same polygon is walked a second
    // way.
    query->collectPolyWallSegments(from, filter, segments, nullptr, &count, 18);
    dtPolyId parents[16];
    query->collectLocalNeighbourhood(from, a, 3.0F, filter, path, parents, &count, 16);
}

void NavFuzzQueries(dtNavMesh& mesh)
{
    dtNavMeshQuery* query = createNavMeshQuery(&mesh, 64);
    if (query == nullptr)
        return;
    dtQueryFilter filter = {};
    for (float& cost : filter.layerCosts)
        cost = 1.0F;
    filter.layerMask = 0xFFFFFFFFu;
    const float points[3][3] = {{5, 0, 5}, {12, 1, 3}, {-3, 0, 20}};
    const float extents[3] = {4, 4, 4};
    dtPolyId found[3] = {0, 0, 0};
    float landed[3][3];
    // The landing points are copied out before the calls below reuse nearest.
    for (int i = 0; i < 3; ++i)
    {
        const float* point = points[i];
        dtPolyId ref = 0;
        float nearest[3];
        query->findNearestPoly(point, extents, filter, &ref, nearest);
        found[i] = ref;
        std::memcpy(landed[i], nearest, sizeof(nearest));
        if (ref != 0)
        {
            float height;
            query->nearestPointOnPoly(ref, point, nearest);
            query->nearestPointOnPolyBoundary(ref, point, nearest);
            query->polyHeightAt(ref, point, &height);
        }
    }
    // The link joins the first two landing points before the searches, so the route from 0 to 1
    // may use it. It is removed again below, which lets the caller run this function twice on one
    // mesh.
    const dtPolyId connection = mesh.addRuntimeOffMeshLink(landed[0], landed[1], 1, true, 0);
    for (int i = 0; i < 2; ++i)
    {
        if (found[i] != 0 && found[i + 1] != 0)
            NavFuzzLocalQueries(query, found[i], found[i + 1], landed[i], landed[i + 1], filter);
    }
    mesh.removeRuntimeOffMeshLink(connection);
    destroyNavMeshQuery(query);
}
} // namespace

// Two independent passes over the same bytes, each with a mesh of its own. Input that does not
// load is ordinary here and also ends in 0.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The cap of 1048576 bytes also makes the cast to int below lossless.
    if (size > (1u << 20))
        return 0;
    const int byteCount = static_cast<int>(size);
    if (dtNavMesh* mesh = createNavMesh())
    {
        if (!dtFailed(mesh->initFromTileSet(data, byteCount)))
        {
            NavFuzzQueries(*mesh);
            // Reloading replaces tiles in a mesh already queried, so the second round of queries
            // meets references and links made anew.
            for (int slot = 0; slot < mesh->slotCount() && slot < 8; ++slot)
                mesh->reloadTileFromSet(data, byteCount, slot);
            NavFuzzQueries(*mesh);
            for (int slot = 0; slot < mesh->slotCount(); ++slot)
                mesh->eraseTile(mesh->tileRefOf(mesh->tileAtIndex(slot)), nullptr, nullptr);
        }
        destroyNavMesh(mesh);
    }

    // The first entry's bytes, on their own, in 16-byte aligned memory the caller keeps.
    if (size < 48)
        return 0;
    // The size field ends at byte 48, which the check above guarantees is there; memcpy because
    // data has no promised alignment.
    int32_t entrySize;
    std::memcpy(&entrySize, data + 44, 4);
    // The sign is tested first, as a negative size would turn huge in the cast.
    if (entrySize < 0 || static_cast<size_t>(entrySize) > size - 48)
        return 0;
    // Rounded up to whole words plus one: a size of 0 gives 1 word, so data() is never null, and a
    // size of 50 gives 8 words.
    std::vector<uint64_t> tile((static_cast<size_t>(entrySize) + 7) / 8 + 1);
    std::memcpy(tile.data(), data + 48, static_cast<size_t>(entrySize));
    if (dtNavMesh* mesh = createNavMesh())
    {
        const dtNavMeshSetup setup = {{0, 0, 0}, 10, 10, 64, 256};
        dtTileId ref = 0;
        if (!dtFailed(mesh->setup(setup, 4)) &&
            !dtFailed(mesh->insertTile(reinterpret_cast<unsigned char*>(tile.data()), entrySize, 0, 0, &ref)))
        {
            NavFuzzQueries(*mesh);
            // The vector owns the bytes, so the pointer handed back is not freed; the vector also
            // outlives the mesh.
            unsigned char* back = nullptr;
            mesh->eraseTile(ref, &back, nullptr);
        }
        destroyNavMesh(mesh);
    }
    return 0;
}
