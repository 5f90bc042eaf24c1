// Mesh particles copy their mesh's channels in whatever form the mesh keeps
// them: full floats, or the halves and bytes of stream-compressed meshes as
// files store them.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/TestSupport/RecordingGfxDevice.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Particles/Tests/ParticleSceneFixture.h"

namespace
{
using particle_test::ParticleSceneTest;
using particle_test::SystemSpec;

// A mesh-particle vertex when the pass asks for normals and tangents.
struct MeshChannelTestVertex
{
    Vector3f position;
    Vector3f normal;
    PackedColorRGBA color;
    Vector2f uv;
    Vector4f tangent;
};
// 12 + 12 + 4 + 8 + 16 = 52 bytes, so there is no padding. The test copies the drawn chunk
// straight into this struct, and a gap or a reordered field would shift every value after it.
static_assert(sizeof(MeshChannelTestVertex) == 52, "position, normal, colour, uv, tangent");

// Puts a recording device in place of the active one and sets up a camera and channel bindings by
// hand. A test can then call a renderer's Render directly and read the vertices it wrote from the
// device's dynamic buffer.
class MeshParticleChannelTest : public ParticleSceneTest
{
protected:
    void SetUp() override
    {
        ParticleSceneTest::SetUp();
        // Kept so that TearDown can hand the global device back as it was.
        m_Previous = GetActiveGfxDevice();
        SetActiveGfxDevice(&m_Device);
        GameObject& cameraObject = MakeGameObject("Camera", true);
        m_Made.push_back(&cameraObject);
        Camera& camera = AddComponent<Camera>(cameraObject);
        camera.SetOrthographic(true);
        // No camera loop runs round the direct Render call, so the current camera and the view
        // matrix that such a loop would provide are set here.
        GetCameraRegistry().SetCurrentCamera(&camera);
        m_Device.SetViewMatrix(camera.GetWorldToCameraMatrix());
        // The pass reads every channel.
        m_Channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        m_Channels.Bind(kShaderChannelNormal, kVertexCompNormal);
        m_Channels.Bind(kShaderChannelColor, kVertexCompColor);
        m_Channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
        // The tangent goes to the pass as its second texture coordinate, which is why it follows
        // the uv in the vertex.
        m_Channels.Bind(kShaderChannelTangent, kVertexCompTexCoord1);
    }
    void TearDown() override
    {
        // Cleared before the base teardown, so that the registry is not left pointing at a camera
        // that goes away with the scene.
        GetCameraRegistry().SetCurrentCamera(nullptr);
        ParticleSceneTest::TearDown();
        // Restored last, so the base teardown still runs on the recording device. It must be
        // restored at all because m_Device is a member and dies with the fixture, while the active
        // device is global.
        SetActiveGfxDevice(m_Previous);
    }

    RecordingGfxDevice m_Device;
    GfxDevice* m_Previous = nullptr;
    ChannelAssigns m_Channels;
};

// Writes raw bytes into one channel of vertex v.
void PutChannelBytes(VertexData& data, int channel, uint32_t v, const std::vector<uint8_t>& bytes)
{
    // The step from vertex to vertex is the stride and not the size of the value, because all
    // channels share one interleaved stream. The caller must pass just as many bytes as the
    // channel stores: a longer vector would run into the next channel of the same vertex.
    const StridedPointer<uint8_t> pointer = data.ChannelPointer<uint8_t>(channel);
    std::memcpy(pointer.address + static_cast<size_t>(v) * pointer.stride, bytes.data(), bytes.size());
}

std::vector<uint8_t> FloatBytes(std::initializer_list<float> values)
{
    // The bytes are in the machine's own order, as a float channel holds them: two values such as
    // 0.5 and 0.25 give 8 bytes.
    std::vector<uint8_t> bytes(values.size() * sizeof(float));
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

TEST_F(MeshParticleChannelTest, CompressedNormalsTangentsAndTextureCoordinatesAreCopiedAsTheirValues)
{
    struct Case
    {
        const char* what;
        // Goes both to the mesh and to the format set its vertex data is sized with. The two must
        // agree, or the bytes below would be read in another format than they were written in.
        uint8_t compression;
        // Both compressed forms store four components, so the halves take 8 bytes and the bytes 4.
        // The fourth is filler that no check reads.
        std::vector<uint8_t> normal;  // (0, 1, 0)
        std::vector<uint8_t> tangent; // (1, 0, 0, -1)
        // Stays in halves even in the bytes case, which is why the uv checks can ask for equality.
        std::vector<uint8_t> uv;      // (0.5, 0.25)
        // Zero where the stored form holds the values exactly, as halves do for 0, 1 and -1. A
        // byte of 128 reads as about 0.0039, just within 0.005.
        float tolerance;
    };
    // Halves little end first (1 is 0x3C00, -1 0xBC00, 0.5 0x3800, 0.25
    // 0x3400); bytes map 0..255 to -1..1, so 128 is 1/255 off zero.
    const Case cases[] = {
        {"floats", 0, FloatBytes({0, 1, 0}), FloatBytes({1, 0, 0, -1}), FloatBytes({0.5F, 0.25F}), 0.0F},
        {"halves", 1, {0, 0, 0x00, 0x3C, 0, 0, 0, 0}, {0x00, 0x3C, 0, 0, 0, 0, 0x00, 0xBC}, {0x00, 0x38, 0x00, 0x34}, 0.0F},
        {"bytes", 2, {128, 255, 128, 128}, {255, 128, 128, 0}, {0x00, 0x38, 0x00, 0x34}, 0.005F},
    };
    // Three different positions, so a wrong stride or vertex order shows up in the copies.
    const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Mesh& mesh = *static_cast<Mesh*>(CreateObjectOfClass(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        mesh.ResetToDefaults();
        mesh.SetStreamCompression(c.compression);
        VertexData& data = mesh.GetVertexDataForWriting();
        const uint32_t channels = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) | (1u << kShaderChannelColor) |
                                  (1u << kShaderChannelTexCoord0) | (1u << kShaderChannelTangent);
        // The size, channels and formats have to be settled before any channel pointer is taken,
        // since they decide its address and stride.
        data.Resize(3, channels, kVertexStreamsAllInOne, GetVertexFormatSet(c.compression));
        ASSERT_EQ(data.GetChannelMask(), channels);
        for (uint32_t v = 0; v < 3; ++v)
        {
            // Positions and colours are written as plain types in all three cases: only the other
            // three channels change form with the compression.
            data.ChannelPointer<Vector3f>(kShaderChannelVertex)[v] = positions[v];
            data.ChannelPointer<PackedColorRGBA>(kShaderChannelColor)[v] = PackedColorRGBA(255, 255, 255, 255);
            PutChannelBytes(data, kShaderChannelNormal, v, c.normal);
            PutChannelBytes(data, kShaderChannelTangent, v, c.tangent);
            PutChannelBytes(data, kShaderChannelTexCoord0, v, c.uv);
        }
        const uint16_t indices[3] = {0, 1, 2};
        ASSERT_TRUE(mesh.SetIndices(indices, 3, 0, kMeshTopologyTriangles, kSetIndices16Bit));

        SystemSpec spec;
        // A single burst of one particle, so the chunk holds one copy of the mesh: 1 x 3 vertices.
        spec.bursts = {{0.0F, 1}};
        spec.withRenderer = true;
        ParticleSystem& system = MakeSystem((std::string("Meshes with ") + c.what).c_str(), spec);
        system.Play();
        system.Simulate(false, 0.02F);
        ASSERT_EQ(system.GetParticleCount(), 1u);
        // Unturned, so that the copies keep the mesh's directions.
        system.GetParticles().rotation[0] = 0.0F;
        ParticleSystemRenderer& renderer = *system.GetRenderer();
        renderer.SetRenderMode(kParticleRenderMesh);
        // The reference alone is not what gets drawn. The awake call after it brings the mesh into
        // the renderer's cache, which the next check confirms before Render.
        renderer.SetMeshReference(0, PPtr<Mesh>(&mesh));
        renderer.AwakeAfterLoad(kAwakeLoadedFromFile);
        ASSERT_EQ(renderer.GetCachedMesh(0), &mesh);

        renderer.Render(0, m_Channels);
        auto& vbo = static_cast<NullDynamicVBO&>(m_Device.GetDynamicVBO());
        ASSERT_EQ(vbo.GetChunkVertexCount(), 3u);
        // Checked before the copy below, which trusts the chunk to be laid out like the struct.
        ASSERT_EQ(vbo.GetChunkStride(), sizeof(MeshChannelTestVertex));
        std::vector<MeshChannelTestVertex> drawn(3);
        std::memcpy(drawn.data(), vbo.GetChunkVertices(), sizeof(MeshChannelTestVertex) * drawn.size());
        // The drawn position is the particle's own plus the mesh vertex, with no turn. The
        // particle has moved during the simulated step, so its position is read from the system
        // and not assumed.
        const Vector3f particle = system.GetParticles().position[0];
        for (uint32_t v = 0; v < 3; ++v)
        {
            SCOPED_TRACE(testing::Message() << "vertex " << v);
            const MeshChannelTestVertex& out = drawn[v];
            EXPECT_TRUE(CompareApproximately(out.position, particle + positions[v], 1e-5F));
            EXPECT_NEAR(out.normal.x, 0.0F, c.tolerance);
            EXPECT_NEAR(out.normal.y, 1.0F, c.tolerance);
            EXPECT_NEAR(out.normal.z, 0.0F, c.tolerance);
            EXPECT_NEAR(out.tangent.x, 1.0F, c.tolerance);
            EXPECT_NEAR(out.tangent.y, 0.0F, c.tolerance);
            EXPECT_NEAR(out.tangent.z, 0.0F, c.tolerance);
            EXPECT_NEAR(out.tangent.w, -1.0F, c.tolerance);
            EXPECT_EQ(out.uv.x, 0.5F);
            EXPECT_EQ(out.uv.y, 0.25F);
        }
        DestroyObjectImmediate(&mesh);
    }
}
} // namespace
