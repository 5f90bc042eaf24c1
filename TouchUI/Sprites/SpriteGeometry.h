#pragma once
// The values sprites and their users exchange: the axis plane, anchor and
// winding of a quad, a UV frame, and the world-space rectangle clipping is
// given in.
#include <cmath>
#include <cstdint>
#include <limits>
#include "ScriptAPI/MathValues.h"

enum class SpriteAnchor : int32_t
{
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8,
    TextureOffset = 9,
};

enum class SpritePlane : int32_t
{
    XY = 0,
    XZ = 1,
    YZ = 2,
};

enum class WindingOrder : int32_t
{
    CounterClockwise = 0,
    Clockwise = 1,
};

// One UV frame. A frame whose minimum corner is (1, 1) is "no frame set".
// With the TextureOffset anchor the quad's edges are size x scaleFactor x
// offset, so the default frame centres the quad and a trimmed atlas frame
// moves the corners by its offsets.
struct SpriteFrame
{
    OrvelEngine::Rect uvs;
    OrvelEngine::Vector2 scaleFactor;
    OrvelEngine::Vector2 topLeftOffset;
    OrvelEngine::Vector2 bottomRightOffset;

    static SpriteFrame Default()
    {
        return SpriteFrame{{1.0F, 1.0F, 1.0F, 1.0F}, {0.5F, 0.5F}, {-1.0F, 1.0F}, {1.0F, -1.0F}};
    }
};

// A frame as an object, where frames are shared or kept as objects.
class SpriteFrameRecord
{
public:
    SpriteFrameRecord() = default;
    explicit SpriteFrameRecord(const SpriteFrame& frame) { Copy(frame); }
    SpriteFrameRecord(const SpriteFrameRecord& other) { Copy(other); }
    SpriteFrameRecord& operator=(const SpriteFrameRecord& other)
    {
        Copy(other);
        return *this;
    }

    void Copy(const SpriteFrame& frame)
    {
        uvs = frame.uvs;
        scaleFactor = frame.scaleFactor;
        topLeftOffset = frame.topLeftOffset;
        bottomRightOffset = frame.bottomRightOffset;
    }
    void Copy(const SpriteFrameRecord& other) { Copy(other.ToStruct()); }
    SpriteFrame ToStruct() const { return SpriteFrame{uvs, scaleFactor, topLeftOffset, bottomRightOffset}; }

    OrvelEngine::Rect uvs = SpriteFrame::Default().uvs;
    OrvelEngine::Vector2 scaleFactor = SpriteFrame::Default().scaleFactor;
    OrvelEngine::Vector2 topLeftOffset = SpriteFrame::Default().topLeftOffset;
    OrvelEngine::Vector2 bottomRightOffset = SpriteFrame::Default().bottomRightOffset;
};

// A rectangle in space given by three corners (the fourth follows); its
// width and height are measured when first asked.
struct Rect3D
{
    OrvelEngine::Vector3 topLeft;
    OrvelEngine::Vector3 topRight;
    OrvelEngine::Vector3 bottomLeft;
    OrvelEngine::Vector3 bottomRight;
    float cachedWidth;
    float cachedHeight;

    static Rect3D Make(const OrvelEngine::Rect& r)
    {
        Rect3D result{};
        result.FromRect(r);
        return result;
    }
    static Rect3D Make(OrvelEngine::Vector3 tl, OrvelEngine::Vector3 tr, OrvelEngine::Vector3 bl)
    {
        Rect3D result{};
        result.FromPoints(tl, tr, bl);
        return result;
    }

    void FromPoints(OrvelEngine::Vector3 tl, OrvelEngine::Vector3 tr, OrvelEngine::Vector3 bl)
    {
        topLeft = tl;
        topRight = tr;
        bottomLeft = bl;
        bottomRight = tr + (bl - tl);
        cachedWidth = std::numeric_limits<float>::quiet_NaN();
        cachedHeight = std::numeric_limits<float>::quiet_NaN();
    }
    void FromRect(const OrvelEngine::Rect& r)
    {
        FromPoints({r.get_minX(), r.get_maxY(), 0.0F}, {r.get_maxX(), r.get_maxY(), 0.0F}, {r.get_minX(), r.get_minY(), 0.0F});
    }

    float width()
    {
        if (std::isnan(cachedWidth))
            cachedWidth = OrvelEngine::Vector3::DistanceBetween(topLeft, topRight);
        return cachedWidth;
    }
    float height()
    {
        if (std::isnan(cachedHeight))
            cachedHeight = OrvelEngine::Vector3::DistanceBetween(topLeft, bottomLeft);
        return cachedHeight;
    }

    OrvelEngine::Rect GetRect() const { return OrvelEngine::Rect::FromMinMax(bottomLeft.x, bottomLeft.y, topRight.x, topLeft.y); }

    // Every corner through the matrix as an affine point transform.
    void MultFast(const OrvelEngine::Matrix4x4& m)
    {
        topLeft = m.TransformPointAffine(topLeft);
        topRight = m.TransformPointAffine(topRight);
        bottomLeft = m.TransformPointAffine(bottomLeft);
        bottomRight = m.TransformPointAffine(bottomRight);
        cachedWidth = std::numeric_limits<float>::quiet_NaN();
        cachedHeight = std::numeric_limits<float>::quiet_NaN();
    }

    // The axis-aligned rectangle around r's corners in the target space.
    static Rect3D MultFast(const Rect3D& r, const OrvelEngine::Matrix4x4& m);
};
