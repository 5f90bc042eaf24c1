#pragma once
#include <cstdint>
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Vector3.h"

// Merges positions whose three coordinates compare equal as floats, keeping
// the distinct ones in first-occurrence order, fills remap[old] = new and
// rewrites the 16-bit index buffer through it. True when anything merged;
// otherwise positions and indices are left as they were (the remap is
// filled either way).
bool WeldVertices(DynamicArray<Vector3f>& positions, DynamicArray<uint16_t>& indices, DynamicArray<uint16_t>& remap);
