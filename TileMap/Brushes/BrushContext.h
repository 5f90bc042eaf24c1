#pragma once
// What the paint steps of a brush are told: the tile system, the cell and
// the brush that paints. Painting reuses one static context.
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptObject.h"

class Brush;
class TileSystem;

class BrushContext : public System::Object
{
public:
    Durnex::Ref<::TileSystem> TileSystem;
    int32_t Row;
    int32_t Column;
    Durnex::Ref<::Brush> Brush;

    Durnex::Ref<::TileSystem> get_TileSystem() const { return TileSystem; }
    int32_t get_Row() const { return Row; }
    int32_t get_Column() const { return Column; }
    Durnex::Ref<::Brush> get_Brush() const { return Brush; }
};
