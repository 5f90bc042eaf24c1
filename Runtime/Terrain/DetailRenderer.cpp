/*
 * Draws a terrain's grass and detail meshes for one camera per call, from a cache of patch meshes
 * kept per render mode. Render finds the patches in reach of the camera, has GetPatchRecord fetch
 * or build each one's mesh, tests it against distance and frustum, and passes the visible ones to
 * intermediate renderers. Each call has its own number, stamped on the records it visits, which
 * later tells the stale ones apart. Records own their meshes, so they are removed through
 * EraseRecord. The map nodes come from one pool shared by the renderers, made on first use and
 * destroyed at shutdown.
 */
#include "Runtime/Terrain/DetailRenderer.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/DeviceViewUtility.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RenderEnvironment.h"
#include "Runtime/Core/Geometry.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RendererPropertyBlock.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/TerrainData.h"

namespace
{
PoolAllocator* s_NodePool = nullptr;
// Blocks handed out and not yet given back; failed allocations are not counted.
size_t s_LiveNodes = 0;

// The pool was constructed in raw memory, so its destructor is called by hand before that memory
// is freed under the same label. Clearing the pointer turns any later Deallocate into a no-op.
void DestroyNodePool()
{
    if (s_NodePool == nullptr)
        return;
    s_NodePool->~PoolAllocator();
    FreeWithLabel(s_NodePool, kMemPoolAlloc);
    s_NodePool = nullptr;
    s_LiveNodes = 0;
}

RegisterStartupShutdown s_RegisterNodePool(nullptr, DestroyNodePool, 0);

// A record map's node: the tree's colour and three links, then the key and
// its record. It must fit a block, or the maps would go to the general heap.
static_assert(sizeof(std::pair<const uint32_t, DetailPatchRecord>) + 4 * sizeof(void*) <= size_t(DetailNodePool::kBlockSize),
              "a detail record's map node outgrows the pool's blocks");

// The renderers live on the main thread: the first node asked for makes the pool.
PoolAllocator* EnsureNodePool()
{
    if (s_NodePool != nullptr)
        return s_NodePool;
    // Running out of memory gives null here, which leaves s_NodePool null, so the next call tries
    // again.
    void* memory = AllocateWithLabel(sizeof(PoolAllocator), 16, kMemPoolAlloc, kAllocateOptionReturnNullIfOutOfMemory,
                                     __FILE__, __LINE__);
    if (memory != nullptr)
        s_NodePool = new (memory) PoolAllocator(false, "DetailRenderer", DetailNodePool::kBlockSize,
                                                DetailNodePool::kChunkSize, kMemPoolAlloc);
    return s_NodePool;
}
} // namespace

// Looks without creating: null before the first allocation and after shutdown.
const PoolAllocator* DetailNodePool::Find()
{
    return s_NodePool;
}

// Returns null when the pool cannot be made or has no block to give, so the caller must check.
void* DetailNodePool::Allocate()
{
    PoolAllocator* pool = EnsureNodePool();
    void* block = pool != nullptr ? pool->Allocate() : nullptr;
    if (block != nullptr)
        ++s_LiveNodes;
    return block;
}

void DetailNodePool::Deallocate(void* block)
{
    // After shutdown the chunks, and every block in them, are gone already.
    if (block == nullptr || s_NodePool == nullptr)
        return;
    s_NodePool->Deallocate(block);
    // The early return above also protects this count: shutdown has set it to 0, and one more
    // decrement would wrap the unsigned value.
    --s_LiveNodes;
}

size_t DetailNodePool::LiveBlocks()
{
    return s_LiveNodes;
}

namespace
{
// Indexed by DetailMode, as m_Materials and m_Patches are, so the order must follow the enum's
// values.
const char* const kDetailShaderNames[DetailRenderer::kModeCount] = {"Hidden/TerrainEngine/Details/BillboardWavingDoublePass",
                                                                   "Hidden/TerrainEngine/Details/Vertexlit",
                                                                   "Hidden/TerrainEngine/Details/WavingDoublePass"};

struct DetailShaderProperties
{
    FastPropertyName cutoff{"_Cutoff"};
    FastPropertyName mainTex{"_MainTex"};
    FastPropertyName maxDistanceSqr{"_maxDistanceSqr"};
    FastPropertyName cameraPosition{"_CameraPosition"};
    FastPropertyName waveAndDistance{"_WaveAndDistance"};
    FastPropertyName wavingTint{"_WavingTint"};
    FastPropertyName cameraRight{"_CameraRight"};
    FastPropertyName cameraUp{"_CameraUp"};
};

// The names are looked up per use: the property name table may be rebuilt
// between renderers (as a test's tear-down does).
DetailShaderProperties DetailProperties()
{
    return DetailShaderProperties();
}

Shader* FindDetailShader(const char* name)
{
    const ScriptMapper* mapper = ScriptMapper::Get();
    return mapper != nullptr ? mapper->FindShader(name) : nullptr;
}

// A far camera, a long distance or a terrain of no extent give patch
// positions far beyond any patch, or NaN: they are held within ±2^24 patches
// (NaN at 0), where a position and a range can still be added.
float HeldPatchPosition(float value)
{
    constexpr float kLimit = 16777216.0F;
    return std::isnan(value) ? 0.0F : std::clamp(value, -kLimit, kLimit);
}

// Floor that rounds negative values down as well.
int FloorToInt(float value)
{
    value = HeldPatchPosition(value);
    // The cast truncates towards zero, so a negative value is first moved down by almost 1: -1.5
    // becomes about -2.5 and then -2, where the bare cast would give -1.
    return value >= 0.0F ? int(value) : int(value - 0.99999994F);
}

// Dividing by a terrain size of 0 gives infinity, whose cast to int is undefined; holding the
// value first makes it 2^24.
int CeilToInt(float value)
{
    return int(std::ceil(HeldPatchPosition(value)));
}

// Vectors of length 1e-5 or less become zero instead of being divided by almost nothing; a NaN
// length fails the comparison and gives zero too.
Vector3f NormalisedOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 1e-5F ? v * (1.0F / length) : Vector3f(0, 0, 0);
}

// Sums the squared gap on each axis, 0 where the point lies within the box's span. A point 3 below
// the box on x and 4 above it on z gives 9 + 16 = 25, which can be compared with a squared
// distance without a root.
float SqrDistanceToBox(const Vector3f& point, const AABB& box)
{
    const Vector3f lo = box.GetCenter() - box.GetExtent(), hi = box.GetCenter() + box.GetExtent();
    float sum = 0.0F;
    for (int a = 0; a < 3; ++a)
    {
        const float p = point[a];
        const float d = p < lo[a] ? lo[a] - p : (p > hi[a] ? p - hi[a] : 0.0F);
        sum += d * d;
    }
    return sum;
}
} // namespace

// Makes one material per mode, falling back to Diffuse for a missing shader and logging one error
// however many are missing. The lightmap index is cut to 8 bits, so -1 is stored as 255.
DetailRenderer::DetailRenderer(PPtr<TerrainData> terrainData, int lightmapIndex, const Vector3f& position)
    : m_TerrainData(terrainData), m_TerrainSize(0, 0, 0), m_LightmapIndex(uint8_t(lightmapIndex)), m_Position(position),
      m_CameraUp(0, 0, 0), m_CameraRight(0, 0, 0)
{
    bool missing = false;
    for (int mode = 0; mode < kModeCount; ++mode)
    {
        Shader* shader = FindDetailShader(kDetailShaderNames[mode]);
        if (shader == nullptr)
        {
            missing = true;
            shader = FindDetailShader("Diffuse");
        }
        m_Materials[mode] = Material::CreateWithShader(shader, 13);
        if (m_Materials[mode] != nullptr)
            m_Materials[mode]->SetFloat(DetailProperties().cutoff, 0.375F);
    }
    if (missing)
        ErrorString("Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse shader in Graphics settings.");
}

// Cleanup destroys the meshes and materials, which clearing the maps alone would leave behind;
// clearing then returns the nodes to the pool.
DetailRenderer::~DetailRenderer()
{
    Cleanup();
    for (RecordMap& map : m_Patches)
        map.clear();
}

// Keeps the records but marks them unbuilt, so GetPatchRecord builds their meshes again when
// asked. The pointers are nulled, which makes a second call harmless.
void DetailRenderer::Cleanup()
{
    for (Material*& material : m_Materials)
    {
        if (material != nullptr)
            DestroyObjectImmediate(material);
        material = nullptr;
    }
    for (RecordMap& map : m_Patches)
        for (auto& [key, record] : map)
        {
            if (record.mesh != nullptr)
                DestroyObjectImmediate(record.mesh);
            record.mesh = nullptr;
            record.built = false;
        }
}

// The record owns its mesh, so the mesh goes first. The iterator is invalid afterwards, while
// those to other nodes stay valid.
void DetailRenderer::EraseRecord(RecordMap& map, RecordMap::iterator node)
{
    if (node->second.mesh != nullptr)
        DestroyObjectImmediate(node->second.mesh);
    map.erase(node);
}

void DetailRenderer::ForgetAllPatches()
{
    ++m_ForgetAllCount;
    for (RecordMap& map : m_Patches)
        while (!map.empty())
            EraseRecord(map, map.begin());
}


// Drops the records of patches flagged dirty, so that the next visit builds them from the current
// data. The flags are read here, not cleared.
void DetailRenderer::ForgetDirtyPatches()
{
    ++m_ForgetDirtyCount;
    TerrainData* data = m_TerrainData.Get();
    if (data == nullptr)
        return;
    const DetailDatabase& details = data->GetDetailDatabase();
    for (RecordMap& map : m_Patches)
        for (auto it = map.begin(); it != map.end();)
        {
            // Taken before the erase, which would invalidate the iterator it is reached from.
            auto next = std::next(it);
            if (details.IsPatchDirty(it->second.x, it->second.y))
                EraseRecord(map, it);
            it = next;
        }
}

// Returns the cached record, building its mesh on the first request. Size and density matter only
// at that moment: a later change does not touch a built record until it is forgotten. The
// reference holds until the record is erased.
DetailPatchRecord& DetailRenderer::GetPatchRecord(int x, int y, int mode, float density)
{
    TerrainData* data = m_TerrainData.Get();
    DetailDatabase* details = data != nullptr ? &data->GetDetailDatabase() : nullptr;
    const int count = details != nullptr ? details->GetPatchCount() : 0;
    // The key depends on the grid: patch (1, 2) is 17 with 8 patches a side but 33 with 16, so
    // records do not carry over to another patch count.
    DetailPatchRecord& record = m_Patches[mode][uint32_t(x + y * count)];
    if (!record.built && details != nullptr)
    {
        record.mesh = details->BuildPatchMesh(x, y, mode, m_TerrainSize, density);
        record.empty = record.mesh == nullptr;
        record.x = x;
        record.y = y;
        // Set even when no mesh came back, so a patch without instances in this mode is not built
        // again on every call.
        record.built = true;
    }
    record.lastUsed = m_Frame;
    return record;
}

void DetailRenderer::Render(Camera& camera, int layer, bool collectDetailPatches, float detailObjectDistance, float detailObjectDensity)
{
    TerrainData* data = m_TerrainData.Get();
    // Without its terrain data there is nothing to draw.
    if (data == nullptr)
        return;
    DetailDatabase& details = data->GetDetailDatabase();
    const DetailShaderProperties names = DetailProperties();
    const float density = std::clamp(detailObjectDensity, 0.0F, 1.0F);
    // The clock moves only while the world plays: a 0.02 s frame at strength 0.5 adds 0.0005.
    m_WindClock += IsWorldPlaying() ? GetFrameDeltaTime() * details.GetWavingGrassStrength() * 0.05F : 0.0F;
    // Counts calls of Render, not engine frames.
    ++m_Frame;
    m_TerrainSize = data->GetHeightmap().GetSize();
    const int patches = details.GetPatchCount();
    // A grid the patches do not fill could only be walked past them (and a
    // damaged count walked for ever).
    if (patches <= 0 || !details.HasPatchGrid())
        return;
    // The refresh logs what it cannot build; a handler may destroy the data.
    const ObjectLifeCheck dataLife(*data);
    // Must come before the atlas is fetched and any patch is built, since the refresh replaces the
    // template geometry and its atlas uvs.
    details.RefreshPrototypesIfDirty();
    if (!dataLife.IsAlive())
        return;
    Texture2D* atlas = details.GetAtlas();
    for (Material* material : m_Materials)
        if (material != nullptr && material->HasProperty(names.mainTex))
            material->SetTexture(names.mainTex, atlas);

    Transform* cameraTransform = camera.GetGameObject().GetTransform();
    const Vector3f cameraPosition = cameraTransform != nullptr ? cameraTransform->GetPosition() : Vector3f(0, 0, 0);
    const Vector3f camRel = cameraPosition - m_Position;
    const float d = detailObjectDistance, d2 = d * d;
    const float n = float(patches);
    // Adding 0.5 before the floor picks the nearest patch border. With 16 patches over 200 units,
    // a camera at 90 gives 7.2 + 0.5, so 7; a distance of 40 gives 3.2, rounded up to 4, plus 1
    // for that rounding, so patches 2 to 12 are walked.
    const int cx = FloorToInt(n * camRel.x / m_TerrainSize.x + 0.5F);
    const int cy = FloorToInt(n * camRel.z / m_TerrainSize.z + 0.5F);
    const int rx = CeilToInt(n * d / m_TerrainSize.x) + 1;
    const int ry = CeilToInt(n * d / m_TerrainSize.z) + 1;
    auto clampPatch = [patches](int v) { return std::clamp(v, 0, patches - 1); };
    // A camera far outside the terrain still gets the patches at the edge; the distance test in
    // visit rejects them.
    const int xFrom = clampPatch(cx - rx), xTo = clampPatch(cx + rx), yFrom = clampPatch(cy - ry), yTo = clampPatch(cy + ry);
    m_LastRange[0] = xFrom;
    m_LastRange[1] = xTo;
    m_LastRange[2] = yFrom;
    m_LastRange[3] = yTo;

    Plane planes[kClipPlaneCount];
    ComputeClipPlanes(camera.GetWorldToClipMatrix(), planes);
    // Without a supported shader for mode 0 the walk starts at mode 1, and no billboard meshes are
    // built.
    const bool billboards = m_Materials[0] != nullptr && m_Materials[0]->GetShader() != nullptr && m_Materials[0]->GetShader()->IsSupported();

    // Fetching the record builds and stamps it even when it will not be drawn, so a patch behind
    // the camera keeps its mesh.
    auto visit = [&](int x, int y, bool draw) {
        if (details.IsPatchEmpty(x, y))
            return;
        for (int mode = billboards ? 0 : 1; mode < kModeCount; ++mode)
        {
            DetailPatchRecord& record = GetPatchRecord(x, y, mode, density);
            record.visible = false;
            if (!draw || record.empty || record.mesh == nullptr)
                continue;
            const AABB& local = record.mesh->GetBounds();
            // Mesh bounds are relative to the terrain's position, as camRel is; the frustum planes
            // are in world space, so the box is moved for that test.
            if (SqrDistanceToBox(camRel, local) > d2)
                continue;
            const AABB world(local.GetCenter() + m_Position, local.GetExtent());
            record.visible = AABBInsideFrustum(world, planes);
        }
    };
    if (collectDetailPatches)
    {
        for (int y = yFrom; y <= yTo; ++y)
            for (int x = xFrom; x <= xTo; ++x)
                visit(x, y, true);
    }
    else
    {
        // Here the whole grid is visited, so every non-empty patch gets its meshes whatever its
        // distance, and none is dropped at the end.
        for (int y = 0; y < patches; ++y)
            for (int x = 0; x < patches; ++x)
                visit(x, y, x <= xTo && y <= yTo && x >= xFrom && y >= yFrom);
    }

    // The camera-space projection of world up, and the camera's right.
    Vector3f up(0, 0, 0), right(0, 0, 0);
    if (cameraTransform != nullptr)
    {
        // Removing the z part in camera space leaves world up as seen on the screen. For a camera
        // without roll this is its own up axis; looking straight down nothing remains, and both up
        // and right become zero.
        Vector3f local = cameraTransform->InverseTransformDirection(Vector3f(0, 1, 0));
        local.z = 0.0F;
        up = NormalisedOrZero(cameraTransform->TransformDirection(local));
        const Vector3f forward = cameraTransform->TransformDirection(Vector3f(0, 0, -1));
        right = NormalisedOrZero(Cross(forward, up));
    }
    m_CameraUp = up;
    m_CameraRight = right;

    Matrix4x4f matrix;
    matrix.MakeTranslation(m_Position);
    // The block makes the tint linear in a linear-space project.
    const ColorRGBA& tint = details.GetWavingGrassTint();
    for (int mode = 0; mode < kModeCount; ++mode)
    {
        const bool anyVisible = std::any_of(m_Patches[mode].begin(), m_Patches[mode].end(),
                                            [](const auto& entry) { return entry.second.visible; });
        if (!anyVisible)
            continue;
        RendererPropertyBlock block;
        block.AddFloat(names.maxDistanceSqr, d2);
        const float position[4] = {camRel.x, camRel.y, camRel.z, 1.0F / d2};
        block.AddVector(names.cameraPosition, position);
        // The amount is 0 for vertexlit details; for the other modes an amount of 0.5 gives 3, and
        // a speed of 0.5 gives 0.2.
        const float wave[4] = {m_WindClock, details.GetWavingGrassSpeed() * 0.4F,
                               mode == kDetailVertexlit ? 0.0F : details.GetWavingGrassAmount() * 6.0F, d2};
        block.AddVector(names.waveAndDistance, wave);
        block.AddColor(names.wavingTint, tint);
        const float rightVector[4] = {right.x, right.y, right.z, 0.0F};
        block.AddVector(names.cameraRight, rightVector);
        const float upVector[4] = {up.x, up.y, up.z, 0.0F};
        block.AddVector(names.cameraUp, upVector);
        for (auto& [key, record] : m_Patches[mode])
        {
            if (!record.visible)
                continue;
            MeshIntermediateRenderer* renderer = MeshIntermediateRenderer::Create(
                matrix, record.mesh, record.mesh->GetBounds(), PPtr<Material>(m_Materials[mode]), layer, false, true, 0, &camera);
            if (renderer == nullptr)
                continue;
            renderer->SetPropertyBlock(block);
            renderer->SetLightmapIndex(m_LightmapIndex);
        }
    }

    if (collectDetailPatches)
    {
        for (RecordMap& map : m_Patches)
            for (auto it = map.begin(); it != map.end();)
            {
                auto next = std::next(it);
                // An older stamp means this call did not visit the record. Those visited but
                // culled carry the current number and stay, so turning the camera does not rebuild
                // them.
                if (it->second.lastUsed < m_Frame)
                    EraseRecord(map, it);
                it = next;
            }
    }
}
