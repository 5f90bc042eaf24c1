/*
 * Notifies subscribers when tiles are painted or about to be erased and when chunks are created.
 * Each raise method fetches its event's handlers, stops if there are none, and otherwise invokes
 * them with a freshly built argument object. The argument getters look through the stored tile or
 * chunk on access.
 */
#include "TileMap/PaintingUtility.h"
#include "ScriptAPI/SceneClasses.h"
#include "TileMap/Brushes/Brush.h"
#include "TileMap/Brushes/BrushContext.h"
#include "TileMap/Chunk.h"
#include "TileMap/TileData.h"

Durnex::Ref<Brush> TilePaintedEventArgs::get_Brush() const
{
    // Read at call time, so a handler sees the tile's current brush, not a snapshot from when the
    // event was raised.
    return Tile->brush;
}
Durnex::Ref<OrvelEngine::GameObject> TilePaintedEventArgs::get_GameObject() const
{
    return Tile->gameObject;
}
Durnex::Ref<Brush> WillEraseTileEventArgs::get_Brush() const
{
    return Tile->brush;
}
Durnex::Ref<OrvelEngine::GameObject> WillEraseTileEventArgs::get_GameObject() const
{
    return Tile->gameObject;
}
Durnex::Ref<OrvelEngine::GameObject> ChunkCreatedEventArgs::get_GameObject() const
{
    return Chunk->get_ownerGameObject();
}

void PaintingUtility::RaiseTilePainted(Durnex::Ref<BrushContext> context, Durnex::Ref<TileData> tile)
{
    Durnex::Ref<TilePaintedEventHandler> handlers = TilePainted.Handlers();
    if (handlers.Get() == nullptr)
        return;
    // The index comes from the context, row first: Row 2, Column 5 gives TileIndex{2, 5}.
    handlers->Invoke(TilePaintedEventArgs{context->TileSystem, TileIndex{context->Row, context->Column}, tile});
}

// Call while the tile still holds its brush and game object, since handlers read both through it.
void PaintingUtility::RaiseWillEraseTile(Durnex::Ref<TileSystem> system, TileIndex index, Durnex::Ref<TileData> tile)
{
    Durnex::Ref<WillEraseTileEventHandler> handlers = WillEraseTile.Handlers();
    if (handlers.Get() != nullptr)
        handlers->Invoke(WillEraseTileEventArgs{system, index, tile});
}

void PaintingUtility::RaiseChunkCreated(Durnex::Ref<TileSystem> system, Durnex::Ref<Chunk> chunk, TileIndex index)
{
    // One local reference serves both the null test and the call.
    Durnex::Ref<ChunkCreatedEventHandler> handlers = ChunkCreated.Handlers();
    if (handlers.Get() != nullptr)
        handlers->Invoke(ChunkCreatedEventArgs{system, chunk, index});
}
