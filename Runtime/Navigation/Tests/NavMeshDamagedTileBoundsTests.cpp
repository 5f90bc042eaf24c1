// A tile set whose tile header has damaged bounds or quantisation factor:
// the nearest-polygon query still gives what the box query's batches give,
// and an agent is still placed on the mesh.
#include <cstddef>
#include <cstring>
#include <limits>
#include "Runtime/Navigation/PathFinding/NavMeshQuery.h"
#include "Runtime/Navigation/TestSupport/NavSceneFixture.h"

namespace
{
// The tile set's head and the tile entry's head come before the first tile's header.
const size_t kDamagedBoundsHeaderAt = 40 + 8;
const float kDamagedBoundsInfinity = std::numeric_limits<float>::infinity();

struct DamagedBoundsCase
{
    const char* name;
    int axis;
    float boundsMin;
    float boundsMax;
    float quantFactor;
};

// The nearest polygon as the box query's batches give it: the nearest, the
// first met of equally near ones.
class DamagedBoundsBatchNearest : public dtQueryCallback
{
public:
    DamagedBoundsBatchNearest(const dtNavMeshQuery& query, const float* center) : m_Query(query), m_Center(center) {}
    void process(const dtMeshTile* tile, const dtPolyId* refs, const dtPolygon* const* polygons, int count) override
    {
        for (int i = 0; i < count; ++i)
        {
            if (m_Query.nearestCandidate(tile, polygons[i], m_Center, &m_Distance, m_Point))
                m_Ref = refs[i];
        }
    }
    const dtNavMeshQuery& m_Query;
    const float* m_Center;
    dtPolyId m_Ref = 0;
    float m_Distance = std::numeric_limits<float>::max();
    float m_Point[3] = {0, 0, 0};
};

class NavDamagedTileBoundsTest : public NavSceneTest
{
protected:
    // One tile of 9 x 9 squares: more leaves than the walk keeps pending at once.
    static std::vector<uint8_t> DamagedBoundsBytes(const DamagedBoundsCase& c)
    {
        std::vector<uint8_t> bytes = GridBytes(1, 1, 10.0F, 9);
        dtTileHeader header;
        std::memcpy(&header, &bytes[kDamagedBoundsHeaderAt], sizeof(header));
        header.boundsMin[c.axis] = c.boundsMin;
        header.boundsMax[c.axis] = c.boundsMax;
        header.boundsQuantFactor = c.quantFactor;
        std::memcpy(&bytes[kDamagedBoundsHeaderAt], &header, sizeof(header));
        // The tree's nodes damaged too, all starting at the tile's corner, so
        // that every leaf meets the box a zero factor quantises to.
        const size_t nodesAt = kDamagedBoundsHeaderAt + sizeof(dtTileHeader) +
                               static_cast<size_t>(header.vertexCount) * kDtVertexBytes +
                               static_cast<size_t>(header.polygonCount) * sizeof(dtPolygon) +
                               static_cast<size_t>(header.linkCapacity) * sizeof(dtPolyLink) +
                               static_cast<size_t>(header.detailSubMeshCount) * sizeof(dtDetailSubMesh) +
                               static_cast<size_t>(header.detailVertexCount) * kDtVertexBytes +
                               static_cast<size_t>(header.detailTriangleCount) * kDtDetailTriangleBytes;
        EXPECT_LE(nodesAt + static_cast<size_t>(header.boundsNodeCount) * sizeof(dtBoundsNode), bytes.size());
        for (int i = 0; i < header.boundsNodeCount; ++i)
        {
            const uint16_t corner[3] = {0, 0, 0};
            std::memcpy(&bytes[nodesAt + i * sizeof(dtBoundsNode) + offsetof(dtBoundsNode, quantMin)], corner,
                        sizeof(corner));
        }
        return bytes;
    }
};

const DamagedBoundsCase kDamagedBoundsCases[] = {
    {"x bounds infinite, factor zero", 0, -kDamagedBoundsInfinity, kDamagedBoundsInfinity, 0.0F},
    {"z bounds infinite, factor zero", 2, -kDamagedBoundsInfinity, kDamagedBoundsInfinity, 0.0F},
    {"factor not a number", 0, 0.0F, 10.0F, std::numeric_limits<float>::quiet_NaN()},
};

TEST_F(NavDamagedTileBoundsTest, TheNearestPolygonOfATileWithDamagedBoundsIsTheBatchesAnswer)
{
    for (const DamagedBoundsCase& c : kDamagedBoundsCases)
    {
        SCOPED_TRACE(c.name);
        NavMesh& mesh = MakeNavMesh(DamagedBoundsBytes(c));
        ASSERT_NE(mesh.GetRuntimeQuery(), nullptr);
        ASSERT_GT(mesh.GetRuntimeMesh()->tileAtIndex(0)->header->polygonCount, 64);
        const dtNavMeshQuery& query = *mesh.GetRuntimeQuery();
        dtQueryFilter filter;
        filter.layerMask = ~0u;
        const float extents[3] = {2, 2, 2};
        const float centers[][3] = {{5.3F, 0.4F, 4.7F}, {0.2F, -0.3F, 9.9F}, {9.6F, 1.0F, 0.1F}};
        for (const float* center : centers)
        {
            dtPolyId ref = 0;
            float point[3] = {0, 0, 0};
            EXPECT_FALSE(dtFailed(query.findNearestPoly(center, extents, filter, &ref, point)));
            DamagedBoundsBatchNearest batches(query, center);
            query.mesh()->queryPolysInBox(center, extents, batches);
            EXPECT_NE(ref, 0u);
            EXPECT_EQ(ref, batches.m_Ref);
            EXPECT_EQ(std::memcmp(point, batches.m_Point, sizeof(point)), 0);
        }
        DestroyObjectImmediate(&mesh);
    }
}

TEST_F(NavDamagedTileBoundsTest, AnAgentIsPlacedOnATileWithDamagedBounds)
{
    NavMesh& mesh = MakeNavMesh(DamagedBoundsBytes(kDamagedBoundsCases[0]));
    ActivateScene(&mesh);
    NavMeshAgent& agent = MakeAt<NavMeshAgent>("agent", Vector3f(5.3F, 0.4F, 4.7F));
    ASSERT_NE(agent.GetCrowdHandle(), -1);
    // The member stands on the flat ground under the agent.
    const Vector3f placed = Manager().GetCrowd()->GetMember(agent.GetCrowdHandle()).position;
    EXPECT_FLOAT_EQ(placed.x, 5.3F);
    EXPECT_FLOAT_EQ(placed.z, 4.7F);
    EXPECT_NEAR(placed.y, 0.0F, 1e-4F);
    DestroyObjectImmediate(&agent.GetGameObject());
    ActivateScene(nullptr);
    DestroyObjectImmediate(&mesh);
}
} // namespace
