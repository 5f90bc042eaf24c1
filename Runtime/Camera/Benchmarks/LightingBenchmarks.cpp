// The camera's light cull with the per-renderer light lists against plain
// sphere-box tests, light-probe interpolation from remembered cells against
// searches from cell 0, the per-object light block against its ranking, and
// the deferred base pass over 5k objects against the forward loop's opaque
// walk of the same objects. Their ratios are printed by the module's
// benchmark main.
#include <benchmark/benchmark.h>
#include <cmath>
#include <random>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Camera/DeviceViewUtility.h"
#include "Runtime/Camera/ForwardLights.h"
#include "Runtime/Camera/ForwardRenderLoop.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/PrePassLighting.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/LightRegistry.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/RenderEnvironment.h"
#include "Runtime/Camera/SceneNodeCulling.h"
#include "Runtime/Camera/ShadowCasterCulling.h"
#include "Runtime/Camera/Shadows.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Durnex/TextAsset.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TempRenderTexturePool.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Core/Geometry.h"

namespace
{
// Measures lighting, shadow and render-loop work on synthetic scenes, mostly in pairs where one
// benchmark is the yardstick for the other. LitWorld registers the classes and creates the lights;
// the other worlds call TheWorld() first because they create objects or read lights that depend on
// it. Each world is a function-local static, built on first use and then shared, so setup stays
// out of the timed loops. Some worlds also change process-wide state, such as the active device
// and the render environment, which remains in place for benchmarks that run later.
constexpr int kLightCount = 256;
constexpr int kRendererCount = 10000;

class LightBenchRenderer : public BaseRenderer
{
public:
    LightBenchRenderer() : BaseRenderer(kRendererMesh) { m_TransformDirty = m_BoundsDirty = 0; }
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Material> GetMaterial(int) const override { return PPtr<Material>(); }
};

// Creates an object through the class registry and resets it to defaults before handing it out.
// The cast is unchecked, so T::kClassID must be the id of T itself, and T must be registered,
// which LitWorld's constructor does.
template<class T>
T& MakeObject()
{
    Object* object = CreateObjectOfClass(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    object->ResetToDefaults();
    return *static_cast<T*>(object);
}

// The object world with the classes a lit scene needs, 256 point lights in a
// 100-unit cube in front of a camera, and 10k renderer placements.
struct LitWorld
{
    CullingParameters parameters;
    LightCullState state;
    std::vector<VisibleNode> nodes;
    LightBenchRenderer renderer;

    // The order matters: classes are registered, then initialised, then the message handler tables
    // are built and the manager slots set up, and after that the first object is made.
    LitWorld()
    {
        EditorExtension::RegisterClassCallbacks();
        GameObject::RegisterClassCallbacks();
        Component::RegisterClassCallbacks();
        Transform::RegisterClassCallbacks();
        Light::RegisterClassCallbacks();
        Camera::RegisterClassCallbacks();
        RenderSettings::RegisterClassCallbacks();
        LightProbes::RegisterClassCallbacks();
        TextAsset::RegisterClassCallbacks();
        Shader::RegisterClassCallbacks();
        Material::RegisterClassCallbacks();
        RenderTexture::RegisterClassCallbacks();
        CallAllClassRegistrations();
        BuildMessageRegistry();
        CallAllClassInits();
        CallAllClassPostInits();
        BuildMessageHandlerTables();
        InitManagerSlots();

        std::mt19937 random(11);
        std::uniform_real_distribution<float> position(-50.0F, 50.0F);
        for (int i = 0; i < kLightCount; ++i)
        {
            GameObject& gameObject = MakeObject<GameObject>();
            Transform& transform = MakeObject<Transform>();
            gameObject.AddComponentInternal(&transform);
            transform.SetLocalPosition(Vector3f(position(random), position(random), position(random)));
            Light& light = MakeObject<Light>();
            gameObject.AddComponentInternal(&light);
            light.SetRange(6.0F);
            // Activation comes last, so the light goes live with its transform, position and range
            // already in place.
            gameObject.Activate();
        }

        Matrix4x4f projection, view;
        projection.MakePerspective(60.0F, 1.0F, 0.3F, 200.0F);
        view.MakeScale(Vector3f(1, 1, -1));
        Matrix4x4f translate;
        // Moves the world by +80 for a camera at z = -80; the scale then flips z for a projection
        // that looks along -z. The position, forward and clip values below repeat this same camera
        // and have to be changed together with the matrices.
        translate.MakeTranslation(Vector3f(0, 0, 80));
        state.viewProjection = projection * view * translate;
        state.position = Vector3f(0, 0, -80);
        state.forward = Vector3f(0, 0, 1);
        state.nearClip = state.rectNearClip = 0.3F;
        state.farClip = 200.0F;
        Plane planes[kClipPlaneCount];
        // The frustum does not hold the whole cube: at 60 degrees its half width is about 17 at
        // the near face (30 units away) and 75 at the far face (130 units away). Lights near the
        // front corners therefore fall outside, which gives the cull something to reject.
        ComputeClipPlanes(state.viewProjection, planes);
        for (int i = 0; i < kClipPlaneCount; ++i)
            parameters.cullingPlanes[i] = planes[i];
        parameters.cullingPlaneCount = kClipPlaneCount;

        std::uniform_real_distribution<float> size(0.2F, 2.0F);
        nodes.resize(kRendererCount);
        for (VisibleNode& node : nodes)
        {
            const Vector3f at(position(random), position(random), position(random));
            const float e = size(random);
            node.renderer = &renderer;
            node.transform.worldMatrix.MakeTranslation(at);
            // The matrix is a pure translation, so the world box is the local box moved to the new
            // centre, with the same extents. With rotation or scale the two boxes could no longer
            // be written down independently like this.
            node.transform.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(e, e, e));
            node.transform.worldAABB = AABB(at, Vector3f(e, e, e));
        }
    }
};

LitWorld& TheWorld()
{
    static LitWorld s_World;
    return s_World;
}

// Times the full path: cull the lights against the camera, then collect the surviving lights for
// each of the 10k boxes. The list and the index vector live outside the loop so that later passes
// can reuse their storage.
void BM_CullAndCollectLights(benchmark::State& state)
{
    LitWorld& world = TheWorld();
    CulledLightList lights;
    std::vector<uint32_t> indices;
    indices.reserve(kRendererCount * 4);
    for (auto _ : state)
    {
        CullCameraLights(world.parameters, world.state, lights);
        // Cleared once per pass and not per renderer, so one vector gathers the indices of all
        // nodes and its final size is the "pairs" counter.
        indices.clear();
        for (const VisibleNode& node : world.nodes)
            CollectRendererLightIndices(lights, node.transform.worldAABB, node.transform.localAABB,
                                        node.transform.worldMatrix, 1.0F, BaseRenderer::kRendererMesh, 1U, false, false,
                                        indices);
        benchmark::DoNotOptimize(indices.data());
    }
    state.counters["lights"] = static_cast<double>(lights.Size());
    state.counters["pairs"] = static_cast<double>(indices.size());
}
BENCHMARK(BM_CullAndCollectLights)->Unit(benchmark::kMillisecond);

// The brute-force yardstick: each box against each registered light, 10000 x 256 = 2.56 million
// tests per pass with LitWorld's lights alone, with no camera cull beforehand.
void BM_SphereBoxTests(benchmark::State& state)
{
    LitWorld& world = TheWorld();
    std::vector<Sphere> spheres;
    const ListHead<Light>& list = GetLightRegistry().GetList();
    // Positions and ranges are copied out before timing, so the loop measures the overlap tests
    // and not the walk through the registry. The list holds whatever lights are registered when
    // the benchmark starts.
    for (const ListNode<Light>* node = list.First(); node != nullptr; node = list.Next(node))
        spheres.emplace_back(node->GetOwner()->GetWorldPosition(), node->GetOwner()->GetRange());
    for (auto _ : state)
    {
        int hits = 0;
        for (const VisibleNode& node : world.nodes)
            for (const Sphere& sphere : spheres)
                hits += SphereOverlapsAABB(node.transform.worldAABB, sphere) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_SphereBoxTests)->Unit(benchmark::kMillisecond);

// A helix of tetrahedra, each sharing a face with the next: cell k has the
// probes k .. k + 3, neighbour 0 is k + 1 and neighbour 3 is k - 1.
struct ProbeChain
{
    static constexpr int kCells = 400;
    LightProbes* probes = nullptr;
    std::vector<Vector3f> centres;

    // TheWorld() is called for its side effect: LightProbes must be registered before MakeObject
    // can create one.
    ProbeChain()
    {
        TheWorld();
        // These values give tetrahedra with edges of length 1. For neighbouring probes the squared
        // chord is 2 x 0.27 x (1 + 2/3) = 0.9 and the squared rise is 0.1, together 1; probes two
        // and three steps apart also come out at 1. Changing one constant alone distorts the
        // cells.
        const float theta = std::acos(-2.0F / 3.0F);
        const float radius = 3.0F * std::sqrt(3.0F) / 10.0F;
        const float rise = 1.0F / std::sqrt(10.0F);
        // Each cell uses four consecutive probes, so 400 cells need 403 of them.
        const int probeCount = kCells + 3;
        std::vector<Vector3f> positions;
        for (int n = 0; n < probeCount; ++n)
            positions.emplace_back(radius * std::cos(n * theta), radius * std::sin(n * theta), n * rise);
        std::vector<LightProbeCoefficients> coefficients(static_cast<size_t>(probeCount));
        // Probe n holds the value n in each coefficient, so equal weights in cell k average to k +
        // 1.5; in cell 10, probes 10 to 13 give 11.5.
        for (int n = 0; n < probeCount; ++n)
            for (float& c : coefficients[static_cast<size_t>(n)].sh)
                c = static_cast<float>(n);
        std::vector<LightProbeTetrahedron> cells(kCells);
        for (int k = 0; k < kCells; ++k)
        {
            LightProbeTetrahedron& cell = cells[static_cast<size_t>(k)];
            for (int i = 0; i < 4; ++i)
                cell.indices[i] = k + i;
            // Neighbour i lies across the face opposite probe i. Cell k shares the probes k + 1 to
            // k + 3 with the next cell, which leaves out index 0, and k to k + 2 with the previous
            // one, which leaves out index 3. Both ends of the chain get -1; for k = 0 that is
            // simply k - 1.
            cell.neighbors[0] = k + 1 < kCells ? k + 1 : -1;
            cell.neighbors[3] = k - 1;
            // Rows of the inverse of the columns (P0 - P3, P1 - P3, P2 - P3).
            const Vector3f p3 = positions[static_cast<size_t>(k + 3)];
            const Vector3f a = positions[static_cast<size_t>(k)] - p3;
            const Vector3f b = positions[static_cast<size_t>(k + 1)] - p3;
            const Vector3f c = positions[static_cast<size_t>(k + 2)] - p3;
            // Six times the signed volume of the cell. With edges of length 1 its magnitude is
            // about 0.707, so the divisions below are well away from zero.
            const float det = Dot(a, Cross(b, c));
            // Multiplied by P - P3, the rows yield the weights of the first three probes, and the
            // fourth is 1 minus their sum. At P = P0 the first row gives Dot(a, Cross(b, c)) / det
            // = 1 and the others 0; at the cell's centre each weight is 0.25.
            const Vector3f rows[3] = {Cross(b, c) / det, Cross(c, a) / det, Cross(a, b) / det};
            for (int r = 0; r < 3; ++r)
            {
                cell.matrix.Get(r, 0) = rows[r].x;
                cell.matrix.Get(r, 1) = rows[r].y;
                cell.matrix.Get(r, 2) = rows[r].z;
            }
            // The mean of the four corners lies strictly inside the cell, so a lookup there has
            // one clear answer to compare with.
            centres.push_back((positions[static_cast<size_t>(k)] + positions[static_cast<size_t>(k + 1)] +
                               positions[static_cast<size_t>(k + 2)] + p3) *
                              0.25F);
        }
        probes = &MakeObject<LightProbes>();
        probes->SetData(positions.data(), coefficients.data(), positions.size(), cells.data(), cells.size(), nullptr);
    }
};

ProbeChain& TheChain()
{
    static ProbeChain s_Chain;
    return s_Chain;
}

// 10k renderers, each moving between the centres of two neighbouring cells
// from one frame to the next.
void InterpolateMoving(benchmark::State& state, bool remembered)
{
    ProbeChain& chain = TheChain();
    std::mt19937 random(5);
    // Stops at kCells - 2 = 398, because odd frames use the next cell and 399 is the last valid
    // index.
    std::uniform_int_distribution<int> cell(0, ProbeChain::kCells - 2);
    std::vector<int> cells(kRendererCount);
    std::vector<int> hints(kRendererCount, -1);
    for (int& c : cells)
        c = cell(random);
    float sh[kSHCoefficientCount];
    int frame = 0;
    int found = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kRendererCount; ++i)
        {
            // Even frames use the drawn cell and odd frames the one after it, so a remembered hint
            // is one step off. A renderer with cell 300 looks up 300, 301, 300 and so on.
            const Vector3f& p = chain.centres[static_cast<size_t>(cells[static_cast<size_t>(i)] + (frame & 1))];
            int& hint = hints[static_cast<size_t>(i)];
            // Overwrites the result of the previous frame, so a point in cell 300 is searched for
            // from 300 cells away and not from its neighbour.
            if (!remembered)
                hint = 0;
            chain.probes->InterpolateSH(p, nullptr, sh, hint);
            // Compares the returned cell with the one whose centre was asked for. The counter
            // below divides by frames and renderers, so 1 means that each lookup ended in the
            // expected cell.
            found += hint == cells[static_cast<size_t>(i)] + (frame & 1) ? 1 : 0;
            benchmark::DoNotOptimize(sh[0]);
        }
        ++frame;
    }
    state.counters["found"] = static_cast<double>(found) / static_cast<double>(frame) / kRendererCount;
}

void BM_InterpolateSHFromRememberedCells(benchmark::State& state)
{
    InterpolateMoving(state, true);
}
BENCHMARK(BM_InterpolateSHFromRememberedCells)->Unit(benchmark::kMillisecond);

void BM_InterpolateSHFromCellZero(benchmark::State& state)
{
    InterpolateMoving(state, false);
}
BENCHMARK(BM_InterpolateSHFromCellZero)->Unit(benchmark::kMillisecond);

// Eight on-screen point lights around each of 10k objects.
struct ObjectLights
{
    CulledLightList lights;
    std::vector<uint32_t> indices;

    // Takes the first eight lights of the registry, or fewer if it holds fewer, and marks them as
    // visible without running a cull. TheWorld() is needed first, since it creates those lights.
    ObjectLights()
    {
        LitWorld& world = TheWorld();
        const ListHead<Light>& list = GetLightRegistry().GetList();
        for (const ListNode<Light>* node = list.First(); node != nullptr && lights.Size() < 8; node = list.Next(node))
        {
            CulledLight culled;
            culled.light = node->GetOwner();
            culled.onScreen = true;
            culled.type = kLightPoint;
            culled.cullingMask = 0xFFFFFFFFU;
            lights.lights.push_back(culled);
            // The size before the push is the index of the light just added, so the indices run 0,
            // 1, 2 and so on, in step with lights.lights.
            indices.push_back(static_cast<uint32_t>(indices.size()));
        }
        (void)world;
    }
};

ObjectLights& TheObjectLights()
{
    static ObjectLights s_Lights;
    return s_Lights;
}

// 8 lights per object: with 4 pixel lights (the default quality level's
// count) 4 pixel and 4 vertex lights; with 2, two more go into the spherical harmonics.
void BuildBlocks(benchmark::State& state, int maxPixelLights)
{
    LitWorld& world = TheWorld();
    ObjectLights& object = TheObjectLights();
    ForwardLightBuffer buffer;
    ForwardLightRequest request;
    request.maxPixelLights = maxPixelLights;
    for (auto _ : state)
    {
        buffer.clear();
        for (const VisibleNode& node : world.nodes)
            BuildForwardLightBlock(buffer, object.indices.data(), static_cast<int>(object.indices.size()), object.lights,
                                   node, request);
        benchmark::DoNotOptimize(buffer.data());
    }
}

void BM_BuildForwardLightBlock(benchmark::State& state)
{
    BuildBlocks(state, 4);
}
BENCHMARK(BM_BuildForwardLightBlock)->Unit(benchmark::kMillisecond);

void BM_BuildForwardLightBlockTwoPixelLights(benchmark::State& state)
{
    BuildBlocks(state, 2);
}
BENCHMARK(BM_BuildForwardLightBlockTwoPixelLights)->Unit(benchmark::kMillisecond);

// Ranks the same lights for the same objects as the block builders, without building a block,
// which shows how much of their time goes beyond ranking. One vector is reused from object to
// object.
void BM_RankLightsForObject(benchmark::State& state)
{
    LitWorld& world = TheWorld();
    ObjectLights& object = TheObjectLights();
    std::vector<RankedLight> ranked;
    for (auto _ : state)
    {
        for (const VisibleNode& node : world.nodes)
            RankLightsForObject(ranked, object.indices.data(), static_cast<int>(object.indices.size()), object.lights,
                                node.transform.worldAABB.GetCenter());
        benchmark::DoNotOptimize(ranked.data());
    }
}
BENCHMARK(BM_RankLightsForObject)->Unit(benchmark::kMillisecond);

// A camera and a directional light over 100k casters spread through a
// 200-unit cube: the light's caster cull and gather against the camera's
// own frustum cull of the same nodes.
constexpr int kCasterCount = 100000;

class CasterBenchRenderer : public BaseRenderer
{
public:
    CasterBenchRenderer() : BaseRenderer(kRendererMesh) { m_TransformDirty = m_BoundsDirty = 0; }
    int GetLayer() const override { return 0; }
    // One empty slot: the gather walks every kept node's materials.
    int GetMaterialCount() const override { return 1; }
    // An empty pointer: the material walk has one slot to visit but no material to go with it.
    PPtr<Material> GetMaterial(int) const override { return PPtr<Material>(); }
};

struct ShadowWorld
{
    std::vector<AABB> bounds;
    std::vector<SceneNode> nodes;
    CasterBenchRenderer renderer;
    CullingParameters parameters;
    ShadowCullData data;
    Camera* camera = nullptr;
    Light* light = nullptr;

    // Scene first, then camera and light, then the render environment, and last the culling data
    // that is computed from them. TheWorld() supplies the registered classes and managers.
    ShadowWorld()
    {
        TheWorld();
        std::mt19937 random(5);
        std::uniform_real_distribution<float> position(-100.0F, 100.0F);
        std::uniform_real_distribution<float> size(0.1F, 3.0F);
        // bounds and nodes grow in step, because a RendererList pairs them by index.
        for (int i = 0; i < kCasterCount; ++i)
        {
            bounds.emplace_back(Vector3f(position(random), position(random), position(random)),
                                Vector3f(size(random), size(random), size(random)));
            SceneNode node;
            node.renderer = &renderer;
            nodes.push_back(node);
        }
        GameObject& cameraObject = MakeObject<GameObject>();
        Transform& cameraTransform = MakeObject<Transform>();
        cameraObject.AddComponentInternal(&cameraTransform);
        camera = &MakeObject<Camera>();
        cameraObject.AddComponentInternal(camera);
        camera->SetFar(150.0F);
        cameraObject.Activate();

        GameObject& lightObject = MakeObject<GameObject>();
        Transform& lightTransform = MakeObject<Transform>();
        lightObject.AddComponentInternal(&lightTransform);
        lightTransform.SetLocalRotation(QuaternionFromEuler(Vector3f(0.9F, 0.4F, 0.0F)));
        light = &MakeObject<Light>();
        lightObject.AddComponentInternal(light);
        light->SetType(kLightDirectional);
        lightObject.Activate();

        // Shadows reach as far as the camera sees.
        RenderEnvironment environment;
        environment.qualityShadows = [] { return 1; };
        environment.qualityShadowDistance = [] { return 150.0F; };
        // Installed before the culling parameters and the shadow data are computed, so both calls
        // run with shadows enabled and a distance of 150, equal to the camera's far plane. The
        // setting is process-wide and outlives this constructor.
        SetRenderEnvironment(environment);
        camera->CalculateCullingParameters(parameters);
        // Added after CalculateCullingParameters has filled in the camera's side, and before
        // SetupShadowCullData receives the parameters by address. The list points into vectors
        // that must not grow from here on.
        parameters.renderers[kDynamicRenderers] = RendererList{bounds.data(), nodes.data(), kCasterCount};
        SetupShadowCullData(*camera, camera->GetPosition(), nullptr, 0, false, &parameters, data);
    }
};

ShadowWorld& TheShadowWorld()
{
    static ShadowWorld s_World;
    return s_World;
}

void BM_CullAndGatherShadowCasters(benchmark::State& state)
{
    ShadowWorld& world = TheShadowWorld();
    CameraCullOutput lists;
    // Room for each caster, so the list can hold the result even if nothing is culled. It is
    // allocated once, outside the timing.
    lists.AllocateIndexList(kDynamicRenderers, kCasterCount);
    std::vector<ShadowCasterEntry> entries;
    std::vector<ShadowCasterPart> parts;
    for (auto _ : state)
    {
        CullShadowCasters(*world.light, world.data, false, lists.visibleIndices);
        // A new box for each pass, so the bounds gathered in one pass do not carry over into the
        // next. The two vectors are cleared for the same reason but keep their capacity.
        MinMaxBox casterBounds;
        entries.clear();
        parts.clear();
        GatherShadowCasters(*world.light, world.data, lists.visibleIndices, casterBounds, entries, parts);
        benchmark::DoNotOptimize(entries.data());
    }
    state.counters["kept"] = lists.visibleIndices[kDynamicRenderers].count;
}
BENCHMARK(BM_CullAndGatherShadowCasters)->Unit(benchmark::kMillisecond);

// The yardstick for the shadow cull: the same 100k nodes against the camera's own planes, with no
// gather step. Only the dynamic list is allocated because ShadowWorld fills only that one.
void BM_CullNodesOnCameraPlanes(benchmark::State& state)
{
    ShadowWorld& world = TheShadowWorld();
    CameraCullOutput lists;
    lists.AllocateIndexList(kDynamicRenderers, kCasterCount);
    for (auto _ : state)
    {
        CullNodesFrustum(world.parameters, lists.visibleIndices);
        benchmark::DoNotOptimize(lists.visibleIndices[kDynamicRenderers].count);
    }
    state.counters["visible"] = lists.visibleIndices[kDynamicRenderers].count;
}
BENCHMARK(BM_CullNodesOnCameraPlanes)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// The deferred base pass against the forward opaque walk

constexpr int kWalkObjectCount = 5000;
// Far fewer materials than objects, about 312 objects to each, so many objects share a material.
constexpr int kWalkMaterialCount = 16;

// A renderer whose draws cost nothing: the walks themselves are measured.
class WalkRenderer : public BaseRenderer
{
public:
    WalkRenderer() : BaseRenderer(kRendererDefault) { m_TransformDirty = m_BoundsDirty = 0; }
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 1; }
    PPtr<Material> GetMaterial(int) const override { return material; }
    void Render(int, const ChannelAssigns&) override {}

    PPtr<Material> material;
};

// 5k opaque objects of 16 materials whose one shader has a forward base and a
// deferred base pass, in front of a camera, on the null device.
struct WalkWorld
{
    NullGfxDevice device;
    std::vector<WalkRenderer> renderers;
    std::vector<VisibleNode> nodes;
    CameraCullOutput output;
    RenderObjectList opaque;
    Camera* camera = nullptr;
    int32_t layerTable[kLayerStencilTableSize] = {};

    // The renderers are created at full count here because the nodes keep pointers to the
    // elements; resizing the vector later would break them.
    WalkWorld() : renderers(kWalkObjectCount)
    {
        TheWorld();
        // The global device now points at a member of this static world. It is set before the
        // caps, the texture pool, the shader and the materials are touched.
        SetActiveGfxDevice(&device);
        GraphicsCapabilities& caps = GetGraphicsCaps();
        // The null device is declared capable of render textures in each format, so that the base
        // pass can ask for its normals target.
        caps.hasRenderToTexture = true;
        caps.maxRenderTextureSize = 4096;
        caps.npotRenderTextures = 2;
        for (bool& supported : caps.supportsRenderTextureFormat)
            supported = true;
        CreateTempRenderTexturePool();
        Teolin::PropertySheet::InitGlobals();
        Shader& shader = MakeObject<Shader>();
        // One shader serves both walks, so they see the same objects and materials: the forward
        // loop has its ForwardBase pass and the deferred base pass its PrepassBase pass.
        shader.SetScriptText("Shader \"Walk\" { SubShader {\n"
                             " Pass { Tags { \"LightMode\" = \"ForwardBase\" } }\n"
                             " Pass { Tags { \"LightMode\" = \"PrepassBase\" } }\n"
                             " Pass { Tags { \"LightMode\" = \"PrepassFinal\" } }\n"
                             "} }");
        std::vector<Material*> materials;
        for (int i = 0; i < kWalkMaterialCount; ++i)
            materials.push_back(Material::CreateWithShader(&shader, 0));

        GameObject& gameObject = MakeObject<GameObject>();
        Transform& transform = MakeObject<Transform>();
        gameObject.AddComponentInternal(&transform);
        camera = &MakeObject<Camera>();
        gameObject.AddComponentInternal(camera);
        gameObject.Activate();
        // The normals buffer is screen-sized: the current camera's pixels.
        if (GetCameraRegistryPtr() == nullptr)
            CreateCameraRegistry();
        GetCameraRegistryPtr()->SetWindowRect(0.0F, 0.0F, 640.0F, 480.0F);
        GetCameraRegistryPtr()->SetCurrentCamera(camera);

        std::mt19937 random(13);
        std::uniform_real_distribution<float> position(-20.0F, 20.0F);
        nodes.resize(kWalkObjectCount);
        for (int i = 0; i < kWalkObjectCount; ++i)
        {
            WalkRenderer& renderer = renderers[static_cast<size_t>(i)];
            // The generator yields 32-bit values and 16 divides their range evenly, so the
            // remainder favours no material.
            renderer.material = PPtr<Material>(materials[random() % kWalkMaterialCount]);
            VisibleNode& node = nodes[static_cast<size_t>(i)];
            // Depths run from -50 to -10, in front of a camera that looks along -z with an
            // identity view matrix.
            const Vector3f at(position(random), position(random), -30.0F + position(random));
            node.renderer = &renderer;
            node.transform.worldMatrix.MakeTranslation(at);
            node.transform.invScale = 1.0F;
            node.transform.worldAABB = AABB(at, Vector3f(0.5F, 0.5F, 0.5F));
            node.lodFade = 0.999F;
        }
        // The nodes are entered as visible without a cull, so the full 5000 go into the object
        // lists, including those near the sides of the view.
        output.visibleNodes.assign(nodes.begin(), nodes.end());
        RenderObjectView view;
        view.viewMatrix = Matrix4x4f::Identity();
        RenderObjectList transparent;
        // The opaque list is kept for both walks; the transparent one is a local that is dropped
        // after the build.
        BuildRenderObjectLists(view, output, opaque, transparent);
        BuildLayerStencilTable(layerTable, 0);
    }
};

WalkWorld& TheWalkWorld()
{
    static WalkWorld s_World;
    return s_World;
}

// Each pass covers the list copy, the sort and the base pass itself. Settings and output
// containers are set up before the loop, and withoutPrePass has room for the full list so that it
// need not grow while timed.
void BM_DeferredBasePassWalk(benchmark::State& state)
{
    WalkWorld& world = TheWalkWorld();
    PrePassBaseSettings settings;
    settings.camera = world.camera;
    settings.viewMatrix = Matrix4x4f::Identity();
    settings.shadowDistance = 150.0F;
    settings.layerTable = world.layerTable;
    RenderObjectList sorted;
    RenderObjectList withoutPrePass;
    withoutPrePass.reserve(world.opaque.size());
    PrePassBaseStats stats;
    for (auto _ : state)
    {
        // The prepass sorts its opaque list in place: a fresh copy each time.
        sorted = world.opaque;
        SortPrePassObjects(sorted);
        withoutPrePass.clear();
        PrePassReceiverBounds receivers;
        RenderTexture* normals = RenderPrePassBase(settings, sorted, withoutPrePass, receivers, &stats);
        // Hands the normals target back to the pool after each pass; otherwise each iteration
        // would hold on to one more texture.
        TempRenderTexturePool::Get()->Release(normals);
        benchmark::DoNotOptimize(receivers);
    }
    // The stats object lives across the iterations, and the division turns its sum into an average
    // per pass: 15000 instances over 3 passes would show as 5000.
    state.counters["drawn"] = static_cast<double>(stats.drawnInstances) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DeferredBasePassWalk)->Unit(benchmark::kMicrosecond);

// Walks the same opaque objects as the deferred benchmark and reports "drawn" in the same way, so
// the two counters can be compared before their times are.
void BM_ForwardOpaqueWalk(benchmark::State& state)
{
    WalkWorld& world = TheWalkWorld();
    ForwardLoopSettings settings;
    settings.camera = world.camera;
    settings.cullOutput = &world.output;
    settings.viewMatrix = Matrix4x4f::Identity();
    std::vector<int> drawnQueues;
    settings.drawnRenderableQueues = &drawnQueues;
    ForwardLoopStats stats;
    for (auto _ : state)
    {
        // The loop settings point at this vector, so it is emptied before each pass to start with
        // no queues from the last one.
        drawnQueues.clear();
        RenderForward(settings, world.opaque, true, false, &stats);
        benchmark::DoNotOptimize(stats.drawnInstances);
    }
    state.counters["drawn"] = static_cast<double>(stats.drawnInstances) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ForwardOpaqueWalk)->Unit(benchmark::kMicrosecond);
} // namespace
