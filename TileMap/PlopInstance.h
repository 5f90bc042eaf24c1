#pragma once
// What a freely placed (plopped) brush object remembers of its making: the
// tile system that was active, the local point, the brush, and packed flags
// (bits 0-7 variation, 8-9 painted rotation, 10-11 rotation; the rest free
// for the tools). It can be turned back into a tile record.
#include <cstdint>
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/MathValues.h"

class Brush;
class TileData;
class TileSystem;

class PlopInstance : public OrvelEngine::DurnexBehaviour
{
public:
    static constexpr const char* kOwnerTooltip = "Tile system which was active when this object was plopped.";

    Durnex::Ref<TileSystem> Owner;
    OrvelEngine::Vector3 PlopPoint;
    Durnex::Ref<::Brush> m_Brush;
    int32_t PlopFlags;

    Durnex::Ref<TileSystem> get_Owner() const { return Owner; }
    void set_Owner(Durnex::Ref<TileSystem> value) { Owner = value; }
    OrvelEngine::Vector3 get_PlopPoint() const { return PlopPoint; }
    void set_PlopPoint(OrvelEngine::Vector3 value) { PlopPoint = value; }
    Durnex::Ref<::Brush> get_Brush() const { return m_Brush; }
    void set_Brush(Durnex::Ref<::Brush> value) { m_Brush = value; }
    int32_t get_PlopFlags() const { return PlopFlags; }
    void set_PlopFlags(int32_t value) { PlopFlags = value; }

    int32_t get_VariationIndex() const { return GetBits(0xFF, 0); }
    int32_t get_PaintedRotation() const { return GetBits(3, 8); }
    void set_PaintedRotation(int32_t value) { SetBits(3, value, 8); }
    int32_t get_Rotation() const { return GetBits(3, 10); }
    void set_Rotation(int32_t value) { SetBits(3, value, 10); }

    // Shifts are taken modulo 32, as script code shifts.
    int32_t GetBits(int32_t mask, int32_t shift) const { return (PlopFlags >> (shift & 31)) & mask; }
    void SetBits(int32_t mask, int32_t value, int32_t shift)
    {
        PlopFlags = (PlopFlags & ~(mask << (shift & 31))) | ((mask & value) << (shift & 31));
    }

    OrvelEngine::Vector3 get_PositionOffset();
    Durnex::Ref<TileData> ToTileData();
};

// Marks objects the tools placed beside plopped ones; nothing of its own.
class PlopMarker : public OrvelEngine::DurnexBehaviour
{
};
