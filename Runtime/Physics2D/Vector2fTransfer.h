#pragma once
// How the 2D colliders write their 2D vectors: a "Vector2f" node with
// children "x" and "y", and arrays of such nodes.
#include <cstddef>
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Serialize/SerializeTraits.h"

namespace physics2d_transfer
{
constexpr FieldMetaFlags kVectorNodeFlags = 0x200000;

template<class TransferFunction>
void TransferVector2f(TransferFunction& transfer, Vector2f& value, const char* name)
{
    if constexpr (TransferFunction::kIsBuildingTypeTree)
        transfer.BeginNode(name, "Vector2f", &value, kVectorNodeFlags);
    transfer.Transfer(value.x, "x");
    transfer.Transfer(value.y, "y");
    if constexpr (TransferFunction::kIsBuildingTypeTree)
        transfer.EndNode();
}
} // namespace physics2d_transfer

// An element of a point array: a Vector2f that knows its serialized form.
struct SerializedVector2f : Vector2f
{
    SerializedVector2f() : Vector2f(0.0f, 0.0f) {}
    SerializedVector2f(const Vector2f& value) : Vector2f(value) {}

    static const char* TypeName() { return "Vector2f"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 8;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
};
