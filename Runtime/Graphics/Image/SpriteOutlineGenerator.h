#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/Core/Math.h"

// Traces the alpha of RGBA pixels into a few closed polygons, outer
// outlines and holes, that enclose every pixel whose alpha is above a
// threshold, with far fewer vertices than the pixel staircase.
// Coordinates are pixel corners: (0, 0) is the first corner of row 0 and
// column 0 of the given buffer; x grows along a row, y from row to row.
struct OutlineVertex
{
    float x = 0.0F, y = 0.0F;
    float normalX = 0.0F, normalY = 0.0F;
    int32_t sign = 0;
    float accumulatedCost = 0.0F;
    // -1: the vertex cannot be removed.
    float removalCost = 0.0F;
    float moveDistance = 0.0F;
};

struct OutlineContour
{
    enum : int32_t
    {
        kOuter = '+',
        kHole = '-',
    };
    std::vector<OutlineVertex> points;
    int32_t width = 0, height = 0;
    int32_t kind = kOuter;
    float area = 0.0F;
    float minX = 0.0F, minY = 0.0F, maxX = 0.0F, maxY = 0.0F;
    std::vector<OutlineVertex> saved;
    std::vector<int32_t> dirty;
};

class SpriteOutlineGenerator
{
public:
    // pixels: width x height RGBA. mode 1 removes the cheapest vertices; any
    // other mode keeps the farthest ones. A negative simplification value
    // picks one from the traced areas.
    void Generate(const uint8_t* pixels, int width, int height, uint8_t alphaThreshold, bool holeDetection,
                  unsigned extrude, int mode, float simplification, float offset);
    // False without a contour; else the box of every contour's box.
    bool GetBounds(Rectf& bounds) const;
    const std::vector<OutlineContour>& GetContours() const { return m_Contours; }
    // Mode 1's removal of the cheapest vertices, from the contour's saved
    // points, before clipping and rounding: never makes the contour cross
    // itself. Generate runs it on every contour.
    static void RemoveCheapestVertices(OutlineContour& contour, float value);

private:
    std::vector<OutlineContour> m_Contours;
};
