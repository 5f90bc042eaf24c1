/*
 * Checks the two stored forms of an object reference, each two 32-bit words: file id and path id
 * for a file, instance id and zero for memory. File transfers translate through a mapper that the
 * tests create but don't pass in, and the test without one shows the fallback to no reference.
 */
#include <gtest/gtest.h>
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Serialize/Tests/FakeObjectReference.h"
#include "Runtime/Serialize/TestSupport/TransferRoundTrip.h"

namespace
{
std::vector<uint8_t> TwoWords(int32_t a, int32_t b)
{
    std::vector<uint8_t> bytes;
    AppendInt32(bytes, a);
    AppendInt32(bytes, b);
    return bytes;
}
} // namespace

TEST(ReferenceTransfer, FileTransfersUseFileReferences)
{
    // -30 maps to file 0, path 3: a path id of 0 marks no reference, while a file id of 0 alone
    // does not.
    FakeReferenceMapper mapper({{20, {2, 7}}, {-30, {0, 3}}});
    struct Case
    {
        int32_t id;
        int32_t fileId;
        int32_t pathId;
    };
    // An object without a file (a run-time object) is written as none and read back as 0.
    const Case cases[] = {{20, 2, 7}, {-30, 0, 3}, {44, 0, 0}, {0, 0, 0}};
    for (const Case& c : cases)
    {
        FakeObjectReference reference{c.id};
        const std::vector<uint8_t> bytes = WriteFields(reference, kSerializeForFile);
        EXPECT_EQ(bytes, TwoWords(c.fileId, c.pathId)) << c.id;

        FakeObjectReference back{99};
        ReadFields(bytes, back, 256, kSerializeForFile);
        EXPECT_EQ(back.m_InstanceID, c.pathId == 0 ? 0 : c.id) << c.id;
    }
    // The reads of 20 and -30 account for both lookups; the two (0, 0) pairs add none.
    EXPECT_EQ(mapper.m_Lookups, 2) << "a reference to none is not looked up";
}

TEST(ReferenceTransfer, MemoryTransfersUseInstanceIds)
{
    FakeReferenceMapper mapper({{20, {2, 7}}});
    FakeObjectReference reference{20};
    const std::vector<uint8_t> bytes = WriteFields(reference);
    EXPECT_EQ(bytes, TwoWords(20, 0));

    FakeObjectReference back;
    // -12 isn't in the mapper and still comes back, since memory transfers take the first word as
    // the id.
    ReadFields(TwoWords(-12, 55), back);
    EXPECT_EQ(back.m_InstanceID, -12) << "the second word is ignored";
    EXPECT_EQ(mapper.m_Lookups, 0);
}

TEST(ReferenceTransfer, WithoutAMapperFileReferencesReadAsNone)
{
    TestSupport::LogCapture log;
    FakeObjectReference reference{20};
    EXPECT_EQ(WriteFields(reference, kSerializeForFile), TwoWords(0, 0));
    EXPECT_EQ(log.Count(), 0u);

    FakeObjectReference back{5};
    ReadFields(TwoWords(1, 9), back, 256, kSerializeForFile);
    EXPECT_EQ(back.m_InstanceID, 0);
    // Writing without a mapper stays silent, while reading a path id of 9 that can't be resolved
    // logs once.
    EXPECT_EQ(log.Count(), 1u);
}

TEST(ReferenceTransfer, TypeTreeNodeHoldsFileAndPathIds)
{
    FakeObjectReference reference;
    TypeTree tree;
    BuildTypeTreeForData(tree, 0, &reference, sizeof(reference), [&](TypeTreeBuilder& builder) {
        builder.Transfer(reference, "m_Texture", 0x10);
    });
    EXPECT_EQ(tree.m_Name, "m_Texture");
    EXPECT_EQ(tree.m_Type, "PPtr<FakeObject>");
    EXPECT_EQ(tree.m_ByteSize, 8);
    ASSERT_EQ(tree.m_Children.size(), 2u);
    const char* names[] = {"m_FileID", "m_PathID"};
    size_t i = 0;
    for (const TypeTree& child : tree.m_Children)
    {
        EXPECT_EQ(child.m_Name, names[i++]);
        EXPECT_EQ(child.m_Type, "int");
        EXPECT_EQ(child.m_ByteSize, 4);
        // The field's 0x10 reaches both id nodes and joins the 0x1 they carry themselves.
        EXPECT_EQ(child.m_MetaFlag, 0x11u);
    }
    EXPECT_EQ(MakeReferenceTypeName("Texture2D"), "PPtr<Texture2D>");
}
