// LOD selection over many groups against the distance pass it cannot avoid,
// and occlusion culling of a large two-room scene against frustum culling.
#include <benchmark/benchmark.h>
#include <memory>
#include <new>
#include <random>
#include <vector>
#include "Platform/OcclusionKit/TestSupport/OcclusionBlockWriter.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Camera/DeviceViewUtility.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/LodGroupRegistry.h"
#include "Runtime/Camera/SceneNodeCulling.h"
#include "Runtime/Core/Math.h"

namespace
{
// Times two kinds of camera culling, each beside a simpler pass over the same data. Every
// benchmark fetches a world held in a function-local static, so the expensive setup runs once, on
// first use and outside the timed loop. The LOD pair shares the registry, the points and the
// camera position. The room pair shares one set of culling parameters that points into the world's
// own vectors. Counters are computed after the loop, from what the last pass left behind.
constexpr int kGroupCount = 50000;
constexpr int kNodesPerRoom = 2500; // static and dynamic: 10k nodes in all

// 50k registered groups of three levels spread over a 2 km square.
struct LodWorld
{
    std::vector<LODGroup*> groups;
    std::vector<Vector3f> points;
    std::vector<uint8_t> masks;
    CullingParameters camera;

    // The class tables have to be complete before the first CreateObjectOfClass: registration
    // comes first, then the message registry, class inits, post-inits and handler tables. The
    // fixed seed makes repeated runs of one build place the groups identically.
    LodWorld()
    {
        RegisterBaseObjectClasses();
        LODGroup::RegisterClassCallbacks();
        CallAllClassRegistrations();
        BuildMessageRegistry();
        CallAllClassInits();
        CallAllClassPostInits();
        BuildMessageHandlerTables();
        std::mt19937 random(3);
        std::uniform_real_distribution<float> position(-1000.0F, 1000.0F);
        std::vector<LOD> levels(3);
        // Thresholds fall from the most detailed level to the coarsest, as fractions of screen
        // height: level 0 down to 0.5, level 1 down to 0.1, level 2 down to 0.01.
        levels[0].screenRelativeHeight = 0.5F;
        levels[1].screenRelativeHeight = 0.1F;
        levels[2].screenRelativeHeight = 0.01F;
        LodGroupRegistry& registry = LodGroupRegistry::Get();
        for (int i = 0; i < kGroupCount; ++i)
        {
            Object* object = CreateObjectOfClass(LODGroup::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
            auto* group = static_cast<LODGroup*>(object);
            group->ResetToDefaults();
            group->SetLODs(levels);
            group->SetScreenRelativeTransitionHeight(0.05F);
            const Vector3f point(position(random), 0.0F, position(random));
            registry.Add(*group, point, 4.0F);
            groups.push_back(group);
            // The point given to the registry is also kept here, so the plain distance pass works
            // on the same positions as the LOD selection.
            points.push_back(point);
        }
        // Sized from the registry's entry count and not from kGroupCount, because SelectLODs gets
        // a bare pointer and no length.
        masks.resize(static_cast<size_t>(registry.GetEntryCount()));
        camera.fieldOfView = 60.0F;
        camera.lodPosition = Vector3f(10, 2, -30);
    }
};

LodWorld& TheLodWorld()
{
    static LodWorld s_World;
    return s_World;
}

void BM_SelectLODs(benchmark::State& state)
{
    LodWorld& world = TheLodWorld();
    for (auto _ : state)
    {
        LodGroupRegistry::Get().SelectLODs(world.camera, world.masks.data());
        benchmark::DoNotOptimize(world.masks.data());
        benchmark::ClobberMemory();
    }
    // A mask of 0 means that no level was chosen. Counting after the loop keeps this scan out of
    // the measured time.
    int drawn = 0;
    for (uint8_t mask : world.masks)
        drawn += mask != 0 ? 1 : 0;
    state.counters["drawn"] = drawn;
}
BENCHMARK(BM_SelectLODs);

// The lower bound for LOD selection: one subtraction and one squared length per point, with no
// root and no level choice. For a point at (13, 0, -26) the offset from the camera is (3, -2, 4)
// and the result is 29.
void BM_SquaredDistances(benchmark::State& state)
{
    LodWorld& world = TheLodWorld();
    std::vector<float> distances(world.points.size());
    for (auto _ : state)
    {
        // Read inside the loop, so that after ClobberMemory the compiler must load the position
        // again for each pass.
        const Vector3f camera = world.camera.lodPosition;
        for (size_t i = 0; i < world.points.size(); ++i)
        {
            const Vector3f offset = world.points[i] - camera;
            distances[i] = offset.x * offset.x + offset.y * offset.y + offset.z * offset.z;
        }
        benchmark::DoNotOptimize(distances.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SquaredDistances);

// One instance serves all nodes of both rooms, since the boxes come from the node lists and not
// from the renderer. The dirty flags are cleared because no transform stands behind it.
class RoomRenderer : public BaseRenderer
{
public:
    RoomRenderer() : BaseRenderer(0) { m_TransformDirty = m_BoundsDirty = 0; }
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Material> GetMaterial(int) const override { return PPtr<Material>(); }
};

// Room A around the origin, room B around x = 40, each 20 x 20 x 20, the
// closed doorway at x = 20; in each room 2500 static objects of the data and
// 2500 dynamic nodes; a camera in room A facing +z that sees both rooms.
struct RoomWorld
{
    RoomRenderer renderer;
    std::vector<AABB> staticBounds, dynamicBounds;
    std::vector<SceneNode> staticNodes, dynamicNodes;
    OcclusionKit::Data* data = nullptr;
    std::vector<uint8_t> queryBuffer;
    OcclusionKit::Query* query = nullptr;
    std::vector<uint8_t> gates;
    CullingParameters parameters;

    RoomWorld()
    {
        OcclusionBlockWriter writer;
        writer.AddCluster(OcclusionBlockWriter::MakeBox(0, 0, 0, 20, 20, 20));
        writer.AddCluster(OcclusionBlockWriter::MakeBox(40, 0, 0, 20, 20, 20));
        // Objects take the ids 0 to 4999, so the gate gets 5000, the first id after them.
        writer.AddGate(2 * kNodesPerRoom, OcclusionBlockWriter::MakeBox(20, 0, 0, 0.5F, 3, 3));
        std::mt19937 random(9);
        std::uniform_real_distribution<float> inRoom(-18.0F, 18.0F);
        std::uniform_real_distribution<float> size(0.1F, 1.0F);
        SceneNode node;
        node.renderer = &renderer;
        for (int room = 0; room < 2; ++room)
        {
            for (int i = 0; i < kNodesPerRoom; ++i)
            {
                const float e = size(random);
                // Centres stay within 18 units of the room's centre and sizes at or below 1, so no
                // box passes 19 units and none crosses the wall at x = 20.
                const AABB box(Vector3f(40.0F * room + inRoom(random), inRoom(random), inRoom(random)), Vector3f(e, e, e));
                const Vector3f lo = box.GetMin(), hi = box.GetMax();
                // The id is the list size before the push_back below, so object id and index into
                // staticBounds and staticNodes are the same number. Moving this call after the
                // push would shift each id by one.
                writer.AddObject(static_cast<int32_t>(staticNodes.size()), OcclusionBlockWriter::Box{{lo.x, lo.y, lo.z}, {hi.x, hi.y, hi.z}});
                staticBounds.push_back(box);
                staticNodes.push_back(node);
                const float f = size(random);
                dynamicBounds.emplace_back(Vector3f(40.0F * room + inRoom(random), inRoom(random), inRoom(random)), Vector3f(f, f, f));
                dynamicNodes.push_back(node);
            }
        }
        const std::vector<uint8_t> block = writer.Build();
        data = OcclusionKit::LoadFromMemory(block.data(), block.size());
        queryBuffer.resize(OcclusionKit::kQueryBufferSize + 16);
        // Rounds the start up to a multiple of 16, which the 16 spare bytes leave room for. An
        // address ending in 8 moves by 8; the outer % 16 turns the 16 of an already aligned
        // address into 0.
        uint8_t* aligned = queryBuffer.data() + (16 - reinterpret_cast<uintptr_t>(queryBuffer.data()) % 16) % 16;
        query = OcclusionKit::ConstructQuery(aligned, OcclusionKit::kQueryBufferSize, data);
        gates.assign(static_cast<size_t>(OcclusionKit::GetGateStateSize(data)), 0);
        OcclusionKit::SetQueryGateState(query, gates.data(), gates.size());

        Matrix4x4f projection, view, translate;
        projection.MakePerspective(120.0F, 1.33F, 0.3F, 500.0F);
        // The camera stands at z = -19, so the world is first moved by +19 and then mirrored in z,
        // because the projection looks along -z. A point at z = 1 goes to 20 and then to -20, in
        // front of the camera.
        view.MakeScale(Vector3f(1, 1, -1));
        translate.MakeTranslation(Vector3f(0, 0, 19));
        parameters.worldToClip = projection * view * translate;
        parameters.position = Vector3f(0, 0, -19);
        ComputeClipPlanes(parameters.worldToClip, parameters.cullingPlanes);
        parameters.cullingPlaneCount = kClipPlaneCount;
        parameters.layerCullType = kLayerCullNone;
        // These lists hold raw pointers, so they are filled once the vectors have their final
        // size; a later push_back could leave them dangling.
        parameters.renderers[kStaticRenderers] = RendererList{staticBounds.data(), staticNodes.data(), 2 * kNodesPerRoom};
        parameters.renderers[kDynamicRenderers] = RendererList{dynamicBounds.data(), dynamicNodes.data(), 2 * kNodesPerRoom};
        parameters.occlusionData = data;
        parameters.occlusionQuery = query;
    }
    // Runs before the member vectors are destroyed, so the query buffer and the gate bytes still
    // exist during Release.
    ~RoomWorld() { OcclusionKit::Release(data); }
};

RoomWorld& TheRooms()
{
    static RoomWorld s_World;
    return s_World;
}

void BM_CullTwoRoomsWithOcclusion(benchmark::State& state)
{
    RoomWorld& world = TheRooms();
    CameraCullOutput output;
    for (int l = 0; l < kCullingListCount; ++l)
        output.AllocateIndexList(l, world.parameters.renderers[l].count);
    // Works directly on the static index list, which was allocated above with one slot per static
    // node; that matches the object count because each static node was written as one object.
    OcclusionVisibility visibility(world.data, output.visibleIndices[kStaticRenderers].indices,
                                   OcclusionKit::GetObjectCount(world.data));
    for (auto _ : state)
    {
        CullingParameters& parameters = world.parameters;
        // Written into the shared parameters, where both flags stay set after this benchmark ends.
        parameters.useOcclusionCulling = parameters.useOcclusionForShadows = true;
        CullNodesWithOcclusion(parameters, output.visibleIndices, visibility);
        benchmark::DoNotOptimize(output.visibleIndices[kDynamicRenderers].count);
    }
    state.counters["visible"] = output.visibleIndices[kStaticRenderers].count + output.visibleIndices[kDynamicRenderers].count;
}
BENCHMARK(BM_CullTwoRoomsWithOcclusion);

// Uses the same nodes and planes as the occlusion benchmark, so the difference between the two
// "visible" counters is what occlusion removed.
void BM_CullTwoRoomsFrustum(benchmark::State& state)
{
    RoomWorld& world = TheRooms();
    CameraCullOutput output;
    for (int l = 0; l < kCullingListCount; ++l)
        output.AllocateIndexList(l, world.parameters.renderers[l].count);
    for (auto _ : state)
    {
        CullNodesFrustum(world.parameters, output.visibleIndices);
        benchmark::DoNotOptimize(output.visibleIndices[kDynamicRenderers].count);
    }
    state.counters["visible"] = output.visibleIndices[kStaticRenderers].count + output.visibleIndices[kDynamicRenderers].count;
}
BENCHMARK(BM_CullTwoRoomsFrustum);
} // namespace
