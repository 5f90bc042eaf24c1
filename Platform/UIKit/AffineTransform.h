#pragma once
#include <cmath>

// A 2D affine transform in the platform's row-vector convention: a point
// (x, y) maps to (a·x + c·y + tx, b·x + d·y + ty).
struct AffineTransform
{
    float a = 1.0F;
    float b = 0.0F;
    float c = 0.0F;
    float d = 1.0F;
    float tx = 0.0F;
    float ty = 0.0F;

    static AffineTransform Identity() { return AffineTransform(); }
    static AffineTransform Zero() { return AffineTransform{0.0F, 0.0F, 0.0F, 0.0F, 0.0F, 0.0F}; }
    static AffineTransform Rotation(float radians)
    {
        const float cosine = std::cos(radians);
        const float sine = std::sin(radians);
        return AffineTransform{cosine, sine, -sine, cosine, 0.0F, 0.0F};
    }
    bool IsIdentity() const { return a == 1.0F && b == 0.0F && c == 0.0F && d == 1.0F && tx == 0.0F && ty == 0.0F; }
};

// `first` applied, then `second`.
inline AffineTransform ConcatTransforms(const AffineTransform& first, const AffineTransform& second)
{
    return AffineTransform{first.a * second.a + first.b * second.c,
                           first.a * second.b + first.b * second.d,
                           first.c * second.a + first.d * second.c,
                           first.c * second.b + first.d * second.d,
                           first.tx * second.a + first.ty * second.c + second.tx,
                           first.tx * second.b + first.ty * second.d + second.ty};
}

// A singular transform has no inverse and comes back unchanged, as the
// platform's own inversion does.
inline AffineTransform InvertTransform(const AffineTransform& t)
{
    const float determinant = t.a * t.d - t.b * t.c;
    if (determinant == 0.0F)
        return t;
    const float a = t.d / determinant;
    const float b = -t.b / determinant;
    const float c = -t.c / determinant;
    const float d = t.a / determinant;
    return AffineTransform{a, b, c, d, -(t.tx * a + t.ty * c), -(t.tx * b + t.ty * d)};
}
