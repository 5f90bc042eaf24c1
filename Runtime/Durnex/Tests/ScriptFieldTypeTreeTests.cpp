// The type-tree list: nodes of single fields and of nested classes, and the
// reference type name for class names of any length.
#include "Runtime/Durnex/ScriptSerialization/ScriptFieldTypeTree.h"
#include "Runtime/Durnex/TestSupport/ScriptFieldTestImage.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
using namespace ScriptFieldTest;

// The tests here describe the script fields of a class with DescribeScriptFields and check the
// type tree that comes back. ChildNamesAndTypes turns the direct children of one node into
// "name:type" strings, so one comparison covers names, types, order and count but not sizes, flags
// or deeper levels; those are read from nodes found by FindChild. The found nodes belong to the
// local tree, which has to stay alive while they are read. The cases go from single values through
// nested classes and references to arrays and lists, with and without an object to describe.
class ScriptFieldTypeTreeTest : public ScriptFieldFixture
{
};

TEST_F(ScriptFieldTypeTreeTest, NumberBoolAndStringNodes)
{
    Packet* packet = NewScript<Packet>("Packet");
    const TypeTree tree = DescribeScriptFields(packet, GameClass("Packet"));
    EXPECT_EQ(ChildNamesAndTypes(tree), (std::vector<std::string>{"count:int", "flag:UInt8", "label:string"}));
    const TypeTree* count = tree.FindChild("count");
    const TypeTree* flag = tree.FindChild("flag");
    const TypeTree* label = tree.FindChild("label");
    ASSERT_TRUE(count && flag && label);
    EXPECT_EQ(count->m_ByteSize, 4);
    // The mask 0x900 keeps the bits 0x800 and 0x100. An int must have the first and lack the
    // second, while the bool below must have both, so a plain test for 0x800 would not tell them
    // apart.
    EXPECT_EQ(count->m_MetaFlag & 0x900u, 0x800u);
    EXPECT_EQ(flag->m_ByteSize, 1);
    EXPECT_EQ(flag->m_MetaFlag & 0x900u, 0x900u);
    // A string is not a leaf: its characters sit two levels down, under an Array node that holds
    // the size and one char node standing for every character.
    EXPECT_EQ(ChildNamesAndTypes(*label), (std::vector<std::string>{"Array:Array"}));
    EXPECT_EQ(ChildNamesAndTypes(label->m_Children.front()), (std::vector<std::string>{"size:int", "data:char"}));
}

TEST_F(ScriptFieldTypeTreeTest, MathValueNodesNameTheirComponents)
{
    MathHolder* holder = NewScript<MathHolder>("MathHolder");
    const TypeTree tree = DescribeScriptFields(holder, GameClass("MathHolder"));
    EXPECT_EQ(ChildNamesAndTypes(tree), (std::vector<std::string>{"position:Vector3f", "offset:Vector2f", "tint:Vector4f", "area:Rectf",
                                                         "rotation:Quaternionf", "transform:Matrix4x4f", "box:AABB",
                                                         "color:ColorRGBA", "packed:ColorRGBA", "mask:BitField"}));
    const TypeTree* area = tree.FindChild("area");
    const TypeTree* position = tree.FindChild("position");
    ASSERT_TRUE(area && position);
    EXPECT_EQ(area->m_Version, 2);
    // Area and position are checked as a pair because they differ in this bit: a change that set
    // or cleared it for all math values alike would fail one of the two lines.
    EXPECT_EQ(area->m_MetaFlag & 0x200000u, 0u);
    EXPECT_EQ(position->m_MetaFlag & 0x200000u, 0x200000u);
    const TypeTree* matrix = tree.FindChild("transform");
    ASSERT_NE(matrix, nullptr);
    ASSERT_EQ(matrix->m_Children.size(), 16u);
    // Index 1 shows the order of the components: the second digit advances first. If the first
    // digit did, this child would be e10.
    EXPECT_EQ(std::string(std::next(matrix->m_Children.begin(), 1)->m_Name.c_str()), "e01");
    EXPECT_EQ(ChildNamesAndTypes(*tree.FindChild("mask")), (std::vector<std::string>{"m_Bits:unsigned int"}));
}

TEST_F(ScriptFieldTypeTreeTest, NestedClassBecomesANodeOfItsClassName)
{
    Soldier* soldier = NewScript<Soldier>("Soldier");
    const TypeTree tree = DescribeScriptFields(soldier, GameClass("Soldier"));
    // The node's type is the name of the nested class, and the fields of that class become its
    // children instead of joining the list of the outer class.
    EXPECT_EQ(ChildNamesAndTypes(tree), (std::vector<std::string>{"stats:Stats", "loadout:Loadout", "rank:int"}));
    EXPECT_EQ(ChildNamesAndTypes(*tree.FindChild("loadout")), (std::vector<std::string>{"ammo:int", "weapon:string"}));
    // Describing fills the empty nested-class field.
    EXPECT_NE(soldier->loadout.Get(), nullptr);
}

TEST_F(ScriptFieldTypeTreeTest, ReferenceTypeNameKeepsClassNamesOfAnyLength)
{
    for (const char* name : {"Target", "LongReferenceHolder"})
    {
        ScriptClass klass = GameClass(name);
        EXPECT_EQ(MakeScriptPPtrTypeName(klass), std::string("PPtr<$") + name + ">");
    }
    const std::string longName = LongClassName();
    // Guards the test's own premise: with a short name, the checks below would pass without trying
    // a long one.
    ASSERT_GT(longName.size(), 200u);
    EXPECT_EQ(MakeScriptPPtrTypeName(GameClass(longName.c_str())), "PPtr<$" + longName + ">");

    LongReferenceHolder* holder = NewScript<LongReferenceHolder>("LongReferenceHolder");
    const TypeTree tree = DescribeScriptFields(holder, GameClass("LongReferenceHolder"));
    const TypeTree* target = tree.FindChild("target");
    ASSERT_NE(target, nullptr);
    // The name is checked again on the finished node, since it could be cut when stored in the
    // tree even if MakeScriptPPtrTypeName returned it whole.
    EXPECT_EQ(std::string(target->m_Type.c_str()), "PPtr<$" + longName + ">");
    EXPECT_EQ(ChildNamesAndTypes(*target), (std::vector<std::string>{"m_FileID:int", "m_PathID:int"}));
}

TEST_F(ScriptFieldTypeTreeTest, DescribingWithoutAnObjectGivesTheSameNodes)
{
    Soldier* soldier = NewScript<Soldier>("Soldier");
    const TypeTree withObject = DescribeScriptFields(soldier, GameClass("Soldier"));
    // With null there is no instance whose loadout could be filled or read, so the nested nodes
    // have to come from the class alone.
    const TypeTree withoutObject = DescribeScriptFields(nullptr, GameClass("Soldier"));
    EXPECT_EQ(ChildNamesAndTypes(withoutObject), ChildNamesAndTypes(withObject));
    EXPECT_EQ(ChildNamesAndTypes(*withoutObject.FindChild("loadout")), ChildNamesAndTypes(*withObject.FindChild("loadout")));
}
TEST_F(ScriptFieldTypeTreeTest, TextureReferenceIsNamedAfterItsClass)
{
    Painter* painter = NewScript<Painter>("Painter");
    const TypeTree tree = DescribeScriptFields(painter, GameClass("Painter"));
    const TypeTree* texture = tree.FindChild("texture");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(std::string(texture->m_Type.c_str()), "PPtr<$Texture2D>");
    EXPECT_EQ(ChildNamesAndTypes(*texture), (std::vector<std::string>{"m_FileID:int", "m_PathID:int"}));
}

TEST_F(ScriptFieldTypeTreeTest, ArrayNodesAreVectorsWithTheElementAsData)
{
    ArrayHolder* holder = NewScript<ArrayHolder>("ArrayHolder");
    // No array has been assigned to the holder, yet each field must still show its element node:
    // the tree describes the element type, not the elements present.
    const TypeTree tree = DescribeScriptFields(holder, GameClass("ArrayHolder"));
    struct Case
    {
        const char* field;
        const char* dataType;
        // -2 marks a case whose element size is not compared.
        int32_t dataSize;
        // alignInside is looked for on the Array node and alignAfter on the vector around it, so
        // the two are independent: tiny expects only the second.
        bool alignInside;
        bool alignAfter;
    };
    // The cases with 1- and 2-byte elements expect alignment after the array. Three shorts take 6
    // bytes, which is no multiple of 4, whereas any number of 4-byte ints ends on one.
    const Case cases[] = {
        {"flags", "UInt8", 1, true, true},   {"tiny", "SInt8", 1, false, true},  {"shorts", "UInt16", 2, false, true},
        {"numbers", "int", 4, false, false}, {"points", "Vector3f", -2, false, false},
        {"names", "string", -2, false, false}, {"textures", "PPtr<$Texture2D>", -2, false, false},
    };
    for (const Case& c : cases)
    {
        // The cases share the same check lines, so the field name in the trace is what tells which
        // one failed.
        SCOPED_TRACE(c.field);
        const TypeTree* vector = tree.FindChild(c.field);
        ASSERT_NE(vector, nullptr);
        EXPECT_EQ(std::string(vector->m_Type.c_str()), "vector");
        ASSERT_EQ(vector->m_Children.size(), 1u);
        const TypeTree& array = vector->m_Children.front();
        EXPECT_EQ(ChildNamesAndTypes(array).front(), "size:int");
        ASSERT_EQ(array.m_Children.size(), 2u);
        const TypeTree& data = array.m_Children.back();
        EXPECT_EQ(std::string(data.m_Name.c_str()), "data");
        EXPECT_EQ(std::string(data.m_Type.c_str()), c.dataType);
        if (c.dataSize != -2)
        {
            EXPECT_EQ(data.m_ByteSize, c.dataSize);
        }
        EXPECT_EQ((array.m_MetaFlag & kAlignBytesFlag) != 0, c.alignInside);
        EXPECT_EQ((vector->m_MetaFlag & kAlignBytesFlag) != 0, c.alignAfter);
    }
    // A bool array's vector carries the boolean flag.
    EXPECT_EQ(tree.FindChild("flags")->m_MetaFlag & 0x900u, 0x900u);
    EXPECT_EQ(tree.FindChild("numbers")->m_MetaFlag & 0x900u, 0x800u);
}

TEST_F(ScriptFieldTypeTreeTest, ListOfNestedClassesIsArrayOfGenericData)
{
    for (bool withObject : {true, false})
    {
        SCOPED_TRACE(withObject);
        WaveSpawner* spawner = withObject ? NewScript<WaveSpawner>("WaveSpawner") : nullptr;
        const TypeTree tree = DescribeScriptFields(spawner, GameClass("WaveSpawner"));
        // Unlike the arrays of simple values, whose node has the type "vector", a list of nested
        // classes has the element class as its type.
        EXPECT_EQ(ChildNamesAndTypes(tree), (std::vector<std::string>{"waves:Enemy", "cells:Cell"}));
        const TypeTree* waves = tree.FindChild("waves");
        ASSERT_NE(waves, nullptr);
        ASSERT_EQ(ChildNamesAndTypes(*waves), (std::vector<std::string>{"Array:Array"}));
        const TypeTree& array = waves->m_Children.front();
        ASSERT_EQ(ChildNamesAndTypes(array), (std::vector<std::string>{"size:int", "data:Generic Durnex"}));
        // The element's fields appear although no list was assigned. Its target is a reference, so
        // it ends in a PPtr node and the fields of Target are not expanded here.
        EXPECT_EQ(ChildNamesAndTypes(array.m_Children.back()), (std::vector<std::string>{"health:int", "target:PPtr<$Target>"}));
    }
}
} // namespace
