#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/GfxDevice/TestSupport/FakeSkinning.h"
#include "Runtime/GfxDevice/TestSupport/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/ThreadedVBO.h"

namespace
{
struct PNVertex
{
    float p[3];
    float n[3];
};

// A mesh of n vertices on one bone each, alternating between two bones.
struct SkinnedMesh
{
    std::vector<PNVertex> vertices;
    std::vector<int32_t> bones;
    Matrix4x4f poses[2];

    explicit SkinnedMesh(int n)
    {
        for (int v = 0; v < n; ++v)
        {
            vertices.push_back({{float(v), 0.0F, 0.0F}, {0.0F, 1.0F, 0.0F}});
            bones.push_back(v % 2);
        }
        poses[0].MakeTranslation(Vector3f(0.0F, 10.0F, 0.0F));
        poses[1].MakeScale(Vector3f(2.0F, 2.0F, 2.0F));
    }
    SkinMeshRecord Record() const
    {
        SkinMeshInfo info = {};
        info.bones = poses;
        info.inVertices = vertices.data();
        info.influences = bones.data();
        info.vertexCount = static_cast<int>(vertices.size());
        info.bonesPerVertex = 1;
        info.hasNormals = true;
        return FakeSkinning::MakeRecord(info, sizeof(PNVertex));
    }
    // The reference result, computed without the device.
    PNVertex Expected(int v) const
    {
        const PNVertex& in = vertices[v];
        if (v % 2 == 0)
            return {{in.p[0], in.p[1] + 10.0F, in.p[2]}, {in.n[0], in.n[1], in.n[2]}};
        return {{in.p[0] * 2.0F, in.p[1] * 2.0F, in.p[2] * 2.0F}, {in.n[0] * 2.0F, in.n[1] * 2.0F, in.n[2] * 2.0F}};
    }
};

// A destination VBO with a stream 0 that may be mapped for writing.
VBO* MakeDestination(GfxDevice& device, int vertexCount)
{
    VBO* vbo = device.CreateVBO();
    vbo->SetVertexStreamMode(0, 1);
    VertexBufferData data;
    data.channels[kShaderChannelVertex] = {0, 0, 0, 3};
    data.channels[kShaderChannelNormal] = {0, 12, 0, 3};
    data.streams[0].channelMask = 3;
    data.streams[0].stride = sizeof(PNVertex);
    data.vertexCount = vertexCount;
    data.bufferSize = vertexCount * static_cast<int>(sizeof(PNVertex));
    vbo->UpdateVertexData(data);
    return vbo;
}

// Jobs taken by worker threads wait until the test opens the gate, so they
// read their records only after every skin has been queued.
std::atomic<bool> s_GateOpen{true};
std::thread::id s_TestThread;

void* GatedSkinJob(void* record)
{
    if (std::this_thread::get_id() != s_TestThread)
    {
        for (int i = 0; i < 20000 && !s_GateOpen.load(); ++i)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return FakeSkinning::Job(record);
}

class CpuSkinningTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FakeSkinning::Install();
        StartJobScheduler();
    }
    void TearDown() override
    {
        StopJobScheduler();
        SetCpuSkinningFunctions(nullptr, nullptr);
    }
};
} // namespace

TEST_F(CpuSkinningTest, SkinsOnTheWorkersIntoMappedBuffers)
{
    ScopedRecordingGfxDevice device;
    const int kMeshes = 12;
    SkinnedMesh mesh(257);
    std::vector<VBO*> destinations;
    device->BeginSkinning(kMeshes);
    for (int i = 0; i < kMeshes; ++i)
    {
        destinations.push_back(MakeDestination(*device, 257));
        EXPECT_TRUE(device->SkinMesh(mesh.Record(), destinations.back()));
        EXPECT_TRUE(destinations.back()->IsVertexStreamMapped(0));
    }
    device->EndSkinning();
    EXPECT_EQ(FakeSkinning::Released().load(), kMeshes);
    for (VBO* vbo : destinations)
    {
        EXPECT_FALSE(vbo->IsVertexStreamMapped(0));
        const PNVertex* out = reinterpret_cast<const PNVertex*>(static_cast<NullVBO*>(vbo)->GetVertexData());
        for (int v = 0; v < 257; ++v)
        {
            const PNVertex expected = mesh.Expected(v);
            ASSERT_FLOAT_EQ(out[v].p[0], expected.p[0]) << "vertex " << v;
            ASSERT_FLOAT_EQ(out[v].p[1], expected.p[1]) << "vertex " << v;
            ASSERT_FLOAT_EQ(out[v].n[1], expected.n[1]) << "vertex " << v;
        }
        device->DeleteVBO(vbo);
    }
}

TEST_F(CpuSkinningTest, MoreSkinsThanAnnouncedKeepQueuedRecordsInPlace)
{
    // Records that running jobs read must not move when the queue grows past
    // the announced count (the sanitizer build catches a moved record).
    SetCpuSkinningFunctions(GatedSkinJob, FakeSkinning::Release);
    s_TestThread = std::this_thread::get_id();
    s_GateOpen = false;
    ScopedRecordingGfxDevice device;
    const int kAnnounced = 2, kMeshes = 40;
    SkinnedMesh mesh(2000);
    std::vector<VBO*> destinations;
    TestSupport::LogCapture log;
    device->BeginSkinning(kAnnounced);
    for (int i = 0; i < kMeshes; ++i)
    {
        destinations.push_back(MakeDestination(*device, 2000));
        EXPECT_TRUE(device->SkinMesh(mesh.Record(), destinations.back()));
    }
    s_GateOpen = true;
    device->EndSkinning();
    EXPECT_EQ(FakeSkinning::Released().load(), kMeshes);
    EXPECT_EQ(log.Errors().size(), 0u);
    for (VBO* vbo : destinations)
    {
        const PNVertex* out = reinterpret_cast<const PNVertex*>(static_cast<NullVBO*>(vbo)->GetVertexData());
        EXPECT_FLOAT_EQ(out[1999].p[0], mesh.Expected(1999).p[0]);
        EXPECT_FLOAT_EQ(out[1998].p[1], 10.0F);
        device->DeleteVBO(vbo);
    }
}

// A skin job that logs after its skin (as the deforming job reports a
// scratch block it could not get), the first time it runs on the main thread.
std::atomic<bool> s_SkinLogged{false};
std::atomic<int> s_SkinsDone{0};

void* LoggingSkinJob(void* record)
{
    FakeSkinning::Job(record);
    s_SkinsDone.fetch_add(1);
    if (CurrentThreadIsMainThread() && !s_SkinLogged.exchange(true))
        ErrorString("Skin scratch lost");
    return nullptr;
}

// Any logged error is a point where a game's script handler runs, and it may
// destroy a mesh or renderer that skins still use: for a skin this thread
// runs (every one without workers, those past the announced count with
// them), the handler waits until the skinning has ended.
TEST_F(CpuSkinningTest, AScriptLogHandlerOfAMessageFromASkinRunsAfterTheSkinning)
{
    struct Case
    {
        const char* name;
        int workers;
        int announced;
    };
    const Case cases[] = {{"no workers", 0, 3}, {"past the announced count", 2, 1}};
    const int kMeshes = 3;
    // A script handler runs on the main thread only.
    RecordMainThread();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StopJobScheduler();
        StartJobSchedulerWithWorkers(c.workers);
        SetCpuSkinningFunctions(LoggingSkinJob, FakeSkinning::Release);
        FakeSkinning::Released() = 0;
        s_SkinsDone = 0;
        s_SkinLogged = false;
        ScopedRecordingGfxDevice device;
        SkinnedMesh mesh(64);
        std::vector<VBO*> destinations;
        int releasedWhenHandled = -1;
        {
            TestSupport::LogCapture log;
            TestSupport::LogReaction reaction(kLogKindError, "Skin scratch lost",
                                              [&] { releasedWhenHandled = FakeSkinning::Released().load(); });
            device->BeginSkinning(c.announced);
            for (int i = 0; i < kMeshes; ++i)
            {
                destinations.push_back(MakeDestination(*device, 64));
                EXPECT_TRUE(device->SkinMesh(mesh.Record(), destinations.back()));
            }
            device->EndSkinning();
            EXPECT_TRUE(reaction.Ran());
            EXPECT_EQ(log.Errors().size(), 1u);
        }
        EXPECT_EQ(releasedWhenHandled, kMeshes) << "the handler ran while skins were still queued or running";
        EXPECT_EQ(s_SkinsDone.load(), kMeshes);
        for (VBO* vbo : destinations)
            device->DeleteVBO(vbo);
    }
}

TEST_F(CpuSkinningTest, UnmappableDestinationFreesTheSkin)
{
    ScopedRecordingGfxDevice device;
    SkinnedMesh mesh(4);
    VBO* vbo = device->CreateVBO(); // static stream 0: cannot be mapped
    device->BeginSkinning(1);
    EXPECT_FALSE(device->SkinMesh(mesh.Record(), vbo));
    EXPECT_EQ(FakeSkinning::Released().load(), 1);
    device->EndSkinning();
    EXPECT_EQ(FakeSkinning::Released().load(), 1);
    device->DeleteVBO(vbo);
}

// Through a threaded client the skins travel to the render worker, which maps
// the real destinations and skins on its own job group; records queued past
// the announced count stay in place under the running jobs, and an
// unmappable destination gets no job but its source copy is still released.
TEST_F(CpuSkinningTest, ThroughAThreadedClientTheWorkerSkinsIntoTheRealBuffers)
{
    SetCpuSkinningFunctions(GatedSkinJob, FakeSkinning::Release);
    s_TestThread = std::this_thread::get_id();
    s_GateOpen = false;
    GfxDeviceClient client(new RecordingGfxDevice(), true, 0);
    const int kAnnounced = 2, kMeshes = 24;
    SkinnedMesh mesh(1000);
    std::vector<VBO*> destinations;
    TestSupport::LogCapture log;
    client.BeginSkinning(kAnnounced);
    for (int i = 0; i < kMeshes; ++i)
    {
        destinations.push_back(MakeDestination(client, 1000));
        EXPECT_TRUE(client.SkinMesh(mesh.Record(), destinations.back()));
    }
    VBO* unmappable = client.CreateVBO();
    EXPECT_TRUE(client.SkinMesh(mesh.Record(), unmappable)) << "the worker finds out";
    s_GateOpen = true;
    client.EndSkinning();
    client.FinishRendering();
    EXPECT_EQ(FakeSkinning::Released().load(), kMeshes + 1);
    EXPECT_EQ(log.Errors().size(), 0u);
    for (VBO* vbo : destinations)
    {
        VBO* real = static_cast<ThreadedVBO*>(vbo)->GetRealBufferSlot()->load();
        ASSERT_NE(real, nullptr);
        EXPECT_FALSE(real->IsVertexStreamMapped(0));
        const PNVertex* out = reinterpret_cast<const PNVertex*>(static_cast<NullVBO*>(real)->GetVertexData());
        EXPECT_FLOAT_EQ(out[999].p[0], mesh.Expected(999).p[0]);
        EXPECT_FLOAT_EQ(out[998].p[1], 10.0F);
        client.DeleteVBO(vbo);
    }
    client.DeleteVBO(unmappable);
    client.FinishRendering();
}

namespace
{
// A GPU skinning state of the test device: what the device calls gave it.
class GpuSkinningRecordState : public GPUSkinningInfo
{
public:
    void UpdateSourceData(const void*, const void*, bool) override {}
    void UpdateSourceBones(int, const Matrix4x4f*) override {}
    void SkinMesh(bool) override {}
};

// Records the GPU skinning calls with their thread.
class GpuSkinningRecordDevice : public RecordingGfxDevice
{
public:
    GPUSkinningInfo* CreateGPUSkinningInfo() override { return new GpuSkinningRecordState(); }
    void DeleteGPUSkinningInfo(GPUSkinningInfo* info) override
    {
        m_Calls.push_back("Delete");
        delete info;
    }
    void SkinOnGPU(GPUSkinningInfo* info, bool last) override
    {
        m_Calls.push_back(std::string("Skin ") + (last ? "last" : "more"));
        m_SkinnedInto = info->GetDestVBO();
        m_SkinThread = std::this_thread::get_id();
    }
    void UpdateSkinSourceData(GPUSkinningInfo*, const void* vertices, const void* influences, bool dirty) override
    {
        m_Calls.push_back(std::string("Source ") + (dirty ? "dirty" : "clean"));
        m_Source = {vertices, influences};
    }
    void UpdateSkinBonePoses(GPUSkinningInfo*, int count, const Matrix4x4f* poses) override
    {
        m_Calls.push_back("Bones " + std::to_string(count));
        m_FirstBone = count > 0 ? poses[count - 1].m_Data[12] : 0.0F;
    }
    VBO* m_SkinnedInto = nullptr;
    std::thread::id m_SkinThread;
    std::pair<const void*, const void*> m_Source;
    float m_FirstBone = 0.0F;
};
} // namespace

// GPU skinning through a threaded client: the client's state stands for the
// real one, the worker skins into the real buffer of the client's
// destination, the bone matrices travel in the stream.
TEST(GpuSkinningThroughClient, CommandsReachTheRealStateOnTheRenderThread)
{
    auto* real = new GpuSkinningRecordDevice();
    GfxDeviceClient client(real, true, 65536);
    GPUSkinningInfo* info = client.CreateGPUSkinningInfo();
    ASSERT_NE(info, nullptr);
    info->SetVertexCount(12);
    EXPECT_EQ(info->GetVertexCount(), 12) << "forwarded to the real state";
    VBO* destination = MakeDestination(client, 4);
    info->SetDestVBO(destination);
    EXPECT_EQ(info->GetDestVBO(), destination);
    const int vertices[3] = {1, 2, 3};
    const int influences[3] = {0, 0, 0};
    client.UpdateSkinSourceData(info, vertices, influences, true);
    EXPECT_EQ(real->m_Source.first, vertices) << "taken before the call returned";
    std::vector<Matrix4x4f> poses(3);
    poses[2].MakeTranslation(Vector3f(7.0F, 0.0F, 0.0F));
    client.UpdateSkinBonePoses(info, 3, poses.data());
    poses[2].MakeTranslation(Vector3f(1.0F, 0.0F, 0.0F)); // the stream holds a copy
    client.SkinOnGPU(info, true);
    client.DeleteGPUSkinningInfo(info);
    client.FinishRendering();
    EXPECT_EQ(real->m_Calls, (std::vector<std::string>{"Source dirty", "Bones 3", "Skin last", "Delete"}));
    EXPECT_FLOAT_EQ(real->m_FirstBone, 7.0F);
    EXPECT_EQ(real->m_SkinnedInto, static_cast<ThreadedVBO*>(destination)->GetRealBufferSlot()->load());
    EXPECT_NE(real->m_SkinnedInto, nullptr);
    EXPECT_NE(real->m_SkinThread, std::this_thread::get_id());
    client.DeleteVBO(destination);
}
