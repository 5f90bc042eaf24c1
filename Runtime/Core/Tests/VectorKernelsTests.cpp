/*
 * These tests run vector kernels against slow scalar references and compare the results bit for
 * bit where rounding matters. The parameterised tests reach a kernel set through the fixture's
 * Kernels() and repeat for each available variant, so the sets are held to identical output.
 * Stream tests build random interleaved vertices, compute the expected bytes with ReferenceStream,
 * then run the kernel through RunIntoGuardedBuffer, which also catches writes past the end. The
 * plain tests at the end cover the public entry points, the dispatch table, transposition, and the
 * choice of sprite form and active set.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/MatrixKernels.h"
#include "Runtime/Core/Math/SpriteVertexTransform.h"
#include "Runtime/Core/Math/StreamTransform.h"
#include "Runtime/Core/Math/VectorKernelSet.h"
#include "Runtime/Core/Tests/MathTestSupport.h"

using namespace MathTest;

namespace
{
// Fill value for guard bytes. A stray write of this same value would go unnoticed.
const uint8_t kSentinel = 0xCD;

// Source vertex layout of the stream tests: position, normal, a gap, the
// extra bytes, a gap, tangent.
const int kStride = 76;
// The copied bytes start 4 bytes after the normal ends at 24. The longest copy, 20 bytes, ends at
// 48, still 8 short of the tangent, so a kernel that copies too much or reads from a wrong offset
// picks up random gap bytes.
const int kExtraOffset = 28;
const int kTangentOffset = 56;

// Owns one interleaved vertex buffer. The kernels get raw pointers into it, so the source must
// outlive each call and its vector must not be resized.
struct StreamSource
{
    std::vector<uint8_t> bytes;
    int count;

    // Vertices are filled in order from the shared generator, so the data depends on how much the
    // caller has drawn before. Bytes 72 to 75 of each vertex are not filled and keep the zero the
    // vector gave them.
    StreamSource(RandomSource& random, int vertexCount) : bytes(size_t(vertexCount) * kStride), count(vertexCount)
    {
        for (int v = 0; v < count; ++v)
        {
            float floats[6];
            for (float& f : floats)
                f = random.Next();
            std::memcpy(Vertex(v), floats, sizeof(floats));
            // Fills both gaps as well as the extra bytes, so output taken from the wrong place
            // does not match by being zero.
            for (int b = 24; b < kTangentOffset; ++b)
                Vertex(v)[b] = random.NextByte();
            // The w sign alternates, -1 for even vertices and 1 for odd ones, so a kernel that
            // wrote a constant w would fail.
            float tangent[4] = {random.Next(), random.Next(), random.Next(), v % 2 ? 1.0F : -1.0F};
            std::memcpy(Vertex(v) + kTangentOffset, tangent, sizeof(tangent));
        }
    }
    uint8_t* Vertex(int v) { return bytes.data() + size_t(v) * kStride; }
    const uint8_t* Begin() const { return bytes.data(); }
    const uint8_t* End() const { return bytes.data() + bytes.size(); }
    float Float(int v, int byteOffset) const
    {
        float f;
        // Copied out with memcpy because the buffer holds bytes, and reading it through a float
        // pointer would break the aliasing rules.
        std::memcpy(&f, bytes.data() + size_t(v) * kStride + byteOffset, 4);
        return f;
    }
};

// The stream kernels' evaluation orders, written out element by element.
void ReferencePositionStepwise(const Matrix4x4f& m, float x, float y, float z, float* out)
{
    // Only the first step, x plus translation, is fused. The y and z steps round the product and
    // then the sum, which makes five roundings per component. Folding either step into std::fma
    // would turn this into the other order and change the low bits.
    for (int i = 0; i < 3; ++i)
    {
        float t = std::fma(m.Get(i, 0), x, m.Get(i, 3));
        t = t + m.Get(i, 1) * y;
        t = t + m.Get(i, 2) * z;
        out[i] = t;
    }
}

// Starts from the translation and fuses x, y and z in turn, so a component is rounded three times.
// This is the position order of stream rows 1 and 2.
void ReferencePositionFused(const Matrix4x4f& m, float x, float y, float z, float* out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = std::fma(m.Get(i, 2), z, std::fma(m.Get(i, 1), y, std::fma(m.Get(i, 0), x, m.Get(i, 3))));
}

// Serves normals and tangents alike. Column 3 is not read, so translation has no effect, and the x
// product is rounded alone before the two fused steps.
void ReferenceDirection(const Matrix4x4f& m, float x, float y, float z, float* out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = std::fma(m.Get(i, 2), z, std::fma(m.Get(i, 1), y, m.Get(i, 0) * x));
}

// Builds the expected bytes vertex by vertex: position, normal from row 1 on, the extra bytes,
// then the tangent in row 2. With row 2 and 8 extra bytes a vertex takes 12 + 12 + 8 + 16 = 48
// bytes.
std::vector<uint8_t> ReferenceStream(const StreamSource& source, const Matrix4x4f& m, int row, int extraBytes)
{
    std::vector<uint8_t> out;
    for (int v = 0; v < source.count; ++v)
    {
        float p[3];
        const float x = source.Float(v, 0), y = source.Float(v, 4), z = source.Float(v, 8);
        // Row 0 is the only stream row with the stepwise position order. Using one order for all
        // rows would break the bit comparison.
        if (row == 0)
            ReferencePositionStepwise(m, x, y, z, p);
        else
            ReferencePositionFused(m, x, y, z, p);
        const uint8_t* pb = reinterpret_cast<const uint8_t*>(p);
        out.insert(out.end(), pb, pb + 12);
        if (row >= 1)
        {
            float n[3];
            ReferenceDirection(m, source.Float(v, 12), source.Float(v, 16), source.Float(v, 20), n);
            const uint8_t* nb = reinterpret_cast<const uint8_t*>(n);
            out.insert(out.end(), nb, nb + 12);
        }
        const uint8_t* extra = source.Begin() + size_t(v) * kStride + kExtraOffset;
        out.insert(out.end(), extra, extra + extraBytes);
        if (row == 2)
        {
            float t[4];
            ReferenceDirection(m, source.Float(v, kTangentOffset), source.Float(v, kTangentOffset + 4),
                               source.Float(v, kTangentOffset + 8), t);
            // ReferenceDirection fills three floats only, so w has to be carried over from the
            // source here.
            t[3] = source.Float(v, kTangentOffset + 12);
            const uint8_t* tb = reinterpret_cast<const uint8_t*>(t);
            out.insert(out.end(), tb, tb + 16);
        }
    }
    return out;
}

// States the vertex size separately from ReferenceStream, so that a slip in either shows up as a
// size mismatch. Row 2 with 20 extra bytes gives 40 + 20 = 60.
int StreamOutputSize(int row, int extraBytes)
{
    return (row == 0 ? 12 : (row == 1 ? 24 : 40)) + extraBytes;
}

// Runs a kernel into a buffer with a sentinel tail; checks nothing past the
// output was written and returns the output part.
template<class Run>
std::vector<uint8_t> RunIntoGuardedBuffer(size_t outputBytes, Run run)
{
    // The 64 guard bytes bound what can be detected: an overrun that skips beyond them is not
    // seen. With outputBytes of 0 the whole buffer is guard.
    std::vector<uint8_t> buffer(outputBytes + 64, kSentinel);
    run(buffer.data());
    for (size_t i = outputBytes; i < buffer.size(); ++i)
    {
        EXPECT_EQ(kSentinel, buffer[i]) << "byte " << i - outputBytes << " past the output was written";
        // Stops at the first damaged byte, so one overrun gives one failure and not up to 64.
        if (buffer[i] != kSentinel)
            break;
    }
    buffer.resize(outputBytes);
    return buffer;
}

// The parameter carries a pointer to a kernel set, which Kernels() dereferences, so a variant
// listed for this suite must have a set.
class VectorKernelTest : public ::testing::TestWithParam<KernelVariant>
{
protected:
    const VectorKernelSet& Kernels() const { return *GetParam().set; }
};
} // namespace

TEST_P(VectorKernelTest, MatrixProductFollowsTheFusedEvaluationOrder)
{
    RandomSource random(11);
    for (int i = 0; i < 50; ++i)
    {
        const Matrix4x4f a = random.NextMatrix();
        const Matrix4x4f b = random.NextMatrix();
        Matrix4x4f out;
        Kernels().multiplyMatrices4x4(a, b, out);
        ASSERT_TRUE(SameBits(ReferenceProduct(a, b), out)) << "product " << i;
    }
}

TEST_P(VectorKernelTest, MatrixProductIsFusedNotMultipliedThenAdded)
{
    // a(0,0) b(0,0) = -1 and a(0,1) b(1,0) = (1 + 2^-12)^2: only a fused
    // multiply-add keeps the 2^-24 of the square.
    Matrix4x4f a, b;
    a.MakeZero();
    b.MakeZero();
    // The square of e is 1 + 2^-11 + 2^-24. Floats just above 1 are 2^-23 apart, so the last term
    // is half a step and rounds away to even when the product is rounded by itself.
    const float e = 1.0F + std::ldexp(1.0F, -12);
    a.Get(0, 0) = -1.0F;
    b.Get(0, 0) = 1.0F;
    a.Get(0, 1) = e;
    b.Get(1, 0) = e;
    Matrix4x4f out;
    Kernels().multiplyMatrices4x4(a, b, out);
    // The fused step adds -1 before rounding, which leaves 2^-11 + 2^-24, a value a float holds
    // exactly.
    const float exact = std::ldexp(1.0F, -11) + std::ldexp(1.0F, -24);
    EXPECT_EQ(exact, out.Get(0, 0));
    // Here the product has already lost its 2^-24, so the result is 2^-11. The inequality shows
    // that the input really separates the two methods.
    const float unfused = e * e + -1.0F;
    EXPECT_NE(unfused, out.Get(0, 0));
}

TEST_P(VectorKernelTest, InPlaceMatrixProductsEqualOutOfPlaceOnes)
{
    RandomSource random(12);
    const Matrix4x4f a = random.NextMatrix();
    const Matrix4x4f b = random.NextMatrix();
    Matrix4x4f separate;
    Kernels().multiplyMatrices4x4(a, b, separate);

    // The output is also an input, so a kernel that stored a row or column before it had finished
    // reading the operand would corrupt later elements.
    Matrix4x4f overA = a;
    Kernels().multiplyMatrices4x4(overA, b, overA);
    EXPECT_TRUE(SameBits(separate, overA));

    Matrix4x4f overB = b;
    Kernels().multiplyMatrices4x4(a, overB, overB);
    EXPECT_TRUE(SameBits(separate, overB));

    // Both operands and the output are one object, the strictest aliasing case. The reference uses
    // the untouched a.
    Matrix4x4f square = a;
    Kernels().multiplyMatrices4x4(square, square, square);
    EXPECT_TRUE(SameBits(ReferenceProduct(a, a), square));
}

TEST_P(VectorKernelTest, AffineProductsAreTheFullProductsTopRowsOverZeroZeroZeroOne)
{
    RandomSource random(14);
    for (int i = 0; i < 50; ++i)
    {
        // Random bottom rows too: the affine product never reads them from a.
        const Matrix4x4f a = random.NextMatrix();
        const Matrix4x4f b = random.NextMatrix();
        // The top three rows still depend on the random bottom row of b, through a(i,3) times
        // b(3,j). Only the bottom row of the result is replaced by constants.
        Matrix4x4f expected = ReferenceProduct(a, b);
        expected.Get(3, 0) = 0.0F;
        expected.Get(3, 1) = 0.0F;
        expected.Get(3, 2) = 0.0F;
        expected.Get(3, 3) = 1.0F;
        Matrix4x4f out;
        Kernels().multiplyAffineMatrices(a, b, out);
        ASSERT_TRUE(SameBits(expected, out)) << "product " << i;
        Matrix4x4f inPlace = a;
        Kernels().multiplyAffineMatrices(inPlace, b, inPlace);
        ASSERT_TRUE(SameBits(expected, inPlace)) << "in-place product " << i;
    }
}

TEST_P(VectorKernelTest, MatrixArrayProductsMatchSingleProducts)
{
    RandomSource random(13);
    const int kCount = 7;
    std::vector<Matrix4x4f> a, b;
    for (int i = 0; i < kCount; ++i)
    {
        a.push_back(random.NextMatrix());
        b.push_back(random.NextMatrix());
    }
    const Matrix4x4f base = random.NextMatrix();

    std::vector<Matrix4x4f> products(kCount);
    Kernels().multiplyMatrixArray(a.data(), b.data(), products.data(), kCount);
    std::vector<Matrix4x4f> withBase(kCount);
    Kernels().multiplyMatrixArrayWithBase(base, a.data(), b.data(), withBase.data(), kCount);
    for (int i = 0; i < kCount; ++i)
    {
        EXPECT_TRUE(SameBits(ReferenceProduct(a[i], b[i]), products[i])) << i;
        // (base x a) x b, in that grouping.
        EXPECT_TRUE(SameBits(ReferenceProduct(ReferenceProduct(base, a[i]), b[i]), withBase[i])) << i;
    }

    // Writes the results over one input array at a time. Element i must be fully read before it is
    // stored, and storing it must not disturb later elements. The base stays separate in both
    // runs.
    std::vector<Matrix4x4f> overA = a;
    Kernels().multiplyMatrixArrayWithBase(base, overA.data(), b.data(), overA.data(), kCount);
    std::vector<Matrix4x4f> overB = b;
    Kernels().multiplyMatrixArrayWithBase(base, a.data(), overB.data(), overB.data(), kCount);
    for (int i = 0; i < kCount; ++i)
    {
        EXPECT_TRUE(SameBits(withBase[i], overA[i])) << i;
        EXPECT_TRUE(SameBits(withBase[i], overB[i])) << i;
    }
}

TEST_P(VectorKernelTest, EveryStreamKernelMatchesItsEvaluationOrderAndWritesExactlyItsOutput)
{
    RandomSource random(14);
    const StreamSource source(random, 9);
    const Matrix4x4f m = random.NextMatrix();
    for (int row = 0; row < kStreamTransformRowCount; ++row)
    {
        for (int column = 0; column < kStreamTransformColumnCount; ++column)
        {
            // A column stands for four more copied bytes, so columns 0 to 5 copy 0 to 20 bytes.
            const int extra = column * 4;
            const std::vector<uint8_t> expected = ReferenceStream(source, m, row, extra);
            // Checks the reference itself before its size is used for the guarded buffer. A wrong
            // size would put the guard in the wrong place.
            ASSERT_EQ(size_t(source.count * StreamOutputSize(row, extra)), expected.size());
            const std::vector<uint8_t> actual = RunIntoGuardedBuffer(expected.size(), [&](uint8_t* out) {
                Kernels().stream[row][column](source.Begin(), source.End(), source.Begin() + kExtraOffset, m, out,
                                              kStride, source.Begin() + kTangentOffset);
            });
            EXPECT_TRUE(expected == actual) << "row " << row << ", " << extra << " extra bytes";
        }
    }
}

TEST_P(VectorKernelTest, PositionOnlyRowRoundsEachStepWhileNormalRowsFuseAll)
{
    // The data must tell the two position orders apart for the table test to
    // catch a row using the other one.
    RandomSource random(14);
    const StreamSource source(random, 9);
    const Matrix4x4f m = random.NextMatrix();
    int differing = 0;
    for (int v = 0; v < source.count; ++v)
    {
        float stepwise[3], fused[3];
        ReferencePositionStepwise(m, source.Float(v, 0), source.Float(v, 4), source.Float(v, 8), stepwise);
        ReferencePositionFused(m, source.Float(v, 0), source.Float(v, 4), source.Float(v, 8), fused);
        // Adds one for a vertex whose two reference positions differ in any bit. If none did, the
        // table test would pass whichever order a row used.
        differing += !SameBits(stepwise, fused, 3);
    }
    EXPECT_GT(differing, 0);

    std::vector<uint8_t> p(size_t(source.count) * 12), pn(size_t(source.count) * 24);
    // Null is passed for the extra bytes and the tangent because column 0 copies nothing and rows
    // 0 and 1 have no tangent.
    Kernels().stream[0][0](source.Begin(), source.End(), nullptr, m, p.data(), kStride, nullptr);
    Kernels().stream[1][0](source.Begin(), source.End(), nullptr, m, pn.data(), kStride, nullptr);
    int positionsDiffer = 0;
    // The positions lie 12 bytes apart in the first output and 24 in the second, where a normal
    // follows each one.
    for (int v = 0; v < source.count; ++v)
        positionsDiffer += std::memcmp(p.data() + v * 12, pn.data() + v * 24, 12) != 0;
    EXPECT_GT(positionsDiffer, 0);
}

TEST_P(VectorKernelTest, NormalsUseThePlainUpperPartOfTheMatrix)
{
    // Under a scale of (1, 2, 1) the normal (0, 1, 0) becomes (0, 2, 0): no
    // inverse transpose, no renormalisation.
    Matrix4x4f m;
    // An inverse transpose would give (0, 0.5, 0) for this normal, and renormalising would give
    // (0, 1, 0), so the expected 2 rules out both. The translation must show up in the position
    // only.
    m.MakeScale(Vector3f(1.0F, 2.0F, 1.0F));
    m.SetPosition(Vector3f(5.0F, 6.0F, 7.0F));
    const float vertex[6] = {1.0F, 1.0F, 1.0F, 0.0F, 1.0F, 0.0F};
    for (int row : {1, 2})
    {
        float tangent[4] = {0.0F, 1.0F, 0.0F, 1.0F};
        float out[10];
        // The end pointer is six floats on, exactly one 24-byte stride, so one vertex is
        // processed. The tangent can live in its own array because it has its own pointer.
        Kernels().stream[row][0](vertex, vertex + 6, nullptr, m, out, 24, tangent);
        // Position (1, 1, 1) scales to (1, 2, 1) and moves by (5, 6, 7) to (6, 8, 8).
        EXPECT_EQ(Vector3f(6.0F, 8.0F, 8.0F), Vector3f(out));
        EXPECT_EQ(Vector3f(0.0F, 2.0F, 0.0F), Vector3f(out + 3));
        if (row == 2)
        {
            EXPECT_EQ(Vector3f(0.0F, 2.0F, 0.0F), Vector3f(out + 6));
        }
    }
}

TEST_P(VectorKernelTest, TangentWIsCopiedAfterTheExtraBytes)
{
    // TransformStreamPNT8 on a tangent with w = -1: 24 bytes of position and
    // normal, 8 copied bytes, then the tangent with w untouched.
    struct Vertex
    {
        float position[3], normal[3];
        uint8_t uv[8];
        float tangent[4];
    } vertex = {{1, 2, 3}, {0, 0, 1}, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 0, 0, -1}};
    Matrix4x4f m;
    m.MakeTranslation(Vector3f(10.0F, 0.0F, 0.0F));
    // Column 2 copies 8 bytes, so the tangent starts at 24 + 8 = 32 and the vertex ends at 48. The
    // translation by 10 must not reach the tangent.
    const std::vector<uint8_t> out = RunIntoGuardedBuffer(48, [&](uint8_t* dst) {
        Kernels().stream[2][2](&vertex, &vertex + 1, vertex.uv, m, dst, sizeof(Vertex), vertex.tangent);
    });
    EXPECT_EQ(0, std::memcmp(out.data() + 24, vertex.uv, 8));
    float tangent[4];
    std::memcpy(tangent, out.data() + 32, 16);
    EXPECT_EQ(Vector3f(1.0F, 0.0F, 0.0F), Vector3f(tangent));
    EXPECT_EQ(-1.0F, tangent[3]);
}

TEST_P(VectorKernelTest, ASingleVertexGivesExactlyOneOutputVertex)
{
    RandomSource random(15);
    const StreamSource source(random, 1);
    const Matrix4x4f m = random.NextMatrix();
    const std::vector<uint8_t> expected = ReferenceStream(source, m, 2, 20);
    // Row 2 and column 5 give the longest vertex, 40 + 20 = 60 bytes. A kernel that handled
    // vertices in groups and wrote a full group would hit the guard.
    const std::vector<uint8_t> actual = RunIntoGuardedBuffer(60, [&](uint8_t* out) {
        Kernels().stream[2][5](source.Begin(), source.Begin() + kStride, source.Begin() + kExtraOffset, m, out, kStride,
                               source.Begin() + kTangentOffset);
    });
    EXPECT_TRUE(expected == actual);
}

TEST_P(VectorKernelTest, AnEmptyStreamWritesNothing)
{
    RandomSource random(16);
    const StreamSource source(random, 1);
    // Begin and end are equal and the output size is 0, so writing even one vertex would damage
    // the guard. The returned empty vector is of no interest.
    RunIntoGuardedBuffer(0, [&](uint8_t* out) {
        Kernels().stream[2][5](source.Begin(), source.Begin(), source.Begin() + kExtraOffset, Matrix4x4f(), out, kStride,
                               source.Begin() + kTangentOffset);
    });
}

TEST_P(VectorKernelTest, SpriteVerticesCarryPositionColourAndTextureCoordinatesInEachForm)
{
    RandomSource random(17);
    const int kCount = 5;
    // A source vertex is five floats: three for position and two for texture coordinates.
    std::vector<float> source(kCount * 5);
    for (float& f : source)
        f = random.Next();
    const Matrix4x4f m = random.NextMatrix();
    const PackedColorRGBA color(10, 20, 30, 40);
    const int sizes[3] = {kSpriteVertexSize, kSpriteVertexSizeN, kSpriteVertexSizeNT};
    for (int form = 0; form < 3; ++form)
    {
        const std::vector<uint8_t> out = RunIntoGuardedBuffer(size_t(kCount * sizes[form]), [&](uint8_t* dst) {
            Kernels().sprite[form](source.data(), source.data() + source.size(), m, dst, color);
        });
        for (int v = 0; v < kCount; ++v)
        {
            const uint8_t* vertex = out.data() + v * sizes[form];
            const float* src = source.data() + v * 5;
            float expected[3];
            // All three sprite forms use the stepwise order, unlike the stream kernels, where
            // adding a normal changes the position order.
            ReferencePositionStepwise(m, src[0], src[1], src[2], expected);
            EXPECT_TRUE(SameBits(expected, reinterpret_cast<const float*>(vertex), 3)) << "form " << form;
            int offset = 12;
            if (form >= 1)
            {
                // Normal and tangent are not in the source. They come from the matrix, as the
                // negated Z axis and the X axis, and are the same for the whole batch.
                EXPECT_EQ(-m.GetAxisZ(), Vector3f(reinterpret_cast<const float*>(vertex + offset)));
                offset += 12;
            }
            EXPECT_EQ(0, std::memcmp(vertex + offset, &color, 4));
            offset += 4;
            EXPECT_EQ(0, std::memcmp(vertex + offset, src + 3, 8));
            offset += 8;
            if (form == 2)
            {
                const float* tangent = reinterpret_cast<const float*>(vertex + offset);
                EXPECT_EQ(m.GetAxisX(), Vector3f(tangent));
                EXPECT_EQ(-1.0F, tangent[3]);
                offset += 16;
            }
            // The offset has walked over each field, which ties the size constants to the layout:
            // 24, 36 and 52 bytes for the three forms.
            EXPECT_EQ(sizes[form], offset);
        }
    }
}

TEST_P(VectorKernelTest, SpriteNormalAndTangentUnderTheIdentity)
{
    const float source[2][5] = {{1, 2, 3, 0.25F, 0.5F}, {-4, 5, -6, 1, 0}};
    // Thirteen floats make 52 bytes: position at 0, normal at 3, colour in slot 6, texture
    // coordinates at 7 and 8, tangent at 9 and its w at 12.
    float out[2][13];
    Kernels().sprite[2](source, source + 2, Matrix4x4f(), out, PackedColorRGBA(1, 2, 3, 4));
    for (int v = 0; v < 2; ++v)
    {
        EXPECT_EQ(Vector3f(source[v]), Vector3f(out[v]));
        EXPECT_EQ(Vector3f(0.0F, 0.0F, -1.0F), Vector3f(out[v] + 3));
        EXPECT_EQ(Vector3f(1.0F, 0.0F, 0.0F), Vector3f(out[v] + 9));
        EXPECT_EQ(-1.0F, out[v][12]);
    }
}

INSTANTIATE_TEST_SUITE_P(KernelSets, VectorKernelTest, ::testing::ValuesIn(AvailableKernelVariants()),
                         KernelVariantName());

// The expected values come from the same references as for the individual sets, so this holds
// whichever set is active. It checks results, not which set ran.
TEST(VectorKernelsTest, PublicKernelsRunTheActiveSet)
{
    RandomSource random(18);
    const Matrix4x4f a = random.NextMatrix();
    const Matrix4x4f b = random.NextMatrix();
    Matrix4x4f out;
    MultiplyMatrices4x4(a, b, out);
    EXPECT_TRUE(SameBits(ReferenceProduct(a, b), out));
    EXPECT_TRUE(SameBits(ReferenceProduct(a, b), a * b));
    Matrix4x4f product = a;
    product *= b;
    EXPECT_TRUE(SameBits(out, product));

    const StreamSource source(random, 3);
    for (int row = 0; row < kStreamTransformRowCount; ++row)
    {
        for (int column = 0; column < kStreamTransformColumnCount; ++column)
        {
            const std::vector<uint8_t> expected = ReferenceStream(source, a, row, column * 4);
            std::vector<uint8_t> actual(expected.size());
            StreamTransformTable[row][column](source.Begin(), source.End(), source.Begin() + kExtraOffset, a,
                                              actual.data(), kStride, source.Begin() + kTangentOffset);
            EXPECT_TRUE(expected == actual) << row << " " << column;
        }
    }
}

TEST(VectorKernelsTest, StreamTableHoldsTheNamedKernels)
{
    // Rows go by attributes and columns by extra bytes divided by four. Comparing addresses
    // catches two swapped entries even if their outputs would agree.
    const StreamTransformFunction expected[3][6] = {
        {TransformStreamP0, TransformStreamP4, TransformStreamP8, TransformStreamP12, TransformStreamP16,
         TransformStreamP20},
        {TransformStreamPN0, TransformStreamPN4, TransformStreamPN8, TransformStreamPN12, TransformStreamPN16,
         TransformStreamPN20},
        {TransformStreamPNT0, TransformStreamPNT4, TransformStreamPNT8, TransformStreamPNT12, TransformStreamPNT16,
         TransformStreamPNT20},
    };
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 6; ++column)
            EXPECT_EQ(expected[row][column], StreamTransformTable[row][column]) << row << " " << column;
}

TEST(VectorKernelsTest, TransposeWorksInPlace)
{
    RandomSource random(19);
    const Matrix4x4f m = random.NextMatrix();
    Matrix4x4f separate;
    TransposeMatrix4x4(m, separate);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(m.Get(r, c), separate.Get(c, r));
    Matrix4x4f inPlace = m;
    // Plain element-by-element copying would overwrite one half of the matrix before it had been
    // read, so the operands must be loaded or swapped first.
    TransposeMatrix4x4(inPlace, inPlace);
    EXPECT_TRUE(SameBits(separate, inPlace));
}

TEST(VectorKernelsTest, SpriteFormFollowsTheChannelMask)
{
    struct Case
    {
        uint32_t mask;
        SpriteVertexTransformFunction expected;
    };
    // Bit 1 selects the normal and bit 5 the tangent, and the tangent counts only together with
    // the normal. The last two cases set all other bits to show that they are ignored.
    const Case cases[] = {
        {0, TransformSpriteVertices},
        {1u << 5, TransformSpriteVertices},         // tangent without normal
        {1u << 1, TransformSpriteVerticesN},
        {(1u << 1) | (1u << 5), TransformSpriteVerticesNT},
        {0xFFFFFFFFu, TransformSpriteVerticesNT},
        {0xFFFFFFFFu & ~(1u << 1), TransformSpriteVertices},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, SelectSpriteVertexTransform(c.mask)) << std::hex << c.mask;
}

TEST(VectorKernelsTest, TheFmaSetIsChosenWhenTheProcessorHasIt)
{
#if ORVEL_VECTOR_KERNELS_FMA_VARIANT
    // Compares addresses, so it checks which set was picked and not what it computes. The FMA set
    // is named only in this branch, since it is tied to the build setting.
    EXPECT_EQ(CpuSupportsFmaKernels() ? &kFmaVectorKernels : &kPortableVectorKernels, &ActiveVectorKernels());
#else
    EXPECT_EQ(&kPortableVectorKernels, &ActiveVectorKernels());
#endif
}
