// The type-tree walk the round-trip tests rely on: it accepts a tree that
// describes the bytes and catches one that leaves a field out, misplaces
// padding or lists fields in another order than they were written.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Serialize/TestSupport/TransferRoundTrip.h"
#include "Runtime/Serialize/TestSupport/TypeTreeWalk.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
// Two numbers around a name and a list, with a flag padded to 4. The
// variant chosen for the type tree describes it rightly or with one fault.
enum class Description
{
    kFaithful,
    kWithoutTheList,
    kNumbersSwapped,
    kWithoutPadding,
};

struct Record
{
    int32_t m_First = 11;
    std::string m_Name = "abcde";
    std::vector<int16_t> m_List = {1, -2, 3};
    bool m_Flag = true;
    int32_t m_Second = 22;

    Description description = Description::kFaithful;

    static const char* TypeName() { return "Record"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        const bool describing = TransferFunction::kIsBuildingTypeTree;
        if (describing && description == Description::kNumbersSwapped)
            transfer.Transfer(m_Second, "m_Second");
        else
            transfer.Transfer(m_First, "m_First");
        transfer.Transfer(m_Name, "m_Name");
        if (!describing || description != Description::kWithoutTheList)
            transfer.Transfer(m_List, "m_List");
        transfer.Transfer(m_Flag, "m_Flag");
        if (!describing || description != Description::kWithoutPadding)
            transfer.AlignTo4();
        if (describing && description == Description::kNumbersSwapped)
            transfer.Transfer(m_First, "m_First");
        else
            transfer.Transfer(m_Second, "m_Second");
    }
};

TypeTree Describe(Record& record)
{
    TypeTree tree;
    BuildTypeTreeForData(tree, 0, &record, sizeof(Record), [&](TypeTreeBuilder& builder) {
        builder.BeginNode("Base", Record::TypeName(), &record, 0);
        record.Transfer(builder);
        builder.EndNode();
    });
    return tree;
}
} // namespace

TEST(TypeTreeWalk, AFaithfulTreeEndsWithTheBytesAndMatchesEveryValue)
{
    Record record;
    const std::vector<uint8_t> bytes = WriteFields(record);
    const TypeTree tree = Describe(record);

    EXPECT_TRUE(TypeTreeMismatches(tree, bytes, &record).empty());
    const TypeTreeWalk walk = WalkTypeTree(tree, bytes);
    ASSERT_NE(walk.Find("m_Second"), nullptr);
    EXPECT_EQ(walk.Find("m_Second")->begin, bytes.size() - 4);
    EXPECT_EQ(walk.Find("m_Name.Array.size")->begin, 4u);
}

TEST(TypeTreeWalk, EveryFaultyDescriptionIsReported)
{
    for (Description fault : {Description::kWithoutTheList, Description::kNumbersSwapped, Description::kWithoutPadding})
    {
        SCOPED_TRACE(static_cast<int>(fault));
        Record record;
        const std::vector<uint8_t> bytes = WriteFields(record);
        record.description = fault;
        EXPECT_FALSE(TypeTreeMismatches(Describe(record), bytes, &record).empty());
    }
}
