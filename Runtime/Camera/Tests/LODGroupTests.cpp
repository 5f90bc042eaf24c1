// LOD groups: registration, the registry's per-camera level masks and the
// culling of renderers whose level is not drawn.
#include <algorithm>
#include <cmath>
#include "Runtime/BaseObject/TestSupport/ObjectRoundTrip.h"
#include "Runtime/Camera/CullingSceneRendererLink.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/LodGroupRegistry.h"
#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Core/TestSupport/LogCapture.h"

namespace
{
// Builds LOD groups and checks which levels the registry selects and which renderers a camera then
// draws. Activating a group registers an entry and writes its index and a level mask into the
// scene nodes of its renderers. SelectLODs fills one mask per entry for a camera, and culling
// keeps a renderer in a group only if its own mask shares a bit with the mask of its entry. A
// level ends at distance world size / height, and the camera's scaled distance D is compared with
// these ends. Index -1 means not registered, and index 0 is a placeholder whose mask is 0.
class LODGroupTest : public CameraSceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        CameraSceneTest::RegisterExtraClassCallbacks();
        LODGroup::RegisterClassCallbacks();
    }
    void TearDown() override
    {
        // Bias and maximum level belong to the registry, not to a group, so they are put back
        // here. Otherwise a test that changes them would alter the masks in the next one.
        LodGroupRegistry::Get().SetLODBias(1.0F);
        LodGroupRegistry::Get().SetMaximumLODLevel(0);
        CameraSceneTest::TearDown();
    }

    // Renderers keep the order given, and the same renderer may be listed in several levels.
    static LOD Level(float height, std::initializer_list<Renderer*> renderers = {})
    {
        LOD level;
        level.screenRelativeHeight = height;
        for (Renderer* renderer : renderers)
        {
            LODRenderer entry;
            entry.renderer = renderer;
            level.renderers.push_back(entry);
        }
        return level;
    }
    // An active group at `position` with the levels, registered by its activation.
    LODGroup& MakeGroup(const char* name, const std::vector<LOD>& levels, const Vector3f& position = Vector3f(0, 0, 0),
                        bool enabled = true, float transition = 0.0F)
    {
        GameObject& gameObject = MakeGameObject(name, false);
        TransformOf(gameObject).SetLocalPosition(position);
        LODGroup& group = AddComponent<LODGroup>(gameObject);
        // Levels, enabled state and transition height are set before the activation, because that
        // is when the registry entry is filled from them. Set afterwards, they would wait for the
        // next awake step.
        group.SetLODs(levels);
        group.SetEnabled(enabled);
        group.SetScreenRelativeTransitionHeight(transition);
        m_Made.push_back(&gameObject);
        gameObject.Activate();
        return group;
    }
    // The mask the registry gives the group for a perspective camera at distance `d`.
    static uint8_t PerspectiveMask(const LODGroup& group, float d, float fov = 90.0F)
    {
        CullingParameters camera;
        camera.isOrthographic = false;
        camera.fieldOfView = fov;
        // The camera sits d in front of the origin, so d is the true distance only for groups
        // whose reference point is the origin.
        camera.lodPosition = Vector3f(0, 0, -d);
        // The group must be registered: an index of -1 would turn into a huge position when cast.
        return MasksFor(camera)[static_cast<size_t>(group.GetRegistryIndex())];
    }
    static std::vector<uint8_t> MasksFor(const CullingParameters& camera)
    {
        // The masks start as 0xEE so that an entry SelectLODs fails to write cannot pass for a
        // hidden group, whose mask is 0.
        std::vector<uint8_t> masks(static_cast<size_t>(LodGroupRegistry::Get().GetEntryCount()), 0xEE);
        LodGroupRegistry::Get().SelectLODs(camera, masks.data());
        return masks;
    }
    std::vector<std::string> Visible(Camera& camera)
    {
        CameraCullOutput output;
        camera.Cull(output);
        std::vector<std::string> names;
        for (const VisibleNode& node : output.visibleNodes)
            names.push_back(static_cast<Renderer*>(node.renderer)->GetName());
        // Sorted by name so that the comparisons do not depend on the order in which culling
        // returns the nodes.
        std::sort(names.begin(), names.end());
        return names;
    }
    const SceneNode& NodeOf(const Renderer& renderer)
    {
        return GetCullingScene().GetNode(renderer.GetSceneHandle());
    }
};

TEST_F(LODGroupTest, PerspectiveLevelsFollowTheDistanceScaledByFieldOfViewAndBias)
{
    // World size 1: levels end at distances 2, 4 and 10.
    LODGroup& group = MakeGroup("Group", {Level(0.5F), Level(0.25F), Level(0.1F)});
    ASSERT_GE(group.GetRegistryIndex(), 1);
    const LodGroupEntry& entry = LodGroupRegistry::Get().GetEntry(group.GetRegistryIndex());
    EXPECT_FLOAT_EQ(entry.distances[0], 2.0F);
    EXPECT_FLOAT_EQ(entry.distances[2], 10.0F);
    // The cull distance is stored squared: the last level ends at 1 / 0.1 = 10, which gives 100.
    EXPECT_FLOAT_EQ(entry.cullDistanceSquared, 100.0F);
    EXPECT_EQ(entry.transitionDistance, 0.0F);

    // fov 90: k = 2 tan(45 degrees) = 2, so D = 2 x distance.
    struct Case
    {
        float distance;
        float bias;
        float fov;
        uint8_t mask;
    };
    // Distance 0.99 gives D = 1.98, just inside level 0. Distance 1.5 gives 3, between 2 and 4, so
    // level 1. Distance 6 gives 12, past 10, so nothing is drawn. With bias 2 the same 6 gives D =
    // 6 and falls back into level 2.
    const Case cases[] = {
        {0.5F, 1.0F, 90.0F, 0b001}, {0.99F, 1.0F, 90.0F, 0b001}, {1.5F, 1.0F, 90.0F, 0b010},
        {4.0F, 1.0F, 90.0F, 0b100}, {6.0F, 1.0F, 90.0F, 0},      // beyond every level: hidden
        {1.5F, 2.0F, 90.0F, 0b001},                              // bias 2 halves k
        {6.0F, 2.0F, 90.0F, 0b100},
        {1.5F, 1.0F, 2.0F * std::atan(0.25F) * 180.0F / static_cast<float>(M_PI), 0b001}, // k = 0.5
    };
    for (const Case& c : cases)
    {
        LodGroupRegistry::Get().SetLODBias(c.bias);
        EXPECT_EQ(PerspectiveMask(group, c.distance, c.fov), c.mask)
            << "distance " << c.distance << " bias " << c.bias << " fov " << c.fov;
    }
    // The placeholder entry is always 0.
    CullingParameters camera;
    // Index 0 has no group behind it, so its mask stays 0 whatever the camera. Disabled groups
    // depend on this.
    EXPECT_EQ(MasksFor(camera)[0], 0);
}

TEST_F(LODGroupTest, OrthographicLevelsDependOnlyOnSizeAndBias)
{
    LODGroup& group = MakeGroup("Group", {Level(0.5F), Level(0.25F), Level(0.1F)}, Vector3f(0, 0, 0));
    struct Case
    {
        float orthoSize;
        float bias;
        uint8_t mask;
    };
    // D = 2 x size / bias against the distances 2, 4 and 10.
    const Case cases[] = {{0.5F, 1.0F, 0b001}, {1.5F, 1.0F, 0b010}, {3.0F, 1.0F, 0b100}, {6.0F, 1.0F, 0},
                          {3.0F, 2.0F, 0b010}};
    for (const Case& c : cases)
    {
        LodGroupRegistry::Get().SetLODBias(c.bias);
        // Two camera positions far apart must give the same mask, since distance plays no part
        // without perspective.
        for (float z : {-1.0F, -500.0F})
        {
            CullingParameters camera;
            camera.isOrthographic = true;
            camera.orthoSize = c.orthoSize;
            camera.lodPosition = Vector3f(0, 0, z);
            EXPECT_EQ(MasksFor(camera)[static_cast<size_t>(group.GetRegistryIndex())], c.mask)
                << "size " << c.orthoSize << " bias " << c.bias << " at " << z;
        }
    }
}

TEST_F(LODGroupTest, TheTransitionBandDrawsALevelAndTheNextOne)
{
    // t = 0.1 above level 0's 0.5: band width 1 / 0.4 - 1 / 0.5 = 0.5.
    LODGroup& group = MakeGroup("Group", {Level(0.5F), Level(0.25F), Level(0.1F)}, Vector3f(0, 0, 0), true, 0.1F);
    EXPECT_FLOAT_EQ(LodGroupRegistry::Get().GetEntry(group.GetRegistryIndex()).transitionDistance, 0.5F);
    struct Case
    {
        float distance;
        uint8_t mask;
    };
    // D = 2 x distance: r = level distance - D is compared with 0.5.
    const Case cases[] = {{0.6F, 0b001}, {0.9F, 0b011}, {1.6F, 0b010}, {1.9F, 0b110}, {4.9F, 0b1100}};
    // Distance 0.6 gives D = 1.2, 0.8 short of the end at 2 and outside the band. Distance 0.9
    // gives 1.8, only 0.2 short, so levels 0 and 1 are drawn together. Distance 4.9 gives 9.8 near
    // the end of the last level and also sets bit 3, a level this group does not have, so no
    // renderer matches that bit.
    for (const Case& c : cases)
        EXPECT_EQ(PerspectiveMask(group, c.distance), c.mask) << "distance " << c.distance;

    // Eight levels: the band starting at level 7 keeps only level 7's bit.
    std::vector<LOD> eight;
    // Each height is half the one before, from 0.8 down to 0.00625, so the ends run from 1.25 to
    // 160.
    for (int i = 0; i < 8; ++i)
        eight.push_back(Level(0.8F / static_cast<float>(1 << i)));
    LODGroup& deep = MakeGroup("Deep", eight, Vector3f(0, 0, 0), true, 0.1F);
    const float last = LodGroupRegistry::Get().GetEntry(deep.GetRegistryIndex()).distances[7];
    // Halving undoes k = 2, so D lands 0.01 before the end of level 7, inside the band. The bits
    // for levels 7 and 8 together would be 0x180, but the mask has eight bits and only 0x80
    // remains.
    EXPECT_EQ(PerspectiveMask(deep, (last - 0.01F) / 2.0F), 0x80);
}

TEST_F(LODGroupTest, LevelsBelowTheMaximumLevelAreNeverDrawn)
{
    LODGroup& group = MakeGroup("Group", {Level(0.5F), Level(0.25F), Level(0.1F)});
    LodGroupRegistry::Get().SetMaximumLODLevel(1);
    // At distance 0.1, D is 0.2 and would select level 0. With a maximum level of 1, level 1 is
    // drawn in its place instead of nothing.
    EXPECT_EQ(PerspectiveMask(group, 0.1F), 0b010);
    EXPECT_EQ(PerspectiveMask(group, 4.0F), 0b100);
    // Level 3 is past the last of the three levels, so no distance leaves anything to draw, in
    // perspective or orthographic view.
    LodGroupRegistry::Get().SetMaximumLODLevel(3);
    EXPECT_EQ(PerspectiveMask(group, 0.1F), 0);
    CullingParameters ortho;
    ortho.isOrthographic = true;
    ortho.orthoSize = 0.1F;
    EXPECT_EQ(MasksFor(ortho)[static_cast<size_t>(group.GetRegistryIndex())], 0);
}

TEST_F(LODGroupTest, LevelsOfHeightZeroAndGroupsWithoutLevels)
{
    LODGroup& far = MakeGroup("Far", {Level(0.5F), Level(0.0F)});
    // D is 2000000 here and still selects level 1, because world size / 0 gives an end that no
    // distance reaches.
    EXPECT_EQ(PerspectiveMask(far, 1e6F), 0b10) << "a height of 0 is never left by distance";
    LODGroup& empty = MakeGroup("Empty", {});
    EXPECT_EQ(LodGroupRegistry::Get().GetEntry(empty.GetRegistryIndex()).cullDistanceSquared, 0.0F);
    // Without levels the cull distance is 0, so even a camera right at the reference point selects
    // nothing.
    EXPECT_EQ(PerspectiveMask(empty, 0.0F), 0);
}

TEST_F(LODGroupTest, CamerasDrawOnlyTheSelectedLevelsRenderers)
{
    Camera& camera = MakeCamera("Camera", 0.0F, Vector3f(0, 0, -1));
    // A field of view of 90 degrees makes D twice the distance, so moving the camera below steps
    // through the levels.
    camera.SetFov(90.0F);
    MeshRenderer& fine = MakeRenderer("Fine", Vector3f(0, 0, 0));
    MeshRenderer& coarse = MakeRenderer("Coarse", Vector3f(0, 0, 0));
    MeshRenderer& both = MakeRenderer("Both", Vector3f(0, 0, 0));
    MeshRenderer& plain = MakeRenderer("Plain", Vector3f(0.2F, 0, 0));
    for (Renderer* renderer : {static_cast<Renderer*>(&fine), static_cast<Renderer*>(&coarse), static_cast<Renderer*>(&both),
                               static_cast<Renderer*>(&plain)})
        AddToScene(*renderer);
    // The renderers are already in the scene, so attaching them can write to their nodes at once.
    // A renderer that joins the scene later is covered by a test further down.
    LODGroup& group = MakeGroup("Group", {Level(0.5F, {&fine, &both}), Level(0.25F, {&coarse}), Level(0.1F, {&both})});
    // Listed in levels 0 and 2, so bits 0 and 2 are set.
    EXPECT_EQ(NodeOf(both).lodMask, 0b101u);
    EXPECT_EQ(NodeOf(fine).lodMask, 0b001u);
    EXPECT_EQ(NodeOf(both).lodGroupIndex, static_cast<uint32_t>(group.GetRegistryIndex()));
    // A mask of 0 marks a renderer that belongs to no group. Culling then draws it without looking
    // at any level.
    EXPECT_EQ(NodeOf(plain).lodMask, 0u);

    // At distance 1, D = 2 reaches the end of level 0: level 1 is drawn.
    EXPECT_EQ(Visible(camera), (std::vector<std::string>{"Coarse", "Plain"}));
    TransformOf(camera.GetGameObject()).SetLocalPosition(Vector3f(0, 0, -0.5F));
    EXPECT_EQ(Visible(camera), (std::vector<std::string>{"Both", "Fine", "Plain"}));
    // At distance 4, D is 8 and level 2 is selected, so Both is drawn again through its second
    // bit. At distance 6, D is 12, past the last end, and only the renderer without a group is
    // left.
    TransformOf(camera.GetGameObject()).SetLocalPosition(Vector3f(0, 0, -4.0F));
    EXPECT_EQ(Visible(camera), (std::vector<std::string>{"Both", "Plain"}));
    TransformOf(camera.GetGameObject()).SetLocalPosition(Vector3f(0, 0, -6.0F));
    EXPECT_EQ(Visible(camera), (std::vector<std::string>{"Plain"}));

    // Deactivating the group unlinks its renderers: they draw again.
    group.GetGameObject().Deactivate(kDeactivateWithGameObject);
    // -1 tells an inactive group from a disabled one, which has index 0 and goes on hiding its
    // renderers.
    EXPECT_EQ(group.GetRegistryIndex(), -1);
    EXPECT_EQ(NodeOf(both).lodMask, 0u);
    EXPECT_EQ(both.GetLODGroup(), nullptr);
    EXPECT_EQ(Visible(camera), (std::vector<std::string>{"Both", "Coarse", "Fine", "Plain"}));
}

TEST_F(LODGroupTest, ADisabledGroupKeepsIndexZeroAndHidesItsRenderersForEveryCamera)
{
    MeshRenderer& renderer = MakeRenderer("Level0", Vector3f(0, 0, 0));
    AddToScene(renderer);
    // The renderer is in both levels and the second one never ends, so an enabled group would draw
    // it at any distance. If it is missing below, the disabled state is the reason.
    LODGroup& group = MakeGroup("Disabled", {Level(0.5F, {&renderer}), Level(0.0F, {&renderer})}, Vector3f(0, 0, 0), false);
    EXPECT_EQ(group.GetRegistryIndex(), 0);
    EXPECT_EQ(NodeOf(renderer).lodGroupIndex, 0u);
    // The mask is still filled in while the index is 0. Because the mask of the placeholder entry
    // is 0, the two never share a bit and no camera draws the renderer.
    EXPECT_EQ(NodeOf(renderer).lodMask, 0b11u);
    Camera& near = MakeCamera("Near", 0.0F, Vector3f(0, 0, -0.5F));
    Camera& ortho = MakeCamera("Ortho", 1.0F, Vector3f(0, 0, -5));
    ortho.SetOrthographic(true);
    EXPECT_TRUE(Visible(near).empty());
    EXPECT_TRUE(Visible(ortho).empty());
    // Enabling takes effect at the next awake step.
    group.SetEnabled(true);
    group.AwakeAfterLoad(kAwakeLoadedFromFile);
    EXPECT_GE(group.GetRegistryIndex(), 1);
    EXPECT_EQ(Visible(near), (std::vector<std::string>{"Level0"}));
}

TEST_F(LODGroupTest, ARendererInTwoGroupsStaysWithTheFirstAndTheWarningNamesBoth)
{
    MeshRenderer& shared = MakeRenderer("Shared", Vector3f(0, 0, 0));
    AddToScene(shared);
    LODGroup& first = MakeGroup("First", {Level(0.5F, {&shared})});
    // Capturing starts after the first group is active, so what it logged is not among the
    // entries.
    TestSupport::LogCapture log;
    LODGroup& second = MakeGroup("Second", {Level(0.5F), Level(0.2F, {&shared})});
    bool found = false;
    for (const TestSupport::LoggedEntry& entry : log.Entries())
    {
        // The group that is being attached is named first and the one that already holds the
        // renderer second.
        if (entry.message == "Renderer 'Shared' is registered with more than one LODGroup ('Second' and 'First').")
        {
            found = true;
            EXPECT_EQ(entry.mode, kLogModeWarning);
            EXPECT_EQ(entry.instanceId, shared.GetInstanceID());
        }
    }
    EXPECT_TRUE(found) << (log.Entries().empty() ? "" : log.Entries().front().message);
    EXPECT_EQ(shared.GetLODGroup(), &first);
    EXPECT_EQ(NodeOf(shared).lodGroupIndex, static_cast<uint32_t>(first.GetRegistryIndex()));
    EXPECT_EQ(NodeOf(shared).lodMask, 0b1u);
    // The refused renderer is not recorded as attached, so ending the second group later cannot
    // unlink it from the first.
    EXPECT_TRUE(second.GetAttachedRenderers().empty());
}

TEST_F(LODGroupTest, DefaultsResetFromContextAndConsistency)
{
    GameObject& gameObject = MakeGameObject("Fresh", false);
    LODGroup& group = AddComponent<LODGroup>(gameObject);
    m_Made.push_back(&gameObject);
    EXPECT_EQ(group.GetRegistryIndex(), -1);
    EXPECT_TRUE(group.GetEnabled());
    EXPECT_EQ(group.GetSize(), 1.0F);
    EXPECT_TRUE(group.GetLODs().empty());
    // A new component has no levels. The three default ones come from ResetFromContext, which has
    // to be called separately.
    group.ResetFromContext();
    ASSERT_EQ(group.GetLODs().size(), 3u);
    EXPECT_FLOAT_EQ(group.GetLODs()[0].screenRelativeHeight, 0.6F);
    EXPECT_FLOAT_EQ(group.GetLODs()[1].screenRelativeHeight, 0.3F);
    EXPECT_FLOAT_EQ(group.GetLODs()[2].screenRelativeHeight, 0.1F);
    EXPECT_TRUE(group.GetLODs()[2].renderers.empty());
    std::vector<LOD> many(11, Level(0.1F));
    group.SetLODs(many);
    group.CheckConsistency();
    // Eleven levels are cut to eight, the number of bits in the uint8_t masks that SelectLODs
    // writes.
    EXPECT_EQ(group.GetLODs().size(), 8u);
}

TEST_F(LODGroupTest, AMoveRewritesOnlyTheReferencePointAScaleTheWholeEntry)
{
    LODGroup& group = MakeGroup("Group", {Level(0.5F), Level(0.25F)}, Vector3f(1, 2, 3));
    group.SetLocalReferencePoint(Vector3f(0, 1, 0));
    group.AwakeAfterLoad(kAwakeLoadedFromFile);
    const int32_t index = group.GetRegistryIndex();
    // The position (1, 2, 3) plus the local point (0, 1, 0) gives (1, 3, 3).
    EXPECT_EQ(LodGroupRegistry::Get().GetEntry(index).worldReferencePoint, Vector3f(1, 3, 3));
    // A size changed without an awake step shows only when the entry is refilled.
    group.SetSize(3.0F);
    Transform& transform = TransformOf(group.GetGameObject());
    transform.SetLocalPosition(Vector3f(5, 0, 0));
    EXPECT_EQ(LodGroupRegistry::Get().GetEntry(index).worldReferencePoint, Vector3f(5, 1, 0));
    EXPECT_FLOAT_EQ(LodGroupRegistry::Get().GetEntry(index).distances[0], 2.0F) << "a move keeps the distances";
    // The scale applies to the local point too, so its y of 1 becomes -2. The world size uses the
    // largest scale by absolute value, here 2, so a mirrored axis does not make it negative.
    transform.SetLocalScale(Vector3f(1, -2, 0.5F));
    EXPECT_EQ(LodGroupRegistry::Get().GetEntry(index).worldReferencePoint, Vector3f(5, -2, 0));
    // World size 3 x 2 = 6: distances 12 and 24.
    EXPECT_FLOAT_EQ(LodGroupRegistry::Get().GetEntry(index).distances[0], 12.0F);
    EXPECT_FLOAT_EQ(LodGroupRegistry::Get().GetEntry(index).distances[1], 24.0F);
    // The last level ends at 6 / 0.25 = 24, and 24 squared is 576.
    EXPECT_FLOAT_EQ(LodGroupRegistry::Get().GetEntry(index).cullDistanceSquared, 576.0F);
}

TEST_F(LODGroupTest, RemovingAGroupMovesTheLastEntryAndItsRenderersIntoTheSlot)
{
    MeshRenderer& a = MakeRenderer("A", Vector3f(0, 0, 0));
    MeshRenderer& c = MakeRenderer("C", Vector3f(0, 0, 0));
    AddToScene(a);
    AddToScene(c);
    LODGroup& first = MakeGroup("First", {Level(0.5F, {&a})});
    LODGroup& second = MakeGroup("Second", {Level(0.5F)});
    LODGroup& third = MakeGroup("Third", {Level(0.3F, {&c})});
    const int32_t count = LodGroupRegistry::Get().GetEntryCount();
    const int32_t slot = first.GetRegistryIndex();
    EXPECT_EQ(third.GetRegistryIndex(), count - 1);
    first.GetGameObject().Deactivate(kDeactivateWithGameObject);
    EXPECT_EQ(LodGroupRegistry::Get().GetEntryCount(), count - 1);
    // Removal fills the gap with the last entry instead of shifting all the others. The moved
    // group has to learn its new index, or it would go on pointing past the end of the table.
    EXPECT_EQ(third.GetRegistryIndex(), slot);
    EXPECT_EQ(LodGroupRegistry::Get().GetEntry(slot).group, &third);
    // The scene nodes hold a copy of the index, so those of the moved group's renderers have to be
    // rewritten as well. Otherwise culling would look up the wrong entry.
    EXPECT_EQ(NodeOf(c).lodGroupIndex, static_cast<uint32_t>(slot));
    EXPECT_EQ(NodeOf(a).lodMask, 0u);
    // The entry in between keeps its index, which shows that nothing was shifted.
    EXPECT_EQ(second.GetRegistryIndex(), slot + 1);
}

TEST_F(LODGroupTest, ADestroyedRendererLeavesItsGroupAndARendererJoiningLaterKeepsItsLevel)
{
    MeshRenderer& a = MakeRenderer("A", Vector3f(0, 0, 0));
    MeshRenderer& b = MakeRenderer("B", Vector3f(0, 0, 0));
    MeshRenderer& c = MakeRenderer("C", Vector3f(0, 0, 0));
    LODGroup& group = MakeGroup("Group", {Level(0.5F, {&a, &b}), Level(0.25F, {&c})});
    // Renderers are attached level by level, in the order they are listed.
    ASSERT_EQ(group.GetAttachedRenderers(), (std::vector<Renderer*>{&a, &b, &c}));
    GameObject& gameObject = a.GetGameObject();
    // The object is taken off the clean-up list because it is deleted here, and TearDown would
    // otherwise delete it a second time.
    m_Made.erase(std::find(m_Made.begin(), m_Made.end(), &gameObject));
    DeleteGameObjectForTest(gameObject);
    // C takes the place of A: the last renderer moves into the freed position, so the order of the
    // attached renderers is not stable.
    EXPECT_EQ(group.GetAttachedRenderers(), (std::vector<Renderer*>{&c, &b}));

    // C joins the scene through the renderer update after the group linked it.
    UpdateAllRenderers();
    // The handle exists only after the update above. The group was linked before that, so the
    // level mask has to be fetched from it when the node is created.
    ASSERT_NE(c.GetSceneHandle(), kInvalidSceneHandle);
    EXPECT_EQ(NodeOf(c).lodMask, 0b10u);
    EXPECT_EQ(NodeOf(c).lodGroupIndex, static_cast<uint32_t>(group.GetRegistryIndex()));
    // Starts at a value that is neither an index nor the -1 of an unregistered group, so a call
    // that wrote nothing would be noticed.
    int32_t index = -5;
    uint32_t mask = 0;
    group.GetRendererLODInfo(c, index, mask);
    EXPECT_EQ(index, group.GetRegistryIndex());
    EXPECT_EQ(mask, 0b10u);
}
TEST_F(LODGroupTest, GroupsRoundTripInTheirStoredOrder)
{
    MeshRenderer& a = MakeRenderer("A", Vector3f(0, 0, 0));
    MeshRenderer& b = MakeRenderer("B", Vector3f(0, 0, 0));
    // Renderer A appears in both levels and the group is disabled, so the round trip has to keep
    // repeated references and a value other than the default.
    LODGroup& group = MakeGroup("Group", {Level(0.5F, {&a}), Level(0.2F, {&b, &a})}, Vector3f(0, 0, 0), false, 0.05F);
    group.SetLocalReferencePoint(Vector3f(1, 2, 3));
    group.SetSize(2.5F);
    LODGroup& copy = Make<LODGroup>();
    ExpectObjectRoundTrip(group, copy, kSkipHierarchyLinks);
    EXPECT_EQ(copy.GetLocalReferencePoint(), Vector3f(1, 2, 3));
    EXPECT_EQ(copy.GetSize(), 2.5F);
    EXPECT_EQ(copy.GetScreenRelativeTransitionHeight(), 0.05F);
    EXPECT_FALSE(copy.GetEnabled());
    ASSERT_EQ(copy.GetLODs().size(), 2u);
    ASSERT_EQ(copy.GetLODs()[1].renderers.size(), 2u);
    EXPECT_EQ(copy.GetLODs()[1].renderers[1].renderer.GetInstanceID(), a.GetInstanceID());
    EXPECT_EQ(copy.GetRegistryIndex(), -1) << "reading registers nothing";

    // Point, size, transition height, levels (count, height, renderer count, references), enabled byte.
    const std::vector<uint8_t> bytes = WriteObjectBytes(group, kSkipHierarchyLinks);
    ASSERT_GE(bytes.size(), 24u);
    int32_t levelCount;
    // The level count follows 12 bytes of point, 4 of size and 4 of transition height, so it
    // starts at byte 20 and needs at least 24 bytes. It is copied with memcpy because the byte
    // buffer does not promise an int32_t at that position.
    std::memcpy(&levelCount, bytes.data() + 20, 4);
    EXPECT_EQ(levelCount, 2);
    EXPECT_EQ(bytes.back(), 0) << "m_Enabled comes last";
    const TypeTree tree = BuildObjectTree(group, kSkipHierarchyLinks);
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
        names.push_back(child.m_Name.c_str());
    // The stored layout depends on this order, so moving a field would change how the bytes are
    // read.
    EXPECT_EQ(names, (std::vector<std::string>{"m_LocalReferencePoint", "m_Size", "m_ScreenRelativeTransitionHeight",
                                               "m_LODs", "m_Enabled"}));
    EXPECT_EQ(tree.m_Children.front().m_MetaFlag, 0x200000);
    EXPECT_EQ(std::string(tree.m_Children.front().m_Type.c_str()), "Vector3f");
    DestroyObjectImmediate(&copy);
}
} // namespace
