/*
 * Clears, copies, compares and hashes the record of a painted cell, and offers its brush as one of
 * several concrete brush types. Equality and hash work on the same fields, with the flags compared
 * in part and left out of the hash, so equal records hash alike.
 */
#include "TileMap/TileData.h"
#include "ScriptAPI/SceneClasses.h"
#include "TileMap/Brushes/OrientedBrush.h"
#include "TileMap/Brushes/Tileset.h"
#include "TileMap/Brushes/TilesetBrush.h"

void TileData::Clear()
{
    flags = 0;
    gameObject = nullptr;
    orientationMask = 0;
    variationIndex = 0;
    // Back to the constructor's value, since 0 would read as a real index.
    tilesetIndex = -1;
    tileset = nullptr;
    brush = nullptr;
}

void TileData::SetFrom(Durnex::Ref<TileData> other)
{
    flags = other->flags;
    gameObject = other->gameObject;
    orientationMask = other->orientationMask;
    variationIndex = other->variationIndex;
    tilesetIndex = other->tilesetIndex;
    tileset = other->tileset;
    brush = other->brush;
}

bool TileData::Equals(System::Object* other)
{
    // The class must match exactly before the cast below is valid.
    if (Durnex::ObjectClass(other) != Durnex::ClassOf<TileData>())
        return false;
    return Equals(Durnex::Ref<TileData>(static_cast<TileData*>(other)));
}

bool TileData::Equals(Durnex::Ref<TileData> other)
{
    if (other.Get() == nullptr)
        return false;
    // The state bits are masked out, so a record marked dirty still equals its otherwise identical
    // copy, while a different rotation or solid flag makes them unequal.
    return brush == other->brush && orientationMask == other->orientationMask && variationIndex == other->variationIndex &&
           tilesetIndex == other->tilesetIndex && tileset == other->tileset &&
           (flags & ~TileFlags::kStateBits) == (other->flags & ~TileFlags::kStateBits);
}

int32_t TileData::GetHashCode()
{
    int32_t hash = tilesetIndex ^ (orientationMask ^ variationIndex);
    if (brush)
        hash ^= brush->GetHashCode();
    if (tileset)
        hash ^= tileset->GetHashCode();
    return hash;
}

bool TileData::get_IsGameObjectMissing()
{
    // The flag says that an object was attached, but the reference no longer holds one.
    return get_HasGameObject() && !gameObject;
}

Durnex::Ref<System::String> TileData::get_GameObjectName()
{
    return gameObject ? gameObject->get_name() : nullptr;
}

Durnex::Ref<OrientedBrush> TileData::get_OrientedBrush()
{
    return Durnex::As<OrientedBrush>(brush);
}

Durnex::Ref<AliasBrush> TileData::get_AliasBrush()
{
    return Durnex::As<AliasBrush>(brush);
}

Durnex::Ref<TilesetBrush> TileData::get_TilesetBrush()
{
    return Durnex::As<TilesetBrush>(brush);
}

Durnex::Ref<AutotileBrush> TileData::get_AutotileBrush()
{
    // Compares the exact class, so a brush of a derived class gives null.
    return Durnex::ObjectClass(brush.Get()) == Durnex::ClassOf<AutotileBrush>() ? Durnex::Ref<AutotileBrush>(static_cast<AutotileBrush*>(brush.Get()))
                                                                                 : nullptr;
}
