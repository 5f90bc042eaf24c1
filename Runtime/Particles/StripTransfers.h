#pragma once
// Field flags shared by the line, trail and legacy particle classes. Their
// vectors and packed colours are written through the math value traits.
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"

namespace strip_transfer
{
// The legacy particle classes' fields that the inspector shows carry this flag.
constexpr FieldMetaFlags kShownInInspector = 0x800;
} // namespace strip_transfer
