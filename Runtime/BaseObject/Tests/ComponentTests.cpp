// Component: its link to the game object, waking after load, the repair of
// a one-sided link, and its serialized form.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// Every case builds its objects through the scene helpers and then calls one Component operation
// directly, so it checks the component's side of the link alone. That link holds either an
// instance ID still to be looked up (lazy) or the address of the game object, and several cases
// turn on which of the two it holds at a given moment. The write, read, type tree and remap cases
// are each run a second time with kSkipHierarchyLinks, under which the link must drop out
// entirely.
class Components : public SceneTest
{
};
} // namespace

// A component made on its own is a valid state: with no game object it answers null and inactive.
TEST_F(Components, ComponentIsACreatableClassBelowEditorExtension)
{
    const ClassRecord* record = FindClassRecord(Component::kClassID);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->name, "Component");
    EXPECT_EQ(GetBaseClassId(Component::kClassID), EditorExtension::kClassID);
    EXPECT_FALSE(record->isAbstract);
    Component& component = Make<Component>();
    EXPECT_EQ(component.GetGameObjectPtr(), nullptr);
    EXPECT_FALSE(component.IsActive());
}

TEST_F(Components, IsActiveFollowsTheGameObject)
{
    // The game object starts inactive; activating it must change the recorder's answer although
    // the recorder itself is never touched.
    GameObject& gameObject = MakeGameObject("G", false);
    RecordingComponent& recorder = AddRecorder(gameObject);
    EXPECT_FALSE(recorder.IsActive());
    gameObject.Activate();
    EXPECT_TRUE(recorder.IsActive());
}

TEST_F(Components, AwakeAfterLoadResolvesTheLink)
{
    GameObject& gameObject = MakeGameObject("G");
    Component& component = Make<Component>();
    // Sets only the component's side, as an ID, so there is something left for AwakeAfterLoad to
    // resolve.
    component.GetGameObjectLink().SetInstanceIDLazy(gameObject.GetInstanceID());
    ASSERT_TRUE(component.GetGameObjectLink().IsLazy());
    component.AwakeAfterLoad(kAwakeFromCode);
    EXPECT_FALSE(component.GetGameObjectLink().IsLazy());
    // Compares the stored word, since GetGameObjectPtr finds the object through a lazy link too
    // and would not prove that the link was resolved.
    EXPECT_EQ(component.GetGameObjectLink().GetRawWord(), reinterpret_cast<uintptr_t>(&gameObject));
}

TEST_F(Components, CheckConsistencyAttachesAComponentItsGameObjectDoesNotList)
{
    GameObject& gameObject = MakeGameObject("G");
    AddRecorder(gameObject, "Listed");
    RecordingComponent& stray = Make<RecordingComponent>();
    stray.label = "Stray";
    // Makes the link one-sided: the stray names the game object, whose list holds just the
    // Transform and "Listed". The log is then cleared so that it records the repair alone.
    stray.GetGameObjectLink().SetInstanceIDLazy(gameObject.GetInstanceID());
    SceneLog().clear();

    TestSupport::LogCapture capture;
    stray.CheckConsistency();
    ASSERT_EQ(capture.Errors(), (std::vector<std::string>{"CheckConsistency: GameObject does not reference component RecordingComponent. Fixing."}));
    // The message is logged against the game object, not the stray.
    EXPECT_EQ(capture.Entries().front().instanceId, gameObject.GetInstanceID());
    // The stray goes to the end of the list: Transform 0, "Listed" 1, stray 2.
    EXPECT_EQ(gameObject.IndexOfComponent(&stray), 2);
    // The stray wakes before anyone hears of it; then the components are told in list order, the
    // stray included.
    EXPECT_EQ(SceneLog(), (std::vector<std::string>{"Awake Stray 8", "OnDidAddComponent Listed Stray", "OnDidAddComponent Stray Stray"}));

    // Listed now, or detached: nothing to mend.
    capture.Clear();
    // A second check must not attach the stray again, so the count stays at 3.
    stray.CheckConsistency();
    Make<RecordingComponent>().CheckConsistency();
    EXPECT_TRUE(capture.Errors().empty());
    EXPECT_EQ(gameObject.GetComponentCount(), 3);
}

TEST_F(Components, TheWrittenFormIsTheGameObjectReference)
{
    GameObject& gameObject = MakeGameObject("G");
    RecordingComponent& recorder = AddRecorder(gameObject);
    PPtr<GameObject> reference(&gameObject);
    // The qualified call bypasses virtual dispatch, so only Component's own data is written,
    // whatever a derived class adds.
    EXPECT_EQ(WriteBytes(0, [&](BinaryWriteTransfer& transfer) { recorder.Component::WriteObjectData(transfer); }),
              WriteField(reference));
    EXPECT_TRUE(WriteBytes(kSkipHierarchyLinks, [&](BinaryWriteTransfer& transfer) { recorder.Component::WriteObjectData(transfer); }).empty());
}

TEST_F(Components, ReadingLeavesALazyLinkAndSkipsItWhenAsked)
{
    GameObject& gameObject = MakeGameObject("G");
    // The serialized reference is two 32-bit words: the instance ID, then 0.
    const std::vector<uint8_t> bytes = Int32Words({gameObject.GetInstanceID(), 0});
    Component& component = Make<Component>();
    EXPECT_TRUE(ReadBytes(bytes, 0, [&](BinaryReadTransfer& transfer) { component.ReadObjectData(transfer); }));
    // Reading stores the ID and leaves the lookup for later.
    EXPECT_TRUE(component.GetGameObjectLink().IsLazy());
    EXPECT_EQ(component.GetGameObjectInstanceID(), gameObject.GetInstanceID());
    EXPECT_EQ(component.GetGameObjectPtr(), &gameObject);

    Component& skipping = Make<Component>();
    // The empty input suffices because nothing is read; the link keeps its ID of 0.
    EXPECT_TRUE(ReadBytes({}, kSkipHierarchyLinks, [&](BinaryReadTransfer& transfer) { skipping.ReadObjectData(transfer); }));
    EXPECT_EQ(skipping.GetGameObjectInstanceID(), 0);
}

TEST_F(Components, TheTypeTreeStartsWithTheHierarchyLink)
{
    Component& component = Make<Component>();
    TypeTree tree;
    BuildTypeTreeForData(tree, 0, &component, sizeof(component), [&](TypeTreeBuilder& builder) { component.BuildObjectTypeTree(builder); });
    EXPECT_EQ(tree.m_Name, "Base");
    EXPECT_EQ(tree.m_Type, "Component");
    ASSERT_EQ(tree.m_Children.size(), 1u);
    const TypeTree& link = tree.m_Children.front();
    EXPECT_EQ(link.m_Name, "m_GameObject");
    EXPECT_EQ(link.m_Type, "PPtr<GameObject>");
    // 65601 is 65536 + 64 + 1, so three flag bits are set, and here the match must be exact.
    EXPECT_EQ(link.m_MetaFlag, 65601u);
    // Measured on the live object, so the expectation holds if the class layout changes.
    EXPECT_EQ(link.m_ByteOffset, static_cast<int32_t>(reinterpret_cast<const uint8_t*>(&component.GetGameObjectLink()) -
                                                       reinterpret_cast<const uint8_t*>(&component)));

    TypeTree skipped;
    BuildTypeTreeForData(skipped, kSkipHierarchyLinks, &component, sizeof(component),
                         [&](TypeTreeBuilder& builder) { component.BuildObjectTypeTree(builder); });
    EXPECT_TRUE(skipped.m_Children.empty());
}

TEST_F(Components, RemappingPassesTheLinkWithItsFlags)
{
    GameObject& first = MakeGameObject("First");
    GameObject& second = MakeGameObject("Second");
    Component& component = Make<Component>();
    component.SetGameObjectInternal(&first);
    MappingIdFunctor functor({{first.GetInstanceID(), second.GetInstanceID()}});
    ReferenceRemapTransfer transfer(0, true);
    transfer.SetGenerateIDFunctor(&functor);
    component.RemapObjectReferences(transfer);
    ASSERT_EQ(functor.m_Asked.size(), 1u);
    EXPECT_EQ(functor.m_Asked[0].first, first.GetInstanceID());
    // Masked, unlike in the type tree: the three bits must be present, but others may accompany
    // them.
    EXPECT_EQ(functor.m_Asked[0].second & 65601u, 65601u);
    // The ID the functor returns is written back, moving the link from first to second.
    EXPECT_EQ(component.GetGameObjectPtr(), &second);

    MappingIdFunctor untouched({});
    ReferenceRemapTransfer skipping(kSkipHierarchyLinks, true);
    skipping.SetGenerateIDFunctor(&untouched);
    component.RemapObjectReferences(skipping);
    EXPECT_TRUE(untouched.m_Asked.empty());
}
