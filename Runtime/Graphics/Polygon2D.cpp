/*
 * Keeps the list of outlines behind a 2D polygon: it starts as one square and can then be resized,
 * edited path by path or replaced by a sprite's outline. The list may be empty, after
 * SetPathCount(0) for instance, so path 0 is not a given.
 */
#include "Runtime/Graphics/Polygon2D.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Graphics/Sprite.h"

const char* const kPolygonPathOutOfBoundsMessage = "Failed setting path. Index is out of bounds.";

Polygon2D::Polygon2D()
{
    Reset();
}

void Polygon2D::Reset()
{
    m_Paths.Clear();
    m_Paths.ResizeInitialized(1);
    OutlinePath& square = m_Paths[0];
    square.Reserve(4);
    for (const Vector2f& point : {Vector2f(-1.0F, -1.0F), Vector2f(-1.0F, 1.0F), Vector2f(1.0F, 1.0F),
                                  Vector2f(1.0F, -1.0F)})
        square.PushBack(point);
}

void Polygon2D::SetPathCount(int count)
{
    m_Paths.ResizeInitialized(static_cast<size_t>(count < 0 ? 0 : count));
}

void Polygon2D::SetPath(int index, const OutlinePath& points)
{
    ORVEL_GUARD(index >= 0, kPolygonPathOutOfBoundsMessage);
    // After SetPathCount(0), SetPath(0, points) still works, while index 1 on the empty list only
    // logs.
    if (index == 0 && m_Paths.Empty())
        m_Paths.ResizeInitialized(1);
    ORVEL_GUARD(!(static_cast<size_t>(index) >= m_Paths.size()), kPolygonPathOutOfBoundsMessage);
    m_Paths[static_cast<size_t>(index)] = points;
}

void Polygon2D::GenerateFromSprite(Sprite& sprite, const Vector2f& offset, float detail, uint8_t alphaTolerance,
                                   float holeTolerance)
{
    // Cleared first, so paths from before the call do not mix with the sprite's.
    m_Paths.Clear();
    sprite.GenerateOutline(detail, alphaTolerance, m_Paths, 0, holeTolerance);
    if (offset.x == 0.0F && offset.y == 0.0F)
        return;
    for (OutlinePath& path : m_Paths)
        for (Vector2f& point : path)
            point = Vector2f(point.x + offset.x, point.y + offset.y);
}
