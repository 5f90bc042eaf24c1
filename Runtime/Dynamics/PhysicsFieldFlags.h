#pragma once
// The meta flags the 3D physics classes give their fields.
#include "Runtime/Serialize/TransferOptions.h"

namespace dynamics_transfer
{
// A field the editor shows without letting it be edited in place.
constexpr FieldMetaFlags kNotEditableFlags = 2048;
} // namespace dynamics_transfer
