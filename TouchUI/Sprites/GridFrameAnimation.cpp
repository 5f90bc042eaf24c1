/*
 * Copies a grid clip and turns its pixel grid into UV frames, leaving the cutting itself to the
 * base class.
 */
#include "TouchUI/Sprites/GridFrameAnimation.h"
#include "TouchUI/Sprites/SpriteRoot.h"

GridFrameAnimation::GridFrameAnimation(const GridFrameAnimation& other)
    : FrameAnimation(other),
      firstCellPixel(other.firstCellPixel),
      cellPixelSize(other.cellPixelSize),
      framesPerRow(other.framesPerRow),
      rowCount(other.rowCount),
      totalCells(other.totalCells)
{
}

const std::vector<SpriteFrame>* GridFrameAnimation::BuildFramesFromGrid(const SpriteRoot& sprite)
{
    if (totalCells <= 0)
        return nullptr;
    // The grid stays in pixels and is converted on each call, so the frames depend on the sprite
    // passed in.
    const OrvelEngine::Vector2 start = sprite.PixelPointToUV(firstCellPixel);
    const OrvelEngine::Vector2 size = sprite.PixelSizeToUV(cellPixelSize);
    return &FrameAnimation::BuildFramesFromGrid(framesPerRow, rowCount, totalCells, start.x, start.y, size.x, size.y);
}
