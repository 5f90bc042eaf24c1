// Halos, projectors and lens flares on the recording device: the halo
// manager's handles and strip, the projector's limits, queue and matrices
// and what it redraws, the flare manager's slots, fades and quads.
#include <gtest/gtest.h>
#include <climits>
#include <cmath>
#include <cstring>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/TestSupport/ClassObjectsCleanup.h"
#include "Runtime/BaseObject/TestSupport/ObjectRoundTrip.h"
#include "Runtime/Camera/EffectShaders.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/FlareLayer.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/Halo.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/Tests/CameraTargetTestSupport.h"
#include "Runtime/Core/Shaders.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/FieldRenameTable.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// Vertex layout the halo and flare writers are read back with: 12 bytes of position, 4 of packed
// colour and 8 of texture coordinates, 24 in all. ChunkVertices copies raw bytes into it, so a
// changed or reordered field would misread every vertex. The 24 in the reserved-bytes check of the
// strip test is this size.
struct EffectsVertex
{
    float x, y, z;
    uint32_t color;
    float u, v;
};

// Frame time the render environment reports. It has static storage because the lambda installed in
// SetUp captures nothing; a test may assign it at any time and the next call sees the new value.
float s_EffectsDeltaTime = 1.0F / 30.0F;

// A component-free renderer on a layer that logs "<name>:<subset>" per draw.
class EffectsLogRenderer : public BaseRenderer
{
public:
    // The log is kept by reference and shared by several renderers, which is how their draws
    // appear in one common order. It must outlive the renderer.
    EffectsLogRenderer(std::vector<std::string>& log, const char* name, int layer)
        : BaseRenderer(kRendererDefault), m_Log(log), m_Name(name), m_Layer(layer)
    {
    }
    int GetLayer() const override { return m_Layer; }
    int GetMaterialCount() const override { return static_cast<int>(materials.size()); }
    // Unchecked index: callers have to stay below GetMaterialCount.
    PPtr<Material> GetMaterial(int index) const override { return materials[static_cast<size_t>(index)]; }
    void Render(int subsetIndex, const ChannelAssigns&) override { m_Log.push_back(m_Name + ":" + std::to_string(subsetIndex)); }
    // Counts the calls only, so a test can tell that a renderer marked dirty was refreshed, and
    // how often.
    void RefreshTransformAndBounds() override { ++refreshes; }

    std::vector<PPtr<Material>> materials;
    int refreshes = 0;

private:
    std::vector<std::string>& m_Log;
    std::string m_Name;
    int m_Layer;
};

// Answers a hit for every ray that reaches `blockAt` along its way.
class EffectsBlockingRaycast : public IRaycast
{
public:
    // Projects the block point onto the ray. With a unit direction, `along` is the distance to the
    // closest approach and the remainder is the sideways miss, allowed up to 0.5. For a block at
    // (0, 0, 500), an origin at zero and direction +z, `along` is 500 and the miss is 0, so a ray
    // of length 10000 hits and one of length 400 does not.
    bool IntersectRay(const Vector3f& origin, const Vector3f& direction, uint32_t layerMask, IntersectionHit& hit,
                      float distance) override
    {
        // Recorded before the hit test, so length and mask can be checked for rays that miss as
        // well.
        ++rays;
        lastLength = distance;
        lastMask = layerMask;
        const Vector3f toBlock = blockAt - origin;
        const float along = Dot(toBlock, direction);
        if (!blocking || along < 0.0F || along > distance || Magnitude(toBlock - direction * along) > 0.5F)
            return false;
        hit.point = blockAt;
        return true;
    }
    // Segment batches report no hits; only IntersectRay can block here.
    int32_t IntersectSegments(std::span<const RaycastSegment>, std::span<SegmentHit>, uint32_t, bool) override { return 0; }

    // Switch for turning the same obstacle off between two updates without moving it.
    bool blocking = true;
    Vector3f blockAt = Vector3f(0, 0, 0);
    int rays = 0;
    float lastLength = 0.0F;
    uint32_t lastMask = 0;
};

// Fixture with a live halo manager in its context slot, an emptied flare manager and a
// controllable frame time. Tests build objects through the helpers below and then inspect either
// the managers' entries or the last vertex chunk left on the recording device.
class LightEffectsTest : public CameraTargetTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        CameraTargetTest::RegisterExtraClassCallbacks();
        Halo::RegisterClassCallbacks();
        HaloManager::RegisterClassCallbacks();
        Projector::RegisterClassCallbacks();
        Flare::RegisterClassCallbacks();
        LensFlare::RegisterClassCallbacks();
        FlareLayer::RegisterClassCallbacks();
        Texture2D::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        // The base fixture comes first, then the manager slots, since the halo manager can only be
        // put in its slot after that. It is awakened once it is reachable through the context.
        CameraTargetTest::SetUp();
        InitManagerSlots();
        m_Halos = &Make<HaloManager>();
        SetManagerInContext(kHaloManagerSlot, m_Halos);
        m_Halos->AwakeAfterLoad(kAwakeFromCode);
        // The flare manager is reached through a static Get, so slots and cameras from an earlier
        // test would survive without a reset. Tests rely on this when they expect the first slot
        // to be 0.
        FlareManager::Get().Reset();
        RenderEnvironment environment;
        environment.frameDeltaTime = [] { return s_EffectsDeltaTime; };
        SetRenderEnvironment(environment);
        s_EffectsDeltaTime = 1.0F / 30.0F;
    }
    void TearDown() override
    {
        // A test may have installed a raycast that lived on its own stack. That object is gone by
        // now, so the pointer is dropped before anything else runs.
        IRaycast::Set(nullptr);
        FlareManager::Get().Reset();
        // The objects go while the halo manager is still in its slot, because a halo component
        // gives its handle back to that manager when it is disabled. Only then is the slot emptied
        // and the manager destroyed.
        DeleteMadeObjects();
        SetManagerInContext(kHaloManagerSlot, nullptr);
        DestroyObjectImmediate(m_Halos);
        // Flares and textures are standalone objects, not components of a game object, so they are
        // removed by class.
        TestSupport::DestroyAllObjectsOfClasses({Flare::kClassID, Texture2D::kClassID});
        CameraTargetTest::TearDown();
    }
    // A flare over an 8 x 8 texture, drawn with the built-in flare shader, without fog.
    Flare& MakeFlareWithTexture()
    {
        AddBuiltinShader("Internal-Flare.shader", kInternalFlareShaderText);
        Texture2D& texture = Make<Texture2D>();
        EXPECT_TRUE(texture.InitTexture(8, 8, RGBA32, 0, 1));
        Flare& flare = Make<Flare>();
        // The defaults supply a single element, which is why the component test later finds
        // exactly one quad.
        flare.ResetToDefaults();
        flare.SetTexture(&texture);
        flare.SetUseFog(false);
        return flare;
    }
    // An active white lens flare of `flare` on an object at `position`.
    LensFlare& MakeLensFlareAt(Flare& flare, const Vector3f& position)
    {
        // The object starts inactive and is activated last, so flare and colour are already set
        // when the component first claims and fills its slot.
        GameObject& source = MakeObject("Source", position);
        LensFlare& lensFlare = AddComponent<LensFlare>(source);
        lensFlare.SetFlare(&flare);
        lensFlare.SetColor(ColorRGBA(1, 1, 1, 1));
        source.Activate();
        return lensFlare;
    }
    NullDynamicVBO& Chunks() { return m_Device->GetNullDynamicVBO(); }
    // Returns a copy of the most recent chunk, so later draws do not alter what a test holds. It
    // is only meaningful after a halo or flare draw, whose vertices have the EffectsVertex layout.
    std::vector<EffectsVertex> ChunkVertices()
    {
        // An empty chunk yields an empty vector and skips the copy, as data() of an empty vector
        // may be null.
        std::vector<EffectsVertex> out(Chunks().GetChunkVertexCount());
        if (!out.empty())
            std::memcpy(out.data(), Chunks().GetChunkVertices(), out.size() * sizeof(EffectsVertex));
        return out;
    }
    // Creates the object inactive, so a test can add and configure components before calling
    // Activate. It is also noted in m_Made for teardown.
    GameObject& MakeObject(const char* name, const Vector3f& position, int layer = 0)
    {
        GameObject& gameObject = MakeGameObject(name, false);
        gameObject.SetLayer(layer);
        TransformOf(gameObject).SetLocalPosition(position);
        m_Made.push_back(&gameObject);
        return gameObject;
    }
    // A running total, not a per-frame figure: tests take it before a draw and compare the
    // difference.
    int DrawCalls() { return m_Device->GetStats().drawCalls; }

    HaloManager* m_Halos = nullptr;
};

// ---------------------------------------------------------------------------
// Halos

TEST_F(LightEffectsTest, HaloHandlesGrowFromTheLastEntryAndComeBackAfterTheLastIsDeleted)
{
    // The next handle is the last entry's handle plus one, or 1 when there are none. After 1, 2,
    // 3, deleting 3 leaves 2 at the end, so 3 comes back. Deleting 1 leaves 2 and 3, so the next
    // is 4 and the freed 1 is not reused.
    EXPECT_EQ(m_Halos->AddHalo(), 1);
    EXPECT_EQ(m_Halos->AddHalo(), 2);
    EXPECT_EQ(m_Halos->AddHalo(), 3);
    m_Halos->DeleteHalo(3);
    EXPECT_EQ(m_Halos->AddHalo(), 3) << "the deleted last handle is handed out again";
    m_Halos->DeleteHalo(1);
    ASSERT_EQ(m_Halos->GetEntries().size(), 2u);
    EXPECT_EQ(m_Halos->GetEntries()[0].handle, 2) << "deleting keeps the order of the others";
    EXPECT_EQ(m_Halos->GetEntries()[1].handle, 3);
    EXPECT_EQ(m_Halos->AddHalo(), 4);
    // Handle 99 was not given out. Both the update and the deletion have to ignore it, leaving
    // entries 2, 3 and 4 as they were.
    m_Halos->UpdateHalo(99, PackedColorRGBA(1, 2, 3, 4), 1, Vector3f(1, 1, 1), 2.0F);
    m_Halos->DeleteHalo(99);
    EXPECT_EQ(m_Halos->GetEntries().size(), 3u) << "an unknown handle changes nothing";
    // Index 2 holds handle 4, which was added but not updated, so it still shows the starting
    // values: opaque black, size 1, layer 0.
    const HaloEntry& fresh = m_Halos->GetEntries()[2];
    EXPECT_EQ(fresh.color, PackedColorRGBA(0, 0, 0, 255));
    EXPECT_EQ(fresh.size, 1.0F);
    EXPECT_EQ(fresh.layerBit, 1u);
}

// Follows one halo component from its defaults through activation, a move and disabling, watching
// the manager entry it owns, then checks the order and type of its serialized fields.
TEST_F(LightEffectsTest, HaloComponentDefaultsSerializedFormAndManagerEntry)
{
    GameObject& gameObject = MakeObject("Glow", Vector3f(1, 2, 3), 4);
    Halo& halo = AddComponent<Halo>(gameObject);
    EXPECT_EQ(halo.GetColor(), PackedColorRGBA(128, 128, 128, 255));
    EXPECT_EQ(halo.GetSize(), 5.0F);
    gameObject.Activate();
    // Zero means that no handle is held. Handles start at 1, so the two cannot be confused.
    ASSERT_NE(halo.GetHandle(), 0);
    ASSERT_EQ(m_Halos->GetEntries().size(), 1u);
    const HaloEntry& entry = m_Halos->GetEntries()[0];
    EXPECT_EQ(entry.position, Vector3f(1, 2, 3));
    // The entry stores a bit, not a layer number: layer 4 becomes 16.
    EXPECT_EQ(entry.layerBit, 1u << 4);
    EXPECT_EQ(entry.size, 5.0F);
    // Nothing but the transform is touched here. The component has to notice the change itself and
    // update its entry.
    TransformOf(gameObject).SetLocalPosition(Vector3f(4, 5, 6));
    EXPECT_EQ(m_Halos->GetEntries()[0].position, Vector3f(4, 5, 6)) << "a move is pushed again";
    halo.SetEnabled(false);
    // Disabling gives the handle back and also forgets it; a kept handle could later name some
    // other halo, since the last one is handed out again.
    EXPECT_EQ(halo.GetHandle(), 0);
    EXPECT_TRUE(m_Halos->GetEntries().empty());

    // The halo's own fields come after those of its base classes, so only the last two children
    // are compared. Their order is part of the serialized layout.
    const TypeTree tree = BuildObjectTree(halo, 0);
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
        names.push_back(std::string(child.m_Name.c_str()));
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[names.size() - 2], "m_Color");
    EXPECT_EQ(names.back(), "m_Size");
    // The children are walked with an iterator to the last but one, which the check above
    // guarantees to exist. The colour is stored as a single packed value named rgba, not as four
    // separate channels.
    const TypeTree& color = *std::next(tree.m_Children.begin(), static_cast<std::ptrdiff_t>(names.size() - 2));
    EXPECT_EQ(color.m_Type, "ColorRGBA");
    ASSERT_EQ(color.m_Children.size(), 1u);
    EXPECT_EQ(color.m_Children.front().m_Name, "rgba");
}

// Calls the vertex writer directly with one halo at a time, so distance, fade and vertex positions
// can be checked without a camera or a draw.
TEST_F(LightEffectsTest, HaloStripSkipsNearHalosFadesWithinTwoSizesAndKeepsFullColourBeyond)
{
    // The camera at the origin looks along +z: view z = -world z.
    Matrix4x4f view = Matrix4x4f::Identity();
    view.Get(2, 2) = -1.0F;
    struct Case
    {
        float distance;
        int written;
        // Expected red and alpha, from 200 scaled by f / 256. At distance 1.5, z is -1.5 and f =
        // floor(382.5 - 255 + 0.5) + 1 = 129, giving 25800 >> 8 = 100. At distance 2, f is 256 and
        // the colour stays 200. At 0.5, f is negative and the halo is skipped; at 10, f is held at
        // 256.
        int channel;
    };
    // f = floor(-255 z / s - 255 + 0.5) + 1 for size 1.
    const Case cases[] = {{0.5F, 0, 0}, {-3.0F, 0, 0}, {1.5F, 1, (200 * 129) >> 8}, {1.0F + 1.0F / 255.0F, 1, (200 * 2) >> 8},
                          {2.0F, 1, 200}, {10.0F, 1, 200}};
    for (const Case& c : cases)
    {
        HaloEntry entry;
        entry.position = Vector3f(0.25F, -0.5F, c.distance);
        entry.color = PackedColorRGBA(200, 200, 200, 200);
        entry.size = 1.0F;
        // Room for one halo, 21 vertices with indices 0 to 20, so out[20] below is the last one.
        std::vector<EffectsVertex> out(HaloManager::kVerticesPerHalo);
        const int written = HaloManager::WriteHaloVertices(&entry, 1, view, ~0U, reinterpret_cast<uint8_t*>(out.data()));
        EXPECT_EQ(written, c.written) << c.distance;
        if (written == 0)
            continue;
        // First and last vertex are both checked, and both a colour channel and alpha: the fade
        // applies to all of them and over the whole halo.
        EXPECT_EQ(PackedColorRGBA::FromUInt32(out[0].color).r, c.channel) << c.distance;
        EXPECT_EQ(PackedColorRGBA::FromUInt32(out[20].color).a, c.channel) << c.distance;
        // C, C, L, C, LB ...: the centre pulled towards the camera, the ring at the halo's depth.
        EXPECT_FLOAT_EQ(out[0].z, -c.distance + 0.333F);
        // With the centre at x 0.25, y -0.5 and size 1, the left point L lies one size to the left
        // at -0.75, and the lower left corner one size down at -1.5.
        EXPECT_FLOAT_EQ(out[2].x, 0.25F - 1.0F);
        EXPECT_FLOAT_EQ(out[2].y, -0.5F);
        EXPECT_FLOAT_EQ(out[4].y, -1.5F);
        EXPECT_FLOAT_EQ(out[2].z, -c.distance);
        EXPECT_EQ(out[12].u, 1.0F);
        EXPECT_EQ(out[12].v, 1.0F);
        EXPECT_EQ(out[18].x, out[2].x) << "the ring closes on L";
    }
    HaloEntry hidden;
    hidden.position = Vector3f(0, 0, 5);
    // This halo is at distance 5, far enough for full colour, so the layer mask is the only thing
    // that can remove it. Bit 3 is the one bit missing from the mask passed below.
    hidden.layerBit = 1U << 3;
    std::vector<EffectsVertex> out(HaloManager::kVerticesPerHalo);
    EXPECT_EQ(HaloManager::WriteHaloVertices(&hidden, 1, view, ~(1U << 3), reinterpret_cast<uint8_t*>(out.data())), 0)
        << "a layer the camera does not draw";
}

TEST_F(LightEffectsTest, HaloManagerDrawsAtQueue3000InOneStripOfAtMost3120Halos)
{
    AddBuiltinShader("Internal-Halo.shader", kInternalHaloShaderText);
    // The fixture's setup alone puts the manager into the camera registry; no halo needs to exist
    // for that.
    const auto& renderables = GetCameraRegistry().GetRenderables();
    ASSERT_EQ(renderables.count(3000), 1u);
    EXPECT_EQ(renderables.find(3000)->second, static_cast<Renderable*>(m_Halos));

    // Ten units in front of the halos at the origin, so with size 1 they are well past the fading
    // range and none is dropped for being near.
    Camera& camera = MakeCamera("Main", 0.0F, Vector3f(0, 0, -10));
    camera.SetCullingMask(~(1U << 5));
    // Goes 80 past the limit. Only the first halo sits on layer 5, which the camera's mask leaves
    // out.
    for (int i = 0; i < 3200; ++i)
    {
        const int handle = m_Halos->AddHalo();
        m_Halos->UpdateHalo(handle, PackedColorRGBA(10, 20, 30, 40), i == 0 ? 1U << 5 : 1U, Vector3f(0, 0, 0), 1.0F);
    }
    CameraCullOutput output;
    const int before = DrawCalls();
    m_Halos->DrawAtQueue(3000, camera, &output);
    EXPECT_EQ(DrawCalls(), before + 1) << "one draw for every halo";
    EXPECT_EQ(Chunks().GetChunkTopology(), kDynamicVBOTriangleStripNoIndices);
    // Space is reserved for 21 x 3120 = 65520 vertices before the layers are looked at; one more
    // halo would take the strip beyond 65536.
    EXPECT_EQ(Chunks().GetReservedVertexBytes(), 21u * 3120u * 24u) << "room for the first 3120";
    // The hidden halo still uses up one of the 3120 places: 3119 are written, and number 3121 does
    // not move up to fill the gap.
    EXPECT_EQ(Chunks().GetChunkVertexCount(), 21u * 3119u) << "the first halo's layer is not drawn";
    EXPECT_EQ(ChunkVertices()[0].z, -10.0F + 0.333F) << "view space: the view matrix is the identity";

    // The same cull output is used again with a replacement shader set, so that shader is the only
    // difference between the two draws.
    output.replacementShader = &MakeShader("Shader \"R\" { SubShader { Pass { } } }");
    const int beforeReplaced = DrawCalls();
    m_Halos->DrawAtQueue(3000, camera, &output);
    EXPECT_EQ(DrawCalls(), beforeReplaced) << "no halos under a replacement shader";
}

// Comparisons with NaN are false, so a near-distance test alone cannot be relied on to reject such
// a halo. Its vertices would then stand in the same strip as its neighbours'.
TEST_F(LightEffectsTest, HaloOfNaNSizeOrPlaceIsLeftOutOfTheStrip)
{
    AddBuiltinShader("Internal-Halo.shader", kInternalHaloShaderText);
    Camera& camera = MakeCamera("Main", 0.0F, Vector3f(0, 0, -10));
    const float nan = std::nanf("");
    struct Case
    {
        Vector3f position;
        float size;
    };
    // Between two sound halos, so a damaged one would sit inside the strip.
    const Case cases[] = {{Vector3f(0, 0, 0), 1.0F}, {Vector3f(0, 0, 0), nan}, {Vector3f(0, nan, 0), 1.0F},
                          {Vector3f(0, 0, nan), 1.0F}, {Vector3f(1, 0, 0), 1.0F}};
    // The five cases become five entries in order; the three in the middle carry a NaN in the
    // size, in y or in z.
    for (const Case& c : cases)
        m_Halos->UpdateHalo(m_Halos->AddHalo(), PackedColorRGBA(10, 20, 30, 40), 1U, c.position, c.size);
    CameraCullOutput output;
    m_Halos->DrawAtQueue(3000, camera, &output);
    ASSERT_EQ(Chunks().GetChunkVertexCount(), 21u * 2u) << "only the two sound halos";
    const std::vector<EffectsVertex> vertices = ChunkVertices();
    for (size_t i = 0; i < vertices.size(); ++i)
    {
        EXPECT_TRUE(std::isfinite(vertices[i].x) && std::isfinite(vertices[i].y) && std::isfinite(vertices[i].z)) << i;
    }
    // Vertex 21 is the first one after the 21 of halo 0, and its centre x of 1 belongs to the
    // fifth case. The three damaged halos therefore leave no gap in the strip.
    EXPECT_FLOAT_EQ(vertices[21].x, 1.0F) << "the second sound halo follows the first";
}

// Lights reach the two managers through a table of functions. Each function is called here as a
// light would call it, and the result is looked up in the real manager.
TEST_F(LightEffectsTest, LightsKeepTheirHalosAndFlaresInTheInstalledManagers)
{
    InstallLightEffectManagers();
    const LightEffectManagers& managers = GetLightEffectManagers();
    ASSERT_NE(managers.addHalo, nullptr);
    const int handle = managers.addHalo();
    EXPECT_EQ(handle, 1);
    LightHaloEntry halo;
    // Only red and alpha are set; green and blue keep their initial zero, as the packed colour
    // below shows.
    halo.color[0] = 9;
    halo.color[3] = 255;
    halo.layerMask = 4;
    halo.position = Vector3f(1, 2, 3);
    halo.size = 7.0F;
    managers.updateHalo(handle, halo);
    ASSERT_EQ(m_Halos->GetEntries().size(), 1u);
    EXPECT_EQ(m_Halos->GetEntries()[0].color, PackedColorRGBA(9, 0, 0, 255));
    EXPECT_EQ(m_Halos->GetEntries()[0].size, 7.0F);
    managers.deleteHalo(handle);
    EXPECT_TRUE(m_Halos->GetEntries().empty());

    const int slot = managers.addFlare();
    LightFlareEntry flare;
    flare.directional = true;
    flare.position = Vector3f(0, 0, 1);
    flare.ignoreLayers = 6;
    flare.fadeSpeed = 2.0F;
    managers.updateFlare(slot, flare);
    ASSERT_EQ(FlareManager::Get().GetSlots().size(), 1u);
    EXPECT_TRUE(FlareManager::Get().GetSlots()[0].directional);
    EXPECT_EQ(FlareManager::Get().GetSlots()[0].fadeSpeed, 2.0F);
    managers.deleteFlare(slot);
    // A deleted flare keeps its place in the slot list and is only marked unused, unlike a halo,
    // whose entry is removed. Slot numbers held by other flares thus stay valid.
    EXPECT_FALSE(FlareManager::Get().GetSlots()[0].used);
    // Puts an empty table back, since the installed one is global and would otherwise stay in
    // force for later tests.
    SetLightEffectManagers(LightEffectManagers());
}

// ---------------------------------------------------------------------------
// Projectors

TEST_F(LightEffectsTest, ProjectorLimitsItsPlanesAndSizes)
{
    struct Case
    {
        bool orthographic;
        float near, far, fov;
        // The values expected once CheckConsistency has run.
        float wantNear, wantFar, wantFov;
    };
    // An orthographic far plane keeps at least 0.01 from the near plane on whichever side it lies:
    // 5 and 5 give 5.01, 5 and 4.995 give 4.99, and a negative near plane is allowed. In
    // perspective, near is at least 0.01 and far at least near + 0.01, so 2 and 1 give 2.01. A
    // tiny angle grows to 1e-8 but keeps its sign.
    const Case cases[] = {
        {true, 5.0F, 5.0F, 60.0F, 5.0F, 5.01F, 60.0F},
        {true, 5.0F, 4.995F, 60.0F, 5.0F, 4.99F, 60.0F},
        {true, -1.0F, 3.0F, 60.0F, -1.0F, 3.0F, 60.0F},
        {false, 0.0F, 100.0F, 60.0F, 0.01F, 100.0F, 60.0F},
        {false, 2.0F, 1.0F, 60.0F, 2.0F, 2.01F, 60.0F},
        {false, 1.0F, 10.0F, 0.0F, 1.0F, 10.0F, 1e-8F},
        {false, 1.0F, 10.0F, -1e-9F, 1.0F, 10.0F, -1e-8F},
    };
    GameObject& gameObject = MakeObject("P", Vector3f(0, 0, 0));
    Projector& projector = AddComponent<Projector>(gameObject);
    for (const Case& c : cases)
    {
        // One projector serves all the cases, so every field is written again each time and
        // nothing carries over from the case before.
        projector.SetOrthographic(c.orthographic);
        projector.SetNearClipPlane(c.near);
        projector.SetFarClipPlane(c.far);
        projector.SetFieldOfView(c.fov);
        projector.SetOrthographicSize(0.0F);
        projector.CheckConsistency();
        EXPECT_FLOAT_EQ(projector.GetNearClipPlane(), c.wantNear) << c.near << " " << c.far;
        EXPECT_FLOAT_EQ(projector.GetFarClipPlane(), c.wantFar) << c.near << " " << c.far;
        EXPECT_FLOAT_EQ(projector.GetFieldOfView(), c.wantFov);
        EXPECT_FLOAT_EQ(projector.GetOrthographicSize(), 1e-8F);
    }
}

TEST_F(LightEffectsTest, ProjectorRegistersAtItsMaterialsQueueAndReadsItsOlderFieldNames)
{
    // A shader without a queue tag still puts the projector at 2501, the same place it takes with
    // no material at all. Only the transparent one moves it, to 3000.
    Material* geometry = Material::CreateWithShader(&MakeShader("Shader \"G\" { SubShader { Pass { } } }"), 0);
    Material* transparent = Material::CreateWithShader(
        &MakeShader("Shader \"T\" { SubShader { Tags { \"Queue\" = \"Transparent\" } Pass { } } }"), 0);
    struct Case
    {
        Material* material;
        int queue;
    };
    for (const Case& c : {Case{geometry, 2501}, Case{transparent, 3000}, Case{nullptr, 2501}})
    {
        GameObject& gameObject = MakeObject("P", Vector3f(0, 0, 0));
        Projector& projector = AddComponent<Projector>(gameObject);
        // The material is set before activation, as it decides the queue the projector registers
        // at.
        projector.SetMaterial(c.material);
        gameObject.Activate();
        const auto& renderables = GetCameraRegistry().GetRenderables();
        bool found = false;
        // Several renderables can share a queue, and the halo manager already sits at 3000, so the
        // whole range with this key is searched instead of its first entry.
        for (auto it = renderables.lower_bound(c.queue); it != renderables.end() && it->first == c.queue; ++it)
            found = found || it->second == static_cast<Renderable*>(&projector);
        EXPECT_TRUE(found) << c.queue;
        projector.SetEnabled(false);
        // Every queue is searched, not just the expected one, so a registration left under some
        // other key would show up too.
        for (const auto& [queue, renderable] : renderables)
            EXPECT_NE(renderable, static_cast<Renderable*>(&projector)) << "a disabled projector leaves";
    }
    // The older spellings differ only in the letter case of some characters, yet data saved under
    // them loads only while these entries are in the rename table.
    const FieldRenameTable::OldNameSet* orthographic = GetFieldRenameTable()->FindOldNames("Projector", "m_Orthographic");
    ASSERT_NE(orthographic, nullptr);
    EXPECT_EQ(orthographic->count("m_IsOrthoGraphic"), 1u);
    const FieldRenameTable::OldNameSet* size = GetFieldRenameTable()->FindOldNames("Projector", "m_OrthographicSize");
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->count("m_OrthoGraphicSize"), 1u);
}

TEST_F(LightEffectsTest, ProjectorDistanceAndClipMatricesMeasureDepthAlongItsAxis)
{
    GameObject& gameObject = MakeObject("P", Vector3f(1, 2, 3));
    Projector& projector = AddComponent<Projector>(gameObject);
    // The point tested lies 6 in front of the projector. Distance is measured from the projector
    // itself, 6 / 10 = 0.6, while clip runs from near to far, (6 - 2) / (10 - 2) = 0.5.
    projector.SetNearClipPlane(2.0F);
    projector.SetFarClipPlane(10.0F);
    ProjectorMatrices matrices;
    projector.ComputeMatrices(nullptr, matrices);
    const Vector3f onAxis(1, 2, 3 + 6);
    EXPECT_NEAR(matrices.distance.MultiplyPoint3(onAxis).x, 0.6F, 1e-5F);
    EXPECT_NEAR(matrices.clip.MultiplyPoint3(onAxis).x, 0.5F, 1e-5F);
    // The axis lands in the middle of the projected picture.
    Vector3f projected;
    // The result is in texture space from 0 to 1, so the axis lands on 0.5 and not on 0. The call
    // reports failure for a point it cannot project, hence the assertion before the values are
    // read.
    ASSERT_TRUE(matrices.projector.PerspectiveMultiplyPoint3(onAxis, projected));
    EXPECT_NEAR(projected.x, 0.5F, 1e-5F);
    EXPECT_NEAR(projected.y, 0.5F, 1e-5F);
}

TEST_F(LightEffectsTest, ProjectorRedrawsRenderersInItsFrustumExceptIgnoredLayersAndTaggedSlots)
{
    // Two passes, so each accepted material slot has to turn up twice in the log. The transparent
    // tag sets the queue of 3000 used in the draws below.
    const char kTwoPasses[] = "Shader \"Proj\" { SubShader { Tags { \"Queue\" = \"Transparent\" } Pass { } Pass { } } }";
    Material* projected = Material::CreateWithShader(&MakeShader(kTwoPasses), 0);
    Material* plain = Material::CreateWithShader(&MakeShader("Shader \"Plain\" { SubShader { Pass { } } }"), 0);
    Material* ignoring = Material::CreateWithShader(
        &MakeShader("Shader \"Ign\" { SubShader { Tags { \"IgnoreProjector\" = \"True\" } Pass { } } }"), 0);
    GameObject& gameObject = MakeObject("P", Vector3f(0, 0, 0));
    Projector& projector = AddComponent<Projector>(gameObject);
    projector.SetMaterial(projected);
    // Layer 2 is the layer of the renderer named "layer", which otherwise stands in the same spot
    // as "in" and would be drawn.
    projector.SetIgnoreLayers(1U << 2);
    gameObject.Activate();
    Camera& camera = MakeCamera("Main");
    GetCameraRegistry().SetCurrentCamera(&camera);

    std::vector<std::string> log;
    EffectsLogRenderer inside(log, "in", 0), ignoredLayer(log, "layer", 2), outside(log, "out", 0);
    // The ignoring material sits between two plain ones, so the log proves that one slot is
    // skipped without ending the loop or shifting the indices.
    inside.materials = {PPtr<Material>(plain), PPtr<Material>(ignoring), PPtr<Material>(plain)};
    ignoredLayer.materials = {PPtr<Material>(plain)};
    outside.materials = {PPtr<Material>(plain)};
    inside.SetTransformDirty();
    CameraCullOutput output;
    // Visible nodes are filled in by hand instead of by culling. The boxes at z 5 are in front of
    // the projector at the origin and the one at -5 is behind it.
    for (auto [renderer, z] : {std::pair<EffectsLogRenderer*, float>{&inside, 5.0F}, {&ignoredLayer, 5.0F}, {&outside, -5.0F}})
    {
        VisibleNode node;
        node.renderer = renderer;
        node.transform.worldAABB = AABB(Vector3f(0, 0, z), Vector3f(0.5F, 0.5F, 0.5F));
        output.visibleNodes.push_back(node);
    }
    int projectorIndex = -1;
    ASSERT_TRUE(FindBuiltinMatrixParam("_Projector", &projectorIndex));
    // Starts from identity, so any other value afterwards must have been written by the draw.
    m_Device->GetBuiltinParamValues().GetMatrix(projectorIndex) = Matrix4x4f::Identity();
    projector.DrawAtQueue(3000, camera, &output);
    // Two passes, each over the slots that do not ignore projectors.
    EXPECT_EQ(log, (std::vector<std::string>{"in:0", "in:2", "in:0", "in:2"}));
    // One refresh although the renderer is drawn four times.
    EXPECT_EQ(inside.refreshes, 1) << "a dirty renderer is refreshed first";
    EXPECT_FALSE(m_Device->GetBuiltinParamValues().GetMatrix(projectorIndex).IsIdentity()) << "_Projector set";

    log.clear();
    output.replacementShader = &MakeShader("Shader \"R\" { SubShader { Pass { } } }");
    projector.DrawAtQueue(3000, camera, &output);
    EXPECT_TRUE(log.empty()) << "nothing under a replacement shader";
    // Each condition is undone before the next is tried, so only one reason for drawing nothing is
    // present at a time.
    output.replacementShader = nullptr;
    // Removes bit 0, the layer MakeObject gives the projector's object by default.
    camera.SetCullingMask(~1U);
    projector.DrawAtQueue(3000, camera, &output);
    EXPECT_TRUE(log.empty()) << "the projector's layer is not one the camera draws";
    projector.SetMaterial(nullptr);
    camera.SetCullingMask(~0U);
    // The queue changes to 2501 along with the material, because that is where a projector without
    // one belongs.
    projector.DrawAtQueue(2501, camera, &output);
    EXPECT_TRUE(log.empty()) << "no material, nothing drawn";
}

// Puts a NaN into one field at a time and expects two things: one logged error naming that field,
// and a draw that leaves both the log and the projector matrix untouched.
TEST_F(LightEffectsTest, ProjectorWithANaNPlaneSizeOrAngleDrawsNothing)
{
    Material* projected = Material::CreateWithShader(&MakeShader("Shader \"Proj\" { SubShader { Pass { } } }"), 0);
    Material* plain = Material::CreateWithShader(&MakeShader("Shader \"Plain\" { SubShader { Pass { } } }"), 0);
    Camera& camera = MakeCamera("Main");
    GetCameraRegistry().SetCurrentCamera(&camera);
    std::vector<std::string> log;
    EffectsLogRenderer inFront(log, "front", 0), behind(log, "behind", 0);
    inFront.materials = {PPtr<Material>(plain)};
    behind.materials = {PPtr<Material>(plain)};
    CameraCullOutput output;
    for (auto [renderer, z] : {std::pair<EffectsLogRenderer*, float>{&inFront, 5.0F}, {&behind, -5.0F}})
    {
        VisibleNode node;
        node.renderer = renderer;
        node.transform.worldAABB = AABB(Vector3f(0, 0, z), Vector3f(0.5F, 0.5F, 0.5F));
        output.visibleNodes.push_back(node);
    }
    const float nan = std::nanf("");
    struct Case
    {
        // Label for failure messages. Null marks the first case, the sound projector, which proves
        // that the same scene does draw something when the numbers are good.
        const char* what;
        bool orthographic;
        float near, far, fov, aspect, size;
        const char* field; // named in the error
    };
    const Case cases[] = {
        {nullptr, false, 0.1F, 100.0F, 60.0F, 1.0F, 10.0F, nullptr},
        {"near", false, nan, 100.0F, 60.0F, 1.0F, 10.0F, "m_NearClipPlane"},
        {"far", false, 0.1F, nan, 60.0F, 1.0F, 10.0F, "m_FarClipPlane"},
        {"field of view", false, 0.1F, 100.0F, nan, 1.0F, 10.0F, "m_FieldOfView"},
        {"aspect", false, 0.1F, 100.0F, 60.0F, nan, 10.0F, "m_AspectRatio"},
        {"orthographic near", true, nan, 100.0F, 60.0F, 1.0F, 10.0F, "m_NearClipPlane"},
        {"orthographic size", true, 0.1F, 100.0F, 60.0F, 1.0F, nan, "m_OrthographicSize"},
    };
    int projectorIndex = -1;
    ASSERT_TRUE(FindBuiltinMatrixParam("_Projector", &projectorIndex));
    for (const Case& c : cases)
    {
        // A new projector per case, so a NaN from one case cannot linger in the next. It is never
        // activated; DrawAtQueue is called on it directly.
        GameObject& gameObject = MakeObject("P", Vector3f(0, 0, 0));
        Projector& projector = AddComponent<Projector>(gameObject);
        projector.SetMaterial(projected);
        projector.SetOrthographic(c.orthographic);
        projector.SetNearClipPlane(c.near);
        projector.SetFarClipPlane(c.far);
        projector.SetFieldOfView(c.fov);
        projector.SetAspectRatio(c.aspect);
        projector.SetOrthographicSize(c.size);
        {
            // The capture covers CheckConsistency alone and ends before the draw. Exactly one
            // entry is expected, so a NaN near plane must not also be reported as a bad far plane.
            TestSupport::LogCapture errors;
            projector.CheckConsistency();
            if (c.field == nullptr)
            {
                EXPECT_TRUE(errors.Entries().empty());
            }
            else
            {
                ASSERT_EQ(errors.Entries().size(), 1u) << c.what;
                EXPECT_EQ(errors.Entries()[0].message,
                          std::string("Projector: ") + c.field + " is not a number; the projector draws nothing");
                EXPECT_EQ(errors.Entries()[0].instanceId, projector.GetInstanceID());
            }
        }
        log.clear();
        // Reset for every case, since the sound first case leaves its own matrix behind and would
        // defeat the identity check at the end.
        m_Device->GetBuiltinParamValues().GetMatrix(projectorIndex) = Matrix4x4f::Identity();
        projector.DrawAtQueue(2501, camera, &output);
        if (c.what == nullptr)
        {
            // The behind renderer has the same material and layer, so its absence shows that the
            // frustum test rejected it.
            EXPECT_EQ(log, std::vector<std::string>{"front:0"}) << "a sound projector reaches what is in front only";
            continue;
        }
        EXPECT_TRUE(log.empty()) << c.what;
        // The matrix is still identity, so the draw gave up before setting any shader parameter.
        EXPECT_TRUE(m_Device->GetBuiltinParamValues().GetMatrix(projectorIndex).IsIdentity()) << c.what;
    }
}

// ---------------------------------------------------------------------------
// Lens flares

TEST_F(LightEffectsTest, FlareSlotsAreReusedAndEveryCameraStartsThemAtZero)
{
    FlareManager& manager = FlareManager::Get();
    Camera& camera = MakeCamera("Main");
    // Added before any flare exists: the camera's brightness list has to grow with each new slot,
    // which the size of 2 below confirms.
    manager.AddCamera(camera);
    EXPECT_EQ(manager.AddFlare(), 0);
    EXPECT_EQ(manager.AddFlare(), 1);
    ASSERT_EQ(manager.GetBrightness(camera)->size(), 2u);
    const FlareEntry& fresh = manager.GetSlots()[1];
    EXPECT_EQ(fresh.layerBit, ~0U);
    EXPECT_EQ(fresh.ignoreLayers, ~0U) << "ignores everything until it is filled";
    EXPECT_EQ(fresh.fadeSpeed, 3.0F);
    // Slot 0 becomes free while slot 1 is in use. The next flare takes 0, and with no gap left the
    // one after is appended as 2.
    manager.DeleteFlare(0);
    EXPECT_EQ(manager.AddFlare(), 0) << "the free slot first";
    EXPECT_EQ(manager.AddFlare(), 2);
    manager.RemoveCamera(camera);
    EXPECT_EQ(manager.GetBrightness(camera), nullptr);
    // Removing a camera that is no longer known has to be harmless.
    manager.RemoveCamera(camera);
}

TEST_F(LightEffectsTest, FlaresFadeInOverAThirdOfASecondAndOutOverTwoThirds)
{
    FlareManager& manager = FlareManager::Get();
    Camera& camera = MakeCamera("Main");
    GetCameraRegistry().SetCurrentCamera(&camera);
    manager.AddCamera(camera);
    const int onScreen = manager.AddFlare();
    // On layer 0, straight ahead and with a fade speed of 3. The flare identifier is 0 because
    // brightness can be followed without any flare to draw.
    manager.UpdateFlare(onScreen, 0, Vector3f(0, 0, 20), false, ColorRGBA(1, 1, 1, 1), 1, 6, 1.0F, 3.0F);
    const int ownIgnored = manager.AddFlare();
    // Its layer bit is 2 and the ignored layers are 6, which contains that bit, so the source is
    // ruled out by its own mask.
    manager.UpdateFlare(ownIgnored, 0, Vector3f(0, 0, 20), false, ColorRGBA(1, 1, 1, 1), 1U << 1, 6, 1.0F, 3.0F);
    const int beyondFar = manager.AddFlare();
    manager.UpdateFlare(beyondFar, 0, Vector3f(0, 0, camera.GetFar()), false, ColorRGBA(1, 1, 1, 1), 1, 6, 1.0F, 3.0F);
    s_EffectsDeltaTime = 1.0F / 30.0F;
    // Each update adds 3 x 1/30 = 0.1, which reaches 1 at the tenth frame and must not go past it.
    for (int frame = 1; frame <= 10; ++frame)
    {
        manager.UpdateBrightness();
        EXPECT_NEAR((*manager.GetBrightness(camera))[0], std::min(frame / 10.0F, 1.0F), 1e-5F) << frame;
    }
    EXPECT_EQ((*manager.GetBrightness(camera))[1], 0.0F) << "a source on its own ignored layer never shows";
    EXPECT_EQ((*manager.GetBrightness(camera))[2], 0.0F) << "a point at the far distance stays dark";
    // Off the side of the screen: out, at half the speed.
    manager.UpdateFlare(onScreen, 0, Vector3f(100, 0, 20), false, ColorRGBA(1, 1, 1, 1), 1, 6, 1.0F, 3.0F);
    // Fading out takes 0.05 per update, from 0.95 after the first frame down to 0 after the
    // twentieth, and no lower.
    for (int frame = 1; frame <= 20; ++frame)
    {
        manager.UpdateBrightness();
        EXPECT_NEAR((*manager.GetBrightness(camera))[0], std::max(1.0F - frame / 20.0F, 0.0F), 1e-5F) << frame;
    }
}

// NaN plus anything is NaN, so a single step with such a speed would spoil the stored brightness
// for good, even after the speed is corrected.
TEST_F(LightEffectsTest, ANaNFadeSpeedLeavesTheBrightnessToFadeOnceTheSpeedIsSound)
{
    FlareManager& manager = FlareManager::Get();
    Camera& camera = MakeCamera("Main");
    GetCameraRegistry().SetCurrentCamera(&camera);
    manager.AddCamera(camera);
    const int slot = manager.AddFlare();
    manager.UpdateFlare(slot, 0, Vector3f(0, 0, 20), false, ColorRGBA(1, 1, 1, 1), 1, 6, 1.0F, std::nanf(""));
    s_EffectsDeltaTime = 1.0F / 30.0F;
    for (int frame = 0; frame < 3; ++frame)
        manager.UpdateBrightness();
    EXPECT_EQ((*manager.GetBrightness(camera))[0], 0.0F);
    // Same slot and source with a good speed. One update of 0.1 from an unharmed 0 gives the value
    // below.
    manager.UpdateFlare(slot, 0, Vector3f(0, 0, 20), false, ColorRGBA(1, 1, 1, 1), 1, 6, 1.0F, 3.0F);
    manager.UpdateBrightness();
    EXPECT_NEAR((*manager.GetBrightness(camera))[0], 0.1F, 1e-5F) << "it fades in once the speed is sound";
}

TEST_F(LightEffectsTest, ARayCastHitHidesTheFlareAndDirectionalRaysRun10000Units)
{
    FlareManager& manager = FlareManager::Get();
    Camera& camera = MakeCamera("Main");
    GetCameraRegistry().SetCurrentCamera(&camera);
    manager.AddCamera(camera);
    EffectsBlockingRaycast raycast;
    // Far beyond the reach of an ordinary short ray but well within 10000, so a hit also proves
    // the length of a directional ray.
    raycast.blockAt = Vector3f(0, 0, 500);
    IRaycast::Set(&raycast);
    const int slot = manager.AddFlare();
    // A light shining along -z: its flare sits towards +z.
    manager.UpdateFlare(slot, 0, Vector3f(0, 0, -1), true, ColorRGBA(1, 1, 1, 1), 1, 6, 1.0F, 3.0F);
    manager.UpdateBrightness();
    EXPECT_EQ((*manager.GetBrightness(camera))[0], 0.0F) << "the collider far along the ray hides it";
    EXPECT_EQ(raycast.lastLength, 10000.0F);
    // The ray looks at every layer except the ignored ones, bits 1 and 2.
    EXPECT_EQ(raycast.lastMask, ~6U);
    // The obstacle vanishes while everything else stays, so the rise in brightness can only come
    // from the missing hit.
    raycast.blocking = false;
    manager.UpdateBrightness();
    EXPECT_GT((*manager.GetBrightness(camera))[0], 0.0F);
}

TEST_F(LightEffectsTest, FlareImagesComeFromTheTextureLayoutsCells)
{
    struct Case
    {
        int layout;
        uint32_t image;
        float ua, va, ub, vb;
    };
    // Layouts 3 and 5 are even grids of 2 x 2 and 4 x 4: in the latter, image 7 is column 3 of row
    // 1, so u starts at 0.75 and v at 0.25. In layout 0, image 0 fills the half with v below 0.5
    // and images 1 to 4 share the rest, which puts image 4 at (0.5, 0.75). Layout 1 mixes cell
    // sizes, down to a quarter by an eighth for image 6.
    const Case cases[] = {
        {3, 3, 0.5F, 0.5F, 1.0F, 1.0F},       {5, 7, 0.75F, 0.25F, 1.0F, 0.5F}, {0, 0, 0.0F, 0.0F, 1.0F, 0.5F},
        {0, 4, 0.5F, 0.75F, 1.0F, 1.0F},      {1, 1, 0.0F, 0.5F, 0.5F, 0.75F}, {1, 2, 0.0F, 0.75F, 0.5F, 1.0F},
        {1, 6, 0.75F, 0.625F, 1.0F, 0.75F},
    };
    for (const Case& c : cases)
    {
        float ua, va, ub, vb;
        Flare::ImageRect(c.layout, c.image, 0.0F, 0.0F, ua, va, ub, vb);
        EXPECT_FLOAT_EQ(ua, c.ua) << c.layout << "/" << c.image;
        EXPECT_FLOAT_EQ(va, c.va) << c.layout << "/" << c.image;
        EXPECT_FLOAT_EQ(ub, c.ub) << c.layout << "/" << c.image;
        EXPECT_FLOAT_EQ(vb, c.vb) << c.layout << "/" << c.image;
    }
    float ua, va, ub, vb;
    // Layout 2 gives image 0 the whole texture, so the rectangle differs from 0 to 1 only by the
    // inset on each side.
    Flare::ImageRect(2, 0, 0.01F, 0.02F, ua, va, ub, vb);
    EXPECT_FLOAT_EQ(ua, 0.01F);
    EXPECT_FLOAT_EQ(vb, 1.0F - 0.02F) << "inset by the half texel";
    // Layouts read from a file may be anything: the cell stays inside the texture.
    for (int layout : {-1, INT_MIN, INT_MAX})
    {
        // No particular cell is demanded for such a layout, only corners in order and between 0
        // and 1. A NaN would fail these comparisons too.
        Flare::ImageRect(layout, 1, 0.0F, 0.0F, ua, va, ub, vb);
        EXPECT_TRUE(0.0F <= ua && ua <= ub && ub <= 1.0F) << layout << ": " << ua << " " << ub;
        EXPECT_TRUE(0.0F <= va && va <= vb && vb <= 1.0F) << layout << ": " << va << " " << vb;
    }
}

TEST_F(LightEffectsTest, FlareElementsLieOnTheLineThroughTheScreenCentre)
{
    Flare& flare = Make<Flare>();
    flare.ResetToDefaults();
    flare.SetUseFog(false);
    flare.GetElements().resize(3);
    // The centre of each quad is (1 - position) times the source. For a source at (2, 1), position
    // 0 lies on it, 1 on the screen's middle and 2 at (-2, -1).
    const float positions[3] = {0.0F, 1.0F, 2.0F};
    for (int i = 0; i < 3; ++i)
    {
        flare.GetElements()[static_cast<size_t>(i)].m_Position = positions[i];
        flare.GetElements()[static_cast<size_t>(i)].m_Zoom = false;
        flare.GetElements()[static_cast<size_t>(i)].m_Size = 10.0F;
    }
    // Three elements of four vertices each.
    std::vector<EffectsVertex> out(12);
    const Vector3f source(2.0F, 1.0F, -5.0F);
    // Brightness and depth both show in the result. The colour (1, 0.5, 0, 1) times 0.5 gives 0.5,
    // 0.25 and 0, and alpha ends at 0 because the element's own alpha is 0.
    flare.WriteQuads(source, ColorRGBA(1, 0.5F, 0, 1), 0.5F, reinterpret_cast<uint8_t*>(out.data()));
    for (int i = 0; i < 3; ++i)
    {
        const EffectsVertex* q = &out[static_cast<size_t>(i) * 4];
        // Vertices 0 and 2 are opposite corners, so their midpoint is the centre whatever the sign
        // of the size. At a depth of -5 the half size is negative, which is why vertex 0 lies on
        // the +x side.
        const float cx = (q[0].x + q[2].x) * 0.5F;
        const float cy = (q[0].y + q[2].y) * 0.5F;
        EXPECT_NEAR(cx, (1.0F - positions[i]) * source.x, 1e-5F) << i;
        EXPECT_NEAR(cy, (1.0F - positions[i]) * source.y, 1e-5F) << i;
        EXPECT_EQ(q[0].z, source.z);
    }
    EXPECT_NEAR(out[4].x, 0.0F + 0.5F, 1e-5F) << "position 1 centred on the axis (half size 10 x -5 x 0.01)";
    EXPECT_NEAR((out[8].x + out[10].x) * 0.5F, -2.0F, 1e-5F) << "position 2 mirrored";
    // Light colour x element colour (1, 1, 1, 0) x brightness 0.5.
    EXPECT_EQ(PackedColorRGBA::FromUInt32(out[0].color), PackColor(ColorRGBA(0.5F, 0.25F, 0.0F, 0.0F)));
}

TEST_F(LightEffectsTest, LensFlareComponentFillsItsSlotAndCamerasWithAFlareLayerDrawIt)
{
    Flare& flare = MakeFlareWithTexture();
    LensFlare& lensFlare = MakeLensFlareAt(flare, Vector3f(0, 0, 10));
    ASSERT_EQ(lensFlare.GetSlot(), 0);
    const FlareEntry& entry = FlareManager::Get().GetSlots()[0];
    EXPECT_EQ(entry.flare, flare.GetInstanceID());
    EXPECT_EQ(entry.position, Vector3f(0, 0, 10));
    EXPECT_EQ(entry.ignoreLayers, 6u);

    Camera& camera = MakeCamera("Main");
    camera.SetClearFlags(Camera::kClearSolidColor);
    FlareLayer& layer = AddComponent<FlareLayer>(camera.GetGameObject());
    // Adding the flare layer is what makes the manager track this camera; a non-null list is the
    // sign of it.
    ASSERT_NE(FlareManager::Get().GetBrightness(camera), nullptr);
    RenderFrame();
    // One step of 3 x 1/30. Two updates within the frame would give 0.2.
    EXPECT_NEAR((*FlareManager::Get().GetBrightness(camera))[0], 0.1F, 1e-5F) << "faded once, while the camera rendered";
    EXPECT_EQ(Chunks().GetChunkTopology(), kDynamicVBOQuadsNoIndices);
    EXPECT_EQ(Chunks().GetChunkVertexCount(), 4u) << "one quad for the one element";

    layer.SetEnabled(false);
    EXPECT_EQ(FlareManager::Get().GetBrightness(camera), nullptr);
    // Renders once more with the flare still active but the camera no longer tracked, which has to
    // work without a brightness list.
    RenderFrame();
    lensFlare.SetEnabled(false);
    EXPECT_FALSE(FlareManager::Get().GetSlots()[0].used);
}

// Flares go over the finished scene: after "OnPostRender", and not for a
// render with a replacement shader.
TEST_F(LightEffectsTest, FlaresDrawAfterPostRenderAndNotWithAReplacementShader)
{
    Flare& flare = MakeFlareWithTexture();
    LensFlare& lensFlare = MakeLensFlareAt(flare, Vector3f(0, 0, 10));

    Camera& camera = MakeCamera("Main");
    camera.SetClearFlags(Camera::kClearSolidColor);
    AddComponent<FlareLayer>(camera.GetGameObject());
    std::vector<float> atPostRender;
    // Samples the brightness at the moment the message arrives. The flare layer is added first
    // because the list that is dereferenced here exists only for a tracked camera.
    AddRecorder(camera).onMessage = [&](const std::string& message) {
        if (message == "OnPostRender")
            atPostRender.push_back((*FlareManager::Get().GetBrightness(camera))[0]);
    };
    RenderFrame();
    // Exactly one message, with the brightness still 0. The step to 0.1 seen after the frame
    // therefore happened later than the message.
    ASSERT_EQ(atPostRender, std::vector<float>{0.0F});
    EXPECT_NEAR((*FlareManager::Get().GetBrightness(camera))[0], 0.1F, 1e-5F);

    Shader& replacement = Make<Shader>();
    ASSERT_TRUE(replacement.SetScriptText("Shader \"Replace\" { SubShader { Pass { } } }"));
    // The second frame would bring the brightness to 0.2 if flares were still handled. It stays at
    // 0.1, so the fade is skipped together with the drawing.
    camera.SetReplacementShader(&replacement, "");
    RenderFrame();
    EXPECT_NEAR((*FlareManager::Get().GetBrightness(camera))[0], 0.1F, 1e-5F) << "no fade step without the flares";
    lensFlare.SetEnabled(false);
}
} // namespace
