// Scene occlusion data, occlusion areas and portals, and the occlusion
// culling of cameras, lights and shadow casters over the two-room scene.
#include <algorithm>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/TestSupport/ObjectRoundTrip.h"
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/LightRegistry.h"
#include "Runtime/Camera/OcclusionArea.h"
#include "Runtime/Camera/SceneNodeCulling.h"
#include "Runtime/Camera/ShadowCasterCulling.h"
#include "Runtime/Camera/Tests/LightingTestSupport.h"
#include "Runtime/Camera/Tests/OcclusionTestSupport.h"
#include "Runtime/Core/TestSupport/LogCapture.h"

namespace
{
using occlusion_test::FillTwoRooms;
using occlusion_test::TwoRoomsWriter;

// Adds scene settings, held in their manager slot, to the lighting scene fixture, and can fill
// them with the two-room data. Most tests build the rooms, change a door, the data or the camera,
// and compare what a cull returns.
class OcclusionTest : public LightingSceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        LightingSceneTest::RegisterExtraClassCallbacks();
        OcclusionPortal::RegisterClassCallbacks();
        OcclusionArea::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        LightingSceneTest::SetUp();
        m_Settings = &Make<SceneSettings>();
        SetManagerInContext(kSceneSettingsSlot, m_Settings);
    }
    void TearDown() override
    {
        // The slot is emptied before the object goes, so the context never points at destroyed
        // settings. The null check serves the test that destroys the settings itself.
        SetManagerInContext(kSceneSettingsSlot, nullptr);
        if (m_Settings != nullptr)
            DestroyObjectImmediate(m_Settings);
        LightingSceneTest::TearDown();
    }

    // The open flag is set while the game object is still inactive, so activation already sees the
    // wanted value. With active false the portal stays on an inactive object, which is a case of
    // its own for linking.
    OcclusionPortal& MakeDoor(bool open, bool active = true)
    {
        GameObject& gameObject = MakeGameObject("Door", false);
        OcclusionPortal& portal = AddComponent<OcclusionPortal>(gameObject);
        portal.SetOpen(open);
        m_Made.push_back(&gameObject);
        if (active)
            gameObject.Activate();
        return portal;
    }
    // The two rooms with their renderers in the scene (in an order the
    // rebuild must change) and the data loaded and rebuilt against.
    void BuildTwoRooms(bool doorOpen, bool doorActive = true)
    {
        // Only A and B are named in the occlusion data and become static nodes. Near and Mover are
        // left out of it and stay dynamic, one in each room, so every cull covers both kinds on
        // both sides of the door.
        m_Mover = &MakeRenderer("Mover", Vector3f(20, 0, 0));
        m_B = &MakeRenderer("B", Vector3f(20, 0, 5));
        m_Near = &MakeRenderer("Near", Vector3f(2, 0, 0));
        m_A = &MakeRenderer("A", Vector3f(0, 0, 5));
        for (Renderer* renderer : {static_cast<Renderer*>(m_Mover), static_cast<Renderer*>(m_B),
                                   static_cast<Renderer*>(m_Near), static_cast<Renderer*>(m_A)})
            AddToScene(*renderer);
        m_Door = &MakeDoor(doorOpen, doorActive);
        FillTwoRooms(*m_Settings, *m_A, *m_B, m_Door);
        // Order matters here: the block and lists are filled first, waking the settings offers
        // them to the culling scene, and the start of the frame rebuilds the nodes. Scene handles
        // taken before that last step may be stale after it.
        m_Settings->AwakeAfterLoad(kAwakeLoadedFromFile);
        GetCullingScene().BeginFrame();
    }
    // A camera in room A looking down +z, wide enough to see both rooms.
    Camera& RoomCamera(const Vector3f& position = Vector3f(0, 0, -9))
    {
        Camera& camera = MakeCamera("Camera", 0.0F, position);
        camera.SetFov(120.0F);
        return camera;
    }
    static std::vector<std::string> Names(const CameraCullOutput& output)
    {
        // Names are sorted so that the comparisons do not depend on node order. Duplicates are
        // kept, so a renderer reported twice would fail a test.
        std::vector<std::string> names;
        for (const VisibleNode& node : output.visibleNodes)
            names.push_back(static_cast<Renderer*>(node.renderer)->GetName());
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::vector<std::string> Visible(Camera& camera)
    {
        CameraCullOutput output;
        camera.Cull(output);
        return Names(output);
    }

    // The fixture destroys whatever this points to at teardown. A test that replaces or destroys
    // the settings must update the pointer, or the teardown would destroy the wrong object or the
    // same one twice.
    SceneSettings* m_Settings = nullptr;
    // The renderers and the door stay null until the two rooms are built.
    MeshRenderer* m_A = nullptr;
    MeshRenderer* m_B = nullptr;
    MeshRenderer* m_Near = nullptr;
    MeshRenderer* m_Mover = nullptr;
    OcclusionPortal* m_Door = nullptr;
};

// ---------------------------------------------------------------------------
// Scene settings

TEST_F(OcclusionTest, DataOfAnotherFormatOrDamagedDataIsRefusedWithTheWarning)
{
    const std::vector<uint8_t> good = TwoRoomsWriter().Build();
    struct Damage
    {
        const char* what;
        size_t word;
        uint32_t value;
    };
    // Each case overwrites one 32-bit word of a good block. Word 0 packs the format magic into its
    // upper 16 bits and the version into the lower 16, so the first two cases each spoil one half
    // and leave the other valid.
    const Damage cases[] = {
        {"another magic", 0, (0x1234U << 16) | OcclusionKit::kFormatVersion},
        {"another version", 0, (OcclusionKit::kFormatMagic << 16) | 7U},
        {"marked invalid", 0, OcclusionKit::kInvalidBlockWord},
        {"a size word larger than the block", 2, 1U << 30},
        {"an object count beyond the block", 3, 100000},
    };
    for (const Damage& damage : cases)
    {
        std::vector<uint8_t> bytes = good;
        OcclusionBlockWriter::PutWord(bytes, damage.word, damage.value);
        // The block is sealed again after the change, so a refusal can be put down to the changed
        // word and not to a stale seal.
        OcclusionBlockWriter::Seal(bytes);
        TestSupport::LogCapture log;
        m_Settings->SetPVSData(bytes);
        ASSERT_EQ(log.Count(), 1u) << damage.what;
        EXPECT_EQ(log.Entries()[0].message,
                  "Loading deprecated Occlusion Culling is not supported. Please rebake the occlusion culling data.");
        EXPECT_EQ(log.Entries()[0].mode, kLogModeWarning);
        EXPECT_EQ(log.Entries()[0].instanceId, 0);
        EXPECT_EQ(m_Settings->GetOcclusionData(), nullptr) << damage.what;
        // Nothing is written back: not even what the lying header claims.
        EXPECT_TRUE(m_Settings->GetPVSData().empty()) << damage.what;
    }
}

TEST_F(OcclusionTest, SettingsRoundTripTheirBlockAndListsThroughTheirTransfers)
{
    MeshRenderer& a = MakeRenderer("A", Vector3f(0, 0, 5));
    MeshRenderer& b = MakeRenderer("B", Vector3f(20, 0, 5));
    OcclusionPortal& door = MakeDoor(false);
    FillTwoRooms(*m_Settings, a, b, &door);
    const std::vector<uint8_t> block = TwoRoomsWriter().Build();
    EXPECT_EQ(m_Settings->GetPVSData(), block);

    SceneSettings& copy = Make<SceneSettings>();
    TestSupport::LogCapture log;
    ExpectObjectRoundTrip(*m_Settings, copy);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(copy.GetPVSData(), block) << "writing after reading gives the same bytes";
    EXPECT_NE(copy.GetOcclusionData(), m_Settings->GetOcclusionData()) << "each reader holds its own copy";
    EXPECT_EQ(copy.GetPVSObjects(), m_Settings->GetPVSObjects());
    ASSERT_EQ(copy.GetPVSPortals().size(), 1u);
    EXPECT_EQ(copy.GetPVSPortals()[0].GetInstanceID(), door.GetInstanceID());

    // A scene without data: an empty array both ways, no message.
    SceneSettings& empty = Make<SceneSettings>();
    SceneSettings& emptyCopy = Make<SceneSettings>();
    ExpectObjectRoundTrip(empty, emptyCopy);
    EXPECT_EQ(emptyCopy.GetOcclusionData(), nullptr);
    EXPECT_TRUE(log.Entries().empty());
    const std::vector<uint8_t> emptyBytes = WriteObjectBytes(empty, 0);
    EXPECT_EQ(emptyBytes, Int32Words({0, 0, 0})) << "no block, no renderers, no portals";
    // These settings were never handed to the fixture, so the test destroys them itself. The casts
    // give the braced list one element type.
    for (Object* object : {static_cast<Object*>(&copy), static_cast<Object*>(&empty), static_cast<Object*>(&emptyCopy)})
        DestroyObjectImmediate(object);
}

TEST_F(OcclusionTest, ReadingAgainReleasesTheFirstDataAndDetachesItFromTheCullingScene)
{
    BuildTwoRooms(true);
    // Kept for comparing addresses only. Once the settings read again, this data is released and
    // the pointer must not be followed.
    OcclusionKit::Data* first = m_Settings->GetOcclusionData();
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(GetCullingScene().GetOcclusionData(), first);
    const std::vector<uint8_t> bytes = WriteObjectBytes(*m_Settings, 0);
    // The bytes are the settings' own, so the content does not change, yet the scene must still
    // let go: its pointer would otherwise refer to the released copy. The new data is not attached
    // by reading; that waits for the settings to be woken.
    ASSERT_TRUE(ReadBytes(bytes, 0, [&](BinaryReadTransfer& read) { m_Settings->ReadObjectData(read); }));
    EXPECT_NE(m_Settings->GetOcclusionData(), nullptr);
    EXPECT_EQ(GetCullingScene().GetOcclusionData(), nullptr) << "no query over released data";
    EXPECT_EQ(GetCullingScene().GetStaticNodeCount(), 0);
    EXPECT_TRUE(GetCullingScene().NeedsRebuild());
    // An empty block afterwards leaves no data and logs nothing.
    TestSupport::LogCapture log;
    m_Settings->SetPVSData({});
    EXPECT_EQ(m_Settings->GetOcclusionData(), nullptr);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(OcclusionTest, DestroyingSettingsWhoseDataWasReplacedLeavesTheCullingSceneAlone)
{
    BuildTwoRooms(true);
    SceneSettings& next = Make<SceneSettings>();
    FillTwoRooms(next, *m_A, *m_B, m_Door);
    // The new settings take over the slot and the scene before the old ones are destroyed.
    // Destruction must then compare its own data with what the scene uses, since detaching
    // regardless would strip the scene of the new data.
    SetManagerInContext(kSceneSettingsSlot, &next);
    next.AwakeAfterLoad(kAwakeLoadedFromFile);
    GetCullingScene().BeginFrame();
    ASSERT_EQ(GetCullingScene().GetOcclusionData(), next.GetOcclusionData());
    DestroyObjectImmediate(m_Settings);
    // Hands the replacement to the fixture, so that from here on it is the one the teardown would
    // destroy.
    m_Settings = &next;
    EXPECT_EQ(GetCullingScene().GetOcclusionData(), next.GetOcclusionData());
    EXPECT_FALSE(GetCullingScene().NeedsRebuild());
    // Destroying the one in use detaches it.
    SetManagerInContext(kSceneSettingsSlot, nullptr);
    DestroyObjectImmediate(m_Settings);
    // Already destroyed, so the teardown must skip it.
    m_Settings = nullptr;
    EXPECT_EQ(GetCullingScene().GetOcclusionData(), nullptr);
    EXPECT_TRUE(GetCullingScene().NeedsRebuild());
}

// ---------------------------------------------------------------------------
// Rebuild

TEST_F(OcclusionTest, TheRebuildPutsObjectIInNodeIWithPlaceholdersForAbsentRenderers)
{
    BuildTwoRooms(true);
    CullingScene& scene = GetCullingScene();
    // The data holds four objects but only A and B have renderers, so nodes 2 and 3 are
    // placeholders. With Near and Mover behind them there are 4 + 2 = 6 nodes.
    ASSERT_EQ(scene.GetStaticNodeCount(), 4);
    ASSERT_EQ(scene.GetNodeCount(), 6);
    EXPECT_EQ(scene.GetNode(0).renderer, m_A);
    EXPECT_EQ(scene.GetNode(1).renderer, m_B);
    for (SceneHandle placeholder : {2, 3})
    {
        EXPECT_EQ(scene.GetNode(placeholder).renderer, nullptr) << placeholder;
        EXPECT_EQ(scene.GetNode(placeholder).occlusionIndex, placeholder);
    }
    // A static node's handle must equal its object number in the occlusion data, because
    // visibility is reported by that number. Closing the gap of an absent renderer would shift the
    // later objects onto the wrong results.
    for (SceneHandle handle = 0; handle < 4; ++handle)
        EXPECT_EQ(scene.GetNode(handle).occlusionIndex, handle);
    // Every renderer was told where its node went; dynamic ones follow the static ones.
    EXPECT_EQ(m_A->GetSceneHandle(), 0);
    EXPECT_EQ(m_B->GetSceneHandle(), 1);
    for (Renderer* renderer : {static_cast<Renderer*>(m_Mover), static_cast<Renderer*>(m_Near)})
    {
        // The two dynamic renderers take handles 4 and 5 in either order, so the test checks that
        // handle and node agree instead of fixing the order. Index -1 marks a node the occlusion
        // data does not know.
        ASSERT_GE(renderer->GetSceneHandle(), 4);
        EXPECT_EQ(scene.GetNode(renderer->GetSceneHandle()).renderer, renderer);
        EXPECT_EQ(scene.GetNode(renderer->GetSceneHandle()).occlusionIndex, -1);
    }
    EXPECT_EQ(scene.GetBounds(m_B->GetSceneHandle()).GetCenter(), Vector3f(20, 0, 5)) << "bounds moved with the node";

    // A static renderer that leaves keeps its slot; without data every node is dynamic again.
    scene.RemoveRenderer(m_B->GetSceneHandle());
    // The renderer keeps its own copy of the handle, so it is cleared here along with the node;
    // otherwise it would still name the emptied slot.
    m_B->SetSceneHandle(kInvalidSceneHandle);
    EXPECT_EQ(scene.GetNodeCount(), 6);
    EXPECT_EQ(scene.GetNode(1).renderer, nullptr);
    m_Settings->SetPVSData({});
    m_Settings->AwakeAfterLoad(kAwakeLoadedFromFile);
    scene.BeginFrame();
    EXPECT_EQ(scene.GetStaticNodeCount(), 0);
    // Of the six nodes, the two placeholders and B's empty slot go, which leaves A, Near and
    // Mover.
    EXPECT_EQ(scene.GetNodeCount(), 3) << "placeholders and emptied slots go";
}

// A renderer disabled or destroyed while the scene was iterated (a visibility
// notice at the frame start, say) still waits for its removal when the frame's
// first camera rebuilds against new data: the removal follows its node, and
// neither it nor the renderer moved into its old slot is lost or misplaced.
TEST_F(OcclusionTest, ARemovalQueuedBeforeTheRebuildFollowsItsNode)
{
    // Both ways of leaving are tried because they differ afterwards: a disabled renderer can still
    // be asked for its handle, a destroyed one cannot.
    for (const bool destroy : {false, true})
    {
        SCOPED_TRACE(destroy ? "destroyed" : "disabled");
        MeshRenderer& leaving = MakeRenderer("Leaving", Vector3f(20, 0, 0));
        MeshRenderer& b = MakeRenderer("B", Vector3f(20, 0, 5));
        MeshRenderer& near = MakeRenderer("Near", Vector3f(2, 0, 0));
        MeshRenderer& a = MakeRenderer("A", Vector3f(0, 0, 5));
        for (MeshRenderer* renderer : {&leaving, &b, &near, &a})
            AddToScene(*renderer);
        CullingScene& scene = GetCullingScene();
        // While the scene is marked as iterated, a removal is queued and the node stays in place,
        // so the removal is still pending when the rebuild runs.
        scene.SetIterating(true);
        if (destroy)
            DestroyObjectImmediate(&leaving);
        else
            leaving.SetEnabled(false);
        scene.SetIterating(false);
        ASSERT_EQ(scene.GetPendingRemovals().size(), 1u);
        FillTwoRooms(*m_Settings, a, b, nullptr);
        m_Settings->AwakeAfterLoad(kAwakeLoadedFromFile);
        scene.BeginFrame();
        // The renderers went in as Leaving 0, B 1, Near 2, A 3, and the rebuild puts A into node
        // 0. Had the queued removal kept handle 0, this flush would take out A in place of
        // Leaving.
        scene.FlushPendingRemovals();

        ASSERT_EQ(scene.GetStaticNodeCount(), 4);
        // Four static nodes and Near remain once Leaving is gone. Near must be at 4, the first
        // dynamic handle, even if the removal had to move it there.
        ASSERT_EQ(scene.GetNodeCount(), 5);
        EXPECT_EQ(scene.GetNode(0).renderer, &a);
        EXPECT_EQ(scene.GetNode(1).renderer, &b);
        EXPECT_EQ(scene.GetNode(4).renderer, &near);
        for (MeshRenderer* renderer : {&a, &b, &near})
            EXPECT_EQ(scene.GetNode(renderer->GetSceneHandle()).renderer, renderer) << renderer->GetName();
        if (!destroy)
        {
            EXPECT_EQ(leaving.GetSceneHandle(), kInvalidSceneHandle);
        }
        // Static slots outlive their renderers, so the data is dropped and the scene rebuilt
        // before the objects are deleted. That brings the node count back to 0, and the second
        // pass starts with the same handles as the first.
        m_Settings->SetPVSData({});
        m_Settings->AwakeAfterLoad(kAwakeLoadedFromFile);
        scene.BeginFrame();
        DeleteMadeObjects();
        EXPECT_EQ(scene.GetNodeCount(), 0);
    }
}

// ---------------------------------------------------------------------------
// Portals

TEST_F(OcclusionTest, LinkedPortalsDriveTheirGate)
{
    BuildTwoRooms(false);
    CullingScene& scene = GetCullingScene();
    EXPECT_EQ(m_Door->GetPortalIndex(), 0);
    EXPECT_FALSE(scene.IsPortalOpen(0)) << "m_Open false on an active game object closes the gate";

    // Setting the flag is followed by a wake each time, which is how a loaded value reaches the
    // gate.
    m_Door->SetOpen(true);
    m_Door->AwakeAfterLoad(kAwakeLoadedFromFile);
    EXPECT_TRUE(scene.IsPortalOpen(0));
    m_Door->SetOpen(false);
    m_Door->AwakeAfterLoad(kAwakeLoadedFromFile);
    EXPECT_FALSE(scene.IsPortalOpen(0));

    // Deactivation opens the gate whatever m_Open says; an inactive portal counts as open.
    m_Door->GetGameObject().Deactivate(kDeactivateWithGameObject);
    // The flag was last set to false, so both open results here come from the inactive game object
    // alone. Waking the portal again must not close the gate.
    EXPECT_TRUE(scene.IsPortalOpen(0));
    EXPECT_TRUE(m_Door->IsOpen());
    m_Door->AwakeAfterLoad(kAwakeLoadedFromFile);
    EXPECT_TRUE(scene.IsPortalOpen(0));
}

TEST_F(OcclusionTest, APortalLeftOutOfNewDataNoLongerDrivesTheGateItHadBefore)
{
    BuildTwoRooms(false);
    OcclusionPortal& newDoor = MakeDoor(false);
    // The new list names only the new door, which takes over portal 0. The old door is still alive
    // and active, so a leftover index would let it drive a gate that now belongs to another.
    m_Settings->SetPVSPortals({PPtr<OcclusionPortal>(&newDoor)});
    m_Settings->SetPVSData(TwoRoomsWriter().Build());
    m_Settings->AwakeAfterLoad(kAwakeLoadedFromFile);
    CullingScene& scene = GetCullingScene();
    scene.BeginFrame();
    ASSERT_EQ(newDoor.GetPortalIndex(), 0);
    EXPECT_EQ(m_Door->GetPortalIndex(), -1) << "unlinked when its data went";
    ASSERT_FALSE(scene.IsPortalOpen(0));

    TestSupport::LogCapture log;
    // The two doors want opposite states, so any call from the old one would show: opening it, and
    // deactivating it further down, would each open gate 0 if it were still linked.
    m_Door->SetOpen(true);
    m_Door->AwakeAfterLoad(kAwakeLoadedFromFile);
    EXPECT_FALSE(scene.IsPortalOpen(0)) << "the new door's gate";
    m_Door->GetGameObject().Deactivate(kDeactivateWithGameObject);
    EXPECT_FALSE(scene.IsPortalOpen(0)) << "the new door's gate";
    EXPECT_TRUE(log.Entries().empty());

    // Dropping the data alone unlinks too.
    m_Settings->SetPVSData({});
    // No wake or frame start comes between: the portals are unlinked as soon as the data goes, so
    // no index is left pointing into released data.
    EXPECT_EQ(newDoor.GetPortalIndex(), -1);
}

TEST_F(OcclusionTest, APortalOnAnInactiveGameObjectIsLinkedOpen)
{
    // The door is marked closed but its game object is inactive. Linking has to look at both,
    // since the flag alone would shut the gate.
    BuildTwoRooms(false, false);
    EXPECT_EQ(m_Door->GetPortalIndex(), 0);
    EXPECT_TRUE(GetCullingScene().IsPortalOpen(0));
}

TEST_F(OcclusionTest, AnUnlinkedPortalNeverCallsTheSceneAndBadIndicesAreRefused)
{
    BuildTwoRooms(false);
    OcclusionPortal& loose = MakeDoor(true);
    EXPECT_EQ(loose.GetPortalIndex(), -1);
    // An unlinked portal has index -1. Passing that on to the scene would log an error, so the
    // empty log shows that neither waking nor deactivating made the call.
    TestSupport::LogCapture log;
    loose.AwakeAfterLoad(kAwakeLoadedFromFile);
    loose.GetGameObject().Deactivate(kDeactivateWithGameObject);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_FALSE(GetCullingScene().IsPortalOpen(0)) << "the linked door's gate is untouched";

    // The data has one portal, so 0 is the only valid index. The cases take the first index past
    // the end, one further out and a negative one.
    for (int32_t index : {1, 5, -2})
    {
        log.Clear();
        GetCullingScene().SetPortalOpen(index, true);
        EXPECT_TRUE(log.HasError("Invalid portal index")) << index;
    }
    EXPECT_FALSE(GetCullingScene().IsPortalOpen(0));
}

// ---------------------------------------------------------------------------
// Camera culling

TEST_F(OcclusionTest, AClosedDoorHidesTheFarRoomFromCamerasThatUseOcclusion)
{
    BuildTwoRooms(false);
    Camera& camera = RoomCamera();
    EXPECT_EQ(Visible(camera), (std::vector<std::string>{"A", "Near"}));
    // The gate is switched directly in the scene, without the door component. The next cull must
    // follow it with no rebuild or new frame in between.
    GetCullingScene().SetPortalOpen(0, true);
    EXPECT_EQ(Visible(camera), (std::vector<std::string>{"A", "B", "Mover", "Near"}));
    GetCullingScene().SetPortalOpen(0, false);
    camera.SetOcclusionCulling(false);
    EXPECT_EQ(Visible(camera), (std::vector<std::string>{"A", "B", "Mover", "Near"})) << "frustum only";
}

TEST_F(OcclusionTest, ACameraOutsideTheDataGetsTheFrustumResultAndLosesBothOcclusionFlags)
{
    BuildTwoRooms(false);
    // At a height of 30 the camera is outside the volume the data covers, so there is nothing to
    // look up. The cull then falls back to the frustum and clears both flags, so later steps such
    // as shadow casters do not query the data either.
    Camera& camera = RoomCamera(Vector3f(10, 30, -20));
    CameraCullOutput occluded;
    camera.Cull(occluded);
    EXPECT_FALSE(occluded.sceneCullParameters.useOcclusionCulling);
    EXPECT_FALSE(occluded.sceneCullParameters.useOcclusionForShadows);
    camera.SetOcclusionCulling(false);
    CameraCullOutput frustum;
    camera.Cull(frustum);
    // Keeps the comparison from passing on two empty results.
    EXPECT_FALSE(Names(frustum).empty());
    EXPECT_EQ(Names(occluded), Names(frustum));
    // Names alone would miss a difference in order or in list, so the raw indices of each culling
    // list are compared as well.
    for (int list = 0; list < kCullingListCount; ++list)
        EXPECT_EQ(std::vector<int32_t>(occluded.visibleIndices[list].indices,
                                       occluded.visibleIndices[list].indices + occluded.visibleIndices[list].count),
                  std::vector<int32_t>(frustum.visibleIndices[list].indices,
                                       frustum.visibleIndices[list].indices + frustum.visibleIndices[list].count))
            << "list " << list;
    // Inside the data the flags stay.
    TransformOf(camera.GetGameObject()).SetLocalPosition(Vector3f(0, 0, -9));
    camera.SetOcclusionCulling(true);
    CameraCullOutput inside;
    camera.Cull(inside);
    EXPECT_TRUE(inside.sceneCullParameters.useOcclusionCulling);
    EXPECT_TRUE(inside.sceneCullParameters.useOcclusionForShadows);
}

TEST_F(OcclusionTest, ADynamicNodeOutsideTheFrustumThatTheBufferReportsVisibleStays)
{
    BuildTwoRooms(false);
    // The camera stands at z = -9 looking down +z, so this small renderer at -9.8 is 0.8 behind it
    // but still in the same room. Added after the rebuild, it is a dynamic node, and with
    // occlusion on the answer for it comes from the occlusion buffer, with no plane test to drop
    // it.
    MeshRenderer& behind = MakeRenderer("Behind", Vector3f(0, 0, -9.8F), 0, 0.1F);
    AddToScene(behind);
    Camera& camera = RoomCamera();
    EXPECT_EQ(Visible(camera), (std::vector<std::string>{"A", "Behind", "Near"}));
    camera.SetOcclusionCulling(false);
    const std::vector<std::string> frustum = Visible(camera);
    EXPECT_EQ(std::count(frustum.begin(), frustum.end(), "Behind"), 0) << "the plane test drops it";
}

TEST_F(OcclusionTest, LightsBehindTheClosedDoorAreNotCulledIn)
{
    BuildTwoRooms(false);
    Camera& camera = RoomCamera();
    // Position, type and range are set before the game object is activated, so the light enters
    // the scene complete. With a range of 2 the far light spans x = 18 to 22 and does not reach
    // into the near room.
    auto makeLight = [&](const char* name, const Vector3f& position) -> Light& {
        GameObject& gameObject = MakeGameObject(name, false);
        TransformOf(gameObject).SetLocalPosition(position);
        Light& light = AddComponent<Light>(gameObject);
        light.SetType(kLightPoint);
        light.SetRange(2.0F);
        m_Made.push_back(&gameObject);
        gameObject.Activate();
        return light;
    };
    Light& near = makeLight("NearLight", Vector3f(0, 0, 3));
    Light& far = makeLight("FarLight", Vector3f(20, 0, 3));
    auto culled = [&camera]() {
        CameraCullOutput output;
        camera.Cull(output);
        std::vector<const Light*> lights;
        for (const CulledLight& light : output.activeLights.lights)
            lights.push_back(light.light);
        return lights;
    };
    EXPECT_EQ(culled(), (std::vector<const Light*>{&near}));
    GetCullingScene().SetPortalOpen(0, true);
    const std::vector<const Light*> open = culled();
    EXPECT_EQ(open.size(), 2u);
    // The order of the culled lights is not fixed once there are two, so the far one is searched
    // for.
    EXPECT_NE(std::find(open.begin(), open.end(), &far), open.end());
}

// ---------------------------------------------------------------------------
// Shadow casters

TEST_F(OcclusionTest, ShadowCastersAreThoseWhoseShadowReachesTheVisibleRoom)
{
    BuildTwoRooms(false);
    Camera& camera = RoomCamera();
    CameraCullOutput output;
    camera.Cull(output);
    ASSERT_TRUE(output.sceneCullParameters.useOcclusionForShadows);
    // Works on a copy of the camera's cull parameters, so each call changes only the light
    // direction. The vector points towards the light, and shadows fall the opposite way.
    auto casters = [&](const Vector3f& towardLight) {
        CullingParameters parameters = output.sceneCullParameters;
        parameters.lightDirection = towardLight;
        CameraCullOutput lists;
        // Each index list gets room for every node of its renderer list, because in the worst case
        // all of them cast.
        for (int l = 0; l < kCullingListCount; ++l)
            lists.AllocateIndexList(l, parameters.renderers[l].count);
        CullShadowCastersWithOcclusion(parameters, lists.visibleIndices);
        std::vector<std::string> names;
        // An index counts within its own culling list, so it has to be looked up in the nodes of
        // the same list; static and dynamic indices overlap.
        for (int l = 0; l < kCullingListCount; ++l)
            for (int32_t i = 0; i < lists.visibleIndices[l].count; ++i)
                names.push_back(static_cast<Renderer*>(parameters.renderers[l].nodes[lists.visibleIndices[l].indices[i]].renderer)->GetName());
        std::sort(names.begin(), names.end());
        return names;
    };
    // Light towards +x: the far room's shadows fall into the visible one.
    EXPECT_EQ(casters(Vector3f(1, 0, 0)), (std::vector<std::string>{"A", "B", "Mover", "Near"}));
    // Towards -x they fall away from it.
    EXPECT_EQ(casters(Vector3f(-1, 0, 0)), (std::vector<std::string>{"A", "Near"}));
}

TEST_F(OcclusionTest, ADirectionalLightsCasterCullAsksTheOcclusionDataWhenTheCameraUsesIt)
{
    RenderEnvironment environment;
    // Turns shadows on through the quality callbacks. The distance of 50 takes in the far room: B
    // is about 24 from the camera, 20 across and 14 ahead.
    environment.qualityShadows = [] { return 2; };
    environment.qualityShadowDistance = [] { return 50.0F; };
    SetRenderEnvironment(environment);
    BuildTwoRooms(false);
    Camera& camera = RoomCamera();
    // Shining towards -x, the far room's shadows fall into the near one; towards +x they do not.
    const float halfTurn = static_cast<float>(M_PI) / 4.0F;
    // A quaternion holds the sine and cosine of half the turn. With 45 degrees the light turns by
    // -90 degrees about y, which swings its +z forward axis to -x; the positive sine below swings
    // it to +x.
    Light& westward = MakeLight("West", kLightDirectional, Vector3f(0, 5, 0), Quaternionf(0, -std::sin(halfTurn), 0, std::cos(halfTurn)));
    Light& eastward = MakeLight("East", kLightDirectional, Vector3f(0, 5, 0), Quaternionf(0, std::sin(halfTurn), 0, std::cos(halfTurn)));
    // Goes through the general caster cull with a real light, where the test above calls the
    // occlusion version directly. The shadow data refers to parameters held through the cull
    // output, so that output must stay alive until the names are read.
    auto casters = [&camera](const Light& light) {
        CameraCullOutput output;
        camera.Cull(output);
        EXPECT_TRUE(output.sceneCullParameters.useOcclusionForShadows);
        const ShadowCullData& data = output.shadowCullData;
        CameraCullOutput lists;
        for (int l = 0; l < kCullingListCount; ++l)
            lists.AllocateIndexList(l, data.sceneCullParameters->renderers[l].count);
        CullShadowCasters(light, data, false, lists.visibleIndices);
        std::vector<std::string> names;
        for (int l = 0; l < kCullingListCount; ++l)
            for (int32_t i = 0; i < lists.visibleIndices[l].count; ++i)
                names.push_back(static_cast<Renderer*>(
                                    data.sceneCullParameters->renderers[l].nodes[lists.visibleIndices[l].indices[i]].renderer)
                                    ->GetName());
        std::sort(names.begin(), names.end());
        return names;
    };
    EXPECT_EQ(casters(westward), (std::vector<std::string>{"A", "B", "Mover", "Near"}));
    EXPECT_EQ(casters(eastward), (std::vector<std::string>{"A", "Near"}));
    // Puts the default environment back so the shadow callbacks do not leak into later tests.
    SetRenderEnvironment(RenderEnvironment());
}

TEST_F(OcclusionTest, TheShadowKernelsIndexBufferLivesOnTheStackUpTo496Nodes)
{
    struct Case
    {
        int32_t nodes;
        bool onStack;
    };
    // The pair 496 and 497 sits on either side of the limit: 496 indices of 4 bytes take 1984
    // bytes, and one more moves the buffer off the stack.
    for (const Case& c : {Case{0, true}, Case{496, true}, Case{497, false}, Case{5000, false}})
    {
        ShadowCasterIndexScratch scratch(c.nodes);
        EXPECT_EQ(scratch.OnStack(), c.onStack) << c.nodes;
        // The alignment must hold for both kinds of storage, so it is checked on each side of the
        // limit.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(scratch.Indices()) % 16, 0u) << c.nodes;
        const auto* self = reinterpret_cast<const unsigned char*>(&scratch);
        const auto* indices = reinterpret_cast<const unsigned char*>(scratch.Indices());
        // Checks the claim by address: a stack buffer lies wholly inside the scratch object, a
        // larger one outside it.
        EXPECT_EQ(indices >= self && indices + 4 * c.nodes <= self + sizeof(scratch), c.onStack) << c.nodes;
        for (int32_t i = 0; i < c.nodes; ++i)
            scratch.Indices()[i] = i;
        // With no nodes there is no last entry, and reading index -1 is avoided.
        EXPECT_EQ(c.nodes == 0 ? 0 : scratch.Indices()[c.nodes - 1], c.nodes == 0 ? 0 : c.nodes - 1);
    }

    // A scene past the stack's room: every dynamic node in the visible room casts.
    BuildTwoRooms(false);
    // The crowd stands in the near room from x = -5 to -0.04. With Near and Mover that makes 499
    // dynamic nodes, past the 496 that fit on the stack.
    for (int i = 0; i < 497; ++i)
        AddToScene(MakeRenderer("Crowd", Vector3f(-5.0F + 0.01F * static_cast<float>(i), 3, 0), 0, 0.05F));
    Camera& camera = RoomCamera();
    CameraCullOutput output;
    camera.Cull(output);
    CullingParameters parameters = output.sceneCullParameters;
    // With the light towards -x, Mover's shadow falls away from the visible room, so Mover is not
    // counted among the casters. A is static and belongs to another list, which leaves 497 + 1 =
    // 498.
    parameters.lightDirection = Vector3f(-1, 0, 0);
    CameraCullOutput lists;
    for (int l = 0; l < kCullingListCount; ++l)
        lists.AllocateIndexList(l, parameters.renderers[l].count);
    CullShadowCastersWithOcclusion(parameters, lists.visibleIndices);
    EXPECT_EQ(lists.visibleIndices[kDynamicRenderers].count, 497 + 1) << "the crowd and Near";
}

// ---------------------------------------------------------------------------
// Occlusion areas

TEST_F(OcclusionTest, AreasResetToAUnitViewVolumeAndRoundTrip)
{
    GameObject& gameObject = MakeGameObject("Area", false);
    m_Made.push_back(&gameObject);
    OcclusionArea& area = AddComponent<OcclusionArea>(gameObject);
    // Each field gets a value other than its default, so a reset that skipped one would show.
    area.SetSize(Vector3f(4, 5, 6));
    area.SetCenter(Vector3f(1, 2, 3));
    area.SetIsViewVolume(false);
    area.ResetToDefaults();
    EXPECT_EQ(area.GetSize(), Vector3f(1, 1, 1));
    EXPECT_EQ(area.GetCenter(), Vector3f(0, 0, 0));
    EXPECT_TRUE(area.GetIsViewVolume());

    // Set away from the defaults once more: a fresh copy could already hold the default values,
    // and a field missing from the transfer would go unnoticed.
    area.SetSize(Vector3f(4, 5, 6));
    area.SetCenter(Vector3f(-1, 2, -3));
    area.SetIsViewVolume(false);
    OcclusionArea& copy = Make<OcclusionArea>();
    ExpectObjectRoundTrip(area, copy, kSkipHierarchyLinks);
    EXPECT_EQ(copy.GetSize(), Vector3f(4, 5, 6));
    EXPECT_EQ(copy.GetCenter(), Vector3f(-1, 2, -3));
    EXPECT_FALSE(copy.GetIsViewVolume());
    DestroyObjectImmediate(&copy);

    // Six floats (size, then centre), one byte, padding; a portal: the byte first.
    const std::vector<uint8_t> bytes = WriteObjectBytes(area, kSkipHierarchyLinks);
    // 6 * 4 = 24 bytes of floats, the flag at offset 24 and 3 bytes of padding make 28. The two
    // fields are told apart by value: the leading 4 is the size's x, where the centre's would be
    // -1.
    ASSERT_EQ(bytes.size(), 28u);
    float first;
    std::memcpy(&first, bytes.data(), 4);
    EXPECT_EQ(first, 4.0F);
    EXPECT_EQ(bytes[24], 0);
    OcclusionPortal& portal = MakeDoor(false);
    portal.SetCenter(Vector3f(7, 8, 9));
    OcclusionPortal& portalCopy = Make<OcclusionPortal>();
    ExpectObjectRoundTrip(portal, portalCopy, kSkipHierarchyLinks);
    EXPECT_FALSE(portalCopy.GetOpen());
    EXPECT_EQ(portalCopy.GetCenter(), Vector3f(7, 8, 9));
    EXPECT_EQ(portalCopy.GetPortalIndex(), -1);
    const std::vector<uint8_t> portalBytes = WriteObjectBytes(portal, kSkipHierarchyLinks);
    // The same 28 bytes in another order: the flag and its padding fill the first 4, so the floats
    // begin at offset 4. The 7 found there shows that the portal writes its centre before its
    // size, the reverse of the area.
    ASSERT_EQ(portalBytes.size(), 28u);
    EXPECT_EQ(portalBytes[0], 0);
    std::memcpy(&first, portalBytes.data() + 4, 4);
    EXPECT_EQ(first, 7.0F);
    DestroyObjectImmediate(&portalCopy);
}
} // namespace
