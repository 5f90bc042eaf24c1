#pragma once
// A frame animation whose frames are cut from a regular grid of cells given
// in texture pixels: the first cell's top-left pixel (rows counted from the
// top of the texture), the cell size, cells per row, rows and cell count.
#include <cstdint>
#include <vector>
#include "TouchUI/Sprites/FrameAnimation.h"

class SpriteRoot;

class GridFrameAnimation : public FrameAnimation
{
public:
    GridFrameAnimation() = default;
    GridFrameAnimation(const GridFrameAnimation& other);
    GridFrameAnimation* Clone() const { return new GridFrameAnimation(*this); }

    using FrameAnimation::BuildFramesFromGrid;
    // The grid's frames in the sprite's UV space (which become the clip's);
    // null without a grid (no cells).
    const std::vector<SpriteFrame>* BuildFramesFromGrid(const SpriteRoot& sprite);

    OrvelEngine::Vector2 firstCellPixel{};
    OrvelEngine::Vector2 cellPixelSize{};
    int32_t framesPerRow = 0;
    int32_t rowCount = 0;
    int32_t totalCells = 0;
};
