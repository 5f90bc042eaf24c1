#pragma once
// The terrain as scripts reach it: the 49 calls of OrvelEngine.Terrain over
// the native terrain instance the script component keeps as a pointer, and
// OrvelEngine.TerrainData::HasUser, bound under their manifest names at the
// module's internal-call step.
#include <span>

struct InternalCallBinding;

std::span<const InternalCallBinding> TerrainInternalCallBindings();
// The module's internal-call step.
void RegisterTerrainInternalCalls();
