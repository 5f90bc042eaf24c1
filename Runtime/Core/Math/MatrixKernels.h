#pragma once

class Matrix4x4f;

// The hot matrix loops. Each element of a product is
// fma(a[r][3], b[3][j], fma(a[r][2], b[2][j], fma(a[r][1], b[1][j], a[r][0] * b[0][j]))),
// and both operands are read before anything is stored.

// The destination may be the source.
void TransposeMatrix4x4(const Matrix4x4f& source, Matrix4x4f& destination);
// destination = a x b; the destination may be a or b.
void MultiplyMatrices4x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& destination);
// destination[i] = a[i] x b[i].
void MultiplyMatrixArray(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* destination, int count);
// destination[i] = (base x a[i]) x b[i]; the destination may be array a or array b.
void MultiplyMatrixArrayWithBase(const Matrix4x4f& base, const Matrix4x4f* a, const Matrix4x4f* b,
                                 Matrix4x4f* destination, int count);
