// Off-mesh link components on the scene's mesh: their run-time connections
// between the end transforms, made, followed, re-made and removed, and their
// serialized form.
#include <functional>
#include <iterator>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/TestSupport/ObjectRoundTrip.h"
#include "Runtime/Navigation/TestSupport/NavSceneFixture.h"

namespace
{
// SetUp puts both ends on one mesh, 4 units apart along x. Links made by MakeLink share those two
// transforms, so moving m_From or m_To in a test moves that end for every link made so far.
class NavLinkTest : public NavSceneTest
{
protected:
    void SetUp() override
    {
        NavSceneTest::SetUp();
        m_Mesh = &MakeNavMesh(GridBytes(2, 2));
        // The mesh has to be the scene's before any link is activated, because activation is the
        // moment a link first connects.
        ActivateScene(m_Mesh);
        m_From = &TransformOf(MakeGameObject("from"));
        m_To = &TransformOf(MakeGameObject("to"));
        m_From->SetPosition(Vector3f(3, 0, 5));
        m_To->SetPosition(Vector3f(7, 0, 5));
    }
    // A link between the two ends, set up by `edit` before it is activated.
    OffMeshLink& MakeLink(const std::function<void(OffMeshLink&)>& edit = nullptr)
    {
        // The holder starts inactive so that the ends and the edits are in place when Activate()
        // runs. The connection then exists as soon as MakeLink returns, and tests read it without
        // stepping a frame.
        GameObject& holder = MakeGameObject("link", false);
        OffMeshLink& link = AddComponent<OffMeshLink>(holder);
        link.SetStart(m_From);
        link.SetEnd(m_To);
        if (edit)
            edit(link);
        holder.Activate();
        return link;
    }
    // Looks the record up afresh from the link's current reference, so a call after a frame sees
    // the connection that frame left, not an earlier one.
    const dtRuntimeOffMeshLink* RecordOf(const OffMeshLink& link) const
    {
        return m_Mesh->GetRuntimeMesh()->runtimeLinkOfRef(link.GetConnection());
    }
    // Run-time connections in use over every slot.
    int ConnectionsInUse() const
    {
        const dtNavMesh* mesh = m_Mesh->GetRuntimeMesh();
        int count = 0;
        for (int slot = 0; slot < mesh->slotCount(); ++slot)
        {
            const dtRuntimeLinkTable& table = mesh->runtimeLinkTable(slot);
            // connectionsInUse is the index of the first entry and next leads to the following
            // one, with a negative index ending the list. An empty table starts at -1 and adds
            // nothing.
            for (int32_t i = table.connectionsInUse; i >= 0; i = table.connections[i].next)
                ++count;
        }
        return count;
    }
    NavMesh* m_Mesh = nullptr;
    Transform* m_From = nullptr;
    Transform* m_To = nullptr;
};

TEST_F(NavLinkTest, AnEnabledLinkConnectsItsEndsWithItsSettings)
{
    OffMeshLink& link = MakeLink([](OffMeshLink& l) {
        l.m_NavMeshLayer = 3;
        l.m_CostOverride = 7.0F;
        l.m_BiDirectional = false;
    });
    ASSERT_NE(link.GetConnection(), 0u);
    EXPECT_EQ(link.GetManagerIndex(), 0);
    const dtRuntimeOffMeshLink* record = RecordOf(link);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->record.start[0], 3.0F);
    EXPECT_EQ(record->record.end[0], 7.0F);
    // The id is compared as an unsigned 32-bit value, so a negative instance id would show up
    // wrapped, -2 as 4294967294.
    EXPECT_EQ(record->record.userId, static_cast<uint32_t>(link.GetInstanceID()));
    EXPECT_EQ(record->record.costOverride, 7.0F);
    EXPECT_EQ(record->layer, 3);
    uint32_t userId = 0;
    // The mesh's own lookup by reference must give the same id as the record read directly above.
    ASSERT_TRUE(dtSucceeded(m_Mesh->GetRuntimeMesh()->offMeshUserId(link.GetConnection(), &userId)));
    EXPECT_EQ(userId, static_cast<uint32_t>(link.GetInstanceID()));
}

TEST_F(NavLinkTest, LayerOneAndADeactivatedLinkAddNothing)
{
    // Each link has only one reason not to connect, so a failure tells which of the two conditions
    // broke.
    OffMeshLink& notWalkable = MakeLink([](OffMeshLink& l) { l.m_NavMeshLayer = 1; });
    OffMeshLink& off = MakeLink([](OffMeshLink& l) { l.m_Activated = false; });
    Frames(3);
    EXPECT_EQ(notWalkable.GetConnection(), 0u);
    EXPECT_EQ(off.GetConnection(), 0u);
    // Both are registered, and neither keeps asking.
    EXPECT_EQ(Manager().OffMeshLinkCount(), 2u);
    EXPECT_FALSE(notWalkable.NeedsUpdate());
    EXPECT_FALSE(off.NeedsUpdate());
    // Even a new mesh does not make them connect.
    ActivateScene(m_Mesh);
    // One step is enough for a willing link to connect again, so a reference that is still zero
    // afterwards is a refusal and not a delay.
    Frames(1);
    EXPECT_EQ(notWalkable.GetConnection(), 0u);
    EXPECT_EQ(off.GetConnection(), 0u);
}

TEST_F(NavLinkTest, AnAutoUpdatingLinkIsRemadeInTheSameFrameOnceAnEndMovedItsRadius)
{
    OffMeshLink& link = MakeLink([](OffMeshLink& l) { l.m_AutoUpdatePositions = true; });
    // Woken links make their connection once more in the first step.
    EXPECT_TRUE(link.NeedsUpdate());
    Frame(1.0F / 30.0F);
    EXPECT_FALSE(link.NeedsUpdate());
    // Taken after the first step, because that step makes the connection once more and could
    // change the reference.
    const dtPolyId first = link.GetConnection();
    ASSERT_NE(first, 0u);
    const float radius = RecordOf(link)->record.radius;
    EXPECT_FLOAT_EQ(radius, 0.5F);
    // The end goes to 7 + 0.9 * 0.5 = 7.45, which is 0.45 from where the connection was made and
    // so inside the radius of 0.5. The reference and the recorded end both have to stay.
    m_To->SetPosition(Vector3f(7.0F + 0.9F * radius, 0, 5));
    Frame(1.0F / 30.0F);
    EXPECT_EQ(link.GetConnection(), first);
    EXPECT_EQ(RecordOf(link)->record.end[0], 7.0F);
    // This second move is only 0.05 from the last position but exactly 0.5 from the recorded end
    // at 7. The link is re-made, which shows that distance is measured from the recorded end, so
    // small moves add up, and that a distance equal to the radius counts.
    m_To->SetPosition(Vector3f(7.0F + radius, 0, 5));
    Frame(1.0F / 30.0F);
    // The new reference is only compared with zero. That the old connection was replaced shows in
    // the new end and in the count of one below.
    ASSERT_NE(link.GetConnection(), 0u);
    EXPECT_EQ(RecordOf(link)->record.end[0], 7.5F);
    EXPECT_EQ(ConnectionsInUse(), 1);
    // A link that does not follow its ends stays where it was made.
    OffMeshLink& fixed = MakeLink();
    Frame(1.0F / 30.0F);
    const dtPolyId kept = fixed.GetConnection();
    // This end moves by about 4.5 units, far over the radius, so only the cleared
    // m_AutoUpdatePositions can keep the second link in place.
    m_From->SetPosition(Vector3f(1, 0, 1));
    Frames(2);
    EXPECT_EQ(fixed.GetConnection(), kept);
}

TEST_F(NavLinkTest, DestroyingALinkRemovesItsConnectionAndItsRegistryEntry)
{
    OffMeshLink& first = MakeLink();
    OffMeshLink& second = MakeLink();
    const dtPolyId connection = first.GetConnection();
    ASSERT_NE(connection, 0u);
    ASSERT_EQ(Manager().OffMeshLinkCount(), 2u);
    ASSERT_EQ(ConnectionsInUse(), 2);
    // The link goes with its game object, so `first` must not be used after this call.
    DestroyObjectImmediate(&first.GetGameObject());
    EXPECT_EQ(ConnectionsInUse(), 1);
    // Asserted, not just expected, because the next line indexes entry 0.
    ASSERT_EQ(Manager().OffMeshLinkCount(), 1u);
    EXPECT_EQ(Manager().OffMeshLinkAt(0), &second);
    // The survivor was entry 1. The registry closes the gap and also rewrites the index held by
    // the link, so the two keep agreeing.
    EXPECT_EQ(second.GetManagerIndex(), 0);
    EXPECT_NE(RecordOf(second), nullptr);
}

TEST_F(NavLinkTest, ANewMeshOrChangedTilesMakeEveryLinkConnectAgainInTheNextStep)
{
    OffMeshLink& link = MakeLink();
    const dtPolyId before = link.GetConnection();
    ASSERT_NE(before, 0u);
    // The connections are dropped at once, but making them again waits for the next step. Between
    // the two the link has reference 0 and NeedsUpdate() is true.
    Manager().TilesChanged();
    EXPECT_EQ(link.GetConnection(), 0u);
    EXPECT_TRUE(link.NeedsUpdate());
    EXPECT_EQ(ConnectionsInUse(), 0);
    Frame(1.0F / 30.0F);
    EXPECT_NE(link.GetConnection(), 0u);
    // The mesh going away only forgets the connection.
    m_Mesh->DestroyRuntime();
    EXPECT_EQ(link.GetConnection(), 0u);
    // Losing the mesh is not the same as being unregistered: the link keeps its entry and could be
    // asked to connect again.
    EXPECT_EQ(link.GetManagerIndex(), 0);
}

TEST_F(NavLinkTest, AnInactiveLinkKeepsAskingUntilItsObjectIsActive)
{
    OffMeshLink& link = MakeLink();
    GameObject& holder = link.GetGameObject();
    // Kept before the deactivation, which sets the link's own reference to zero.
    const dtPolyId made = link.GetConnection();
    holder.Deactivate(kDeactivateWithGameObject);
    EXPECT_EQ(link.GetConnection(), 0u);
    EXPECT_NE(made, 0u);
    EXPECT_EQ(ConnectionsInUse(), 0);
    EXPECT_EQ(link.GetManagerIndex(), -1);
    // The link is out of the registry here, so the test invalidates and updates it by hand. The
    // update finds the object inactive, makes nothing and leaves the request standing.
    link.InvalidateConnection();
    link.Update();
    EXPECT_TRUE(link.NeedsUpdate());
    EXPECT_EQ(link.GetConnection(), 0u);
    holder.Activate();
    // Activation connects without a frame in between, as it does in MakeLink.
    EXPECT_NE(link.GetConnection(), 0u);
    EXPECT_EQ(ConnectionsInUse(), 1);
}

// A mesh whose tile 0 holds one stored connection on layer 3, made by the
// bake for a link that names it through its stored reference.
class NavBakedLinkTest : public NavSceneTest
{
protected:
    void SetUp() override
    {
        NavSceneTest::SetUp();
        m_Mesh = &MakeNavMesh(GridBytes(2, 1, 10.0F, 4, 0.5F, [](std::vector<NavMeshTileSetWriter::NavSoupTile>& soup) {
            NavMeshTileSetWriter::NavSoupConnection connection;
            // The stored connection runs along z at x = 2, while the transforms of MakeBakedLink
            // lie at x = 3 and x = 7. A start of 3 can therefore only come from the transforms.
            connection.start = {2, 0, 2};
            connection.end = {2, 0, 8};
            connection.bidirectional = true;
            connection.layer = 3;
            soup[0].connections.push_back(connection);
        }));
        ActivateScene(m_Mesh);
        // The connection was added to soup[0] as its only one, hence tile 0, index 0.
        m_Stored = Runtime().offMeshRefOf(0, 0);
    }
    dtNavMesh& Runtime() const { return *m_Mesh->GetRuntimeMesh(); }
    // A loaded link with the stored reference, its settings set by `edit`.
    OffMeshLink& MakeBakedLink(const std::function<void(OffMeshLink&)>& edit)
    {
        GameObject& from = MakeGameObject("from");
        GameObject& to = MakeGameObject("to");
        TransformOf(from).SetPosition(Vector3f(3, 0, 5));
        TransformOf(to).SetPosition(Vector3f(7, 0, 5));
        GameObject& holder = MakeGameObject("baked", false);
        OffMeshLink& link = AddComponent<OffMeshLink>(holder);
        link.SetStart(&TransformOf(from));
        link.SetEnd(&TransformOf(to));
        // The stored reference is what makes this a baked link, and it has to be set before the
        // activation that reads it. Unlike in MakeLink, `edit` is called unchecked, so it must not
        // be empty.
        link.m_DtPolyRef = m_Stored;
        edit(link);
        holder.Activate();
        return link;
    }
    const dtOffMeshRecord& StoredRecord() const
    {
        const dtOffMeshRecord* record = nullptr;
        // EXPECT is used because gtest's ASSERT macros cannot return from a function with a
        // result. Callers need a valid m_Stored, as the record is dereferenced afterwards.
        EXPECT_TRUE(Runtime().offMeshRecordOfRef(m_Stored, &record, nullptr));
        return *record;
    }
    // The mask is 1 << 3 = 8 while the stored connection is switched on and 0 while it is off. A
    // missing polygon gives a value that is neither, so it cannot pass for a switched-off
    // connection.
    uint32_t StoredMask() const
    {
        const dtPolygon* polygon = nullptr;
        EXPECT_TRUE(Runtime().offMeshRecordOfRef(m_Stored, nullptr, &polygon));
        return polygon != nullptr ? polygon->layerMask : 0xDEADu;
    }
    NavMesh* m_Mesh = nullptr;
    dtPolyId m_Stored = 0;
};

TEST_F(NavBakedLinkTest, ABakedLinkConfiguresItsStoredConnectionAndLeavesItInItsActivationWhenDisabled)
{
    ASSERT_NE(m_Stored, 0u);
    ASSERT_EQ(StoredMask(), 1u << 3);
    OffMeshLink& link = MakeBakedLink([](OffMeshLink& l) {
        l.m_CostOverride = 4.0F;
        l.m_Activated = false;
    });
    // It stays out of the registry and makes no run-time connection of its own.
    Frames(2);
    EXPECT_EQ(link.GetManagerIndex(), -1);
    EXPECT_EQ(link.GetConnection(), 0u);
    EXPECT_EQ(Manager().OffMeshLinkCount(), 0u);
    // The id and the cost are written to the stored record even though the link is not activated;
    // only the layer mask keeps the connection out of use.
    EXPECT_EQ(StoredRecord().userId, static_cast<uint32_t>(link.GetInstanceID()));
    EXPECT_EQ(StoredRecord().costOverride, 4.0F);
    EXPECT_EQ(StoredMask(), 0u);
    // Switching the component on and off re-applies its activation either way.
    link.m_Activated = true;
    link.SetEnabled(false);
    EXPECT_EQ(StoredMask(), 1u << 3) << "disabled: in the state of m_Activated";
    link.m_Activated = false;
    link.SetEnabled(true);
    EXPECT_EQ(StoredMask(), 0u) << "enabled again";
    link.SetEnabled(false);
    EXPECT_EQ(StoredMask(), 0u);
    EXPECT_EQ(link.GetConnection(), 0u);
}

TEST_F(NavBakedLinkTest, AnAutoUpdatingBakedLinkSwitchesItsStoredConnectionOffWhileItRunsItsOwn)
{
    OffMeshLink& link = MakeBakedLink([](OffMeshLink& l) { l.m_AutoUpdatePositions = true; });
    Frame(1.0F / 30.0F);
    // Following its transforms needs updates from the manager, so this baked link is registered,
    // unlike the one in the test above.
    EXPECT_EQ(link.GetManagerIndex(), 0);
    ASSERT_NE(link.GetConnection(), 0u);
    const dtRuntimeOffMeshLink* record = Runtime().runtimeLinkOfRef(link.GetConnection());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->record.start[0], 3.0F);
    // With the stored connection masked out, the mesh does not offer the old and the new
    // connection side by side.
    EXPECT_EQ(StoredMask(), 0u);
    // Disabled: the run-time connection goes, the stored one is back as m_Activated says.
    link.SetEnabled(false);
    EXPECT_EQ(link.GetConnection(), 0u);
    EXPECT_EQ(link.GetManagerIndex(), -1);
    EXPECT_EQ(Runtime().runtimeLinkTable(0).connectionsInUse, -1);
    EXPECT_EQ(StoredMask(), 1u << 3);
}

TEST_F(NavLinkTest, TheLinkDescribesItsFieldsInStreamOrderAtLayoutVersionTwo)
{
    GameObject& holder = MakeGameObject("described", false);
    OffMeshLink& link = AddComponent<OffMeshLink>(holder);
    const TypeTree tree = BuildObjectTree(link, 0);
    EXPECT_EQ(tree.m_Type, "OffMeshLink");
    EXPECT_EQ(tree.m_Version, 2);
    struct Field
    {
        const char* name;
        const char* type;
        // Holds just the alignment bit and bit 1, the two that the comparison below lets through.
        FieldMetaFlags flags;
    };
    // After the behaviour's two fields; only the cost is followed by padding.
    const Field expected[] = {
        {"m_NavMeshLayer", "unsigned int", 0},
        {"m_Start", "PPtr<Transform>", 0},
        {"m_End", "PPtr<Transform>", 0},
        {"m_DtPolyRef", "unsigned int", 1},
        {"m_CostOverride", "float", kAlignBytesFlag},
        {"m_BiDirectional", "bool", 0},
        {"m_Activated", "bool", 0},
        {"m_AutoUpdatePositions", "bool", 0},
    };
    // Asserted because the loop below advances through the children without checking for their
    // end.
    ASSERT_EQ(tree.m_Children.size(), 2u + std::size(expected));
    auto child = std::next(tree.m_Children.begin(), 2);
    for (const Field& field : expected)
    {
        EXPECT_EQ(child->m_Name, field.name);
        EXPECT_EQ(child->m_Type, field.type) << field.name;
        // Other flags are masked away, so a field may carry them without failing here.
        EXPECT_EQ(child->m_MetaFlag & (kAlignBytesFlag | 1), field.flags) << field.name;
        ++child;
    }
    OffMeshLink& copy = AddComponent<OffMeshLink>(MakeGameObject("copy", false));
    ExpectObjectRoundTrip(link, copy);
}
} // namespace
