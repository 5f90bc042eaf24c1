#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <functional>
#include <future>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/GfxDevice/ShaderPropertyAccess.h"
#include "Runtime/GfxDevice/TestSupport/RecordingClientVBO.h"
#include "Runtime/GfxDevice/TestSupport/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/ThreadedVBO.h"

namespace
{
// Property values the client's record forms and the lists' patches read: a
// material sheet (the address below) and the global values.
const Teolin::PropertySheet* const kDisplayListSheet = reinterpret_cast<const Teolin::PropertySheet*>(0x1000);
std::map<int32_t, Vector4f> g_DisplayListSheetValues;
std::map<int32_t, Vector4f> g_DisplayListGlobalValues;
std::map<int32_t, std::vector<float>> g_DisplayListGlobalArrays;
float g_DisplayListZeros[64] = {};

const float* DisplayListTestVector(const Teolin::PropertySheet* sheet, int32_t name, int* outSource)
{
    if (sheet == kDisplayListSheet && g_DisplayListSheetValues.count(name) != 0)
    {
        *outSource = kPropertySourceSheet;
        return g_DisplayListSheetValues[name].GetPtr();
    }
    if (g_DisplayListGlobalValues.count(name) != 0)
    {
        *outSource = kPropertySourceGlobalSheet;
        return g_DisplayListGlobalValues[name].GetPtr();
    }
    *outSource = name == -1 ? kPropertySourceNoName : kPropertySourceNotFound;
    return g_DisplayListZeros;
}

const float* DisplayListTestArray(const Teolin::PropertySheet*, int32_t name, int minCount, int* outCount, int* outSource)
{
    auto found = g_DisplayListGlobalArrays.find(name);
    if (found == g_DisplayListGlobalArrays.end())
    {
        *outSource = kPropertySourceNotFound;
        *outCount = minCount;
        return g_DisplayListZeros;
    }
    *outSource = kPropertySourceGlobalSheet;
    *outCount = static_cast<int>(found->second.size());
    return found->second.data();
}

const uint64_t* DisplayListTestBuffer(const Teolin::PropertySheet*, int32_t, int* outSource)
{
    static const uint64_t kNone = 0;
    *outSource = kPropertySourceNotFound;
    return &kNone;
}

int DisplayListTestTexture(const Teolin::PropertySheet*, int32_t, int, uint8_t*)
{
    return kPropertySourceNotFound;
}

const ShaderPropertyAccess kDisplayListAccess = {DisplayListTestVector, DisplayListTestVector, DisplayListTestArray,
                                                 DisplayListTestBuffer, DisplayListTestTexture, nullptr};

const int32_t kDisplayListTint = 501;   // a global property
const int32_t kDisplayListOwnColor = 502; // the material's own

// A client in front of a recording device, threaded or not, active while
// the test runs.
class GfxDisplayListFixture
{
protected:
    void StartClient(bool threaded)
    {
        SetShaderPropertyAccess(&kDisplayListAccess);
        g_DisplayListGlobalValues = {{kDisplayListTint, Vector4f(0.25F, 0.5F, 0.75F, 1)}};
        g_DisplayListSheetValues = {{kDisplayListOwnColor, Vector4f(1, 0, 0, 1)}};
        g_DisplayListGlobalArrays.clear();
        m_Real = new RecordingGfxDevice();
        m_Client = std::make_unique<GfxDeviceClient>(m_Real, threaded, 65536);
        m_Previous = GetActiveGfxDevice();
        SetActiveGfxDevice(m_Client.get());
    }
    void StopClient()
    {
        SetActiveGfxDevice(m_Previous);
        m_Client.reset();
        SetShaderPropertyAccess(nullptr);
    }
    // Everything written so far has run on the real device.
    void Sync() { m_Client->FinishRendering(); }
    size_t WriterOffset()
    {
        CommandStreamBuffer& stream = m_Client->GetCommandStream();
        return static_cast<size_t>(static_cast<uint8_t*>(stream.ReserveWrite(0, 4)) - stream.Data());
    }

    RecordingGfxDevice* m_Real = nullptr;
    std::unique_ptr<GfxDeviceClient> m_Client;
    GfxDevice* m_Previous = nullptr;
};

class GfxDisplayListTest : public ::testing::TestWithParam<bool>, protected GfxDisplayListFixture
{
protected:
    void SetUp() override { StartClient(GetParam()); }
    void TearDown() override { StopClient(); }
    ThreadedDisplayList* RecordColors(const std::vector<int32_t>& properties)
    {
        EXPECT_TRUE(m_Client->BeginRecording());
        for (int32_t property : properties)
            m_Client->RecordSetColor(property, kDisplayListSheet);
        GfxDisplayList* list = nullptr;
        EXPECT_TRUE(m_Client->EndRecording(&list));
        return static_cast<ThreadedDisplayList*>(list);
    }
};

INSTANTIATE_TEST_SUITE_P(BothModes, GfxDisplayListTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Threaded" : "Direct"; });
} // namespace

// A buffer outlives the recording in which it is made or deleted: the
// real buffer is made and deleted once, in both modes.
TEST_P(GfxDisplayListTest, ABufferMadeOrDeletedWhileRecordingIsMadeAndDeletedOnce)
{
    const size_t liveAtStart = m_Real->m_LiveVBOs.size();
    const auto recordAround = [&](const std::function<void()>& call) {
        ASSERT_TRUE(m_Client->BeginRecording());
        call();
        GfxDisplayList* list = nullptr;
        m_Client->EndRecording(&list);
        if (list != nullptr)
            list->Release();
        Sync();
    };
    VBO* vbo = nullptr;
    recordAround([&] { vbo = m_Client->CreateVBO(); });
    ASSERT_NE(vbo, nullptr);
    EXPECT_EQ(m_Real->m_LiveVBOs.size(), liveAtStart + 1);
    EXPECT_NE(static_cast<ThreadedVBO*>(vbo)->GetRealBufferSlot()->load(), nullptr);
    recordAround([&] { m_Client->DeleteVBO(vbo); });
    EXPECT_EQ(m_Real->m_LiveVBOs.size(), liveAtStart);
}

TEST_P(GfxDisplayListTest, RecordedCallsRunOnceAtTheEndAndAgainWithCurrentGlobalValues)
{
    ThreadedDisplayList* list = RecordColors({kDisplayListTint, kDisplayListOwnColor});
    ASSERT_NE(list, nullptr);
    Sync();
    ASSERT_EQ(m_Real->m_Colors.size(), 2u) << "played once as the recording ended";
    EXPECT_EQ(m_Real->m_Colors[0], Vector4f(0.25F, 0.5F, 0.75F, 1));

    // The global value is patched at each call; the material's own is not
    // (its changes make the material record again).
    g_DisplayListGlobalValues[kDisplayListTint] = Vector4f(0, 1, 0, 1);
    g_DisplayListSheetValues[kDisplayListOwnColor] = Vector4f(0, 0, 1, 1);
    list->Call();
    Sync();
    ASSERT_EQ(m_Real->m_Colors.size(), 4u);
    EXPECT_EQ(m_Real->m_Colors[2], Vector4f(0, 1, 0, 1));
    EXPECT_EQ(m_Real->m_Colors[3], Vector4f(1, 0, 0, 1));
    list->Release();
}

TEST_P(GfxDisplayListTest, FogOfAListBecomesTheClientsFog)
{
    GfxFogParams linear;
    linear.mode = 1;
    GfxFogParams exp2;
    exp2.mode = 3;
    exp2.density = 0.5F;
    struct Case
    {
        const char* name;
        int fogCall; // 0 none, 1 DisableFog, 2 SetFog(exp2)
        int modeAfterCall;
    };
    const Case cases[] = {{"no fog", 0, 1}, {"disabled", 1, 0}, {"set", 2, 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_Client->BeginRecording());
        m_Client->RecordSetColor(kDisplayListTint, kDisplayListSheet);
        if (c.fogCall == 1)
            m_Client->DisableFog();
        else if (c.fogCall == 2)
            m_Client->SetFog(exp2);
        GfxDisplayList* list = nullptr;
        ASSERT_TRUE(m_Client->EndRecording(&list));
        m_Client->SetFog(linear);
        list->Call();
        EXPECT_EQ(m_Client->GetFogParams().mode, c.modeAfterCall);
        if (c.fogCall == 2)
        {
            EXPECT_EQ(m_Client->GetFogParams().density, 0.5F);
        }
        list->Release();
    }
    Sync();
}

TEST_P(GfxDisplayListTest, EndRecordingAfterAnUploadGivesNoListYetTheUploadRunsOnce)
{
    ASSERT_TRUE(m_Client->BeginRecording());
    m_Client->RecordSetColor(kDisplayListTint, kDisplayListSheet);
    const uint8_t pixels[16] = {};
    m_Client->UploadTexture2D(m_Client->CreateTextureID(), 2, pixels, 16, 2, 2, TextureFormat::RGBA32, 1, 0, 0, 0, 0);
    GfxDisplayList* list = reinterpret_cast<GfxDisplayList*>(0x1);
    EXPECT_FALSE(m_Client->EndRecording(&list));
    EXPECT_EQ(list, nullptr);
    Sync();
    EXPECT_EQ(m_Real->m_UploadedBytes, std::vector<int>{16});
    EXPECT_EQ(m_Real->m_Colors.size(), 1u) << "the recorded calls took effect once";
}

TEST_P(GfxDisplayListTest, RecordingDoesNotNest)
{
    ASSERT_TRUE(m_Client->BeginRecording());
    TestSupport::LogCapture log;
    EXPECT_FALSE(m_Client->BeginRecording());
    EXPECT_TRUE(log.HasError("Display list recording does not nest"));
    GfxDisplayList* list = nullptr;
    EXPECT_TRUE(m_Client->EndRecording(&list));
    ASSERT_NE(list, nullptr);
    list->Release();
    EXPECT_FALSE(m_Client->IsRecordingDisplayList());
}

TEST(GfxDisplayListPatches, AMatrixPropertyMissingOrShortPatchesTheIdentity)
{
    SetShaderPropertyAccess(&kDisplayListAccess);
    g_DisplayListGlobalArrays = {{601, std::vector<float>(16, 2.0F)}, {602, std::vector<float>(10, 3.0F)}};
    const struct
    {
        int32_t name;
        bool identity;
    } cases[] = {{601, false}, {602, true}, {603, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        DisplayListPatchTables tables;
        tables.matrices.push_back({c.name, 4});
        std::vector<uint8_t> bytes(68, 0xCD);
        DisplayListData data;
        data.Assign(bytes.data(), bytes.size(), tables);
        data.PatchInPlace();
        Matrix4x4f patched;
        std::memcpy(patched.GetPtr(), data.GetBytes().data() + 4, 64);
        if (c.identity)
            EXPECT_EQ(std::memcmp(patched.GetPtr(), Matrix4x4f().GetPtr(), 64), 0);
        else
            EXPECT_EQ(patched.m_Data[5], 2.0F);
        EXPECT_EQ(data.GetBytes()[0], 0xCD) << "nothing outside the patch";
    }
    g_DisplayListGlobalArrays.clear();
    SetShaderPropertyAccess(nullptr);
}

namespace
{
class GfxDisplayListThreadedTest : public ::testing::Test, protected GfxDisplayListFixture
{
protected:
    void SetUp() override { StartClient(true); }
    void TearDown() override { StopClient(); }
};

size_t GfxDisplayListAlign(size_t at, size_t alignment)
{
    return (at + alignment - 1) & ~(alignment - 1);
}
} // namespace

// The call command is the id, the list's address and one value per patch.
TEST_F(GfxDisplayListThreadedTest, ACallWritesTheAddressAndOneValuePerPatch)
{
    for (int patches : {0, 1})
    {
        SCOPED_TRACE(patches);
        ASSERT_TRUE(m_Client->BeginRecording());
        const float literal[4] = {1, 1, 1, 1};
        if (patches == 0)
            m_Client->SetColor(literal);
        else
            m_Client->RecordSetColor(kDisplayListTint, kDisplayListSheet);
        GfxDisplayList* list = nullptr;
        ASSERT_TRUE(m_Client->EndRecording(&list));
        const size_t before = WriterOffset();
        list->Call();
        size_t expected = GfxDisplayListAlign(GfxDisplayListAlign(before, 4) + 4, 8) + 8;
        if (patches == 1)
            expected = GfxDisplayListAlign(expected, 4) + 16;
        EXPECT_EQ(WriterOffset(), expected);
        list->Release();
    }
    m_Client->FinishRendering();
}

// The owner lets go while the worker has yet to play the call: the list
// lives on until the worker has played it.
TEST_F(GfxDisplayListThreadedTest, OwnerReleaseBeforeTheWorkerPlaysKeepsTheListForIt)
{
    ASSERT_TRUE(m_Client->BeginRecording());
    m_Client->RecordSetColor(kDisplayListTint, kDisplayListSheet);
    GfxDisplayList* list = nullptr;
    ASSERT_TRUE(m_Client->EndRecording(&list));
    m_Client->FinishRendering();
    ASSERT_EQ(m_Real->m_Colors.size(), 1u);
    // The call is not yet published: the worker cannot have played it.
    list->Call();
    EXPECT_EQ(list->GetRefCount(), 2);
    g_DisplayListGlobalValues[kDisplayListTint] = Vector4f(0, 0, 0, 1);
    list->Release();
    m_Client->FinishRendering();
    ASSERT_EQ(m_Real->m_Colors.size(), 2u);
    EXPECT_EQ(m_Real->m_Colors[1], Vector4f(0.25F, 0.5F, 0.75F, 1)) << "the value written at the call";
}

namespace
{
class GfxDisplayListTestProgram : public GpuProgram
{
public:
    void ApplyGpuProgram(const GpuProgramParameters&, const uint8_t*) override {}
};
} // namespace

// The client picks each stage's layout for its fog mode; after
// InvalidateState (mode -1) that is the layout of mode 0.
TEST_F(GfxDisplayListThreadedTest, ShadersUseTheLayoutOfTheFogModeAndOfModeZeroAfterInvalidateState)
{
    GfxDisplayListTestProgram program;
    GpuProgramParameters layouts[4];
    for (GpuProgramParameters& layout : layouts)
    {
        layout.AddVectorParam(0, 0, 4, "_DisplayListTint", -1, nullptr);
        layout.MakeReady();
    }
    PassStageProgram stage;
    stage.program = &program;
    for (int i = 0; i < 4; ++i)
        stage.parameters[i] = &layouts[i];
    GpuShaderPrograms programs;
    programs.stages[kShaderVertex] = &stage;

    GfxFogParams fog;
    fog.mode = 2;
    m_Client->SetFog(fog);
    m_Client->SetShadersMainThread(programs, nullptr);
    EXPECT_TRUE(m_Client->IsShaderActive(kShaderVertex));
    EXPECT_FALSE(m_Client->IsShaderActive(kShaderFragment));
    m_Client->InvalidateState();
    EXPECT_EQ(m_Client->GetFogParams().mode, -1);
    m_Client->SetShadersMainThread(programs, nullptr);
    m_Client->FinishRendering();
    ASSERT_EQ(m_Real->m_BoundShaders.size(), 2u);
    EXPECT_EQ(m_Real->m_BoundShaders[0].programs.params[kShaderVertex], &layouts[2]);
    EXPECT_EQ(m_Real->m_BoundShaders[1].programs.params[kShaderVertex], &layouts[0]);
    EXPECT_EQ(m_Real->m_BoundShaders[1].programs.programs[kShaderVertex], &program);
    EXPECT_EQ(m_Real->m_BoundShaders[1].values[kShaderVertex].size(), 16u) << "the values travel with the record";
}

namespace
{
// One stream of two float3 channels over three vertices.
VertexBufferData ThreadedVBOTestData(std::vector<uint8_t>& bytes)
{
    VertexBufferData data;
    data.channels[0] = ChannelInfo{0, 0, 0, 3};
    data.streams[0].channelMask = 1;
    data.streams[0].stride = 12;
    data.vertexCount = 3;
    bytes.assign(36, 7);
    data.buffer = bytes.data();
    data.bufferSize = 36;
    return data;
}
} // namespace

// The client's buffers: commands name the real buffer the worker made; the
// client keeps the mappable streams.
TEST_F(GfxDisplayListThreadedTest, ClientBuffersReachTheRealBufferAndMapFromTheirCopy)
{
    VBO* vbo = m_Client->CreateVBO();
    ASSERT_NE(vbo, nullptr);
    auto* threaded = static_cast<ThreadedVBO*>(vbo);
    std::vector<uint8_t> bytes;
    const VertexBufferData data = ThreadedVBOTestData(bytes);

    // A stream of usage mode 0 has no copy to map.
    vbo->UpdateVertexData(data);
    VertexStreamData mapped;
    EXPECT_FALSE(vbo->MapVertexStream(mapped, 0));

    // An unchanged mode sends nothing; a new one does.
    const size_t before = WriterOffset();
    vbo->SetVertexStreamMode(0, 0);
    vbo->SetIndicesDynamic(false);
    EXPECT_EQ(WriterOffset(), before);
    vbo->SetVertexStreamMode(0, 2);
    EXPECT_GT(WriterOffset(), before);

    // With a dynamic stream the copy is mapped and unmapping sends it.
    vbo->UpdateVertexData(data);
    ASSERT_TRUE(vbo->MapVertexStream(mapped, 0));
    EXPECT_EQ(mapped.stride, 12u);
    EXPECT_TRUE(vbo->IsVertexStreamMapped(0));
    mapped.buffer[0] = 42;
    vbo->UnmapVertexStream(0);
    EXPECT_FALSE(vbo->IsVertexStreamMapped(0));
    m_Client->FinishRendering();

    auto* real = RealRecordingVBO(threaded);
    ASSERT_NE(real, nullptr) << "the worker made the real buffer";
    ASSERT_EQ(real->m_VertexUploads.size(), 2u);
    EXPECT_EQ(real->m_VertexUploads[0].bytes, bytes) << "the payload travelled with the record";
    EXPECT_EQ(vbo->GetBufferMemoryBytes(), real->GetBufferMemoryBytes());
    ASSERT_NE(real->GetVertexData(), nullptr);
    EXPECT_EQ(real->GetStreamData(0)[0], 42) << "the unmapped stream reached the real buffer";

    // A dynamic stream is lost when the buffers are released.
    EXPECT_FALSE(vbo->IsVertexBufferLost());
    threaded->ReleaseBuffers();
    EXPECT_TRUE(vbo->IsVertexBufferLost());
    m_Client->DeleteVBO(vbo);
    m_Client->FinishRendering();
    EXPECT_TRUE(m_Real->m_LiveVBOs.empty()) << "the worker deleted the real buffer";
}

// What the client maps is what the replay writes: a stream made mappable after the last vertex update
// has nothing in the client's copy and maps only after the next update; an index past the last stream
// maps nothing. Neither sends a command.
TEST_F(GfxDisplayListThreadedTest, AStreamTheClientCopyLacksOrPastTheLastMapsNothingAndSendsNothing)
{
    VBO* vbo = m_Client->CreateVBO();
    ASSERT_NE(vbo, nullptr);
    auto* threaded = static_cast<ThreadedVBO*>(vbo);
    std::vector<uint8_t> bytes;
    const VertexBufferData data = ThreadedVBOTestData(bytes);
    vbo->UpdateVertexData(data);
    vbo->SetVertexStreamMode(0, 2);
    Sync();

    TestSupport::LogCapture log;
    const size_t before = WriterOffset();
    VertexStreamData mapped;
    EXPECT_FALSE(vbo->MapVertexStream(mapped, 0));
    EXPECT_FALSE(vbo->IsVertexStreamMapped(0));
    vbo->UnmapVertexStream(0);
    for (unsigned stream : {4u, 0xFFFFFFFFu})
    {
        EXPECT_FALSE(vbo->MapVertexStream(mapped, stream)) << stream;
        vbo->UnmapVertexStream(stream);
        vbo->SetVertexStreamMode(stream, 2);
    }
    EXPECT_EQ(WriterOffset(), before) << "nothing was handed out, so nothing is sent";
    EXPECT_EQ(log.Errors(),
              (std::vector<std::string>{
                  "Cannot map vertex stream 0: it was made mappable after the last vertex update, which has to come "
                  "again first",
                  "Cannot map vertex stream 4: a buffer has 4 streams",
                  "Cannot unmap vertex stream 4: a buffer has 4 streams",
                  "Cannot set the mode of vertex stream 4: a buffer has 4 streams",
                  "Cannot map vertex stream 4294967295: a buffer has 4 streams",
                  "Cannot unmap vertex stream 4294967295: a buffer has 4 streams",
                  "Cannot set the mode of vertex stream 4294967295: a buffer has 4 streams",
              }));
    Sync();
    auto* real = RealRecordingVBO(threaded);
    ASSERT_NE(real, nullptr);
    ASSERT_NE(real->GetVertexData(), nullptr);
    EXPECT_EQ(real->GetStreamData(0)[0], 7) << "the real stream keeps its vertices";

    // After the next update the copy has the stream, with the real buffer's stride.
    vbo->UpdateVertexData(data);
    ASSERT_TRUE(vbo->MapVertexStream(mapped, 0));
    EXPECT_EQ(mapped.stride, 12u);
    EXPECT_EQ(mapped.vertexCount, 3u);
    mapped.buffer[0] = 42;
    vbo->UnmapVertexStream(0);
    Sync();
    EXPECT_EQ(real->GetStreamData(0)[0], 42);
    EXPECT_EQ(log.Errors().size(), 7u);
    m_Client->DeleteVBO(vbo);
    Sync();
}

// Vertex data whose count no copy takes is logged once by the client, and the real buffer is told the
// layout with no vertices; the next update fills both again.
TEST_F(GfxDisplayListThreadedTest, AVertexCountNoCopyTakesIsLoggedOnceAndReachesTheRealBufferAsNone)
{
    VBO* vbo = m_Client->CreateVBO();
    ASSERT_NE(vbo, nullptr);
    auto* threaded = static_cast<ThreadedVBO*>(vbo);
    std::vector<uint8_t> bytes;
    VertexBufferData data = ThreadedVBOTestData(bytes);
    vbo->SetVertexStreamMode(0, 2);
    TestSupport::LogCapture log;
    for (int32_t count : {-1, std::numeric_limits<int32_t>::max()})
    {
        data.vertexCount = count;
        vbo->UpdateVertexData(data);
        Sync();
        auto* real = RealRecordingVBO(threaded);
        ASSERT_NE(real, nullptr);
        EXPECT_EQ(log.Errors(), std::vector<std::string>{"Vertex data of " + std::to_string(count) +
                                                         " vertices cannot be copied: the buffer holds no vertices"});
        EXPECT_EQ(real->GetVertexCount(), 0) << count;
        EXPECT_EQ(real->m_VertexUploads.back().descriptor.vertexCount, 0) << count;
        VertexStreamData mapped;
        ASSERT_TRUE(vbo->MapVertexStream(mapped, 0)) << count;
        EXPECT_EQ(mapped.vertexCount, 0u) << count;
        vbo->UnmapVertexStream(0);

        data.vertexCount = 3;
        vbo->UpdateVertexData(data);
        Sync();
        EXPECT_EQ(real->GetVertexCount(), 3) << count;
        EXPECT_EQ(real->GetStreamData(0)[0], 7) << count;
        log.Clear();
    }
    m_Client->DeleteVBO(vbo);
    Sync();
}

// A custom-indexed draw with a count but no indices is logged and draws nothing, on either path; with
// indices it reaches the real buffer whole.
TEST(ThreadedVBOCustomIndices, ACountWithoutIndicesDrawsNothingOnEitherPath)
{
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded);
        RecordingClientWithVBO made(threaded);
        GfxDeviceClient& client = made.client;
        VBO* vbo = made.vbo;
        RecordingVBO* realVBO = made.realVBO;
        ASSERT_NE(realVBO, nullptr);
        TestSupport::LogCapture log;
        const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
        vbo->DrawCustomIndexed(ChannelAssigns(), indices, 6, 0, 0, 4, 4);
        client.FinishRendering();
        EXPECT_EQ(realVBO->GetLastDrawnIndices(), std::vector<uint16_t>(indices, indices + 6));
        vbo->DrawCustomIndexed(ChannelAssigns(), nullptr, 1000, 0, 0, 10, 10);
        client.FinishRendering();
        EXPECT_EQ(log.Errors(), std::vector<std::string>{"Cannot draw 1000 custom indices: none were given"});
        EXPECT_EQ(realVBO->GetLastDrawnIndices(), std::vector<uint16_t>(indices, indices + 6)) << "no draw";
        client.DeleteVBO(vbo);
        client.FinishRendering();
    }
}

// The client's streaming chunks reserve as the devices do: eight vertices with no maximum, and a chunk
// too large for a chunk's counts not at all (logged; its release and draw send nothing).
TEST_F(GfxDisplayListThreadedTest, StreamingChunksReserveWhatTheDevicesReserve)
{
    DynamicVBO& dynamic = m_Client->GetDynamicVBO();
    NullDynamicVBO& real = m_Real->GetNullDynamicVBO();
    TestSupport::LogCapture log;
    void* vertices = nullptr;
    void* indices = nullptr;
    const size_t before = WriterOffset();
    struct UnreservedChunk
    {
        uint32_t vertices;
        uint32_t indices;
    };
    const UnreservedChunk refused[] = {{0x7FFFFFFFu, 6}, {0xFFFFFFFFu, 0}, {4, 0xFFFFFFFFu}};
    for (const UnreservedChunk& chunk : refused)
    {
        EXPECT_FALSE(dynamic.GetChunk(0x3F, chunk.vertices, chunk.indices, kDynamicVBOTriangles, &vertices, &indices))
            << chunk.vertices;
        dynamic.ReleaseChunk(3, 3);
        dynamic.DrawChunk(ChannelAssigns());
    }
    EXPECT_EQ(WriterOffset(), before) << "nothing to send";
    EXPECT_EQ(log.Errors(),
              (std::vector<std::string>{
                  "Dynamic geometry chunk of 2147483647 vertices and 6 indices could not be reserved",
                  "Dynamic geometry chunk of 4294967295 vertices and 0 indices could not be reserved",
                  "Dynamic geometry chunk of 4 vertices and 4294967295 indices could not be reserved",
              }));

    // No maximum: eight positions (12 bytes each) to write, all of which reach the device.
    vertices = nullptr;
    ASSERT_TRUE(dynamic.GetChunk(1, 0, 0, kDynamicVBOQuadsNoIndices, &vertices, nullptr));
    ASSERT_NE(vertices, nullptr);
    std::vector<uint8_t> written(8 * 12);
    for (size_t i = 0; i < written.size(); ++i)
        written[i] = static_cast<uint8_t>(i + 1);
    std::memcpy(vertices, written.data(), written.size());
    dynamic.ReleaseChunk(8, 0);
    dynamic.DrawChunk(ChannelAssigns());
    Sync();
    EXPECT_EQ(real.GetChunkVertexCount(), 8u);
    EXPECT_EQ(std::vector<uint8_t>(real.GetChunkVertices(), real.GetChunkVertices() + written.size()), written);
    EXPECT_EQ(log.Errors().size(), 3u);
}

namespace
{
// A recording device whose buffer creation waits until the test lets it go,
// so the test sees the client while the worker has not yet made the buffer.
class HeldBufferRecordingDevice : public RecordingGfxDevice
{
public:
    VBO* CreateVBO() override
    {
        if (m_Held)
            m_Release.get_future().wait();
        return RecordingGfxDevice::CreateVBO();
    }
    std::atomic<bool> m_Held{false};
    std::promise<void> m_Release;
};
} // namespace

// The client answers the real buffer's size: none until the worker has made
// the buffer, even with the vertex data already sent.
TEST(ThreadedVBOMemory, BufferBytesAreZeroUntilTheWorkerMadeTheRealBuffer)
{
    auto* real = new HeldBufferRecordingDevice();
    GfxDeviceClient client(real, true, 65536);
    client.FinishRendering();
    real->m_Held = true;
    VBO* vbo = client.CreateVBO();
    std::vector<uint8_t> bytes;
    vbo->UpdateVertexData(ThreadedVBOTestData(bytes));
    const int beforeTheWorkerMadeIt = vbo->GetBufferMemoryBytes();
    real->m_Release.set_value();
    client.FinishRendering();
    EXPECT_EQ(beforeTheWorkerMadeIt, 0);
    const VBO* made = static_cast<ThreadedVBO*>(vbo)->GetRealBufferSlot()->load();
    ASSERT_NE(made, nullptr);
    EXPECT_GT(made->GetBufferMemoryBytes(), 0);
    EXPECT_EQ(vbo->GetBufferMemoryBytes(), made->GetBufferMemoryBytes());
    client.DeleteVBO(vbo);
    client.FinishRendering();
}

// An unmapped stream's bytes reach the real buffer only when it can take
// them: a device without a valid state drops them quietly, a real buffer
// that cannot map the stream drops them with an error.
TEST_F(GfxDisplayListThreadedTest, UnmappedStreamBytesThatTheRealBufferCannotTakeAreDropped)
{
    VBO* vbo = m_Client->CreateVBO();
    ASSERT_NE(vbo, nullptr);
    auto* threaded = static_cast<ThreadedVBO*>(vbo);
    std::vector<uint8_t> bytes;
    vbo->SetVertexStreamMode(0, 2);
    vbo->UpdateVertexData(ThreadedVBOTestData(bytes));
    m_Client->FinishRendering();
    auto* real = RealRecordingVBO(threaded);
    ASSERT_NE(real, nullptr);
    const auto upload = [&](uint8_t value) {
        VertexStreamData mapped;
        ASSERT_TRUE(vbo->MapVertexStream(mapped, 0));
        mapped.buffer[0] = value;
        vbo->UnmapVertexStream(0);
        m_Client->FinishRendering();
    };

    TestSupport::LogCapture log;
    m_Real->m_ValidState = false;
    upload(41);
    m_Real->m_ValidState = true;
    EXPECT_EQ(real->GetStreamData(0)[0], 7) << "a device without a valid state keeps its bytes";
    EXPECT_TRUE(log.Errors().empty());

    real->SetVertexStreamMode(0, 0); // static: the real buffer cannot map it
    upload(42);
    EXPECT_EQ(real->GetStreamData(0)[0], 7);
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"Failed to map vertex stream!"});

    real->SetVertexStreamMode(0, 2);
    upload(43);
    EXPECT_EQ(real->GetStreamData(0)[0], 43);
    EXPECT_EQ(log.Errors().size(), 1u);
    m_Client->DeleteVBO(vbo);
    m_Client->FinishRendering();
}

// The client's streaming buffer sends a chunk only with something to draw.
TEST_F(GfxDisplayListThreadedTest, StreamingChunksReleasedEmptySendNothingAndDrawNothing)
{
    DynamicVBO& dynamic = m_Client->GetDynamicVBO();
    EXPECT_NE(&dynamic, &m_Real->GetDynamicVBO()) << "the client's own";
    const struct
    {
        uint32_t maxIndices, vertices, indices;
        bool sent;
    } cases[] = {{6, 0, 6, false}, {6, 4, 0, false}, {0, 4, 0, true}, {6, 4, 6, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.vertices << " vertices, " << c.indices << " of " << c.maxIndices);
        void* vertices = nullptr;
        void* indices = nullptr;
        ASSERT_TRUE(dynamic.GetChunk(1, 4, c.maxIndices, kDynamicVBOTriangles, &vertices, &indices));
        ASSERT_NE(vertices, nullptr);
        std::memset(vertices, 0, 4 * 12);
        if (indices != nullptr)
            std::memset(indices, 0, 2 * c.maxIndices);
        const size_t before = WriterOffset();
        dynamic.ReleaseChunk(c.vertices, c.indices);
        const size_t released = WriterOffset();
        EXPECT_EQ(released != before, c.sent);
        dynamic.DrawChunk(ChannelAssigns());
        EXPECT_EQ(WriterOffset() != released, c.sent) << "drawn only when sent";
    }
    m_Client->FinishRendering();
}

// A chunk released with more vertices or indices than it was asked for sends only what it reserved,
// with one error as the devices give; the indices of a topology that draws none are not counted.
TEST_F(GfxDisplayListThreadedTest, AStreamingChunkReleasedWithMoreThanItReservedIsLoggedAndSendsWhatItHas)
{
    DynamicVBO& dynamic = m_Client->GetDynamicVBO();
    NullDynamicVBO& real = m_Real->GetNullDynamicVBO();
    const struct
    {
        int topology;
        uint32_t vertices, indices, sentVertices, sentIndices;
        const char* error; // null: none
    } cases[] = {
        {kDynamicVBOTriangles, 4, 6, 4, 6, nullptr},
        {kDynamicVBOTriangles, 9, 6, 4, 6,
         "Dynamic geometry chunk released with 9 vertices and 6 indices, more than the 4 and 6 it was asked for"},
        {kDynamicVBOTriangles, 4, 7, 4, 6,
         "Dynamic geometry chunk released with 4 vertices and 7 indices, more than the 4 and 6 it was asked for"},
        {kDynamicVBOQuadsNoIndices, 8, 0, 4, 0,
         "Dynamic geometry chunk released with 8 vertices and 0 indices, more than the 4 and 0 it was asked for"},
        {kDynamicVBOQuadsNoIndices, 4, 9, 4, 0, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.vertices << " vertices, " << c.indices << " indices");
        TestSupport::LogCapture log;
        const bool indexed = c.topology != kDynamicVBOQuadsNoIndices;
        void* vertices = nullptr;
        void* indices = nullptr;
        ASSERT_TRUE(dynamic.GetChunk(1, 4, indexed ? 6 : 0, c.topology, &vertices, indexed ? &indices : nullptr));
        ASSERT_NE(vertices, nullptr);
        std::memset(vertices, 0, 4 * 12);
        if (indices != nullptr)
            std::memset(indices, 0, 2 * 6);
        dynamic.ReleaseChunk(c.vertices, c.indices);
        dynamic.DrawChunk(ChannelAssigns());
        Sync();
        EXPECT_EQ(real.GetChunkVertexCount(), c.sentVertices);
        EXPECT_EQ(real.GetChunkIndexCount(), c.sentIndices);
        if (c.error == nullptr)
        {
            EXPECT_TRUE(log.Errors().empty());
        }
        else
        {
            EXPECT_EQ(log.Errors(), std::vector<std::string>{c.error});
        }
    }
}

// A texture-binding patch travels as its binding part (A8 24) and its
// matrix (A4 64), each only when its bit is set.
TEST(GfxDisplayListPatches, ATextureBindingPatchWritesThePartsItsBitsName)
{
    SetShaderPropertyAccess(&kDisplayListAccess);
    const struct
    {
        uint32_t flags;
        uint32_t end; // after a leading word at offset 0
    } cases[] = {{0, 4}, {1, 32}, {2, 68}, {3, 96}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.flags);
        DisplayListPatchTables tables;
        tables.texEnvs.push_back({701, 702, 0, c.flags});
        const std::vector<uint8_t> bytes(sizeof(TextureBindingRecord), 0);
        DisplayListData data;
        data.Assign(bytes.data(), bytes.size(), tables);
        CommandStreamBuffer stream;
        stream.CreateOwned(CommandStreamBuffer::kModeGrowable, 0);
        GfxCommandWriter writer(stream, true);
        writer.WriteValue<uint32_t>(kGfxCmd_DisplayList_Call);
        data.WritePatchValues(writer);
        EXPECT_EQ(stream.UsedSize(), c.end);
    }
    SetShaderPropertyAccess(nullptr);
}
