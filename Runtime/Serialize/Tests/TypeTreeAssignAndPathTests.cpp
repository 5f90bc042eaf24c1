// Assigning one type tree to another, and finding fields by dotted paths in
// the tree of a described object.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Serialize/SerializeTraitsContainers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
// Fields not set here keep the defaults of a new TypeTree, and the parent link is left to the
// caller.
TypeTree Leaf(const char* name, const char* type, int32_t size)
{
    TypeTree node;
    node.m_Name = name;
    node.m_Type = type;
    node.m_ByteSize = size;
    return node;
}

// A struct node named `name` with children "c0", "c1", ... of byte sizes 10, 11, ...
TypeTree WithChildren(const char* name, int count)
{
    TypeTree node = Leaf(name, "Struct", 4 * count);
    node.m_Version = 3;
    node.m_MetaFlag = 0x4000;
    for (int i = 0; i < count; ++i)
    {
        // The rising sizes and numbered names make each child distinct, so a swapped or skipped
        // child shows up in a comparison.
        node.m_Children.push_back(Leaf(("c" + std::to_string(i)).c_str(), "int", 10 + i));
        node.m_Children.back().m_Index = i + 1;
    }
    // push_back does not set the parent link, so it is filled in once the children are in place.
    for (TypeTree& child : node.m_Children)
        child.m_Father = &node;
    return node;
}

// The addresses tell whether a node was reused or replaced. They are meant for comparison only:
// after an assignment some of the nodes may no longer exist, so don't dereference them.
std::vector<const TypeTree*> ChildAddresses(const TypeTree& node)
{
    std::vector<const TypeTree*> addresses;
    for (const TypeTree& child : node.m_Children)
        addresses.push_back(&child);
    return addresses;
}

// Compares what an assignment carries over. m_ByteOffset and m_DirectPtr are left out because they
// stay with the target, and each child's parent is checked against the actual tree, not the
// expected one.
void ExpectSameShape(const TypeTree& actual, const TypeTree& expected)
{
    EXPECT_EQ(actual.m_Name, expected.m_Name);
    EXPECT_EQ(actual.m_Type, expected.m_Type);
    EXPECT_EQ(actual.m_ByteSize, expected.m_ByteSize);
    EXPECT_EQ(actual.m_Index, expected.m_Index);
    EXPECT_EQ(actual.m_IsArray, expected.m_IsArray);
    EXPECT_EQ(actual.m_Version, expected.m_Version);
    EXPECT_EQ(actual.m_MetaFlag, expected.m_MetaFlag);
    // Has to stop here on a difference, as the loop below advances the second iterator without
    // checking for its end.
    ASSERT_EQ(actual.m_Children.size(), expected.m_Children.size()) << actual.m_Name;
    auto e = expected.m_Children.begin();
    for (const TypeTree& child : actual.m_Children)
    {
        EXPECT_EQ(child.m_Father, &actual) << child.m_Name;
        ExpectSameShape(child, *e++);
    }
}
} // namespace

TEST(TypeTreeAssign, FewerSourceChildrenShrinkTheListAndReuseTheFirstNodes)
{
    TypeTree target = WithChildren("target", 5);
    // Gives a child that will be reused a child of its own, which has to disappear since the
    // source's "c0" has none.
    target.m_Children.front().m_Children.push_back(Leaf("grandchild", "int", 4));
    const std::vector<const TypeTree*> before = ChildAddresses(target);
    // Offset and data address describe where the target itself lives, so both are set to
    // recognizable values that must survive.
    target.m_ByteOffset = 24;
    int data = 0;
    target.m_DirectPtr = &data;

    const TypeTree source = WithChildren("source", 3);
    target.Assign(source);

    ExpectSameShape(target, source);
    // Five children become three: the first three nodes keep their addresses and the last two are
    // dropped. Code that holds a pointer to a reused child sees the new content through it.
    EXPECT_EQ(ChildAddresses(target), std::vector<const TypeTree*>(before.begin(), before.begin() + 3));
    EXPECT_TRUE(target.m_Children.front().m_Children.empty()) << "a reused child takes the source child's children";
    EXPECT_EQ(target.m_ByteOffset, 24);
    EXPECT_EQ(target.m_DirectPtr, &data);
    // The source is untouched and still its children's parent.
    EXPECT_EQ(source.m_Children.size(), 3u);
    for (const TypeTree& child : source.m_Children)
        EXPECT_EQ(child.m_Father, &source);
}

// With two children in the target and five in the source, "c0" and "c1" are written into existing
// nodes and "c2" to "c4" are added behind them.
TEST(TypeTreeAssign, MoreSourceChildrenAreCopiedInOrderAfterTheReusedOnes)
{
    TypeTree target = WithChildren("target", 2);
    const std::vector<const TypeTree*> before = ChildAddresses(target);
    TypeTree source = WithChildren("source", 5);
    source.m_Children.back().m_Children.push_back(Leaf("deep", "float", 4));
    source.m_Children.back().m_Children.back().m_Father = &source.m_Children.back();
    // Differs from the target's -1, so a copied offset would be noticed.
    source.m_ByteOffset = 99;

    target.Assign(source);

    ExpectSameShape(target, source);
    const std::vector<const TypeTree*> after = ChildAddresses(target);
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[1], before[1]);
    const char* expectedNames[] = {"c0", "c1", "c2", "c3", "c4"};
    size_t i = 0;
    for (const TypeTree& child : target.m_Children)
        EXPECT_EQ(child.m_Name, expectedNames[i++]);
    EXPECT_EQ(target.m_ByteOffset, -1) << "the byte offset keeps the target's value";
    // The nested node must be a copy; sharing it would tie the two trees together.
    EXPECT_NE(&target.m_Children.back().m_Children.front(), &source.m_Children.back().m_Children.front());
}

// When source and target are the same node, clearing or overwriting the children first would
// destroy what is still to be read.
TEST(TypeTreeAssign, SelfAssignmentAndDestroyChildrenLeaveTheNodeItself)
{
    TypeTree node = WithChildren("node", 4);
    node.Assign(node);
    EXPECT_EQ(node.m_Children.size(), 4u);
    EXPECT_EQ(node.m_Name, "node");

    node.m_Children.front().m_Children.push_back(Leaf("grandchild", "int", 4));
    node.DestroyChildren();
    EXPECT_TRUE(node.m_Children.empty());
    EXPECT_EQ(node.m_Name, "node");
    // Still the 4 * 4 that WithChildren set: removing the children does not recompute the size.
    EXPECT_EQ(node.m_ByteSize, 16);
}

namespace
{
// "outer" { "mid" { "c0", "c1" }, "tail" }, with every parent link set.
TypeTree Nested()
{
    TypeTree outer = Leaf("outer", "Outer", 24);
    outer.m_Children.push_back(WithChildren("mid", 2));
    outer.m_Children.push_back(Leaf("tail", "int", 4));
    // Links "mid" and "tail" to the root. The case table needs complete links, because it also
    // checks the parent of the assigned node.
    for (TypeTree& child : outer.m_Children)
        child.m_Father = &outer;
    return outer;
}
} // namespace

// Source and target overlap here. Replacing the target's children can destroy a source below it,
// and writing into a target below the source changes the source while it is being read.
TEST(TypeTreeAssign, ANodeMayBeAssignedFromItsOwnSubtreeOrAncestor)
{
    // Each case assigns one node of a nested tree from another node of the
    // same tree, and expects what assigning from a separate copy gives.
    struct Case
    {
        const char* target;
        const char* source;
    };
    const Case cases[] = {
        {"", "mid"},      // the root from its child
        {"", "mid.c1"},   // the root from a grandchild
        {"mid", "mid.c0"},
        {"mid", ""},      // a child from the root
        {"mid.c1", ""},   // a grandchild from the root
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(std::string(test.target) + " <- " + test.source);
        TypeTree tree = Nested();
        // An empty path finds no node, so the table's "" is turned into the root here instead of
        // being looked up.
        TypeTree* target = *test.target != 0 ? FindTypeTreeNodeByPath(tree, test.target) : &tree;
        const TypeTree* source = *test.source != 0 ? FindTypeTreeNodeByPath(tree, test.source) : &tree;
        ASSERT_NE(target, nullptr);
        ASSERT_NE(source, nullptr);
        // Copied before the assignment, since afterwards the source may have changed or be gone.
        // For "mid" from the root, "mid" becomes a second "outer" with its own "mid" and "tail",
        // while the real root now contains that larger subtree and no longer equals what was
        // assigned.
        const TypeTree expected(*source);
        TypeTree* const parent = target->m_Father;

        target->Assign(*source);

        ExpectSameShape(*target, expected);
        EXPECT_EQ(target->m_Father, parent) << "the assigned node keeps its place";
    }
}

namespace
{
// A colour described the way the engine's colour fields are: a "ColorRGBA" of four floats.
struct DescribedColour
{
    float r = 0, g = 0, b = 0, a = 1;
    static const char* TypeName() { return "ColorRGBA"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(r, "r");
        transfer.Transfer(g, "g");
        transfer.Transfer(b, "b");
        transfer.Transfer(a, "a");
    }
};

// Two ints under one type name, so an element of the materials array has named fields that a path
// can reach.
struct MaterialSlot
{
    int32_t m_FileID = 0;
    int32_t m_PathID = 0;
    static const char* TypeName() { return "PPtr<Material>"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_FileID, "m_FileID");
        transfer.Transfer(m_PathID, "m_PathID");
    }
};

struct TintedRenderer
{
    bool m_Enabled = true;
    // Two elements, although the tree describes just one "data" node for the whole array.
    std::vector<MaterialSlot> m_Materials = std::vector<MaterialSlot>(2);
    DescribedColour m_Color;
    static const char* TypeName() { return "TintedRenderer"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.AlignTo4();
        transfer.Transfer(m_Materials, "m_Materials");
        transfer.Transfer(m_Color, "m_Color");
    }
};

// Transfer describes only the fields, so the root node is opened and closed around it. The tree
// keeps addresses inside `renderer`, which must therefore stay alive as long as they are used.
TypeTree DescribeRenderer(TintedRenderer& renderer)
{
    TypeTree tree;
    BuildTypeTreeForData(tree, 0, &renderer, sizeof(renderer), [&](TypeTreeBuilder& builder) {
        builder.BeginNode("Base", TintedRenderer::TypeName(), &renderer, 0);
        renderer.Transfer(builder);
        builder.EndNode();
    });
    return tree;
}
} // namespace

TEST(TypeTreeFieldPath, PathsWalkFieldNamesFromTheRootsChildren)
{
    TintedRenderer renderer;
    TypeTree tree = DescribeRenderer(renderer);

    const TypeTree* green = FindTypeTreeNodeByPath(tree, "m_Color.g");
    ASSERT_NE(green, nullptr);
    EXPECT_EQ(green->m_Name, "g");
    EXPECT_EQ(green->m_Type, "float");
    EXPECT_EQ(green->m_DirectPtr, &renderer.m_Color.g);
    // "g" follows "r", so it lies one float after the start of the colour. Offsets count from the
    // described object, not from the parent node.
    EXPECT_EQ(green->m_ByteOffset, static_cast<int32_t>(offsetof(TintedRenderer, m_Color) + sizeof(float)));

    const TypeTree* colour = FindTypeTreeNodeByPath(tree, "m_Color");
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->m_Type, "ColorRGBA");
    EXPECT_EQ(colour->m_Children.size(), 4u);

    // A vector's elements sit two levels down, below "Array" and then "data", and a path has to
    // name both levels.
    const TypeTree* element = FindTypeTreeNodeByPath(tree, "m_Materials.Array.data");
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->m_Type, "PPtr<Material>");
    const TypeTree* path = FindTypeTreeNodeByPath(tree, "m_Materials.Array.data.m_PathID");
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->m_Father, element);

    // Mutable trees answer the same node.
    EXPECT_EQ(FindTypeTreeNodeByPath(static_cast<TypeTree&>(tree), "m_Color.g"), green);
}

TEST(TypeTreeFieldPath, PathsThatDoNotNameAFieldFindNothing)
{
    TintedRenderer renderer;
    TypeTree tree = DescribeRenderer(renderer);
    // Each component must equal a child's whole name, and no level may be left out:
    // "m_Materials.data" fails because it skips "Array".
    const char* misses[] = {
        "m_color.g",      // names match case-sensitively
        "m_color",        //
        "m_Color.",       // a trailing dot asks for a child with an empty name
        "m_Color..g",     // two dots in a row, likewise
        "Base.m_Color",   // the root's own name is not part of a path
        "m_Colo",         // a prefix of a name is not the name
        "m_Color.gg",     // nor is a longer name
        "m_Materials.data",
        "",
    };
    for (const char* miss : misses)
        EXPECT_EQ(FindTypeTreeNodeByPath(tree, miss), nullptr) << '"' << miss << '"';
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, nullptr), nullptr);

    // An empty component does match a child whose name is empty.
    TypeTree* colour = FindTypeTreeNodeByPath(tree, "m_Color");
    // Needed before the next step, which adds a child through this pointer.
    ASSERT_NE(colour, nullptr);
    colour->m_Children.push_back(Leaf("", "int", 4));
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "m_Color."), &colour->m_Children.back());
}

TEST(TypeTreeFieldPath, AnAssignedTreeKeepsItsRootsPlaceAndAnswersTheSamePaths)
{
    TintedRenderer first;
    TintedRenderer second;
    TypeTree tree = DescribeRenderer(first);
    TypeTree other = DescribeRenderer(second);
    // A value the root doesn't have, so that an offset taken over by the assignment would show.
    other.m_ByteOffset = 7;
    tree.Assign(other);
    EXPECT_EQ(tree.m_ByteOffset, 0) << "the root's own offset stays";
    const TypeTree* green = FindTypeTreeNodeByPath(tree, "m_Color.g");
    ASSERT_NE(green, nullptr);
    // Reused nodes keep their data addresses; the paths still resolve.
    EXPECT_EQ(green->m_DirectPtr, &first.m_Color.g);
    EXPECT_EQ(green->m_Father, FindTypeTreeNodeByPath(tree, "m_Color"));
}
