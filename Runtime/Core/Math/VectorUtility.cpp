/*
 * Builds perpendicular vectors, normalises, and interpolates directions. OrthoNormalVector is the
 * fallback of the others: OrthoNormalize uses it when b is parallel to a, and SlerpVector3 when
 * its inputs point opposite ways.
 */
#include "Runtime/Core/Math/VectorUtility.h"
#include <cmath>
#include "Runtime/Core/Math/Matrix3x3.h"

Vector3f OrthoNormalVector(const Vector3f& n)
{
    // The limit is the square root of one half. Above it x and y may both be near 0, so the y-z
    // plane is used; otherwise x*x + y*y is at least about one half for a unit vector, so neither
    // branch divides by nearly 0.
    if (std::fabs(n.z) > 0.70710677F)
    {
        const float k = 1.0F / std::sqrt(n.y * n.y + n.z * n.z);
        return Vector3f(0.0F, -n.z * k, n.y * k);
    }
    const float k = 1.0F / std::sqrt(n.x * n.x + n.y * n.y);
    return Vector3f(-n.y * k, n.x * k, 0.0F);
}

void OrthoNormalize(Vector3f& a, Vector3f& b)
{
    const float aLength = Magnitude(a);
    a = aLength > 1e-5F ? a / aLength : Vector3f(1.0F, 0.0F, 0.0F);
    b = b - a * Dot(a, b);
    const float bLength = Magnitude(b);
    b = bLength < 1e-5F ? OrthoNormalVector(a) : b / bLength;
}

Vector3f NormalizeRobust(const Vector3f& v, float& outInverseLength)
{
    float c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = std::fabs(v[i]) < 1e-5F ? 0.0F : v[i];

    int dominant = 0;
    for (int i = 1; i < 3; ++i)
    {
        if (std::fabs(c[i]) > std::fabs(c[dominant]))
            dominant = i;
    }
    const float m = std::fabs(c[dominant]);
    if (m == 0.0F)
    {
        outInverseLength = 0.0F;
        return Vector3f(0.0F, 1.0F, 0.0F);
    }
    const int i1 = (dominant + 1) % 3;
    const int i2 = (dominant + 2) % 3;
    const float p = c[i1] / m;
    const float q = c[i2] / m;
    // For (3, 0, 4), m is 4, p is 0.75, q is 0 and k is 0.8, giving (0.6, 0, 0.8) and an inverse
    // length of 0.8 / 4 = 0.2.
    const double k = 1.0 / std::sqrt(1.0 + double(p) * double(p) + double(q) * double(q));
    Vector3f result;
    result[i1] = float(double(p) * k);
    result[i2] = float(double(q) * k);
    // m is an absolute value, so p and q kept their signs but the dominant component needs its own
    // put back.
    result[dominant] = c[dominant] < 0.0F ? float(-k) : float(k);
    outInverseLength = float(k / double(m));
    return result;
}

Vector3f SlerpVector3(const Vector3f& a, const Vector3f& b, float t)
{
    const float la = Magnitude(a);
    const float lb = Magnitude(b);
    if (la < 1e-5F || lb < 1e-5F)
        return a * (1.0F - t) + b * t;
    const float c = Dot(a, b) / (la * lb);
    // Nearly parallel inputs have a cross product too short to give an axis, and a plain blend is
    // close enough. Together with the test below this also keeps acos within its domain when
    // rounding pushes c past 1 or -1.
    if (c > 0.99999F)
        return a * (1.0F - t) + b * t;

    Vector3f axis;
    float angle;
    // Opposite directions have no unique axis, so any perpendicular of a serves, with t taking its
    // share of a half turn.
    if (c < -0.99999F)
    {
        axis = OrthoNormalVector(a / la);
        angle = t * 3.1415927F;
    }
    else
    {
        axis = Normalize(Cross(a, b));
        angle = std::acos(c) * t;
    }
    Matrix3x3f rotation;
    rotation.MakeAxisAngle(axis, angle);
    const float length = (1.0F - t) * la + t * lb;
    return rotation.MultiplyVector3(a / la) * length;
}
