#pragma once

class Matrix4x4f;

// Transforms an interleaved vertex stream (one stride for every channel) by
// one matrix into packed vertices: position, normal (rows with normals), the
// extra bytes copied unchanged (colour, first and second texture coordinates),
// tangent (tangent row). The normal follows the position directly in the
// source; the extra bytes and the tangent start at their own addresses.
// Normals use the plain 3x3 part: no inverse transpose, no renormalisation.
typedef void (*StreamTransformFunction)(const void* inPositions, const void* inPositionsEnd, const void* inExtraBytes,
                                        const Matrix4x4f& matrix, void* out, int stride, const void* inTangents);

#define ORVEL_DECLARE_STREAM_TRANSFORM(name)                                                                     \
    void name(const void* inPositions, const void* inPositionsEnd, const void* inExtraBytes, const Matrix4x4f& matrix, \
              void* out, int stride, const void* inTangents)

ORVEL_DECLARE_STREAM_TRANSFORM(TransformStreamP0);
ORVEL_DECLARE_STREAM_TRANSFORM(TransformStreamP4);
ORVEL_DECLARE_STREAM_TRANSFORM(TransformStreamP8);
ORVEL_DECLARE_STREAM_TRANSFORM(TransformStreamP12);
ORVEL_DECLARE_STREAM_TRANSFORM(TransformStreamP16);
ORVEL_DECLARE_STREAM_TRANSFORM(TransformStreamP20);
ORVEL_DECLARE_STREAM_TRANSFORM(TransformStreamPN0);
ORVEL_DECLARE_STREAM_TRANSFORM(TransformStreamPN4);
ORVEL_DECLARE_STREAM_TRANSFORM(TransformStreamPN8);
ORVEL_DECLARE_STREAM_TRANSFORM(TransformStreamPN12);
ORVEL_DECLARE_STREAM_TRANSFORM(TransformStreamPN16);
ORVEL_DECLARE_STREAM_TRANSFORM(TransformStreamPN20);
ORVEL_DECLARE_STREAM_TRANSFORM(TransformStreamPNT0);
ORVEL_DECLARE_STREAM_TRANSFORM(TransformStreamPNT4);
ORVEL_DECLARE_STREAM_TRANSFORM(TransformStreamPNT8);
ORVEL_DECLARE_STREAM_TRANSFORM(TransformStreamPNT12);
ORVEL_DECLARE_STREAM_TRANSFORM(TransformStreamPNT16);
ORVEL_DECLARE_STREAM_TRANSFORM(TransformStreamPNT20);

#undef ORVEL_DECLARE_STREAM_TRANSFORM

enum StreamTransformRow
{
    kStreamTransformPosition = 0,
    kStreamTransformPositionNormal = 1,
    kStreamTransformPositionNormalTangent = 2,
    kStreamTransformRowCount = 3,
};
const int kStreamTransformColumnCount = 6;   // 0, 4, 8, 12, 16, 20 extra bytes

// Row by what is transformed, column = extra bytes / 4.
extern const StreamTransformFunction StreamTransformTable[kStreamTransformRowCount][kStreamTransformColumnCount];
