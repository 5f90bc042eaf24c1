/*
 * Checks when a mesh sends its vertices and indices to a vertex buffer, and what it sends. The
 * tests build meshes through the fixture, ask for a shared buffer with a mask holding one bit per
 * channel, and compare the uploads kept by the recording device with the state of the mesh.
 * Editing a mesh uploads nothing until the next request, so the expectations depend on the order
 * of edits and GetSharedVBO calls. The later tests cover loading, where a mesh may upload without
 * being asked, and the ids that meshes take and give back.
 */
#include <gtest/gtest.h>
#include "Runtime/Graphics/Tests/MeshTestSupport.h"

namespace
{
using namespace meshtest;

class MeshUpload : public MeshTest
{
protected:
    // Call this after a buffer has been created: the size check reports a mismatch but does not
    // end the test, and front() needs an element.
    RecordingVBO& OnlyVBO()
    {
        EXPECT_EQ(m_Device->m_LiveVBOs.size(), 1u);
        return *m_Device->m_LiveVBOs.front();
    }
};

TEST_F(MeshUpload, UploadsLazilyForTheUnionOfRequestedChannels)
{
    Mesh& mesh = Quad();
    EXPECT_EQ(m_Device->m_CreatedVBOs, 0);
    VBO* vbo = mesh.GetSharedVBO(0);
    ASSERT_NE(vbo, nullptr);
    RecordingVBO& recorded = OnlyVBO();
    ASSERT_EQ(recorded.m_VertexUploads.size(), 1u);
    ASSERT_EQ(recorded.m_IndexUploads.size(), 1u);
    EXPECT_EQ(recorded.m_IndexUploads[0].indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(recorded.m_IndexUploads[0].descriptor.topologyMask, 1u);
    EXPECT_EQ(mesh.GetUploadedChannels(), 1u);

    // Nothing changed, nothing new asked: no upload.
    EXPECT_EQ(mesh.GetSharedVBO(1), vbo);
    EXPECT_EQ(recorded.m_VertexUploads.size(), 1u);
    // A new channel asked: vertices again, indices not.
    mesh.GetSharedVBO(1u << kShaderChannelTexCoord0);
    EXPECT_EQ(recorded.m_VertexUploads.size(), 2u);
    EXPECT_EQ(recorded.m_IndexUploads.size(), 1u);
    // The mask is the union of both requests, 0x01 | 0x08, and not just the last one.
    EXPECT_EQ(mesh.GetUploadedChannels(), 0x09u);
    // An edit only marks; the next draw uploads.
    const Vector3f four[4] = {};
    mesh.SetVertices(four, 4);
    EXPECT_EQ(recorded.m_VertexUploads.size(), 2u);
    mesh.GetSharedVBO(1);
    EXPECT_EQ(recorded.m_VertexUploads.size(), 3u);
}

TEST_F(MeshUpload, TheSecondUvSetReadsTheFirstInTheDescriptorOnly)
{
    Mesh& mesh = Quad();
    // 0x19 sets bits 0, 3 and 4, so it asks for both UV sets although the quad has just the first.
    mesh.GetSharedVBO(0x19);
    const VertexBufferData& descriptor = OnlyVBO().m_VertexUploads.back().descriptor;
    const ChannelInfo& first = descriptor.channels[kShaderChannelTexCoord0];
    const ChannelInfo& second = descriptor.channels[kShaderChannelTexCoord1];
    EXPECT_EQ(second.offset, first.offset);
    EXPECT_EQ(second.dimension, 2);
    EXPECT_EQ(descriptor.streams[first.stream].channelMask & 0x10u, 0x10u);
    // The aliasing lives in the descriptor handed to the buffer. The mesh's own channels and
    // stream mask must stay as they were, or it would claim data it does not hold.
    EXPECT_FALSE(mesh.GetVertexData().HasChannel(kShaderChannelTexCoord1));
    EXPECT_EQ(mesh.GetVertexData().GetStream(0).channelMask & 0x10u, 0u);
}

TEST_F(MeshUpload, AskingForColoursWithoutThemAddsOpaqueWhite)
{
    Mesh& mesh = Quad();
    mesh.GetSharedVBO(1u << kShaderChannelColor);
    // Unlike the missing second UV set, missing colours are stored in the mesh itself.
    ASSERT_TRUE(mesh.GetVertexData().HasChannel(kShaderChannelColor));
    EXPECT_EQ(mesh.GetVertexData().ChannelPointer<PackedColorRGBA>(kShaderChannelColor)[3], PackedColorRGBA(255, 255, 255, 255));
}

TEST_F(MeshUpload, DynamicMeshesStreamAndReuploadWhenTheBufferIsLost)
{
    Mesh& mesh = Quad();
    mesh.MarkDynamic();
    mesh.SetInternalMesh(true);
    VBO* vbo = mesh.GetSharedVBO(1);
    EXPECT_EQ(vbo->GetVertexStreamMode(0), 2);
    EXPECT_TRUE(vbo->AreIndicesDynamic());
    EXPECT_TRUE(vbo->IsInternalMesh());
    // With no edit and no new channel, the lost buffer is the one reason left for a second upload.
    OnlyVBO().m_VertexBufferLost = true;
    mesh.GetSharedVBO(1);
    EXPECT_EQ(OnlyVBO().m_VertexUploads.size(), 2u);
}

TEST_F(MeshUpload, EmptyIndicesDropTheBuffer)
{
    Mesh& mesh = Quad();
    mesh.GetSharedVBO(1);
    // A null pointer with a count of zero is a valid call that leaves the mesh without indices.
    ASSERT_TRUE(mesh.SetTriangles(nullptr, 0, 0));
    EXPECT_EQ(mesh.GetSharedVBO(1), nullptr);
    EXPECT_EQ(m_Device->m_DeletedVBOs, 1);
    EXPECT_TRUE(m_Device->m_LiveVBOs.empty());
}

TEST_F(MeshUpload, UnreadableMeshesDropTheirCopiesUnlessTheBufferNeedsThem)
{
    for (bool needsSources : {false, true})
    {
        m_Device->m_NewVBOsNeedSources = needsSources;
        Mesh& mesh = Quad();
        mesh.SetIsReadable(false);
        mesh.AwakeAfterLoad(kAwakeLoadedFromFile);
        // Buffers of earlier rounds are still live, so the newest is taken here instead of
        // OnlyVBO.
        RecordingVBO& vbo = *m_Device->m_LiveVBOs.back();
        EXPECT_NE(mesh.GetMeshID(), 0u);
        // Colour is added before the copy goes.
        EXPECT_EQ(mesh.GetUploadedChannels(), 0x0du);
        EXPECT_EQ(mesh.GetVertexData().GetDataPtr() == nullptr, !needsSources);
        EXPECT_EQ(mesh.GetIndexBuffer().empty(), !needsSources);
        EXPECT_EQ(vbo.m_SourceUnloads, needsSources ? 0 : 1);
        // Without its copy the mesh hands out the buffer untouched.
        EXPECT_EQ(mesh.GetSharedVBO(0x3f), &vbo);
        EXPECT_EQ(vbo.m_VertexUploads.size(), 1u);
    }
}

TEST_F(MeshUpload, ASkinnedMeshIsLeftToItsRendererAndExternalBuffersTakeBoth)
{
    Mesh& mesh = Quad();
    const BoneInfluence weights[4] = {};
    mesh.SetBoneWeights(weights, 4);
    mesh.AwakeAfterLoad(kAwakeLoadedFromFile);
    EXPECT_EQ(m_Device->m_CreatedVBOs, 0);
    // This buffer is made by the test and not by the device, so it does not count as created
    // there.
    RecordingVBO external;
    EXPECT_TRUE(mesh.UploadToExternalVBO(1, external));
    EXPECT_EQ(external.m_VertexUploads.size(), 1u);
    EXPECT_EQ(external.m_IndexUploads.size(), 1u);
    Mesh& empty = NewMesh();
    EXPECT_FALSE(empty.UploadToExternalVBO(1, external));
}

TEST_F(MeshUpload, MeshIdsAreReusedLastReleasedFirst)
{
    Mesh& a = Quad();
    Mesh& b = Quad();
    a.AwakeAfterLoad(kAwakeFromCode);
    b.AwakeAfterLoad(kAwakeFromCode);
    const uint32_t idA = a.GetMeshID(), idB = b.GetMeshID();
    EXPECT_NE(idA, idB);
    a.ReleaseResourcesBeforeDelete();
    b.ReleaseResourcesBeforeDelete();
    EXPECT_EQ(a.GetMeshID(), 0u);
    Mesh& c = Quad();
    c.AwakeAfterLoad(kAwakeFromCode);
    // Ids come back like a stack: a was released first and b last, so c gets b's id.
    EXPECT_EQ(c.GetMeshID(), idB);
}
} // namespace
