// A tile set as a NavMesh asset hands it over: loaded whole, queried, its
// tiles erased and reloaded; and its first entry inserted on its own into a
// mesh of fixed set-up, as obstacle carving inserts a tile.
#include <cstdint>
#include <cstring>
#include <vector>
#include "Runtime/Navigation/PathFinding/NavMeshQuery.h"

namespace
{
void NavFuzzQueries(const dtNavMesh& mesh)
{
    dtNavMeshQuery* query = createNavMeshQuery(&mesh, 0);
    if (query == nullptr)
        return;
    dtQueryFilter filter = {};
    filter.layerMask = 0xFFFFFFFFu;
    const float points[3][3] = {{5, 0, 5}, {12, 1, 3}, {-3, 0, 20}};
    const float extents[3] = {4, 4, 4};
    for (const float* point : points)
    {
        dtPolyId ref = 0;
        float nearest[3];
        query->findNearestPoly(point, extents, filter, &ref, nearest);
        if (ref != 0)
        {
            float height;
            query->nearestPointOnPoly(ref, point, nearest);
            query->nearestPointOnPolyBoundary(ref, point, nearest);
            query->polyHeightAt(ref, point, &height);
        }
    }
    destroyNavMeshQuery(query);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const int byteCount = static_cast<int>(size);
    if (dtNavMesh* mesh = createNavMesh())
    {
        if (!dtFailed(mesh->initFromTileSet(data, byteCount)))
        {
            NavFuzzQueries(*mesh);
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
    int32_t entrySize;
    std::memcpy(&entrySize, data + 44, 4);
    if (entrySize < 0 || static_cast<size_t>(entrySize) > size - 48)
        return 0;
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
            unsigned char* back = nullptr;
            mesh->eraseTile(ref, &back, nullptr);
        }
        destroyNavMesh(mesh);
    }
    return 0;
}
