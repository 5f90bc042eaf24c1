/*
 * Pins down the type tree a mesh builds for its serialized data: names, types, order and flags of
 * the fields. Describe lets a real quad describe itself to a builder, and Fields flattens one
 * level of the result into "name:type" strings that compare as a list. The test then walks from
 * the root into the nested types. Renaming, retyping or moving a serialized field makes it fail.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Graphics/Tests/MeshTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
using namespace meshtest;

class MeshTypeTree : public MeshTest
{
protected:
    TypeTree Describe(Mesh& mesh)
    {
        TypeTree tree;
        BuildTypeTreeForData(tree, 0, &mesh, sizeof(mesh), [&](TypeTreeBuilder& builder) { mesh.BuildObjectTypeTree(builder); });
        return tree;
    }
};

// Lists direct children only, so a nested type appears as one entry and needs a call of its own.
std::vector<std::string> Fields(const TypeTree& node)
{
    std::vector<std::string> fields;
    for (const TypeTree& child : node.m_Children)
        fields.push_back(std::string(child.m_Name.c_str()) + ":" + child.m_Type.c_str());
    return fields;
}

TEST_F(MeshTypeTree, DescribesTheFieldsInTransferOrderWithTheirFlags)
{
    Mesh& mesh = Quad();
    const TypeTree tree = Describe(mesh);
    EXPECT_EQ(std::string(tree.m_Name.c_str()), "Base");
    EXPECT_EQ(std::string(tree.m_Type.c_str()), "Mesh");
    EXPECT_EQ(Fields(tree), (std::vector<std::string>{
                                "m_Name:string", "m_SubMeshes:vector", "m_Shapes:BlendShapeData", "m_BindPose:vector",
                                "m_BoneNameHashes:vector", "m_RootBoneNameHash:unsigned int", "m_MeshCompression:UInt8",
                                "m_StreamCompression:UInt8", "m_IsReadable:bool", "m_KeepVertices:bool", "m_KeepIndices:bool",
                                "m_IndexBuffer:vector", "m_Skin:vector", "m_VertexData:VertexData", "m_CompressedMesh:CompressedMesh",
                                "m_LocalAABB:AABB", "m_MeshUsageFlags:int"}));
    const TypeTree* keepIndices = tree.FindChild("m_KeepIndices");
    // Masks both bits and compares with both, so each has to be set while other flags are ignored.
    // This is the last of five one-byte fields; aligning after it pads them to 8, so the vector
    // that follows starts on a multiple of 4.
    EXPECT_EQ(keepIndices->m_MetaFlag & (kAlignBytesFlag | 1u), kAlignBytesFlag | 1u);
    // The byte array pads to 4, and so does what precedes the compressed mesh.
    EXPECT_NE(tree.FindChild("m_IndexBuffer")->m_MetaFlag & kAlignBytesFlag, 0u);
    EXPECT_NE(tree.FindChild("m_VertexData")->m_MetaFlag & kAlignBytesFlag, 0u);

    // A vector node holds one array node, whose "data" child describes the element. That is why it
    // takes two steps to get from the field to the element type.
    const TypeTree* subMesh = tree.FindChild("m_SubMeshes")->m_Children.front().FindChild("data");
    EXPECT_EQ(subMesh->m_Version, 2);
    EXPECT_EQ(Fields(*subMesh), (std::vector<std::string>{"firstByte:unsigned int", "indexCount:unsigned int", "topology:int",
                                                           "firstVertex:unsigned int", "vertexCount:unsigned int", "localAABB:AABB"}));
    const TypeTree* center = subMesh->FindChild("localAABB")->FindChild("m_Center");
    EXPECT_EQ(std::string(center->m_Type.c_str()), "Vector3f");
    EXPECT_NE(center->m_MetaFlag & 0x200000u, 0u);

    const TypeTree* matrix = tree.FindChild("m_BindPose")->m_Children.front().FindChild("data");
    EXPECT_EQ(std::string(matrix->m_Type.c_str()), "Matrix4x4f");
    // The order e00, e01 shows that the second digit counts up first.
    EXPECT_EQ(std::string(matrix->m_Children.front().m_Name.c_str()), "e00");
    EXPECT_EQ(std::string(std::next(matrix->m_Children.begin())->m_Name.c_str()), "e01");

    const TypeTree* vertexData = tree.FindChild("m_VertexData");
    EXPECT_EQ(Fields(*vertexData), (std::vector<std::string>{"m_CurrentChannels:unsigned int", "m_VertexCount:unsigned int",
                                                              "m_Channels:vector", "m_Streams:vector", "m_DataSize:TypelessData"}));
    // Each field is checked on its own, and the message names the one that lacks the flag.
    for (const TypeTree& field : vertexData->m_Children)
        EXPECT_NE(field.m_MetaFlag & 1u, 0u) << field.m_Name.c_str();
    const TypeTree* stream = vertexData->FindChild("m_Streams")->m_Children.front().FindChild("data");
    // The widths add up to 4 + 4 + 1 + 1 + 2 = 12 bytes, so a stream record needs no padding.
    EXPECT_EQ(Fields(*stream), (std::vector<std::string>{"channelMask:unsigned int", "offset:unsigned int", "stride:UInt8",
                                                          "dividerOp:UInt8", "frequency:UInt16"}));

    const TypeTree* compressed = tree.FindChild("m_CompressedMesh");
    // Has to stop the test on failure: with no children, the loop below would pass without
    // checking anything.
    ASSERT_EQ(compressed->m_Children.size(), 11u);
    for (const TypeTree& vector : compressed->m_Children)
        EXPECT_EQ(std::string(vector.m_Type.c_str()), "PackedBitVector") << vector.m_Name.c_str();
    const TypeTree* skin = tree.FindChild("m_Skin")->m_Children.front().FindChild("data");
    // Fixed arrays appear as one numbered field per element. The first and last names are enough
    // to show that weights come before bone indices and that the record ends with the fourth bone.
    EXPECT_EQ(Fields(*skin).front(), "weight[0]:float");
    EXPECT_EQ(Fields(*skin).back(), "boneIndex[3]:int");
}
} // namespace
