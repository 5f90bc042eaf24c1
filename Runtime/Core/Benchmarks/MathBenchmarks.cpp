/*
 * Times the matrix, vertex stream, sprite and skinning kernels. Each case builds its inputs from
 * fixed seeds outside the timed part, then passes CompareWithNaive three closures that do the same
 * work into the same output buffer. That function runs them back to back, sums the time of each
 * and publishes averages and ratios as counters. The outputs overwrite one another and are not
 * compared, so a wrong result would not show here.
 */
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <random>
#include <vector>
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/MatrixKernels.h"
#include "Runtime/Core/Math/Skinning.h"
#include "Runtime/Core/Math/SpriteVertexTransform.h"
#include "Runtime/Core/Math/StreamTransform.h"
#include "Runtime/Core/Math/VectorKernelSet.h"

// Each case times the engine kernel and a naive scalar loop doing the same
// work (plain multiplies and adds, no fused operations) alternately in every
// iteration and reports kernel/naive; the portable kernel set (fma through the
// library) is timed as well so the gain of the fma set shows.
namespace
{
// At 64 bytes a matrix, 1024 of them take 64 KiB per array; 4096 vertices of the 56-byte stream
// take 224 KiB.
const int kMatrices = 1024;
const int kVertices = 4096;
const int kBones = 64;

// The same seed gives the same values on each run with the same standard library, so runs can be
// compared. Values lie in [-2, 2).
std::vector<float> RandomFloats(size_t count, uint32_t seed)
{
    std::mt19937 engine(seed);
    std::uniform_real_distribution<float> dist(-2.0F, 2.0F);
    std::vector<float> values(count);
    for (float& v : values)
        v = dist(engine);
    return values;
}

std::vector<Matrix4x4f> RandomMatrices(int count, uint32_t seed)
{
    // Sixteen floats per matrix are copied in as raw bytes, which relies on Matrix4x4f holding its
    // 16 floats and nothing else. The results are arbitrary matrices, not rotations or rigid
    // transforms.
    const std::vector<float> values = RandomFloats(size_t(count) * 16, seed);
    std::vector<Matrix4x4f> matrices(static_cast<size_t>(count));
    std::memcpy(static_cast<void*>(matrices.data()), values.data(), values.size() * sizeof(float));
    return matrices;
}

// The closures run in the order kernel, naive, portable, which differs from the parameter order;
// the time differences below follow the running order.
template<class Kernel, class Portable, class Naive>
void CompareWithNaive(benchmark::State& state, Kernel kernel, Portable portable, Naive naive)
{
    typedef std::chrono::steady_clock Clock;
    double kernelSeconds = 0, portableSeconds = 0, naiveSeconds = 0;
    for (auto _ : state)
    {
        const Clock::time_point t0 = Clock::now();
        kernel();
        const Clock::time_point t1 = Clock::now();
        naive();
        const Clock::time_point t2 = Clock::now();
        portable();
        const Clock::time_point t3 = Clock::now();
        const double seconds = std::chrono::duration<double>(t1 - t0).count();
        // Only the kernel's time is handed to the library, so the other two forms affect the
        // counters but not the reported time.
        state.SetIterationTime(seconds);
        kernelSeconds += seconds;
        naiveSeconds += std::chrono::duration<double>(t2 - t1).count();
        portableSeconds += std::chrono::duration<double>(t3 - t2).count();
        // Tells the compiler that memory may be read here, so that it does not drop the stores to
        // the output as dead.
        benchmark::ClobberMemory();
    }
    const double iterations = double(state.iterations());
    // Average per iteration in microseconds: 0.002 s over 1000 iterations gives 2.
    state.counters["kernel_us"] = kernelSeconds / iterations * 1e6;
    state.counters["naive_us"] = naiveSeconds / iterations * 1e6;
    // Below 1 the kernel is faster: 2 ms against 8 ms gives 0.25. A naive total of zero reports 0
    // instead of dividing by it.
    state.counters["kernel/naive"] = naiveSeconds > 0 ? kernelSeconds / naiveSeconds : 0;
    state.counters["portable/naive"] = naiveSeconds > 0 ? portableSeconds / naiveSeconds : 0;
    // Compared by address: 0 means the active set is the portable one.
    state.counters["fma_set"] = &ActiveVectorKernels() == &kPortableVectorKernels ? 0 : 1;
}

// Column-major, with row r of column c at r + 4 * c. For r = 1, c = 2 it sets out[9] = a[1]*b[8] +
// a[5]*b[9] + a[9]*b[10] + a[13]*b[11]. The output must not overlap an input, since inputs are
// still read after the first store.
void NaiveMultiply(const float* a, const float* b, float* out)
{
    for (int c = 0; c < 4; ++c)
    {
        for (int r = 0; r < 4; ++r)
        {
            float sum = 0.0F;
            for (int k = 0; k < 4; ++k)
                sum += a[r + 4 * k] * b[k + 4 * c];
            out[r + 4 * c] = sum;
        }
    }
}

// With w = 1 the translation column is added, for points; with w = 0 it drops out, for directions.
// The bottom row is ignored, and out must not overlap v, which is read again for each component.
void NaiveTransform(const Matrix4x4f& m, const float* v, float w, float* out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = m.Get(i, 0) * v[0] + m.Get(i, 1) * v[1] + m.Get(i, 2) * v[2] + m.Get(i, 3) * w;
}

void BM_MultiplyMatrices4x4(benchmark::State& state)
{
    const std::vector<Matrix4x4f> a = RandomMatrices(kMatrices, 1), b = RandomMatrices(kMatrices, 2);
    std::vector<Matrix4x4f> out(kMatrices);
    CompareWithNaive(
        state,
        [&] {
            for (int i = 0; i < kMatrices; ++i)
                MultiplyMatrices4x4(a[i], b[i], out[i]);
        },
        [&] {
            for (int i = 0; i < kMatrices; ++i)
                kPortableVectorKernels.multiplyMatrices4x4(a[i], b[i], out[i]);
        },
        [&] {
            for (int i = 0; i < kMatrices; ++i)
                NaiveMultiply(a[i].m_Data, b[i].m_Data, out[i].m_Data);
        });
}

void BM_MultiplyMatrixArrayWithBase(benchmark::State& state)
{
    const Matrix4x4f base = RandomMatrices(1, 3)[0];
    const std::vector<Matrix4x4f> a = RandomMatrices(kMatrices, 4), b = RandomMatrices(kMatrices, 5);
    std::vector<Matrix4x4f> out(kMatrices);
    CompareWithNaive(
        state, [&] { MultiplyMatrixArrayWithBase(base, a.data(), b.data(), out.data(), kMatrices); },
        [&] { kPortableVectorKernels.multiplyMatrixArrayWithBase(base, a.data(), b.data(), out.data(), kMatrices); },
        [&] {
            for (int i = 0; i < kMatrices; ++i)
            {
                // Computes (base * a[i]) * b[i]. The temporary is needed because NaiveMultiply
                // cannot write over its own input.
                float t[16];
                NaiveMultiply(base.m_Data, a[i].m_Data, t);
                NaiveMultiply(t, b[i].m_Data, out[i].m_Data);
            }
        });
}

// Interleaved source: position, normal, colour, first texture coordinates, tangent (56 bytes).
const int kStreamStride = 56;

void NaiveStream(const uint8_t* src, const Matrix4x4f& m, uint8_t* dst, bool normals, bool tangents, int extra)
{
    for (int v = 0; v < kVertices; ++v, src += kStreamStride)
    {
        // Six floats cover the position and the normal behind it, so in + 3 below is the normal.
        float in[6];
        std::memcpy(in, src, sizeof(in));
        float p[3];
        NaiveTransform(m, in, 1.0F, p);
        std::memcpy(dst, p, 12);
        dst += 12;
        if (normals)
        {
            NaiveTransform(m, in + 3, 0.0F, p);
            std::memcpy(dst, p, 12);
            dst += 12;
        }
        // Copied untransformed from the colour onwards; an extra of 0 copies nothing.
        std::memcpy(dst, src + 24, size_t(extra));
        dst += extra;
        if (tangents)
        {
            // Only x, y and z are transformed as a direction; the fourth float is carried over
            // unchanged.
            float t[4];
            std::memcpy(t, src + 40, 16);
            NaiveTransform(m, t, 0.0F, p);
            std::memcpy(dst, p, 12);
            std::memcpy(dst + 12, t + 3, 4);
            dst += 16;
        }
    }
}

// The row picks what is transformed: 0 the position, 1 also the normal, 2 also the tangent. The
// column is the number of 4-byte words copied as they are.
void BenchmarkStream(benchmark::State& state, int row, int column)
{
    const std::vector<float> source = RandomFloats(size_t(kVertices) * kStreamStride / 4, 6);
    const uint8_t* src = reinterpret_cast<const uint8_t*>(source.data());
    const Matrix4x4f m = RandomMatrices(1, 7)[0];
    // 64 bytes a vertex covers the largest case run here, row 2 with column 3: 12 + 12 + 12 + 16 =
    // 52 bytes.
    std::vector<uint8_t> out(size_t(kVertices) * 64);
    const int extra = column * 4;
    CompareWithNaive(
        state,
        [&] {
            // Takes the start and end of the source, then separate pointers to the copied bytes at
            // offset 24 and the tangent at offset 40 of the first vertex.
            StreamTransformTable[row][column](src, src + kVertices * kStreamStride, src + 24, m, out.data(),
                                              kStreamStride, src + 40);
        },
        [&] {
            kPortableVectorKernels.stream[row][column](src, src + kVertices * kStreamStride, src + 24, m, out.data(),
                                                       kStreamStride, src + 40);
        },
        [&] { NaiveStream(src, m, out.data(), row >= 1, row == 2, extra); });
}

// Writes 12 bytes a vertex, the position alone.
void BM_TransformStreamP0(benchmark::State& state) { BenchmarkStream(state, 0, 0); }
// Writes 28 bytes a vertex: position, normal and one copied word.
void BM_TransformStreamPN4(benchmark::State& state) { BenchmarkStream(state, 1, 1); }
void BM_TransformStreamPNT12(benchmark::State& state) { BenchmarkStream(state, 2, 3); }

void BM_TransformSpriteVerticesNT(benchmark::State& state)
{
    // Five floats a vertex: three of position and two that are copied through.
    const std::vector<float> source = RandomFloats(size_t(kVertices) * 5, 8);
    const Matrix4x4f m = RandomMatrices(1, 9)[0];
    std::vector<uint8_t> out(size_t(kVertices) * kSpriteVertexSizeNT);
    const PackedColorRGBA color(1, 2, 3, 4);
    CompareWithNaive(
        state, [&] { TransformSpriteVerticesNT(source.data(), source.data() + source.size(), m, out.data(), color); },
        [&] { kPortableVectorKernels.sprite[2](source.data(), source.data() + source.size(), m, out.data(), color); },
        [&] {
            // Taken from the matrix once, as they are the same for each vertex: the normal is the
            // negated third column, the tangent the first column with -1 as its fourth value.
            // Neither is normalised.
            const float normal[3] = {-m.Get(0, 2), -m.Get(1, 2), -m.Get(2, 2)};
            const float tangent[4] = {m.Get(0, 0), m.Get(1, 0), m.Get(2, 0), -1.0F};
            uint8_t* dst = out.data();
            for (int v = 0; v < kVertices; ++v, dst += kSpriteVertexSizeNT)
            {
                const float* in = source.data() + v * 5;
                float p[3];
                NaiveTransform(m, in, 1.0F, p);
                std::memcpy(dst, p, 12);
                std::memcpy(dst + 12, normal, 12);
                std::memcpy(dst + 24, &color, 4);
                std::memcpy(dst + 28, in + 3, 8);
                // The last field ends at byte 36 + 16 = 52, so kSpriteVertexSizeNT must be at
                // least that.
                std::memcpy(dst + 36, tangent, 16);
            }
        });
}

void BM_Skin4BonesPNT(benchmark::State& state)
{
    const std::vector<Matrix4x4f> bones = RandomMatrices(kBones, 10);
    // Ten floats a vertex: position, normal and a four-float tangent.
    const std::vector<float> source = RandomFloats(size_t(kVertices) * 10, 11);
    std::vector<BoneInfluence> influences(kVertices);
    std::mt19937 engine(12);
    for (BoneInfluence& in : influences)
    {
        for (int k = 0; k < 4; ++k)
        {
            // Four weights of 0.25 add up to 1, and the remainder keeps each index within 0 to 63,
            // inside the bone array.
            in.weight[k] = 0.25F;
            in.boneIndex[k] = int32_t(engine() % kBones);
        }
    }
    std::vector<float> out(source.size());
    CompareWithNaive(
        state,
        [&] { Skin4BonesPNT(bones.data(), source.data(), source.data() + source.size(), influences.data(), out.data()); },
        [&] {
            kPortableVectorKernels.skin[2][2](bones.data(), source.data(), source.data() + source.size(),
                                              influences.data(), out.data());
        },
        [&] {
            for (int v = 0; v < kVertices; ++v)
            {
                const BoneInfluence& in = influences[size_t(v)];
                // Blends the four bone matrices element by element first, so the position, normal
                // and tangent each need just one transform.
                Matrix4x4f m;
                for (int e = 0; e < 16; ++e)
                {
                    float sum = 0.0F;
                    for (int k = 0; k < 4; ++k)
                        sum += bones[size_t(in.boneIndex[k])].m_Data[e] * in.weight[k];
                    m.m_Data[e] = sum;
                }
                const float* src = source.data() + v * 10;
                float* dst = out.data() + v * 10;
                NaiveTransform(m, src, 1.0F, dst);
                NaiveTransform(m, src + 3, 0.0F, dst + 3);
                NaiveTransform(m, src + 6, 0.0F, dst + 6);
                // The tangent's fourth float is not skinned.
                dst[9] = src[9];
            }
        });
}
} // namespace

// Manual time is required for each case here: without it the library would measure the whole loop
// body, naive and portable forms included, and not the time given to SetIterationTime.
BENCHMARK(BM_MultiplyMatrices4x4)->UseManualTime();
BENCHMARK(BM_MultiplyMatrixArrayWithBase)->UseManualTime();
BENCHMARK(BM_TransformStreamP0)->UseManualTime();
BENCHMARK(BM_TransformStreamPN4)->UseManualTime();
BENCHMARK(BM_TransformStreamPNT12)->UseManualTime();
BENCHMARK(BM_TransformSpriteVerticesNT)->UseManualTime();
BENCHMARK(BM_Skin4BonesPNT)->UseManualTime();
