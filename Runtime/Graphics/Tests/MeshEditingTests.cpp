/*
 * Edits meshes in memory through their setters and checks what follows: vertex and index data,
 * channel masks, bounds, logged errors, messages to users, and calls on a test device and test
 * physics. A test usually takes a mesh from a helper such as LineOfVertices or Quad, edits it and
 * compares its state. The error log and the notice list record entries in call order and are
 * mostly compared whole, so an extra message fails a test just as a missing one does. Where setup
 * would leave entries behind, the recorder is cleared before the step under test.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <limits>
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/Graphics/Tests/MeshTestSupport.h"

namespace
{
using namespace meshtest;

// Both texts are compared with the log letter for letter, so a change of wording in the engine has
// to be made here as well.
const char* const kTooLarge = "Mesh.vertices is too large. A mesh may not have more than 65000 vertices.";
const char* const kTooSmall =
    "Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by the triangles array.";

class MeshEditing : public MeshTest
{
};

TEST_F(MeshEditing, ANewMeshHasOneEmptySubMeshAndNoBuffer)
{
    Mesh& mesh = NewMesh();
    ASSERT_EQ(mesh.GetSubMeshCount(), 1u);
    EXPECT_EQ(mesh.GetSubMesh(0).indexCount, 0u);
    EXPECT_EQ(mesh.GetPresentChannels(), 0u);
    EXPECT_TRUE(mesh.IsReadable());
    // Asking a mesh without vertices for a shared buffer gives null, and the counter below shows
    // that the request created no device buffer.
    EXPECT_EQ(mesh.GetSharedVBO(1), nullptr);
    EXPECT_EQ(m_Device->m_CreatedVBOs, 0);
}

TEST_F(MeshEditing, VertexCountLimits)
{
    Mesh& mesh = NewMesh();
    // One vertex above the limit, so the same array serves the accepted call with 65535 and the
    // refused one with 65536.
    std::vector<Vector3f> vertices(65536, Vector3f(1, 2, 3));
    mesh.SetVertices(vertices.data(), 65535);
    EXPECT_EQ(mesh.GetVertexCount(), 65535u);
    EXPECT_TRUE(m_Log.Errors().empty());
    mesh.SetVertices(vertices.data(), 65536);
    EXPECT_EQ(mesh.GetVertexCount(), 65535u);
    EXPECT_EQ(m_Log.Errors(), std::vector<std::string>{kTooLarge});
}

TEST_F(MeshEditing, FewerVerticesThanTheIndicesUseAreRefused)
{
    Mesh& mesh = LineOfVertices(6);
    // The highest index is 5, so the mesh now needs at least 6 vertices; with the three offered
    // below, that index would point past the array.
    const uint32_t triangles[] = {0, 1, 5};
    ASSERT_TRUE(mesh.SetTriangles(triangles, 3, 0));
    const Vector3f three[3] = {};
    mesh.SetVertices(three, 3);
    EXPECT_EQ(mesh.GetVertexCount(), 6u);
    EXPECT_EQ(m_Log.Errors(), std::vector<std::string>{kTooSmall});
    std::vector<Vector3f> six(6, Vector3f(1, 1, 1));
    // The refusal leaves nothing behind that blocks a later valid call: six vertices cover index 5
    // again and are stored.
    mesh.SetVertices(six.data(), 6);
    EXPECT_EQ(mesh.GetVertexData().ChannelPointer<Vector3f>(kShaderChannelVertex)[5], Vector3f(1, 1, 1));
}

TEST_F(MeshEditing, OnlyANewVertexCountRecomputesTheBounds)
{
    Mesh& mesh = LineOfVertices(3);
    // Centre plus and minus extent gives the span of the three points: x 0 to 2, y 0 to 4, z -2 to
    // 0.
    EXPECT_EQ(mesh.GetBounds().GetCenter(), Vector3f(1, 2, -1));
    EXPECT_EQ(mesh.GetBounds().GetExtent(), Vector3f(1, 2, 1));
    const Vector3f moved[3] = {{10, 10, 10}, {11, 10, 10}, {12, 10, 10}};
    // Three vertices replace three, so the positions change but the bounds stay those of the old
    // line. Code that moves vertices in place has to call RecalculateBounds itself.
    mesh.SetVertices(moved, 3);
    EXPECT_EQ(mesh.GetBounds().GetCenter(), Vector3f(1, 2, -1));
    EXPECT_EQ(mesh.GetVertexData().ChannelPointer<Vector3f>(kShaderChannelVertex)[2], Vector3f(12, 10, 10));
    // Dropping to two vertices changes the count, so the bounds are computed again: x 10 and 11
    // give the centre 10.5.
    mesh.SetVertices(moved, 2);
    EXPECT_EQ(mesh.GetBounds().GetCenter(), Vector3f(10.5F, 10, 10));
}

TEST_F(MeshEditing, GrowingAColouredMeshGivesTheNewVerticesOpaqueWhite)
{
    Mesh& mesh = LineOfVertices(3);
    const ColorRGBA colors[3] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 0.5F}};
    mesh.SetColors(colors, 3);
    std::vector<Vector3f> five(5, Vector3f(0, 0, 0));
    // Growing from 3 to 5 has to keep the three colours and fill in two more. Filling with zeros
    // would make the new vertices transparent black.
    mesh.SetVertices(five.data(), 5);
    StridedPointer<PackedColorRGBA> packed = mesh.GetVertexData().ChannelPointer<PackedColorRGBA>(kShaderChannelColor);
    EXPECT_EQ(packed[0], PackedColorRGBA(255, 0, 0, 255));
    EXPECT_EQ(packed[2], PackedColorRGBA(0, 0, 255, 128));
    EXPECT_EQ(packed[3], PackedColorRGBA(255, 255, 255, 255));
    EXPECT_EQ(packed[4], PackedColorRGBA(255, 255, 255, 255));
}

TEST_F(MeshEditing, ChannelArraysMustMatchTheVertexCount)
{
    Mesh& mesh = LineOfVertices(3);
    const Vector3f normals[2] = {};
    const Vector2f uv[2] = {};
    const ColorRGBA colors[2] = {};
    // Two elements against three vertices would leave vertex 2 without a value, so the setters
    // refuse the array and name the channel in the error. Set 1 of the texture coordinates goes by
    // the name uv2 there.
    mesh.SetNormals(normals, 2);
    mesh.SetUv(0, uv, 2);
    mesh.SetUv(1, uv, 2);
    mesh.SetColors(colors, 2);
    const std::string tail = " is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.";
    EXPECT_EQ(m_Log.Errors(), (std::vector<std::string>{"Mesh.normals" + tail, "Mesh.uv" + tail, "Mesh.uv2" + tail, "Mesh.colors" + tail}));
    EXPECT_EQ(mesh.GetPresentChannels(), 1u);
    const Vector3f three[3] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
    mesh.SetNormals(three, 3);
    // Bit 0 stands for positions and bit 1 for normals. The refused calls above had left bit 0
    // alone.
    EXPECT_EQ(mesh.GetPresentChannels(), 3u);
    // An empty array is not a size error but the way to remove a channel, so bit 1 is cleared
    // again.
    mesh.SetNormals(nullptr, 0);
    EXPECT_EQ(mesh.GetPresentChannels(), 1u);
}

TEST_F(MeshEditing, SetIndicesMovesTheLaterSubMeshesAndKeepsTheirIndices)
{
    Mesh& mesh = LineOfVertices(8);
    mesh.SetSubMeshCount(2);
    const uint32_t first[] = {0, 1, 2};
    const uint32_t second[] = {5, 6, 7};
    ASSERT_TRUE(mesh.SetTriangles(first, 3, 0));
    ASSERT_TRUE(mesh.SetTriangles(second, 3, 1));
    EXPECT_EQ(mesh.GetSubMesh(1).firstByte, 6u);
    const uint32_t more[] = {0, 1, 2, 1, 2, 3, 2, 3, 4};
    // Indices take two bytes in the buffer, so sub-mesh 1 started at 3 * 2 = 6. When sub-mesh 0
    // grows to 9 indices, it has to move to 9 * 2 = 18 together with its contents, or it would
    // read part of the new triangles.
    ASSERT_TRUE(mesh.SetTriangles(more, 9, 0));
    EXPECT_EQ(mesh.GetSubMesh(1).firstByte, 18u);
    std::vector<uint32_t> triangles;
    mesh.GetSubMeshTriangles(triangles, 1);
    EXPECT_EQ(triangles, (std::vector<uint32_t>{5, 6, 7}));
    // The vertex range spans the lowest to the highest index used, 5 to 7, so it holds 3 vertices.
    // Moving the indices within the buffer does not alter it.
    EXPECT_EQ(mesh.GetSubMesh(1).firstVertex, 5u);
    EXPECT_EQ(mesh.GetSubMesh(1).vertexCount, 3u);
    EXPECT_EQ(mesh.GetTotalIndexCount(), 12u);
}

TEST_F(MeshEditing, IndexChecks)
{
    Mesh& mesh = LineOfVertices(8);
    const uint32_t seven[] = {0, 1, 2, 3, 4, 5, 6};
    struct Case
    {
        // Untyped, because the option flags given to SetIndices decide the width: 0, as in this
        // test, means 32-bit indices and kSetIndices16Bit means 16-bit ones.
        const void* indices;
        size_t count;
        int subMesh;
        int topology;
        bool accepted;
        const char* error;
    };
    const uint32_t outside[] = {0, 1, 8};
    // Seven indices are refused for triangles but pass as quads or lines, although 7 divides by
    // neither 4 nor 2: the multiple is checked for triangles alone. With eight vertices, index 8
    // is the first one outside.
    const Case cases[] = {
        {seven, 7, 0, kMeshTopologyTriangles, false, "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3."},
        {seven, 7, 0, kMeshTopologyQuads, true, nullptr},
        {seven, 7, 0, kMeshTopologyLines, true, nullptr},
        {nullptr, 3, 0, kMeshTopologyTriangles, false, "failed setting triangles. triangles is NULL"},
        {seven, 3, 1, kMeshTopologyTriangles, false, "Failed setting triangles. Submesh index is out of bounds."},
        {outside, 3, 0, kMeshTopologyTriangles, false, "Failed setting triangles. Some indices are referencing out of bounds vertices."},
    };
    for (const Case& c : cases)
    {
        // Each row has its own capture, so an error from one case cannot show up in the next.
        TestSupport::LogCapture log;
        EXPECT_EQ(mesh.SetIndices(c.indices, c.count, c.subMesh, c.topology, 0), c.accepted) << c.count << " " << c.topology;
        EXPECT_EQ(log.Errors(), c.error ? std::vector<std::string>{c.error} : std::vector<std::string>{});
    }
}

TEST_F(MeshEditing, TrianglesOfEachTopology)
{
    Mesh& mesh = LineOfVertices(8);
    mesh.SetSubMeshCount(3);
    const uint16_t quads[] = {0, 1, 2, 3, 4, 5, 6, 7};
    const uint16_t strip[] = {0, 1, 2, 3, 4};
    const uint16_t lines[] = {0, 1};
    ASSERT_TRUE(mesh.SetIndices(quads, 8, 0, kMeshTopologyQuads, kSetIndices16Bit));
    ASSERT_TRUE(mesh.SetIndices(strip, 5, 1, kMeshTopologyTriangleStrip, kSetIndices16Bit));
    ASSERT_TRUE(mesh.SetIndices(lines, 2, 2, kMeshTopologyLines, kSetIndices16Bit));
    std::vector<uint32_t> out;
    // A quad a, b, c, d becomes the triangles a, b, c and a, c, d, so 0 to 3 give 0, 1, 2 and 0,
    // 2, 3.
    mesh.GetSubMeshTriangles(out, 0);
    EXPECT_EQ(out, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    out.clear();
    mesh.GetSubMeshTriangles(out, 1);
    // A strip of 5 indices forms 5 - 2 = 3 triangles, hence 9 indices.
    EXPECT_EQ(out.size(), 9u);
    out.clear();
    mesh.GetSubMeshTriangles(out, 2);
    mesh.GetSubMeshTriangles(out, 3);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(m_Log.Errors(), (std::vector<std::string>{"Failed getting triangles. Submesh topology is lines or points.",
                                                         "Failed getting triangles. Submesh index is out of bounds."}));
    EXPECT_EQ(mesh.GetPrimitiveCount(), 4u + 3u + 1u);
    uint32_t triangle[3];
    // Triangles are numbered from zero across the sub-meshes in order, so 3 is the second half of
    // the second quad: 4, 6, 7.
    EXPECT_TRUE(mesh.GetTriangle(3, triangle));
    EXPECT_EQ(triangle[2], 7u);
    // The quads and the strip supply triangles 0 to 6. The line counts as a primitive above but is
    // not a triangle, so 7 finds nothing.
    EXPECT_FALSE(mesh.GetTriangle(7, triangle));
}

TEST_F(MeshEditing, PrimitiveCountsPerTopology)
{
    Mesh& mesh = LineOfVertices(8);
    mesh.SetSubMeshCount(2);
    const uint16_t six[] = {0, 1, 2, 2, 1, 3};
    const uint16_t five[] = {0, 1, 2, 3, 4};
    mesh.SetIndices(six, 6, 0, kMeshTopologyTriangles, kSetIndices16Bit);
    mesh.SetIndices(five, 5, 1, kMeshTopologyTriangleStrip, kSetIndices16Bit);
    EXPECT_EQ(mesh.GetPrimitiveCount(), 5u);
    // Pairs of topology value and primitive count for 8 indices. Incomplete primitives are
    // dropped, so value 0 gives 8 / 3 = 2; a strip gives 8 - 2 = 6, and quads give two triangles
    // for every four indices, so 4. Value 6 is no known topology and gives 0.
    const uint32_t expected[][2] = {{0, 2}, {1, 6}, {2, 4}, {3, 4}, {4, 7}, {5, 8}, {6, 0}};
    for (const auto& row : expected)
        EXPECT_EQ(GetPrimitiveCount(8, static_cast<int>(row[0])), row[1]) << row[0];
}

TEST_F(MeshEditing, SubMeshCountChanges)
{
    Mesh& mesh = LineOfVertices(4);
    const uint32_t triangle[] = {0, 1, 2};
    mesh.SetTriangles(triangle, 3, 0);
    mesh.SetSubMeshCount(3);
    // An added sub-mesh is empty but still has a valid start, just after the three two-byte
    // indices already in the buffer.
    EXPECT_EQ(mesh.GetSubMesh(2).firstByte, 6u);
    EXPECT_EQ(mesh.GetSubMesh(2).indexCount, 0u);
    // Zero sub-meshes are allowed and take the indices with them. SetTriangles does not create a
    // sub-mesh on demand, so sub-mesh 0 is then out of bounds.
    mesh.SetSubMeshCount(0);
    EXPECT_EQ(mesh.GetSubMeshCount(), 0u);
    EXPECT_EQ(mesh.GetTotalIndexCount(), 0u);
    EXPECT_FALSE(mesh.SetTriangles(triangle, 3, 0));
    EXPECT_EQ(m_Log.Errors(), std::vector<std::string>{"Failed setting triangles. Submesh index is out of bounds."});
}

TEST_F(MeshEditing, NormalsWeighByAreaAndSkipUnusedVerticesAndLines)
{
    Mesh& mesh = NewMesh();
    const Vector3f vertices[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 1}, {5, 5, 5}};
    mesh.SetVertices(vertices, 6);
    mesh.SetSubMeshCount(2);
    // The cross products are (0, 0, 1) for 0, 1, 2 and (0, 1, 0) for 0, 4, 1. Both triangles have
    // the same area, so they count equally at the shared vertex 0, whose sum (0, 1, 1) is then
    // normalised.
    const uint32_t triangles[] = {0, 1, 2, 0, 4, 1};
    const uint16_t lines[] = {3, 5};
    mesh.SetTriangles(triangles, 6, 0);
    mesh.SetIndices(lines, 2, 1, kMeshTopologyLines, kSetIndices16Bit);
    mesh.RecalculateNormals();
    StridedPointer<Vector3f> normals = mesh.GetVertexData().ChannelPointer<Vector3f>(kShaderChannelNormal);
    EXPECT_TRUE(CompareApproximately(normals[2], Vector3f(0, 0, 1)));
    EXPECT_TRUE(CompareApproximately(normals[4], Vector3f(0, 1, 0)));
    EXPECT_TRUE(CompareApproximately(normals[0], Normalize(Vector3f(0, 1, 1))));
    // Vertex 5 is used by the line alone, so nothing is summed for it. Its normal must stay zero
    // and not become the NaN that dividing by a zero length would give.
    EXPECT_EQ(normals[5], Vector3f(0, 0, 0));
    EXPECT_EQ(m_Log.Errors(), std::vector<std::string>{"Failed getting triangles. Submesh topology is lines or points."});
}

// A script log handler that destroys the mesh at the line sub-mesh's error:
// the operation stops there and tells the users nothing more.
TEST_F(MeshEditing, MeshDestroyedByTheLogHandlerOfTheTopologyErrorIsLeftAlone)
{
    const struct
    {
        const char* operation;
        std::function<void(Mesh&)> run;
    } rows[] = {
        {"RecalculateNormals", [](Mesh& m) { m.RecalculateNormals(); }},
        {"GetTriangles", [](Mesh& m) {
             std::vector<uint32_t> triangles;
             m.GetTriangles(triangles);
             EXPECT_TRUE(triangles.empty()) << "the sub-meshes after the error belong to a destroyed mesh";
         }},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.operation);
        Mesh& mesh = NewMesh();
        const Vector3f vertices[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}};
        mesh.SetVertices(vertices, 4);
        mesh.SetSubMeshCount(2);
        const uint16_t lines[] = {0, 3};
        const uint32_t triangles[] = {0, 1, 2};
        // The line sub-mesh comes first, so the error is raised before sub-mesh 1 is reached. An
        // operation that carried on would collect 0, 1, 2 from it or write normals into a
        // destroyed mesh.
        mesh.SetIndices(lines, 2, 0, kMeshTopologyLines, kSetIndices16Bit);
        mesh.SetTriangles(triangles, 3, 1);
        Probe(mesh);
        // Taken now, because the reference must not be used once the handler has run, while the id
        // can still be looked up.
        const InstanceID id = mesh.GetInstanceID();
        // The handler destroys this mesh, so the fixture's list must not go on holding a pointer
        // to it.
        m_Meshes.erase(std::remove(m_Meshes.begin(), m_Meshes.end(), &mesh), m_Meshes.end());
        Notices().clear();
        TestSupport::LogReaction reaction(kLogKindError, "Submesh topology is lines or points",
                                          [&mesh] { DestroyObjectImmediate(&mesh); });
        row.run(mesh);
        EXPECT_TRUE(reaction.Ran());
        EXPECT_EQ(ObjectFromInstanceId(id), nullptr);
        // Counts one message instead of expecting an empty list, because destroying a mesh sends
        // notices of its own, as the last row of the notification table shows.
        EXPECT_EQ(std::count(Notices().begin(), Notices().end(), "OnDidModifyMesh"), 0);
        EXPECT_EQ(m_Log.Errors(),
                  std::vector<std::string>{"Failed getting triangles. Submesh topology is lines or points."});
        m_Log.Clear();
    }
}

TEST_F(MeshEditing, ClearKeepsOrDropsTheLayoutAndAlwaysTheBindPoses)
{
    for (bool keep : {true, false})
    {
        Mesh& mesh = Quad();
        const Matrix4x4f pose;
        mesh.SetBindposes(&pose, 1);
        mesh.SetSubMeshCount(2);
        mesh.Clear(keep);
        EXPECT_EQ(mesh.GetVertexCount(), 0u);
        // 0x09 is bit 0 for positions and bit 3 for the first texture coordinate set, the two
        // channels of the quad.
        EXPECT_EQ(mesh.GetPresentChannels(), keep ? 0x09u : 0u);
        EXPECT_EQ(mesh.GetSubMeshCount(), 1u);
        EXPECT_EQ(mesh.GetSubMesh(0).indexCount, 0u);
        EXPECT_EQ(mesh.GetBindposes().size(), 1u);
    }
}

TEST_F(MeshEditing, CopyTransformedMovesPositionsAndRenormalisesNormals)
{
    Mesh& source = Quad();
    const Vector3f normals[4] = {{0, 0, 1}, {0, 0, 1}, {1, 0, 0}, {0, 0, 1}};
    source.SetNormals(normals, 4);
    // Scales x by 2 and z by 4 and moves x by 10, so vertex 1 at x = 1 lands on 1 * 2 + 10 = 12.
    // Normals must not take the translation, and without normalising again the scale would leave
    // (0, 0, 1) with a length other than 1.
    Matrix4x4f scale;
    scale.Get(0, 0) = 2;
    scale.Get(2, 2) = 4;
    scale.Get(0, 3) = 10;
    Mesh& copy = NewMesh();
    copy.CopyTransformed(source, scale);
    EXPECT_EQ(copy.GetVertexData().ChannelPointer<Vector3f>(kShaderChannelVertex)[1], Vector3f(12, 0, 0));
    EXPECT_TRUE(CompareApproximately(copy.GetVertexData().ChannelPointer<Vector3f>(kShaderChannelNormal)[0], Vector3f(0, 0, 1)));
    EXPECT_TRUE(CompareApproximately(copy.GetVertexData().ChannelPointer<Vector3f>(kShaderChannelNormal)[2], Vector3f(1, 0, 0)));
    EXPECT_EQ(copy.GetVertexData().ChannelPointer<Vector2f>(kShaderChannelTexCoord0)[2], Vector2f(1, 1));
    EXPECT_EQ(copy.GetTotalIndexCount(), 6u);
}

TEST_F(MeshEditing, StreamCompressedMeshesIgnoreChannelEdits)
{
    Mesh& mesh = LineOfVertices(3);
    mesh.SetStreamCompression(1);
    const Vector3f other[2] = {};
    // On an ordinary mesh these calls would change the count to 2 and add a normal channel. Here
    // they have no effect and log nothing, so the caller gets no sign that the edit was dropped.
    mesh.SetVertices(other, 2);
    mesh.SetNormals(other, 2);
    mesh.RecalculateNormals();
    EXPECT_EQ(mesh.GetVertexCount(), 3u);
    EXPECT_EQ(mesh.GetPresentChannels(), 1u);
    EXPECT_TRUE(m_Log.Errors().empty());
    // Without the compressed-format capability the formats stay full floats.
    mesh.ResizeVertices(3, 3);
    EXPECT_TRUE(mesh.GetVertexData().HasChannelFormats(GetVertexFormatSet(0)));
}

// The notification table, row by row: messages to the component users, and
// what the object users are told.
TEST_F(MeshEditing, EachOperationTellsItsUsersWhatTheTableSays)
{
    const std::string modify = "OnDidModifyMesh", bounds = "OnDidModifyMeshBounds", changed = "user changed";
    struct Row
    {
        const char* operation;
        std::function<void(Mesh&)> run;
        std::vector<std::string> expected;
    };
    const Vector3f four[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const Vector3f five[5] = {};
    const Vector2f uv[4] = {};
    const ColorRGBA colors[4] = {};
    const uint32_t triangles[] = {0, 1, 2};
    const BoneInfluence weights[4] = {};
    const Matrix4x4f pose;
    // Order counts: SetVertices announces the modification before the new bounds, SetTriangles
    // after them. The two SetIndices rows with option flags send no bounds notice, and an empty
    // list means silence, as when the sub-mesh count shrinks even with its second argument true.
    const std::vector<Row> rows = {
        {"SetVertices same count", [&](Mesh& m) { m.SetVertices(four, 4); }, {modify}},
        {"SetVertices new count", [&](Mesh& m) { m.SetVertices(five, 5); }, {modify, bounds, changed}},
        {"SetNormals", [&](Mesh& m) { m.SetNormals(four, 4); }, {modify}},
        {"SetUv", [&](Mesh& m) { m.SetUv(1, uv, 4); }, {modify}},
        {"SetColors", [&](Mesh& m) { m.SetColors(colors, 4); }, {modify}},
        {"SetTriangles", [&](Mesh& m) { m.SetTriangles(triangles, 3, 0); }, {bounds, changed, modify}},
        {"SetIndices 0x10", [&](Mesh& m) { m.SetIndices(triangles, 3, 0, 0, kSetIndicesWholeMeshRange); }, {modify}},
        {"SetIndices 0x20", [&](Mesh& m) { m.SetIndices(triangles, 3, 0, 0, kSetIndicesNoBounds); }, {modify}},
        {"SetSubMeshCount grow", [&](Mesh& m) { m.SetSubMeshCount(3, true); }, {bounds, changed}},
        {"SetSubMeshCount grow quietly", [&](Mesh& m) { m.SetSubMeshCount(3, false); }, {}},
        {"SetSubMeshCount shrink", [&](Mesh& m) { m.SetSubMeshCount(0, true); }, {}},
        {"RecalculateBounds", [&](Mesh& m) { m.RecalculateBounds(); }, {bounds, changed}},
        {"SetBounds", [&](Mesh& m) { m.SetBounds(AABB()); }, {bounds, changed}},
        {"RecalculateNormals", [&](Mesh& m) { m.RecalculateNormals(); }, {modify}},
        {"Clear", [&](Mesh& m) { m.Clear(true); }, {modify}},
        {"CopyTransformed", [&](Mesh& m) { m.CopyTransformed(m, Matrix4x4f()); }, {modify}},
        {"SetBoneWeights", [&](Mesh& m) { m.SetBoneWeights(weights, 4); }, {modify}},
        {"SetBoneWeights empty", [&](Mesh& m) { m.SetBoneWeights(nullptr, 0); }, {}},
        {"SetBindposes", [&](Mesh& m) { m.SetBindposes(&pose, 1); }, {}},
        {"MarkDynamic", [&](Mesh& m) { m.MarkDynamic(); }, {}},
        {"destroyed", [&](Mesh& m) { m.ReleaseResourcesBeforeDelete(); }, {"OnDidModifyMeshDelete", "user deleted"}},
    };
    for (const Row& row : rows)
    {
        Mesh& mesh = NewMesh();
        mesh.SetVertices(four, 4);
        MeshUserProbe& probe = Probe(mesh);
        RecordingObjectUser user;
        mesh.GetObjectUsers().AddUser(user.link);
        // Removes whatever the setup recorded, so that the list holds what the operation itself
        // causes.
        Notices().clear();
        row.run(mesh);
        EXPECT_EQ(Notices(), row.expected) << row.operation;
        for (intptr_t argument : probe.argumentsSeen)
            EXPECT_EQ(argument, reinterpret_cast<intptr_t>(&mesh)) << row.operation;
        // The link belongs to a local object but sits in the mesh's user list, so it has to come
        // out before the object goes out of scope.
        ObjectUserList::RemoveUser(user.link);
    }
}

TEST_F(MeshEditing, PositionAndIndexChangesMarkTheCollisionMeshesStale)
{
    Mesh& mesh = Quad();
    MeshCollisionCache& cache = mesh.GetCollisionCache();
    const Vector3f four[4] = {};
    mesh.SetVertices(four, 4);
    EXPECT_FALSE(cache.IsStale()) << "nothing cooked, nothing to make stale";
    // The first request cooks and caches the mesh. The second returns the same pointer, and the
    // physics log keeps its single entry.
    void* triangles = cache.GetTriangleMesh(mesh);
    ASSERT_NE(triangles, nullptr);
    EXPECT_EQ(cache.GetTriangleMesh(mesh), triangles) << "cooked once, then shared";
    EXPECT_EQ(m_Physics.Log(), std::vector<std::string>{"cook triangle"});
    const Vector2f uv[4] = {};
    mesh.SetUv(0, uv, 4);
    EXPECT_FALSE(cache.IsStale()) << "texture coordinates do not shape collisions";
    mesh.SetVertices(four, 4);
    EXPECT_TRUE(cache.IsStale());
    EXPECT_EQ(cache.GetTriangleMesh(mesh), triangles) << "a stale mesh is kept for whoever still uses it";
    // Release drops the triangle mesh and clears the stale mark with it, so the next request
    // starts from an empty cache.
    cache.Release();
    EXPECT_FALSE(cache.IsStale());
    ASSERT_NE(cache.GetConvexMesh(mesh), nullptr);
    const uint32_t indices[] = {0, 1, 2};
    // The option skips the bounds but not the stale mark, since the triangles still change.
    mesh.SetIndices(indices, 3, 0, 0, kSetIndicesNoBounds);
    EXPECT_TRUE(cache.IsStale());
    m_Physics.ClearLog();
    mesh.ReleaseResourcesBeforeDelete();
    // Release had already dropped the triangle mesh, so the convex one is all that is left to
    // free.
    EXPECT_EQ(m_Physics.Log(), std::vector<std::string>{"drop convex"});
}

TEST_F(MeshEditing, CollisionCacheCooksAgainAfterAFailureAndReleasesNothingWhenEmpty)
{
    Mesh& mesh = Quad();
    MeshCollisionCache& cache = mesh.GetCollisionCache();
    cache.Release();
    EXPECT_TRUE(m_Physics.Log().empty()) << "an empty cache drops nothing";
    m_Physics.failCooking = true;
    EXPECT_EQ(cache.GetConvexMesh(mesh), nullptr);
    m_Physics.failCooking = false;
    EXPECT_NE(cache.GetConvexMesh(mesh), nullptr);
    // Two entries show that the failure was not remembered: the second request cooked again
    // instead of returning the earlier null.
    EXPECT_EQ(m_Physics.Log(), (std::vector<std::string>{"cook convex", "cook convex"}));
}

TEST_F(MeshEditing, AStreamCookedAheadBecomesTheMeshWhenAskedForBeforeTheAwake)
{
    Mesh& mesh = Quad();
    MeshCollisionCache& cache = mesh.GetCollisionCache();
    cache.CookAfterRead(mesh, MeshCollisionCache::kCookTriangleFlag);
    EXPECT_TRUE(cache.HasStream(MeshCollisionCache::kTriangle));
    EXPECT_FALSE(cache.HasStream(MeshCollisionCache::kConvex));
    m_Physics.ClearLog();
    // The waiting stream is turned into a mesh and then freed; the log shows no cooking at this
    // point.
    EXPECT_NE(cache.GetTriangleMesh(mesh), nullptr);
    EXPECT_EQ(m_Physics.Log(), (std::vector<std::string>{"mesh from triangle stream", "delete stream"}));
    EXPECT_EQ(m_Physics.LiveStreamCount(), 0u);
    // A stream never woken is freed with the mesh's release.
    cache.CookAfterRead(mesh, MeshCollisionCache::kCookConvexFlag);
    m_Physics.ClearLog();
    cache.Release();
    // Drops the triangle mesh made above, then the convex stream that was not turned into a mesh.
    EXPECT_EQ(m_Physics.Log(), (std::vector<std::string>{"drop triangle", "delete stream"}));
    EXPECT_EQ(m_Physics.LiveStreamCount(), 0u);
}

TEST_F(MeshEditing, EveryChangeWaitsForThePendingDrawFirst)
{
    Mesh& mesh = Quad();
    mesh.SetRenderFence(17);
    const Vector3f four[4] = {};
    mesh.SetVertices(four, 4);
    mesh.SetVertices(four, 4);
    // Two edits but one wait: the first edit waits for fence 17 and uses it up, so the second has
    // nothing to wait for.
    EXPECT_EQ(m_Device->m_WaitedFences, std::vector<uint32_t>{17});
}

TEST_F(MeshEditing, DestroyingTheMeshWaitsForThePendingDrawFirst)
{
    Mesh& drawn = Make<Mesh>();
    drawn.SetRenderFence(23);
    Mesh& untouched = Make<Mesh>();
    DestroyObjectImmediate(&drawn);
    DestroyObjectImmediate(&untouched);
    EXPECT_EQ(m_Device->m_WaitedFences, std::vector<uint32_t>{23});
}
} // namespace

namespace
{
using namespace meshtest;

TEST_F(MeshEditing, ColoursClampEachChannelAndNaNGivesZero)
{
    Mesh& mesh = LineOfVertices(6);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Values are clamped to 0..1, scaled by 255 and rounded to the nearest byte: 0.25 gives 63.75
    // and so 64, 0.1 gives 25.5 and so 26, 0.002 gives 0.51 and so 1. Comparisons with NaN are
    // false, so a plain clamp may let it through; here it must end as 0.
    const ColorRGBA colors[6] = {{nan, -1, 2, 0.25F}, {1, 1, 1, 1}, {0.5F, 0.1F, 0.9F, 0}, {0, 0, 0, 0}, {0.999F, 0.001F, 0.002F, 1.5F}, {nan, 0.5F, nan, -0.0F}};
    mesh.SetColors(colors, 6);
    StridedPointer<PackedColorRGBA> packed = mesh.GetVertexData().ChannelPointer<PackedColorRGBA>(kShaderChannelColor);
    const PackedColorRGBA expected[6] = {{0, 0, 255, 64}, {255, 255, 255, 255}, {128, 26, 230, 0}, {0, 0, 0, 0}, {255, 0, 1, 255}, {0, 128, 0, 0}};
    for (int v = 0; v < 6; ++v)
    {
        EXPECT_EQ(packed[v], expected[v]) << v;
        EXPECT_EQ(packed[v], PackColor(colors[v])) << v;
    }
}
} // namespace

namespace
{
using namespace meshtest;

// A NaN coordinate is left out of the mesh, sub-mesh and blend-shape bounds
// wherever it stands; an axis with nothing but NaN has zero bounds.
TEST_F(MeshEditing, BoundsLeaveOutNaNCoordinatesWhereverTheyStand)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        std::vector<Vector3f> positions;
        Vector3f center;
        Vector3f extent;
    };
    // The first three rows move the NaN vertex through the array, because a minimum started from
    // the first vertex could stay NaN. In the fourth the vertex still counts with its valid parts:
    // y runs from 2 to 100, giving centre 51 and extent 49. In the last, x has no valid value and
    // collapses to 0 while y and z are computed as usual.
    const std::vector<Case> cases = {
        {"first", {{nan, nan, nan}, {1, 2, 3}, {3, 6, 5}}, {2, 4, 4}, {1, 2, 1}},
        {"middle", {{1, 2, 3}, {nan, nan, nan}, {3, 6, 5}}, {2, 4, 4}, {1, 2, 1}},
        {"last", {{1, 2, 3}, {3, 6, 5}, {nan, nan, nan}}, {2, 4, 4}, {1, 2, 1}},
        {"one coordinate", {{nan, 100, 3}, {1, 2, 3}, {3, 6, 5}}, {2, 51, 4}, {1, 49, 1}},
        {"only NaN on x", {{nan, 2, 3}, {nan, 6, 5}, {nan, 4, 4}}, {0, 4, 4}, {0, 2, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Mesh& mesh = NewMesh();
        mesh.SetVertices(c.positions.data(), c.positions.size());
        const uint32_t triangle[] = {0, 1, 2};
        ASSERT_TRUE(mesh.SetTriangles(triangle, 3, 0));
        EXPECT_EQ(mesh.GetBounds().GetCenter(), c.center);
        EXPECT_EQ(mesh.GetBounds().GetExtent(), c.extent);
        EXPECT_EQ(mesh.GetSubMesh(0).localAABB.GetCenter(), c.center);
        EXPECT_EQ(mesh.GetSubMesh(0).localAABB.GetExtent(), c.extent);

        // A blend shape that moves a vertex by NaN widens nothing either.
        BlendShapeData shapes;
        // The shape is a single frame that offsets vertex 1 by NaN. Added to a valid position this
        // gives NaN, which the bounds have to skip like a NaN position.
        BlendShapeVertex broken;
        broken.vertex = Vector3f(nan, nan, nan);
        broken.index = 1;
        shapes.vertices.push_back(broken);
        shapes.shapes.push_back({0, 1, false, false});
        shapes.fullWeights.push_back(100);
        shapes.channels.push_back({"Broken", 1, 0, 1});
        mesh.SetBlendShapeData(shapes);
        // Computes the bounds again with the blend shape in place, so the checks below do not
        // merely see the old values.
        mesh.RecalculateBounds();
        EXPECT_EQ(mesh.GetBounds().GetCenter(), c.center);
        EXPECT_EQ(mesh.GetBounds().GetExtent(), c.extent);
    }
}
} // namespace
