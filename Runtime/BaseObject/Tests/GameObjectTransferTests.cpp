// The serialized form of a game object: written bytes, reading back,
// skipping the hierarchy links, the type tree and reference remapping.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// Compares the written bytes with ones put together by hand, so that a change of field order,
// width or padding shows up even when writing and reading still agree with each other.
class GameObjectTransfer : public SceneTest
{
protected:
    // "Hero" on layer 5 with tag 3, a transform and a recorder.
    GameObject& MakeHero(bool active)
    {
        GameObject& gameObject = MakeGameObject("Hero", active);
        AddRecorder(gameObject);
        gameObject.SetLayer(5);
        gameObject.SetTag(3);
        return gameObject;
    }

    static std::vector<uint8_t> Write(GameObject& gameObject, TransferOptions options)
    {
        return WriteBytes(options, [&](BinaryWriteTransfer& transfer) { gameObject.WriteObjectData(transfer); });
    }

    static void Append(std::vector<uint8_t>& bytes, const std::vector<uint8_t>& more) { bytes.insert(bytes.end(), more.begin(), more.end()); }

    // The fields after the component list, spelled out.
    static std::vector<uint8_t> Tail(uint32_t layer, const char* name, uint16_t tag, bool active)
    {
        // The length word counts the characters only, without a closing zero or the padding.
        std::vector<uint8_t> bytes = Int32Words({static_cast<int32_t>(layer), static_cast<int32_t>(std::strlen(name))});
        bytes.insert(bytes.end(), name, name + std::strlen(name));
        // Padding is counted from the start of this tail, which fits the whole stream only if the
        // bytes before it are a multiple of four. "Hero" makes 4 + 4 + 4 = 12 bytes and needs
        // none; a name of five letters would get three zeros.
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        // Low byte first, with no padding between tag and switch: tag 3 becomes 3, 0, and the tail
        // for "Hero" ends at 15 bytes.
        bytes.push_back(static_cast<uint8_t>(tag & 0xFF));
        bytes.push_back(static_cast<uint8_t>(tag >> 8));
        bytes.push_back(active ? 1 : 0);
        return bytes;
    }
};
} // namespace

TEST_F(GameObjectTransfer, GameObjectIsACreatableClassBelowEditorExtension)
{
    const ClassRecord* record = FindClassRecord(GameObject::kClassID);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->name, "GameObject");
    EXPECT_EQ(GetBaseClassId(GameObject::kClassID), EditorExtension::kClassID);
    EXPECT_FALSE(record->isAbstract);
}

TEST_F(GameObjectTransfer, TheWrittenFormListsTheComponentsThenLayerNameTagAndSwitch)
{
    for (bool active : {true, false})
    {
        SCOPED_TRACE(active);
        GameObject& gameObject = MakeHero(active);
        // The list opens with its entry count, here the transform and the recorder.
        std::vector<uint8_t> expected = Int32Words({2});
        for (int i = 0; i < 2; ++i)
        {
            // Each entry is the class id followed by the reference. The reference goes through the
            // same field writer, so this test fixes its place in the stream but not its own bytes.
            PPtr<Component> reference(gameObject.GetComponentAtIndex(i));
            Append(expected, Int32Words({gameObject.GetComponentClassIDAtIndex(i)}));
            Append(expected, WriteField(reference));
        }
        Append(expected, Tail(5, "Hero", 3, active));
        EXPECT_EQ(Write(gameObject, 0), expected);
    }
}

TEST_F(GameObjectTransfer, SkippingHierarchyLinksStartsAtTheLayer)
{
    GameObject& gameObject = MakeHero(true);
    // Not even a component count of zero is written: the first word is the layer.
    EXPECT_EQ(Write(gameObject, kSkipHierarchyLinks), Tail(5, "Hero", 3, true));
}

TEST_F(GameObjectTransfer, ReadingBackGivesTheSameFieldsWithLazyComponentEntries)
{
    for (TransferOptions options : {TransferOptions(0), TransferOptions(kSkipHierarchyLinks)})
    {
        SCOPED_TRACE(options);
        GameObject& original = MakeHero(true);
        const std::vector<uint8_t> bytes = Write(original, options);
        GameObject& copy = Make<GameObject>();
        // The bytes do not say which form they have, so reading must use the options they were
        // written with.
        ASSERT_TRUE(ReadBytes(bytes, options, [&](BinaryReadTransfer& transfer) { copy.ReadObjectData(transfer); }));
        EXPECT_STREQ(copy.GetName(), "Hero");
        EXPECT_EQ(copy.GetLayer(), 5u);
        EXPECT_EQ(copy.GetTag(), 3);
        EXPECT_TRUE(copy.IsActive());
        // The switch was read as on, but the object has not joined the active list; becoming
        // active in the scene is a separate step from reading.
        EXPECT_FALSE(copy.GetActiveListNode().IsInList()) << "reading wakes nothing";
        if (options & kSkipHierarchyLinks)
        {
            EXPECT_EQ(copy.GetComponentCount(), 0);
            continue;
        }
        ASSERT_EQ(copy.GetComponentCount(), 2);
        for (int i = 0; i < 2; ++i)
        {
            const GameObject::ComponentEntry& entry = copy.GetComponentListInternal()[i];
            // Looked at in the raw list, before GetComponentAtIndex below resolves an entry and
            // ends its lazy state.
            EXPECT_TRUE(entry.component.IsLazy());
            EXPECT_EQ(entry.classId, original.GetComponentClassIDAtIndex(i));
            EXPECT_EQ(entry.component.GetInstanceID(), original.GetComponentAtIndex(i)->GetInstanceID());
        }
        // The entry carries the original's instance id, so it resolves to the original's own live
        // component and not to a new one.
        EXPECT_EQ(copy.GetComponentAtIndex(1), original.GetComponentAtIndex(1)) << "resolves on use";
        // Entry 1 has been resolved by now and entry 0 has not been asked for; the written bytes
        // must not depend on that.
        EXPECT_EQ(Write(copy, options), bytes);
    }
}

TEST_F(GameObjectTransfer, ReadingReplacesTheListWithTheReadCount)
{
    GameObject& source = Make<GameObject>();
    source.SetName("Empty");
    const std::vector<uint8_t> bytes = Write(source, 0);
    // Starts with two entries, so a read that appended or kept old entries would not end at zero.
    GameObject& target = MakeHero(true);
    ASSERT_TRUE(ReadBytes(bytes, 0, [&](BinaryReadTransfer& transfer) { target.ReadObjectData(transfer); }));
    EXPECT_EQ(target.GetComponentCount(), 0);
    EXPECT_STREQ(target.GetName(), "Empty");
}

TEST_F(GameObjectTransfer, DamagedCountsReadAsNothingWithoutACrash)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // The first two counts cannot be met by the two words that follow. The third row has no
    // components, layer 1 and then a name length far beyond the data. The last announces one entry
    // and ends after its class id, before the reference.
    const Case cases[] = {
        {"huge component count", Int32Words({0x40000000, 4, 2})},
        {"negative component count", Int32Words({-5, 4, 2})},
        {"huge name length", Int32Words({0, 1, 0x7FFFFFF0})},
        {"cut short", Int32Words({1, 4})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GameObject& gameObject = Make<GameObject>();
        EXPECT_FALSE(ReadBytes(c.bytes, 0, [&](BinaryReadTransfer& transfer) { gameObject.ReadObjectData(transfer); }));
        // Holds for the cut-short row as well: the entry that was begun does not stay in the list.
        EXPECT_EQ(gameObject.GetComponentCount(), 0);
    }
}

TEST_F(GameObjectTransfer, TheTypeTreeMatchesTheLayout)
{
    GameObject& gameObject = MakeHero(true);
    TypeTree tree;
    BuildTypeTreeForData(tree, 0, &gameObject, sizeof(gameObject), [&](TypeTreeBuilder& builder) { gameObject.BuildObjectTypeTree(builder); });
    EXPECT_EQ(tree.m_Name, "Base");
    EXPECT_EQ(tree.m_Type, "GameObject");
    EXPECT_EQ(tree.m_Version, 4);

    struct Field
    {
        const char* name;
        const char* type;
        uint32_t metaFlags;
        int32_t byteSize;
    };
    // In stream order, as in Tail; a byte size of -1 marks a field whose length varies with its
    // content.
    const Field fields[] = {
        {"m_Component", "vector", 65601, -1}, {"m_Layer", "unsigned int", 0, 4}, {"m_Name", "string", 0, -1},
        {"m_Tag", "UInt16", 0, 2},            {"m_IsActive", "bool", 0, 1},
    };
    // Must stop the test on a mismatch, since the loop below advances the node once per expected
    // field without checking for the end.
    ASSERT_EQ(tree.m_Children.size(), std::size(fields));
    auto node = tree.m_Children.begin();
    for (const Field& field : fields)
    {
        SCOPED_TRACE(field.name);
        EXPECT_EQ(node->m_Name, field.name);
        EXPECT_EQ(node->m_Type, field.type);
        // The bit 0x8000 is masked out, so the comparison holds whether or not a node carries it.
        EXPECT_EQ(node->m_MetaFlag & ~0x8000u, field.metaFlags);
        EXPECT_EQ(node->m_ByteSize, field.byteSize);
        ++node;
    }

    const TypeTree* components = tree.FindChild("m_Component");
    const TypeTree* array = components->FindChild("Array");
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->m_IsArray, 1);
    // One "data" node describes every element: the class id as first and the reference as second,
    // the order in which the written form has them.
    const TypeTree* pair = array->FindChild("data");
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->m_Type, "pair");
    const TypeTree* first = pair->FindChild("first");
    const TypeTree* second = pair->FindChild("second");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->m_Type, "int");
    EXPECT_EQ(first->m_ByteSize, 4);
    EXPECT_EQ(second->m_Type, "PPtr<Component>");
    EXPECT_EQ(pair->m_Children.size(), 2u);

    const TypeTree* nameArray = tree.FindChild("m_Name")->FindChild("Array");
    ASSERT_NE(nameArray, nullptr);
    EXPECT_EQ(nameArray->m_MetaFlag & 1u, 1u);
    // The padding belongs to the character array inside the name, not to the name node, whose own
    // flags are expected to be 0 above.
    EXPECT_NE(nameArray->m_MetaFlag & 0x4000u, 0u) << "padding to 4 after the characters";
    ASSERT_NE(nameArray->FindChild("data"), nullptr);
    EXPECT_EQ(nameArray->FindChild("data")->m_Type, "char");

    TypeTree skipped;
    BuildTypeTreeForData(skipped, kSkipHierarchyLinks, &gameObject, sizeof(gameObject),
                         [&](TypeTreeBuilder& builder) { gameObject.BuildObjectTypeTree(builder); });
    ASSERT_FALSE(skipped.m_Children.empty());
    EXPECT_EQ(skipped.m_Children.front().m_Name, "m_Layer");
    // The five fields less the component list.
    EXPECT_EQ(skipped.m_Children.size(), 4u);
}

TEST_F(GameObjectTransfer, RemappingPassesEveryEntryWithTheHierarchyFlags)
{
    GameObject& gameObject = MakeHero(true);
    GameObject& other = MakeGameObject("Other");
    // Of the same class as the recorder it replaces, so the class id kept in the entry stays
    // right.
    RecordingComponent& replacement = AddRecorder(other);
    Component* recorder = gameObject.GetComponentAtIndex(1);
    Component* transform = gameObject.GetComponentAtIndex(0);
    // Only the recorder's id is mapped; the transform is asked about too but must stay as it is.
    MappingIdFunctor functor({{recorder->GetInstanceID(), replacement.GetInstanceID()}});
    ReferenceRemapTransfer transfer(0, true);
    transfer.SetGenerateIDFunctor(&functor);
    gameObject.RemapObjectReferences(transfer);

    ASSERT_EQ(functor.m_Asked.size(), 2u);
    EXPECT_EQ(functor.m_Asked[0].first, transform->GetInstanceID());
    EXPECT_EQ(functor.m_Asked[1].first, recorder->GetInstanceID());
    for (const auto& asked : functor.m_Asked)
        EXPECT_EQ(asked.second & 65601u, 65601u);
    EXPECT_EQ(gameObject.GetComponentAtIndex(0), transform);
    EXPECT_EQ(gameObject.GetComponentAtIndex(1), &replacement);

    MappingIdFunctor untouched({});
    ReferenceRemapTransfer skipping(kSkipHierarchyLinks, true);
    skipping.SetGenerateIDFunctor(&untouched);
    gameObject.RemapObjectReferences(skipping);
    // With the links skipped, the functor is not asked about a single id.
    EXPECT_TRUE(untouched.m_Asked.empty());
}
