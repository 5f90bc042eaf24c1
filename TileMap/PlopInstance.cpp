/*
 * Measures how far a plopped object has moved from its plop point, and unpacks its flags into a
 * newly allocated tile record.
 */
#include "TileMap/PlopInstance.h"
#include "ScriptAPI/SceneClasses.h"
#include "TileMap/Brushes/Brush.h"
#include "TileMap/TileData.h"

OrvelEngine::Vector3 PlopInstance::get_PositionOffset()
{
    return OrvelEngine::Vector3::op_Subtraction(get_transform()->get_localPosition(), PlopPoint);
}

Durnex::Ref<TileData> PlopInstance::ToTileData()
{
    Durnex::Ref<TileData> tile = Durnex::New<TileData>();
    tile->brush = m_Brush;
    // The 0xFF mask keeps the value in a byte, so the cast loses nothing.
    tile->variationIndex = static_cast<uint8_t>(GetBits(0xFF, 0));
    tile->set_PaintedRotation(get_PaintedRotation());
    tile->set_Rotation(get_Rotation());
    return tile;
}
