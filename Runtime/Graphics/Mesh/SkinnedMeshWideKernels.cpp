// Skinning of packed position-normal-tangent streams with 256-bit blends of
// the bone matrices and fused multiply-adds, for processors that have them.
// Each vertex's matrix is the weighted sum of its bones' matrices, columns
// two at a time; the three vectors then go through its columns.
#include "Runtime/Graphics/Mesh/SkinnedMeshWideKernels.h"
#include <cstring>
#include <type_traits>
#include "Runtime/Core/Math.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ORVEL_WIDE_SKINNING 1
#endif

#if ORVEL_WIDE_SKINNING
namespace
{
struct Influence2
{
    float weight[2];
    int32_t bone[2];
};
struct Influence4
{
    float weight[4];
    int32_t bone[4];
};

template<int kBones>
__attribute__((target("avx2,fma"))) void SkinPNT(const Matrix4x4f* bones, const float* in, const void* influences, float* out,
                                                  int vertexCount)
{
    for (int v = 0; v < vertexCount; ++v, in += 10, out += 10)
    {
        __m256 c01, c23;
        if constexpr (kBones == 1)
        {
            int32_t bone;
            std::memcpy(&bone, static_cast<const int32_t*>(influences) + v, 4);
            c01 = _mm256_loadu_ps(bones[bone].m_Data);
            c23 = _mm256_loadu_ps(bones[bone].m_Data + 8);
        }
        else
        {
            typedef typename std::conditional<kBones == 2, Influence2, Influence4>::type Influence;
            const Influence& influence = static_cast<const Influence*>(influences)[v];
            const float* m = bones[influence.bone[0]].m_Data;
            __m256 w = _mm256_broadcast_ss(&influence.weight[0]);
            c01 = _mm256_mul_ps(_mm256_loadu_ps(m), w);
            c23 = _mm256_mul_ps(_mm256_loadu_ps(m + 8), w);
            for (int b = 1; b < kBones; ++b)
            {
                m = bones[influence.bone[b]].m_Data;
                w = _mm256_broadcast_ss(&influence.weight[b]);
                c01 = _mm256_fmadd_ps(_mm256_loadu_ps(m), w, c01);
                c23 = _mm256_fmadd_ps(_mm256_loadu_ps(m + 8), w, c23);
            }
        }
        const __m128 c0 = _mm256_castps256_ps128(c01);
        const __m128 c1 = _mm256_extractf128_ps(c01, 1);
        const __m128 c2 = _mm256_castps256_ps128(c23);
        const __m128 c3 = _mm256_extractf128_ps(c23, 1);
        const float tangentW = in[9];
        const __m128 p = _mm_fmadd_ps(c0, _mm_broadcast_ss(in + 0),
                                      _mm_fmadd_ps(c1, _mm_broadcast_ss(in + 1), _mm_fmadd_ps(c2, _mm_broadcast_ss(in + 2), c3)));
        // Normal and tangent lanes come from two loads and in-register
        // shuffles, which balances the load ports against the shuffle port.
        const __m128 normal = _mm_loadu_ps(in + 3);
        const __m128 tangent = _mm_loadu_ps(in + 6);
        const __m128 n = _mm_fmadd_ps(c0, _mm_permute_ps(normal, 0x00),
                                      _mm_fmadd_ps(c1, _mm_permute_ps(normal, 0x55), _mm_mul_ps(c2, _mm_permute_ps(normal, 0xAA))));
        const __m128 t = _mm_fmadd_ps(c0, _mm_permute_ps(tangent, 0x00),
                                      _mm_fmadd_ps(c1, _mm_permute_ps(tangent, 0x55), _mm_mul_ps(c2, _mm_permute_ps(tangent, 0xAA))));
        // Overlapping stores, each lane 3 overwritten by the next vector; the
        // tangent's w goes last.
        _mm_storeu_ps(out + 0, p);
        _mm_storeu_ps(out + 3, n);
        _mm_storeu_ps(out + 6, t);
        out[9] = tangentW;
    }
}

bool DetectWideKernels()
{
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}
bool s_WideKernelsEnabled = DetectWideKernels();
} // namespace

bool SkinPackedPNTWide(const Matrix4x4f* bones, const void* source, const void* influences, int bonesPerVertex, void* output,
                       int vertexCount)
{
    // The stores write whole vertices in place of what they read: the
    // output must not overlap the source.
    if (!s_WideKernelsEnabled || source == output)
        return false;
    const float* in = static_cast<const float*>(source);
    float* out = static_cast<float*>(output);
    switch (bonesPerVertex)
    {
    case 1: SkinPNT<1>(bones, in, influences, out, vertexCount); return true;
    case 2: SkinPNT<2>(bones, in, influences, out, vertexCount); return true;
    case 4: SkinPNT<4>(bones, in, influences, out, vertexCount); return true;
    default: return false;
    }
}

bool EnableWideSkinningKernels(bool enable)
{
    const bool before = s_WideKernelsEnabled;
    s_WideKernelsEnabled = enable && DetectWideKernels();
    return before;
}
#else
bool SkinPackedPNTWide(const Matrix4x4f*, const void*, const void*, int, void*, int)
{
    return false;
}

bool EnableWideSkinningKernels(bool)
{
    return false;
}
#endif
