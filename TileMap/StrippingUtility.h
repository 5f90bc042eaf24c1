#pragma once
// Shedding what a finished tile system needs only for editing, as its
// stripping options say: the chunks themselves, plopped-object records,
// empty objects and empty chunks, then (the final steps, also applied at
// start when the system was saved asking for them) the tile records, the
// chunk map, brush references and the tile system component.
#include "Platform/ScriptRuntime/ScriptObject.h"

class TileSystem;

namespace StrippingUtility
{
void ApplyStripping(Durnex::Ref<TileSystem> system);
void ApplyFinalStripping(Durnex::Ref<TileSystem> system);
} // namespace StrippingUtility
