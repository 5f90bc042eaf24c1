#pragma once
// The record of one painted cell, kept in its chunk's tile array. A record
// whose flag word is 0 is an empty slot. Bits 0-15 of the flag word are the
// sixteen user flags, copied from the painting brush; the bits above carry
// the painting state and the quarter turns.
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptObject.h"
#include "Platform/ScriptRuntime/ScriptString.h"

namespace OrvelEngine
{
class GameObject;
}
class Brush;
class Tileset;
class TilesetBrush;
class AutotileBrush;
class AliasBrush;
class OrientedBrush;

namespace TileFlags
{
constexpr uint32_t kUserFlagsMask = 0xFFFF;
constexpr uint32_t kPrepared = 1u << 16;
constexpr uint32_t kHasGameObject = 1u << 17;
constexpr uint32_t kDirty = 1u << 18;
constexpr uint32_t kSolid = 1u << 19;
constexpr uint32_t kProcedural = 1u << 20;
constexpr int kRotationShift = 21;
constexpr int kPaintedRotationShift = 23;
constexpr uint32_t kRotationMask = 3u << kRotationShift;
constexpr uint32_t kPaintedRotationMask = 3u << kPaintedRotationShift;
// Prepared, HasGameObject and Dirty: painting state that equality ignores.
constexpr uint32_t kStateBits = 0x70000;
} // namespace TileFlags

class TileData : public System::Object
{
public:
    uint32_t flags;
    Durnex::Ref<OrvelEngine::GameObject> gameObject;
    uint8_t orientationMask;
    uint8_t variationIndex; // 255: pick at random when the tile is prepared
    int32_t tilesetIndex;
    Durnex::Ref<Tileset> tileset;
    Durnex::Ref<Brush> brush;

    void ctor() { tilesetIndex = -1; }

    bool get_IsEmpty() const { return flags == 0; }
    void Clear();
    void SetFrom(Durnex::Ref<TileData> other);

    bool Equals(System::Object* other) override;
    bool Equals(Durnex::Ref<TileData> other);
    int32_t GetHashCode() override;

    // User flag n (1-16) is bit n - 1; other numbers wrap modulo 32.
    bool IsUserFlagSet(int32_t flag) const { return (flags & (1u << ((flag - 1) & 31))) != 0; }
    void SetUserFlag(int32_t flag, bool value) { SetBits(1u << ((flag - 1) & 31), value); }

    bool get_HasGameObject() const { return (flags & TileFlags::kHasGameObject) != 0; }
    void set_HasGameObject(bool value) { SetBits(TileFlags::kHasGameObject, value); }
    bool get_Dirty() const { return (flags & TileFlags::kDirty) != 0; }
    void set_Dirty(bool value) { SetBits(TileFlags::kDirty, value); }
    bool get_Solid() const { return (flags & TileFlags::kSolid) != 0; }
    void set_Solid(bool value) { SetBits(TileFlags::kSolid, value); }
    bool get_Procedural() const { return (flags & TileFlags::kProcedural) != 0; }
    void set_Procedural(bool value) { SetBits(TileFlags::kProcedural, value); }
    // The stored bit has the opposite sense: setting true clears it.
    void set_Prepared(bool value) { SetBits(TileFlags::kPrepared, !value); }
    int32_t get_Rotation() const { return static_cast<int32_t>((flags & TileFlags::kRotationMask) >> TileFlags::kRotationShift); }
    void set_Rotation(int32_t value)
    {
        flags = (flags & ~TileFlags::kRotationMask) | ((static_cast<uint32_t>(value) & 3u) << TileFlags::kRotationShift);
    }
    int32_t get_PaintedRotation() const
    {
        return static_cast<int32_t>((flags & TileFlags::kPaintedRotationMask) >> TileFlags::kPaintedRotationShift);
    }
    void set_PaintedRotation(int32_t value)
    {
        flags = (flags & ~TileFlags::kPaintedRotationMask) | ((static_cast<uint32_t>(value) & 3u) << TileFlags::kPaintedRotationShift);
    }
    uint32_t get_flags() const { return flags; }
    void set_flags(uint32_t value) { flags = value; }

    bool get_IsGameObjectMissing();
    Durnex::Ref<System::String> get_GameObjectName();

    Durnex::Ref<OrientedBrush> get_OrientedBrush();
    Durnex::Ref<AliasBrush> get_AliasBrush();
    Durnex::Ref<TilesetBrush> get_TilesetBrush();
    Durnex::Ref<AutotileBrush> get_AutotileBrush();

private:
    void SetBits(uint32_t bits, bool on) { flags = on ? (flags | bits) : (flags & ~bits); }
};
