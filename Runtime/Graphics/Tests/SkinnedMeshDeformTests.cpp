/*
 * Checks the CPU deformation of skinned meshes and blend shapes against results worked out
 * independently. SkinFixture makes repeatable random vertices, bones and influences; a test takes
 * a SkinJob from it, runs the deformation and compares the output with Reference() through
 * ExpectNear. The job points into the fixture's own vectors, so the fixture has to outlive it,
 * while the job's buffer is allocated separately and has to be released. The blend shape tests
 * share TwoFrameChannel and use small numbers worked out by hand. The wide kernel switch, the CPU
 * skinning functions and the job scheduler are global state, which the tests that change it set
 * back.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Math.h"
#include "Runtime/GfxDevice/SkinMeshRecord.h"
#include "Runtime/GfxDevice/TestSupport/RecordingGfxDevice.h"
#include "Runtime/Graphics/Mesh/BlendShapeData.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshDeform.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshWideKernels.h"

namespace
{
// Size of the matrix palette; the random influences draw their indices from 0 to 5.
const int kBoneCount = 6;

// A stream of random vertices with the asked channels at the asked offsets,
// random bone matrices and influences, and a reference deformation computed
// here in double precision from the definition of skinning.
struct SkinFixture
{
    // In bytes, like the offsets. It has to be a multiple of 4, because Reference() addresses the
    // stream as whole floats.
    int stride;
    int normalOffset;
    int tangentOffset;
    bool normals;
    bool tangents;
    int bonesPerVertex;
    int vertexCount;
    std::vector<uint8_t> source;
    std::vector<Matrix4x4f> bones;
    // One index per vertex without a weight, filled only when bonesPerVertex is 1;
    // packedInfluences stays empty then.
    std::vector<int32_t> oneBone;
    std::vector<float> packedInfluences; // 2 or 4 weights then as many indices (as int32 bits)

    SkinFixture(int bonesPerVertex_, bool normals_, bool tangents_, int stride_, int normalOffset_, int tangentOffset_, int count,
                uint32_t seed)
        : stride(stride_), normalOffset(normalOffset_), tangentOffset(tangentOffset_), normals(normals_), tangents(tangents_),
          bonesPerVertex(bonesPerVertex_), vertexCount(count)
    {
        // All values come from this one engine in a fixed order, so the same arguments give the
        // same fixture again, and adding a draw changes every value after it.
        std::mt19937 engine(seed);
        std::uniform_real_distribution<float> value(-3.0F, 3.0F);
        source.resize(static_cast<size_t>(stride) * count);
        // The whole stream is filled with floats, including bytes between the channels, so a
        // channel that should only be copied has recognisable content too.
        for (size_t i = 0; i + 4 <= source.size(); i += 4)
        {
            const float f = value(engine);
            std::memcpy(&source[i], &f, 4);
        }
        bones.resize(kBoneCount);
        for (Matrix4x4f& m : bones)
        {
            for (int e = 0; e < 16; ++e)
                m.m_Data[e] = value(engine);
            // Elements 3, 7, 11 and 15 are the bottom row of a column-major matrix. Setting them
            // to 0, 0, 0, 1 keeps the matrix affine, so three output components are enough and no
            // divide by w is needed.
            m.m_Data[3] = m.m_Data[7] = m.m_Data[11] = 0.0F;
            m.m_Data[15] = 1.0F;
        }
        std::uniform_int_distribution<int> bone(0, kBoneCount - 1);
        std::uniform_real_distribution<float> weight(0.0F, 1.0F);
        for (int v = 0; v < count; ++v)
        {
            if (bonesPerVertex == 1)
            {
                oneBone.push_back(bone(engine));
                continue;
            }
            float weights[4];
            int32_t indices[4];
            float sum = 0.0F;
            for (int b = 0; b < bonesPerVertex; ++b)
            {
                weights[b] = weight(engine);
                sum += weights[b];
                indices[b] = bone(engine);
            }
            // Weights are scaled to add up to 1: 0.2 and 0.6 become 0.25 and 0.75. Without this
            // the blended matrix would also scale the vertex and its translation.
            for (int b = 0; b < bonesPerVertex; ++b)
                packedInfluences.push_back(weights[b] / sum);
            for (int b = 0; b < bonesPerVertex; ++b)
            {
                // The index goes into the float array as raw bits, not as a converted value, so
                // readers must copy the bits back into an int32. A two-bone record is weight,
                // weight, index, index: 16 bytes.
                float bits;
                std::memcpy(&bits, &indices[b], 4);
                packedInfluences.push_back(bits);
            }
        }
    }

    const void* Influences() const
    {
        return bonesPerVertex == 1 ? static_cast<const void*>(oneBone.data()) : static_cast<const void*>(packedInfluences.data());
    }

    // Each call allocates a new buffer that the caller has to release. Vertices and influences are
    // not copied here; the job only points to them.
    SkinJob Job() const
    {
        SkinJob job = {};
        job.bonesPerVertex = bonesPerVertex;
        job.boneCount = kBoneCount;
        job.influences = Influences();
        job.sourceVertices = source.data();
        job.inputStride = job.outputStride = stride;
        job.normalOffset = normalOffset;
        job.tangentOffset = tangentOffset;
        job.hasNormals = normals;
        job.hasTangents = tangents;
        job.vertexCount = vertexCount;
        // Comes after the counts are set and before the matrices are copied: skinMatrices is null
        // from the zeroed job until this call provides the storage.
        AllocateSkinJobBuffer(job);
        std::memcpy(static_cast<void*>(job.skinMatrices), bones.data(), sizeof(Matrix4x4f) * kBoneCount);
        return job;
    }

    float Read(int vertex, int offset) const
    {
        float f;
        std::memcpy(&f, &source[static_cast<size_t>(vertex) * stride + offset], 4);
        return f;
    }

    // Blends the matrices first and leaves the caller to transform once, summing in double so that
    // the reference adds little rounding error of its own.
    void SkinMatrix(int v, double m[16]) const
    {
        for (int e = 0; e < 16; ++e)
            m[e] = 0.0;
        if (bonesPerVertex == 1)
        {
            for (int e = 0; e < 16; ++e)
                m[e] = bones[oneBone[v]].m_Data[e];
            return;
        }
        // A record holds bonesPerVertex weights and as many indices. With four bones, vertex 3
        // starts at float 24: weights in 24 to 27, indices in 28 to 31.
        const float* record = &packedInfluences[static_cast<size_t>(v) * bonesPerVertex * 2];
        for (int b = 0; b < bonesPerVertex; ++b)
        {
            int32_t index;
            std::memcpy(&index, &record[bonesPerVertex + b], 4);
            for (int e = 0; e < 16; ++e)
                m[e] += double(bones[index].m_Data[e]) * record[b];
        }
    }

    // Every float of the reference output: skinned channels from the
    // definition, the rest copied.
    std::vector<float> Reference() const
    {
        std::vector<float> out(source.size() / 4);
        std::memcpy(out.data(), source.data(), source.size());
        const bool skinNormals = normals;
        // Tangents are skinned only together with normals. A stream with tangents but no normals
        // is expected to keep its tangents as they were in the source.
        const bool skinTangents = normals && tangents;
        for (int v = 0; v < vertexCount; ++v)
        {
            double m[16];
            SkinMatrix(v, m);
            const size_t base = static_cast<size_t>(v) * stride / 4;
            // Reads from the source and writes three floats to the output, so a tangent's fourth
            // float keeps its copied value. Only points take the translation in elements 12 to 14;
            // normals and tangents are not normalised afterwards.
            auto transform = [&](int offset, bool point) {
                const double x = Read(v, offset), y = Read(v, offset + 4), z = Read(v, offset + 8);
                for (int i = 0; i < 3; ++i)
                    out[base + offset / 4 + i] = float(m[i] * x + m[4 + i] * y + m[8 + i] * z + (point ? m[12 + i] : 0.0));
            };
            transform(0, true);
            if (skinNormals)
                transform(normalOffset, false);
            if (skinTangents)
                transform(tangentOffset, false);
        }
        return out;
    }
};

// The tolerance grows with the expected value: 0.0001 near zero, 0.001 at 9. A failed ASSERT_NEAR
// leaves only this helper, so the calling test goes on to its cleanup.
void ExpectNear(const std::vector<float>& expected, const uint8_t* actual, const char* what)
{
    for (size_t i = 0; i < expected.size(); ++i)
    {
        float a;
        std::memcpy(&a, actual + i * 4, 4);
        ASSERT_NEAR(a, expected[i], 1e-4F * (1.0F + std::fabs(expected[i]))) << what << ", float " << i;
    }
}

// Offsets and stride are in bytes. The offset of a channel that is not in the stream is 0 and the
// reference does not read it.
struct SkinStreamLayoutCase
{
    const char* name;
    bool normals, tangents;
    int stride, normalOffset, tangentOffset;
};

// Packed streams take the vector kernels; the others the portable loop.
const SkinStreamLayoutCase kLayouts[] = {
    {"position", false, false, 12, 0, 0},
    {"position and normal", true, false, 24, 12, 0},
    {"position, normal and tangent", true, true, 40, 12, 24},
    {"tangent without normal (position only)", false, true, 28, 0, 12},
    {"normal and tangent with a colour between", true, true, 44, 12, 28},
};

// With the wide kernels (where the processor has them) and without.
TEST(DeformSkinnedMesh, OneTwoAndFourBonesMatchTheReferenceInEveryLayout)
{
    for (bool wide : {true, false})
    for (int bonesPerVertex : {1, 2, 4})
    {
        for (const SkinStreamLayoutCase& layout : kLayouts)
        {
            SCOPED_TRACE(testing::Message() << bonesPerVertex << " bones, " << layout.name << (wide ? ", wide" : ""));
            const bool wasWide = EnableWideSkinningKernels(wide);
            // 37 is a multiple of neither 4 nor 8, so a kernel that takes vertices in such groups
            // has a remainder to handle. The seed does not depend on the wide flag, so both
            // settings deform identical data.
            const SkinFixture fixture(bonesPerVertex, layout.normals, layout.tangents, layout.stride, layout.normalOffset,
                                      layout.tangentOffset, 37, 7u + bonesPerVertex);
            SkinJob job = fixture.Job();
            // Four bytes of 0xCD read as a float of about -430 million, far from any expected
            // value, so a float that was never written fails the comparison, copied channels
            // included.
            std::vector<uint8_t> output(fixture.source.size(), 0xCD);
            DeformSkinnedMesh(job, output.data());
            // Set back before anything is checked, so a mismatch cannot leave the changed setting
            // to later tests.
            EnableWideSkinningKernels(wasWide);
            ExpectNear(fixture.Reference(), output.data(), layout.name);
            FreeSkinJobBuffer(job);
        }
    }
}

TEST(DeformSkinnedMesh, WithoutBonesOrShapesTheSourceIsCopied)
{
    const SkinFixture fixture(4, true, true, 40, 12, 24, 9, 3);
    SkinJob job = fixture.Job();
    // Job() has already allocated for six bones; only the count is cleared. With no active blend
    // shapes either, the output must equal the source byte for byte, not just within a tolerance.
    job.boneCount = 0;
    std::vector<uint8_t> output(fixture.source.size(), 0);
    DeformSkinnedMesh(job, output.data());
    EXPECT_EQ(output, fixture.source);
    FreeSkinJobBuffer(job);
}

// Two records for one source: skinned on the device's job group with workers,
// and again with no scheduler (every job on this thread); the bytes agree.
TEST(DeformSkinnedMesh, TheJobGroupWritesTheSameBytesAsOneThread)
{
    std::vector<SkinFixture> meshes;
    // Bone counts cycle through 1, 2 and 4, and vertex counts run from 1000 to 1119, so the group
    // holds jobs of different kinds and lengths.
    for (int i = 0; i < 8; ++i)
        meshes.emplace_back(i % 3 == 0 ? 1 : (i % 3 == 1 ? 2 : 4), true, true, 40, 12, 24, 1000 + i * 17, 100u + i);
    auto runPass = [&](std::vector<std::vector<uint8_t>>& outputs) {
        ScopedRecordingGfxDevice device;
        SetCpuSkinningFunctions(DeformSkinMeshRecord, ReleaseSkinMeshRecord);
        // All outputs exist before the first record is submitted, because records keep raw
        // pointers into them until EndSkinning.
        outputs.assign(meshes.size(), {});
        device->BeginSkinning(static_cast<int>(meshes.size()));
        for (size_t i = 0; i < meshes.size(); ++i)
        {
            outputs[i].assign(meshes[i].source.size(), 0);
            SkinMeshRecord record;
            std::memset(&record, 0, sizeof(record));
            SkinJobOf(record) = meshes[i].Job();
            record.outVertices = outputs[i].data();
            ASSERT_TRUE(device->SkinMesh(record, nullptr));
        }
        device->EndSkinning();
        SetCpuSkinningFunctions(nullptr, nullptr);
    };
    std::vector<std::vector<uint8_t>> alone, grouped;
    runPass(alone);
    StartJobScheduler();
    // Without a scheduler the second pass would also run on this thread and the comparison would
    // prove nothing.
    ASSERT_NE(AccessJobScheduler(), nullptr);
    runPass(grouped);
    StopJobScheduler();
    for (size_t i = 0; i < meshes.size(); ++i)
    {
        // Exact equality is right here, since only the threads differ between the passes. The
        // reference check that follows catches an error common to both.
        EXPECT_EQ(grouped[i], alone[i]) << "mesh " << i;
        ExpectNear(meshes[i].Reference(), alone[i].data(), "single thread");
    }
}

// A channel whose frames reach full weight at 50 and 100.
TEST(BlendShapeFrames, WeightsPickFramesAndFactors)
{
    const float twoFrames[] = {50.0F, 100.0F};
    const float oneFrame[] = {100.0F};
    const float damagedFrame[] = {NAN}; // a full weight read from a damaged file
    struct Case
    {
        float weight;
        const float* fullWeights;
        int frames;
        std::vector<std::pair<int, float>> expected;
    };
    // Between two frames the weight is split by distance: at 90, (90 - 50) / 50 = 0.8 goes to
    // frame 1 and 0.2 to frame 0. Below the first frame its factor is weight / full weight, so 25
    // gives 0.5. Past the last frame the factor stays 1, and a factor of zero is left out, so 50
    // yields one entry.
    const Case cases[] = {
        {75.0F, twoFrames, 2, {{0, 0.5F}, {1, 0.5F}}},
        {25.0F, twoFrames, 2, {{0, 0.5F}}},
        {150.0F, twoFrames, 2, {{1, 1.0F}}},
        {50.0F, twoFrames, 2, {{0, 1.0F}}},
        {90.0F, twoFrames, 2, {{0, 0.2F}, {1, 0.8F}}},
        {150.0F, oneFrame, 1, {{0, 1.0F}}},   // capped
        {40.0F, oneFrame, 1, {{0, 0.4F}}},
        {0.005F, oneFrame, 1, {}},            // factor 0.00005 is negligible
        {40.0F, damagedFrame, 1, {}},         // a factor that is not a number applies nothing
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "weight " << c.weight << " over " << c.frames << " frames");
        BlendShapeFrameFactor out[2];
        const int count = ComputeBlendShapeFrameFactors(c.weight, c.fullWeights, c.frames, out);
        // Must be an ASSERT: the loop reads only entries that were written and has an expected
        // value for each.
        ASSERT_EQ(count, static_cast<int>(c.expected.size()));
        for (int i = 0; i < count; ++i)
        {
            EXPECT_EQ(out[i].frame, c.expected[i].first);
            EXPECT_NEAR(out[i].factor, c.expected[i].second, 1e-6F);
        }
    }
}

// Vertex 1 of three moves by frame 0 along x and by frame 1 along y; the
// frames carry normal deltas, only the first carries tangent deltas.
BlendShapeData TwoFrameChannel()
{
    BlendShapeData shapes;
    BlendShapeVertex first;
    first.index = 1;
    first.vertex = Vector3f(1, 0, 0);
    first.normal = Vector3f(0, 0, 2);
    first.tangent = Vector3f(4, 0, 0);
    BlendShapeVertex second;
    second.index = 1;
    second.vertex = Vector3f(0, 1, 0);
    second.normal = Vector3f(0, 2, 0);
    // Frame 1 is marked as having no tangents, so this delta must never show up in a result.
    second.tangent = Vector3f(0, 8, 0);
    shapes.vertices = {first, second};
    MeshBlendShape frame0;
    frame0.firstVertex = 0;
    frame0.vertexCount = 1;
    frame0.hasNormals = true;
    frame0.hasTangents = true;
    // The copy keeps the vertex count of 1 and the normals flag; only the start in the shared
    // vertices array and the tangents flag differ.
    MeshBlendShape frame1 = frame0;
    frame1.firstVertex = 1;
    frame1.hasTangents = false;
    shapes.shapes = {frame0, frame1};
    MeshBlendShapeChannel channel;
    channel.name = "smile";
    channel.frameIndex = 0;
    channel.frameCount = 2;
    shapes.channels = {channel};
    shapes.fullWeights = {50.0F, 100.0F};
    return shapes;
}

// Forty bytes without padding; the job's offsets 12 and 24 and the comparison of ten floats depend
// on this layout.
struct PNTVertex
{
    float p[3];
    float n[3];
    float t[4];
};

TEST(BlendShapeFrames, DeformMovesPositionsNormalsAndTangentsByTheFactors)
{
    const BlendShapeData shapes = TwoFrameChannel();
    struct Case
    {
        float weight;
        PNTVertex expected;
    };
    // At 75 both frames count half: position (1,0,0) + 0.5 * (1,0,0) + 0.5 * (0,1,0) =
    // (1.5,0.5,0), normal 0.5 * (0,0,2) + 0.5 * (0,2,0) = (0,1,1), not normalised, and tangent 0.5
    // * (4,0,0) = (2,0,0). At 150 frame 1 acts alone, so the tangent gets nothing.
    const Case cases[] = {
        {75.0F, {{1.5F, 0.5F, 0}, {0, 1, 1}, {2, 0, 0, -1}}},
        {25.0F, {{1.5F, 0, 0}, {0, 0, 1}, {2, 0, 0, -1}}},
        {150.0F, {{1, 1, 0}, {0, 2, 0}, {0, 0, 0, -1}}},
        {0.0F, {{1, 0, 0}, {0, 0, 0}, {0, 0, 0, -1}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "weight " << c.weight);
        // Normals and tangent directions start at zero, so the output shows the bare deltas. The
        // -1 in the tangent's fourth float has to survive unchanged.
        std::vector<PNTVertex> source(3, PNTVertex{{0, 0, 0}, {0, 0, 0}, {0, 0, 0, -1}});
        source[1].p[0] = 1.0F;
        SkinJob job = {};
        job.sourceVertices = source.data();
        job.inputStride = job.outputStride = sizeof(PNTVertex);
        job.normalOffset = 12;
        job.tangentOffset = 24;
        job.hasNormals = job.hasTangents = true;
        job.vertexCount = 3;
        job.activeBlendShapeCount = 1;
        job.blendShapes = &shapes;
        AllocateSkinJobBuffer(job);
        job.blendShapeWeights[0] = c.weight;
        std::vector<PNTVertex> output(3);
        DeformSkinnedMesh(job, output.data());
        FreeSkinJobBuffer(job);
        EXPECT_EQ(std::memcmp(&output[0], &source[0], sizeof(PNTVertex)), 0);
        EXPECT_EQ(std::memcmp(&output[2], &source[2], sizeof(PNTVertex)), 0);
        const float* got = output[1].p;
        const float* want = c.expected.p;
        for (int i = 0; i < 10; ++i)
            EXPECT_NEAR(got[i], want[i], 1e-6F) << "float " << i;
    }
}

// Shapes come first and the bones move the shaped vertex.
TEST(BlendShapeFrames, BonesMoveTheShapedVertices)
{
    const BlendShapeData shapes = TwoFrameChannel();
    std::vector<float> source = {0, 0, 0, 1, 0, 0, 5, 5, 5};
    const int32_t bones[3] = {0, 0, 0};
    SkinJob job = {};
    job.bonesPerVertex = 1;
    job.boneCount = 1;
    job.influences = bones;
    job.sourceVertices = source.data();
    job.inputStride = job.outputStride = 12;
    job.vertexCount = 3;
    job.activeBlendShapeCount = 1;
    job.blendShapes = &shapes;
    AllocateSkinJobBuffer(job);
    // Weight 100 picks frame 1 in full, moving vertex 1 from (1,0,0) to (1,1,0), which the scale
    // turns into (2,3,0). Bones before shapes would give (2,1,0) instead.
    job.skinMatrices[0].MakeScale(Vector3f(2, 3, 4));
    job.blendShapeWeights[0] = 100.0F;
    std::vector<float> output(9, -1.0F);
    DeformSkinnedMesh(job, output.data());
    FreeSkinJobBuffer(job);
    const std::vector<float> expected = {0, 0, 0, 2, 3, 0, 10, 15, 20};
    EXPECT_EQ(output, expected);
    // Float 4 is the y of vertex 1, the one source value that frame 1 would change if shapes were
    // applied in place.
    EXPECT_EQ(source[4], 0.0F) << "the source stays as it was";
}

// Frame ranges outside the arrays and offsets for vertices the stream does
// not have are skipped, not followed.
TEST(BlendShapeFrames, BrokenRangesAreSkipped)
{
    BlendShapeData shapes = TwoFrameChannel();
    // The stream has three vertices, so 3 is the first index past the end. Channel 0 at weight 50
    // uses only frame 0, which holds this vertex.
    shapes.vertices[0].index = 3;
    shapes.channels.push_back(shapes.channels[0]);
    // Claims five frames where the arrays hold two. If the channel were followed anyway, its
    // weight of 100 would reach frame 1 and move vertex 1 along y.
    shapes.channels[1].frameCount = 5;
    std::vector<float> vertices = {0, 0, 0, 1, 0, 0, 5, 5, 5};
    const float weights[2] = {50.0F, 100.0F};
    // Works in place on the given stream, unlike DeformSkinnedMesh, so the same vector is the
    // input and the result.
    ApplyBlendShapes(shapes, weights, 2, reinterpret_cast<uint8_t*>(vertices.data()), 12, 3, 0, 0, false, false);
    const std::vector<float> expected = {0, 0, 0, 1, 0, 0, 5, 5, 5};
    EXPECT_EQ(vertices, expected);
}
} // namespace
