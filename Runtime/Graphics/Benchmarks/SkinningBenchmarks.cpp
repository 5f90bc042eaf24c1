// The CPU deformation of a skinned mesh against copying its output, against
// a plain scalar matrix loop doing the same work, and the deformation of many
// renderers as one job group on one thread and on four.
// Targets: DeformSkinnedMesh of 10,000 vertices (4 bones, normals and
// tangents) / memcpy of the output <= 6; / plain scalar loop <= 0.7;
// one thread / four threads >= 2.5.
#include <benchmark/benchmark.h>
#include <cstring>
#include <random>
#include <vector>
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Math.h"
#include "Runtime/GfxDevice/SkinMeshRecord.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshDeform.h"

namespace
{
constexpr int kVertices = 10000;
constexpr int kSkeletonBones = 32;
constexpr int kFloatsPerVertex = 10; // position, normal, tangent

struct Influence4
{
    float weight[4];
    int32_t bone[4];
};

struct SkinnedStream
{
    std::vector<float> source;
    std::vector<Influence4> influences;
    std::vector<Matrix4x4f> bones;
    std::vector<float> output;

    explicit SkinnedStream(uint32_t seed)
        : source(size_t(kVertices) * kFloatsPerVertex), influences(kVertices), bones(kSkeletonBones),
          output(source.size())
    {
        std::mt19937 engine(seed);
        std::uniform_real_distribution<float> value(-2.0F, 2.0F);
        for (float& f : source)
            f = value(engine);
        for (Matrix4x4f& m : bones)
        {
            for (float& f : m.m_Data)
                f = value(engine);
        }
        for (Influence4& in : influences)
        {
            for (int k = 0; k < 4; ++k)
            {
                in.weight[k] = 0.25F;
                in.bone[k] = int32_t(engine() % kSkeletonBones);
            }
        }
    }

    SkinJob Job() const
    {
        SkinJob job = {};
        job.bonesPerVertex = 4;
        job.boneCount = kSkeletonBones;
        job.influences = influences.data();
        job.sourceVertices = source.data();
        job.inputStride = job.outputStride = kFloatsPerVertex * 4;
        job.normalOffset = 12;
        job.tangentOffset = 24;
        job.hasNormals = job.hasTangents = true;
        job.vertexCount = kVertices;
        AllocateSkinJobBuffer(job);
        std::memcpy(static_cast<void*>(job.skinMatrices), bones.data(), sizeof(Matrix4x4f) * kSkeletonBones);
        return job;
    }
};

void BM_DeformSkinnedMesh(benchmark::State& state)
{
    SkinnedStream stream(1);
    SkinJob job = stream.Job();
    for (auto _ : state)
    {
        DeformSkinnedMesh(job, stream.output.data());
        benchmark::DoNotOptimize(stream.output.data());
        benchmark::ClobberMemory();
    }
    FreeSkinJobBuffer(job);
}
BENCHMARK(BM_DeformSkinnedMesh);

void BM_SkinOutputMemcpy(benchmark::State& state)
{
    SkinnedStream stream(1);
    for (auto _ : state)
    {
        std::memcpy(stream.output.data(), stream.source.data(), stream.source.size() * sizeof(float));
        benchmark::DoNotOptimize(stream.output.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SkinOutputMemcpy);

// Per vertex: the weighted sum of four matrices, then position, normal and
// tangent through it, element by element.
void BM_PlainScalarSkinLoop(benchmark::State& state)
{
    SkinnedStream stream(1);
    for (auto _ : state)
    {
        const float* in = stream.source.data();
        float* out = stream.output.data();
        for (int v = 0; v < kVertices; ++v, in += kFloatsPerVertex, out += kFloatsPerVertex)
        {
            const Influence4& influence = stream.influences[size_t(v)];
            Matrix4x4f m;
            for (int e = 0; e < 16; ++e)
            {
                float sum = 0.0F;
                for (int k = 0; k < 4; ++k)
                    sum += stream.bones[size_t(influence.bone[k])].m_Data[e] * influence.weight[k];
                m.m_Data[e] = sum;
            }
            for (int i = 0; i < 3; ++i)
            {
                out[i] = m.Get(i, 0) * in[0] + m.Get(i, 1) * in[1] + m.Get(i, 2) * in[2] + m.Get(i, 3);
                out[3 + i] = m.Get(i, 0) * in[3] + m.Get(i, 1) * in[4] + m.Get(i, 2) * in[5];
                out[6 + i] = m.Get(i, 0) * in[6] + m.Get(i, 1) * in[7] + m.Get(i, 2) * in[8];
            }
            out[9] = in[9];
        }
        benchmark::DoNotOptimize(stream.output.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainScalarSkinLoop);

// A frame's worth of visible skinned renderers deformed as one job group.
// Workers 0 runs every job on the queuing thread; with 3 workers the queuing
// thread helps, so four threads skin.
constexpr int kRenderers = 48;

void FramePass(benchmark::State& state, int workers)
{
    std::vector<SkinnedStream> streams;
    streams.reserve(kRenderers);
    for (int r = 0; r < kRenderers; ++r)
        streams.emplace_back(uint32_t(r + 10));
    std::vector<SkinMeshRecord> records(kRenderers);
    for (int r = 0; r < kRenderers; ++r)
    {
        std::memset(&records[size_t(r)], 0, sizeof(SkinMeshRecord));
        SkinJobOf(records[size_t(r)]) = streams[size_t(r)].Job();
        records[size_t(r)].outVertices = streams[size_t(r)].output.data();
    }
    JobScheduler scheduler(workers, JobScheduler::kDefaultGroupCount, -1);
    for (auto _ : state)
    {
        const int group = scheduler.ReserveGroup(kRenderers);
        for (SkinMeshRecord& record : records)
            scheduler.QueueJob(group, DeformSkinMeshRecord, &record, nullptr);
        scheduler.CompleteGroup(group);
        benchmark::ClobberMemory();
    }
    for (SkinMeshRecord& record : records)
        ReleaseSkinMeshRecord(record);
}

void BM_FrameSkinningPassOneThread(benchmark::State& state)
{
    FramePass(state, 0);
}
BENCHMARK(BM_FrameSkinningPassOneThread)->UseRealTime();

void BM_FrameSkinningPassFourThreads(benchmark::State& state)
{
    FramePass(state, 3);
}
BENCHMARK(BM_FrameSkinningPassFourThreads)->UseRealTime();
} // namespace
