#pragma once
#include <vector>
#include "Runtime/Core/Math.h"
#include "Runtime/Graphics/SpriteOutline.h"

class Sprite;

// One or more closed 2D outlines. The 2D polygon collider keeps one as its
// shape, edits it from scripts and fits it to a sprite's outline.
class Polygon2D
{
public:
    Polygon2D();

    // One path: the 2 x 2 square around the origin.
    void Reset();
    void SetPathCount(int count);
    // Index 0 of an empty list makes the path; other indices out of range log.
    void SetPath(int index, const OutlinePath& points);
    void GenerateFromSprite(Sprite& sprite, const Vector2f& offset, float detail, uint8_t alphaTolerance,
                            float holeTolerance);

    int GetPathCount() const { return static_cast<int>(m_Paths.size()); }
    const OutlinePath& GetPath(int index) const { return m_Paths[static_cast<size_t>(index)]; }
    const OutlinePaths& GetPaths() const { return m_Paths; }
    OutlinePaths& GetPaths() { return m_Paths; }

private:
    OutlinePaths m_Paths;
};

extern const char* const kPolygonPathOutOfBoundsMessage;
