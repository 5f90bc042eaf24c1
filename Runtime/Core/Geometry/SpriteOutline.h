#pragma once
#include <cstdint>
#include "Runtime/Core/Containers/DynamicArray.h"

// A point of a traced sprite outline: x and y first; the tracer's working
// values travel with it.
struct OutlinePoint
{
    float x, y;
    float normalX, normalY;
    int32_t sign;
    float accumulatedCost;
    float removalCost;
    float moveDistance;
};
static_assert(sizeof(OutlinePoint) == 32, "outline points are 32-byte records");

// One closed outline around the opaque pixels of a sprite (its last point
// connects back to the first), or around a hole in them.
struct SpriteOutline
{
    enum : char
    {
        kSolid = '+',
        kHole = '-',
    };

    DynamicArray<OutlinePoint> m_Points;
    char m_Sign = kSolid;
    DynamicArray<OutlinePoint> m_SavedPoints;
    DynamicArray<int32_t> m_DirtyIndices;
};

typedef DynamicArray<SpriteOutline> SpriteOutlines;
