// Meshes as the player gets them: written into data files by the fixture
// writer, or built field by field below to damage one field at a time, and
// read through the PersistentManager.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/CompressedMesh.h"
#include "Runtime/Graphics/Tests/MeshBodyBuilder.h"
#include "Runtime/Graphics/Tests/MeshTestSupport.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
using namespace meshtest;

// Loads meshes through a PersistentManager from files in a temporary folder. SetUp points the base
// directory at that folder before creating the manager, and TearDown destroys the manager before
// clearing the directory, so the manager does not outlive the place its files are found in.
class MeshFile : public MeshTest
{
protected:
    MeshFile() : m_Folder("mesh-file") {}

    void SetUp() override
    {
        MeshTest::SetUp();
        SetBaseDirectory(m_Folder.Path());
        m_Manager = CreatePathNamePersistentManager();
        ASSERT_NE(m_Manager, nullptr);
    }
    void TearDown() override
    {
        DestroyPersistentManager();
        ClearBaseDirectory();
        MeshTest::TearDown();
    }

    // Writes the bodies into one file and loads each object, on the loading
    // thread when asked, else on this one.
    std::vector<Mesh*> Load(const std::vector<std::vector<uint8_t>>& bodies, bool loadingThread = false)
    {
        // A new name for each call, so a test that loads several times reads its own file instead
        // of meeting objects the manager already knows.
        const std::string file = "sharedassets" + std::to_string(++m_FileNumber) + ".assets";
        SerializedFileWriter writer;
        // Objects get the ids 1, 2, 3 and so on in the order of the bodies, and the loop below
        // asks for the same numbers, so result i belongs to body i.
        for (size_t i = 0; i < bodies.size(); ++i)
            writer.AddObject(static_cast<int64_t>(i + 1), Mesh::kClassID, bodies[i]);
        EXPECT_TRUE(writer.WriteFile(m_Folder.File(file)));
        std::vector<InstanceID> ids;
        for (size_t i = 0; i < bodies.size(); ++i)
            ids.push_back(m_Manager->InstanceIdFromPathAndPathId(file, static_cast<int32_t>(i + 1)));
        std::vector<Mesh*> loaded;
        if (loadingThread)
        {
            // Reads on a second thread that is joined before anything else happens, so the two
            // threads do not work at the same time. The objects are then activated on this thread,
            // in the order of the ids.
            std::thread loading([&] {
                for (InstanceID id : ids)
                    m_Manager->LoadObjectOnLoadingThread(id);
            });
            loading.join();
            for (InstanceID id : ids)
                loaded.push_back(dynamic_cast<Mesh*>(m_Manager->ActivateThreadLoadedObject(id)));
        }
        else
        {
            for (InstanceID id : ids)
                loaded.push_back(dynamic_cast<Mesh*>(m_Manager->LoadObject(id)));
        }
        return loaded;
    }
    Mesh* LoadOne(const std::vector<uint8_t>& body, bool loadingThread = false) { return Load({body}, loadingThread)[0]; }

    // A quad with two uv sets, normals, tangents, colours, skin, two bind
    // poses and a blend shape: every field of the file in use.
    Mesh& FullMesh(const char* name)
    {
        Mesh& mesh = NewMesh();
        mesh.SetName(name);
        // The components reach from -3 to 2, the range from which the compression test derives its
        // position step.
        const Vector3f vertices[] = {{-1, 0, 0.5F}, {1, 0, 0.25F}, {1, 2, 0}, {-1, 2, -3}};
        const Vector3f normals[] = {{0, 0, 1}, {0.6F, 0, -0.8F}, {0, 1, 0}, {0, 0, -1}};
        const Vector2f uv[] = {{0, 0}, {1, 0}, {1, 1}, {0, 4}};
        const Vector2f uv2[] = {{0.5F, 0.5F}, {0.25F, 0}, {0, 1}, {1, 1}};
        const ColorRGBA colors[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 0}};
        mesh.SetVertices(vertices, 4);
        mesh.SetNormals(normals, 4);
        mesh.SetUv(0, uv, 4);
        mesh.SetUv(1, uv2, 4);
        mesh.SetColors(colors, 4);
        // Adds the tangents through the layout: the same vertex count with one more channel bit.
        // This has to come first, as the channel must exist before its pointer is taken below.
        mesh.ResizeVertices(4, mesh.GetPresentChannels() | (1u << kShaderChannelTangent));
        StridedPointer<Vector4f> tangents = mesh.GetVertexDataForWriting().ChannelPointer<Vector4f>(kShaderChannelTangent);
        for (int v = 0; v < 4; ++v)
            tangents[v] = Vector4f(1, 0, 0, v % 2 == 0 ? 1.0F : -1.0F);
        mesh.SetSubMeshCount(2);
        const uint32_t first[] = {0, 1, 2};
        const uint32_t second[] = {0, 2, 3};
        mesh.SetTriangles(first, 3, 0);
        mesh.SetTriangles(second, 3, 1);
        BoneInfluence weights[4];
        // Covers the cases of weight packing: one bone, two halves, four quarters and no weight at
        // all.
        const float table[4][4] = {{1, 0, 0, 0}, {0.5F, 0.5F, 0, 0}, {0.25F, 0.25F, 0.25F, 0.25F}, {0, 0, 0, 0}};
        for (int v = 0; v < 4; ++v)
        {
            for (int s = 0; s < 4; ++s)
            {
                weights[v].weight[s] = table[v][s];
                weights[v].boneIndex[s] = s;
            }
        }
        mesh.SetBoneWeights(weights, 4);
        Matrix4x4f poses[2];
        // The second pose holds 1 to 16 in storage order, which lets a test recognise the order in
        // which the file stores the elements.
        for (int i = 0; i < 16; ++i)
            poses[1][i] = float(i + 1);
        mesh.SetBindposes(poses, 2);
        mesh.GetBoneNameHashes() = {11, 22};
        mesh.SetRootBoneNameHash(33);
        BlendShapeData shapes;
        BlendShapeVertex lift;
        lift.vertex = Vector3f(0, 2, 0);
        lift.index = 3;
        shapes.vertices.push_back(lift);
        shapes.shapes.push_back({0, 1, true, false});
        shapes.fullWeights.push_back(100);
        shapes.channels.push_back({"Lift", 7, 0, 1});
        mesh.SetBlendShapeData(shapes);
        mesh.RecalculateBounds();
        // Zero asks for no collision cooking on load; a test that wants it sets the flags itself.
        mesh.SetMeshUsageFlags(0);
        return mesh;
    }

    TestSupport::TempDirectory m_Folder;
    PersistentManager* m_Manager = nullptr;
    int m_FileNumber = 0;
};

TEST_F(MeshFile, ARawMeshReadsBackToTheVeryBytesItWasWrittenAs)
{
    Mesh& mesh = FullMesh("raw");
    const std::vector<uint8_t> body = WriteObjectBody(mesh);
    Mesh* loaded = LoadOne(body, true);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(m_Log.Errors().empty());
    EXPECT_STREQ(loaded->GetName(), "raw");
    // Writing the loaded mesh again and comparing the bytes also covers the fields that the checks
    // below do not name.
    EXPECT_EQ(WriteObjectBody(*loaded), body);
    EXPECT_EQ(loaded->GetSubMeshCount(), 2u);
    EXPECT_EQ(loaded->GetSkin()[2].weight[3], 0.25F);
    EXPECT_EQ(loaded->GetBlendShapeData().channels[0].name, "Lift");
    EXPECT_EQ(loaded->GetBounds().GetMax(), mesh.GetBounds().GetMax());
    // The skinned mesh is left to its renderer; nothing was uploaded.
    EXPECT_EQ(m_Device->m_CreatedVBOs, 0);

    // Bind poses go row by row: storage elements 0, 4, 8, 12 first.
    const float rows[4] = {1, 5, 9, 13};
    const uint8_t* found = std::search(body.data(), body.data() + body.size(), reinterpret_cast<const uint8_t*>(rows),
                                       reinterpret_cast<const uint8_t*>(rows) + sizeof(rows));
    EXPECT_NE(found, body.data() + body.size());
}

TEST_F(MeshFile, UsageFlagsCookCollisionStreamsOnTheLoadingThreadThatTheAwakeMakesIntoMeshes)
{
    struct Row
    {
        int32_t flags;
        std::vector<std::string> expected;
    };
    // Flag 4 asks for the triangle mesh and flag 2 for the convex one. With both set, the two
    // streams are cooked first; then each is made into a mesh and freed before the next one's
    // turn.
    const Row rows[] = {
        {0, {}},
        {4, {"stream triangle", "mesh from triangle stream", "delete stream"}},
        {2, {"stream convex", "mesh from convex stream", "delete stream"}},
        {6, {"stream triangle", "stream convex", "mesh from triangle stream", "delete stream", "mesh from convex stream", "delete stream"}},
    };
    for (const Row& row : rows)
    {
        Mesh& mesh = FullMesh("Cooked");
        mesh.SetMeshUsageFlags(row.flags);
        const std::vector<uint8_t> body = WriteObjectBody(mesh);
        m_Physics.ClearLog();
        Mesh* loaded = LoadOne(body, true);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(m_Physics.Log(), row.expected) << "flags " << row.flags;
        EXPECT_EQ(m_Physics.LiveStreamCount(), 0u) << "every stream freed, flags " << row.flags;
        MeshCollisionCache& cache = loaded->GetCollisionCache();
        EXPECT_EQ(cache.HasMesh(MeshCollisionCache::kTriangle), (row.flags & 4) != 0);
        EXPECT_EQ(cache.HasMesh(MeshCollisionCache::kConvex), (row.flags & 2) != 0);
        EXPECT_FALSE(cache.IsStale()) << "cooked from the data just read";
        m_Physics.ClearLog();
        cache.GetTriangleMesh(*loaded);
        // With flag 4 the mesh is there and the log stays empty; with 0 or 2 this call cooks it.
        // Either way a triangle mesh now exists, which the stale check below needs, because an
        // empty cache does not turn stale.
        EXPECT_EQ(m_Physics.Log().empty(), (row.flags & 4) != 0) << "a mesh cooked ahead is not cooked again";
        // Any later awake that is not a load's makes them stale.
        loaded->AwakeAfterLoad(kAwakeFromCode);
        EXPECT_TRUE(cache.IsStale());
    }
}

TEST_F(MeshFile, CompressedLevelsDecodeWithinTheirQuantisation)
{
    for (int level = 1; level <= 3; ++level)
    {
        SCOPED_TRACE(level);
        Mesh& mesh = FullMesh("compressed");
        mesh.SetMeshCompression(static_cast<uint8_t>(level));
        const std::vector<uint8_t> body = WriteObjectBody(mesh);
        EXPECT_LT(body.size(), WriteObjectBody(FullMesh("raw")).size());
        Mesh* loaded = LoadOne(body);
        ASSERT_NE(loaded, nullptr);
        EXPECT_TRUE(m_Log.Errors().empty());
        // Gives the bits per component for this level. A value is stored as a step within its
        // column's range, so the error allowed below is the range divided by 2^bits - 1.
        const MeshCompressionBits bits = GetMeshCompressionBits(level);
        const VertexData& in = mesh.GetVertexData();
        const VertexData& out = loaded->GetVertexData();
        ASSERT_EQ(out.GetVertexCount(), 4u);
        EXPECT_EQ(out.GetChannelMask(), in.GetChannelMask());
        // All position components share one range, -3..2: a step is 5 / (2^bits - 1).
        const float positionStep = 5.0F / float((1u << bits.position) - 1);
        const float normalStep = 2.0F / float((1u << bits.normal) - 1);
        for (uint32_t v = 0; v < 4; ++v)
        {
            const Vector3f a = in.ChannelPointer<Vector3f>(kShaderChannelVertex)[v];
            const Vector3f b = out.ChannelPointer<Vector3f>(kShaderChannelVertex)[v];
            EXPECT_NEAR(a.x, b.x, positionStep);
            EXPECT_NEAR(a.y, b.y, positionStep);
            EXPECT_NEAR(a.z, b.z, positionStep);
            const Vector2f uvA = in.ChannelPointer<Vector2f>(kShaderChannelTexCoord1)[v];
            const Vector2f uvB = out.ChannelPointer<Vector2f>(kShaderChannelTexCoord1)[v];
            // Both texture coordinate sets share one packed column, so the 4 in the first set
            // widens the step for the second as well.
            EXPECT_NEAR(uvA.x, uvB.x, 4.0F / float((1u << bits.uv) - 1));
            const Vector3f nA = in.ChannelPointer<Vector3f>(kShaderChannelNormal)[v];
            const Vector3f nB = out.ChannelPointer<Vector3f>(kShaderChannelNormal)[v];
            EXPECT_NEAR(nA.x, nB.x, normalStep);
            // z is not stored but rebuilt from x and y as a square root with a stored sign. Near
            // zero this magnifies the error: for the normal (0, 1, 0), a y that is 1/255 too small
            // gives a z of about 0.09, so a single step would be too tight a tolerance.
            EXPECT_NEAR(nA.z, nB.z, 0.2F);
            // A flipped sign would make the product clearly negative, while the small margin lets
            // a z of 0 pass.
            EXPECT_GT(nA.z * nB.z, -1e-6F);
            // w is just a sign, 1 or -1, so it must come back exactly, as must the byte colours
            // and the indices below.
            EXPECT_EQ(in.ChannelPointer<Vector4f>(kShaderChannelTangent)[v].w, out.ChannelPointer<Vector4f>(kShaderChannelTangent)[v].w);
            EXPECT_EQ(in.ChannelPointer<PackedColorRGBA>(kShaderChannelColor)[v], out.ChannelPointer<PackedColorRGBA>(kShaderChannelColor)[v]);
        }
        EXPECT_EQ(loaded->GetIndexBuffer(), mesh.GetIndexBuffer());
        ASSERT_EQ(loaded->GetSkin().size(), 4u);
        EXPECT_EQ(loaded->GetSkin()[0].weight[0], 1.0F);
        // Weights are stored as 31sts. 0.5 * 31 = 15.5 is cut to 15, and the second weight takes
        // the remaining 16. Four quarters give 7, 7, 7 and 31 - 21 = 10, so the last slot carries
        // the rounding.
        EXPECT_FLOAT_EQ(loaded->GetSkin()[1].weight[0], 15.0F / 31.0F);
        EXPECT_FLOAT_EQ(loaded->GetSkin()[1].weight[1], 16.0F / 31.0F);
        EXPECT_FLOAT_EQ(loaded->GetSkin()[2].weight[3], 10.0F / 31.0F);
        EXPECT_EQ(loaded->GetSkin()[2].boneIndex[3], 3);
        // A vertex without weights comes back fully bound to slot 0.
        EXPECT_EQ(loaded->GetSkin()[3].weight[0], 1.0F);
        EXPECT_EQ(loaded->GetBindposes().size(), 2u);
        EXPECT_EQ(loaded->GetBlendShapeData().vertices.size(), 1u);
    }
}

TEST_F(MeshFile, TheKeepRawOptionWritesAndReadsTheRawData)
{
    Mesh& mesh = FullMesh("kept");
    mesh.SetMeshCompression(2);
    const TransferOptions options = kSerializeForFile | Mesh::kKeepRawMeshDataOption;
    const std::vector<uint8_t> kept = WriteBytes(options, [&](BinaryWriteTransfer& t) { mesh.WriteObjectData(t); });
    const std::vector<uint8_t> compressed = WriteObjectBody(mesh);
    EXPECT_GT(kept.size(), compressed.size());
    Mesh& read = NewMesh();
    ReadBytes(kept, options, [&](BinaryReadTransfer& t) { read.ReadObjectData(t); });
    EXPECT_EQ(std::memcmp(read.GetVertexData().GetDataPtr(), mesh.GetVertexData().GetDataPtr(), mesh.GetVertexData().GetDataSize()), 0);
    // The level is stored even with raw data, so the mesh is compressed again when it is later
    // written without the option.
    EXPECT_EQ(read.GetMeshCompression(), 2);
}

TEST_F(MeshFile, PackedColumnsHaveTheirBitSizes)
{
    // Integers 0..3: two bits each, one byte 0xE4.
    PackedIntVector ints;
    const uint32_t values[] = {0, 1, 2, 3};
    ints.PackInts(values, 4);
    EXPECT_EQ(ints.m_BitSize, 2);
    // The first value takes the lowest bits: 0 + (1 << 2) + (2 << 4) + (3 << 6) = 4 + 32 + 192 =
    // 228, which is 0xE4.
    EXPECT_EQ(ints.m_Data, std::vector<uint8_t>{0xE4});

    // Texture coordinates spanning 0..4 at level 1: 16 + 2 bits.
    Mesh& mesh = FullMesh("uv");
    CompressedMesh compressed;
    compressed.Compress(mesh, 1);
    EXPECT_EQ(compressed.m_UV.m_BitSize, 18);
    // 4 vertices * 2 sets * 2 components.
    EXPECT_EQ(compressed.m_UV.m_NumItems, 16u);
    EXPECT_EQ(compressed.m_Vertices.m_BitSize, 20);
    EXPECT_EQ(compressed.m_Normals.m_BitSize, 8);
    EXPECT_TRUE(compressed.m_BindPoses.m_Data.empty());

    // Weights: (1,0,0,0) -> 31; (0.5,0.5) -> 15, 16; four 0.25 -> 7, 7, 7 and
    // four bones; all zero -> 31 on slot 0.
    std::vector<uint32_t> weights(compressed.m_Weights.m_NumItems);
    compressed.m_Weights.UnpackInts(weights.data());
    // A vertex's weights end once they add up to 31, so one is enough for vertex 0 and two for
    // vertex 1. Vertex 2 has reached 21 after three, and its fourth, 31 - 21 = 10, is left out
    // because the decoder can work it out. That makes 1 + 2 + 3 + 1 = 7 items.
    EXPECT_EQ(weights, (std::vector<uint32_t>{31, 15, 16, 7, 7, 7, 31}));
    std::vector<uint32_t> bones(compressed.m_BoneIndices.m_NumItems);
    compressed.m_BoneIndices.UnpackInts(bones.data());
    // By vertex this reads 0; then 0, 1; then 0, 1, 2, 3; then 0. The fourth bone of vertex 2 is
    // stored although its weight is not, so this column has one item more than the weights.
    EXPECT_EQ(bones, (std::vector<uint32_t>{0, 0, 1, 0, 1, 2, 3, 0}));
}

TEST_F(MeshFile, NormalSignsDecodeZeroNormalsDownward)
{
    Mesh& mesh = NewMesh();
    const Vector3f vertices[3] = {};
    const Vector3f normals[3] = {{0, 0, -1}, {0, 0, 0}, {0, 0, 1}};
    mesh.SetVertices(vertices, 3);
    mesh.SetNormals(normals, 3);
    CompressedMesh compressed;
    compressed.Compress(mesh, 1);
    std::vector<uint32_t> signs(3);
    compressed.m_NormalSigns.UnpackInts(signs.data());
    // The sign is 1 for a z above zero and 0 otherwise. The zero normal has x = y = 0 like the
    // other two, so the decoder rebuilds a z of length 1 for it, and the sign 0 turns that into
    // (0, 0, -1).
    EXPECT_EQ(signs, (std::vector<uint32_t>{0, 0, 1}));
    Mesh& decoded = NewMesh();
    compressed.Decompress(decoded);
    StridedPointer<Vector3f> out = decoded.GetVertexData().ChannelPointer<Vector3f>(kShaderChannelNormal);
    EXPECT_EQ(out[0], Vector3f(0, 0, -1));
    EXPECT_EQ(out[1], Vector3f(0, 0, -1));
    EXPECT_EQ(out[2], Vector3f(0, 0, 1));
}

TEST_F(MeshFile, BothUvSetsOfAMeshWithoutVerticesCompressToNothing)
{
    Mesh& mesh = LineOfVertices(2);
    const Vector2f uv[2] = {};
    mesh.SetUv(0, uv, 2);
    mesh.SetUv(1, uv, 2);
    mesh.ResizeVertices(0, mesh.GetVertexData().GetChannelMask());
    ASSERT_NE(mesh.GetVertexData().GetDataPtr(), nullptr) << "the case needs a data block of no vertices";
    CompressedMesh compressed;
    compressed.Compress(mesh, 2);
    EXPECT_EQ(compressed.m_UV.m_NumItems, 0u);
    EXPECT_EQ(compressed.m_Vertices.m_NumItems, 0u);
}

TEST_F(MeshFile, OnlyASecondUvSetIsDroppedWithAnError)
{
    Mesh& mesh = LineOfVertices(2);
    const Vector2f uv2[2] = {};
    // Fills the second set and leaves the first one unset. Compression then drops the coordinates
    // with an error instead of storing the second set alone.
    mesh.SetUv(1, uv2, 2);
    CompressedMesh compressed;
    compressed.Compress(mesh, 2);
    EXPECT_EQ(compressed.m_UV.m_NumItems, 0u);
    EXPECT_EQ(m_Log.Errors(), std::vector<std::string>{"Mesh compression doesn't work on Meshes wich only have a UV1 channel but no UV0 channel. UVs will be dropped."});
}
} // namespace

namespace
{
using namespace meshtest;

class MeshFileDamage : public MeshFile
{
protected:
    Mesh& Indexed(const char* name)
    {
        Mesh& mesh = FullMesh(name);
        return mesh;
    }
};

TEST_F(MeshFileDamage, TheBuilderWritesWhatTheMeshWrites)
{
    Mesh& mesh = FullMesh("same");
    // The damage tests below rest on this: as long as an unchanged builder body equals what the
    // mesh writes, raw and compressed, a refusal comes from the damage and not from the builder.
    EXPECT_EQ(MeshBody::From(mesh).Bytes(), WriteObjectBody(mesh));
    mesh.SetMeshCompression(3);
    EXPECT_EQ(MeshBody::From(mesh).Bytes(), WriteObjectBody(mesh));
}

// Each damage is refused with the mesh's name, and the mesh is left empty.
TEST_F(MeshFileDamage, CorruptMeshesAreRefusedAndLeftEmpty)
{
    struct Damage
    {
        const char* name;
        bool compressed;
        std::function<void(MeshBody&)> apply;
    };
    // Many values sit just past what the quad allows: with 4 vertices, 4 is the first bad index,
    // and sub-mesh 1 starts at byte 6 of 12, so a fourth index would end at byte 14. Values in the
    // billions test the arithmetic: a frame start of 0xFFFFFFFF plus one vertex wraps to 0 in 32
    // bits and would then seem to be in range.
    const std::vector<Damage> damages = {
        {"data shorter than its layout", false, [](MeshBody& b) { b.vertexBytes.erase(b.vertexBytes.end() - 4, b.vertexBytes.end()); }},
        {"vertex count beyond the data", false, [](MeshBody& b) { b.vertexCount = 5000; }},
        {"vertex count in the billions", false, [](MeshBody& b) { b.vertexCount = 0xF0000000u; }},
        {"stream above 3", false, [](MeshBody& b) { b.channels[0].stream = 7; }},
        {"format above 3", false, [](MeshBody& b) { b.channels[1].format = 9; }},
        {"dimension above 4", false, [](MeshBody& b) { b.channels[0].dimension = 200; }},
        {"sub-mesh past the indices", false, [](MeshBody& b) { b.subMeshes[1].indexCount = 4; }},
        {"sub-mesh far past the indices", false, [](MeshBody& b) { b.subMeshes[1].firstByte = 0xFFFFFFF0u; }},
        {"odd sub-mesh start", false, [](MeshBody& b) { b.subMeshes[1].firstByte = 5; }},
        {"unknown topology", false, [](MeshBody& b) { b.subMeshes[0].topology = 6; }},
        {"negative topology", false, [](MeshBody& b) { b.subMeshes[0].topology = -1; }},
        {"index past the vertices", false, [](MeshBody& b) { b.indexBuffer[2] = 4; }},
        // Batching copies a sub-mesh's vertex range and rebases its indices on it.
        {"vertex range past the vertices", false, [](MeshBody& b) { b.subMeshes[1].vertexCount = 300; }},
        {"vertex range start in the billions", false, [](MeshBody& b) { b.subMeshes[0].firstVertex = 0xFFFFFFF0u; }},
        {"vertex range missing an index", false, [](MeshBody& b) {
             // Sub-mesh 1 uses the vertices 0, 2 and 3. The range 1 to 3 lies within the mesh but
             // leaves out vertex 0.
             b.subMeshes[1].firstVertex = 1;
             b.subMeshes[1].vertexCount = 3;
         }},
        {"empty vertex range of used indices", false, [](MeshBody& b) { b.subMeshes[0].vertexCount = 0; }},
        {"compressed vertex range past the vertices", true, [](MeshBody& b) { b.subMeshes[0].vertexCount = 5; }},
        {"skin not one per vertex", false, [](MeshBody& b) { b.skin.pop_back(); }},
        {"negative bone index", false, [](MeshBody& b) { b.skin[1].boneIndex[2] = -1; }},
        {"blend-shape vertex index", false, [](MeshBody& b) { b.shapes.vertices[0].index = 4; }},
        {"frame past the blend-shape vertices", false, [](MeshBody& b) { b.shapes.shapes[0].vertexCount = 2; }},
        {"frame start in the billions", false, [](MeshBody& b) { b.shapes.shapes[0].firstVertex = 0xFFFFFFFFu; }},
        {"channel past the frames", false, [](MeshBody& b) { b.shapes.channels[0].frameCount = 2; }},
        {"negative channel frame", false, [](MeshBody& b) { b.shapes.channels[0].frameIndex = -1; }},
        {"full weights not one per frame", false, [](MeshBody& b) { b.shapes.fullWeights.push_back(1); }},
        {"packed vertices short of bytes", true, [](MeshBody& b) { b.compressed.m_Vertices.m_Data.pop_back(); }},
        {"packed bit size above 32", true, [](MeshBody& b) { b.compressed.m_Normals.m_BitSize = 33; }},
        {"packed indices short of bytes", true, [](MeshBody& b) { b.compressed.m_Triangles.m_NumItems += 8; }},
        {"packed item count in the billions", true, [](MeshBody& b) { b.compressed.m_Colors.m_NumItems = 0xFFFFFFFFu; }},
        {"decoded index past the vertices", true, [](MeshBody& b) {
             // Unpacked, changed and packed again, so the column itself is well formed and the bad
             // index appears only after decoding. The 4 needs three bits instead of two, which
             // PackInts works out from the values.
             std::vector<uint32_t> indices(b.compressed.m_Triangles.m_NumItems);
             b.compressed.m_Triangles.UnpackInts(indices.data());
             indices[4] = 4;
             b.compressed.m_Triangles.PackInts(indices.data(), indices.size());
         }},
        // Stored weights are 31sts: a larger one would decode above full weight.
        {"packed bone weight above 31", true, [](MeshBody& b) {
             std::vector<uint32_t> weights(b.compressed.m_Weights.m_NumItems);
             b.compressed.m_Weights.UnpackInts(weights.data());
             weights[0] = 0xFFFFFFF0u;
             b.compressed.m_Weights.PackInts(weights.data(), weights.size());
         }},
        {"bind poses in the billions without bits", true, [](MeshBody& b) {
             // Items of zero bits need no data bytes, so comparing the count with the byte length
             // cannot catch this one; the count has to be checked on its own.
             b.compressed.m_BindPoses.m_NumItems = 0xFFFFFFF0u;
             b.compressed.m_BindPoses.m_BitSize = 0;
         }},
        // Decoded values would be NaN or infinite.
        {"packed range infinite", true, [](MeshBody& b) { b.compressed.m_Vertices.m_Range = INFINITY; }},
        {"packed start infinite", true, [](MeshBody& b) { b.compressed.m_UV.m_Start = -INFINITY; }},
        {"packed range overflowing the start", true, [](MeshBody& b) {
             // Both numbers are finite, but their sum of 6e38 is above the largest float, about
             // 3.4e38, so a value at the top of the range would decode as infinity.
             b.compressed.m_Normals.m_Start = 3e38F;
             b.compressed.m_Normals.m_Range = 3e38F;
         }},
        {"too many packed vertices", true, [](MeshBody& b) {
             // The column is consistent in itself; what is wrong is its 70000 vertices, above the
             // 65535 that SetVertices accepts.
             std::vector<float> many(3 * 70000, 1.0F);
             b.compressed.m_Vertices.PackFloats(many.data(), 3, 12, 70000, 1, false);
         }},
    };
    for (const Damage& damage : damages)
    {
        SCOPED_TRACE(damage.name);
        Mesh& mesh = FullMesh("Broken");
        if (damage.compressed)
            mesh.SetMeshCompression(1);
        MeshBody body = MeshBody::From(mesh);
        damage.apply(body);
        TestSupport::LogCapture log;
        Mesh* loaded = LoadOne(body.Bytes());
        // A corrupt mesh still loads as an object; what is dropped is its contents.
        ASSERT_NE(loaded, nullptr);
        const std::vector<std::string> errors = log.Errors();
        ASSERT_FALSE(errors.empty());
        // rfind with position 0 tests whether the text begins with this prefix. What follows it
        // depends on the damage and is not compared.
        EXPECT_EQ(errors[0].rfind("Mesh 'Broken' is corrupted and was left empty: ", 0), 0u) << errors[0];
        EXPECT_EQ(loaded->GetVertexCount(), 0u);
        EXPECT_EQ(loaded->GetTotalIndexCount(), 0u);
        EXPECT_TRUE(loaded->GetSkin().empty());
        EXPECT_TRUE(loaded->GetBlendShapeData().vertices.empty());
        EXPECT_EQ(loaded->GetSubMeshCount(), 1u);
        // What the engine does with a mesh next still works on the empty one.
        loaded->RecalculateBounds();
        loaded->RecalculateNormals();
        EXPECT_EQ(loaded->GetSharedVBO(0x3f), nullptr);
        std::vector<uint32_t> triangles;
        loaded->GetTriangles(triangles);
        EXPECT_TRUE(triangles.empty());
    }
}

// Sub-meshes of a file may share indices. Setting one's triangles lays the
// later ones out after it, which must stay inside the index buffer.
TEST_F(MeshFileDamage, SettingTrianglesOfSubMeshesSharingIndicesKeepsThemInsideTheBuffer)
{
    Mesh& mesh = FullMesh("Shared");
    MeshBody body = MeshBody::From(mesh);
    // Both sub-meshes now start at byte 0 and so share the same three indices.
    body.subMeshes[1].firstByte = 0;
    body.indexBuffer.resize(6);
    Mesh* loaded = LoadOne(body.Bytes());
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->GetSubMeshCount(), 2u);
    ASSERT_EQ(loaded->GetSubMesh(1).indexCount, 3u) << "a shared range loads as it is";
    const uint32_t replaced[] = {1, 2, 3};
    // Sub-mesh 1 is laid out after the three new indices, from byte 6 on. With three indices of
    // its own it would need a buffer of 12 bytes, so the buffer and the sub-mesh have to be kept
    // in step.
    ASSERT_TRUE(loaded->SetTriangles(replaced, 3, 0));
    const size_t bufferBytes = 2 * loaded->GetTotalIndexCount();
    for (size_t s = 0; s < loaded->GetSubMeshCount(); ++s)
    {
        const SubMesh& sub = loaded->GetSubMesh(s);
        // 2ull makes the sum 64-bit, so a huge start cannot wrap around and pass.
        EXPECT_LE(sub.firstByte + 2ull * sub.indexCount, bufferBytes) << "sub-mesh " << s;
    }
    std::vector<uint32_t> triangles;
    loaded->GetSubMeshTriangles(triangles, 0);
    EXPECT_EQ(triangles, (std::vector<uint32_t>{1, 2, 3}));
}

TEST_F(MeshFileDamage, AnUndamagedBuiltBodyLoadsCleanly)
{
    // The counterpart to the damage cases: bodies from the same builder, raw at 0 and compressed
    // at 2, load without an error, so the checks do not turn away a valid mesh.
    for (uint8_t level : {0, 2})
    {
        Mesh& mesh = FullMesh("Whole");
        mesh.SetMeshCompression(level);
        TestSupport::LogCapture log;
        Mesh* loaded = LoadOne(MeshBody::From(mesh).Bytes());
        ASSERT_NE(loaded, nullptr);
        EXPECT_TRUE(log.Errors().empty());
        EXPECT_EQ(loaded->GetVertexCount(), 4u);
    }
}
} // namespace

namespace
{
using namespace meshtest;

// A device that allows the compressed stream formats.
struct CompressedFormatsAllowed
{
    // Saves the setting before changing it, and the destructor puts it back on any way out of the
    // test, a failed assertion included. The capabilities are shared, so a leftover value would
    // reach later tests.
    CompressedFormatsAllowed() : previous(GetGraphicsCaps().hasVertexHalfFloat) { GetGraphicsCaps().hasVertexHalfFloat = true; }
    ~CompressedFormatsAllowed() { GetGraphicsCaps().hasVertexHalfFloat = previous; }
    bool previous;
};

TEST_F(MeshFile, StreamCompressionUsesHalfFormatsOnlyWhereTheDeviceAllowsAndNeverZeroesDecodedFloats)
{
    CompressedFormatsAllowed allowed;
    // Half normals, as a file of stream compression 1 holds them.
    Mesh& raw = NewMesh();
    raw.SetName("raw half");
    raw.SetStreamCompression(1);
    VertexData& halves = raw.GetVertexDataForWriting();
    // Three vertices with positions and normals in one stream, in format set 1. They are written
    // straight into the vertex data because the setters ignore a mesh with stream compression, as
    // the editing tests show.
    halves.Resize(3, 0x03, kVertexStreamsAllInOne, GetVertexFormatSet(1));
    for (uint32_t v = 0; v < 3; ++v)
    {
        // 0x3C00 is 1.0 as a half float, so the normal is (0, 0, 1), with a fourth half that fills
        // it up to 8 bytes.
        const uint16_t normal[4] = {0, 0, 0x3C00, 0};
        // Normals lie a whole stride apart, not 8 bytes, because the positions share the stream.
        std::memcpy(halves.ChannelPointer<uint8_t>(kShaderChannelNormal).address + v * halves.GetStream(0).stride, normal, 8);
    }
    Mesh& compressed = FullMesh("compressed half");
    compressed.SetStreamCompression(1);
    compressed.SetMeshCompression(2);
    const std::vector<Mesh*> loaded = Load({WriteObjectBody(raw), WriteObjectBody(compressed)});
    ASSERT_NE(loaded[0], nullptr);
    ASSERT_NE(loaded[1], nullptr);
    EXPECT_EQ(m_Log.Errors(), std::vector<std::string>{});
    // Half data stays half where the device takes it.
    EXPECT_TRUE(loaded[0]->GetVertexData().HasChannelFormats(GetVertexFormatSet(1)));
    uint16_t z = 0;
    // z is the third half of the first normal, hence the offset of 4 bytes.
    std::memcpy(&z, loaded[0]->GetVertexData().ChannelPointer<uint8_t>(kShaderChannelNormal).address + 4, 2);
    EXPECT_EQ(z, 0x3C00);
    // Without the capability it widens to floats.
    GetGraphicsCaps().hasVertexHalfFloat = false;
    Mesh* widened = LoadOne(WriteObjectBody(raw));
    EXPECT_EQ(widened->GetVertexData().ChannelPointer<Vector3f>(kShaderChannelNormal)[2], Vector3f(0, 0, 1));
    // Decoded floats stay floats and keep their values.
    const VertexData& decoded = loaded[1]->GetVertexData();
    // This mesh also has stream compression 1 and was loaded while the device allowed half floats,
    // yet decompressing gives full floats and they stay so. Taking their bytes for halves would
    // ruin the values checked below.
    EXPECT_TRUE(decoded.HasChannelFormats(GetVertexFormatSet(0)));
    EXPECT_NEAR(decoded.ChannelPointer<Vector3f>(kShaderChannelNormal)[0].z, 1.0F, 0.05F);
    EXPECT_NEAR(decoded.ChannelPointer<Vector2f>(kShaderChannelTexCoord0)[3].y, 4.0F, 0.01F);
}
// A script log handler runs inside the engine's logging: one that destroys
// the mesh whose corruption a read on the main thread tells leaves the read
// nothing of it to touch.
TEST_F(MeshFileDamage, AMeshALogHandlerDestroysAtItsCorruptionIsNotTouchedAgain)
{
    // One raw and one compressed mesh, so the handler strikes in both ways of reading the vertex
    // data.
    const struct
    {
        const char* name;
        bool compressed;
        std::function<void(MeshBody&)> apply;
    } damages[] = {
        {"index past the vertices", false, [](MeshBody& b) { b.indexBuffer[2] = 4; }},
        {"packed vertices short of bytes", true, [](MeshBody& b) { b.compressed.m_Vertices.m_Data.pop_back(); }},
    };
    for (const auto& damage : damages)
    {
        SCOPED_TRACE(damage.name);
        Mesh& mesh = FullMesh("Broken");
        if (damage.compressed)
        {
            mesh.SetMeshCompression(1);
        }
        MeshBody body = MeshBody::From(mesh);
        damage.apply(body);
        Mesh& read = *static_cast<Mesh*>(&Make<Mesh>());
        const InstanceID id = read.GetInstanceID();
        TestSupport::LogCapture log;
        {
            TestSupport::LogReaction reaction(kLogKindError, "is corrupted and was left empty",
                                              [&read] { DestroyObjectImmediate(&read); });
            // Reads into the mesh directly on this thread, so the handler destroys it while
            // ReadObjectData is still running. Whatever the read has to do to the mesh, emptying
            // included, must therefore come before it logs the error.
            ReadBytes(body.Bytes(), kSerializeForFile, [&read](BinaryReadTransfer& t) { read.ReadObjectData(t); });
            EXPECT_TRUE(reaction.Ran());
        }
        EXPECT_EQ(FindLiveObject(id), nullptr);
        // The name still appears in the message, and the message comes once, although the mesh is
        // destroyed while it is being logged.
        EXPECT_EQ(log.CountContaining("Mesh 'Broken' is corrupted and was left empty: "), 1u);
    }
}

} // namespace
