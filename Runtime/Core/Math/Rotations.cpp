/*
 * Converts rotations between quaternions, matrices, look directions and vector pairs, and blends
 * or measures quaternions. Matrices hold the rotated axes as columns, and the look functions build
 * such a frame first and then turn it into a quaternion. Inputs described as unit length are not
 * checked or normalised here; only the look direction is normalised on entry.
 */
#include "Runtime/Core/Math/Rotations.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Core/Math/Matrix4x4.h"

namespace
{
// The 3x3 rotation written into any column-major matrix of `stride` rows.
void WriteRotation(const Quaternionf& q, float* m, int stride)
{
    // Column c starts at c * stride, and only its first three rows are written. A quarter turn
    // about z (z = w = 0.7071) gives m[1] = 1 and m[stride] = -1, so x turns to y.
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    m[0] = 1.0F - 2.0F * (y * y + z * z);
    m[1] = 2.0F * (x * y + w * z);
    m[2] = 2.0F * (x * z - w * y);
    m[stride + 0] = 2.0F * (x * y - w * z);
    m[stride + 1] = 1.0F - 2.0F * (x * x + z * z);
    m[stride + 2] = 2.0F * (y * z + w * x);
    m[2 * stride + 0] = 2.0F * (x * z + w * y);
    m[2 * stride + 1] = 2.0F * (y * z - w * x);
    m[2 * stride + 2] = 1.0F - 2.0F * (x * x + y * y);
}
} // namespace

void RotationMatrix3x3FromQuaternion(const Quaternionf& q, Matrix3x3f& out)
{
    WriteRotation(q, out.m_Data, 3);
}

void RotationMatrix4x4FromQuaternion(const Quaternionf& q, Matrix4x4f& out)
{
    // WriteRotation leaves the fourth row and column alone, so they must be set first.
    out.MakeIdentity();
    WriteRotation(q, out.m_Data, 4);
}

Quaternionf QuaternionFromRotationMatrix(const Matrix3x3f& m)
{
    Quaternionf q;
    const float trace = m.Get(0, 0) + m.Get(1, 1) + m.Get(2, 2);
    if (trace > 0.0F)
    {
        // For a rotation, trace + 1 is 4w², so s is 2w. The identity has trace 3, hence s = 2, w =
        // 1 and f = 0.25.
        const float s = std::sqrt(trace + 1.0F);
        q.w = s * 0.5F;
        const float f = 0.5F / s;
        q.x = f * (m.Get(2, 1) - m.Get(1, 2));
        q.y = f * (m.Get(0, 2) - m.Get(2, 0));
        q.z = f * (m.Get(1, 0) - m.Get(0, 1));
    }
    else
    {
        // w may be near zero here, and dividing by it would magnify rounding. Solving for the
        // largest of x, y and z first keeps s well above zero.
        int i = 0;
        if (m.Get(1, 1) > m.Get(0, 0))
            i = 1;
        if (m.Get(2, 2) > std::max(m.Get(0, 0), m.Get(1, 1)))
            i = 2;
        const int j = (i + 1) % 3;
        const int k = (j + 1) % 3;
        // s is twice the chosen part. A half turn about x has diagonal 1, -1, -1: i = 0, s = 2,
        // q.x = 1 and w = 0.
        const float s = std::sqrt(m.Get(i, i) - m.Get(j, j) - m.Get(k, k) + 1.0F);
        q[i] = s * 0.5F;
        const float f = 0.5F / s;
        q.w = f * (m.Get(k, j) - m.Get(j, k));
        q[j] = f * (m.Get(j, i) + m.Get(i, j));
        q[k] = f * (m.Get(k, i) + m.Get(i, k));
    }
    // Takes out the length error left by rounding or a slightly skewed matrix.
    return q / Magnitude(q);
}

bool RotationMatrixFromLook(const Vector3f& direction, const Vector3f& up, Matrix3x3f& out)
{
    const float length = Magnitude(direction);
    if (length < 1e-5F)
    {
        out.SetIdentity();
        return false;
    }
    const Vector3f z = direction / length;
    // Up crossed with z gives x, and z crossed with x gives y, which keeps the frame right-handed;
    // swapping operands would mirror an axis.
    Vector3f x = Cross(up, z);
    const float xLength = Magnitude(x);
    if (xLength < 1e-5F)
    {
        out.SetIdentity();
        return false;
    }
    x /= xLength;
    const Vector3f y = Cross(z, x);
    // The negated test also rejects NaN, for which a plain "greater or equal" would be false.
    if (!(std::fabs(SqrMagnitude(y) - 1.0F) < 1e-6F))
        return false;
    out.SetColumn(0, x);
    out.SetColumn(1, y);
    out.SetColumn(2, z);
    return true;
}

bool QuaternionFromLook(const Vector3f& direction, const Vector3f& up, Quaternionf& out)
{
    // The local matrix takes the identity written on failure, so out stays untouched.
    Matrix3x3f m;
    if (!RotationMatrixFromLook(direction, up, m))
        return false;
    out = QuaternionFromRotationMatrix(m);
    return true;
}

void FromToRotation(const Vector3f& from, const Vector3f& to, Matrix3x3f& out)
{
    // The cosine of the angle, given unit inputs. Both near-parallel cases leave early because the
    // cross product that serves as the axis vanishes there.
    const float e = Dot(from, to);
    if (double(e) > 0.999999)
    {
        out.SetIdentity();
        return;
    }
    if (double(e) < -0.999999)
    {
        // Opposite vectors: a half turn about an axis perpendicular to both.
        Vector3f left = Cross(from, Vector3f(1.0F, 0.0F, 0.0F));
        // from lies almost along x, so its cross product with x is too short to normalise; y is
        // used instead.
        if (from.y * from.y + from.z * from.z < 1e-6F)
            left = Cross(from, Vector3f(0.0F, 1.0F, 0.0F));
        left = Normalize(left);
        const Vector3f up = Cross(left, from);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                out.Get(r, c) = up[r] * up[c] - from[r] * from[c] - left[r] * left[c];
        return;
    }
    const Vector3f v = Cross(from, to);
    // Equals 1 / (1 + e) for unit vectors. Turning x to y gives e = 0, v = (0, 0, 1) and h = 1: a
    // quarter turn about z.
    const float h = (1.0F - e) / Dot(v, v);
    out.Get(0, 0) = e + h * v.x * v.x;
    out.Get(0, 1) = h * v.x * v.y - v.z;
    out.Get(0, 2) = h * v.x * v.z + v.y;
    out.Get(1, 0) = h * v.x * v.y + v.z;
    out.Get(1, 1) = e + h * v.y * v.y;
    out.Get(1, 2) = h * v.y * v.z - v.x;
    out.Get(2, 0) = h * v.x * v.z - v.y;
    out.Get(2, 1) = h * v.y * v.z + v.x;
    out.Get(2, 2) = e + h * v.z * v.z;
}

Quaternionf Slerp(const Quaternionf& q1, const Quaternionf& q2, float t)
{
    // A negative dot means q2 lies on the far side; its negation is the same rotation by the
    // shorter way. t is not clamped.
    float d = Dot(q1, q2);
    Quaternionf target = q2;
    if (d < 0.0F)
    {
        d = -d;
        target = -q2;
    }
    // The limit also keeps sin(angle), the divisor, above about 0.31.
    if (d < 0.95F)
    {
        const float angle = std::acos(d);
        return (q1 * std::sin((1.0F - t) * angle) + target * std::sin(t * angle)) / std::sin(angle);
    }
    // Nearly parallel: the normalised straight line is accurate and stable.
    const Quaternionf blended = q1 + (target - q1) * t;
    return blended / Magnitude(blended);
}

float AngleBetweenRotations(const Quaternionf& q1, const Quaternionf& q2)
{
    // The dot is the cosine of half the angle, hence the doubling. Rounding can push it just past
    // 1, where acos gives NaN, so it is capped.
    return 2.0F * std::acos(std::min(std::fabs(Dot(q1, q2)), 1.0F));
}
