#include "Runtime/Navigation/ObstacleCarver.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Navigation/PathFinding/NavAlloc.h"
#include "Runtime/Navigation/PathFinding/NavMeshTiles.h"

namespace
{
const float kCarveDegenerateAxis = 9.999999e-9F;
const float kCarveBevelCosine = 0.9848077F;
const float kCarveBorderTolerance = 0.01F;

float Dot3(const Vector3f& a, const Vector3f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

uint16_t BorderCode(const Vector3f& va, const Vector3f& vb, const dtTileHeader& header)
{
    const float* lo = header.boundsMin;
    const float* hi = header.boundsMax;
    const float t = kCarveBorderTolerance;
    if (vb.z - va.z < 0.0F && std::max(std::fabs(va.x - hi[0]), std::fabs(vb.x - hi[0])) < t)
        return kDtBorderEdge | 0;
    if (vb.x - va.x > 0.0F && std::max(std::fabs(va.z - hi[2]), std::fabs(vb.z - hi[2])) < t)
        return kDtBorderEdge | 2;
    if (vb.z - va.z > 0.0F && std::max(std::fabs(va.x - lo[0]), std::fabs(vb.x - lo[0])) < t)
        return kDtBorderEdge | 4;
    if (vb.x - va.x < 0.0F && std::max(std::fabs(va.z - lo[2]), std::fabs(vb.z - lo[2])) < t)
        return kDtBorderEdge | 6;
    return 0;
}

// The detail vertices of a source sub-mesh that are copied: its count comes
// from the file, so only those the tile holds.
int CarveDetailVertexCount(const dtMeshTile& tile, const dtDetailSubMesh& detail)
{
    const int64_t held = static_cast<int64_t>(tile.header->detailVertexCount) - detail.firstVertex;
    return static_cast<int>(std::max<int64_t>(0, std::min<int64_t>(detail.unused, held)));
}

// The tile data of a carved tile; null when the allocation fails.
unsigned char* BuildCarvedTileData(const CarveMesh& carve, const dtMeshTile& tile, const Vector3f& centre, int* outSize)
{
    const dtTileHeader& source = *tile.header;
    const DynamicArray<CarvePolygon>& polygons = carve.Polygons();
    const DynamicArray<Vector3f>& vertices = carve.Vertices();
    const DynamicArray<int32_t>& sources = carve.SourceIndices();
    const int N = static_cast<int>(polygons.Size());
    const int G = static_cast<int>(vertices.Size());
    const int O = source.offMeshCount;
    const bool heightMesh = (source.flags & kDtTileHeightMesh) != 0;
    int L = 0, DV = 0, DT = 0;
    for (int i = 0; i < N; ++i)
    {
        L += polygons[i].vertexCount;
        const dtDetailSubMesh* detail = dtDetailSubMeshOf(&tile, &tile.polygons[sources[i]]);
        if (!heightMesh && polygons[i].carved)
        {
            DT += polygons[i].vertexCount - 2;
            continue;
        }
        if (detail != nullptr)
        {
            DV += CarveDetailVertexCount(tile, *detail);
            DT += detail->triangleCount;
        }
    }
    const size_t size = 104 + 12 * static_cast<size_t>(G + 2 * O) + 36 * static_cast<size_t>(N + O) +
                        12 * static_cast<size_t>(L + 4 * O) + 12 * static_cast<size_t>(N) + 12 * static_cast<size_t>(DV) +
                        8 * static_cast<size_t>(DT) + 40 * static_cast<size_t>(O);
    unsigned char* data = static_cast<unsigned char*>(navAllocate(size));
    if (data == nullptr)
        return nullptr;
    std::memset(data, 0, size);
    unsigned char* at = data;
    dtTileHeader* header = reinterpret_cast<dtTileHeader*>(at);
    *header = source;
    header->polygonCount = N + O;
    header->vertexCount = G + 2 * O;
    header->linkCapacity = L + 4 * O;
    header->detailSubMeshCount = N;
    header->detailVertexCount = DV;
    header->detailTriangleCount = DT;
    header->boundsNodeCount = 0;
    header->offMeshCount = O;
    header->firstOffMeshPolygon = N;
    at += 104;
    float* outVertices = reinterpret_cast<float*>(at);
    for (int i = 0; i < G; ++i)
    {
        outVertices[3 * i + 0] = vertices[i].x + centre.x;
        outVertices[3 * i + 1] = vertices[i].y + centre.y;
        outVertices[3 * i + 2] = vertices[i].z + centre.z;
    }
    // Each connection's own two end vertices (baked as the tile's last 2 O,
    // in order): a tile whose connections share vertices has fewer than 2 O.
    for (int k = 0; k < O; ++k)
    {
        const dtPolygon& connection = tile.polygons[source.firstOffMeshPolygon + k];
        for (int e = 0; e < 2; ++e)
            std::memcpy(outVertices + 3 * (G + 2 * k + e), tile.vertices + 3 * connection.vertices[e],
                        sizeof(float) * 3);
    }
    at += 12 * static_cast<size_t>(G + 2 * O);
    dtPolygon* outPolygons = reinterpret_cast<dtPolygon*>(at);
    for (int i = 0; i < N; ++i)
    {
        const CarvePolygon& carved = polygons[i];
        const dtPolygon& from = tile.polygons[sources[i]];
        dtPolygon& polygon = outPolygons[i];
        polygon.vertexCount = carved.vertexCount;
        const int layer = from.layer();
        polygon.layerAndType = static_cast<uint8_t>(layer & 0x3F);
        polygon.layerMask = 1u << layer;
        for (int e = 0; e < carved.vertexCount; ++e)
        {
            polygon.vertices[e] = carved.vertices[e];
            if (carved.neighbours[e] != 0)
            {
                polygon.neighbours[e] = carved.neighbours[e];
                continue;
            }
            const Vector3f va = vertices[carved.vertices[e]] + centre;
            const Vector3f vb = vertices[carved.vertices[(e + 1) % carved.vertexCount]] + centre;
            polygon.neighbours[e] = BorderCode(va, vb, source);
        }
    }
    for (int k = 0; k < O; ++k)
    {
        dtPolygon& polygon = outPolygons[N + k];
        polygon = tile.polygons[source.firstOffMeshPolygon + k];
        polygon.firstLink = 0;
        polygon.vertices[0] = static_cast<uint16_t>(G + 2 * k);
        polygon.vertices[1] = static_cast<uint16_t>(G + 2 * k + 1);
    }
    at += 36 * static_cast<size_t>(N + O);
    at += 12 * static_cast<size_t>(L + 4 * O);
    dtDetailSubMesh* outDetails = reinterpret_cast<dtDetailSubMesh*>(at);
    at += 12 * static_cast<size_t>(N);
    float* outDetailVertices = reinterpret_cast<float*>(at);
    at += 12 * static_cast<size_t>(DV);
    uint16_t* outTriangles = reinterpret_cast<uint16_t*>(at);
    at += 8 * static_cast<size_t>(DT);
    uint32_t vertexCursor = 0, triangleCursor = 0;
    for (int i = 0; i < N; ++i)
    {
        const CarvePolygon& carved = polygons[i];
        const dtPolygon& from = tile.polygons[sources[i]];
        const dtDetailSubMesh* detail = dtDetailSubMeshOf(&tile, &from);
        dtDetailSubMesh& sub = outDetails[i];
        if (!heightMesh && carved.carved)
        {
            const int n = carved.vertexCount;
            sub.firstVertex = 0;
            sub.firstTriangle = triangleCursor;
            sub.unused = 0;
            sub.triangleCount = static_cast<uint16_t>(n - 2);
            for (int k = 0; k <= n - 3; ++k)
            {
                uint16_t* triangle = outTriangles + 4 * triangleCursor++;
                triangle[0] = 0;
                triangle[1] = static_cast<uint16_t>(k + 1);
                triangle[2] = static_cast<uint16_t>(k + 2);
                triangle[3] = static_cast<uint16_t>(4 + (k == 0 ? 1 : 0) + (k == n - 3 ? 16 : 0));
            }
            continue;
        }
        sub.firstVertex = vertexCursor;
        sub.firstTriangle = triangleCursor;
        if (detail == nullptr)
            continue;
        const int detailVertices = CarveDetailVertexCount(tile, *detail);
        sub.unused = static_cast<uint16_t>(detailVertices);
        sub.triangleCount = detail->triangleCount;
        std::memcpy(outDetailVertices + 3 * vertexCursor, tile.detailVertices + 3 * detail->firstVertex,
                    sizeof(float) * 3 * static_cast<size_t>(detailVertices));
        const uint16_t* fromTriangles = tile.detailTriangles + 4 * detail->firstTriangle;
        const int raise = heightMesh ? carved.vertexCount - from.vertexCount : 0;
        for (int t = 0; t < detail->triangleCount; ++t)
        {
            uint16_t* triangle = outTriangles + 4 * (triangleCursor + static_cast<uint32_t>(t));
            for (int w = 0; w < 3; ++w)
                triangle[w] = static_cast<uint16_t>(fromTriangles[4 * t + w] + raise);
            triangle[3] = heightMesh ? 0 : fromTriangles[4 * t + 3];
        }
        vertexCursor += static_cast<uint32_t>(detailVertices);
        triangleCursor += detail->triangleCount;
    }
    dtOffMeshRecord* outRecords = reinterpret_cast<dtOffMeshRecord*>(at);
    for (int k = 0; k < O; ++k)
    {
        outRecords[k] = tile.offMeshRecords[k];
        outRecords[k].polygon = static_cast<uint16_t>(N + k);
    }
    *outSize = static_cast<int>(size);
    return data;
}

// What the scene set on a stored connection (switched on or off, its cost,
// the link that owns it): the baked bytes a rebuild restores know none of it.
struct StoredConnectionState
{
    uint32_t layerMask;
    float costOverride;
    uint32_t userId;
};

void SaveStoredConnections(const dtMeshTile& tile, DynamicArray<StoredConnectionState>& out)
{
    out.Clear();
    const dtTileHeader& header = *tile.header;
    for (int k = 0; k < header.offMeshCount; ++k)
    {
        const dtOffMeshRecord& record = tile.offMeshRecords[k];
        out.PushBack(StoredConnectionState{tile.polygons[header.firstOffMeshPolygon + k].layerMask,
                                           record.costOverride, record.userId});
    }
}

// Onto the restored tile, whose carving copies its connections as they are.
void RestoreStoredConnections(dtMeshTile& tile, const DynamicArray<StoredConnectionState>& saved)
{
    if (tile.header == nullptr || static_cast<size_t>(tile.header->offMeshCount) != saved.Size())
        return;
    const dtTileHeader& header = *tile.header;
    for (int k = 0; k < header.offMeshCount; ++k)
    {
        tile.polygons[header.firstOffMeshPolygon + k].layerMask = saved[k].layerMask;
        tile.offMeshRecords[k].costOverride = saved[k].costOverride;
        tile.offMeshRecords[k].userId = saved[k].userId;
    }
}
} // namespace

bool CarveShapeLess(const CarveShape& a, const CarveShape& b)
{
    const Vector3f ta = a.matrix.GetPosition();
    const Vector3f tb = b.matrix.GetPosition();
    if (ta.x != tb.x)
        return ta.x < tb.x;
    if (ta.z != tb.z)
        return ta.z < tb.z;
    if (ta.y != tb.y)
        return ta.y < tb.y;
    return Dot3(a.extents, a.extents) > Dot3(b.extents, b.extents);
}

bool CarveBoxesOverlap(const MinMaxBox& a, const MinMaxBox& b)
{
    const float* amin = a.m_Min.GetPtr();
    const float* amax = a.m_Max.GetPtr();
    const float* bmin = b.m_Min.GetPtr();
    const float* bmax = b.m_Max.GetPtr();
    for (int k = 0; k < 3; ++k)
    {
        const float distance = std::fabs((amin[k] + amax[k]) - (bmin[k] + bmax[k])) * 0.5F;
        const float reach = (amax[k] - amin[k]) * 0.5F + (bmax[k] - bmin[k]) * 0.5F;
        if (!(distance < reach))
            return false;
    }
    return true;
}

MinMaxBox CarveBoxBounds(const Matrix4x4f& matrix, const Vector3f& extents)
{
    const Vector3f centre = matrix.GetPosition();
    const Vector3f ax = matrix.GetAxisX(), ay = matrix.GetAxisY(), az = matrix.GetAxisZ();
    const Vector3f half(std::fabs(ax.x) * extents.x + std::fabs(ay.x) * extents.y + std::fabs(az.x) * extents.z,
                        std::fabs(ax.y) * extents.x + std::fabs(ay.y) * extents.y + std::fabs(az.y) * extents.z,
                        std::fabs(ax.z) * extents.x + std::fabs(ay.z) * extents.y + std::fabs(az.z) * extents.z);
    return MinMaxBox{centre - half, centre + half};
}

void BuildCarveHull(const Matrix4x4f& matrix, const Vector3f& extents, const MinMaxBox& bounds,
                    const Vector3f& centre, float r, float h, CarveHull& hull)
{
    hull.Clear();
    const Vector3f axes[3] = {matrix.GetAxisX(), matrix.GetAxisY(), matrix.GetAxisZ()};
    const float halves[3] = {extents.x, extents.y, extents.z};
    Vector3f normals[3];
    for (int k = 0; k < 3; ++k)
        if (Dot3(axes[k], axes[k]) < kCarveDegenerateAxis)
            return;
    const Vector3f P = matrix.GetPosition() - centre;
    for (int k = 0; k < 3; ++k)
    {
        const Vector3f& a = axes[k];
        const Vector3f n = a * (1.0F / std::sqrt(Dot3(a, a)));
        normals[k] = n;
        const Vector3f q1 = P - a * halves[k] +
                            Vector3f((n.x <= 0.0F ? 1.0F : -1.0F) * r, (n.y <= 0.0F ? 0.0F : -1.0F) * h,
                                     (n.z <= 0.0F ? 1.0F : -1.0F) * r);
        hull.PushBack(Vector4f(-n.x, -n.y, -n.z, Dot3(n, q1)));
        const Vector3f q2 = P + a * halves[k] +
                            Vector3f((n.x >= 0.0F ? 1.0F : -1.0F) * r, (n.y >= 0.0F ? 0.0F : -1.0F) * h,
                                     (n.z >= 0.0F ? 1.0F : -1.0F) * r);
        hull.PushBack(Vector4f(n.x, n.y, n.z, -Dot3(n, q2)));
    }
    const Vector3f m = bounds.m_Min - centre;
    const Vector3f M = bounds.m_Max - centre;
    auto nearAxis = [&normals](int axis) {
        for (const Vector3f& n : normals)
            if (std::fabs(n.GetPtr()[axis]) > kCarveBevelCosine)
                return true;
        return false;
    };
    if (!nearAxis(0))
    {
        hull.PushBack(Vector4f(-1, 0, 0, m.x - r));
        hull.PushBack(Vector4f(1, 0, 0, -(M.x + r)));
    }
    if (!nearAxis(1))
    {
        hull.PushBack(Vector4f(0, -1, 0, m.y - h));
        hull.PushBack(Vector4f(0, 1, 0, -M.y));
    }
    if (!nearAxis(2))
    {
        hull.PushBack(Vector4f(0, 0, -1, m.z - r));
        hull.PushBack(Vector4f(0, 0, 1, -(M.z + r)));
    }
}

bool CarveTile(dtNavMesh& mesh, int slot, const CarveShape* const* shapes, int shapeCount)
{
    dtMeshTile* tile = mesh.tileAtIndex(slot);
    if (shapeCount == 0 || tile->header == nullptr)
        return false;
    const dtTileHeader& header = *tile->header;
    const Vector3f centre((header.boundsMin[0] + header.boundsMax[0]) * 0.5F,
                          (header.boundsMin[1] + header.boundsMax[1]) * 0.5F,
                          (header.boundsMin[2] + header.boundsMax[2]) * 0.5F);
    DynamicArray<CarveHull> hulls(kMemTempAlloc);
    hulls.Reserve(static_cast<size_t>(shapeCount));
    for (int i = 0; i < shapeCount; ++i)
    {
        CarveHull hull(kMemDynamicArray);
        BuildCarveHull(shapes[i]->matrix, shapes[i]->extents, shapes[i]->bounds, centre, header.agentRadius,
                       header.agentHeight, hull);
        if (hull.Size() > 0)
            hulls.PushBack(hull);
    }
    CarveMesh carve((header.boundsMax[0] - header.boundsMin[0]) * (1.0F / 16384.0F));
    ORVEL_GUARD(carve.IsUsable(), "NavMesh carving failed. The tile is too wide to carve", false);
    ORVEL_GUARD(carve.TileFitsGrid(tile, centre), "NavMesh carving failed. A tile vertex lies too far from its tile",
                false);
    carve.FillFromTile(tile, centre);
    if (!carve.ClipByHulls(hulls))
        return false;
    const int maximum = 1 << mesh.polygonBits();
    const int count = static_cast<int>(carve.Polygons().Size());
    if (count > maximum)
    {
        char message[160];
        std::snprintf(message, sizeof(message), "NavMesh carving failed. Too many polygons created (%i where maximum is %i)",
                      count, maximum);
        ErrorString(message);
        return false;
    }
    if (!carve.Overflowed())
        carve.WeldAndLink();
    ORVEL_GUARD(!carve.Overflowed(),
                "NavMesh carving failed. Too many vertices or edges created (at most 65535 of each)", false);
    int size = 0;
    unsigned char* data = BuildCarvedTileData(carve, *tile, centre, &size);
    if (data == nullptr)
        return false;
    const dtTileId ref = mesh.tileRefOf(tile);
    mesh.eraseTile(ref, nullptr, nullptr);
    if (dtFailed(mesh.insertTile(data, size, kDtTileOwnsData, ref, nullptr)))
    {
        navFree(data);
        ErrorString("NavMesh carving failed. The carved tile could not be inserted");
        return false;
    }
    return true;
}

ObstacleCarver::ObstacleCarver()
    : m_Shapes(kMemDynamicArray), m_Dirty(kMemDynamicArray), m_LastSlots(kMemDynamicArray), m_LastClasses(kMemDynamicArray)
{
}

void ObstacleCarver::AddShape(NavMeshObstacle* obstacle, int32_t* index)
{
    *index = static_cast<int32_t>(m_Shapes.Size());
    if (m_Shapes.Size() == m_Shapes.Capacity())
        m_Shapes.Reserve(m_Shapes.Capacity() == 0 ? 1 : 2 * m_Shapes.Capacity());
    CarveShape shape;
    std::memset(static_cast<void*>(&shape.matrix), 0, sizeof(shape.matrix));
    shape.extents = Vector3f(0, 0, 0);
    shape.bounds = MinMaxBox{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    shape.owner = obstacle;
    m_Shapes.PushBack(shape);
}

void ObstacleCarver::RemoveShape(int32_t* index)
{
    const size_t at = static_cast<size_t>(*index);
    m_Dirty.PushBack(m_Shapes[at].bounds);
    const size_t last = m_Shapes.Size() - 1;
    if (at != last)
    {
        m_Shapes[at] = m_Shapes[last];
        *m_Shapes[at].owner->CarveShapeIndexField() = static_cast<int32_t>(at);
    }
    m_Shapes.PopBack();
    *index = -1;
}

void ObstacleCarver::RefreshChangedShapes(DynamicArray<int32_t>& changed)
{
    for (size_t k = 0; k < m_Shapes.Size(); ++k)
    {
        CarveShape& shape = m_Shapes[k];
        if (!shape.owner->NeedsCarveUpdate())
            continue;
        m_Dirty.PushBack(shape.bounds);
        shape.extents = Vector3f(0, 0, 0);
        shape.owner->RecordCarveState(shape.matrix, shape.extents);
        shape.bounds = CarveBoxBounds(shape.matrix, shape.extents);
        changed.PushBack(static_cast<int32_t>(k));
    }
}

void ObstacleCarver::GatherTileShapes(const MinMaxBox& tileBox, DynamicArray<int32_t>& shapes) const
{
    shapes.Clear();
    for (size_t k = 0; k < m_Shapes.Size(); ++k)
        if (CarveBoxesOverlap(m_Shapes[k].bounds, tileBox))
            shapes.PushBack(static_cast<int32_t>(k));
    std::stable_sort(shapes.begin(), shapes.end(),
                     [this](int32_t a, int32_t b) { return CarveShapeLess(m_Shapes[a], m_Shapes[b]); });
}

int ObstacleCarver::ClassifyTile(const MinMaxBox& tileBox, const DynamicArray<int32_t>& changed,
                                 DynamicArray<int32_t>& shapes) const
{
    DynamicArray<MinMaxBox> changedBounds(kMemTempAlloc);
    for (size_t i = 0; i < changed.Size(); ++i)
        changedBounds.PushBack(m_Shapes[changed[i]].bounds);
    return ClassifyTileByBounds(tileBox, changedBounds, shapes);
}

int ObstacleCarver::ClassifyTileByBounds(const MinMaxBox& tileBox, const DynamicArray<MinMaxBox>& changedBounds,
                                         DynamicArray<int32_t>& shapes) const
{
    for (size_t i = 0; i < changedBounds.Size(); ++i)
        if (CarveBoxesOverlap(changedBounds[i], tileBox))
        {
            GatherTileShapes(tileBox, shapes);
            return 2;
        }
    for (size_t i = 0; i < m_Dirty.Size(); ++i)
        if (CarveBoxesOverlap(m_Dirty[i], tileBox))
        {
            GatherTileShapes(tileBox, shapes);
            return shapes.Size() > 0 ? 2 : 1;
        }
    return 0;
}

bool ObstacleCarver::RebuildTiles(NavMesh& navMesh, const DynamicArray<int32_t>& changed)
{
    m_LastSlots.Clear();
    m_LastClasses.Clear();
    dtNavMesh* mesh = navMesh.GetRuntimeMesh();
    DynamicArray<uint8_t>& bytes = navMesh.GetMeshData();
    if (mesh == nullptr)
        return false;
    // A failed carve logs, and a log callback may switch carving obstacles
    // off: that moves shapes to other indices and adds dirty boxes. So the
    // changed boxes are taken now, and boxes added meanwhile are kept for the
    // next update (tiles already rebuilt may still hold the removed shapes).
    DynamicArray<MinMaxBox> changedBounds(kMemTempAlloc);
    for (size_t i = 0; i < changed.Size(); ++i)
        changedBounds.PushBack(m_Shapes[changed[i]].bounds);
    const size_t dirtyBefore = m_Dirty.Size();
    int rebuilt = 0;
    DynamicArray<int32_t> shapes(kMemTempAlloc);
    DynamicArray<const CarveShape*> ordered(kMemTempAlloc);
    DynamicArray<StoredConnectionState> connections(kMemTempAlloc);
    const int tiles = mesh->tilesInUse();
    for (int i = 0; i < tiles && i < mesh->slotCount(); ++i)
    {
        const dtMeshTile* tile = mesh->tileAtIndex(i);
        if (tile->header == nullptr)
            continue;
        const dtTileHeader& header = *tile->header;
        const float r = header.agentRadius;
        const MinMaxBox box{Vector3f(header.boundsMin[0] - r, header.boundsMin[1], header.boundsMin[2] - r),
                            Vector3f(header.boundsMax[0] + r, header.boundsMax[1] + r, header.boundsMax[2] + r)};
        const int c = ClassifyTileByBounds(box, changedBounds, shapes);
        if (c == 0)
            continue;
        SaveStoredConnections(*tile, connections);
        mesh->reloadTileFromSet(bytes.Data(), static_cast<int>(bytes.Size()), i);
        RestoreStoredConnections(*mesh->tileAtIndex(i), connections);
        ++rebuilt;
        m_LastSlots.PushBack(i);
        m_LastClasses.PushBack(c);
        if (c != 2)
            continue;
        ordered.Clear();
        for (size_t k = 0; k < shapes.Size(); ++k)
            ordered.PushBack(&m_Shapes[shapes[k]]);
        const ObjectLifeCheck asset(navMesh);
        CarveTile(*mesh, i, ordered.Data(), static_cast<int>(ordered.Size()));
        // The same log may have destroyed the asset or rebuilt its runtime: the
        // remaining tiles are not this mesh's any more.
        if (!asset.IsAlive() || navMesh.GetRuntimeMesh() != mesh)
            return rebuilt > 0;
    }
    if (m_Dirty.Size() == dirtyBefore)
        m_Dirty.Clear();
    else
        m_Dirty.Erase(m_Dirty.begin(), m_Dirty.begin() + dirtyBefore);
    return rebuilt > 0;
}

bool ObstacleCarver::Update()
{
    NavMeshSettings* settings = GetNavMeshSettings();
    NavMesh* navMesh = settings != nullptr ? settings->GetNavMesh() : nullptr;
    if (navMesh == nullptr)
        return false;
    DynamicArray<int32_t> changed(kMemTempAlloc);
    RefreshChangedShapes(changed);
    if (changed.Size() == 0 && m_Dirty.Size() == 0)
        return false;
    return RebuildTiles(*navMesh, changed);
}
