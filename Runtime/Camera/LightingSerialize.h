#pragma once
// Field flags shared by the lighting and culling classes. Their colours,
// vectors and layer masks go through the math value traits.
#include <cstdint>
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"

namespace lighting_serialize
{
constexpr FieldMetaFlags kHideInEditor = 0x800;
} // namespace lighting_serialize
