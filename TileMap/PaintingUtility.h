#pragma once
// The tile runtime's static events: a tile has been painted, a tile is about
// to be erased, a chunk has been created. Handlers join and leave from any
// thread (compare-exchange publication); raising happens on the main thread
// and does nothing, allocating nothing, while no handler is registered.
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "TileMap/TileEventArgs.h"


class BrushContext;

using TilePaintedEventHandler = Durnex::Delegate<void(TilePaintedEventArgs)>;
using WillEraseTileEventHandler = Durnex::Delegate<void(WillEraseTileEventArgs)>;
using ChunkCreatedEventHandler = Durnex::Delegate<void(ChunkCreatedEventArgs)>;

class PaintingUtility
{
public:
    static inline Durnex::Event<void(TilePaintedEventArgs)> TilePainted;
    static inline Durnex::Event<void(WillEraseTileEventArgs)> WillEraseTile;
    static inline Durnex::Event<void(ChunkCreatedEventArgs)> ChunkCreated;

    static void RaiseTilePainted(Durnex::Ref<BrushContext> context, Durnex::Ref<TileData> tile);
    static void RaiseWillEraseTile(Durnex::Ref<TileSystem> system, TileIndex index, Durnex::Ref<TileData> tile);
    static void RaiseChunkCreated(Durnex::Ref<TileSystem> system, Durnex::Ref<Chunk> chunk, TileIndex index);

    static void ResetStatics();
};
