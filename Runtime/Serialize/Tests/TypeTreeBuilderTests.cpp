/*
 * Checks the tree that describes an object's serialized fields, and the builder that makes it. A
 * description opens a node with BeginNode, adds fields or nested nodes, and closes it with
 * EndNode; on the way the builder fills in sizes, flags, offsets and numbering. Child sizes add up
 * in the parent, a variable-sized child makes the parent's size -1, and an aligned field leaves a
 * mark on the nodes above it. Most tests describe a small struct or drive the builder by hand,
 * then walk the result with the Child helpers. The last part covers copying, moving and unbalanced
 * calls.
 */
#include <gtest/gtest.h>
#include <cstddef>
#include <map>
#include <string>
#include <vector>
#include "Runtime/Serialize/SerializeTraitsContainers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
// The smallest case for alignment: in the stream, the one-byte flag is followed by 3 bytes of
// padding before the int.
struct BoolThenInt
{
    bool m_Flag = false;
    int32_t m_Value = 0;

    static const char* TypeName() { return "BoolThenInt"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Flag, "m_Flag");
        // Acts on the field transferred just before, so it must stay directly behind m_Flag; there
        // it marks that node as aligned.
        transfer.AlignTo4();
        transfer.Transfer(m_Value, "m_Value");
    }
};

struct Named
{
    std::string m_Name;

    static const char* TypeName() { return "Named"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.Transfer(m_Name, "m_Name"); }
};

// Describes `object` the way an object's BuildObjectTypeTree does: a "Base" root with its class name.
template<class T>
TypeTree DescribeObject(T& object, TransferOptions options = 0)
{
    TypeTree tree;
    // Start address and size tell the builder which field addresses lie inside the object and so
    // get an offset.
    BuildTypeTreeForData(tree, options, &object, sizeof(T), [&](TypeTreeBuilder& builder) {
        builder.BeginNode("Base", T::TypeName(), &object, 0);
        object.Transfer(builder);
        builder.EndNode();
        // After the last EndNode no node may be open; a missing close in a Transfer method would
        // show here.
        EXPECT_EQ(builder.GetCurrentNode(), nullptr) << "unbalanced description";
    });
    return tree;
}

// Steps through the children from the front. `index` must be below the number of children, because
// advancing past the end is undefined; several tests assert the count first.
const TypeTree& Child(const TypeTree& node, size_t index)
{
    auto it = node.m_Children.begin();
    std::advance(it, index);
    return *it;
}

TypeTree& Child(TypeTree& node, size_t index)
{
    auto it = node.m_Children.begin();
    std::advance(it, index);
    return *it;
}

// Goes down the whole tree, since a copy or move could repair the first level of links and leave
// deeper ones pointing at the old nodes.
void ExpectParentsConsistent(const TypeTree& node)
{
    for (const TypeTree& child : node.m_Children)
    {
        EXPECT_EQ(child.m_Father, &node) << child.m_Name;
        ExpectParentsConsistent(child);
    }
}
} // namespace

TEST(TypeTreeBuilder, AlignedBoolAndIntSumToFiveBytesAndMarkTheRoot)
{
    BoolThenInt object;
    const TypeTree tree = DescribeObject(object);

    EXPECT_EQ(tree.m_Name, "Base");
    EXPECT_EQ(tree.m_Type, "BoolThenInt");
    // 1 + 4 = 5, although the stream takes 8 bytes with the padding. Code that needs the streamed
    // length has to add alignment from the flags.
    EXPECT_EQ(tree.m_ByteSize, 5) << "padding is not counted in byte sizes";
    // The aligned field carries kAlignBytesFlag, while its parent gets this different mark, saying
    // that alignment happens somewhere below.
    EXPECT_EQ(tree.m_MetaFlag, kAnyChildUsesAlignBytesFlag);
    EXPECT_EQ(tree.m_ByteOffset, 0);
    EXPECT_EQ(tree.m_DirectPtr, &object);
    EXPECT_EQ(tree.m_Index, 0);
    EXPECT_EQ(tree.m_Father, nullptr);
    ASSERT_EQ(tree.m_Children.size(), 2u);

    const TypeTree& flag = Child(tree, 0);
    EXPECT_EQ(flag.m_Type, "bool");
    EXPECT_EQ(flag.m_ByteSize, 1);
    EXPECT_EQ(flag.m_MetaFlag, kAlignBytesFlag);
    EXPECT_EQ(flag.m_ByteOffset, static_cast<int32_t>(offsetof(BoolThenInt, m_Flag)));
    EXPECT_EQ(flag.m_Index, 1);

    const TypeTree& value = Child(tree, 1);
    EXPECT_EQ(value.m_Type, "int");
    EXPECT_EQ(value.m_ByteSize, 4);
    EXPECT_EQ(value.m_MetaFlag, 0u);
    EXPECT_EQ(value.m_ByteOffset, static_cast<int32_t>(offsetof(BoolThenInt, m_Value)));
    EXPECT_EQ(value.m_Index, 2);
    ExpectParentsConsistent(tree);
}

TEST(TypeTreeBuilder, StringFieldIsAVariableSizedAlignedArray)
{
    Named object;
    const TypeTree tree = DescribeObject(object);
    // The length of a string isn't known from its type, so -1 rises from the array through the
    // string to the root.
    EXPECT_EQ(tree.m_ByteSize, -1);
    EXPECT_NE(tree.m_MetaFlag & kAnyChildUsesAlignBytesFlag, 0u) << "the mark travels up to the root";

    const TypeTree& text = Child(tree, 0);
    EXPECT_EQ(text.m_Name, "m_Name");
    EXPECT_EQ(text.m_Type, "string");
    EXPECT_EQ(text.m_ByteSize, -1);
    EXPECT_EQ(text.m_MetaFlag, kAnyChildUsesAlignBytesFlag);
    ASSERT_EQ(text.m_Children.size(), 1u);

    const TypeTree& array = Child(text, 0);
    EXPECT_EQ(array.m_Name, "Array");
    EXPECT_EQ(array.m_Type, "Array");
    EXPECT_EQ(array.m_IsArray, 1);
    // The alignment flag sits on the array because the padding follows the characters as a whole,
    // not each one.
    EXPECT_EQ(array.m_MetaFlag, 0x1u | kAlignBytesFlag);
    EXPECT_EQ(array.m_ByteSize, -1);
    ASSERT_EQ(array.m_Children.size(), 2u);
    EXPECT_EQ(Child(array, 0).m_Name, "size");
    EXPECT_EQ(Child(array, 0).m_Type, "int");
    EXPECT_EQ(Child(array, 0).m_ByteSize, 4);
    EXPECT_EQ(Child(array, 1).m_Name, "data");
    EXPECT_EQ(Child(array, 1).m_Type, "char");
    EXPECT_EQ(Child(array, 1).m_ByteSize, 1);
    // 0x1 is passed down to the characters, but the array's alignment flag is not.
    EXPECT_EQ(Child(array, 1).m_MetaFlag, 0x1u) << "children inherit the array's flags";

    // Pre-order numbering.
    EXPECT_EQ(tree.m_Index, 0);
    EXPECT_EQ(text.m_Index, 1);
    EXPECT_EQ(array.m_Index, 2);
    EXPECT_EQ(Child(array, 0).m_Index, 3);
    EXPECT_EQ(Child(array, 1).m_Index, 4);
    // The root, the string, its array, and the array's size and data nodes, numbered 0 to 4 in the
    // order they were opened.
    EXPECT_EQ(tree.CountNodes(), 5u);
}

TEST(TypeTreeBuilder, ScalarsHaveTheirTypeNamesAndSizes)
{
    struct Case
    {
        const char* type;
        int32_t size;
    };
    TypeTree tree;
    struct Scalars
    {
        bool b; char c; int8_t s8; uint8_t u8; int16_t s16; uint16_t u16;
        int32_t s32; uint32_t u32; float f; int64_t s64; uint64_t u64; double d;
    } s{};
    // The fields are transferred one by one in the order of the table below, which the loop relies
    // on when it pairs nodes with cases.
    BuildTypeTreeForData(tree, 0, &s, sizeof(s), [&](TypeTreeBuilder& b) {
        b.BeginNode("Base", "Scalars", &s, 0);
        b.Transfer(s.b, "b"); b.Transfer(s.c, "c"); b.Transfer(s.s8, "s8"); b.Transfer(s.u8, "u8");
        b.Transfer(s.s16, "s16"); b.Transfer(s.u16, "u16"); b.Transfer(s.s32, "s32"); b.Transfer(s.u32, "u32");
        b.Transfer(s.f, "f"); b.Transfer(s.s64, "s64"); b.Transfer(s.u64, "u64"); b.Transfer(s.d, "d");
        b.EndNode();
    });
    const Case cases[] = {{"bool", 1}, {"char", 1}, {"SInt8", 1}, {"UInt8", 1}, {"SInt16", 2}, {"UInt16", 2},
                          {"int", 4}, {"unsigned int", 4}, {"float", 4}, {"SInt64", 8}, {"UInt64", 8}, {"double", 8}};
    // The loop indexes `cases` by child, so the counts have to match before it starts.
    ASSERT_EQ(tree.m_Children.size(), std::size(cases));
    int32_t total = 0;
    size_t i = 0;
    for (const TypeTree& node : tree.m_Children)
    {
        EXPECT_EQ(node.m_Type, cases[i].type) << node.m_Name;
        EXPECT_EQ(node.m_ByteSize, cases[i].size) << node.m_Name;
        EXPECT_GE(node.m_ByteOffset, 0) << node.m_Name;
        total += cases[i].size;
        ++i;
    }
    // Four 1-byte, two 2-byte, three 4-byte and three 8-byte fields give 4 + 4 + 12 + 24 = 44,
    // without any padding the struct has in memory.
    EXPECT_EQ(tree.m_ByteSize, total);
}

// AlignTo4 marks the latest child of the open node. With no open node, or an open one without
// children, there is nothing to mark and the call must have no effect.
TEST(TypeTreeBuilder, AlignTo4WithoutChildrenChangesNothing)
{
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0, nullptr, 0);
    builder.AlignTo4(); // no node open
    builder.BeginNode("Base", "Empty", nullptr, 0);
    builder.AlignTo4();
    EXPECT_EQ(tree.m_MetaFlag, 0u);
    builder.EndNode();
    EXPECT_EQ(tree.m_MetaFlag, 0u);
    // A closed node without children has size 0, unlike the -1 of a tree after Reset.
    EXPECT_EQ(tree.m_ByteSize, 0);
}

TEST(TypeTreeBuilder, ByteOffsetOnlyForDataInsideTheObject)
{
    uint8_t buffer[32] = {};
    // Starting 8 bytes into the buffer keeps object - 4 and object + 12 inside real storage,
    // though both are outside the object.
    uint8_t* object = buffer + 8;
    struct Case
    {
        const void* address;
        int32_t offset;
    };
    // Data 4 GB and 3 bytes away (a block elsewhere on the heap) would look
    // 3 bytes in if the distance were cut to 32 bits; it is never read.
    const void* farAway = reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(object) + (uintptr_t(1) << 32) + 3);
    // The object is 8 bytes long: offset 7 is the last one inside, and 8, just past the end,
    // already gives -1. Addresses before the object and null give -1 as well.
    const Case cases[] = {{object, 0},      {object + 7, 7}, {object + 8, -1}, {object + 12, -1},
                          {object - 4, -1}, {nullptr, -1},   {farAway, -1}};
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0, object, 8);
    builder.BeginNode("Base", "Object", object, 0);
    for (const Case& c : cases)
    {
        builder.BeginNode("field", "int", c.address, 0);
        builder.EndNode();
        EXPECT_EQ(tree.m_Children.back().m_ByteOffset, c.offset);
        // The address is kept in either case; only the offset depends on lying inside the object.
        EXPECT_EQ(tree.m_Children.back().m_DirectPtr, c.address);
    }
    builder.EndNode();
}

// Builds the same tree with and without the option. The flag on "hidden" also reaches "inner",
// which is opened with no flags of its own.
TEST(TypeTreeBuilder, FlaggedNodesStayUnnumberedOnlyWithTheOption)
{
    for (TransferOptions options : {TransferOptions(0), TransferOptions(kLeaveFlaggedNodesUnnumbered)})
    {
        TypeTree tree;
        TypeTreeBuilder builder(tree, options, nullptr, 0);
        builder.BeginNode("Base", "Object", nullptr, 0);
        builder.BeginNode("hidden", "Struct", nullptr, kUnnumberedNodeFlag);
        builder.BeginNode("inner", "int", nullptr, 0); // inherits the flag
        builder.SetByteSize(4);
        builder.EndNode();
        builder.EndNode();
        builder.BeginNode("shown", "int", nullptr, 0);
        builder.SetByteSize(4);
        builder.EndNode();
        builder.EndNode();

        const TypeTree& hidden = Child(tree, 0);
        const TypeTree& shown = Child(tree, 1);
        if (options != 0)
        {
            EXPECT_EQ(hidden.m_Index, -1);
            EXPECT_EQ(Child(hidden, 0).m_Index, -1);
            // With the option the numbers are 0, -1, -1, 1; without it they are 0, 1, 2, 3.
            EXPECT_EQ(shown.m_Index, 1) << "the counter does not move for unnumbered nodes";
        }
        else
        {
            EXPECT_EQ(hidden.m_Index, 1);
            EXPECT_EQ(Child(hidden, 0).m_Index, 2);
            EXPECT_EQ(shown.m_Index, 3);
        }
        // Unnumbered nodes still count towards the size: 4 from "inner" by way of "hidden", and 4
        // from "shown".
        EXPECT_EQ(tree.m_ByteSize, 8);
    }
}

TEST(TypeTreeBuilder, ChildrenInheritFlagsButNotTheAlignedChildMark)
{
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0, nullptr, 0);
    builder.BeginNode("Base", "Object", nullptr, 0x10);
    builder.BeginNode("a", "bool", nullptr, 0);
    builder.SetByteSize(1);
    builder.EndNode();
    builder.AlignTo4(); // root now carries 0x8000
    // Opened after the root received its mark. "b" must end up with 0x10 | 0x100 = 0x110, so the
    // mark is filtered out of what children inherit.
    builder.BeginNode("b", "int", nullptr, 0x100);
    builder.SetByteSize(4);
    builder.EndNode();
    // Applies to the node that is open at this moment. "a" and "b" are closed, so the root gets
    // version 3 and its child stays at the default 1.
    builder.SetLayoutVersion(3);
    builder.EndNode();

    EXPECT_EQ(tree.m_MetaFlag, 0x10u | kAnyChildUsesAlignBytesFlag);
    EXPECT_EQ(Child(tree, 0).m_MetaFlag, 0x10u | kAlignBytesFlag);
    EXPECT_EQ(Child(tree, 1).m_MetaFlag, 0x110u);
    EXPECT_EQ(tree.m_Version, 3);
    EXPECT_EQ(Child(tree, 0).m_Version, 1);
}

TEST(TypeTreeBuilder, TypelessBlockDescription)
{
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0, nullptr, 0);
    builder.BeginNode("Base", "Texture", nullptr, 0);
    // Opens an array-like node with a size and a byte element; FinishTypelessBlock has to follow
    // before the parent is closed.
    builder.DescribeTypelessBlock("image data", 0x1);
    builder.FinishTypelessBlock();
    builder.EndNode();

    EXPECT_EQ(tree.m_ByteSize, -1);
    EXPECT_EQ(tree.m_MetaFlag, kAnyChildUsesAlignBytesFlag);
    const TypeTree& block = Child(tree, 0);
    EXPECT_EQ(block.m_Name, "image data");
    EXPECT_EQ(block.m_Type, "TypelessData");
    EXPECT_EQ(block.m_IsArray, 1);
    EXPECT_EQ(block.m_ByteSize, -1);
    // The block has the caller's 0x1 plus alignment, as the string's array does, and the parent is
    // marked accordingly.
    EXPECT_EQ(block.m_MetaFlag, 0x1u | kAlignBytesFlag);
    ASSERT_EQ(block.m_Children.size(), 2u);
    EXPECT_EQ(Child(block, 0).m_Type, "int");
    EXPECT_EQ(Child(block, 0).m_ByteSize, 4);
    EXPECT_EQ(Child(block, 1).m_Name, "data");
    EXPECT_EQ(Child(block, 1).m_Type, "UInt8");
    EXPECT_EQ(Child(block, 1).m_ByteSize, 1);
}

TEST(TypeTreeBuilder, ContainersDescribeOneElementWithoutKeepingItsAddress)
{
    struct Holder
    {
        std::vector<int32_t> m_Values;
        std::map<int32_t, std::string> m_Names;
        std::vector<BoolThenInt> m_Pairs;
    } holder;
    // Only this vector is filled. The two other containers stay empty and must still get a
    // complete element description.
    holder.m_Values = {1, 2, 3};
    TypeTree tree;
    BuildTypeTreeForData(tree, 0, &holder, sizeof(holder), [&](TypeTreeBuilder& b) {
        b.BeginNode("Base", "Holder", &holder, 0);
        b.Transfer(holder.m_Values, "m_Values");
        b.Transfer(holder.m_Names, "m_Names");
        b.Transfer(holder.m_Pairs, "m_Pairs");
        b.EndNode();
    });

    const TypeTree& values = Child(tree, 0);
    EXPECT_EQ(values.m_Type, "vector");
    EXPECT_EQ(values.m_ByteSize, -1);
    EXPECT_EQ(values.m_ByteOffset, static_cast<int32_t>(reinterpret_cast<uint8_t*>(&holder.m_Values) - reinterpret_cast<uint8_t*>(&holder)));
    const TypeTree& array = Child(values, 0);
    EXPECT_EQ(array.m_Type, "Array");
    EXPECT_EQ(array.m_IsArray, 1);
    EXPECT_EQ(Child(array, 0).m_Name, "size");
    EXPECT_EQ(Child(array, 1).m_Name, "data");
    EXPECT_EQ(Child(array, 1).m_Type, "int");
    // The element that was described is a temporary, so its address would dangle if the node kept
    // it; neither address nor offset may remain.
    EXPECT_EQ(Child(array, 1).m_DirectPtr, nullptr);
    EXPECT_EQ(Child(array, 1).m_ByteOffset, -1);

    const TypeTree& names = Child(tree, 1);
    EXPECT_EQ(names.m_Type, "map");
    // Field, then its "Array", then the second child "data": a map's element is a pair with the
    // nodes "first" and "second".
    const TypeTree& pair = Child(Child(names, 0), 1);
    EXPECT_EQ(pair.m_Type, "pair");
    EXPECT_EQ(Child(pair, 0).m_Name, "first");
    EXPECT_EQ(Child(pair, 0).m_Type, "int");
    EXPECT_EQ(Child(pair, 1).m_Name, "second");
    EXPECT_EQ(Child(pair, 1).m_Type, "string");

    // The same steps for m_Pairs, the third field. Its element has the fixed size 5 of
    // BoolThenInt, while the holder as a whole is variable-sized.
    const TypeTree& element = Child(Child(Child(tree, 2), 0), 1);
    EXPECT_EQ(element.m_Type, "BoolThenInt");
    EXPECT_EQ(element.m_ByteSize, 5);
    EXPECT_EQ(Child(element, 0).m_DirectPtr, nullptr) << "the temporary element's fields are forgotten too";
    EXPECT_EQ(tree.m_ByteSize, -1);
}

TEST(TypeTree, CopiesAndMovesKeepWholeSubtreesWithTheirParents)
{
    Named object;
    TypeTree original = DescribeObject(object);
    TypeTree copy = original;
    ExpectParentsConsistent(copy);
    EXPECT_EQ(copy.CountNodes(), original.CountNodes());
    EXPECT_NE(&Child(copy, 0), &Child(original, 0));
    // Renames a node two levels down in the copy; the original must keep its name, which shows
    // that deeper levels are not shared.
    Child(copy, 0).m_Children.front().m_Name = "changed";
    EXPECT_EQ(Child(Child(original, 0), 0).m_Name, "Array");

    // The children's parent links pointed at `copy`, so a move has to redirect them to the new
    // root.
    TypeTree moved = std::move(copy);
    ExpectParentsConsistent(moved);
    EXPECT_EQ(Child(Child(moved, 0), 0).m_Name, "changed");

    TypeTree assigned;
    assigned = original;
    ExpectParentsConsistent(assigned);
    EXPECT_EQ(assigned.m_Type, "Named");
    // Brings the node back to the state of an undescribed one: no children, no type name, and -1
    // as the size.
    assigned.Reset();
    EXPECT_TRUE(assigned.m_Children.empty());
    EXPECT_EQ(assigned.m_ByteSize, -1);
    EXPECT_EQ(assigned.m_Type, "");
}

TEST(TypeTreeBuilder, UnbalancedCloseDoesNotCrash)
{
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0, nullptr, 0);
    // Closing with nothing open must be ignored, and the builder must still accept a proper
    // description afterwards.
    builder.EndNode();
    builder.EndArrayNode();
    builder.BeginNode("Base", "X", nullptr, 0);
    builder.EndNode();
    // One close too many after the root is finished; the completed tree stays as it was.
    builder.EndNode();
    EXPECT_EQ(tree.m_Name, "Base");
}
