#pragma once
// Arithmetic of 8-neighbour masks. Bit 0 north-west, 1 north, 2 north-east,
// 3 west, 4 east, 5 south-west, 6 south, 7 south-east (north is row - 1,
// west is column - 1); a set bit means that neighbour joins the tile.
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "TileMap/TileIndex.h"

class Brush;
class TileSystem;

namespace OrientationUtility
{
// The mask of the cell's neighbours that join it for a coalescing brush
// (0 for any other brush), turned by the rotation.
int32_t GetNeighbourMask(Durnex::Ref<TileSystem> system, int32_t row, int32_t column, Durnex::Ref<Brush> brush, int32_t rotation);
inline int32_t GetNeighbourMask(Durnex::Ref<TileSystem> system, TileIndex index, Durnex::Ref<Brush> brush, int32_t rotation)
{
    return GetNeighbourMask(system, index.row, index.column, brush, rotation);
}
// Quarter turns: 1 counter-clockwise, 2 half turn, 3 clockwise; any other
// value leaves the mask as it is.
int32_t RotateMask(int32_t mask, int32_t quarterTurns);
// The inverse: 1 clockwise, 2 half turn, 3 counter-clockwise.
int32_t RotateMaskBack(int32_t mask, int32_t quarterTurns);
int32_t RotateClockwise(int32_t mask);
// The largest of the mask and its three clockwise rotations.
int32_t GetCanonicalMask(int32_t mask);
// The canonical mask, then its clockwise rotations not yet listed: 1, 2 or 4 entries.
Durnex::Ref<Durnex::Array<int32_t>> GetRotatedMasks(int32_t mask);
bool IsRotationOf(int32_t a, int32_t b);
// Eight characters '0' or '1', character i for bit i; 256 or more raises.
Durnex::Ref<System::String> MaskToText(int32_t mask);
int32_t MaskFromText(Durnex::Ref<System::String> text);
// How many of the edge bits (N, W, E, S) or corner bits agree.
int32_t CountMatchingOrthogonal(int32_t a, int32_t b);
int32_t CountMatchingDiagonal(int32_t a, int32_t b);
} // namespace OrientationUtility
