#pragma once
// Field flags shared by the line, trail and legacy particle classes. Their
// vectors and packed colours are written through the math value traits; the
// widths of their strips are checked after a load.
#include <cmath>
#include <cstdint>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"

namespace strip_transfer
{
// The legacy particle classes' fields that the inspector shows carry this flag.
constexpr FieldMetaFlags kShownInInspector = 0x800;
} // namespace strip_transfer

// A strip width read that is not a finite number would make every vertex NaN
// or infinite: it is reported and replaced by the default width of 1.
inline void ReplaceNonFiniteStripWidth(float& width, const char* className, const char* field, int32_t owner)
{
    if (std::isfinite(width))
        return;
    ErrorStringObject(FormatString("%s: %s is %g, which is not a usable number; 1 is used instead", className, field,
                                   static_cast<double>(width)),
                      owner);
    width = 1.0F;
}
