/*
 * Pins the stored form of a GUID, as stream bytes and as a type tree, through a small holder whose
 * single Transfer method serves the writer, the reader and the tree builder alike. One test
 * compares the bytes and reads them back; the other inspects the node built for the same field.
 */
#include <gtest/gtest.h>
#include "Runtime/Core/Utilities.h"
#include "Runtime/Serialize/TestSupport/TransferRoundTrip.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
struct HoldsGuid
{
    GUID m_Guid;
    static const char* TypeName() { return "HoldsGuid"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.Transfer(m_Guid, "m_Guid"); }
};
} // namespace

TEST(GuidTransfer, StreamsFourLittleEndianWordsAndReadsThemBack)
{
    HoldsGuid written;
    // The low byte of each word comes first in the stream: 0x04030201 gives 01 02 03 04, so byte i
    // of the sixteen must equal i + 1.
    written.m_Guid.data[0] = 0x04030201;
    written.m_Guid.data[1] = 0x08070605;
    written.m_Guid.data[2] = 0x0C0B0A09;
    written.m_Guid.data[3] = 0x100F0E0D;
    const std::vector<uint8_t> bytes = WriteFields(written);
    ASSERT_EQ(bytes.size(), 16u);
    for (size_t i = 0; i < bytes.size(); ++i)
        EXPECT_EQ(bytes[i], i + 1);

    HoldsGuid read;
    const ReadOutcome outcome = ReadFields(bytes, read, 12);
    EXPECT_FALSE(outcome.outOfRange);
    EXPECT_EQ(read.m_Guid, written.m_Guid);
}

TEST(GuidTransfer, TypeTreeIsFourUnsignedIntsUnderGuid)
{
    HoldsGuid object;
    TypeTree tree;
    BuildTypeTreeForData(tree, 0, &object, sizeof(object), [&](TypeTreeBuilder& builder) {
        builder.BeginNode("Base", HoldsGuid::TypeName(), &object, 0);
        object.Transfer(builder);
        builder.EndNode();
    });
    const TypeTree* guid = tree.FindChild("m_Guid");
    // A missing child gives null, so the test has to stop here before guid is dereferenced.
    ASSERT_NE(guid, nullptr);
    EXPECT_EQ(guid->m_Type, "GUID");
    EXPECT_EQ(guid->m_ByteSize, 16);
    ASSERT_EQ(guid->m_Children.size(), 4u);
    int index = 0;
    for (const TypeTree& word : guid->m_Children)
    {
        EXPECT_EQ(std::string(word.m_Name.c_str()), "data[" + std::to_string(index++) + "]");
        EXPECT_EQ(word.m_Type, "unsigned int");
        EXPECT_EQ(word.m_ByteSize, 4);
    }
}
