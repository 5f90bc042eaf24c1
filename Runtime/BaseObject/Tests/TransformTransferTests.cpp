/*
 * Checks how a Transform passes through the serialization layer: binary writing and reading, type
 * tree building, reference remapping, and child lists borrowed from a resource image. The fixture
 * builds one small hierarchy, and the tests compare the output with word lists assembled by hand
 * from the subject's ids and values. Stream, type tree and remapping follow one field order, which
 * is owner, rotation, position, scale, children, father, so a change to that order shows up in
 * several tests at once. With kSkipHierarchyLinks the owner, the children and the father drop out
 * and ten floats remain. Links read from a stream stay as ids until they are used, so laziness has
 * to be checked before a link is followed.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/BaseObject/Tests/TransformTestSupport.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
// Copies the bit pattern rather than converting the number, so 1.0F gives 0x3F800000 and not 1.
// Floats and ids can then share one list of 32-bit words.
int32_t FloatWord(float value)
{
    int32_t word;
    std::memcpy(&word, &value, sizeof(word));
    return word;
}

// A root with two children, the transform under test being the first child
// with a grandchild of its own, so it has a father and children to stream.
class TransformTransfer : public TransformSceneTest
{
protected:
    void SetUp() override
    {
        TransformSceneTest::SetUp();
        father = &MakeNode("Father");
        subject = &MakeNode("Subject");
        brother = &MakeNode("Brother");
        firstChild = &MakeNode("First");
        secondChild = &MakeNode("Second");
        // Link order sets child order: the subject's children are streamed first, then second, and
        // the expected words and remap calls below depend on it.
        Link(*father, *subject);
        Link(*father, *brother);
        Link(*subject, *firstChild);
        Link(*subject, *secondChild);
        // The rotation has unit length (0.36 + 0.64 = 1). The scale has three different sizes and
        // one negative axis, so a read must classify it as both non-uniform and odd negative.
        subject->SetLocalTRS(Vector3f(1.5F, -2, 3.25F), Quaternionf(0, 0.6F, 0, 0.8F), Vector3f(-1, 2, 3));
    }

    // Lists the values in stream order, rotation (x, y, z, w) before position before scale, which
    // is not the argument order of SetLocalTRS. The result is ten words, or 40 bytes.
    std::vector<int32_t> ValueWords() const
    {
        const Quaternionf& q = subject->GetLocalRotation();
        const Vector3f& p = subject->GetLocalPosition();
        const Vector3f& s = subject->GetLocalScale();
        return {FloatWord(q.x), FloatWord(q.y), FloatWord(q.z), FloatWord(q.w), FloatWord(p.x),
                FloatWord(p.y), FloatWord(p.z), FloatWord(s.x), FloatWord(s.y), FloatWord(s.z)};
    }

    static std::vector<uint8_t> Words(const std::vector<int32_t>& words)
    {
        std::vector<uint8_t> bytes(words.size() * 4);
        // An empty vector may return a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (!words.empty())
            std::memcpy(bytes.data(), words.data(), bytes.size());
        return bytes;
    }

    // Returns a reference, so the null check is an EXPECT: gtest's fatal ASSERT macros work only
    // in functions returning void.
    static Transform& FreshTransform()
    {
        Object* object = CreateObjectOfClass(Transform::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
        EXPECT_NE(object, nullptr);
        return *static_cast<Transform*>(object);
    }

    Transform* father = nullptr;
    Transform* subject = nullptr;
    Transform* brother = nullptr;
    Transform* firstChild = nullptr;
    Transform* secondChild = nullptr;
};

TEST_F(TransformTransfer, StreamsTenFloatsThenTheChildrenAndTheFather)
{
    // A reference takes two words, the instance id and a zero, so the owner comes to 8 bytes.
    std::vector<int32_t> expected = {subject->GetGameObjectInstanceID(), 0};
    for (int32_t word : ValueWords())
        expected.push_back(word);
    // The leading 2 is the child count, followed by one pair for each child and one for the
    // father. Together with the owner and the ten values that makes 2 + 10 + 7 = 19 words, or 76
    // bytes.
    for (int32_t word : {2, firstChild->GetInstanceID(), 0, secondChild->GetInstanceID(), 0, father->GetInstanceID(), 0})
        expected.push_back(word);
    EXPECT_EQ(WriteBytes(0, [&](BinaryWriteTransfer& transfer) { subject->WriteObjectData(transfer); }), Words(expected));

    // Without the hierarchy links only the values remain.
    EXPECT_EQ(WriteBytes(kSkipHierarchyLinks, [&](BinaryWriteTransfer& transfer) { subject->WriteObjectData(transfer); }),
              Words(ValueWords()));
}

TEST_F(TransformTransfer, ARoundTripKeepsValuesAndReadsLinksAsLazyIds)
{
    const std::vector<uint8_t> bytes = WriteBytes(0, [&](BinaryWriteTransfer& transfer) { subject->WriteObjectData(transfer); });
    Transform& copy = FreshTransform();
    ASSERT_TRUE(ReadBytes(bytes, 0, [&](BinaryReadTransfer& transfer) { copy.ReadObjectData(transfer); }));

    EXPECT_EQ(copy.GetLocalRotation(), subject->GetLocalRotation());
    EXPECT_EQ(copy.GetLocalPosition(), subject->GetLocalPosition());
    EXPECT_EQ(copy.GetLocalScale(), subject->GetLocalScale());
    // The scale type is not in the stream. It has to be worked out from (-1, 2, 3): unequal sizes
    // set the non-uniform bit, and one negative axis sets the odd bit.
    EXPECT_EQ(copy.GetLocalScaleType(), kNonUniformScaleTransform | kOddNegativeScaleTransform) << "classified on read";

    ASSERT_EQ(copy.GetChildrenCount(), 2);
    // These checks come before GetChild and GetParent, because following a link replaces its id
    // with the resolved object and IsLazy would then be false.
    EXPECT_TRUE(copy.GetChildrenInternal()[0].IsLazy());
    EXPECT_TRUE(copy.GetParentLinkInternal().IsLazy());
    EXPECT_EQ(copy.GetChildrenInternal()[0].GetInstanceID(), firstChild->GetInstanceID());
    EXPECT_EQ(copy.GetParentInstanceID(), father->GetInstanceID());
    // Using a link resolves it in place.
    EXPECT_EQ(copy.GetChild(1), secondChild);
    EXPECT_FALSE(copy.GetChildrenInternal()[1].IsLazy());
    EXPECT_EQ(copy.GetParent(), father);
    EXPECT_EQ(copy.GetGameObjectPtr(), subject->GetGameObjectPtr());
}

TEST_F(TransformTransfer, SkippingLinksLeavesTheLinksAlone)
{
    const std::vector<uint8_t> bytes = Words(ValueWords());
    // The brother already has a father and no children, so a read that touched the links despite
    // the option would change one of the two checks at the end.
    Transform& copy = *brother;
    ASSERT_TRUE(ReadBytes(bytes, kSkipHierarchyLinks, [&](BinaryReadTransfer& transfer) { copy.ReadObjectData(transfer); }));
    EXPECT_EQ(copy.GetLocalPosition(), subject->GetLocalPosition());
    EXPECT_EQ(copy.GetParent(), father);
    EXPECT_EQ(copy.GetChildrenCount(), 0);
}

TEST_F(TransformTransfer, DamagedStreamsReadWithoutHarm)
{
    TestSupport::LogCapture log;
    Transform& copy = FreshTransform();
    // Values, then a child count no stream of this size could hold.
    std::vector<int32_t> words = {0, 0};
    for (int32_t word : ValueWords())
        words.push_back(word);
    // Claims 268,435,456 children, which at 8 bytes each would need 2 GiB, while the whole stream
    // is 13 words, or 52 bytes. The count must be rejected before memory is reserved for it.
    words.push_back(1 << 28);
    EXPECT_FALSE(ReadBytes(Words(words), 0, [&](BinaryReadTransfer& transfer) { copy.ReadObjectData(transfer); }));
    EXPECT_EQ(copy.GetChildrenCount(), 0);
    // The values stand before the bad count, so they have already been read and are kept even
    // though the read as a whole reports failure.
    EXPECT_EQ(copy.GetLocalScale(), subject->GetLocalScale());
    EXPECT_GT(log.Count(), 0u);

    // Cut short inside the values.
    Transform& shortCopy = FreshTransform();
    // Holds the owner pair and two of the four rotation floats, so the data runs out in the middle
    // of a quaternion.
    EXPECT_FALSE(ReadBytes(Words({0, 0, FloatWord(1), FloatWord(2)}), 0,
                           [&](BinaryReadTransfer& transfer) { shortCopy.ReadObjectData(transfer); }));
    EXPECT_EQ(shortCopy.GetChildrenCount(), 0);
}

// ---- type tree ----

struct ExpectedNode
{
    const char* name;
    const char* type;
    FieldMetaFlags flags;
    int byteSize;
};

// Takes a pointer so that the result of FindChild can be passed straight in: a missing node fails
// with the expected name instead of being dereferenced. It returns void because the ASSERT macros
// need that.
void ExpectNode(const TypeTree* node, const ExpectedNode& expected)
{
    ASSERT_NE(node, nullptr) << expected.name;
    EXPECT_EQ(node->m_Name, expected.name);
    EXPECT_EQ(node->m_Type, expected.type) << expected.name;
    EXPECT_EQ(node->m_MetaFlag, expected.flags) << expected.name;
    EXPECT_EQ(node->m_ByteSize, expected.byteSize) << expected.name;
}

void ExpectFloatChildren(const TypeTree& node, const std::vector<const char*>& names, FieldMetaFlags inherited)
{
    // Must be fatal, since the loop indexes names once per child and would run past its end if the
    // tree had more children than expected.
    ASSERT_EQ(node.m_Children.size(), names.size()) << node.m_Name;
    size_t i = 0;
    for (const TypeTree& child : node.m_Children)
        ExpectNode(&child, {names[i++], "float", inherited, 4});
}

TypeTree BuildTree(Transform& transform, TransferOptions options)
{
    TypeTree tree;
    // The builder is given the live object along with its size, so a node can record its field's
    // offset from the start of the object.
    BuildTypeTreeForData(tree, options, &transform, static_cast<int32_t>(sizeof(Transform)),
                         [&](TypeTreeBuilder& builder) { transform.BuildObjectTypeTree(builder); });
    return tree;
}

TEST_F(TransformTransfer, TheTypeTreeHasTheValueNodesAndTheLinks)
{
    const TypeTree tree = BuildTree(*subject, 0);
    EXPECT_EQ(tree.m_Name, "Base");
    EXPECT_EQ(tree.m_Type, "Transform");

    std::vector<std::string> fields;
    for (const TypeTree& child : tree.m_Children)
        fields.push_back(child.m_Name.c_str());
    EXPECT_EQ(fields, (std::vector<std::string>{"m_GameObject", "m_LocalRotation", "m_LocalPosition", "m_LocalScale",
                                                "m_Children", "m_Father"}));

    const TypeTree* rotation = tree.FindChild("m_LocalRotation");
    // The size of a value node is the sum of its floats, 4 x 4 = 16 here and 3 x 4 = 12 for the
    // vectors, and the floats carry the same flags as the node above them.
    ExpectNode(rotation, {"m_LocalRotation", "Quaternionf", 0x200800, 16});
    ExpectFloatChildren(*rotation, {"x", "y", "z", "w"}, 0x200800);
    for (const char* name : {"m_LocalPosition", "m_LocalScale"})
    {
        const TypeTree* vector = tree.FindChild(name);
        ExpectNode(vector, {name, "Vector3f", 0x200800, 12});
        ExpectFloatChildren(*vector, {"x", "y", "z"}, 0x200800);
    }
    // Offsets into the object come from the fields themselves.
    EXPECT_EQ(rotation->m_Children.back().m_ByteOffset,
              static_cast<int32_t>(reinterpret_cast<const uint8_t*>(&subject->GetLocalRotation().w) -
                                   reinterpret_cast<const uint8_t*>(subject)));

    const TypeTree* children = tree.FindChild("m_Children");
    // The size is -1 because it depends on how many children there are. The element below has a
    // fixed 8 bytes, a 4-byte file id plus a 4-byte path id.
    ExpectNode(children, {"m_Children", "vector", 0x10041, -1});
    const TypeTree* array = children->FindChild("Array");
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->m_IsArray, 1);
    const TypeTree* element = array->FindChild("data");
    ExpectNode(element, {"data", "PPtr<Transform>", 0x10041, 8});
    ExpectNode(element->FindChild("m_FileID"), {"m_FileID", "int", 0x10041, 4});
    ExpectNode(element->FindChild("m_PathID"), {"m_PathID", "int", 0x10041, 4});

    const TypeTree* link = tree.FindChild("m_Father");
    // The father's flags differ from those of the children. The remapping test expects the same
    // two values, so the tree and the remapper have to agree on them.
    ExpectNode(link, {"m_Father", "PPtr<Transform>", 0x10001, 8});
    ExpectNode(link->FindChild("m_FileID"), {"m_FileID", "int", 0x10001, 4});
    // One lasting type name for every reference to a Transform.
    const TypeTree again = BuildTree(*brother, 0);
    EXPECT_EQ(PPtr<Transform>::GetTypeString(), PPtr<Transform>::GetTypeString());
    EXPECT_EQ(again.FindChild("m_Father")->m_Type, link->m_Type);
}

TEST_F(TransformTransfer, SkippingLinksDropsThemFromTheTypeTree)
{
    const TypeTree tree = BuildTree(*subject, kSkipHierarchyLinks);
    std::vector<std::string> fields;
    for (const TypeTree& child : tree.m_Children)
        fields.push_back(child.m_Name.c_str());
    // The owner disappears along with the children and the father, just as it does in the byte
    // stream written with this option.
    EXPECT_EQ(fields, (std::vector<std::string>{"m_LocalRotation", "m_LocalPosition", "m_LocalScale"}));
}

TEST_F(TransformTransfer, TheCanvasTransformSharesTheFields)
{
    // Made with another class id but used through Transform&, so the tree shows what that class
    // streams when its data is built by way of the base type.
    Transform& rect = TransformOf(MakeGameObject("Rect", true, FakeRectTransform::kClassID));
    EXPECT_EQ(rect.GetClassID(), FakeRectTransform::kClassID);
    const TypeTree tree = BuildTree(rect, 0);
    std::vector<std::string> fields;
    for (const TypeTree& child : tree.m_Children)
        fields.push_back(child.m_Name.c_str());
    EXPECT_EQ(fields, (std::vector<std::string>{"m_GameObject", "m_LocalRotation", "m_LocalPosition", "m_LocalScale",
                                                "m_Children", "m_Father"}));
}

// ---- remapping ----

TEST_F(TransformTransfer, RemappingVisitsEveryLinkWithItsFlags)
{
    const int32_t first = firstChild->GetInstanceID();
    const int32_t second = secondChild->GetInstanceID();
    const int32_t up = father->GetInstanceID();
    const int32_t owner = subject->GetGameObjectInstanceID();
    // Maps only the first child and the father. The owner and the second child are left out on
    // purpose, and the second must keep its id.
    MappingIdFunctor functor({{first, 1000}, {up, 2000}});
    // The second argument turns on write-back: with true the answers are stored in the links, with
    // false the functor is only asked.
    ReferenceRemapTransfer transfer(0, true);
    transfer.SetGenerateIDFunctor(&functor);
    subject->RemapObjectReferences(transfer);

    // The calls arrive in field order, and ids without a mapping are asked about too.
    EXPECT_EQ(functor.m_Asked, (std::vector<std::pair<int32_t, FieldMetaFlags>>{
                                   {owner, 0x10041}, {first, 0x10041}, {second, 0x10041}, {up, 0x10001}}));
    // The link held a resolved object before. Storing a new id makes it lazy again, and 1000 is
    // not looked up until somebody follows the link.
    EXPECT_TRUE(subject->GetChildrenInternal()[0].IsLazy());
    EXPECT_EQ(subject->GetChildrenInternal()[0].GetInstanceID(), 1000);
    EXPECT_EQ(subject->GetChildrenInternal()[1].GetInstanceID(), second);
    EXPECT_EQ(subject->GetParentInstanceID(), 2000);

    MappingIdFunctor skipped({});
    ReferenceRemapTransfer skipping(kSkipHierarchyLinks, true);
    skipping.SetGenerateIDFunctor(&skipped);
    // Uses the brother because the subject's links now hold remapped ids. It has an owner and a
    // father, yet neither may be asked about.
    brother->RemapObjectReferences(skipping);
    EXPECT_TRUE(skipped.m_Asked.empty());
}

TEST_F(TransformTransfer, RemappingWithoutWriteBackChangesNothing)
{
    MappingIdFunctor functor({{firstChild->GetInstanceID(), 1000}});
    ReferenceRemapTransfer transfer(0, false);
    transfer.SetGenerateIDFunctor(&functor);
    subject->RemapObjectReferences(transfer);
    // Four questions, for the owner, two children and the father: without write-back the walk is
    // the same and only the storing is left out.
    EXPECT_EQ(functor.m_Asked.size(), 4u);
    EXPECT_EQ(subject->GetChild(0), firstChild);
}

// ---- resource images ----

TEST_F(TransformTransfer, ChildrenFromAResourceImageBorrowItsMemory)
{
    std::vector<uint8_t> image(8, 0xEE); // something before the links
    const auto appendWord = [&](uint64_t word) {
        uint8_t raw[8];
        std::memcpy(raw, &word, sizeof(raw));
        image.insert(image.end(), raw, raw + 8);
    };
    // Bit 0 marks a word as an id, so id 10 would be stored as 11. The cast through int64_t
    // extends the sign, which lets a negative id survive the widening to 64 bits.
    appendWord(static_cast<uint64_t>(static_cast<int64_t>(firstChild->GetInstanceID())) | 1u);
    appendWord(static_cast<uint64_t>(static_cast<int64_t>(secondChild->GetInstanceID())) | 1u);
    appendWord(0x7FFF0000); // an address: never trusted from a file
    appendWord(0);

    TestSupport::TempDirectory directory("orvel-transform");
    ResourceImage resource(directory.Write("scene.res", image), false);
    ResourceImageGroup group;
    group.m_Resources[kResourceImage] = &resource;

    std::vector<int32_t> words = {0, 0};
    for (int32_t word : ValueWords())
        words.push_back(word);
    // With an active image the stream holds a count and an offset in place of the elements: 4
    // links starting at byte 8, just past the filler. The father's pair follows in the stream as
    // usual.
    for (int32_t word : {4, 8, father->GetInstanceID(), 0})
        words.push_back(word);
    const std::vector<uint8_t> stream = Words(words);
    // The block list takes non-const pointers, hence the cast. It points into the stream vector,
    // which therefore has to outlive the transfer.
    uint8_t* blocks[] = {const_cast<uint8_t*>(stream.data())};
    MemoryCacherReadBlocks source(blocks, static_cast<int32_t>(stream.size()), stream.size());

    TestSupport::LogCapture log;
    Transform& copy = FreshTransform();
    {
        BinaryReadTransfer transfer(0);
        transfer.GetReader().SetResourceImageGroup(group);
        transfer.GetReader().Begin(source, 0, stream.size());
        // Directs the next array read to the image. The read consumes the setting, so the father
        // after it comes from the stream again.
        transfer.GetReader().SetActiveResourceImage(kResourceImage);
        copy.ReadObjectData(transfer);
        EXPECT_FALSE(transfer.GetReader().IsOutOfRange());
        EXPECT_EQ(transfer.GetReader().GetActiveResourceImage(), nullptr) << "the image is used up";
        transfer.GetReader().End();
    }

    Transform::TransformList& children = copy.GetChildrenInternal();
    ASSERT_EQ(children.Size(), 4u);
    EXPECT_FALSE(children.OwnsData());
    // The list points into the image itself, 8 bytes in, so nothing was copied and the resource
    // must outlive every use of these children.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(children.Data()), resource.GetData() + 8);
    EXPECT_EQ(copy.GetChild(0), firstChild);
    EXPECT_EQ(copy.GetChild(1), secondChild);
    // Bit 0 of 0x7FFF0000 is clear, which would make it a pointer to an object. The word is
    // cleared and the entry kept, so the list still has four elements.
    EXPECT_EQ(children[2].GetRawWord(), 0u) << "the address word was dropped";
    EXPECT_EQ(copy.GetChild(2), nullptr);
    EXPECT_EQ(copy.GetChild(3), nullptr);
    EXPECT_EQ(copy.GetParentInstanceID(), father->GetInstanceID());
    EXPECT_EQ(copy.GetLocalScaleType(), kNonUniformScaleTransform | kOddNegativeScaleTransform);
    bool reported = false;
    for (const std::string& message : log.Messages())
        reported = reported || message.find("not references") != std::string::npos;
    EXPECT_TRUE(reported);

    // Destroying the transform leaves the borrowed memory to its owner.
    DeleteObject(&copy);
    // Reads the image after the transform is gone: had the list freed storage it did not own, this
    // byte would lie in released memory. The reference named children is dead from here on.
    EXPECT_EQ(resource.GetData()[0], 0xEE);
}
} // namespace
