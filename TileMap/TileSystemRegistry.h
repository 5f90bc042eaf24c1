#pragma once
// The list of live tile systems the editing tools show. Tile systems join a
// pending queue from their constructor (which may run while a scene is read
// on another thread) and awake step when the hooks ask for it; GetAll takes
// them in under the registry's lock.
#include "Platform/ScriptRuntime/ScriptCollections.h"

class TileSystem;

namespace TileSystemRegistry
{
void Enqueue(Durnex::Ref<TileSystem> system);
// The visible live systems in ListOrder, renumbered 0, 1, 2 ...
Durnex::Ref<System::Collections::Generic::List<Durnex::Ref<TileSystem>>> GetAll();
// Whether the known set gained or lost members since the flag was last cleared.
bool HasChanged();
void ClearChanged();
void Reset();
} // namespace TileSystemRegistry
