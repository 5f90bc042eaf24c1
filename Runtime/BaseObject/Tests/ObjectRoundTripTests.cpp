// Each scene class's one transfer body, end to end: an object filled with
// values other than the defaults is written, read back into a fresh object
// of its class and compared field by field, and its type tree is walked
// over the written bytes. A field left out of the body, or one the kinds of
// transfer treat in another order, fails here.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseObject/NamedObject.h"
#include "Runtime/BaseObject/TagManager.h"
#include "Runtime/BaseObject/TagManagerTables.h"
#include "Runtime/BaseObject/Tests/BehaviourTestSupport.h"
#include "Runtime/BaseObject/TestSupport/ManagerTestSupport.h"
#include "Runtime/BaseObject/TestSupport/ObjectRoundTrip.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"

namespace
{
// The scene tests run once per entry. With 0 the links to owner, parent, children and components
// are part of the data; with kSkipHierarchyLinks they are left out, and the copy is expected to
// show 0 or an empty list in their place.
const TransferOptions kBothLinkModes[] = {0, kSkipHierarchyLinks};

// A named asset with nothing of its own: NamedObject's fields alone.
class NamedProbe : public NamedObject
{
    ORVEL_OBJECT_CLASS(NamedProbe, NamedObject, 210)
    ORVEL_OBJECT_TRANSFERS()
public:
    NamedProbe(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<NamedProbe>(&ProduceObject<NamedProbe>, false); }
    // Hands RegisterClass over to be called later instead of running it here, and leaves the other
    // three slots null because the probe has no further class-wide work.
    static void RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, nullptr, nullptr, nullptr); }
};

class SceneRoundTrip : public behaviour_test::BehaviourEngineFixture
{
protected:
    // Calls the base fixture first, since an override that skipped it would lose the registrations
    // the scene helpers depend on. NamedObject then comes before NamedProbe, which derives from
    // it.
    void RegisterExtraClassCallbacks() override
    {
        behaviour_test::BehaviourEngineFixture::RegisterExtraClassCallbacks();
        NamedObject::RegisterClassCallbacks();
        NamedProbe::RegisterClassCallbacks();
    }
};

// Picks the expected value for the mode under test. Options 0 give true, so a GameObject copy
// should have 2 components; with the kSkipHierarchyLinks bit set it gives false and the expected
// count is 0.
bool Linked(TransferOptions options)
{
    return (options & kSkipHierarchyLinks) == 0;
}
} // namespace

TEST_F(SceneRoundTrip, GameObject)
{
    GameObject& source = MakeGameObject("Hero");
    // The recorder is the second component; the first is the Transform that MakeGameObject
    // provides. That makes the 2 expected below.
    AddRecorder(source);
    source.SetLayer(5);
    source.SetTag(3);
    for (TransferOptions options : kBothLinkModes)
    {
        SCOPED_TRACE(options);
        // A new copy for each mode, so links read in the first pass can't show up in the second,
        // where none are expected.
        GameObject& copy = Make<GameObject>();
        ExpectObjectRoundTrip(source, copy, options);
        EXPECT_STREQ(copy.GetName(), "Hero");
        EXPECT_EQ(copy.GetLayer(), 5u);
        EXPECT_EQ(copy.GetTag(), 3);
        EXPECT_TRUE(copy.IsActive());
        // Fatal on a mismatch, because the loop below uses the copy's count to index the source.
        // With the links skipped the count is 0 and the loop body does not run.
        ASSERT_EQ(copy.GetComponentCount(), Linked(options) ? 2 : 0);
        for (int i = 0; i < copy.GetComponentCount(); ++i)
        {
            EXPECT_EQ(copy.GetComponentClassIDAtIndex(i), source.GetComponentClassIDAtIndex(i));
            // The copy's entry is compared by the instance id stored in its reference, while the
            // source side goes through the component itself.
            EXPECT_EQ(copy.GetComponentListInternal()[i].component.GetInstanceID(), source.GetComponentAtIndex(i)->GetInstanceID());
        }
    }
}

TEST_F(SceneRoundTrip, Transform)
{
    GameObject& parent = MakeGameObject("Parent");
    GameObject& gameObject = MakeGameObject("Subject");
    GameObject& firstChild = MakeGameObject("First");
    GameObject& secondChild = MakeGameObject("Second");
    // The subject gets a parent as well as two children, so links in both directions are covered
    // by one object.
    LinkChildRaw(parent, gameObject);
    LinkChildRaw(gameObject, firstChild);
    LinkChildRaw(gameObject, secondChild);
    Transform& source = TransformOf(gameObject);
    // The components can all be held exactly in a float, which lets the checks below compare for
    // equality. The quaternion has unit length: four squares of 0.25 add up to 1.
    source.SetLocalTRS(Vector3f(1.5F, -2.0F, 3.25F), Quaternionf(0.5F, -0.5F, 0.5F, 0.5F), Vector3f(2.0F, 3.0F, -4.0F));

    for (TransferOptions options : kBothLinkModes)
    {
        SCOPED_TRACE(options);
        Transform& copy = Make<Transform>();
        ExpectObjectRoundTrip(source, copy, options);
        EXPECT_EQ(copy.GetLocalPosition(), source.GetLocalPosition());
        EXPECT_EQ(copy.GetLocalRotation(), source.GetLocalRotation());
        EXPECT_EQ(copy.GetLocalScale(), source.GetLocalScale());
        EXPECT_EQ(copy.GetGameObjectInstanceID(), Linked(options) ? gameObject.GetInstanceID() : 0);
        EXPECT_EQ(copy.GetParentLinkInternal().GetInstanceID(), Linked(options) ? TransformOf(parent).GetInstanceID() : 0);
        // Also fatal, as the loop indexes both child lists by the copy's size. Comparing index by
        // index checks the order of the children too, not just which ones are there.
        ASSERT_EQ(copy.GetChildrenInternal().Size(), Linked(options) ? 2u : 0u);
        for (size_t i = 0; i < copy.GetChildrenInternal().Size(); ++i)
            EXPECT_EQ(copy.GetChildrenInternal()[i].GetInstanceID(), source.GetChildrenInternal()[i].GetInstanceID());
    }
}

TEST_F(SceneRoundTrip, ComponentAndBehaviour)
{
    GameObject& gameObject = MakeGameObject("Holder");
    RecordingComponent& component = AddRecorder(gameObject);
    behaviour_test::UpdateRecordingBehaviour& behaviour = AddComponent<behaviour_test::UpdateRecordingBehaviour>(gameObject);
    // Turned off because a fresh behaviour starts enabled; a copy that missed the field would then
    // still read as enabled.
    behaviour.SetEnabled(false);
    for (TransferOptions options : kBothLinkModes)
    {
        SCOPED_TRACE(options);
        // Component and behaviour sit on the same GameObject, so one expected owner id serves both
        // copies: the holder's id, or 0 when links are skipped.
        const InstanceID expectedOwner = Linked(options) ? gameObject.GetInstanceID() : 0;

        RecordingComponent& componentCopy = Make<RecordingComponent>();
        ExpectObjectRoundTrip(component, componentCopy, options);
        EXPECT_EQ(componentCopy.GetGameObjectInstanceID(), expectedOwner);

        behaviour_test::UpdateRecordingBehaviour& behaviourCopy = Make<behaviour_test::UpdateRecordingBehaviour>();
        // Confirms the starting value, so that the disabled state checked after the round trip can
        // have come from nothing but the bytes read.
        ASSERT_TRUE(behaviourCopy.GetEnabled());
        ExpectObjectRoundTrip(behaviour, behaviourCopy, options);
        EXPECT_FALSE(behaviourCopy.GetEnabled());
        EXPECT_EQ(behaviourCopy.GetGameObjectInstanceID(), expectedOwner);
    }
}

TEST_F(SceneRoundTrip, NamedObject)
{
    // A common name and a name of its own take different paths in memory.
    for (const char* name : {"Main Camera", "a name of its own"})
    {
        SCOPED_TRACE(name);
        // Source and copy are both new for each name, so the second name is not set over the
        // first.
        NamedProbe& source = Make<NamedProbe>();
        source.SetName(name);
        NamedProbe& copy = Make<NamedProbe>();
        ExpectObjectRoundTrip(source, copy);
        EXPECT_STREQ(copy.GetName(), name);
    }
}

namespace
{
class TagManagerRoundTrip : public ManagerFixture
{
protected:
    void SetUp() override { StartEngine(); }

    static TagManager& NewTagManager()
    {
        // The unchecked cast holds because the class id passed is TagManager's own. Two calls give
        // two separate managers, one to write from and one to read into.
        return *static_cast<TagManager*>(CreateObjectOfClass(TagManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    }
};

// The tables and sorting layers as the manager's fields give them.
struct TagState
{
    std::vector<std::string> userTags;
    std::vector<std::string> layers;
    std::vector<std::string> sortingLayers;

    bool operator==(const TagState&) const = default;
};

// Tags and layer names come from functions that take no manager, and just the sorting layers come
// from the argument. Take the state after reading the manager of interest and before reading
// another.
TagState CurrentTagState(const TagManager& manager)
{
    TagState state;
    std::vector<EngineString> tags;
    CollectUserTagNames(tags);
    for (const EngineString& tag : tags)
        state.userTags.push_back(tag.c_str());
    for (int layer = 0; layer < kLayerCount; ++layer)
        state.layers.push_back(LayerIndexToName(layer).c_str());
    // Folds an entry into one string so that states compare as plain lists and a failure prints
    // readably: name "Back", user id 7 and unique id 1001 become "Back 7 1001".
    for (const SortingLayerEntry& entry : manager.GetSortingLayers())
        state.sortingLayers.push_back(std::string(entry.name.c_str()) + " " + std::to_string(entry.userID) + " " +
                                      std::to_string(entry.uniqueID));
    return state;
}
} // namespace

TEST_F(TagManagerRoundTrip, TagManager)
{
    // A file with two user tags, two user layers and three sorting layers.
    std::vector<EngineString> tags = {"Enemy", "Pickup", ""};
    std::vector<EngineString> layers(kLayerCount);
    layers[9] = "Ground";
    layers[31] = "Last";
    std::vector<SortingLayerEntry> sortingLayers(3);
    sortingLayers[0].name = "Back";
    sortingLayers[0].userID = 7;
    sortingLayers[0].uniqueID = 1001;
    // Both ids keep their constructed values here, and the entry sits between two others, so its
    // place in the list is tested along with its content.
    sortingLayers[1].name = "Default";
    sortingLayers[2].name = "Front";
    sortingLayers[2].userID = 9;
    sortingLayers[2].uniqueID = 1002;
    // Builds the manager's data by hand. The order of tags, layers and sorting layers must match
    // what ReadObjectData takes, and the layers go out as kLayerCount single strings, not as one
    // container.
    const std::vector<uint8_t> file = WriteBytes(0, [&](BinaryWriteTransfer& transfer) {
        transfer.Transfer(tags);
        for (EngineString& layer : layers)
            transfer.Transfer(layer);
        transfer.Transfer(sortingLayers);
    });
    TagManager& source = NewTagManager();
    ASSERT_TRUE(ReadBytes(file, 0, [&](BinaryReadTransfer& transfer) { source.ReadObjectData(transfer); }));
    // Captured before the copy is read, since the tag and layer lookups are shared by both
    // managers.
    const TagState written = CurrentTagState(source);
    // These checks are fatal because two equally empty states would compare equal at the end. The
    // empty third tag has to keep its place, so the list has three entries, not two.
    ASSERT_EQ(written.userTags, (std::vector<std::string>{"Enemy", "Pickup", ""}));
    ASSERT_EQ(written.layers[9], "Ground");
    ASSERT_EQ(written.sortingLayers.size(), 3u);

    TagManager& copy = NewTagManager();
    ExpectObjectRoundTrip(source, copy);
    EXPECT_EQ(CurrentTagState(copy), written);
}

TEST_F(TagManagerRoundTrip, SortingLayerEntry)
{
    SortingLayerEntry source;
    source.name = "Overlay";
    source.userID = 12;
    source.uniqueID = 345;
    const std::vector<uint8_t> bytes = WriteField(source);
    SortingLayerEntry copy;
    ASSERT_TRUE(ReadField(bytes, copy));
    EXPECT_EQ(copy.name, source.name);
    EXPECT_EQ(copy.userID, source.userID);
    EXPECT_EQ(copy.uniqueID, source.uniqueID);

    TypeTree tree;
    // The builder gets the entry's address and size along with the transfer, so the tree can be
    // checked against the object as well as the bytes. An empty list of mismatches means that they
    // agree.
    BuildTypeTreeForData(tree, 0, &source, sizeof(source), [&](TypeTreeBuilder& builder) { builder.Transfer(source, "Base"); });
    EXPECT_EQ(TypeTreeMismatches(tree, bytes, &source), std::vector<std::string>());
}
