#pragma once
// The values the tile events hand their handlers, passed by value.
#include "Platform/ScriptRuntime/ScriptObject.h"
#include "TileMap/TileIndex.h"

namespace OrvelEngine
{
class GameObject;
}
class Brush;
class Chunk;
class TileData;
class TileSystem;

// A tile has been painted (TileSystem, Index, Tile); Brush and GameObject
// read the tile's, raising the null-reference exception for a null tile.
struct TilePaintedEventArgs
{
    Durnex::Ref<::TileSystem> TileSystem;
    TileIndex Index;
    Durnex::Ref<TileData> Tile;

    void ctor(Durnex::Ref<::TileSystem> system, TileIndex index, Durnex::Ref<TileData> tile)
    {
        TileSystem = system;
        Index = index;
        Tile = tile;
    }
    Durnex::Ref<Brush> get_Brush() const;
    Durnex::Ref<OrvelEngine::GameObject> get_GameObject() const;
};

// A tile is about to be erased; the same values.
struct WillEraseTileEventArgs
{
    Durnex::Ref<::TileSystem> TileSystem;
    TileIndex Index;
    Durnex::Ref<TileData> Tile;

    void ctor(Durnex::Ref<::TileSystem> system, TileIndex index, Durnex::Ref<TileData> tile)
    {
        TileSystem = system;
        Index = index;
        Tile = tile;
    }
    Durnex::Ref<Brush> get_Brush() const;
    Durnex::Ref<OrvelEngine::GameObject> get_GameObject() const;
};

// A chunk has been created for the request of the cell at Index.
struct ChunkCreatedEventArgs
{
    Durnex::Ref<::TileSystem> TileSystem;
    Durnex::Ref<::Chunk> Chunk;
    TileIndex Index;

    void ctor(Durnex::Ref<::TileSystem> system, Durnex::Ref<::Chunk> chunk, TileIndex index)
    {
        TileSystem = system;
        Chunk = chunk;
        Index = index;
    }
    Durnex::Ref<OrvelEngine::GameObject> get_GameObject() const;
};
