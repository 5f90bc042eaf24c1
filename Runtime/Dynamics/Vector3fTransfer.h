#pragma once
// How the 3D physics classes write their vectors: a "Vector3f" node with the
// float children "x", "y" and "z".
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Serialize/SerializeTraits.h"

namespace dynamics_transfer
{
template<class TransferFunction>
void TransferVector3f(TransferFunction& transfer, Vector3f& value, const char* name, FieldMetaFlags metaFlags = 0)
{
    if constexpr (TransferFunction::kIsBuildingTypeTree)
        transfer.BeginNode(name, "Vector3f", &value, metaFlags);
    transfer.Transfer(value.x, "x");
    transfer.Transfer(value.y, "y");
    transfer.Transfer(value.z, "z");
    if constexpr (TransferFunction::kIsBuildingTypeTree)
        transfer.EndNode();
}
} // namespace dynamics_transfer
