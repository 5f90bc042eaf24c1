// Which renderers cast into the shadowed view: the caster planes of each
// light type, the candidate tests, the spot light's two boxes, the parts of
// the caster entries and the cascade masks.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "Runtime/BaseObject/TestSupport/ClassObjectsCleanup.h"
#include "Runtime/Camera/ShadowCasterCulling.h"
#include "Runtime/Camera/DeviceViewUtility.h"
#include "Runtime/Camera/Shadows.h"
#include "Runtime/Core/Geometry.h"
#include "Runtime/Camera/Tests/LightingTestSupport.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Shaders/Lang/ShaderTags.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// The second pass is the one that makes a slot cast. kNoCasterShader has the same RenderType but
// no such pass, so a difference between the two comes from the pass alone.
const char kOpaqueCasterShader[] =
    "Shader \"Caster\" { SubShader { Tags { \"RenderType\"=\"Opaque\" } Pass { } Pass { Tags { \"LightMode\" = \"ShadowCaster\" } } } }";
const char kNoCasterShader[] = "Shader \"Plain\" { SubShader { Tags { \"RenderType\"=\"Opaque\" } Pass { } } }";

// The environment's projection hook reads this on each call, so a test can switch the projection
// after SetUp. It outlives a single test, so SetUp puts it back to 1.
int s_ShadowProjection = 1;

// A perspective view from the origin along +z: 60 degrees, aspect 1, 0.3 to 100.
struct ViewFrustum
{
    Matrix4x4f worldToClip;
    Matrix4x4f clipToWorld;
    Plane planes[6];

    ViewFrustum()
    {
        Matrix4x4f projection, view;
        projection.MakePerspective(60.0F, 1.0F, 0.3F, 100.0F);
        // Flips z, because the projection looks along negative z: a point at (0, 0, 10) becomes
        // (0, 0, -10) and lies in front of the eye.
        view.MakeScale(Vector3f(1, 1, -1));
        worldToClip = projection * view;
        worldToClip.InvertGeneral(clipToWorld);
        // The plane normals point into the frustum, so GetDistanceToPoint is positive for points
        // inside. The tests index the planes with the kClipPlane constants.
        ComputeClipPlanes(worldToClip, planes);
    }
};

bool SamePlane(const Plane& a, const Plane& b)
{
    // Compares with a small tolerance, because a plane may be computed along another route.
    // Direction counts: the same plane facing the other way has an opposite normal and does not
    // match.
    return Magnitude(a.GetNormal() - b.GetNormal()) < 1e-5F && std::fabs(a.GetDistance() - b.GetDistance()) < 1e-4F;
}

// Sets up a lit scene with fixed shadow settings. MakeCaster adds renderers to it, and Casters
// runs the camera cull followed by the caster cull and returns names to compare.
class ShadowCasterCullingTest : public LightingSceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        LightingSceneTest::RegisterExtraClassCallbacks();
        Shader::RegisterClassCallbacks();
        Material::RegisterClassCallbacks();
        Mesh::RegisterClassCallbacks();
        MeshFilter::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        LightingSceneTest::SetUp();
        s_ShadowProjection = 1;
        RenderEnvironment environment;
        environment.qualityShadows = [] { return 2; };
        // Shorter than the far plane of 100 used by the tests, so a caster can be inside the
        // camera's range and still lie beyond the shadows.
        environment.qualityShadowDistance = [] { return 50.0F; };
        environment.qualityShadowProjection = [] { return s_ShadowProjection; };
        SetRenderEnvironment(environment);
        Teolin::PropertySheet::InitGlobals();
    }
    void TearDown() override
    {
        DeleteMadeObjects();
        // Materials come from CreateWithShader rather than Make, and this sweep by class covers
        // them. It runs before ReleaseGlobals so that no material's property sheet is left when
        // the globals go.
        TestSupport::DestroyAllObjectsOfClasses({Material::kClassID, Shader::kClassID, Mesh::kClassID});
        Teolin::PropertySheet::ReleaseGlobals();
        ClearShaderTags();
        Shader::ForgetErrorShader();
        LightingSceneTest::TearDown();
    }
    Material& MaterialFor(const char* text)
    {
        Shader& shader = Make<Shader>();
        // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
        // function that returns one. A shader that fails to parse marks the test failed, but the
        // test goes on.
        EXPECT_TRUE(shader.SetScriptText(text));
        return *Material::CreateWithShader(&shader, 0);
    }
    // Without a material the renderer gets a caster material that is built on first use and then
    // shared by the later casters of the same test. Only slot 0 is filled; a test that needs more
    // slots adds them itself.
    MeshRenderer& MakeCaster(const char* name, const Vector3f& position, Material* material = nullptr)
    {
        if (material == nullptr)
        {
            if (m_Caster == nullptr)
                m_Caster = &MaterialFor(kOpaqueCasterShader);
            material = m_Caster;
        }
        MeshRenderer& renderer = MakeRenderer(name, position);
        renderer.SetMaterial(PPtr<Material>(material), 0);
        AddToScene(renderer);
        return renderer;
    }
    // A box mesh of those half extents under the renderer.
    void GiveBoxMesh(MeshRenderer& renderer, const Vector3f& extent)
    {
        Mesh& mesh = Make<Mesh>();
        std::vector<Vector3f> corners;
        // The bits of k choose the signs: bit 0 for x, bit 1 for y and bit 2 for z. Corner 5,
        // binary 101, is (+x, -y, +z). The triangle indices below depend on this numbering.
        for (int k = 0; k < 8; ++k)
            corners.emplace_back((k & 1) ? extent.x : -extent.x, (k & 2) ? extent.y : -extent.y, (k & 4) ? extent.z : -extent.z);
        // Two triangles for each of the six faces, 6 * 2 * 3 = 36 indices. The first two
        // triangles, on corners 0 to 3, form the face at -z.
        const uint32_t triangles[] = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                                      2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
        mesh.SetVertices(corners.data(), corners.size());
        mesh.SetTriangles(triangles, 36, 0);
        mesh.RecalculateBounds();
        AddComponent<MeshFilter>(renderer.GetGameObject()).SetSharedMesh(mesh.GetInstanceID());
        // The renderer may still hold bounds from before it had a mesh, so they are marked for
        // recomputing.
        renderer.SetTransformDirty();
    }
    // The kept renderers of a light's caster cull, by name.
    std::vector<std::string> Casters(const Light& light, Camera& camera, bool excludeLightmapped = false)
    {
        camera.Cull(m_Output);
        const ShadowCullData& data = m_Output.shadowCullData;
        std::vector<std::vector<int32_t>> storage(kCullingListCount);
        IndexList lists[kCullingListCount];
        for (int l = 0; l < kCullingListCount; ++l)
        {
            // The extra element keeps data() pointing at real storage even when a list has no
            // renderers. The capacity below leaves it out, so it is not offered for use.
            storage[static_cast<size_t>(l)].resize(static_cast<size_t>(data.sceneCullParameters->renderers[l].count) + 1);
            lists[l].indices = storage[static_cast<size_t>(l)].data();
            lists[l].capacity = data.sceneCullParameters->renderers[l].count;
        }
        CullShadowCasters(light, data, excludeLightmapped, lists);
        std::vector<std::string> names;
        for (int l = 0; l < kCullingListCount; ++l)
        {
            for (int32_t i = 0; i < lists[l].count; ++i)
            {
                // An index is meaningful only within the node array of its own list l.
                const SceneNode& node = data.sceneCullParameters->renderers[l].nodes[lists[l].indices[i]];
                // The cast is valid because the scene's renderers come from MakeCaster, which adds
                // MeshRenderers.
                names.push_back(static_cast<Renderer*>(node.renderer)->GetName());
            }
        }
        return names;
    }
    static bool Contains(const std::vector<std::string>& names, const char* name)
    {
        for (const std::string& n : names)
            if (n == name)
                return true;
        return false;
    }

    // Starts null for each test, as gtest builds a new fixture object every time, so it cannot
    // point to a material destroyed by an earlier TearDown.
    Material* m_Caster = nullptr;
    // Kept in the fixture because tests hold references to the shadowCullData inside it; another
    // Cull into it changes what those references see.
    CameraCullOutput m_Output;
};

TEST_F(ShadowCasterCullingTest, APointLightInsideKeepsEveryPlaneAndOneJustOutsideMovesThatPlaneOntoIt)
{
    const ViewFrustum view;
    const bool noSkips[6] = {};
    ShadowCasterPlanes out;
    // The light lies inside the view, on the inner side of all six planes, so each is kept as it
    // is and no silhouette plane is added.
    CalculateCasterCullPlanes(view.planes, view.clipToWorld, Vector3f(0, 0, 0), kLightPoint, Vector3f(0, 0, 10), noSkips,
                              1.0F, 1.0F, out);
    ASSERT_EQ(out.count, 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(SamePlane(out.planes[i], view.planes[i])) << i;

    // 0.005 behind the left plane: still facing, moved onto the light, no silhouettes from it.
    const Vector3f inside(0, 0, 10);
    const Plane& left = view.planes[kClipPlaneLeft];
    const float distance = left.GetDistanceToPoint(inside);
    // Going back along the normal by the full distance reaches the plane, and 0.005 more ends just
    // behind it. The left normal is about (0.866, 0, 0.5), so the distance from (0, 0, 10) is 5
    // and the light moves 5.005 units.
    const Vector3f justOutside = inside - left.GetNormal() * (distance + 0.005F);
    CalculateCasterCullPlanes(view.planes, view.clipToWorld, Vector3f(0, 0, 0), kLightPoint, justOutside, noSkips, 1.0F,
                              1.0F, out);
    ASSERT_EQ(out.count, 6);
    EXPECT_NEAR(out.planes[kClipPlaneLeft].GetDistanceToPoint(justOutside), 0.0F, 1e-4F);
    // Only the plane that the light has slipped behind moves; the opposite one must stay exactly
    // where it was.
    EXPECT_TRUE(SamePlane(out.planes[kClipPlaneRight], view.planes[kClipPlaneRight]));

    // Far outside the left plane: the left plane goes, its silhouettes come.
    CalculateCasterCullPlanes(view.planes, view.clipToWorld, Vector3f(0, 0, 0), kLightPoint, Vector3f(-40, 0, 10), noSkips,
                              1.0F, 1.0F, out);
    // Once the left plane is gone, at most five view planes remain, so a count above 5 needs at
    // least one silhouette plane. At z = 10 the view ends near x = -5.8, which puts the light well
    // outside.
    EXPECT_GT(out.count, 5);
    for (int i = 0; i < out.count; ++i)
    {
        EXPECT_FALSE(SamePlane(out.planes[i], left)) << i;
        // Planes through the light have distance 0 to it, which rounding can push slightly below
        // zero; hence the small negative limit.
        EXPECT_GE(out.planes[i].GetDistanceToPoint(Vector3f(-40, 0, 10)), -1e-3F) << "every plane keeps the light " << i;
    }
    // Skip flags remove planes whatever they face.
    bool skipNear[6] = {false, false, false, false, true, false};
    CalculateCasterCullPlanes(view.planes, view.clipToWorld, Vector3f(0, 0, 0), kLightPoint, inside, skipNear, 1.0F, 1.0F, out);
    // From this position all six planes face the light, as the first case showed, so the missing
    // one can only come from the flag.
    EXPECT_EQ(out.count, 5);
}

TEST_F(ShadowCasterCullingTest, ADirectionalLightDropsPlanesAlongItAndKeepsCastersBetweenItAndTheView)
{
    const ViewFrustum view;
    const bool noSkips[6] = {};
    ShadowCasterPlanes out;
    const Vector3f along(0, 0, 1);
    CalculateCasterCullPlanes(view.planes, view.clipToWorld, Vector3f(0, 0, 0), kLightDirectional, along, noSkips, 1.0F, 1.0F,
                              out);
    ASSERT_GT(out.count, 0);
    for (int i = 0; i < 6; ++i)
    {
        // A plane stays only when its normal points against the light. For a light along +z the
        // far plane gives -1 and stays; the near plane gives 1 and the side planes about 0.5, so
        // they go. Casters in front of the near plane are therefore not cut off.
        const bool facing = Dot(view.planes[i].GetNormal(), along) < 0.0F;
        bool present = false;
        // Searches the whole output, because the added silhouette planes mean that positions need
        // not match those of the view planes.
        for (int j = 0; j < out.count; ++j)
            present = present || SamePlane(out.planes[j], view.planes[i]);
        EXPECT_EQ(present, facing) << "plane " << i;
    }

    // Through the scene: a light shining along the view keeps a caster behind the camera.
    Camera& camera = MakeCamera("Main");
    camera.SetNear(0.3F);
    camera.SetFar(100.0F);
    Light& sun = MakeLight("Sun", kLightDirectional);
    MakeCaster("Behind", Vector3f(0, 0, -5));
    MakeCaster("InView", Vector3f(0, 0, 10));
    MakeCaster("Aside", Vector3f(60, 0, -5));
    // Inside the camera's far plane of 100 but past the shadow distance of 50.
    MakeCaster("BeyondShadowRange", Vector3f(0, 0, 80));
    std::vector<std::string> kept = Casters(sun, camera);
    EXPECT_TRUE(Contains(kept, "Behind"));
    EXPECT_TRUE(Contains(kept, "InView"));
    EXPECT_FALSE(Contains(kept, "Aside"));
    EXPECT_FALSE(Contains(kept, "BeyondShadowRange"));

    // Shining toward the camera, the caster behind it is downstream of the view.
    TransformOf(sun.GetGameObject()).SetLocalRotation(QuaternionFromEuler(Vector3f(0, 3.14159265F, 0)));
    kept = Casters(sun, camera);
    EXPECT_FALSE(Contains(kept, "Behind"));
    EXPECT_TRUE(Contains(kept, "InView"));
}

TEST_F(ShadowCasterCullingTest, CandidatesNeedCastingLayersLightmapsAndCullDistances)
{
    Camera& camera = MakeCamera("Main");
    camera.SetFar(100.0F);
    float distances[32] = {};
    // Only layer 3 gets a limit. The list must be handed to the camera before the cull, as the
    // candidate test sees it through the cull output.
    distances[3] = 20.0F;
    camera.SetLayerCullDistances(distances);
    camera.Cull(m_Output);
    const ShadowCullData& data = m_Output.shadowCullData;
    MeshRenderer& renderer = MakeCaster("Caster", Vector3f(0, 0, 10));
    // Built by hand so that layer and bounds can be varied on their own; the boxes passed in below
    // need not match the renderer's real position.
    SceneNode node;
    node.renderer = &renderer;
    node.layer = 0;
    const AABB near(Vector3f(0, 0, 10), Vector3f(1, 1, 1));
    const AABB far(Vector3f(0, 0, 40), Vector3f(1, 1, 1));
    const AABB farAside(Vector3f(30, 0, 5), Vector3f(1, 1, 1));
    EXPECT_TRUE(IsShadowCasterCandidate(data, false, 0xFFFFFFFFU, node, near));
    // The mask has only bit 0 cleared, and the node is on layer 0.
    EXPECT_FALSE(IsShadowCasterCandidate(data, false, 0xFFFFFFFEU, node, near)) << "layer outside the mask";
    renderer.SetLightmapIndex(3);
    EXPECT_FALSE(IsShadowCasterCandidate(data, true, 0xFFFFFFFFU, node, near)) << "lightmapped, excluded";
    EXPECT_TRUE(IsShadowCasterCandidate(data, false, 0xFFFFFFFFU, node, near));
    // Index 255 does not count as lightmapped, so the renderer passes even with exclusion on,
    // where index 3 was refused.
    renderer.SetLightmapIndex(255);
    EXPECT_TRUE(IsShadowCasterCandidate(data, true, 0xFFFFFFFFU, node, near));
    renderer.SetCastShadows(false);
    EXPECT_FALSE(IsShadowCasterCandidate(data, false, 0xFFFFFFFFU, node, near));
    // Casting is turned back on so that the checks below depend on distance alone.
    renderer.SetCastShadows(true);

    // Layer 0 has distance 0: any distance. Layer 3 stops at 20 along the view.
    EXPECT_TRUE(IsShadowCasterCandidate(data, false, 0xFFFFFFFFU, node, far));
    node.layer = 3;
    EXPECT_TRUE(IsShadowCasterCandidate(data, false, 0xFFFFFFFFU, node, near));
    EXPECT_FALSE(IsShadowCasterCandidate(data, false, 0xFFFFFFFFU, node, far));
    EXPECT_TRUE(IsShadowCasterCandidate(data, false, 0xFFFFFFFFU, node, farAside)) << "planar: 5 along the view";
    camera.SetLayerCullSpherical(true);
    // The mode is read from the cull output, so the camera has to cull again before the change has
    // an effect. The distance is now sqrt(30 * 30 + 5 * 5), about 30.4, over the limit of 20.
    camera.Cull(m_Output);
    EXPECT_FALSE(IsShadowCasterCandidate(m_Output.shadowCullData, false, 0xFFFFFFFFU, node, farAside))
        << "spherical: 30.4 from the eye";
}

TEST_F(ShadowCasterCullingTest, ASpotLightNeedsTheWorldBoxAndTheLocalBoxInsideItsFrustum)
{
    Camera& camera = MakeCamera("Main", 0.0F, Vector3f(0, 0, -2));
    camera.SetFar(100.0F);
    Light& spot = MakeLight("Spot", kLightSpot);
    spot.SetRange(10.0F);
    // The full angle, so the cone opens 15 degrees to each side. At z = 5 it reaches about 1.34
    // from the axis, which leaves the caster at x = 5 outside.
    spot.SetSpotAngle(30.0F);
    MakeCaster("Inside", Vector3f(0, 0, 5));
    MakeCaster("BeyondRange", Vector3f(0, 0, 15));
    MakeCaster("OutsideCone", Vector3f(5, 0, 5));
    // A thin rod beside the cone's right edge: its world box reaches into the
    // cone, the rod itself does not.
    const Vector3f a(0.8F, 0, 1.0F), b(3.5F, 0, 9.5F);
    const Vector3f direction = Normalize(b - a);
    MeshRenderer& rod = MakeCaster("Rod", (a + b) * 0.5F);
    // The rod is long along its local x axis and must be turned about y onto the direction. Which
    // sign does this depends on the rotation convention, so one is tried and the other used if it
    // misses; the assertion below confirms the result.
    Quaternionf turn = QuaternionFromEuler(Vector3f(0, -std::asin(direction.z), 0));
    if (Magnitude(RotateVectorByQuat(turn, Vector3f(1, 0, 0)) - direction) > 1e-3F)
        turn = QuaternionFromEuler(Vector3f(0, std::asin(direction.z), 0));
    ASSERT_LT(Magnitude(RotateVectorByQuat(turn, Vector3f(1, 0, 0)) - direction), 1e-3F);
    TransformOf(rod.GetGameObject()).SetLocalRotation(turn);
    // Half the length along x, about 4.46, and only 0.05 across, so that the local box stays close
    // to the line from a to b.
    GiveBoxMesh(rod, Vector3f(Magnitude(b - a) * 0.5F, 0.05F, 0.05F));
    // Rotation and mesh have both changed, so the world box must be brought up to date before it
    // is read.
    rod.RefreshTransformAndBounds();
    // Confirms the setup: the world box does reach into the cone, so the world box test alone
    // would let the rod through.
    ASSERT_TRUE(AABBsOverlap(rod.GetTransformInfo().worldAABB, AABB(Vector3f(1.0F, 0, 9), Vector3f(0.05F, 0.05F, 0.05F))));

    const std::vector<std::string> kept = Casters(spot, camera);
    EXPECT_TRUE(Contains(kept, "Inside"));
    EXPECT_FALSE(Contains(kept, "BeyondRange"));
    EXPECT_FALSE(Contains(kept, "OutsideCone"));
    EXPECT_FALSE(Contains(kept, "Rod")) << "the local box lies outside";
}

TEST_F(ShadowCasterCullingTest, PartsComeFromCasterPassesAndReplacementTags)
{
    Camera& camera = MakeCamera("Main");
    camera.SetFar(100.0F);
    Light& sun = MakeLight("Sun", kLightDirectional);
    Material& plain = MaterialFor(kNoCasterShader);
    MeshRenderer& both = MakeCaster("Both", Vector3f(0, 0, 5));
    // Slot 0 keeps the casting material and slot 1 gets one without a caster pass, so this
    // renderer should give one part, not two.
    both.SetMaterial(PPtr<Material>(&plain), 1);
    MakeCaster("NoPass", Vector3f(0, 2, 5), &plain);
    MakeCaster("Behind", Vector3f(0, 0, -8));
    camera.Cull(m_Output);
    // A copy, not a reference, because the replacement fields are changed below. The lambda
    // captures it by reference, so later calls see those changes.
    ShadowCullData data = m_Output.shadowCullData;
    std::vector<std::vector<int32_t>> storage(kCullingListCount);
    IndexList lists[kCullingListCount];
    // Runs both stages in their required order: the cull fills the index lists, and the gather
    // reads them to build entries and parts. The buffers are cleared and attached again on each
    // run.
    auto cullAndGather = [&](MinMaxBox& bounds, std::vector<ShadowCasterEntry>& entries, std::vector<ShadowCasterPart>& parts) {
        for (int l = 0; l < kCullingListCount; ++l)
        {
            storage[static_cast<size_t>(l)].assign(static_cast<size_t>(data.sceneCullParameters->renderers[l].count) + 1, 0);
            lists[l].indices = storage[static_cast<size_t>(l)].data();
            lists[l].capacity = data.sceneCullParameters->renderers[l].count;
        }
        CullShadowCasters(sun, data, false, lists);
        GatherShadowCasters(sun, data, lists, bounds, entries, parts);
    };
    MinMaxBox bounds;
    std::vector<ShadowCasterEntry> entries;
    std::vector<ShadowCasterPart> parts;
    cullAndGather(bounds, entries, parts);
    // The entries are "Both" and "Behind". The second is out of view but lies between the light
    // and the view, so it still casts.
    ASSERT_EQ(entries.size(), 2u) << "the renderer without a caster pass has no entry";
    size_t bothParts = 0;
    for (const ShadowCasterEntry& entry : entries)
    {
        // Gathering leaves the mask at 1; the per-cascade masks come from CullCasterCascades,
        // which is not run here.
        EXPECT_EQ(entry.cascadeMask, 1);
        if (entry.node->renderer == &both)
            bothParts = entry.endPart - entry.firstPart;
    }
    EXPECT_EQ(bothParts, 1u) << "only the slot whose shader casts";
    // Only the caster in view grows the bounds (these renderers have no mesh: point bounds).
    EXPECT_FLOAT_EQ(bounds.GetMin().z, 5.0F);
    EXPECT_FLOAT_EQ(bounds.GetMax().z, 5.0F);

    // A replacement shader by tag: a tag value none of its subshaders has gives no part.
    Shader& replacement = Make<Shader>();
    // The casters' own shaders have RenderType Opaque, so this lone Transparent subshader matches
    // none of them, although it does have a caster pass.
    ASSERT_TRUE(replacement.SetScriptText("Shader \"R\" { SubShader { Tags { \"RenderType\"=\"Transparent\" }"
                                          " Pass { Tags { \"LightMode\" = \"ShadowCaster\" } } } }"));
    data.replacementShader = &replacement;
    data.replacementTag = GetShaderTagID("RenderType");
    data.useReplacementTag = true;
    entries.clear();
    parts.clear();
    bounds = MinMaxBox();
    cullAndGather(bounds, entries, parts);
    EXPECT_TRUE(entries.empty());
    // Without the tag, the replacement's first subshader casts for every slot.
    data.useReplacementTag = false;
    cullAndGather(bounds, entries, parts);
    ASSERT_FALSE(parts.empty());
    for (const ShadowCasterPart& part : parts)
        EXPECT_EQ(part.shader, &replacement);
}

TEST_F(ShadowCasterCullingTest, OneTightCascadeKeepsEveryMaskAndSphereCascadesDropCastersFarAside)
{
    Camera& camera = MakeCamera("Main");
    camera.SetFar(100.0F);
    camera.Cull(m_Output);
    const ShadowCullData& data = m_Output.shadowCullData;
    std::vector<AABB> boxes = {AABB(Vector3f(0, 0, 5), Vector3f(1, 1, 1)), AABB(Vector3f(200, 0, 5), Vector3f(1, 1, 1))};
    std::vector<ShadowCasterEntry> entries(2);
    // Entries hold pointers into boxes, so that vector must not grow after this.
    for (size_t i = 0; i < 2; ++i)
        entries[i].worldBounds = &boxes[i];
    ShadowCascade cascades[4];
    for (int k = 0; k < 4; ++k)
    {
        cascades[k].valid = true;
        // Spheres of radius 5 at z = 5, 15, 25 and 35, matching depth slices of 10: cascade 1
        // covers 10.3 to 20.3. None of them reaches beyond 5 units from the z axis.
        cascades[k].sphereCenter = Vector3f(0, 0, 5.0F + 10.0F * static_cast<float>(k));
        cascades[k].sphereRadius = 5.0F;
        cascades[k].nearSplit = 0.3F + 10.0F * static_cast<float>(k);
        cascades[k].farSplit = 0.3F + 10.0F * static_cast<float>(k + 1);
    }
    // Light shining down: the light plane is x-z.
    const Quaternionf down = QuaternionFromEuler(Vector3f(1.5707964F, 0, 0));
    const Vector3f forward = RotateVectorByQuat(down, Vector3f(0, 0, 1));
    s_ShadowProjection = 0;
    CullCasterCascades(entries, cascades, 1, down, forward, data);
    EXPECT_EQ(entries[0].cascadeMask, 1);
    // With projection 0 and a single cascade the box at x = 200 keeps its bit too, although it is
    // far from the sphere.
    EXPECT_EQ(entries[1].cascadeMask, 1);

    s_ShadowProjection = 1;
    CullCasterCascades(entries, cascades, 4, down, forward, data);
    // Only bit 0, the first cascade, is checked; the bits of the other cascades are left open.
    EXPECT_NE(entries[0].cascadeMask & 1, 0) << "inside the first sphere";
    EXPECT_EQ(entries[1].cascadeMask, 0) << "far to the side of every sphere";
}

TEST_F(ShadowCasterCullingTest, ALaterCascadeDropsCastersDownstreamOfItsNearSplit)
{
    Camera& camera = MakeCamera("Main");
    camera.SetNear(0.3F);
    camera.SetFar(100.0F);
    camera.Cull(m_Output);
    const ShadowCullData& data = m_Output.shadowCullData; // shadow range 50
    // One box in each slice: z = 5 lies in 0.3 to 16.9 and z = 30 in 16.9 to 50.
    std::vector<AABB> boxes = {AABB(Vector3f(0, 0, 5), Vector3f(0.5F, 0.5F, 0.5F)),
                               AABB(Vector3f(0, 0, 30), Vector3f(0.5F, 0.5F, 0.5F))};
    std::vector<ShadowCasterEntry> entries(2);
    for (size_t i = 0; i < 2; ++i)
        entries[i].worldBounds = &boxes[i];
    ShadowCascade cascades[2];
    cascades[0].valid = cascades[1].valid = true;
    cascades[0].nearSplit = 0.3F;
    cascades[0].farSplit = 16.9F;
    cascades[1].nearSplit = 16.9F;
    cascades[1].farSplit = 50.0F;
    // The light shines back toward the camera: what lies nearer than a
    // cascade's near split is downstream of that cascade.
    const Quaternionf back = QuaternionFromEuler(Vector3f(0, 3.14159265F, 0));
    const Vector3f forward = RotateVectorByQuat(back, Vector3f(0, 0, 1));
    // Checks that half a turn really gives -z; with the opposite direction the expected masks
    // would not follow.
    ASSERT_LT(forward.z, -0.99F);
    s_ShadowProjection = 0;
    CullCasterCascades(entries, cascades, 2, back, forward, data);
    // Bit k stands for cascade k. The light meets z = 30 before z = 5, so the near box is already
    // past the second cascade's near split at 16.9 and cannot shadow that slice; only bit 0
    // remains.
    EXPECT_EQ(entries[0].cascadeMask, 1) << "in the first cascade only";
    // Binary 11: the box lies inside the second cascade, and the light passes it on the way to the
    // first.
    EXPECT_EQ(entries[1].cascadeMask, 3) << "upstream of the first cascade, so it shadows both";
}
} // namespace
