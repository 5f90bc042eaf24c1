#pragma once
#include "Platform/ScriptRuntime/ScriptTypes.h"
#include "ScriptAPI/Vector2.h"
#include "ScriptAPI/Vector3.h"

struct Rectf;

namespace OrvelEngine
{
// OrvelEngine.Rect: x, y (the minimum corner), width, height as float32,
// laid out like the engine's Rectf. Equality is exact; there is no !=.
struct Rect
{
    // Passed to and from the engine as its Rectf.
    typedef ::Rectf NativeValueType;

    float x, y, width, height;

    void ctor(float inX, float inY, float inWidth, float inHeight)
    {
        x = inX;
        y = inY;
        width = inWidth;
        height = inHeight;
    }
    void ctor(Rect source) { *this = source; }
    static Rect FromMinMax(float xmin, float ymin, float xmax, float ymax) { return Rect{xmin, ymin, xmax - xmin, ymax - ymin}; }

    float get_x() const { return x; }
    void set_x(float value) { x = value; }
    float get_y() const { return y; }
    void set_y(float value) { y = value; }
    float get_width() const { return width; }
    void set_width(float value) { width = value; }
    float get_height() const { return height; }
    void set_height(float value) { height = value; }
    Vector2 get_origin() const { return Vector2{x, y}; }
    Vector2 get_dimensions() const { return Vector2{width, height}; }
    Vector2 get_midpoint() const { return Vector2{x + width * 0.5F, y + height * 0.5F}; }
    float get_minX() const { return x; }
    float get_minY() const { return y; }
    float get_maxX() const { return x + width; }
    float get_maxY() const { return y + height; }
    void set_maxX(float value) { width = value - x; }
    void set_maxY(float value) { height = value - y; }

    // Half-open: the maximum edges are outside.
    bool ContainsPoint(Vector2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    bool ContainsPoint(Vector3 p) const { return ContainsPoint(Vector2{p.x, p.y}); }

    static bool op_Equality(Rect a, Rect b) { return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height; }

    bool Equals(Ref<System::Object> other) const;
    int32_t GetHashCode() const
    {
        return FloatHash(x) ^ ShiftLeft(FloatHash(width), 2) ^ ShiftRight(FloatHash(y), 2) ^ ShiftRight(FloatHash(height), 1);
    }
    Ref<System::String> ToString() const;
};

inline bool operator==(Rect a, Rect b) { return Rect::op_Equality(a, b); }
// Rect has no != of its own.
bool operator!=(Rect, Rect) = delete;

void RegisterRectClass(Durnex::Image* image);
} // namespace OrvelEngine
