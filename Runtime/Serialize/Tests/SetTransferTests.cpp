// Ordered sets as fields: the streamed form, reading, remapping (which may
// reorder the set) and the type tree.
#include <gtest/gtest.h>
#include <set>
#include <vector>
#include "Runtime/Core/TestSupport/RuntimeShutdown.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"
#include "Runtime/Serialize/Tests/FakeObjectReference.h"
#include "Runtime/Serialize/TestSupport/TransferRoundTrip.h"
#include "Runtime/Serialize/TestSupport/TypeTreeWalk.h"

namespace
{
// Order and equality rest on the instance ID alone, so two references with the same ID count as
// one element.
struct ById
{
    bool operator()(const FakeObjectReference& a, const FakeObjectReference& b) const { return a.m_InstanceID < b.m_InstanceID; }
};
typedef std::set<FakeObjectReference, ById> ReferenceSet;

std::vector<int32_t> Ids(const ReferenceSet& set)
{
    std::vector<int32_t> ids;
    for (const FakeObjectReference& reference : set)
        ids.push_back(reference.m_InstanceID);
    return ids;
}

// Answers 100 - id, which turns the order around.
class MirroringIdFunctor : public GenerateIDFunctor
{
public:
    int32_t ProduceId(int32_t instanceId, FieldMetaFlags) override { return 100 - instanceId; }
};

class SetTransfer : public ::testing::Test, private ShutsRuntimeDownAtEnd
{
protected:
    void SetUp() override { RuntimeInitialize(); }
};
} // namespace

TEST_F(SetTransfer, StreamsTheCountThenTheElementsInOrderAndReadsThemBack)
{
    std::set<int32_t> numbers = {30, -4, 7};
    const std::vector<uint8_t> bytes = WriteFields(numbers);
    std::vector<uint8_t> expected;
    // The count 3 comes first, then the elements in ascending order, not in the order they were
    // listed above.
    for (int32_t word : {3, -4, 7, 30})
        AppendInt32(expected, word);
    EXPECT_EQ(bytes, expected);

    // Starts with a value that is not in the stream, to show that reading replaces the content and
    // doesn't merge into it.
    std::set<int32_t> copy = {99};
    const ReadOutcome outcome = ReadFields(bytes, copy);
    EXPECT_FALSE(outcome.outOfRange);
    EXPECT_EQ(outcome.end, bytes.size());
    EXPECT_EQ(copy, numbers) << "what the set held before is gone";
}

// 1000 ints would need 4000 bytes, but 4 are left after the count. The read is refused as a whole:
// the 5 that is present does not get in, and the old element 1 is gone too.
TEST_F(SetTransfer, ACountLargerThanTheBytesLeftReadsNothing)
{
    std::vector<uint8_t> bytes;
    AppendInt32(bytes, 1000);
    AppendInt32(bytes, 5);
    std::set<int32_t> copy = {1};
    EXPECT_TRUE(ReadFields(bytes, copy).outOfRange);
    EXPECT_TRUE(copy.empty());
}

// Elements of a std::set are const, because changing a key in place would break the order. New ids
// can therefore take effect only by inserting the elements anew.
TEST_F(SetTransfer, RemappingReentersEveryElementAndKeepsTheSetWithoutWriteBack)
{
    MirroringIdFunctor functor;
    for (bool writeBack : {false, true})
    {
        SCOPED_TRACE(writeBack);
        ReferenceSet set = {{10}, {20}, {45}};
        ReferenceRemapTransfer transfer(0, writeBack);
        transfer.SetGenerateIDFunctor(&functor);
        transfer.Transfer(set, "m_Set");
        // 10, 20 and 45 become 90, 80 and 55, which the set then holds as 55, 80, 90. Without
        // write-back the original ids must survive.
        EXPECT_EQ(Ids(set), writeBack ? (std::vector<int32_t>{55, 80, 90}) : (std::vector<int32_t>{10, 20, 45}));
    }
}

TEST_F(SetTransfer, TheTypeTreeIsASetOfOneElementAndDescribesTheBytes)
{
    ReferenceSet set = {{3}, {1}};
    TypeTree tree;
    // The set has two elements, yet the tree describes a single "data" node that stands for each
    // of them.
    BuildTypeTreeForData(tree, 0, &set, sizeof(set), [&](TypeTreeBuilder& builder) {
        builder.BeginNode("Base", "Holder", &set, 0);
        builder.Transfer(set, "m_Set");
        builder.EndNode();
    });
    const TypeTree* field = tree.FindChild("m_Set");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->m_Type, "set");
    const TypeTree* array = field->FindChild("Array");
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->m_IsArray, 1);
    const TypeTree* element = array->FindChild("data");
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->m_Type, "PPtr<FakeObject>");
    EXPECT_EQ(element->m_ByteOffset, -1) << "the element described is a temporary";

    const std::vector<uint8_t> bytes = WriteFields(set);
    // Checks the bytes written for the set against the description; an empty list means that no
    // mismatch was found.
    EXPECT_EQ(TypeTreeMismatches(tree, bytes, &set), std::vector<std::string>());
}
