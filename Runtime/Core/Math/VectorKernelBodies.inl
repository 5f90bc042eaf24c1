// The kernel bodies. Included inside a namespace by each variant's .cpp,
// after <cmath>, <cstddef>, <cstdint>, <cstring> and the kernel headers, so
// the same source compiles once per instruction set.
//
// Loops run over four lanes even where only three are stored so the compiler
// can keep a whole column in one vector register.

namespace
{
inline void LoadColumns(const Matrix4x4f& matrix, float c0[4], float c1[4], float c2[4], float c3[4])
{
    std::memcpy(c0, matrix.m_Data + 0, 16);
    std::memcpy(c1, matrix.m_Data + 4, 16);
    std::memcpy(c2, matrix.m_Data + 8, 16);
    std::memcpy(c3, matrix.m_Data + 12, 16);
}

// Whole elements a strided range holds (a partial last one counts).
inline size_t ElementCount(const void* first, const void* end, size_t stride)
{
    const uintptr_t from = reinterpret_cast<uintptr_t>(first);
    const uintptr_t to = reinterpret_cast<uintptr_t>(end);
    if (stride == 0 || to <= from)
        return 0;
    return (to - from + stride - 1) / stride;
}

inline void MultiplyBody(const float* a, const float* b, float* out)
{
    float result[16];
    for (int j = 0; j < 4; ++j)
    {
        const float b0 = b[4 * j + 0];
        const float b1 = b[4 * j + 1];
        const float b2 = b[4 * j + 2];
        const float b3 = b[4 * j + 3];
        for (int r = 0; r < 4; ++r)
            result[4 * j + r] = std::fma(a[12 + r], b3, std::fma(a[8 + r], b2, std::fma(a[4 + r], b1, a[r] * b0)));
    }
    // Stored only now: in-place products read both operands whole first.
    std::memcpy(out, result, sizeof(result));
}

void MultiplyMatrices4x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& destination)
{
    MultiplyBody(a.m_Data, b.m_Data, destination.m_Data);
}

// The product of two affine matrices: the rows above the last as the full
// product sums them, the last row (0, 0, 0, 1).
void MultiplyAffineMatrices(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& destination)
{
    const float* x = a.m_Data;
    const float* y = b.m_Data;
    float result[16];
    for (int c = 0; c < 4; ++c)
    {
        for (int r = 0; r < 3; ++r)
            result[r + 4 * c] = std::fma(x[12 + r], y[4 * c + 3],
                                         std::fma(x[8 + r], y[4 * c + 2], std::fma(x[4 + r], y[4 * c + 1], x[r] * y[4 * c])));
        result[3 + 4 * c] = c == 3 ? 1.0F : 0.0F;
    }
    std::memcpy(destination.m_Data, result, sizeof(result));
}

void MultiplyMatrixArray(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* destination, int count)
{
    for (int i = 0; i < count; ++i)
        MultiplyBody(a[i].m_Data, b[i].m_Data, destination[i].m_Data);
}

void MultiplyMatrixArrayWithBase(const Matrix4x4f& base, const Matrix4x4f* a, const Matrix4x4f* b,
                                 Matrix4x4f* destination, int count)
{
    for (int i = 0; i < count; ++i)
    {
        float t[16];
        MultiplyBody(base.m_Data, a[i].m_Data, t);
        MultiplyBody(t, b[i].m_Data, destination[i].m_Data);
    }
}

// p = fma(c0, x, c3), then + c1 y, then + c2 z, each step rounded on its own.
inline void TransformPositionStepwise(const float* c0, const float* c1, const float* c2, const float* c3,
                                      float x, float y, float z, float* p)
{
    for (int i = 0; i < 4; ++i)
    {
        float t = std::fma(c0[i], x, c3[i]);
        t = t + c1[i] * y;
        t = t + c2[i] * z;
        p[i] = t;
    }
}

template<int kRow, int kExtraBytes>
void TransformStream(const void* inPositions, const void* inPositionsEnd, const void* inExtraBytes,
                     const Matrix4x4f& matrix, void* out, int stride, const void* inTangents)
{
    constexpr bool kNormals = kRow >= kStreamTransformPositionNormal;
    constexpr bool kTangents = kRow == kStreamTransformPositionNormalTangent;
    if (stride <= 0)
        return;
    const size_t count = ElementCount(inPositions, inPositionsEnd, size_t(stride));
    float c0[4], c1[4], c2[4], c3[4];
    LoadColumns(matrix, c0, c1, c2, c3);

    const uint8_t* positions = static_cast<const uint8_t*>(inPositions);
    uint8_t* dst = static_cast<uint8_t*>(out);
    for (size_t v = 0; v < count; ++v)
    {
        const size_t offset = v * size_t(stride);
        float source[6];
        std::memcpy(source, positions + offset, kNormals ? 24 : 12);

        float p[4];
        if constexpr (kNormals)
        {
            for (int i = 0; i < 4; ++i)
                p[i] = std::fma(c2[i], source[2], std::fma(c1[i], source[1], std::fma(c0[i], source[0], c3[i])));
        }
        else
        {
            TransformPositionStepwise(c0, c1, c2, c3, source[0], source[1], source[2], p);
        }
        std::memcpy(dst, p, 12);
        dst += 12;

        if constexpr (kNormals)
        {
            float n[4];
            for (int i = 0; i < 4; ++i)
                n[i] = std::fma(c2[i], source[5], std::fma(c1[i], source[4], c0[i] * source[3]));
            std::memcpy(dst, n, 12);
            dst += 12;
        }
        if constexpr (kExtraBytes > 0)
        {
            std::memcpy(dst, static_cast<const uint8_t*>(inExtraBytes) + offset, kExtraBytes);
            dst += kExtraBytes;
        }
        if constexpr (kTangents)
        {
            float tangent[4];
            std::memcpy(tangent, static_cast<const uint8_t*>(inTangents) + offset, 16);
            float t[4];
            for (int i = 0; i < 4; ++i)
                t[i] = std::fma(c2[i], tangent[2], std::fma(c1[i], tangent[1], c0[i] * tangent[0]));
            t[3] = tangent[3];
            std::memcpy(dst, t, 16);
            dst += 16;
        }
    }
}

enum SpriteForm
{
    kSpritePlain = 0,
    kSpriteNormal = 1,
    kSpriteNormalTangent = 2,
};

template<int kForm>
void TransformSprite(const void* inVertices, const void* inVerticesEnd, const Matrix4x4f& matrix, void* out,
                     PackedColorRGBA color)
{
    const size_t count = ElementCount(inVertices, inVerticesEnd, kSpriteSourceVertexSize);
    float c0[4], c1[4], c2[4], c3[4];
    LoadColumns(matrix, c0, c1, c2, c3);
    const float normal[3] = {-c2[0], -c2[1], -c2[2]};
    const float tangent[4] = {c0[0], c0[1], c0[2], -1.0F};

    const uint8_t* src = static_cast<const uint8_t*>(inVertices);
    uint8_t* dst = static_cast<uint8_t*>(out);
    for (size_t v = 0; v < count; ++v, src += kSpriteSourceVertexSize)
    {
        float source[5];
        std::memcpy(source, src, sizeof(source));
        float p[4];
        TransformPositionStepwise(c0, c1, c2, c3, source[0], source[1], source[2], p);
        std::memcpy(dst, p, 12);
        dst += 12;
        if constexpr (kForm != kSpritePlain)
        {
            std::memcpy(dst, normal, 12);
            dst += 12;
        }
        std::memcpy(dst, &color, 4);
        dst += 4;
        std::memcpy(dst, source + 3, 8);
        dst += 8;
        if constexpr (kForm == kSpriteNormalTangent)
        {
            std::memcpy(dst, tangent, 16);
            dst += 16;
        }
    }
}

template<int kBones>
inline void BlendBones(const Matrix4x4f* bones, const uint8_t* influence, float* m)
{
    if constexpr (kBones == 1)
    {
        int32_t index;
        std::memcpy(&index, influence, 4);
        std::memcpy(m, bones[index].m_Data, 64);
    }
    else if constexpr (kBones == 2)
    {
        BoneInfluence2 in;
        std::memcpy(&in, influence, sizeof(in));
        const float* p0 = bones[in.boneIndex0].m_Data;
        const float* p1 = bones[in.boneIndex1].m_Data;
        for (int k = 0; k < 16; ++k)
            m[k] = std::fma(p1[k], in.weight1, p0[k] * in.weight0);
    }
    else
    {
        BoneInfluence in;
        std::memcpy(&in, influence, sizeof(in));
        const float* p0 = bones[in.boneIndex[0]].m_Data;
        const float* p1 = bones[in.boneIndex[1]].m_Data;
        const float* p2 = bones[in.boneIndex[2]].m_Data;
        const float* p3 = bones[in.boneIndex[3]].m_Data;
        for (int k = 0; k < 16; ++k)
            m[k] = std::fma(p3[k], in.weight[3],
                            std::fma(p2[k], in.weight[2], std::fma(p1[k], in.weight[1], p0[k] * in.weight[0])));
    }
}

// kChannels: 0 position, 1 position and normal, 2 position, normal and tangent.
template<int kBones, int kChannels>
void Skin(const Matrix4x4f* bones, const void* inVertices, const void* inVerticesEnd, const void* influences, void* out)
{
    constexpr size_t kVertexSize = kChannels == 0 ? 12 : (kChannels == 1 ? 24 : 40);
    constexpr size_t kInfluenceSize = kBones == 1 ? 4 : (kBones == 2 ? sizeof(BoneInfluence2) : sizeof(BoneInfluence));
    const size_t count = ElementCount(inVertices, inVerticesEnd, kVertexSize);

    const uint8_t* src = static_cast<const uint8_t*>(inVertices);
    const uint8_t* influence = static_cast<const uint8_t*>(influences);
    uint8_t* dst = static_cast<uint8_t*>(out);
    for (size_t v = 0; v < count; ++v, src += kVertexSize, influence += kInfluenceSize, dst += kVertexSize)
    {
        float m[16];
        BlendBones<kBones>(bones, influence, m);

        // The whole source vertex is read before anything is written.
        float source[10];
        std::memcpy(source, src, kVertexSize);
        float p[4];
        for (int i = 0; i < 4; ++i)
            p[i] = std::fma(m[8 + i], source[2], std::fma(m[4 + i], source[1], m[i] * source[0])) + m[12 + i];
        std::memcpy(dst, p, 12);
        if constexpr (kChannels >= 1)
        {
            float n[4];
            for (int i = 0; i < 4; ++i)
                n[i] = std::fma(m[8 + i], source[5], std::fma(m[4 + i], source[4], m[i] * source[3]));
            std::memcpy(dst + 12, n, 12);
        }
        if constexpr (kChannels == 2)
        {
            float t[4];
            for (int i = 0; i < 4; ++i)
                t[i] = std::fma(m[8 + i], source[8], std::fma(m[4 + i], source[7], m[i] * source[6]));
            t[3] = source[9];
            std::memcpy(dst + 24, t, 16);
        }
    }
}

constexpr VectorKernelSet kKernelSet = {
    MultiplyMatrices4x4,
    MultiplyAffineMatrices,
    MultiplyMatrixArray,
    MultiplyMatrixArrayWithBase,
    {
        {TransformStream<0, 0>, TransformStream<0, 4>, TransformStream<0, 8>, TransformStream<0, 12>,
         TransformStream<0, 16>, TransformStream<0, 20>},
        {TransformStream<1, 0>, TransformStream<1, 4>, TransformStream<1, 8>, TransformStream<1, 12>,
         TransformStream<1, 16>, TransformStream<1, 20>},
        {TransformStream<2, 0>, TransformStream<2, 4>, TransformStream<2, 8>, TransformStream<2, 12>,
         TransformStream<2, 16>, TransformStream<2, 20>},
    },
    {TransformSprite<kSpritePlain>, TransformSprite<kSpriteNormal>, TransformSprite<kSpriteNormalTangent>},
    {
        {Skin<1, 0>, Skin<1, 1>, Skin<1, 2>},
        {Skin<2, 0>, Skin<2, 1>, Skin<2, 2>},
        {Skin<4, 0>, Skin<4, 1>, Skin<4, 2>},
    },
};
} // namespace
