#pragma once
#include <cstdint>
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Math.h"

class Texture2D;

// One outline path of a sprite, in sprite units relative to its pivot.
typedef DynamicArray<Vector2f> OutlinePath;
typedef DynamicArray<OutlinePath> OutlinePaths;

// The pixel columns x0..x1-1 and rows y0..y1-1 a rectangle covers, cut to
// the texture (also at 0 on the left and bottom).
struct PixelBounds
{
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
PixelBounds RectToPixelBounds(int textureWidth, int textureHeight, const Rectf& rect);

// Fills paths with one path per outline the generator finds in the
// rectangle's pixels. A null texture gives nothing; an unreadable one logs
// and leaves the paths untouched, as does a rectangle, pivot, pixel density,
// detail or tolerance that is not finite (or a rectangle far off the texture).
void GenerateSpriteOutline(Texture2D* texture, const Rectf& rect, const Vector2f& pivotOffset, float detail,
                           uint8_t alphaTolerance, int extrude, int mode, OutlinePaths& paths, float pixelsPerUnit,
                           float holeTolerance);

extern const char* const kSpriteOutlineReadFailedMessage;
extern const char* const kSpriteOutlineBadInputMessage;
