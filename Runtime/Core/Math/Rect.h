/*
 * Holds a rectangle as one corner and a size, and works out the far edges, centre and containment
 * from them on demand. Changing x or y therefore moves the whole rectangle and keeps its size.
 */
#pragma once
#include "Runtime/Core/Math/Vector2.h"

// Axis-aligned rectangle: corner x, y and a width and height.
struct Rectf
{
    float x, y, width, height;

    constexpr Rectf() : x(0.0F), y(0.0F), width(0.0F), height(0.0F) {}
    constexpr Rectf(float inX, float inY, float inWidth, float inHeight) : x(inX), y(inY), width(inWidth), height(inHeight) {}

    void Set(float inX, float inY, float inWidth, float inHeight) { x = inX; y = inY; width = inWidth; height = inHeight; }
    float GetXMin() const { return x; }
    float GetYMin() const { return y; }
    float GetXMax() const { return x + width; }
    float GetYMax() const { return y + height; }
    Vector2f GetPosition() const { return Vector2f(x, y); }
    Vector2f GetSize() const { return Vector2f(width, height); }
    Vector2f GetCenter() const { return Vector2f(x + width * 0.5F, y + height * 0.5F); }
    // Negative sizes count as empty too, and Contains is then false for every point.
    bool IsEmpty() const { return width <= 0.0F || height <= 0.0F; }

    // The minimum edges belong to the rectangle, the maximum edges do not.
    bool Contains(float px, float py) const { return px >= x && px < x + width && py >= y && py < y + height; }
    // Rectangles that touch share no point: with x = 0 and width = 10, px = 10 is outside, and
    // belongs to a neighbour starting at 10.
    bool Contains(const Vector2f& p) const { return Contains(p.x, p.y); }

    bool operator==(const Rectf& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
    bool operator!=(const Rectf& o) const { return !(*this == o); }
};
