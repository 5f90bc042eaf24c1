#include <cmath>
#include "Runtime/Core/Math/Matrix4x4.h"

// Gauss-Jordan elimination on [M | I] in single precision with partial
// pivoting; the right half ends up as the inverse.
bool Matrix4x4f::InvertGeneral(Matrix4x4f& out) const
{
    float rows[4][8];
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            rows[r][c] = Get(r, c);
            rows[r][4 + c] = r == c ? 1.0F : 0.0F;
        }
    }

    // pivotRow[column]: the row that pivots that column. Unused rows keep
    // their order, so ties go to the earlier row.
    int pivotRow[4];
    bool used[4] = {false, false, false, false};
    for (int column = 0; column < 4; ++column)
    {
        int pivot = -1;
        for (int r = 0; r < 4; ++r)
        {
            if (!used[r] && (pivot < 0 || std::fabs(rows[r][column]) > std::fabs(rows[pivot][column])))
                pivot = r;
        }
        const float* p = rows[pivot];
        if (p[column] == 0.0F)
        {
            out.MakeZero();
            return false;
        }
        used[pivot] = true;
        pivotRow[column] = pivot;
        for (int r = 0; r < 4; ++r)
        {
            if (used[r])
                continue;
            float* target = rows[r];
            const float multiplier = target[column] / p[column];
            for (int c = column + 1; c < 4; ++c)
                target[c] -= multiplier * p[c];
            // Zeros of the pivot row leave the identity half alone (and keep
            // a huge multiplier from turning 0 into NaN).
            for (int c = 4; c < 8; ++c)
            {
                if (p[c] != 0.0F)
                    target[c] -= multiplier * p[c];
            }
        }
    }

    // Back substitution, last pivot row first.
    for (int column = 3; column >= 0; --column)
    {
        float* p = rows[pivotRow[column]];
        const float scale = 1.0F / p[column];
        for (int c = 4; c < 8; ++c)
            p[c] *= scale;
        for (int above = 0; above < column; ++above)
        {
            float* target = rows[pivotRow[above]];
            const float m = target[column];
            for (int c = 4; c < 8; ++c)
                target[c] -= p[c] * m;
        }
    }

    // Computed into locals, so `out` may be this matrix. Row `column` of the
    // inverse is the right half of that column's pivot row.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.Get(r, c) = rows[pivotRow[r]][4 + c];
    return true;
}

bool Matrix4x4f::InvertAffine(Matrix4x4f& out) const
{
    const float m00 = Get(0, 0), m01 = Get(0, 1), m02 = Get(0, 2);
    const float m10 = Get(1, 0), m11 = Get(1, 1), m12 = Get(1, 2);
    const float m20 = Get(2, 0), m21 = Get(2, 1), m22 = Get(2, 2);
    const float t0 = Get(0, 3), t1 = Get(1, 3), t2 = Get(2, 3);

    // Positive and negative terms summed apart, to lose less to cancellation.
    float positive = 0.0F;
    float negative = 0.0F;
    const float terms[6] = {
        m00 * m11 * m22, m10 * m21 * m02, m20 * m01 * m12,
        -m20 * m11 * m02, -m10 * m01 * m22, -m00 * m21 * m12,
    };
    for (float term : terms)
    {
        if (term >= 0.0F)
            positive += term;
        else
            negative += term;
    }
    const float determinant = positive + negative;
    if (determinant * determinant < 1e-25F)
    {
        out.MakeZero();
        return false;
    }

    float inverse[3][3];
    inverse[0][0] = (m11 * m22 - m21 * m12) / determinant;
    inverse[0][1] = -(m01 * m22 - m21 * m02) / determinant;
    inverse[0][2] = (m01 * m12 - m11 * m02) / determinant;
    inverse[1][0] = -(m10 * m22 - m20 * m12) / determinant;
    inverse[1][1] = (m00 * m22 - m20 * m02) / determinant;
    inverse[1][2] = -(m00 * m12 - m10 * m02) / determinant;
    inverse[2][0] = (m10 * m21 - m20 * m11) / determinant;
    inverse[2][1] = -(m00 * m21 - m20 * m01) / determinant;
    inverse[2][2] = (m00 * m11 - m10 * m01) / determinant;

    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
            out.Get(r, c) = inverse[r][c];
        out.Get(r, 3) = -(inverse[r][0] * t0 + inverse[r][1] * t1 + inverse[r][2] * t2);
        out.Get(3, r) = 0.0F;
    }
    out.Get(3, 3) = 1.0F;
    return true;
}

MatrixScaleClass ClassifyMatrixScale(const Matrix4x4f& m, float& outScale, float epsilon)
{
    outScale = 1.0F;
    const float a = Magnitude(m.GetAxisX());
    const float b = Magnitude(m.GetAxisY());
    const float c = Magnitude(m.GetAxisZ());
    const float lo = std::fmin(a, std::fmin(b, c));
    const float hi = std::fmax(a, std::fmax(b, c));
    const double eps = epsilon;
    if (!(double(lo) < 1.0 - eps) && !(double(hi) > 1.0 + eps))
        return kMatrixNoScale;
    if (lo != 0.0F && hi / lo < 1.0F + epsilon)
    {
        outScale = lo;
        return kMatrixUniformScale;
    }
    return kMatrixNonUniformScale;
}
